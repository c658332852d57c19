// *UDQ and user quantities in place of control numbers (UDA) in the *RUN section: the native form
// gives the report steps the records of the same ECLIPSE schedule imported, is refused where the
// import refuses it, and a number written after a quantity stands again.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "core/udq_spec.hpp"
#include "core/units.hpp"
#include "deck/reader_fixture.hpp"
#include "deck/run_controls_fixture.hpp"
#include "deck/summary_fixture.hpp"
#include "support/run_program.hpp"
#include "support/scratch_folder.hpp"

namespace run_udq_test {

using zan::GroupSpec;
using zan::ReportStep;
using zan::WellSpec;

const WellSpec& wellOf(const ReportStep& step, const std::string& name) {
    for (const WellSpec& w : step.wells)
        if (w.name == name) return w;
    throw std::runtime_error("no well " + name);
}

const GroupSpec& groupOf(const ReportStep& step, const std::string& name) {
    for (const GroupSpec& g : step.groups)
        if (g.name == name) return g;
    throw std::runtime_error("no group " + name);
}

// The user-quantity records and the UDA fields of wells P1, I1 and group G of two steps, field by field.
void expectSameRecords(const ReportStep& a, const ReportStep& b) {
    EXPECT_DOUBLE_EQ(a.time, b.time);
    ASSERT_EQ(a.udq.definitions.size(), b.udq.definitions.size());
    for (std::size_t n = 0; n < a.udq.definitions.size(); ++n) {
        SCOPED_TRACE(a.udq.definitions[n].name);
        EXPECT_EQ(a.udq.definitions[n].name, b.udq.definitions[n].name);
        EXPECT_EQ(a.udq.definitions[n].expression, b.udq.definitions[n].expression);
        EXPECT_EQ(a.udq.definitions[n].update, b.udq.definitions[n].update);
        EXPECT_EQ(zan::udq::vectorsRead(a.udq.definitions[n].tree),
                  zan::udq::vectorsRead(b.udq.definitions[n].tree));
    }
    ASSERT_EQ(a.udq.assignments.size(), b.udq.assignments.size());
    for (std::size_t n = 0; n < a.udq.assignments.size(); ++n) {
        EXPECT_EQ(a.udq.assignments[n].name, b.udq.assignments[n].name);
        EXPECT_EQ(a.udq.assignments[n].selector, b.udq.assignments[n].selector);
        EXPECT_EQ(a.udq.assignments[n].value, b.udq.assignments[n].value);
    }
    EXPECT_EQ(a.udq.units, b.udq.units);
    EXPECT_EQ(a.udq.parameters.seed, b.udq.parameters.seed);
    EXPECT_EQ(a.udq.parameters.undefinedValue, b.udq.parameters.undefinedValue);
    EXPECT_EQ(a.udq.parameters.comparisonTolerance, b.udq.parameters.comparisonTolerance);
    for (const char* name : {"P1", "I1"}) {
        SCOPED_TRACE(name);
        const WellSpec& wa = wellOf(a, name);
        const WellSpec& wb = wellOf(b, name);
        EXPECT_EQ(wa.open, wb.open);
        ASSERT_EQ(wa.constraints.size(), wb.constraints.size());
        for (std::size_t n = 0; n < wa.constraints.size(); ++n) {
            SCOPED_TRACE(n);
            EXPECT_EQ(wa.constraints[n].kind, wb.constraints[n].kind);
            EXPECT_EQ(wa.constraints[n].isMax, wb.constraints[n].isMax);
            EXPECT_NEAR(wa.constraints[n].value, wb.constraints[n].value, 1e-9 * wb.constraints[n].value);
            EXPECT_EQ(wa.constraints[n].uda, wb.constraints[n].uda);
        }
    }
    const GroupSpec& ga = groupOf(a, "G");
    const GroupSpec& gb = groupOf(b, "G");
    EXPECT_EQ(ga.oilRateUda, gb.oilRateUda);
    EXPECT_EQ(ga.oilRate, gb.oilRate);
    EXPECT_EQ(ga.liquidRateUda, gb.liquidRateUda);
    EXPECT_EQ(ga.liquidRate, gb.liquidRate);
    EXPECT_EQ(ga.waterInjection.surfaceRateUda, gb.waterInjection.surfaceRateUda);
    EXPECT_EQ(ga.waterInjection.surfaceRate, gb.waterInjection.surfaceRate);
}

}  // namespace run_udq_test

