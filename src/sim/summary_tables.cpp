// The summary, mass and well-completion tables ("_summary.csv", "_masses.csv", "_wellcomp.csv"): the
// header and its column lists, one row per report time in the deck's units, the results-file names
// and units of the summary columns, and the fingerprint of a well specification.
#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <limits>
#include <memory>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include "core/case_spec.hpp"
#include "core/platform.hpp"
#include "core/units.hpp"
#include "geomech/geomech_solver.hpp"
#include "model/model_base.hpp"
#include "sim/model_well_hooks.hpp"
#include "sim/simulator.hpp"

namespace zan {

void SimulatorBase::appendf(const char* format, ...) {
    char buffer[1024];
    va_list args;
    va_start(args, format);
    const int n = std::vsnprintf(buffer, sizeof buffer, format, args);
    va_end(args);
    if (n > 0)
        appendTarget->append(buffer, std::min<std::size_t>(static_cast<std::size_t>(n), sizeof buffer - 1));
}

std::string SimulatorBase::specFingerprint(const WellSpec& spec) {
    std::string key = std::to_string(spec.open ? 1 : 0) + "|" + std::to_string(spec.injector ? 1 : 0) + "|" +
                      std::to_string(spec.vfpTable) + "|" + std::to_string(spec.perforations.size());
    for (const WellConstraint& c : spec.constraints)
        key += "|" + std::to_string(static_cast<std::int32_t>(c.kind)) + ":" +
               platform::formatDouble(c.value, "%f");
    return key;
}

void SimulatorBase::openSummary() {
    summaryPath = outPrefix + "_summary.csv";
    massesPath = outPrefix + "_masses.csv";
    wellCompPath = outPrefix + "_wellcomp.csv";
    try {
        summaryFile = std::make_unique<CheckedTextFile>(summaryPath);
    } catch (const std::runtime_error&) {
        throw std::runtime_error("cannot write " + summaryPath);
    }

    const std::vector<ReportStep>& schedule = caseSpec->schedule;
    summaryHeader.clear();
    appendTarget = &summaryHeader;
    appendf("TIME_DAYS,FPR,FOPR,FWPR,FGPR,FWIR,FGIR,FOPT,FWPT,FGPT,FWIT,FGIT");

    summaryWells.clear();
    std::set<std::string> listed;
    for (const ReportStep& e : schedule)
        for (const WellSpec& s : e.wells)
            if (s.typed && listed.insert(s.name).second) summaryWells.push_back(s.name);
    for (const std::string& w : summaryWells)
        for (const char* code : {"BHP", "OR", "WR", "GR", "OT", "WT", "GT"})
            appendf(",W%s:%s", code, w.c_str());

    thpWells.clear();
    for (const std::string& w : summaryWells) {
        bool vfp = false;
        for (const ReportStep& e : schedule)
            for (const WellSpec& s : e.wells) vfp = vfp || (s.name == w && s.vfpTable > 0);
        if (!vfp) continue;
        thpWells.push_back(w);
        appendf(",WTHP:%s", w.c_str());
    }

    segmentColumns.clear();
    for (const std::string& w : summaryWells) {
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
            segmentColumns.push_back({w, seg.number});
            appendf(",SPR:%s:%d", w.c_str(), static_cast<int>(seg.number));
        }
    }

    summaryGroups.clear();
    std::set<std::string> groups;
    for (const ReportStep& e : schedule)
        for (const GroupSpec& g : e.groups)
            if (g.name != "FIELD" && groups.insert(g.name).second) summaryGroups.push_back(g.name);
    for (const std::string& g : summaryGroups)
        for (const char* code : {"OPR", "WPR", "GPR", "WIR", "GIR"}) appendf(",G%s:%s", code, g.c_str());

    const UnknownLayout& layout = model->layout();
    polymerColumns = layout.polymer >= 0;
    surfactantColumns = layout.surfactant >= 0;
    alkalineColumns = layout.alkaline >= 0;
    auto chemical = [&](bool on, const char* field, const char* rate, const char* total) {
        if (!on) return;
        appendf("%s", field);
        for (const std::string& w : summaryWells)
            appendf(",W%s:%s,W%s:%s", rate, w.c_str(), total, w.c_str());
    };
    chemical(polymerColumns, ",FCIR,FCPR,FCIT,FCPT", "CR", "CT");
    chemical(surfactantColumns, ",FSIR,FSPR,FSIT,FSPT", "SR", "ST");
    chemical(alkalineColumns, ",FTIRALK,FTPRALK,FTITALK,FTPTALK", "TRALK", "TTALK");
    if (layout.thermal) appendf(",FHLR,FHLT");
    if (caseSpec->geomech.enabled) appendf(",GMSUBS,GMRSUBS,GMITS");
    appendf("\n");
    summaryFile->write(summaryHeader);
    summaryFile->flush();
    openSres();
}

