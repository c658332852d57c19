// The schedule import's user quantities: UDQ records read line by line (a slash inside an
// expression divides), their place in the report steps, UDQPARAM, and the faults at their line.
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "core/unit_factors.hpp"
#include "geo/schedule_model.hpp"
#include "support/error_of.hpp"
#include "support/scratch_folder.hpp"

namespace schedule_udq_test {

using zan::geo::ScheduleModel;

class UdqImport : public zan::testing::ScratchFolderTest {
  protected:
    ScheduleModel import(const std::string& schedule, const std::string& runspec = "") {
        return zan::geo::readEclipseSchedule(
            file("CASE.DATA", "RUNSPEC\nMETRIC\n" + runspec + "START\n1 JAN 2000 /\nSCHEDULE\n" + schedule),
            10, 10, 5, zan::geo::CornerProvider(), nullptr);
    }
    std::string where(int line) const {
        return (folder_ / "CASE.DATA").string() + ":" + std::to_string(line);
    }
};

TEST_F(UdqImport, RecordsBecomeTheStepsQuantities) {
    const ScheduleModel m = import(
        "UDQ -- comment\n"
        "DEFINE WUPR1 1/(WWCT 'OP*') /\n"
        "-- a comment line\n"
        "\n"
        "DEFINE WUPR3 SORTA(WUPR1) / the rank\n"
        "DEFINE FUSUM SUM(WOPR)\n"
        "   + 1 /\n"
        "ASSIGN WUA 'OP*' 5 /\n"
        "ASSIGN FUB 2.5 /\n"
        "UNITS WUPR1 'SM3/DAY' /\n"
        "UPDATE FUSUM NEXT /\n"
        "/\n"
        "TSTEP\n1 /\n"
        "UDQ\n"
        "DEFINE WUPR1 2/(WWCT 'OP*') /\n"
        "/\n"
        "TSTEP\n1 /\n",
        "UDQPARAM\n7 1* -1 0.01 /\n");
    ASSERT_EQ(m.steps.size(), 2u);
    const zan::UdqSpec& a = m.steps[0].udq;
    ASSERT_EQ(a.definitions.size(), 3u);
    EXPECT_EQ(a.definitions[0].name, "WUPR1");
    EXPECT_EQ(a.definitions[0].expression, "1/(WWCT 'OP*')");
    EXPECT_EQ(a.definitions[1].expression, "SORTA(WUPR1)");
    EXPECT_EQ(a.definitions[2].name, "FUSUM");
    EXPECT_EQ(a.definitions[2].tree.kind, zan::udq::NodeKind::binary);  // the record ran over two lines
    EXPECT_EQ(a.definitions[2].update, zan::UdqUpdate::next);
    ASSERT_EQ(a.assignments.size(), 2u);
    EXPECT_EQ(a.assignments[0].selector, "OP*");
    EXPECT_EQ(a.assignments[0].value, 5.0);
    EXPECT_EQ(a.assignments[1].selector, "");
    EXPECT_EQ(a.units.at("WUPR1"), "SM3/DAY");
    EXPECT_EQ(a.parameters.seed, 7);
    EXPECT_EQ(a.parameters.undefinedValue, -1.0);
    EXPECT_EQ(a.parameters.comparisonTolerance, 0.01);
    // The next step: assignments were made once, NEXT became OFF, a redefinition keeps its place.
    const zan::UdqSpec& b = m.steps[1].udq;
    ASSERT_EQ(b.definitions.size(), 3u);
    EXPECT_EQ(b.definitions[0].expression, "2/(WWCT 'OP*')");
    EXPECT_EQ(b.definitions[2].update, zan::UdqUpdate::off);
    EXPECT_TRUE(b.assignments.empty());
}

TEST_F(UdqImport, FaultsNameTheRecordsLine) {
    struct Case {
        std::string records;
        std::string message;
    };
    const std::vector<Case> cases = {
        {"DEFINE WUX (WOPR 'OP*' /\n",
         "UDQ DEFINE WUX: missing ')' before end of the expression at column 12 of the expression"},
        {"DEFINE FUX WOPR /\n", "UDQ DEFINE FUX: the expression gives a set of another kind than FUX"},
        {"DEFINE WUX GOPR 'G*' /\n", "UDQ DEFINE WUX: the expression gives a set of another kind than WUX"},
        {"DEFINE WUX ROIP 1 /\n", "UDQ DEFINE WUX: vector 'ROIP' in a user quantity is not supported yet"},
        {"DEFINE WUX WBP4 /\n", "UDQ DEFINE WUX: vector 'WBP4' is not supported yet"},
        {"DEFINE WUX WUY + 1 /\n", "UDQ DEFINE WUX: WUY is not defined or assigned before"},
        {"DEFINE WOX 1 /\n", "UDQ DEFINE WOX: user quantity 'WOX' must be named with U as its second letter"},
        {"ASSIGN FUX 'OP*' 1 /\n", "UDQ ASSIGN FUX: expected a value"},
        {"ASSIGN WUX 'OP*' abc /\n", "UDQ ASSIGN WUX: expected a number, found 'abc'"},
        {"UPDATE WUX ON /\n", "UDQ UPDATE WUX: no DEFINE of WUX before"},
        {"DEFINE WUX 1 /\nUPDATE WUX LATER /\n", "UDQ UPDATE WUX: expected ON, OFF or NEXT, found 'LATER'"},
        {"TABLE WUX 1 /\n", "UDQ 'TABLE' is not supported yet (DEFINE, ASSIGN, UNITS and UPDATE are)"},
    };
    for (const Case& c : cases) {
        // The failing record stands on line 7 (after RUNSPEC, METRIC, START, its record, SCHEDULE
        // and UDQ), the UPDATE after a DEFINE on line 8.
        const int line = c.records.find("LATER") != std::string::npos ? 8 : 7;
        const std::string message =
            zan::testing::errorOf([&] { import("UDQ\n" + c.records + "/\nTSTEP\n1 /\n"); });
        EXPECT_EQ(message.rfind(where(line) + ": " + c.message, 0), 0u) << message;
    }
    // A user quantity in place of a number the control keywords do not allow it for is refused
    // naming the item.
    EXPECT_EQ(
        zan::testing::errorOf([&] {
            import(
                "WELSPECS\nP1 G1 1 1 1* OIL /\n/\nUDQ\nDEFINE WUCAP 100 /\n/\n"
                "WCONHIST\nP1 OPEN ORAT WUCAP /\n/\nTSTEP\n1 /\n");
        }),
        where(13) + ": item 4 'WUCAP': a user quantity in place of a number (UDA) is not supported yet");
    // A keyword cut by the end of the input is located at the keyword.
    EXPECT_EQ(zan::testing::errorOf([&] { import("UDQ\nDEFINE FUX 1 /\n"); }),
              where(6) + ": UDQ: the input ends before the '/' that closes the keyword");
}

// Connection and segment quantities: their definitions read connection and segment vectors, their
// assignments name a well's connection (I J K) or segment; totals of a connection are refused.
TEST_F(UdqImport, ConnectionAndSegmentQuantitiesNameTheirElements) {
    const ScheduleModel m = import(
        "UDQ\n"
        "DEFINE CUOPR COPR 'P1' * 2 /\n"
        "DEFINE FUSUM SUM(CUOPR 'P1') + SOFR 'P1' 3 /\n"
        "DEFINE SUP SPR /\n"
        "ASSIGN CUA 'P1' 1 1 2 7 /\n"
        "ASSIGN CUB 'P*' 2 /\n"
        "ASSIGN SUB 'P1' 3 4 /\n"
        "/\n"
        "TSTEP\n1 /\n");
    ASSERT_EQ(m.steps.size(), 1u);
    const zan::UdqSpec& a = m.steps[0].udq;
    ASSERT_EQ(a.definitions.size(), 3u);
    EXPECT_EQ(zan::udq::resultCategory(a.definitions[0].tree), zan::udq::Category::connection);
    EXPECT_EQ(zan::udq::resultCategory(a.definitions[2].tree), zan::udq::Category::segment);
    ASSERT_EQ(a.assignments.size(), 3u);
    EXPECT_EQ(a.assignments[0].selector, "P1");
    EXPECT_EQ(a.assignments[0].index, (std::vector<int>{1, 1, 2}));
    EXPECT_EQ(a.assignments[0].value, 7.0);
    EXPECT_TRUE(a.assignments[1].index.empty());
    EXPECT_EQ(a.assignments[2].index, (std::vector<int>{3}));
    struct Case {
        std::string records;
        std::string message;
    };
    const std::vector<Case> cases = {
        {"DEFINE FUX SUM(COPT 'P1') /\n", "UDQ DEFINE FUX: vector 'COPT' is not supported yet"},
        {"DEFINE WUX COPR 'P1' /\n", "UDQ DEFINE WUX: the expression gives a set of another kind than WUX"},
        {"ASSIGN CUX 'P1' 1 2 7 /\n", "UDQ ASSIGN CUX: expected [well [I J K]] and a value"},
        {"ASSIGN SUX 'P1' 0 4 /\n", "UDQ ASSIGN SUX: expected a whole number from 1, found '0'"},
    };
    for (const Case& c : cases) {
        const std::string message =
            zan::testing::errorOf([&] { import("UDQ\n" + c.records + "/\nTSTEP\n1 /\n"); });
        EXPECT_EQ(message.rfind(where(7) + ": " + c.message, 0), 0u) << message;
    }
}

// NEXTSTEP gives the first time step of the next report step only, or with YES of every report
// step after it until the next NEXTSTEP.
TEST_F(UdqImport, NextstepSetsTheFirstTimeStepOfTheStepsItNames) {
    const ScheduleModel m = import(
        "TSTEP\n1 /\nNEXTSTEP\n0.5 /\nTSTEP\n1 1 /\nNEXTSTEP\n 0.25 YES /\nTSTEP\n1 1 /\n"
        "NEXTSTEP\n2 'NO' /\nTSTEP\n1 1 /\n");
    ASSERT_EQ(m.steps.size(), 7u);
    const double d = zan::kSecondsPerDay;
    const std::vector<double> expected = {-1.0, 0.5 * d, -1.0, 0.25 * d, 0.25 * d, 2.0 * d, -1.0};
    for (std::size_t i = 0; i < expected.size(); ++i) EXPECT_EQ(m.steps[i].stepHint, expected[i]) << i;
    EXPECT_EQ(zan::testing::errorOf([&] { import("NEXTSTEP\n0 /\nTSTEP\n1 /\n"); }),
              where(7) + ": NEXTSTEP: item 1 (length of the next time step) must be given and above 0");
    EXPECT_EQ(zan::testing::errorOf([&] { import("NEXTSTEP\n1 MAYBE /\nTSTEP\n1 /\n"); }),
              where(7) + ": NEXTSTEP: item 2 (apply to every report step) expects YES or NO, found 'MAYBE'");
}

const zan::geo::ScheduleWell& wellOf(const zan::geo::ScheduleStep& step, const std::string& name) {
    for (const zan::geo::ScheduleWell& w : step.wells)
        if (w.name == name) return w;
    throw std::runtime_error("no well " + name);
}

const zan::GroupSpec& groupOf(const zan::geo::ScheduleStep& step, const std::string& name) {
    for (const zan::GroupSpec& g : step.groups)
        if (g.name == name) return g;
    throw std::runtime_error("no group " + name);
}

constexpr const char* kUdaWells =
    "WELSPECS\nP1 G1 1 1 1* OIL /\nP2 G1 2 2 1* OIL /\nI1 G1 3 3 1* WATER /\n/\n"
    "UDQ\nDEFINE WUCAP 100 /\nDEFINE FUBHP 150 /\nDEFINE GUT 500 /\nASSIGN FUF 0.5 /\n/\n";

// The control items that may name a user quantity (UDA) keep its name beside the number the run
// fills in; the next control of the well given in numbers clears the names.
TEST_F(UdqImport, ControlItemsKeepTheQuantitiesTheyName) {
    const ScheduleModel m =
        import(std::string(kUdaWells) +
               "WCONPROD\nP1 OPEN ORAT WUCAP 2* FUF 1* FUBHP /\nP2 OPEN LRAT 3* 300 /\n/\n"
               "WCONINJE\nI1 WATER OPEN RATE WUCAP 1* FUBHP /\n/\n"
               "WELTARG\nP2 WRAT wucap /\nP2 BHP 120 /\n/\n"
               "GCONPROD\nG1 ORAT GUT 2* FUF NONE /\n/\n"
               "GCONINJE\nG1 WATER RATE GUT 1* FUF FUF /\n/\n"
               "TSTEP\n1 /\n"
               "WCONPROD\nP1 OPEN ORAT 200 /\n/\nWELTARG\nP2 WRAT 50 /\n/\n"
               "TSTEP\n1 /\n");
    ASSERT_EQ(m.steps.size(), 2u);
    const zan::geo::ScheduleStep& first = m.steps[0];
    const zan::geo::ScheduleWell& p1 = wellOf(first, "P1");
    EXPECT_EQ(p1.uda.oilRate, "WUCAP");
    EXPECT_EQ(p1.oilRate, zan::kUdaPending);
    EXPECT_EQ(p1.uda.liquidRate, "FUF");
    EXPECT_EQ(p1.uda.bhp, "FUBHP");
    EXPECT_EQ(p1.uda.waterRate, "");
    EXPECT_EQ(p1.waterRate, -1.0);
    EXPECT_TRUE(p1.open);  // the pending number is no zero target
    const zan::geo::ScheduleWell& p2 = wellOf(first, "P2");
    EXPECT_EQ(p2.uda.waterRate, "WUCAP");  // WELTARG, written in lower case
    EXPECT_EQ(p2.uda.bhp, "");
    EXPECT_NEAR(p2.bhpLimit, 120e5, 1e-6);
    const zan::geo::ScheduleWell& i1 = wellOf(first, "I1");
    EXPECT_EQ(i1.uda.injectionRate, "WUCAP");
    EXPECT_EQ(i1.uda.bhp, "FUBHP");
    EXPECT_EQ(i1.injectionRate, zan::kUdaPending);
    const zan::GroupSpec& g1 = groupOf(first, "G1");
    EXPECT_EQ(g1.oilRateUda, "GUT");
    EXPECT_EQ(g1.oilRate, zan::kUdaPending);
    EXPECT_EQ(g1.liquidRateUda, "FUF");
    EXPECT_EQ(g1.waterRateUda, "");
    EXPECT_EQ(g1.waterInjection.surfaceRateUda, "GUT");
    EXPECT_EQ(g1.waterInjection.reinjectionFractionUda, "FUF");
    EXPECT_EQ(g1.waterInjection.voidageFractionUda, "FUF");
    const zan::geo::ScheduleStep& second = m.steps[1];
    EXPECT_EQ(wellOf(second, "P1").uda.oilRate, "");
    EXPECT_NEAR(wellOf(second, "P1").oilRate, 200.0 / 86400.0, 1e-12);
    EXPECT_EQ(wellOf(second, "P2").uda.waterRate, "");
}

// A quantity assigned at an earlier report step stays known: a later definition and a later
// control may name it.
TEST_F(UdqImport, QuantitiesAssignedAtEarlierStepsStayKnown) {
    const ScheduleModel m = import(
        "WELSPECS\nP1 G1 1 1 1* OIL /\n/\nUDQ\nASSIGN FUX 100 /\n/\nTSTEP\n1 /\n"
        "UDQ\nDEFINE FUY FUX * 2 /\n/\nWCONPROD\nP1 OPEN ORAT FUX /\n/\nTSTEP\n1 /\n");
    ASSERT_EQ(m.steps.size(), 2u);
    EXPECT_EQ(m.steps[1].udq.definitions.size(), 1u);
    EXPECT_TRUE(m.steps[1].udq.eclipseUnits);
    EXPECT_TRUE(m.steps[1].udq.assignments.empty());  // made once, at the first step
    EXPECT_EQ(wellOf(m.steps[1], "P1").uda.oilRate, "FUX");
}

TEST_F(UdqImport, ControlItemsRefuseQuantitiesOfAnotherKind) {
    struct Case {
        std::string records;
        std::string message;
    };
    const std::vector<Case> cases = {
        {"WCONPROD\nP1 OPEN ORAT GUT /\n/\n",
         "item 4 'GUT': a user quantity in place of this number must be a field quantity (FU*) or a well "
         "quantity (WU*)"},
        {"GCONPROD\nG1 ORAT WUCAP /\n/\n",
         "item 3 'WUCAP': a user quantity in place of this number must be a field quantity (FU*) or a "
         "group quantity (GU*)"},
        {"WCONPROD\nP1 OPEN ORAT WUNONE /\n/\n",
         "item 4 'WUNONE': user quantity WUNONE is not defined or assigned before"},
        {"WCONPROD\nP1 OPEN ORAT 100 7* FUBHP /\n/\n",
         "item 12 'FUBHP': a user quantity in place of a number (UDA) is not supported yet"},
        {"WELTARG\nP1 VFP FUBHP /\n/\n",
         "item 3 'FUBHP': a user quantity in place of a number (UDA) is not supported yet"},
    };
    for (const Case& c : cases) {
        const std::string message =
            zan::testing::errorOf([&] { import(std::string(kUdaWells) + c.records + "TSTEP\n1 /\n"); });
        // The faulty record stands on line 18.
        EXPECT_EQ(message.rfind(where(18) + ": ", 0), 0u) << message;
        EXPECT_NE(message.find(c.message), std::string::npos) << message;
    }
}

}  // namespace schedule_udq_test
