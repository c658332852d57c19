// The summary, mass and well-completion tables: the header and its column lists, one row per report
// time in the deck's units, the results-file names and units of the summary columns, and the rows a
// resuming run carries over.
#include "output/summary_tables.hpp"

#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <limits>
#include <set>
#include <stdexcept>
#include <string_view>

#include "core/case_spec.hpp"
#include "core/units.hpp"
#include "output/sres_writer.hpp"

namespace zan {

namespace {

const TableWell* lastWellNamed(const std::vector<TableWell>& wells, const std::string& name) {
    const TableWell* found = nullptr;
    for (const TableWell& w : wells)
        if (w.name == name) found = &w;
    return found;
}

}  // namespace

void WellSums::add(const TableWell& w, double rateWeight) {
    const double f = rateWeight;
    if (w.injector) {
        injectedWaterRate += f * w.qw;
        injectedGasRate += f * w.qg;
        injectedWater += w.cumWater;
        injectedGas += w.cumGas;
    } else {
        producedOilRate += f * w.qo;
        producedWaterRate += f * w.qw;
        producedGasRate += f * w.qg;
        producedOil += w.cumOil;
        producedWater += w.cumWater;
        producedGas += w.cumGas;
    }
}

void WellSums::addTotals(const WellSums& other, double factor) {
    producedOil += factor * other.producedOil;
    producedWater += factor * other.producedWater;
    producedGas += factor * other.producedGas;
    injectedWater += factor * other.injectedWater;
    injectedGas += factor * other.injectedGas;
}

void appendFormatted(std::string& target, const char* format, ...) {
    char buffer[1024];
    va_list args;
    va_start(args, format);
    const int n = std::vsnprintf(buffer, sizeof buffer, format, args);
    va_end(args);
    if (n > 0) target.append(buffer, std::min<std::size_t>(static_cast<std::size_t>(n), sizeof buffer - 1));
}

void OutputTables::open(const std::string& outPrefix, const CaseSpec& caseSpec, const TableOptions& options,
                        bool files) {
    caseSpec_ = &caseSpec;
    options_ = options;
    summaryPath_ = outPrefix + "_summary.csv";
    massesPath_ = outPrefix + "_masses.csv";
    wellCompPath_ = outPrefix + "_wellcomp.csv";
    try {
        if (files) summary_ = std::make_unique<CheckedTextFile>(summaryPath_);
    } catch (const std::runtime_error&) {
        throw std::runtime_error("cannot write " + summaryPath_);
    }

    const std::vector<ReportStep>& schedule = caseSpec.schedule;
    header_.clear();
    // Text without values is appended as it stands (none of it holds a '%').
    auto appendf = [this](const char* format, auto... values) {
        if constexpr (sizeof...(values) == 0)
            header_ += format;
        else
            appendFormatted(header_, format, values...);
    };
    appendf("TIME_DAYS,FPR,FOPR,FWPR,FGPR,FWIR,FGIR,FOPT,FWPT,FGPT,FWIT,FGIT");

    wells_.clear();
    std::set<std::string> listed;
    for (const ReportStep& e : schedule)
        for (const WellSpec& s : e.wells)
            if (s.typed && listed.insert(s.name).second) wells_.push_back(s.name);
    for (const std::string& w : wells_)
        for (const char* code : {"BHP", "OR", "WR", "GR", "OT", "WT", "GT"})
            appendf(",W%s:%s", code, w.c_str());

    thpWells_.clear();
    for (const std::string& w : wells_) {
        bool vfp = false;
        for (const ReportStep& e : schedule)
            for (const WellSpec& s : e.wells) vfp = vfp || (s.name == w && s.vfpTable > 0);
        if (!vfp) continue;
        thpWells_.push_back(w);
        appendf(",WTHP:%s", w.c_str());
    }

    segments_.clear();
    for (const std::string& w : wells_) {
        const WellSpec* segmented = nullptr;
        for (const ReportStep& e : schedule) {
            for (const WellSpec& s : e.wells)
                if (s.name == w && !s.segments.empty()) {
                    segmented = &s;
                    break;
                }
            if (segmented) break;
        }
        if (!segmented) continue;
        for (const SegmentSpec& seg : segmented->segments) {
            segments_.push_back({w, seg.number});
            appendf(",SPR:%s:%d", w.c_str(), static_cast<int>(seg.number));
        }
    }

    groups_.clear();
    std::set<std::string> groups;
    for (const ReportStep& e : schedule)
        for (const GroupSpec& g : e.groups)
            if (g.name != "FIELD" && groups.insert(g.name).second) groups_.push_back(g.name);
    for (const std::string& g : groups_)
        for (const char* code : {"OPR", "WPR", "GPR", "WIR", "GIR"}) appendf(",G%s:%s", code, g.c_str());

    auto chemical = [&](bool on, const char* field, const char* rate, const char* total) {
        if (!on) return;
        appendf("%s", field);
        for (const std::string& w : wells_) appendf(",W%s:%s,W%s:%s", rate, w.c_str(), total, w.c_str());
    };
    chemical(options.polymer, ",FCIR,FCPR,FCIT,FCPT", "CR", "CT");
    chemical(options.surfactant, ",FSIR,FSPR,FSIT,FSPT", "SR", "ST");
    chemical(options.alkaline, ",FTIRALK,FTPRALK,FTITALK,FTPTALK", "TRALK", "TTALK");
    if (options.thermal) appendf(",FHLR,FHLT");
    if (options.geomechanics) appendf(",GMSUBS,GMRSUBS,GMITS");
    if (options.inPlace) appendf(options.gasInPlace ? ",FOIP,FWIP,FGIP" : ",FOIP,FWIP");
    udqColumns_.clear();
    std::set<std::string> quantities;
    for (const ReportStep& e : schedule)
        for (const std::string& q : e.udq.names()) {
            if (!quantities.insert(q).second) continue;
            if (q[0] == 'F') udqColumns_.push_back({q, ""});
            if (q[0] == 'W')
                for (const std::string& w : wells_) udqColumns_.push_back({q, w});
            if (q[0] == 'G') {
                udqColumns_.push_back({q, "FIELD"});  // FIELD is a group of every group set
                for (const std::string& g : groups_) udqColumns_.push_back({q, g});
            }
        }
    for (const UdqColumn& c : udqColumns_)
        appendf(c.entity.empty() ? ",%s%s" : ",%s:%s", c.name.c_str(), c.entity.c_str());
    appendf("\n");
    if (!summary_) return;
    summary_->write(header_);
    summary_->flush();
}

void OutputTables::writeSummaryRow(const TableRow& r) {
    row_.clear();
    auto appendf = [this](const char* format, auto... values) {
        if constexpr (sizeof...(values) == 0)
            row_ += format;  // as it stands: none of it holds a '%'
        else
            appendFormatted(row_, format, values...);
    };

    const UnitSystem& u = caseSpec_->units;
    const double P = u.pressure, T = u.time, L = u.liquidVolume, G = u.gasVolume;
    const double D = u.kind == UnitSystem::Field ? kKilogramsPerPound : 1.0;
    const double t = r.time;

    WellSums field;
    for (const TableWell& w : r.wells) field.add(w, w.efficiency);
    field.addTotals(r.fieldTotalsBefore);
    appendf("%.10g,%.10g,%.10g,%.10g,%.10g,%.10g,%.10g,%.10g,%.10g,%.10g,%.10g,%.10g", t / kSecondsPerDay,
            r.fieldPressure / P, field.producedOilRate * T / L, field.producedWaterRate * T / L,
            field.producedGasRate * T / G, field.injectedWaterRate * T / L, field.injectedGasRate * T / G,
            field.producedOil / L, field.producedWater / L, field.producedGas / G, field.injectedWater / L,
            field.injectedGas / G);

    for (const std::string& name : wells_) {
        const TableWell* w = lastWellNamed(r.wells, name);
        if (!w) {
            appendf(",,,,,,,");
            continue;
        }
        const double f = w->onTime;
        // A shut well reports a BHP of 0, as OPM Flow does, rather than the last one it flowed at.
        const double bhp = w->open ? w->bhp / P : 0.0;
        appendf(",%.10g,%.10g,%.10g,%.10g,%.10g,%.10g,%.10g", bhp, f * w->qo * T / L, f * w->qw * T / L,
                f * w->qg * T / G, w->cumOil / L, w->cumWater / L, w->cumGas / G);
    }

    for (const std::string& name : thpWells_) {
        const TableWell* w = nullptr;
        for (const TableWell& x : r.wells)
            if (x.name == name && x.thpControlled && x.open) w = &x;
        if (w)
            appendf(",%.10g", w->thp / P);
        else
            appendf(",");
    }

    for (const SegmentColumn& col : segments_) {
        double p = std::numeric_limits<double>::quiet_NaN();
        for (const TableWell& w : r.wells)
            if (w.open && w.name == col.well)
                for (const auto& [number, pressure] : w.segmentPressures)
                    if (number == col.segment) p = pressure;
        if (std::isfinite(p))
            appendf(",%.10g", p / P);
        else
            appendf(",");
    }

    for (std::size_t g = 0; g < groups_.size(); ++g) {
        if (g >= r.groups.size() || !r.groups[g]) {
            appendf(",,,,,");
            continue;
        }
        const WellSums& sums = *r.groups[g];
        appendf(",%.10g,%.10g,%.10g,%.10g,%.10g", sums.producedOilRate * T / L,
                sums.producedWaterRate * T / L, sums.producedGasRate * T / G, sums.injectedWaterRate * T / L,
                sums.injectedGasRate * T / G);
    }

    auto chemical = [&](bool on, double TableWell::*rate, double TableWell::*total) {
        if (!on) return;
        double injRate = 0.0, prodRate = 0.0, injTotal = 0.0, prodTotal = 0.0;
        for (const TableWell& w : r.wells) {
            (w.injector ? injRate : prodRate) += w.*rate;
            (w.injector ? injTotal : prodTotal) += w.*total;
        }
        appendf(",%.10g,%.10g,%.10g,%.10g", T * injRate / D, T * prodRate / D, injTotal / D, prodTotal / D);
        for (const std::string& name : wells_) {
            const TableWell* w = lastWellNamed(r.wells, name);
            if (w)
                appendf(",%.10g,%.10g", T * (w->*rate) / D, (w->*total) / D);
            else
                appendf(",,");
        }
    };
    chemical(options_.polymer, &TableWell::qPolymer, &TableWell::cumPolymer);
    chemical(options_.surfactant, &TableWell::qSurfactant, &TableWell::cumSurfactant);
    chemical(options_.alkaline, &TableWell::qAlkaline, &TableWell::cumAlkaline);

    if (options_.thermal) appendf(",%.10g,%.10g", r.heatLossRate, r.heatLossTotal);
    // Subsidence at the surface and at the reservoir top, from the last mechanics solve.
    if (options_.geomechanics)
        appendf(",%.10g,%.10g,%d", r.surfaceSubsidence / u.length, r.reservoirSubsidence / u.length,
                static_cast<int>(r.fixedStressIterations));
    if (options_.inPlace) appendf(",%.10g,%.10g", r.oilInPlace / L, r.waterInPlace / L);
    if (options_.inPlace && options_.gasInPlace) appendf(",%.10g", r.gasInPlace / G);
    for (std::size_t i = 0; i < udqColumns_.size(); ++i) appendf(",%.10g", i < r.udq.size() ? r.udq[i] : 0.0);
    appendf("\n");
    summary_->write(row_);
    summary_->flush();
}

void OutputTables::writeSideTables(const TableRow& r) {
    const double t = r.time;
    std::string header = "TIME_DAYS";
    for (const std::string& c : r.componentNames) header += ",M_" + c;
    if (options_.thermal) header += ",M_ENERGY";
    openTable(masses_, massesPath_, header);
    header = "TIME_DAYS";
    for (const std::string& w : wells_)
        for (const std::string& c : r.componentNames) header += "," + c + ":" + w;
    openTable(wellComp_, wellCompPath_, header);
    if (wellComp_) {
        wellComp_->print("%.10g", t / kSecondsPerDay);
        for (const std::string& name : wells_) {
            const TableWell* w = lastWellNamed(r.wells, name);
            for (std::size_t c = 0; c < r.componentNames.size(); ++c)
                wellComp_->print(",%.12g", w && c < w->qComp.size() ? w->qComp[c] : 0.0);
        }
        wellComp_->write("\n");
        wellComp_->flush();
    }
    if (masses_) {
        masses_->print("%.10g", t / kSecondsPerDay);
        for (double mass : r.componentMasses) masses_->print(",%.12g", mass);
        masses_->write("\n");
        masses_->flush();
    }
}

void OutputTables::openTable(std::unique_ptr<CheckedTextFile>& file, const std::string& path,
                             const std::string& header) {
    if (file) return;
    try {
        file = std::make_unique<CheckedTextFile>(path);
    } catch (const std::runtime_error& e) {
        // The run goes on without the table, but not silently; creating it is tried again at every row.
        if (!warned_) std::fprintf(stderr, "warning: %s; the run goes on without it\n", e.what());
        warned_ = true;
        return;
    }
    file->write(header);
    file->write("\n");
}

namespace {

// Writes a carried table whole into a new file of this run; a file that cannot be created is left to
// the table writer, which tries again at its first row. A failed write throws.
void writeCarriedTable(std::unique_ptr<CheckedTextFile>& file, const std::string& path,
                       const std::string& carry) {
    if (carry.empty()) return;
    try {
        file = std::make_unique<CheckedTextFile>(path);
    } catch (const std::runtime_error&) {
        return;
    }
    file->write(carry);
    file->flush();
}

}  // namespace

void OutputTables::carryOver(const std::string& summary, const std::string& masses,
                             const std::string& wellComp) {
    if (!summary.empty() && summary_) {
        const std::size_t end = summary.find('\n');
        const std::size_t headerLength = end == std::string::npos ? summary.size() : end + 1;
        if (summary.compare(0, headerLength, header_) == 0)
            summary_->write(std::string_view(summary).substr(headerLength));
        else
            std::printf(
                "  warning: restart: the summary columns differ from the base run; its rows are not "
                "copied\n");
        summary_->flush();
    }
    writeCarriedTable(masses_, massesPath_, masses);
    writeCarriedTable(wellComp_, wellCompPath_, wellComp);
}

void OutputTables::close() {
    for (std::unique_ptr<CheckedTextFile>* f : {&summary_, &masses_, &wellComp_}) {
        if (*f) (*f)->close();
        f->reset();
    }
}

void OutputTables::resultsColumns(std::vector<std::string>& names, std::vector<std::string>& units) const {
    names = splitCommaFields(header_);
    if (!names.empty()) names.erase(names.begin());
    units.assign(names.size(), std::string());
    for (std::size_t i = 0; i < names.size(); ++i) summaryColumnUnit(*caseSpec_, names[i], units[i]);
}

void summaryColumnUnit(const CaseSpec& caseSpec, std::string& name, std::string& unit) {
    const std::int32_t kind = caseSpec.units.kind;
    const bool field = kind == UnitSystem::Field;
    const bool lab = kind == UnitSystem::Lab;
    const std::string pressure = field ? "psia" : kind == UnitSystem::Metric ? "bar" : "kPa";
    const std::string liquid = field ? "STB" : lab ? "CM3" : "SM3";
    const std::string gas = field ? "SCF" : lab ? "CM3" : "SM3";
    const std::string mass = field ? "LB" : "KG";
    const std::string perTime = lab ? "/MIN" : "/DAY";

    struct WellCode {
        const char* code;
        const char* producer;
        const char* injector;
        int unit;  // 0 liquid rate, 1 gas rate, 2 liquid volume, 3 gas volume
    };
    static const WellCode kCodes[] = {{"OR", "OPR", "OIR", 0}, {"WR", "WPR", "WIR", 0},
                                      {"GR", "GPR", "GIR", 1}, {"OT", "OPT", "OIT", 2},
                                      {"WT", "WPT", "WIT", 2}, {"GT", "GPT", "GIT", 3}};
    static const std::set<std::string> kMassRates = {"FCIR", "FCPR", "FSIR", "FSPR", "FTIRALK", "FTPRALK"};
    static const std::set<std::string> kMasses = {"FCIT", "FCPT", "FSIT", "FSPT", "FTITALK", "FTPTALK"};

    // A user quantity takes the unit its UNITS record gave.
    if (name.size() > 1 && name[1] == 'U' && (name[0] == 'F' || name[0] == 'W' || name[0] == 'G')) {
        const std::string quantity = name.substr(0, name.find(':'));
        for (const ReportStep& e : caseSpec.schedule)
            if (const auto it = e.udq.units.find(quantity); it != e.udq.units.end()) unit = it->second;
        return;
    }
    const std::size_t colon = name.find(':');
    if (colon != std::string::npos) {
        const std::string code = name.substr(1, colon - 1);
        const std::string well = name.substr(colon + 1);
        if (code == "CR" || code == "SR" || code == "TRALK") {
            unit = mass + perTime;
            return;
        }
        if (code == "CT" || code == "ST" || code == "TTALK") {
            unit = mass;
            return;
        }
        if (code == "BHP" || code == "THP") {
            unit = pressure;
            return;
        }
        for (const WellCode& c : kCodes) {
            if (code != c.code) continue;
            bool injector = false;
            for (const ReportStep& e : caseSpec.schedule)
                for (const WellSpec& s : e.wells)
                    if (s.typed && s.name == well) injector = s.injector;
            name = std::string("W") + (injector ? c.injector : c.producer) + ":" + well;
            const std::string units[] = {liquid + perTime, gas + perTime, liquid, gas};
            unit = units[c.unit];
            return;
        }
        return;
    }
    if (name == "FPR")
        unit = pressure;
    else if (name == "FOIP" || name == "FWIP")
        unit = liquid;
    else if (name == "FGIP")
        unit = gas;
    else if (kMassRates.count(name))
        unit = mass + perTime;
    else if (kMasses.count(name))
        unit = mass;
    else if (name == "FHLR")
        unit = "W";
    else if (name == "FHLT")
        unit = "J";
    else if (name.size() == 4 && name[3] == 'R')
        unit = (name[1] == 'G' ? gas : liquid) + perTime;
    else if (name.size() == 4 && name[3] == 'T')
        unit = name[1] == 'G' ? gas : liquid;
}

}  // namespace zan