class RunUdqImportTwin : public zan::testing::ScratchFolderTest {
  protected:
    std::unique_ptr<zan::deckread::Reader> readRun(const std::string& run) {
        auto r = zan::testing::readerFor(run, 10, 10, 3, (folder_ / "case.dat").string());
        r->units = zan::unitSystemOfKind(zan::UnitSystem::Field);
        r->caseSpec.units = r->units;
        zan::testing::feedSection(*r, zan::deckread::kRunSection);
        return r;
    }
};

// The same quantities and controls written natively and as an imported ECLIPSE schedule give the
// same report steps: definitions, assignments, units and update switches, and the controls that
// name a quantity (the well's constraint list, the group's targets).
TEST_F(RunUdqImportTwin, NativeQuantitiesAndControlsMatchTheImportedSchedule) {
    file("sched.data", R"(RUNSPEC
FIELD
UDQPARAM
 17 1* -3 0.05 /
START
1 JAN 2000 /
SCHEDULE
UDQ
DEFINE FUOPT2 FOPR * 2 /
UNITS FUOPT2 'STB/DAY' /
ASSIGN WULIM 'P1' 800 /
ASSIGN FUWAT 1500 /
DEFINE GULIQ GLPR * 0.5 + 10 /
UPDATE FUOPT2 NEXT /
/
WELSPECS
'P1' 'G' 1 1 /
'I1' 'G' 2 2 /
/
COMPDAT
'P1' 1 1 1 3 /
'I1' 2 2 1 3 /
/
WCONPROD
'P1' OPEN ORAT WULIM 4* 500 /
/
WCONINJE
'I1' WATER OPEN RATE FUWAT 1* 4000 /
/
GCONPROD
'G' ORAT FUOPT2 2* GULIQ /
/
DATES
1 FEB 2000 /
/
UDQ
UPDATE FUOPT2 ON /
DEFINE WUCUT WWCT + 0.1 /
/
WCONPROD
'P1' OPEN ORAT 900 4* 500 /
/
DATES
1 MAR 2000 /
/
)");
    const std::string perforations =
        "*GEOMETRY *K 0.25 0.249 1.0 0.0\n*PERF *GEO 'P1'\n 1 1 1 1.0\n 1 1 2 1.0\n 1 1 3 1.0\n*PERF *GEO "
        "'I1'\n 2 2 1 1.0\n 2 2 2 1.0\n 2 2 3 "
        "1.0\n";
    auto native = readRun(
        "*DATE 2000 1 1\n"
        "*UDQ *PARAM 17 -3 0.05\n"
        "     *DEFINE FUOPT2 'FOPR * 2'\n"
        "     *UNITS FUOPT2 'STB/DAY'\n"
        "     *ASSIGN WULIM 'P1' 800\n"
        "     *ASSIGN 'FUWAT' 1500\n"
        "     *DEFINE GULIQ 'GLPR * 0.5 + 10'\n"
        "     *UPDATE FUOPT2 *NEXT\n"
        "*GROUP 'G' *ATTACHTO 'FIELD'\n"
        "*WELL 'P1' *ATTACHTO 'G'\n*WELL 'I1' *ATTACHTO 'G'\n" +
        perforations +
        "*PRODUCER 'P1'\n*OPERATE *MAX *STO WULIM\n*OPERATE *MIN *BHP 500\n"
        "*INJECTOR 'I1'\n*INCOMP *WATER\n*OPERATE *MAX *STW FUWAT\n*OPERATE *MAX *BHP 4000\n"
        "*GCONP 'G' *MAX *STO FUOPT2 *MAX *STL GULIQ\n"
        "*DATE 2000 2 1\n"
        "*UDQ *UPDATE FUOPT2 *ON *DEFINE WUCUT 'WWCT + 0.1'\n"
        "*PRODUCER 'P1'\n*OPERATE *MAX *STO 900\n*OPERATE *MIN *BHP 500\n"
        "*DATE 2000 3 1\n");
    auto imported = readRun("*DATE 2000 1 1\n*SCHEDULE *IMPORT 'sched.data'\n");
    const auto& a = native->caseSpec.schedule;
    const auto& b = imported->caseSpec.schedule;
    ASSERT_EQ(a.size(), 2u);
    ASSERT_EQ(b.size(), a.size());
    for (std::size_t n = 0; n < a.size(); ++n) {
        SCOPED_TRACE("step " + std::to_string(n));
        run_udq_test::expectSameRecords(a[n], b[n]);
        // The native quantities read the native deck's units, the imported ones ECLIPSE's.
        EXPECT_FALSE(a[n].udq.eclipseUnits);
        EXPECT_TRUE(b[n].udq.eclipseUnits);
    }
    // The quantities stand where the numbers stood, and the later number replaces the quantity.
    EXPECT_EQ(run_udq_test::wellOf(a[0], "P1").constraints.front().uda, "WULIM");
    EXPECT_EQ(run_udq_test::wellOf(a[1], "P1").constraints.front().uda, "");
    EXPECT_EQ(run_udq_test::groupOf(a[0], "G").liquidRateUda, "GULIQ");
    EXPECT_EQ(a[0].udq.assignments.size(), 2u);
    EXPECT_EQ(a[1].udq.assignments.size(), 0u);
    EXPECT_EQ(a[0].udq.definitions.front().update, zan::UdqUpdate::next);
    EXPECT_EQ(a[1].udq.definitions.front().update, zan::UdqUpdate::on);
    EXPECT_EQ(a[1].udq.parameters.seed, 17);  // the parameters hold on to later report steps
    EXPECT_EQ(a[1].udq.parameters.undefinedValue, -3.0);
}

