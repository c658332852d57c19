// *SCHEDULE *IMPORT 'deck' [*HISTORY 'file'] [*UNTIL y m d]: the SCHEDULE section of an ECLIPSE-format
// deck placed on the native time axis, its wells converted into native wells with operating
// constraints and perforations, its groups and VFP tables taken over; and *VFPTABLES with the
// ECLIPSE VFP reader.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "core/action_spec.hpp"
#include "core/deck_error.hpp"
#include "core/fluid_spec.hpp"
#include "core/number_text.hpp"
#include "core/units.hpp"
#include "core/well_spec.hpp"
#include "deck/deck_paths.hpp"
#include "deck/grid_views.hpp"
#include "deck/located.hpp"
#include "deck/reader.hpp"
#include "deck/run_control_keywords.hpp"
#include "deck/run_section_import.hpp"
#include "deck/run_wells.hpp"
#include "geo/observed_history.hpp"
#include "geo/schedule_model.hpp"

namespace zan::deckread {

namespace {

constexpr double kProducerBhpFloor = kStandardAtmosphere;  // Pa, producer BHP limit when none is given
constexpr double kInjectorBhpCeiling = 6.895e8;            // Pa, injector BHP limit when none is given

WellConstraint constraint(WellControlType kind, bool isMax, double value, const std::string& uda = "") {
    WellConstraint c;
    c.kind = kind;
    c.isMax = isMax;
    c.value = value;
    c.index = -1;
    c.uda = uda;  // a user quantity in place of the number: the run fills the value in
    return c;
}

std::vector<WellConstraint> injectorConstraints(const geo::ScheduleWell& w) {
    using K = WellControlType;
    const K phase = w.injectorType == "GAS" ? K::Stg : w.injectorType == "OIL" ? K::Sto : K::Stw;
    const std::string& mode = w.controlMode;
    const bool thpGiven = !std::isnan(w.thpLimit);
    std::vector<WellConstraint> list;
    const WellUdaNames& u = w.uda;
    if (mode == "RATE" && w.injectionRate >= 0.0)
        list.push_back(constraint(phase, true, w.injectionRate, u.injectionRate));
    else if (mode == "RESV" && w.injectionReservoirRate >= 0.0)
        list.push_back(constraint(K::Bhf, true, w.injectionReservoirRate, u.injectionReservoirRate));
    else if (mode == "BHP")
        list.push_back(constraint(K::Bhp, true, w.bhpLimit, u.bhp));
    else if (mode == "THP")
        list.push_back(constraint(K::Thp, true, w.thpLimit, u.thp));
    if (w.injectionRate >= 0.0 && mode != "RATE")
        list.push_back(constraint(phase, true, w.injectionRate, u.injectionRate));
    if (w.injectionReservoirRate >= 0.0 && mode != "RESV")
        list.push_back(constraint(K::Bhf, true, w.injectionReservoirRate, u.injectionReservoirRate));
    if (mode != "BHP")
        list.push_back(
            constraint(K::Bhp, true, std::isnan(w.bhpLimit) ? kInjectorBhpCeiling : w.bhpLimit, u.bhp));
    if (thpGiven && w.vfpTable > 0 && mode != "THP")
        list.push_back(constraint(K::Thp, true, w.thpLimit, u.thp));
    return list;
}

std::vector<WellConstraint> producerConstraints(const geo::ScheduleWell& w) {
    using K = WellControlType;
    const std::string& mode = w.controlMode;
    const WellUdaNames& u = w.uda;
    const std::tuple<const char*, double, K, const std::string&> rates[] = {
        {"ORAT", w.oilRate, K::Sto, u.oilRate},
        {"WRAT", w.waterRate, K::Stw, u.waterRate},
        {"GRAT", w.gasRate, K::Stg, u.gasRate},
        {"LRAT", w.liquidRate, K::Stl, u.liquidRate},
        {"RESV", w.reservoirRate, K::Bhf, u.reservoirRate}};
    std::vector<WellConstraint> list;
    if (mode == "BHP") list.push_back(constraint(K::Bhp, false, w.bhpLimit, u.bhp));
    if (mode == "THP") list.push_back(constraint(K::Thp, false, w.thpLimit, u.thp));
    for (const auto& [name, value, kind, uda] : rates)
        if (mode == name && value >= 0.0) list.push_back(constraint(kind, true, value, uda));
    for (const auto& [name, value, kind, uda] : rates)
        if (mode != name && value >= 0.0) list.push_back(constraint(kind, true, value, uda));
    if (mode != "BHP")
        list.push_back(
            constraint(K::Bhp, false, std::isnan(w.bhpLimit) ? kProducerBhpFloor : w.bhpLimit, u.bhp));
    if (!std::isnan(w.thpLimit) && w.vfpTable > 0 && mode != "THP")
        list.push_back(constraint(K::Thp, false, w.thpLimit, u.thp));
    return list;
}

PerforationSpec perforationOf(const geo::ScheduleConnection& c) {
    PerforationSpec p;
    p.i = c.i;
    p.j = c.j;
    p.k = c.k;
    p.open = c.open;
    p.direction = c.direction;
    p.radius = c.radius;
    p.skin = c.skin;
    p.ring = -1;
    p.sector = -1;
    p.value = 1.0;
    p.refLayer = false;
    p.lumpFactor = c.multiplier;  // WPIMULT
    p.computedFactor = true;
    p.optionalValues = {c.connectionFactor, c.kh, c.r0};
    p.fromTrajectory = c.fromTrajectory;
    p.trajectoryLengths = {c.lengthX, c.lengthY, c.lengthZ};
    p.trajectoryInterval = {c.mdIn, c.mdOut};
    p.segment = c.segment;
    p.segmentValue = c.depth;
    p.hasPath = false;
    p.path = {};
    p.pathLength = 0.0;
    p.completion = c.completion;  // COMPLUMP
    return p;
}

// The imported TUNING as the run's step and Newton controls. The run has one set of them: the first
// TUNING sets each control that this deck left at its default (TSINIT only when it comes before the
// first step); later TUNING keywords and items without a native control are named in warnings.
void applyTuning(Reader& r, const std::vector<geo::ScheduleTuning>& tunings) {
    if (tunings.empty()) return;
    const CaseSpec defaults;
    CaseSpec& c = r.caseSpec;
    const geo::ScheduleTuning& t = tunings.front();
    std::vector<std::string> kept;
    auto set = [&](auto& control, auto fallback, auto value, bool given, const char* item,
                   const char* native) {
        if (!given) return;
        if (control == fallback)
            control = value;
        else if (control != value)
            kept.push_back(std::string(item) + " (the deck's " + native + " stands)");
    };
    set(c.maxTimeStep, defaults.maxTimeStep, t.maxStep, !std::isnan(t.maxStep), "TSMAXZ", "*DTMAX");
    set(c.minTimeStep, defaults.minTimeStep, t.minStep, !std::isnan(t.minStep), "TSMINZ", "*DTMIN");
    set(c.convergenceTolerance, defaults.convergenceTolerance, t.cnvTolerance, !std::isnan(t.cnvTolerance),
        "TRGCNV", "*CNVTOL");
    set(c.materialBalanceTolerance, defaults.materialBalanceTolerance, t.balanceTolerance,
        !std::isnan(t.balanceTolerance), "TRGMBE", "*MBTOL");
    set(c.linearTolerance, defaults.linearTolerance, t.linearTolerance, !std::isnan(t.linearTolerance),
        "TRGLCV", "*LINTOL");
    set(c.maxNewtonIterations, defaults.maxNewtonIterations, t.maxNewton, t.maxNewton >= 0, "NEWTMX",
        "*NEWTONCYC");
    set(c.minNewtonIterations, defaults.minNewtonIterations, t.minNewton, t.minNewton >= 0, "NEWTMN",
        "*MINCYC");
    std::vector<std::string> unused = t.unused;
    if (!std::isnan(t.firstStep)) {
        if (t.time > 0.0)
            unused.push_back("TSINIT (after the first step)");
        else
            set(c.firstTimeStep, defaults.firstTimeStep, t.firstStep, true, "TSINIT", "first step");
    }
    auto list = [](const std::vector<std::string>& names) {
        std::string text;
        for (const std::string& n : names) text += (text.empty() ? "" : ", ") + n;
        return text;
    };
    if (!unused.empty())
        r.warn("*SCHEDULE *IMPORT: TUNING items without a native control, not used: " + list(unused));
    if (!kept.empty()) r.warn("*SCHEDULE *IMPORT: TUNING items not applied: " + list(kept));
    if (t.time > 0.0) {
        char text[120];
        std::snprintf(text, sizeof text,
                      "*SCHEDULE *IMPORT: TUNING at day %g applies from the start of the run",
                      t.time / kSecondsPerDay);
        r.warn(text);
    }
    auto same = [](double a, double b) { return a == b || (std::isnan(a) && std::isnan(b)); };
    for (std::size_t n = 1; n < tunings.size(); ++n) {
        const geo::ScheduleTuning& u = tunings[n];
        if (same(u.maxStep, t.maxStep) && same(u.minStep, t.minStep) &&
            same(u.cnvTolerance, t.cnvTolerance) && same(u.balanceTolerance, t.balanceTolerance) &&
            same(u.linearTolerance, t.linearTolerance) && u.maxNewton == t.maxNewton &&
            u.minNewton == t.minNewton)
            continue;
        char text[160];
        std::snprintf(
            text, sizeof text,
            "*SCHEDULE *IMPORT: TUNING at day %g not applied (the run keeps the controls of the first "
            "TUNING)",
            tunings[n].time / kSecondsPerDay);
        r.warn(text);
    }
}

// *SCHEDULE *IMPORT ...; any other word after *SCHEDULE is refused.
void readScheduleImport(Reader& r, const std::string&) {
    if (!r.peekIs("IMPORT")) r.fail("*SCHEDULE expects *IMPORT 'file'");
    ++r.cursor;
    importSchedule(r);
}

}  // namespace

const KeywordTable& scheduleImportKeywords() {
    static const KeywordTable table = {{"SCHEDULE", &readScheduleImport}};
    return table;
}

void convertImportedSchedule(Reader& r, const geo::ScheduleWell& in) {
    RunScratch& run = r.runScratch;
    if (run.wells.find(in.name) == run.wells.end()) {
        run.wellOrder.push_back(in.name);
        auto number = static_cast<std::int32_t>(run.wellOrder.size());
        while (run.wellNumbers.count(number) != 0) ++number;
        run.wellNumbers[number] = in.name;
        WellSpec& created = insertWell(r, in.name);
        created.name = in.name;
        created.number = number;
    }
    WellSpec& w = run.wells.at(in.name);
    w.typed = in.hasControl;
    w.injector = in.injector;
    w.open = in.open;
    w.perforationMode = kPerfGeometric;
    w.constraints = in.injector ? injectorConstraints(in) : producerConstraints(in);
    w.historyVoidageRates = {-1.0, -1.0, -1.0};
    if (!in.injector && in.historyMode && in.controlMode == "RESV") {
        if (modelTraits(r.caseSpec.fluid.modelKind).driver == ModelFamily::BlackOil) {
            w.historyVoidageRates = {std::max(0.0, in.observedWaterRate), std::max(0.0, in.observedOilRate),
                                     std::max(0.0, in.observedGasRate)};
        } else {
            // The other families have no voidage of surface rates: the observed liquid rate stands in.
            geo::ScheduleWell liquid = in;
            liquid.controlMode = "LRAT";
            liquid.liquidRate = std::max(0.0, in.observedOilRate) + std::max(0.0, in.observedWaterRate);
            liquid.reservoirRate = -1.0;
            w.constraints = producerConstraints(liquid);
            if (r.runScratch.resvReplaced.insert(in.name).second)
                r.warn(
                    "*SCHEDULE *IMPORT: WCONHIST " + quotedExcerpt(in.name) +
                    ": RESV control replaced by the observed liquid rate (LRAT): this model has no "
                    "voidage of surface rates, so the well's oil, gas and BHP can differ much from a peer's");
        }
    }

    if (in.injector) {
        w.injectedFluid = in.injectorType;
        const std::string& t = in.injectorType;
        if (t == "WATER" || t == "OIL" || t == "GAS")
            w.injectedPhases = {t == "WATER" ? 1.0 : 0.0, t == "OIL" ? 1.0 : 0.0, t == "GAS" ? 1.0 : 0.0};
        else
            w.injectedPhases = {0.0, 0.0, 0.0};
        if (modelTraits(r.caseSpec.fluid.modelKind).injection == InjectionStream::EquationOfState &&
            t == "GAS") {
            if (in.injectionComposition.size() != r.caseSpec.fluid.eos.components.size())
                r.fail("*SCHEDULE *IMPORT: gas injector " + quotedExcerpt(in.name) +
                       " needs a WINJGAS STREAM composition with one mole fraction per component");
            w.injectedComposition = in.injectionComposition;
            w.injectedFluid = "SOLVENT";
            w.injectedPhases = {0.0};
        }
        w.polymerConcentration = in.polymerConcentration;
        w.surfactantConcentration = in.surfactantConcentration;
        if (std::isfinite(in.injectionTemperature)) w.injectionTemperature = in.injectionTemperature;
    }

    w.perforations.clear();
    w.perforations.reserve(in.connections.size());
    for (const geo::ScheduleConnection& c : in.connections) w.perforations.push_back(perforationOf(c));
    // Without a reference depth the BHP refers to the first connection along the well: under TRACK
    // (the default) and DEPTH the top one (nearest the well head among the top layer's), under
    // COMPORD INPUT the first given; a multi-segment well refers to its top segment.
    if (std::isnan(in.refDepth) && !in.inputOrder && in.segments.empty() && !w.perforations.empty()) {
        std::size_t top = 0;
        const auto fromHead = [&in](const geo::ScheduleConnection& c) {
            return std::abs(c.i - in.headI) + std::abs(c.j - in.headJ);
        };
        for (std::size_t n = 1; n < in.connections.size(); ++n) {
            const geo::ScheduleConnection& c = in.connections[n];
            const geo::ScheduleConnection& t = in.connections[top];
            if (c.k < t.k || (c.k == t.k && fromHead(c) < fromHead(t))) top = n;
        }
        w.perforations[top].refLayer = true;
    }
    w.segments = in.segments;
    w.pressureDropComponents = in.pressureDropModel;
    if (!in.connections.empty()) {
        w.direction = in.connections.front().direction;
        w.radius = in.connections.front().radius;
    }
    w.vfpTable = in.vfpTable;
    w.vfpLift = in.liftQuantity;
    w.bhpDepth = in.refDepth;
    w.fullyMixedCrossflow = in.crossflow;
    w.group = in.group.empty() ? "FIELD" : in.group;
    w.groupControlled = in.groupControlled;
    w.availableForGroupControl = in.availableForGroup;
    w.guideRate = in.guideRate;
    w.guidePhase = in.guidePhase;
    w.efficiencyFactor = in.efficiency;
    if (w.perforations.empty() && w.typed && w.open) w.open = false;
    // WECON limits apply to producers only; WTEST to every well.
    w.monitors = in.injector ? std::vector<WellMonitor>{} : in.economicLimits;
    w.retest = in.retest;
    w.injectivity = in.injector ? in.injectivity : InjectivityMultiplier{};
}

void importSchedule(Reader& r) {
    if (r.caseSpec.grid.ni == 0) r.fail("*SCHEDULE *IMPORT needs the grid");
    // The imported steps take the import's wells, so a native firing inside them would not last.
    if (!r.runScratch.actionBodies.empty())
        r.fail("*SCHEDULE *IMPORT after *ACTION is not supported yet (write the *ACTION after it)");
    const Token fileToken = r.next();
    const std::string path = resolvePath(r, fileToken);
    std::string historyPath;
    std::int32_t untilYear = 0, untilMonth = 0, untilDay = 0;
    while (!r.atEnd() && r.tokens[r.cursor].line == fileToken.line && r.atKeyword()) {
        const std::string option = keywordOf(r.tokens[r.cursor]);
        if (option == "HISTORY") {
            ++r.cursor;
            historyPath = resolvePath(r, r.next());
        } else if (option == "UNTIL") {
            ++r.cursor;
            untilYear = r.readInt();
            untilMonth = r.readInt();
            untilDay = r.readInt();
        } else {
            r.fail("*SCHEDULE *IMPORT: unknown option *" + option);
        }
    }

    const geo::GeoModel view = geoModelFromGrid(r);
    const geo::CornerProvider corners = [&r]() -> const std::vector<CellCorners>& { return gridCorners(r); };
    const GridSpec& g = r.caseSpec.grid;
    geo::ScheduleModel schedule;
    // The import applies the run's firings (action_spec.hpp) on its own clock, which starts at the
    // imported START: placed later than this deck's start, it is read again with the firings' times
    // moved onto its clock.
    std::vector<ActionFiring> importFirings = firingsToApply();
    const auto readImport = [&] {
        const ActionFiringsScope scope(importFirings);
        try {
            schedule = geo::readEclipseSchedule(path, g.ni, g.nj, g.nk, corners, &view);
        } catch (const DeckError&) {
            throw;
        } catch (const std::exception& e) {
            r.fail(std::string("*SCHEDULE *IMPORT: ") + e.what());
        }
    };
    readImport();

    RunScratch& run = r.runScratch;
    double t0 = 0.0;
    const bool undated = run.scheduleStarted && !run.datesUsed;
    if (!undated) {
        if (schedule.startYear == 0) r.fail("*SCHEDULE *IMPORT: the deck has no START date");
        const auto start = std::make_tuple(schedule.startYear, schedule.startMonth, schedule.startDay);
        if (run.scheduleStarted &&
            start < std::make_tuple(r.caseSpec.startYear, r.caseSpec.startMonth, r.caseSpec.startDay))
            r.fail("*SCHEDULE *IMPORT: the imported START is before this deck's start date");
        t0 = r.dateToTime(schedule.startYear, schedule.startMonth, schedule.startDay);
    } else {
        t0 = run.lastReportTime;
    }
    if (!importFirings.empty() && t0 != 0.0) {
        for (ActionFiring& f : importFirings) f.time -= t0;
        readImport();
    }
    for (const std::string& note : schedule.notes) r.warn("*SCHEDULE *IMPORT: " + note);
    applyTuning(r, schedule.tunings);
    for (VfpTable& t : schedule.vfpTables) storeVfpTable(r.caseSpec.vfpTables, std::move(t));
    if (undated)
        r.warn(
            "*SCHEDULE *IMPORT after *TIME without dates: the imported START is placed at the current time");
    if (t0 < -1e-6) r.fail("*SCHEDULE *IMPORT: the imported START is before this deck's start date");
    const double tEnd = untilYear != 0 ? r.dateToTime(untilYear, untilMonth, untilDay) : 1e300;

    std::int32_t count = 0;
    for (const geo::ScheduleStep& step : schedule.steps) {
        for (const geo::ScheduleWell& w : step.wells) convertImportedSchedule(r, w);
        run.groups = step.groups;
        run.nupcol = step.nupcol;
        run.maxDrsdt = step.drsdtMax;
        run.maxDrvdt = step.drvdtMax;
        run.drsdtFreeGasOnly = step.drsdtFreeOnly;
        run.regionDrsdt = step.regionDrsdt;
        run.udq = step.udq;
        run.actions = step.actions;
        for (const UdqAssignment& a : step.udq.assignments) run.udqAssigned.insert(a.name);
        if (step.stepHint > 0.0) run.pendingStepHint = step.stepHint;  // NEXTSTEP
        ++count;
        if (t0 + step.time >= tEnd - 1e-6) {
            reportStep(r, tEnd);
            break;
        }
        reportStep(r, t0 + step.time);
    }

    if (!historyPath.empty()) {
        const UnitSystem& u = r.units;
        ObservedHistoryTable table =
            schedule.observedHistory(u.liquidVolume / u.time, u.gasVolume / u.time, u.pressure);
        table.path = historyPath;
        r.caseSpec.observedHistory.push_back(std::move(table));
    }

    char summary[200];
    std::snprintf(summary, sizeof summary, "*SCHEDULE *IMPORT: %zu wells, %d report steps from %s",
                  schedule.steps.empty() ? std::size_t(0) : schedule.steps.back().wells.size(), count,
                  path.c_str());
    r.warn(summary);
}

void writeObservedHistoryFiles(CaseSpec& caseSpec) {
    for (const ObservedHistoryTable& table : caseSpec.observedHistory) {
        geo::writeObservedHistoryTable(table);
        caseSpec.warnings.push_back("*SCHEDULE *IMPORT: " + std::to_string(table.series.size()) +
                                    " observed history series written to " + table.path);
    }
}

}  // namespace zan::deckread
