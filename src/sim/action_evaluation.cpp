#include "sim/action_evaluation.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <stdexcept>
#include <string_view>

#include "core/case_spec.hpp"
#include "core/number_text.hpp"
#include "core/unit_factors.hpp"
#include "core/units.hpp"
#include "sim/udq_evaluation.hpp"

namespace zan {

namespace {

struct Date {
    std::int64_t year, month, day;
};

// Days from 1970-01-01 of a civil date, and back (proleptic Gregorian calendar).
std::int64_t daysFromCivil(std::int64_t y, std::int64_t m, std::int64_t d) {
    y -= m <= 2;
    const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
    const std::int64_t yoe = y - era * 400;
    const std::int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const std::int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + doe - 719468;
}

Date civilFromDays(std::int64_t z) {
    z += 719468;
    const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const std::int64_t doe = z - era * 146097;
    const std::int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const std::int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const std::int64_t mp = (5 * doy + 2) / 153;
    const std::int64_t d = doy - (153 * mp + 2) / 5 + 1;
    const std::int64_t m = mp + (mp < 10 ? 3 : -9);
    return {yoe + era * 400 + (m <= 2), m, d};
}

Date dateAt(int startYear, int startMonth, int startDay, double t) {
    const auto days = static_cast<std::int64_t>(std::floor(t / kSecondsPerDay + 1e-9));
    return civilFromDays(daysFromCivil(startYear, startMonth, startDay) + days);
}

// The step end's field, group and well vectors (those of the user quantities), the date, the counts
// of flowing wells, and the user quantities evaluated there.
class StepSource : public UdqRowSource {
  public:
    StepSource(const CaseSpec& caseSpec, const UnitSystem& units, const std::vector<std::string>& groups,
               const TableRow& row, const UdqValues& udq)
        : UdqRowSource(units, groups, row), caseSpec_(caseSpec), udq_(udq) {}

    bool value(std::string_view vector, const udq::Entity& entity, double& out) const override {
        if (vector.size() > 1 && vector[1] == 'U') return udq_.find(vector, entity, out);
        if (vector == "DAY" || vector == "MONTH" || vector == "YEAR") {
            const Date d = dateAt(caseSpec_.startYear, caseSpec_.startMonth, caseSpec_.startDay, row().time);
            out = static_cast<double>(vector == "DAY" ? d.day : vector == "MONTH" ? d.month : d.year);
            return true;
        }
        if (vector == "FMWPR" || vector == "FMWIN") {
            // The producers (injectors) that flow: open, with a connection open to flow through.
            out = 0.0;
            for (const TableWell& w : row().wells)
                if (w.open && w.injector == (vector == "FMWIN") &&
                    std::fabs(w.qo) + std::fabs(w.qw) + std::fabs(w.qg) > 0.0)
                    out += 1.0;
            return true;
        }
        return UdqRowSource::value(vector, entity, out);
    }

  private:
    const CaseSpec& caseSpec_;
    const UdqValues& udq_;
};

}  // namespace

std::vector<ActionFiring> ActionRun::evaluate(const CaseSpec& caseSpec, std::size_t entry,
                                              const std::vector<std::string>& groups, const TableRow& row,
                                              const UdqValues& quantities) {
    std::vector<ActionFiring> fired;
    const std::vector<ReportStep>& schedule = caseSpec.schedule;
    if (entry >= schedule.size() || schedule[entry].actions.empty()) return fired;
    const ReportStep& step = schedule[entry];
    if (!random_) random_ = std::make_unique<udq::RandomStream>(step.udq.parameters.seed);
    const StepSource source(caseSpec, udqUnits(caseSpec.units, step.udq), groups, row, quantities);
    for (const ActionSpec& a : step.actions) {
        int& runs = runs_[a.name];
        if (runs >= a.runs) continue;
        const auto last = lastFiring_.find(a.name);
        if (last != lastFiring_.end() && row.time - last->second < a.minWait - 1e-6) continue;
        ActionResult result;
        try {
            result = evaluateActionCondition(a.condition, source, step.udq.parameters, *random_);
        } catch (const udq::UdqError& e) {
            throw std::runtime_error(a.place + ": ACTIONX " + a.name + ": " + e.what());
        }
        if (!result.holds) continue;
        ++runs;
        lastFiring_[a.name] = row.time;
        fired.push_back({a.name, row.time, result.wells});
        firings_.push_back(fired.back());
    }
    return fired;
}

void ActionRun::restore(std::vector<ActionFiring> firings) {
    firings_ = std::move(firings);
    runs_.clear();
    lastFiring_.clear();
    for (const ActionFiring& f : firings_) {
        ++runs_[f.action];
        lastFiring_[f.action] = f.time;
    }
}

std::string firingsText(const std::vector<ActionFiring>& firings) {
    std::string text;
    for (const ActionFiring& f : firings) {
        char time[40];
        std::snprintf(time, sizeof time, "%.17g", f.time);
        text += f.action + "\t" + time + "\t";
        for (std::size_t i = 0; i < f.wells.size(); ++i) text += (i == 0 ? "" : ",") + f.wells[i];
        text += "\n";
    }
    return text;
}

std::vector<ActionFiring> firingsFromText(const std::string& text) {
    std::vector<ActionFiring> out;
    std::size_t pos = 0;
    while (pos < text.size()) {
        const std::size_t end = std::min(text.find('\n', pos), text.size());
        const std::string line = text.substr(pos, end - pos);
        pos = end + 1;
        const std::size_t a = line.find('\t');
        const std::size_t b = a == std::string::npos ? a : line.find('\t', a + 1);
        if (b == std::string::npos || a == 0) throw std::runtime_error("a malformed action firing record");
        ActionFiring f;
        f.action = line.substr(0, a);
        if (!parseFiniteNumber(line.substr(a + 1, b - a - 1), f.time) ||
            (!out.empty() && f.time < out.back().time))
            throw std::runtime_error("a malformed action firing time");
        for (std::size_t w = b + 1; w < line.size();) {
            const std::size_t comma = std::min(line.find(',', w), line.size());
            f.wells.push_back(line.substr(w, comma - w));
            w = comma + 1;
        }
        out.push_back(std::move(f));
    }
    return out;
}

std::string actionFiringLine(const ActionFiring& firing, int startYear, int startMonth, int startDay) {
    const Date d = dateAt(startYear, startMonth, startDay, firing.time);
    char text[160];
    std::snprintf(text, sizeof text, "action %s fired at day %.10g (%04lld-%02lld-%02lld)",
                  firing.action.c_str(), firing.time / kSecondsPerDay, static_cast<long long>(d.year),
                  static_cast<long long>(d.month), static_cast<long long>(d.day));
    std::string line = text;
    for (std::size_t i = 0; i < firing.wells.size(); ++i)
        line += (i == 0 ? ": wells " : ", ") + firing.wells[i];
    return line;
}

}  // namespace zan