// A number written after a quantity, and *GCONP *TARGET *NONE, leave no quantity behind: the run
// would otherwise overwrite the new number with the quantity's value.
TEST(RunUdq, LaterNumbersReplaceQuantities) {
    auto r = zan::testing::readRun(
        "*UDQ *DEFINE FUA 'FOPR' *ASSIGN GUB 10\n"
        "*WELL 'P1'\n*PRODUCER 'P1'\n*OPERATE *MAX *STO FUA\n*OPERATE *MAX *STO 100\n"
        "*WELL 'P2'\n*PRODUCER 'P2'\n*OPERATE *MAX *STL FUA\n*ALTER 'P2'\n 50\n"
        "*GCONP 'G' *TARGET *STO GUB\n*GCONP 'G' *TARGET *NONE\n"
        "*GCONI 'H' *TARGET *STW FUA *RECYCLE *WATER GUB\n*GCONI 'H2' *TARGET *STG FUA\n*GCONI 'H2' *TARGET "
        "*STG 30\n");
    const auto& wells = r->runScratch.wells;
    const zan::UnitSystem field = zan::unitSystemOfKind(zan::UnitSystem::Field);
    const double rate = field.liquidVolume / field.time;
    EXPECT_EQ(wells.at("P1").constraints.size(), 1u);
    EXPECT_EQ(wells.at("P1").constraints.front().uda, "");
    EXPECT_NEAR(wells.at("P1").constraints.front().value, 100.0 * rate, 1e-12);
    EXPECT_EQ(wells.at("P2").constraints.front().uda, "");
    EXPECT_NEAR(wells.at("P2").constraints.front().value, 50.0 * rate, 1e-12);
    const auto group = [&](const std::string& name) -> const GroupSpec& {
        for (const GroupSpec& g : r->runScratch.groups)
            if (g.name == name) return g;
        throw std::runtime_error("no group " + name);
    };
    EXPECT_EQ(group("G").oilRateUda, "");
    EXPECT_EQ(group("G").oilRate, -1.0);
    EXPECT_EQ(group("H").waterInjection.surfaceRateUda, "FUA");
    EXPECT_EQ(group("H").waterInjection.surfaceRate, zan::kUdaPending);
    EXPECT_EQ(group("H").waterInjection.reinjectionFractionUda, "GUB");
    EXPECT_EQ(group("H").waterInjection.mode, "REIN");
    EXPECT_EQ(group("H2").gasInjection.surfaceRateUda, "");
    EXPECT_GT(group("H2").gasInjection.surfaceRate, 0.0);
}

