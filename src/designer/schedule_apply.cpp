// The scan of a Wells & Schedule section into the model's wells and periods, for the one schedule
// shape the forms hold: every well defined before the first *TIME, later periods changing only open
// states, targets and injected concentrations.
#include <cmath>
#include <cstdlib>
#include <map>

#include "designer/deck_import.hpp"

namespace studio {

namespace {

struct Operate {
    std::string a, b, x;
};

struct Candidate {
    double tEnd = 0;
    OptionalNumber dtwell;
    std::string rules;
    bool empty = true;
    std::vector<BuilderModel::WellControl> ctl;
};

BuilderModel::Well newWell(const std::string& name) {
    BuilderModel::Well w;
    w.name = name;
    w.perfs.clear();
    return w;
}

// The choice named by the cursor's next keyword; false with `reason` "*STATEMENT *WORD" for a word
// that is none of the choice's words.
template <class E>
bool readChoice(ValueCursor& cur, const char* statement, E& out, std::string& reason) {
    const std::string text = cur.readKeyword();
    const std::optional<E> choice = parseChoice<E>(text);
    if (!choice) {
        reason = std::string("*") + statement + " *" + text;
        return false;
    }
    out = *choice;
    return true;
}

// Handles one well entry of block `b`; false with `reason` set on the first misfit.
bool wellEntry(BuilderModel& m, const ScheduleEntry& e, std::size_t b, int w, BuilderModel::WellControl& c,
               std::vector<std::vector<Operate>>& operates, std::string& reason) {
    BuilderModel::Well& well = m.schedule.wells[w];
    const std::string& k = e.keyword;
    if (k == "ALTER") {
        if (b == 0) {
            reason = "*ALTER before the first *TIME";
            return false;
        }
        const double v = leadingNumber(e.values, k);
        if (c.rateType == RateType::Bhp)
            c.bhp = v;
        else
            c.rate = v;
        c.open = true;
        return true;
    }
    if (k == "SHUTIN" || k == "OPEN") {
        c.open = k == "OPEN";
        return true;
    }
    if (k == "WPOLYMER" || k == "WSURFACT" || k == "WALKALIN") {
        (k == "WPOLYMER" ? c.poly : k == "WSURFACT" ? c.surf : c.alk) = leadingNumber(e.values, k);
        return true;
    }
    if (k == "GCINJSOL") {
        if (!e.values.empty()) c.sol = e.values.front().quoted ? e.values.front().raw : e.values.front().text;
        return true;
    }
    if (b > 0) {
        reason = "*" + k + " after the first *TIME";
        return false;
    }
    if (k == "WELL") return true;
    if (k == "PRODUCER" || k == "INJECTOR") {
        well.type = k == "INJECTOR" ? WellType::Injector : WellType::Producer;
        c.open = true;
        return true;
    }
    if (k == "INCOMP") {
        ImportStatement st;
        st.keyword = k;
        st.values = e.values;
        ValueCursor cur(st);
        if (!readChoice(cur, "INCOMP", well.fluid, reason)) return false;
        std::string solvent;
        while (!cur.atEnd()) {
            if (!solvent.empty()) solvent += ' ';
            solvent += shortestNumberText(cur.readNumber());
        }
        well.solvent = solvent;
        return true;
    }
    if (k == "TINJW" || k == "QUAL") {
        double v = 0;
        if (e.values.size() != 1 || e.values[0].quoted || !parseNumber(e.values[0].text, v)) {
            reason = "*" + k;
            return false;
        }
        (k == "TINJW" ? c.tinj : c.qual) = leadingNumber(e.values, k);
        return true;
    }
    if (k == "OPERATE") {
        const auto& v = e.values;
        double x = 0;
        if (v.size() != 3 || v[2].quoted || !parseNumber(v[2].text, x)) {
            reason = "*OPERATE options";
            return false;
        }
        operates[w].push_back({keywordName(v[0]), keywordName(v[1]), v[2].text});
        return true;
    }
    if (k == "INJMOB") {
        if (e.values.size() != 1 || keywordName(e.values[0]) != "FLUID") {
            reason = "*INJMOB";
            return false;
        }
        well.injMobFluid = true;
        return true;
    }
    if (k == "BHPDEPTH") {
        well.bhpDepth = leadingNumber(e.values, k);
        return true;
    }
    if (k == "PERF") {
        const std::optional<PerfMode> mode = parseChoice<PerfMode>(e.perfMode);
        if (!mode) {
            reason = "*PERF *" + e.perfMode;
            return false;
        }
        well.perfMode = *mode;
        well.geomWi = false;
        if (!e.geometry.empty()) {
            ImportStatement st;
            st.keyword = "GEOMETRY";
            st.values.assign(e.geometry.begin() + 1, e.geometry.end());
            ValueCursor cur(st);
            if (!readChoice(cur, "GEOMETRY", well.dir, reason)) return false;
            well.rw = cur.readNumber();
            well.geofac = cur.readNumber();
            well.wfrac = cur.readNumber();
            well.skin = cur.readNumber();
            if (!cur.atEnd()) cur.fail();
            well.geomWi = e.perfMode == "WI";
        } else if (e.perfMode == "GEO") {
            reason = "*PERF *GEO without *GEOMETRY";
            return false;
        }
        well.perfs.clear();
        for (const PerfCell& cell : e.cells) {
            const int i = static_cast<int>(cell.i), j = static_cast<int>(cell.j),
                      kk = static_cast<int>(cell.k);
            if (!well.perfs.empty()) {
                BuilderModel::Perforation& last = well.perfs.back();
                if (last.i == i && last.j == j && last.k2 + 1 == kk && last.value == cell.value) {
                    last.k2 = kk;
                    continue;
                }
            }
            well.perfs.push_back({i, j, kk, kk, cell.value});
        }
        return true;
    }
    reason = "*" + k;
    return false;
}

// The operating constraints of one well from its *OPERATE entries of the first block.
bool completeWell(const BuilderModel::Well& well, const std::vector<Operate>& ops,
                  BuilderModel::WellControl& c, std::string& reason) {
    const std::string limit = well.type == WellType::Injector ? "MAX" : "MIN";
    if (ops.size() == 1 && ops[0].a == limit && ops[0].b == "BHP") {
        c.rateType = RateType::Bhp;
        c.bhp = std::strtod(ops[0].x.c_str(), nullptr);
    } else {
        if (ops.empty() || ops.size() > 2 || ops[0].a != "MAX" || ops[0].b == "BHP") {
            reason = "*OPERATE controls of well " + well.name;
            return false;
        }
        const std::optional<RateType> rate = parseChoice<RateType>(ops[0].b);
        if (!rate || *rate == RateType::Bhp) {
            reason = "*OPERATE *MAX *" + ops[0].b + " of well " + well.name;
            return false;
        }
        c.rateType = *rate;
        c.rate = std::strtod(ops[0].x.c_str(), nullptr);
        if (ops.size() == 2) {
            if (ops[1].a != limit || ops[1].b != "BHP") {
                reason = "*OPERATE order/limits of well " + well.name;
                return false;
            }
            c.bhp = std::strtod(ops[1].x.c_str(), nullptr);
        }
    }
    if (well.perfs.empty()) {
        reason = "well " + well.name + " without *PERF";
        return false;
    }
    return true;
}

}  // namespace

bool applySchedule(BuilderModel& m, const ScheduleScan& scan, std::string& reason) {
    if (!scan.representable) {
        reason = "statements the schedule form does not represent";
        return false;
    }
    if (scan.blocks.size() < 2) {
        reason = "no *TIME";
        return false;
    }
    if (!scan.blocks.back().entries.empty()) {
        reason = "statements after the last *TIME";
        return false;
    }
    m.schedule.startY = scan.startY;
    m.schedule.startM = scan.startM;
    m.schedule.startD = scan.startD;
    m.schedule.wells.clear();
    m.schedule.periods.clear();
    std::map<std::string, int> index;
    for (const std::string& name : scan.wellOrder) {
        index[name] = static_cast<int>(m.schedule.wells.size());
        m.schedule.wells.push_back(newWell(name));
    }
    std::vector<BuilderModel::WellControl> controls(m.schedule.wells.size());
    std::vector<std::vector<Operate>> operates(m.schedule.wells.size());
    std::vector<Candidate> candidates;
    for (std::size_t b = 0; b + 1 < scan.blocks.size(); ++b) {
        const ScheduleBlock& block = scan.blocks[b];
        Candidate cand;
        bool wellSeen = false;
        for (const ScheduleEntry& e : block.entries) {
            if (e.rule) {
                cand.rules += e.kept;
                continue;
            }
            if (e.kind == 1 || e.kind == 2) {
                auto it = index.find(e.well);
                if (it == index.end()) {
                    reason = "*" + e.keyword + " names the unknown well '" + e.well + "'";
                    return false;
                }
                if (!wellEntry(m, e, b, it->second, controls[it->second], operates, reason)) return false;
                wellSeen = true;
                continue;
            }
            if (e.keyword != "DTWELL") {
                reason = "*" + e.keyword;
                return false;
            }
            const double v = e.values.empty() ? 0.0 : std::strtod(e.values[0].text.c_str(), nullptr);
            if (b == 0 && !wellSeen)
                m.numerical.dtwell = v;
            else
                cand.dtwell = v;
        }
        if (b == 0)
            for (std::size_t w = 0; w < m.schedule.wells.size(); ++w)
                if (!completeWell(m.schedule.wells[w], operates[w], controls[w], reason)) return false;
        cand.tEnd = block.tEnd;
        cand.empty = block.entries.empty();
        cand.ctl = controls;
        candidates.push_back(std::move(cand));
    }
    // Runs of empty blocks with equal report steps become one period of several reports.
    double start = 0;
    for (std::size_t s = 0; s < candidates.size();) {
        std::size_t g = 1;
        while (s + g < candidates.size() && candidates[s + g].empty) {
            const std::size_t size = g + 1;
            const double end = candidates[s + g].tEnd;
            bool equal = true;
            for (std::size_t q = 1; q <= size && equal; ++q)
                equal = candidates[s + q - 1].tEnd == (double(q) * (end - start)) / double(size) + start;
            if (!equal) break;
            g = size;
        }
        BuilderModel::Period period;
        period.tEnd = candidates[s + g - 1].tEnd;
        period.reports = static_cast<int>(g);
        period.dtwell = candidates[s].dtwell;
        period.rules = candidates[s].rules;
        period.ctl = candidates[s].ctl;
        m.schedule.periods.push_back(std::move(period));
        start = candidates[s + g - 1].tEnd;
        s += g;
    }
    return true;
}

}  // namespace studio