namespace summary_detail {

// Rates and totals of a set of wells, in SI.
struct WellSums {
    double producedOilRate = 0.0, producedWaterRate = 0.0, producedGasRate = 0.0;
    double injectedWaterRate = 0.0, injectedGasRate = 0.0;
    double producedOil = 0.0, producedWater = 0.0, producedGas = 0.0;
    double injectedWater = 0.0, injectedGas = 0.0;

    void add(const Well& w) {
        const double f = w.onTime;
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
};

inline const Well* lastWellNamed(const std::vector<Well>& wells, const std::string& name) {
    const Well* found = nullptr;
    for (const Well& w : wells)
        if (w.name == name) found = &w;
    return found;
}

// Whether a well's group chain reaches the group with index g; cut after as many climbs as there are
// groups, so a malformed hierarchy cannot loop.
inline bool wellInGroup(const GroupControls& gc, const std::string& well, std::int32_t g) {
    const auto start = gc.wellGroup.find(well);
    if (start == gc.wellGroup.end() || start->second.empty()) return false;
    std::string name = start->second;
    for (std::size_t climb = 0; climb <= gc.groups.size(); ++climb) {
        const auto index = gc.groupIndex.find(name);
        if (index == gc.groupIndex.end() || index->second < 0) return false;
        if (index->second == g) return true;
        const auto i = static_cast<std::size_t>(index->second);
        if (i >= gc.groups.size() || gc.groups[i].parent.empty()) return false;
        name = gc.groups[i].parent;
    }
    return false;
}

}  // namespace summary_detail

void SimulatorBase::writeSummaryRow(double t) {
    hookComputeWellRates(*model);
    model->updateCellProperties();
    writeTableRows(t);
}

void SimulatorBase::writeTableRows(double t) {
    using summary_detail::WellSums;
    ModelBase& m = *model;
    summaryRow.clear();
    appendTarget = &summaryRow;

    const UnitSystem& u = caseSpec->units;
    const double P = u.pressure, T = u.time, L = u.liquidVolume, G = u.gasVolume;
    const double D = u.kind == UnitSystem::Field ? 0.45359237 : 1.0;

    double hcpv = 0.0, hcpvP = 0.0, pv = 0.0, pvP = 0.0;
    const auto nv = static_cast<std::size_t>(m.layout().n);
    for (std::size_t c = 0; c < m.cells.size() && c < m.evaluatedCells(); ++c) {
        const double pvm = m.cells[c].poreVolume * m.cellPoreVolumeFactor(c);
        const double hc = pvm * (m.cellSaturation(c, 1) + m.cellSaturation(c, 2));
        const double p = m.primaryVariables()[c * nv];
        hcpv += hc;
        hcpvP += hc * p;
        pv += pvm;
        pvP += pvm * p;
    }
    const double fpr = hcpv > 0.0 ? hcpvP / hcpv : pv > 0.0 ? pvP / pv : 0.0;

    WellSums field;
    for (const Well& w : m.wells) field.add(w);
    appendf("%.10g,%.10g,%.10g,%.10g,%.10g,%.10g,%.10g,%.10g,%.10g,%.10g,%.10g,%.10g", t / kSecondsPerDay,
            fpr / P, field.producedOilRate * T / L, field.producedWaterRate * T / L,
            field.producedGasRate * T / G, field.injectedWaterRate * T / L, field.injectedGasRate * T / G,
            field.producedOil / L, field.producedWater / L, field.producedGas / G, field.injectedWater / L,
            field.injectedGas / G);

    for (const std::string& name : summaryWells) {
        const Well* w = summary_detail::lastWellNamed(m.wells, name);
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

    for (const std::string& name : thpWells) {
        const Well* w = nullptr;
        for (const Well& x : m.wells)
            if (x.name == name && x.vfpTable >= 0 && x.open) w = &x;
        if (w)
            appendf(",%.10g", w->thp / P);
        else
            appendf(",");
    }

    for (const SegmentColumn& col : segmentColumns) {
        double p = std::numeric_limits<double>::quiet_NaN();
        for (const Well& w : m.wells)
            if (w.open && w.name == col.well)
                for (const WellSegment& s : w.segments)
                    if (s.number == col.segment) p = s.p;
        if (std::isfinite(p))
            appendf(",%.10g", p / P);
        else
            appendf(",");
    }

    for (const std::string& g : summaryGroups) {
        const auto index = groupControls.groupIndex.find(g);
        if (index == groupControls.groupIndex.end() || index->second < 0) {
            appendf(",,,,,");
            continue;
        }
        WellSums sums;
        for (const Well& w : m.wells)
            if (w.open && summary_detail::wellInGroup(groupControls, w.name, index->second)) sums.add(w);
        appendf(",%.10g,%.10g,%.10g,%.10g,%.10g", sums.producedOilRate * T / L,
                sums.producedWaterRate * T / L, sums.producedGasRate * T / G, sums.injectedWaterRate * T / L,
                sums.injectedGasRate * T / G);
    }

    auto chemical = [&](bool on, double Well::*rate, double Well::*total) {
        if (!on) return;
        double injRate = 0.0, prodRate = 0.0, injTotal = 0.0, prodTotal = 0.0;
        for (const Well& w : m.wells) {
            (w.injector ? injRate : prodRate) += w.*rate;
            (w.injector ? injTotal : prodTotal) += w.*total;
        }
        appendf(",%.10g,%.10g,%.10g,%.10g", T * injRate / D, T * prodRate / D, injTotal / D, prodTotal / D);
        for (const std::string& name : summaryWells) {
            const Well* w = summary_detail::lastWellNamed(m.wells, name);
            if (w)
                appendf(",%.10g,%.10g", T * (w->*rate) / D, (w->*total) / D);
            else
                appendf(",,");
        }
    };
    chemical(polymerColumns, &Well::qPolymer, &Well::cumPolymer);
    chemical(surfactantColumns, &Well::qSurfactant, &Well::cumSurfactant);
    chemical(alkalineColumns, &Well::qAlkaline, &Well::cumAlkaline);

    if (m.layout().thermal) appendf(",%.10g,%.10g", m.heatLoss().rate, heatLossCum);
    // Subsidence at the surface and at the reservoir top, from the last mechanics solve.
    if (caseSpec->geomech.enabled) {
        const double surface = geomech ? geomech->surfaceSubsidence : 0.0;
        const double reservoir = geomech ? geomech->reservoirSubsidence : 0.0;
        appendf(",%.10g,%.10g,%d", surface / u.length, reservoir / u.length, static_cast<int>(fsIterations));
    }
    appendf("\n");
    summaryFile->write(summaryRow);
    summaryFile->flush();
    writeSresSummaryRow(t);

    const std::vector<FluidComponent>& components = m.fluidComponents();
    std::string header = "TIME_DAYS";
    for (const FluidComponent& c : components) header += ",M_" + c.name;
    if (m.layout().thermal) header += ",M_ENERGY";
    openTable(massesFile, massesPath, header);
    header = "TIME_DAYS";
    for (const std::string& w : summaryWells)
        for (const FluidComponent& c : components) header += "," + c.name + ":" + w;
    openTable(wellCompFile, wellCompPath, header);
    if (wellCompFile) {
        wellCompFile->print("%.10g", t / kSecondsPerDay);
        for (const std::string& name : summaryWells) {
            const Well* w = summary_detail::lastWellNamed(m.wells, name);
            for (std::size_t c = 0; c < components.size(); ++c)
                wellCompFile->print(",%.12g", w && c < w->qComp.size() ? w->qComp[c] : 0.0);
        }
        wellCompFile->write("\n");
        wellCompFile->flush();
    }
    if (massesFile) {
        massesFile->print("%.10g", t / kSecondsPerDay);
        for (double mass : m.componentMasses()) massesFile->print(",%.12g", mass);
        massesFile->write("\n");
        massesFile->flush();
    }
}

void SimulatorBase::openTable(std::unique_ptr<CheckedTextFile>& file, const std::string& path,
                              const std::string& header) {
    if (file) return;
    try {
        file = std::make_unique<CheckedTextFile>(path);
    } catch (const std::runtime_error& e) {
        // The run goes on without the table, but not silently; creating it is tried again at every row.
        if (!tablesWarned) std::fprintf(stderr, "warning: %s; the run goes on without it\n", e.what());
        tablesWarned = true;
        return;
    }
    file->write(header);
    file->write("\n");
}

void SimulatorBase::sresSummaryColumn(std::string& name, std::string& unit) const {
    const std::int32_t kind = caseSpec->units.kind;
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
            for (const ReportStep& e : caseSpec->schedule)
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