// What the import refuses is refused natively, at the operation's or the name's line.
TEST(RunUdq, RefusalsAreLocated) {
    struct Case {
        const char* deck;
        const char* message;
    };
    const Case cases[] = {
        {"*UDQ\n*DATE 2000 1 1\n", "case.dat:1: *UDQ expects *DEFINE, *ASSIGN, *UNITS, *UPDATE or *PARAM"},
        {"*UDQ *PARAM 1 0\n*DATE 2000 1 1\n",
         "case.dat:1: *UDQ *PARAM expects three numbers: the random seed, the undefined value and the "
         "comparison tolerance"},
        {"*UDQ *PARAM 1.5 0 0.01\n",
         "case.dat:1: *UDQ *PARAM: the random seed must be a whole number from 0"},
        {"*UDQ *PARAM 1 0 -0.01\n", "case.dat:1: *UDQ *PARAM: the comparison tolerance must be >= 0"},
        {"*UDQ *DEFINE FUX FOPR\n", "case.dat:1: *UDQ *DEFINE FUX expects the expression in quotes"},
        {"*UDQ *ASSIGN FUX 1\n  *DEFINE FUY 'FXYZ + 1'\n",
         "case.dat:2: *UDQ *DEFINE FUY: vector 'FXYZ' is not supported yet"},
        {"*UDQ *DEFINE FUX 'WOPR + 1'\n",
         "case.dat:1: *UDQ *DEFINE FUX: the expression gives a set of another kind than FUX (a field "
         "quantity "
         "takes a scalar: use SUM, MAX, AVEA, ...)"},
        {"*UDQ *DEFINE FUX 'FUY + 1'\n",
         "case.dat:1: *UDQ *DEFINE FUX: FUY is not defined or assigned before"},
        {"*UDQ *UPDATE FUX *ON\n", "case.dat:1: *UDQ *UPDATE FUX: no DEFINE of FUX before"},
        {"*UDQ *DEFINE FUX 'FOPR'\n*UDQ *UPDATE FUX *LATER\n",
         "case.dat:2: *UDQ *UPDATE FUX: expected ON, OFF or NEXT, found 'LATER'"},
        {"*UDQ *ASSIGN FUX 'P1' 3\n", "case.dat:1: *UDQ *ASSIGN FUX: expected a value"},
        {"*UDQ *ASSIGN FUX\n*DATE 2000 1 1\n", "case.dat:1: *UDQ *ASSIGN FUX expects a number"},
        {"*UDQ *DEFINE 'FU X' 'FOPR'\n",
         "case.dat:1: *UDQ *DEFINE 'FU X': a quantity's name is FU*, GU* or WU* of 3 to 8 letters, digits "
         "and _"},
        {"*WELL 'P1'\n*PRODUCER 'P1'\n*OPERATE *MAX *STO FUNONE\n",
         "case.dat:3: *OPERATE *STO: user quantity FUNONE is not defined or assigned before"},
        {"*UDQ *ASSIGN GUX 1\n*WELL 'P1'\n*PRODUCER 'P1'\n*OPERATE *MAX *STO GUX\n",
         "case.dat:4: *OPERATE *STO 'GUX': a user quantity in place of this number must be a field quantity "
         "(FU*) or a well quantity (WU*)"},
        {"*UDQ *ASSIGN FUX 1\n*WELL 'P1'\n*PRODUCER 'P1'\n*OPERATE *MAX *MASS FUX\n",
         "case.dat:4: *OPERATE *MASS: a user quantity in place of the number is not supported yet"},
        {"*UDQ *ASSIGN WUX 1\n*GCONP 'G' *MAX *STO WUX\n",
         "case.dat:2: *GCONP *STO 'WUX': a user quantity in place of this number must be a field quantity "
         "(FU*) or a group quantity (GU*)"},
        {"*GCONP 'G' *MAX *STO FUNONE\n",
         "case.dat:1: *GCONP *STO: user quantity FUNONE is not defined or "
         "assigned before"},
        {"*WELL 'P1'\n*PRODUCER 'P1'\n*OPERATE *MAX *STO 'P1'\n",
         "case.dat:3: *OPERATE: expected a number, found 'P1'"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.deck);
        EXPECT_EQ(zan::testing::runError(c.deck), c.message);
    }
}

