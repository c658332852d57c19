// The run's user quantities: evaluated at the end of a time step from the step's rates in the deck's
// units, by the definitions of the schedule entry in force with the assignments of the entries begun
// so far, nothing evaluated before the first step; and their values put into the controls that name
// them (UDA) in SI units, the undefined value where a quantity has none.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "core/case_spec.hpp"
#include "core/unit_factors.hpp"
#include "core/units.hpp"
#include "output/restart_file.hpp"
#include "sim/udq_evaluation.hpp"
#include "support/error_of.hpp"
#include "support/scratch_folder.hpp"
#include "wells/well.hpp"

namespace udq_evaluation_test {

using zan::UdqColumn;

zan::UdqDefinition define(const std::string& name, const std::string& text) {
    return {name, text, zan::udq::parseExpression(text), zan::UdqUpdate::on};
}

TEST(UdqRun, RowsGiveTheQuantitiesOfTheEntryInForceInDeckUnits) {
    zan::CaseSpec c;
    c.units = zan::unitSystemOfKind(zan::UnitSystem::Field);
    zan::ReportStep first, second;
    first.time = 10 * zan::kSecondsPerDay;
    first.udq.definitions = {define("FUOPR", "FOPR"), define("WUWCT", "WWCT 'P*'")};
    first.udq.assignments = {{"WUA", "P1", 4.0, {}}};
    first.udq.parameters.undefinedValue = -1.0;
    second = first;
    second.time = 20 * zan::kSecondsPerDay;
    second.udq.assignments = {{"WUA", "P2", 6.0, {}}};
    second.udq.definitions.push_back(define("FUHALF", "FUOPR / 2"));
    c.schedule = {first, second};

    zan::TableRow row;
    zan::TableWell p1, p2, i1;
    p1.name = "P1";
    p1.qo = 300.0 * c.units.liquidVolume / c.units.time;  // 300 STB/day
    p1.qw = 100.0 * c.units.liquidVolume / c.units.time;
    p2.name = "P2";
    p2.qo = 500.0 * c.units.liquidVolume / c.units.time;
    i1.name = "I1";
    i1.injector = true;
    i1.qw = 900.0 * c.units.liquidVolume / c.units.time;
    row.wells = {p1, p2, i1};
    const std::vector<UdqColumn> columns = {{"FUOPR", ""}, {"WUWCT", "P1"}, {"WUWCT", "I1"}, {"WUA", "P1"},
                                            {"WUA", "P2"}, {"WUA", "I1"},   {"FUHALF", ""}};
    zan::UdqRun run;
    const std::vector<std::string> wells = {"P1", "P2", "I1"};
    // The initial state: no time step has ended, every column undefined.
    run.startEntry(c, 0, {}, {}, wells);
    run.fillColumns(c, columns, row);
    EXPECT_EQ(row.udq, (std::vector<double>{-1, -1, -1, -1, -1, -1, -1}));
    // The end of a step inside the first entry.
    row.time = 5 * zan::kSecondsPerDay;
    run.evaluateStep(c, {}, row);
    run.fillColumns(c, columns, row);
    ASSERT_EQ(row.udq.size(), columns.size());
    EXPECT_NEAR(row.udq[0], 800.0, 1e-9);
    EXPECT_NEAR(row.udq[1], 0.25, 1e-12);
    EXPECT_EQ(row.udq[2], -1.0);  // the injector is not a P well
    EXPECT_EQ(row.udq[3], 4.0);
    EXPECT_EQ(row.udq[4], -1.0);
    EXPECT_EQ(row.udq[6], -1.0);  // defined from the second entry on
    // The second entry adds its assignment to the first's and its definition.
    run.startEntry(c, 1, {}, {}, wells);
    row.time = 15 * zan::kSecondsPerDay;
    run.evaluateStep(c, {}, row);
    run.fillColumns(c, columns, row);
    EXPECT_EQ(row.udq[3], 4.0);
    EXPECT_EQ(row.udq[4], 6.0);
    EXPECT_EQ(row.udq[5], -1.0);
    EXPECT_NEAR(row.udq[6], 400.0, 1e-9);
}

zan::WellConstraint named(zan::WellControlType kind, bool isMax, const std::string& uda) {
    zan::WellConstraint k;
    k.kind = kind;
    k.isMax = isMax;
    k.value = zan::kUdaPending;
    k.uda = uda;
    return k;
}

// A control that names a quantity takes its value of the last step in SI units: a well quantity
// per well, a field quantity everywhere, a group quantity per group; before any step (and where the
// quantity is undefined) the undefined value of the evaluation parameters, as Flow 2022.10 takes it
// (a rate of 250 with UDQPARAM item 3 at 250). A negative rate holds the well at no flow; a group
// target not above zero is none.
TEST(UdqRun, ControlsNamingQuantitiesTakeTheLastStepsValuesInSi) {
    using K = zan::WellControlType;
    zan::CaseSpec c;
    c.units = zan::unitSystemOfKind(zan::UnitSystem::Metric);
    const double rate = c.units.liquidVolume / c.units.time;
    zan::ReportStep entry;
    entry.time = 10 * zan::kSecondsPerDay;
    entry.udq.definitions = {define("WUCAP", "WOPR 'P1*' + 100"), define("FUBHP", "50 + TIME"),
                             define("GULIM", "GOPR - 900")};
    entry.udq.assignments = {{"FUNEG", "", -20.0, {}}};
    entry.udq.parameters.undefinedValue = 250.0;
    c.schedule = {entry};

    zan::WellSpec p1, p2;
    p1.name = "P1";
    p1.constraints = {named(K::Sto, true, "WUCAP"), named(K::Bhp, false, "FUBHP")};
    p2.name = "P2";
    p2.constraints = {named(K::Stl, true, "WUCAP"), named(K::Stw, true, "FUNEG")};
    std::vector<zan::Well> wells(2);
    for (std::size_t i = 0; i < 2; ++i) {
        const zan::WellSpec& spec = i == 0 ? p1 : p2;
        wells[i].name = spec.name;
        for (const zan::WellConstraint& k : spec.constraints)
            wells[i].controls.push_back({k.kind, k.isMax, k.value, -1, 0});
    }
    zan::GroupSpec g;
    g.name = "G1";
    g.oilRate = zan::kUdaPending;
    g.oilRateUda = "GULIM";
    g.waterInjection.voidageFraction = zan::kUdaPending;
    g.waterInjection.voidageFractionUda = "FUBHP";
    std::vector<zan::GroupSpec> groups = {g};

    zan::UdqRun run;
    run.startEntry(c, 0, {p1, p2}, {"G1"}, {"P1", "P2"});
    run.applyToControls(c, wells, groups);
    EXPECT_NEAR(wells[0].controls[0].target, 250.0 * rate, 1e-12);  // nothing evaluated yet
    EXPECT_NEAR(wells[0].controls[1].target, 250.0 * c.units.pressure, 1e-6);
    EXPECT_EQ(wells[1].controls[1].target, 0.0);  // assigned -20 at the entry's start
    EXPECT_NEAR(groups[0].oilRate, 250.0 * rate, 1e-12);

    zan::TableRow row;
    row.time = 2 * zan::kSecondsPerDay;
    zan::TableWell w1, w2;
    w1.name = "P1";
    w1.open = true;
    w1.qo = 300.0 * rate;
    w2.name = "P2";
    w2.open = true;
    w2.qo = 500.0 * rate;
    row.wells = {w1, w2};
    zan::WellSums sums;
    sums.add(w1, 1.0);
    sums.add(w2, 1.0);
    row.groups = {sums};
    run.evaluateStep(c, {"G1"}, row);
    run.applyToControls(c, wells, groups);
    EXPECT_NEAR(wells[0].controls[0].target, 400.0 * rate, 1e-12);
    EXPECT_NEAR(wells[0].controls[1].target, 52.0 * c.units.pressure, 1e-6);
    EXPECT_NEAR(wells[1].controls[0].target, 250.0 * rate, 1e-12);  // WUCAP reads P1's set only
    EXPECT_EQ(wells[1].controls[1].target, 0.0);
    EXPECT_EQ(groups[0].oilRate, -1.0);  // 800 - 900: no target
    EXPECT_NEAR(groups[0].waterInjection.voidageFraction, 52.0, 1e-12);
    row.wells[1].qo = 700.0 * rate;
    zan::WellSums more;
    more.add(row.wells[0], 1.0);
    more.add(row.wells[1], 1.0);
    row.groups = {more};
    run.evaluateStep(c, {"G1"}, row);
    run.applyToControls(c, wells, groups);
    EXPECT_NEAR(groups[0].oilRate, 100.0 * rate, 1e-12);
}

// The quantities of an imported ECLIPSE schedule read and write gas in Mscf in a FIELD deck, and
// times and pressures in hours and atmospheres in a LAB deck, as ECLIPSE and Flow write them; a
// native deck's quantities keep its own units (scf).
TEST(UdqRun, EclipseQuantitiesReadAndWriteEclipseUnits) {
    using K = zan::WellControlType;
    struct Case {
        const char* what;
        std::int32_t kind;
        bool eclipse;
        double gas;       // m3 of the quantity's gas volume unit
        double pressure;  // Pa of its pressure unit
        double hours;     // TIME at 48 hours
    };
    const Case cases[] = {
        {"FIELD ECLIPSE", zan::UnitSystem::Field, true, 1000.0 * zan::kCubicMetresPerCubicFoot,
         zan::kPascalsPerPsi, 2.0},
        {"FIELD native", zan::UnitSystem::Field, false, zan::kCubicMetresPerCubicFoot, zan::kPascalsPerPsi,
         2.0},
        {"LAB ECLIPSE", zan::UnitSystem::Lab, true, 1e-6, 101325.0, 48.0},
        {"METRIC ECLIPSE", zan::UnitSystem::Metric, true, 1.0, 1e5, 2.0},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        zan::CaseSpec c;
        c.units = zan::unitSystemOfKind(k.kind);
        zan::ReportStep entry;
        entry.time = 10 * zan::kSecondsPerDay;
        entry.udq.definitions = {define("FUGAS", "FGPR"), define("FUP", "FPR"), define("FUT", "TIME")};
        entry.udq.assignments = {{"FUTARGET", "", 3000.0, {}}};
        entry.udq.eclipseUnits = k.eclipse;
        c.schedule = {entry};
        zan::WellSpec g1;
        g1.name = "G1";
        g1.constraints = {named(K::Stg, true, "FUTARGET")};
        std::vector<zan::Well> wells(1);
        wells[0].name = "G1";
        wells[0].controls.push_back({K::Stg, true, zan::kUdaPending, -1, 0});
        std::vector<zan::GroupSpec> groups;

        zan::UdqRun run;
        run.startEntry(c, 0, {g1}, {}, {"G1"});
        zan::TableRow row;
        row.time = 2 * zan::kSecondsPerDay;
        row.fieldPressure = 2e7;
        zan::TableWell w;
        w.name = "G1";
        w.open = true;
        w.qg = 0.5;  // m3/s
        row.wells = {w};
        run.evaluateStep(c, {}, row);
        const std::vector<UdqColumn> columns = {{"FUGAS", ""}, {"FUP", ""}, {"FUT", ""}};
        run.fillColumns(c, columns, row);
        const double time = k.kind == zan::UnitSystem::Lab && k.eclipse ? 3600.0 : c.units.time;
        EXPECT_NEAR(row.udq[0] / (0.5 * time / k.gas), 1.0, 1e-12);
        EXPECT_NEAR(row.udq[1] / (2e7 / k.pressure), 1.0, 1e-12);
        EXPECT_NEAR(row.udq[2], k.hours, 1e-12);
        run.applyToControls(c, wells, groups);
        EXPECT_NEAR(wells[0].controls[0].target / (3000.0 * k.gas / time), 1.0, 1e-12);
    }
}

// FIELD heads every group set: a group quantity has a FIELD element, a sum over groups counts it, and
// GOPR 'FIELD' is the field's oil rate (as Flow evaluates them).
TEST(UdqRun, GroupSetsHoldFieldAndTheGroupsBelowIt) {
    zan::CaseSpec c;
    c.units = zan::unitSystemOfKind(zan::UnitSystem::Field);
    zan::ReportStep step;
    step.time = 10 * zan::kSecondsPerDay;
    step.udq.definitions = {define("GUX", "GOPR * 2"), define("FUSUM", "SUM(GOPR)"),
                            define("FUFLD", "GOPR 'FIELD'"), define("FUN", "SUM(GOPR * 0 + 1)")};
    c.schedule = {step};
    zan::TableRow row;
    zan::TableWell p1, p2;
    p1.name = "P1";
    p1.qo = 300.0 * c.units.liquidVolume / c.units.time;
    p2.name = "P2";
    p2.qo = 500.0 * c.units.liquidVolume / c.units.time;
    row.wells = {p1, p2};
    zan::WellSums g1;
    g1.add(p1, 1.0);
    row.groups = {g1, std::nullopt};  // G2 is not known to the group controls
    const std::vector<std::string> groups = {"G1", "G2"};
    zan::UdqRun run;
    run.startEntry(c, 0, {}, groups, {"P1", "P2"});
    row.time = 5 * zan::kSecondsPerDay;
    run.evaluateStep(c, groups, row);
    const std::vector<UdqColumn> columns = {
        {"GUX", "FIELD"}, {"GUX", "G1"}, {"FUSUM", ""}, {"FUFLD", ""}, {"FUN", ""}};
    run.fillColumns(c, columns, row);
    ASSERT_EQ(row.udq.size(), columns.size());
    EXPECT_NEAR(row.udq[0], 1600.0, 1e-9);
    EXPECT_NEAR(row.udq[1], 600.0, 1e-9);
    EXPECT_NEAR(row.udq[2], 1100.0, 1e-9);  // FIELD 800 and G1 300; G2 has no value
    EXPECT_NEAR(row.udq[3], 800.0, 1e-9);
    EXPECT_NEAR(row.udq[4], 2.0, 1e-12);
}

// Connection and segment sets: each element takes the rates of its own connection (I J K) or
// segment, so a quantity one connection or segment off reads another layer's rate.
TEST(UdqRun, ConnectionsAndSegmentsTakeTheirOwnElementsRates) {
    zan::CaseSpec c;
    c.units = zan::unitSystemOfKind(zan::UnitSystem::Field);
    zan::ReportStep step;
    step.time = 10 * zan::kSecondsPerDay;
    step.udq.definitions = {define("FUC2", "COPR 'P1' 1 1 2"),
                            define("FUSUM", "SUM(COPR 'P1')"),
                            define("FUMAX", "MAX(COPR)"),
                            define("FUINJ", "SUM(CWIR 'I1')"),
                            define("CUX", "COPR * 2"),
                            define("FUCX", "CUX 'P1' 1 1 3"),
                            define("FUCA", "SUM(CUA)"),
                            define("FUS2", "SOFR 'P1' 2"),
                            define("FUSP", "SPR 'P1' 3"),
                            define("FUPR", "CPR 'P1' 1 1 1"),
                            define("FUN", "SUM(COPR 'P1' * 0 + 1)")};
    step.udq.assignments = {{"CUA", "P1", 7.0, {1, 1, 2}}};
    c.schedule = {step};
    const double rate = c.units.liquidVolume / c.units.time;
    zan::UdqWellParts parts;
    const double oil[] = {100.0, 200.0, 50.0};
    for (int k = 1; k <= 3; ++k) {
        parts.connections.push_back(
            {"P1", {1, 1, k}, false, oil[k - 1] * rate, 0.0, 0.0, (1000.0 + k) * c.units.pressure});
        parts.connections.push_back({"I1", {5, 5, k}, true, 0.0, 300.0 * k * rate, 0.0, 0.0});
    }
    for (int s = 1; s <= 3; ++s)
        parts.segments.push_back(
            {"P1", s, false, (400.0 - 100.0 * s) * rate, 0.0, 0.0, (900.0 + s) * c.units.pressure});
    std::vector<zan::WellSpec> specs(1);
    specs[0].name = "P1";
    for (int k = 0; k < 3; ++k) {
        specs[0].perforations.emplace_back();
        specs[0].perforations.back().i = 0;
        specs[0].perforations.back().j = 0;
        specs[0].perforations.back().k = k;
    }
    zan::TableRow row;
    zan::TableWell p1, i1;
    p1.name = "P1";
    i1.name = "I1";
    i1.injector = true;
    row.wells = {p1, i1};
    zan::UdqRun run;
    ASSERT_TRUE(run.readsWellParts(c));
    run.startEntry(c, 0, specs, {}, {"P1", "I1"});
    row.time = 5 * zan::kSecondsPerDay;
    run.evaluateStep(c, {}, row, &parts);
    const std::vector<UdqColumn> columns = {{"FUC2", ""}, {"FUSUM", ""}, {"FUMAX", ""}, {"FUINJ", ""},
                                            {"FUCX", ""}, {"FUCA", ""},  {"FUS2", ""},  {"FUSP", ""},
                                            {"FUPR", ""}, {"FUN", ""}};
    run.fillColumns(c, columns, row);
    ASSERT_EQ(row.udq.size(), columns.size());
    EXPECT_NEAR(row.udq[0], 200.0, 1e-9);
    EXPECT_NEAR(row.udq[1], 350.0, 1e-9);
    EXPECT_NEAR(row.udq[2], 200.0, 1e-9);   // the injector's connections produce no oil
    EXPECT_NEAR(row.udq[3], 1800.0, 1e-9);  // 300 + 600 + 900
    EXPECT_NEAR(row.udq[4], 100.0, 1e-9);
    EXPECT_NEAR(row.udq[5], 7.0, 1e-12);  // the one connection assigned
    EXPECT_NEAR(row.udq[6], 200.0, 1e-9);
    EXPECT_NEAR(row.udq[7], 903.0, 1e-9);
    EXPECT_NEAR(row.udq[8], 1001.0, 1e-9);
    EXPECT_NEAR(row.udq[9], 3.0, 1e-12);
    // Without the connections and segments handed over, their vectors are undefined.
    zan::UdqRun bare;
    bare.startEntry(c, 0, specs, {}, {"P1", "I1"});
    bare.evaluateStep(c, {}, row);
    bare.fillColumns(c, columns, row);
    EXPECT_EQ(row.udq[0], c.schedule[0].udq.parameters.undefinedValue);
}

// The restart records of a run's quantities: a run restored from them before its restart entry
// begins again gives the values of the run without a break at every later step, with the assignments of
// earlier entries, a quantity frozen after its one evaluation (UPDATE NEXT) and the same random draws.
class UdqRestart : public zan::testing::ScratchFolderTest {};

TEST_F(UdqRestart, ARestoredRunContinuesWithTheSameValues) {
    zan::CaseSpec c;
    c.units = zan::unitSystemOfKind(zan::UnitSystem::Field);
    zan::ReportStep first, second;
    first.time = 10 * zan::kSecondsPerDay;
    first.udq.definitions = {define("FUFIRST", "FOPR"), define("WURAND", "RANDU(WOPR 'P*')"),
                             define("GUX", "GOPR + TIME")};
    first.udq.definitions[0].update = zan::UdqUpdate::next;
    first.udq.assignments = {{"WUA", "P1", 4.0, {}}};
    first.udq.parameters.seed = 7;
    second = first;
    second.time = 20 * zan::kSecondsPerDay;
    second.udq.assignments = {{"WUA", "P2", 6.0, {}}};
    second.udq.definitions[0].update = zan::UdqUpdate::off;
    c.schedule = {first, second};
    const std::vector<std::string> groups = {"G1"}, wells = {"P1", "P2"};
    const std::vector<UdqColumn> columns = {{"FUFIRST", ""}, {"WURAND", "P1"}, {"WURAND", "P2"},
                                            {"WUA", "P1"},   {"WUA", "P2"},    {"GUX", "FIELD"},
                                            {"GUX", "G1"}};
    zan::TableRow row;
    zan::TableWell p1, p2;
    p1.name = "P1";
    p2.name = "P2";
    row.wells = {p1, p2};
    const auto stepEnd = [&](zan::UdqRun& run, double day) {
        row.time = day * zan::kSecondsPerDay;
        row.wells[0].qo = (100.0 + day) * c.units.liquidVolume / c.units.time;
        row.wells[1].qo = (50.0 + 2 * day) * c.units.liquidVolume / c.units.time;
        zan::WellSums g1;
        g1.add(row.wells[0], 1.0);
        row.groups = {g1};
        run.evaluateStep(c, groups, row);
        run.fillColumns(c, columns, row);
        return row.udq;
    };
    zan::UdqRun base;
    base.startEntry(c, 0, {}, groups, wells);
    stepEnd(base, 4.0);
    stepEnd(base, 10.0);
    zan::RestartBuffer buffer;
    base.writeRestart(buffer);
    const std::string path = file("udq.rst", std::nullopt);
    zan::writeRestartFile(buffer, path);

    // The resumed run reads the file, then starts the restart entry again.
    zan::UdqRun resumed;
    const zan::RestartFile restart(path);
    resumed.readRestart(restart);
    resumed.startEntry(c, 0, {}, groups, wells);
    for (zan::UdqRun* run : {&base, &resumed}) run->startEntry(c, 1, {}, groups, wells);
    for (const double day : {13.0, 17.0, 20.0}) {
        const std::vector<double> expected = stepEnd(base, day);
        const std::vector<double> got = stepEnd(resumed, day);
        ASSERT_EQ(got.size(), expected.size());
        for (std::size_t i = 0; i < got.size(); ++i)
            EXPECT_EQ(std::memcmp(&got[i], &expected[i], sizeof(double)), 0)
                << "day " << day << " column " << columns[i].name << ":" << columns[i].entity << ": "
                << got[i] << " for " << expected[i];
        EXPECT_NEAR(expected[0], 104.0 + 58.0, 1e-9);  // kept from its one evaluation on day 4
        EXPECT_EQ(expected[3], 4.0);
        EXPECT_EQ(expected[4], 6.0);
    }
}

// A run that begins later in its schedule without zansim's records (a restart from another
// simulator's files) names the quantities frozen before its start, which nothing gives a value; a
// run that went through the earlier entries does not.
TEST(UdqRun, ABeginningLaterNamesTheQuantitiesFrozenBeforeIt) {
    zan::CaseSpec c;
    zan::ReportStep first, second;
    first.time = zan::kSecondsPerDay;
    first.udq.definitions = {define("FUFIRST", "FOPT"), define("FUON", "FOPR")};
    first.udq.definitions[0].update = zan::UdqUpdate::next;
    second = first;
    second.time = 2 * zan::kSecondsPerDay;
    second.udq.definitions[0].update = zan::UdqUpdate::off;  // NEXT is OFF after its report step
    // Defined and switched off at the start itself: the run without a break has no value either.
    second.udq.definitions.push_back(define("FUNEW", "FOPR"));
    second.udq.definitions.back().update = zan::UdqUpdate::off;
    c.schedule = {first, second};
    // Begun at the second entry, and begun at the first and gone on to the second.
    for (const bool fromFirst : {false, true}) {
        zan::UdqRun run;
        ::testing::internal::CaptureStdout();
        if (fromFirst) run.startEntry(c, 0, {}, {}, {});
        run.startEntry(c, 1, {}, {}, {});
        const std::string out = ::testing::internal::GetCapturedStdout();
        if (fromFirst)
            EXPECT_EQ(out, "");
        else
            EXPECT_EQ(out,
                      "  warning: the run begins at report 2: user quantity FUFIRST, kept from an earlier "
                      "evaluation (UPDATE OFF or NEXT), has no value to start from and stays undefined until "
                      "evaluated again\n");
    }
}

TEST_F(UdqRestart, AFileWithoutTheQuantitiesOrWithADamagedRecordIsRefused) {
    zan::CaseSpec c;
    zan::ReportStep step;
    step.time = zan::kSecondsPerDay;
    step.udq.definitions = {define("FUX", "FOPR")};
    c.schedule = {step};
    zan::UdqRun base;
    base.startEntry(c, 0, {}, {}, {});
    zan::TableRow row;
    base.evaluateStep(c, {}, row);
    zan::RestartBuffer whole;
    base.writeRestart(whole);
    const std::string good = file("good.rst", std::nullopt);
    zan::writeRestartFile(whole, good);
    const zan::RestartFile goodFile(good);
    const std::string layout = goodFile.getString("udq.layout");

    struct Case {
        const char* what;
        std::string layout;
        std::vector<double> values;
        bool withRun;
        const char* message;
    };
    const std::vector<Case> cases = {
        {"no records", "", {}, false, "from a file without their values is not supported yet"},
        {"a value missing", layout, {}, true, "expected a count"},
        {"a value too many", layout, {1.0, 2.0}, true, "holds 2 values for 1 elements"},
        {"a name cut short",
         "udq 1\ndue 0\nquantities 1\n99:FUX 0 1\n 0: 0 1\n",
         {1.0},
         true,
         "expected a name"},
        {"another version", "udq 2\n", {}, true, "has another version"},
    };
    for (const Case& k : cases) {
        zan::RestartBuffer buffer;
        if (k.withRun) {
            zan::appendRestartText(buffer, "udq.layout", k.layout);
            zan::appendRestartDoubles(buffer, "udq.values", k.values);
            zan::appendRestartInts(buffer, "udq.run", {1, 0, 1, 1, -5});
        } else {
            zan::appendRestartText(buffer, "sim.other", "x");
        }
        const std::string path = file("bad.rst", std::nullopt);
        zan::writeRestartFile(buffer, path);
        const zan::RestartFile restart(path);
        zan::UdqRun run;
        const std::string message = zan::testing::errorOf([&] { run.readRestart(restart); });
        EXPECT_NE(message.find(k.message), std::string::npos) << k.what << ": " << message;
    }
}

}  // namespace udq_evaluation_test
