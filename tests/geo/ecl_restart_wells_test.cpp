// The wells and groups of an ECLIPSE-format restart step as SCHEDULE records, and the schedule import
// of a RESTART deck without SKIPREST, which begins with them at the restart time.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "ecl_writer.hpp"
#include "geo/ecl_restart.hpp"
#include "geo/schedule_model.hpp"
#include "support/error_of.hpp"
#include "support/scratch_folder.hpp"

namespace ecl_restart_wells_test {

using zan::geo::EclRestartState;
using zan::testing::EclWriter;
using zan::testing::errorOf;

constexpr double kNone = 1e20;  // a limit not given
constexpr std::size_t kIwel = 50, kSwel = 25, kIcon = 14, kScon = 3, kIgrp = 99, kSgrp = 93;

// Report step 1 (day 10) of a 2 x 1 x 2 FIELD run: producer P1 (cell 2,1 layers 1 and 2, the second
// connection shut) open on an oil rate of 1500 stb/d with a 1000 psi BHP limit, water injector I1
// (cell 1,1,2, an X connection) shut on a BHP of 4500 psi with a 2000 stb/d rate limit, both in G1
// under FIELD. Two connections per well, two children per group, as Flow lays out its records.
EclRestartState flowLikeStep() {
    EclRestartState s;
    s.file = "BASE.UNRST";
    s.nx = 2, s.ny = 1, s.nz = 2;
    s.unitSystem = "FIELD";
    s.day = 10.0;
    s.intehead.assign(95, 0.0);
    s.intehead[16] = 2, s.intehead[17] = 2, s.intehead[20] = 2;
    s.intehead[24] = kIwel, s.intehead[25] = kSwel, s.intehead[32] = kIcon, s.intehead[33] = kScon;
    s.intehead[36] = kIgrp, s.intehead[37] = kSgrp;
    s.wellNames = {"P1", "I1"};
    s.groupNames = {"G1", "FIELD"};
    std::vector<double> iwel(2 * kIwel, 0.0), swel(2 * kSwel, kNone);
    const auto well = [&](std::size_t w, std::vector<double> items, std::vector<double> limits) {
        for (std::size_t k = 0; k < items.size(); ++k) iwel[w * kIwel + k] = items[k];
        for (std::size_t k = 0; k < limits.size(); ++k) swel[w * kSwel + k] = limits[k];
    };
    // I, J, K, last K, connections, group, type, control, -, -, status
    well(0, {2, 1, 1, 2, 2, 1, 1, 1, 1, 0, 1}, {1500, kNone, kNone, kNone, kNone, 0, 1000, 0, 0, 8010});
    well(1, {1, 1, 2, 2, 1, 1, 3, 7, 7, 0, -1000}, {kNone, 2000, kNone, kNone, kNone, 0, 4500, 0, 0, 8035});
    swel[24] = swel[kSwel + 24] = 1.0;  // efficiency factors
    std::vector<double> icon(4 * kIcon, 0.0), scon(4 * kScon, 0.0);
    // index, I, J, K, -, status; direction (1 X, 3 Z); connection factor
    const auto connection = [&](std::size_t at, std::vector<double> items, double direction, double factor) {
        for (std::size_t k = 0; k < items.size(); ++k) icon[at * kIcon + k] = items[k];
        icon[at * kIcon + 13] = direction;
        scon[at * kScon] = factor;
        scon[at * kScon + 2] = 0.5;
    };
    connection(0, {1, 2, 1, 1, 0, 1}, 3, 3.25);
    connection(1, {2, 2, 1, 2, 0, 0}, 3, 9.75);
    connection(2, {1, 1, 1, 2, 0, 1}, 1, 7.5);
    std::vector<double> igrp(2 * kIgrp, 0.0), sgrp(2 * kSgrp, kNone);
    igrp[0] = 1, igrp[1] = 2, igrp[2] = 2, igrp[30] = 2;  // G1: wells 1 and 2, under group 2 (FIELD)
    sgrp[92] = 1.0, sgrp[kSgrp + 92] = 1.0;
    s.wellArrays = {{"IWEL", iwel}, {"SWEL", swel}, {"ICON", icon},
                    {"SCON", scon}, {"IGRP", igrp}, {"SGRP", sgrp}};
    return s;
}

// The records as deck lines: words quoted, defaulted items as '*'.
std::string linesOf(const std::vector<zan::geo::EclRestartRecord>& records) {
    std::string out;
    for (const zan::geo::EclRestartRecord& r : records) {
        out += r.keyword;
        for (const zan::geo::RecordItem& item : r.items)
            out += " " + (item.defaulted ? std::string("*")
                          : item.quoted  ? "'" + item.text + "'"
                                         : item.text);
        out += "\n";
    }
    return out;
}

TEST(EclRestartWells, WellsConnectionsControlsAndGroupsBecomeScheduleRecords) {
    EXPECT_EQ(linesOf(zan::geo::eclRestartScheduleRecords(flowLikeStep(), "FIELD")),
              "GRUPTREE 'G1' 'FIELD'\n"
              "WELSPECS 'P1' 'G1' 2 1 8010 *\n"
              "COMPDAT 'P1' 2 1 1 1 'OPEN' * 3.25 0.5 * * * 'Z'\n"
              "COMPDAT 'P1' 2 1 2 2 'SHUT' * 9.75 0.5 * * * 'Z'\n"
              "WELSPECS 'I1' 'G1' 1 1 8035 'WATER'\n"
              "COMPDAT 'I1' 1 1 2 2 'OPEN' * 7.5 0.5 * * * 'X'\n"
              "WCONPROD 'P1' 'OPEN' 'ORAT' 1500 * * * * 1000\n"
              "WCONINJE 'I1' 'WATER' 'SHUT' 'BHP' 2000 * 4500\n");
    // An efficiency factor other than 1 (SWEL item 25) follows the controls as WEFAC; a history
    // producer (IWEL item 50) has its SWEL rates as the observed rates of WCONHIST.
    EclRestartState s = flowLikeStep();
    s.wellArrays["SWEL"][kSwel + 24] = 0.75;
    s.wellArrays["IWEL"][49] = 1;
    const std::string lines = linesOf(zan::geo::eclRestartScheduleRecords(s, "FIELD"));
    EXPECT_NE(lines.find("\nWCONHIST 'P1' 'OPEN' 'ORAT' 1500 0 0\n"), std::string::npos) << lines;
    EXPECT_EQ(lines.substr(lines.rfind("WCONINJE")),
              "WCONINJE 'I1' 'WATER' 'SHUT' 'BHP' 2000 * 4500\nWEFAC 'I1' 0.75\n");
}

// What has no SCHEDULE form is refused naming the array item; arrays that disagree with INTEHEAD fail.
TEST(EclRestartWells, WhatDoesNotMapIsRefusedNamingTheArrayItem) {
    const struct {
        const char* name;
        std::function<void(EclRestartState&)> edit;
        std::string unsupported;  // EclRestartUnsupported's text; empty for a file error
        std::string error;
    } cases[] = {
        {"group control", [](EclRestartState& s) { s.wellArrays["IWEL"][7] = -1; },
         "IWEL item 8 (control mode) -1 (group control) of well 'P1'", ""},
        {"oil injector", [](EclRestartState& s) { s.wellArrays["IWEL"][6] = 2; },
         "IWEL item 7 (well type) 2 (an oil injector) of well 'P1'", ""},
        {"gas rate of a water injector", [](EclRestartState& s) { s.wellArrays["IWEL"][kIwel + 7] = 3; },
         "IWEL item 8 (control mode) 3 (not a control of a WATER injector) of well 'I1'", ""},
        {"stopped well", [](EclRestartState& s) { s.wellArrays["IWEL"][10] = 0; },
         "IWEL item 11 (status) 0 of well 'P1'", ""},
        {"THP limit", [](EclRestartState& s) { s.wellArrays["SWEL"][5] = 150; },
         "SWEL item 6 (THP limit) 150 of well 'P1'", ""},
        {"history injector", [](EclRestartState& s) { s.wellArrays["IWEL"][kIwel + 49] = 1; },
         "IWEL item 50 (history mode) 1 (an injector under WCONINJH) of well 'I1'", ""},
        {"guide rate", [](EclRestartState& s) { s.wellArrays["SWEL"][17] = 2.5; },
         "SWEL item 18 (guide rate) 2.5 of well 'P1'", ""},
        {"group target", [](EclRestartState& s) { s.wellArrays["SGRP"][6] = 1700; },
         "SGRP item 7 1700 of group 'G1' (a group control, limit or factor)", ""},
        {"field target", [](EclRestartState& s) { s.wellArrays["SGRP"][kSgrp] = 5000; },
         "SGRP item 1 5000 of the field (a group control, limit or factor)", ""},
        {"multi-segment wells", [](EclRestartState& s) { s.segmentedWells = true; },
         "multi-segment wells (ISEG) of a restart file", ""},
        {"other units", [](EclRestartState& s) { s.unitSystem = "METRIC"; },
         "wells of a restart file in METRIC units for a FIELD deck", ""},
        {"no ICON", [](EclRestartState& s) { s.wellArrays.erase("ICON"); },
         "wells of a restart file without ICON (zanview convert writes only their totals)", ""},
        {"short IWEL", [](EclRestartState& s) { s.wellArrays["IWEL"].pop_back(); }, "",
         "BASE.UNRST: IWEL has 99 values, not 2 records of 50 (at least 11)"},
        {"group outside ZGRP", [](EclRestartState& s) { s.wellArrays["IWEL"][5] = 3; }, "",
         "BASE.UNRST: IWEL item 6 of well 'P1': group 3 is not a group of ZGRP"},
        {"cell outside the grid", [](EclRestartState& s) { s.wellArrays["ICON"][3] = 3; }, "",
         "BASE.UNRST: ICON: connection 1 of well 'P1' is outside the grid"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EclRestartState s = flowLikeStep();
        c.edit(s);
        std::string unsupported, error;
        try {
            zan::geo::eclRestartScheduleRecords(s, "FIELD");
        } catch (const zan::geo::EclRestartUnsupported& e) {
            unsupported = e.what();
        } catch (const std::runtime_error& e) {
            error = e.what();
        }
        EXPECT_EQ(unsupported, c.unsupported);
        EXPECT_EQ(error, c.error);
    }
}

// The step written as BASE.UNRST, as flowLikeStep holds it.
std::string unrstOf(const EclRestartState& s) {
    EclWriter w;
    w.numbers("SEQNUM", "INTE", {1}).numbers("INTEHEAD", "INTE", [&] {
        std::vector<double> ih = s.intehead;
        ih[2] = 2, ih[8] = 2, ih[9] = 1, ih[10] = 2, ih[11] = 4;
        return ih;
    }());
    w.numbers("DOUBHEAD", "DOUB", {s.day}).numbers("PRESSURE", "REAL", {3000, 3000, 3050, 3050});
    w.strings("ZWEL", {"P1", "", "", "I1", "", ""})
        .strings("ZGRP", {"G1", "", "", "", "", "FIELD", "", "", "", ""});
    w.numbers("XWEL", "DOUB", std::vector<double>(2 * 25, 0.0))
        .numbers("XGRP", "DOUB", std::vector<double>(2 * 17, 0.0));
    for (const char* name : {"IWEL", "ICON", "IGRP"}) w.numbers(name, "INTE", s.wellArrays.at(name));
    for (const char* name : {"SWEL", "SCON", "SGRP"}) w.numbers(name, "REAL", s.wellArrays.at(name));
    return w.bytes;
}

class EclRestartSchedule : public zan::testing::ScratchFolderTest {
  protected:
    zan::geo::ScheduleModel import(const std::string& schedule) {
        EclRestartState s = flowLikeStep();
        // names per ZWEL and ZGRP record, totals per XWEL and XGRP record
        s.intehead[27] = 3, s.intehead[39] = 5, s.intehead[26] = 25, s.intehead[38] = 17;
        file("BASE.UNRST", unrstOf(s));
        const std::string deck =
            "RUNSPEC\nFIELD\nSTART\n1 JAN 2000 /\nSOLUTION\nRESTART\n 'BASE' 1 /\nSCHEDULE\n" + schedule;
        return zan::geo::readEclipseSchedule(file("CASE.DATA", deck), 2, 1, 2, zan::geo::CornerProvider(),
                                             nullptr);
    }
};

// Without SKIPREST the schedule starts at the restart (day 10): its TSTEP counts from there, and the
// wells of the restart file are there for the deck's keywords to change (I1 opened on day 20).
TEST_F(EclRestartSchedule, ScheduleWithoutSkiprestStartsWithTheRestartWells) {
    const zan::geo::ScheduleModel m = import("TSTEP\n 10 /\nWELOPEN\n I1 OPEN /\n/\nTSTEP\n 5 /\n");
    ASSERT_EQ(m.steps.size(), 2u);
    EXPECT_DOUBLE_EQ(m.steps[0].time, 20 * 86400.0);
    EXPECT_DOUBLE_EQ(m.steps[1].time, 25 * 86400.0);
    ASSERT_EQ(m.steps[0].wells.size(), 2u);
    const zan::geo::ScheduleWell& p1 = m.steps[0].wells[0];
    EXPECT_EQ(p1.name, "P1");
    EXPECT_EQ(p1.group, "G1");
    EXPECT_EQ(p1.controlMode, "ORAT");
    EXPECT_NEAR(p1.oilRate, 1500 * 0.158987294928 / 86400.0, 1e-12);
    ASSERT_EQ(p1.connections.size(), 2u);
    EXPECT_TRUE(p1.connections[0].open);
    EXPECT_FALSE(p1.connections[1].open);
    EXPECT_EQ(p1.connections[1].k, 1);
    const zan::geo::ScheduleWell& i1 = m.steps[0].wells[1];
    EXPECT_TRUE(i1.injector);
    EXPECT_FALSE(i1.open);
    EXPECT_TRUE(m.steps[1].wells[1].open);
    EXPECT_EQ(i1.connections.at(0).direction, 0);
    // SKIPREST first: the whole schedule, from the start; after another keyword it is an error.
    EXPECT_EQ(import("SKIPREST\nTSTEP\n 10 /\n").steps.at(0).time, 10 * 86400.0);
    EXPECT_NE(errorOf([&] {
                  import("TSTEP\n 10 /\nSKIPREST\n");
              }).find("SKIPREST must come first in the SCHEDULE of a RESTART deck"),
              std::string::npos);
}

}  // namespace ecl_restart_wells_test