// SPE1 with a producer whose oil rate is a field quantity, assigned and then defined from the field's
// own rate: the native *UDQ and *OPERATE run gives the summary of the ECLIPSE records imported, byte
// for byte, and the quantity is what holds the well (15000 stb/d instead of the imported 20000).
TEST_F(RunUdqImportTwin, NativeQuantityControlRunsAsTheImportedOne) {
    const std::string wells = zan::testing::kSpe1ImportedWells + "DATES\n1 FEB 2015 /\n/\n";
    file("wells.data", wells);
    file("udq.data", wells + R"(UDQ
ASSIGN FURATE 15000 /
UNITS FURATE 'STB/DAY' /
/
WCONPROD
'PROD' 'OPEN' 'ORAT' FURATE 4* 1000 /
/
DATES
1 MAR 2015 /
1 APR 2015 /
/
UDQ
DEFINE FURATE FOPR * 0.8 + 100 /
/
DATES
1 MAY 2015 /
1 JUN 2015 /
1 JUL 2015 /
/
)");
    std::string spe1 = zan::testing::readText(std::string(ZAN_SOURCE_DIR) + "/examples/spe1/spe1.dat");
    spe1 = spe1.substr(0, spe1.find("\n*RUN") + 1);
    file("imported.dat", spe1 + "*RUN\n*DATE 2015 1 1\n*SCHEDULE *IMPORT 'udq.data'\n*STOP\n");
    file("native.dat", spe1 +
                           "*RUN\n*DATE 2015 1 1\n*SCHEDULE *IMPORT 'wells.data'\n"
                           "*UDQ *ASSIGN FURATE 15000 *UNITS FURATE 'STB/DAY'\n"
                           "*WELL 'PROD'\n*OPERATE *MAX *STO FURATE\n"
                           "*DATE 2015 3 1\n*DATE 2015 4 1\n"
                           "*UDQ *DEFINE FURATE 'FOPR * 0.8 + 100'\n"
                           "*DATE 2015 5 1\n*DATE 2015 6 1\n*DATE 2015 7 1\n*STOP\n");
    for (const char* name : {"imported", "native"}) {
        const auto run = zan::testing::runProgram(
            ZANSIM_PROGRAM, {std::string(name) + ".dat", "--out", (folder_ / name).string()}, folder_);
        ASSERT_EQ(run.exitCode, 0) << run.out << run.err;
    }
    const std::string imported = zan::testing::readText((folder_ / "imported_summary.csv").string());
    const std::string native = zan::testing::readText((folder_ / "native_summary.csv").string());
    ASSERT_FALSE(imported.empty());
    EXPECT_EQ(native, imported);
    // The end of February (day 59) reports the assigned 15000 stb/d.
    EXPECT_EQ(zan::testing::summaryValue(native, "FOPR", "59"), "15000");
}
