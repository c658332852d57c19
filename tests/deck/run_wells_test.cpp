// Well references of the *RUN keywords: quoted names with patterns, well lists with numbers, lookup
// by name or number, and the group list.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "core/well_spec.hpp"
#include "deck/reader.hpp"
#include "deck/reader_fixture.hpp"
#include "deck/run_wells.hpp"

namespace zan::deckread {
namespace {

using Names = std::vector<std::string>;

// A reader whose well definitions (lines 1-4: P2, P10, P1, INJ1) have been read, the cursor after
// the *PROBE keyword that starts line 5.
std::unique_ptr<Reader> afterProbe(const std::string& probe) {
    auto reader = testing::readerFor("*WELL 'P2'\n*WELL 'P10'\n*WELL 'P1'\n*WELL 'INJ1'\n*PROBE " + probe);
    zan::testing::feedSection(*reader, zan::deckread::kRunSection, "PROBE");
    return reader;
}

struct NamesCase {
    const char* probe;  // text after *PROBE on line 5
    bool acrossLines;
    Names expected;  // empty: the read fails with `error`
    const char* error;
    const char* leftAt;  // token under the cursor afterwards, as written
};

TEST(RunWells, ReadWellNamesExpandsPatternsInDefinitionOrder) {
    const std::vector<NamesCase> cases = {
        {"'P*'", false, {"P2", "P10", "P1"}, "", "<end>"},
        {"'P*X'", false, {"P2", "P10", "P1"}, "", "<end>"},
        {"'*'", false, {"P2", "P10", "P1", "INJ1"}, "", "<end>"},
        {"'Q*' 'P1'", false, {"P1"}, "", "<end>"},
        {"'P1' 'P*'", false, {"P1", "P2", "P10", "P1"}, "", "<end>"},
        {"'p1' *OPEN", false, {"p1"}, "", "*OPEN"},  // case kept, not looked up
        {"'P1' P2", false, {"P1"}, "", "P2"},
        {"\n'P1'\n'P2' 3", true, {"P1", "P2"}, "", "3"},
        {"\n'P1'", false, {}, "case.dat:6: expected a well name", "P1"},
        {"'Q*'", false, {}, "case.dat:5: expected a well name", "<end>"},
        {"P1", false, {}, "case.dat:5: expected a well name", "P1"},
    };
    for (const NamesCase& c : cases) {
        SCOPED_TRACE(c.probe);
        auto reader = afterProbe(c.probe);
        if (c.expected.empty()) {
            EXPECT_EQ(testing::deckErrorOf([&] { readWellNames(*reader, c.acrossLines); }), c.error);
        } else {
            EXPECT_EQ(readWellNames(*reader, c.acrossLines), c.expected);
        }
        EXPECT_EQ(reader->atEnd() ? "<end>" : reader->tokens[reader->cursor].raw, c.leftAt);
    }
}

TEST(RunWells, ReadWellNamesAtTheStartOfTheTokensReadsNothingOnLineMinusOne) {
    auto reader = testing::readerFor("'P1'");
    EXPECT_EQ(testing::deckErrorOf([&] { readWellNames(*reader, false); }),
              "case.dat:1: expected a well name");
    EXPECT_EQ(readWellNames(*reader, true), Names{"P1"});
}

struct ListCase {
    const char* probe;
    Names expected;  // empty: fails "expected a well name or number"
    const char* leftAt;
};

TEST(RunWells, ReadWellListTakesRegisteredNumbersOnTheKeywordLine) {
    // P1 is number 1, P2 number 2, P5 number 5; 3 is not registered.
    const std::vector<ListCase> cases = {
        {"'P1' 2 5", {"P1", "P2", "P5"}, "<end>"},
        {"'P1' 2 3", {"P1", "P2"}, "3"},
        {"1 'P5'", {"P1", "P5"}, "<end>"},
        {"'P*' 2", {"P1", "P2", "P5", "P2"}, "<end>"},
        {"'P1' *OPEN", {"P1"}, "*OPEN"},
        {"'P1' OPEN", {"P1"}, "OPEN"},  // a bare keyword ends the list too
        {"'P1'\n2", {"P1"}, "2"},
        {"2.0", {}, "2.0"},
        {"-2", {}, "-2"},
        {"+2", {}, "+2"},
        {"99999999999", {}, "99999999999"},
        {"\n'P1'", {}, "P1"},
    };
    for (const ListCase& c : cases) {
        SCOPED_TRACE(c.probe);
        auto reader =
            testing::readerFor("*WELL 'P1'\n*WELL 2 'P2'\n*WELL 5 'P5'\n*PROBE " + std::string(c.probe));
        zan::testing::feedSection(*reader, zan::deckread::kRunSection, "PROBE");
        if (c.expected.empty()) {
            const std::string error = testing::deckErrorOf([&] { readWellList(*reader); });
            EXPECT_NE(error.find(": expected a well name or number"), std::string::npos) << error;
        } else {
            EXPECT_EQ(readWellList(*reader), c.expected);
        }
        EXPECT_EQ(reader->atEnd() ? "<end>" : reader->tokens[reader->cursor].raw, c.leftAt);
    }
}

TEST(RunWells, FindWellTriesTheNameBeforeTheNumber) {
    struct Case {
        const char* deck;
        const char* text;
        const char* found;  // name of the well found, or the deck error
    };
    const std::vector<Case> cases = {
        {"*WELL 'A'\n*WELL 7 'B'\n*WELL '7'", "7", "7"},
        {"*WELL 'A'\n*WELL 7 'B'", "7", "B"},
        {"*WELL 'A'\n*WELL 7 'B'", "1", "A"},
        {"*WELL 'A'\n*WELL 7 'B'", "8", "case.dat:2: unknown well '8'"},
        {"*WELL 'A'\n*WELL 7 'B'", "", "case.dat:2: unknown well ''"},
        {"*WELL 'A'\n*WELL 7 'B'", "a", "case.dat:2: unknown well 'a'"},
        {"*WELL 'A'\n*WELL 7 'B'", "99999999999", "case.dat:2: unknown well '99999999999'"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.deck) + " / " + c.text);
        auto reader = testing::readerFor(c.deck);
        zan::testing::feedSection(*reader, zan::deckread::kRunSection);
        std::string found;
        const std::string error = testing::deckErrorOf([&] { found = findWell(*reader, c.text).name; });
        EXPECT_EQ(error == "no error" ? found : error, c.found);
    }
}

TEST(RunWells, FindWellReturnsTheCurrentDefinitionInPlace) {
    auto reader = testing::readerFor("*WELL 'A'");
    zan::testing::feedSection(*reader, zan::deckread::kRunSection);
    findWell(*reader, "A").skin = 2.5;
    EXPECT_EQ(findWell(*reader, "1").skin, 2.5);
    EXPECT_EQ(&insertWell(*reader, "A"), &findWell(*reader, "A"));
    EXPECT_EQ(reader->runScratch.wells.size(), 1u);
    // insertWell leaves the order and the numbers to the defining keyword.
    EXPECT_EQ(insertWell(*reader, "B").name, "");
    EXPECT_EQ(reader->runScratch.wellOrder, Names{"A"});
}

TEST(RunWells, CurrentWellSpecsFollowsTheLastDefiningKeyword) {
    auto reader = testing::readerFor("*WELL 'A'\n*WELL 'B'\n*WELL 'C'\n*SHUTIN 'A'\n*PRODUCER 'C' 'A'");
    zan::testing::feedSection(*reader, zan::deckread::kRunSection);
    std::vector<std::string> names;
    for (const WellSpec* w : currentWellSpecs(*reader)) names.push_back(w->name);
    EXPECT_EQ(names, (Names{"C", "A"}));
}

// A producer given only its name and one perforation: it belongs to the field, is open, has no group
// control, VFP table or wellbore model, and takes its reference depth and injection state later.
TEST(RunWells, AWellGivenOnlyANameAndAPerforationTakesTheUsualDefaults) {
    auto reader = testing::readerFor("*WELL 'P'\n*PRODUCER 'P'\n*PERF 'P'\n1 1 1", 1, 1, 1);
    zan::testing::feedSection(*reader, zan::deckread::kRunSection);
    const WellSpec& w = reader->runScratch.wells.at("P");
    EXPECT_EQ(w.group, "FIELD");
    EXPECT_TRUE(w.open && w.typed);
    EXPECT_FALSE(w.injector || w.unweighted || w.fluidMobility || w.cyclicProducer);
    EXPECT_TRUE(std::isnan(w.bhpDepth)) << "the reference depth is the top perforation's, set later";
    EXPECT_EQ(w.pressureDropComponents, "HFA");
    EXPECT_EQ(w.vfpTable, 0);
    EXPECT_FALSE(w.groupControlled);
    EXPECT_TRUE(w.availableForGroupControl);
    EXPECT_LT(w.guideRate, 0.0) << "no guide rate given";
    EXPECT_EQ(w.onTimeFraction, 1.0);
    EXPECT_EQ(w.effectiveOnTimeFraction, 1.0);
    EXPECT_DOUBLE_EQ(w.injectionTemperature, 288.71) << "60 F";
    EXPECT_LT(w.steamQuality, 0.0) << "no steam quality given";
    EXPECT_TRUE(w.constraints.empty() && w.monitors.empty() && w.segments.empty());
    EXPECT_FALSE(w.wellbore.enabled);
    EXPECT_EQ(w.wellbore.fraction, 1.0);
    ASSERT_EQ(w.perforations.size(), 1u);
    EXPECT_EQ(w.perforations[0].segment, 0) << "no multi-segment well";
}

// Declaring a well again as producer or injector drops its wellbore model and its operating
// constraints, and keeps its perforations.
TEST(RunWells, RedeclaringAWellResetsItsWellboreAndKeepsItsPerforations) {
    auto reader = testing::readerFor(R"(*WELL 'W'
*INJECTOR 'W'
*PHWELLBORE *SAMODEL *RTUBIN 0.05 *DEPTH 1000
*PERF 'W'
1 1 1
*PRODUCER 'W')",
                                     1, 1, 1);
    zan::testing::feedSection(*reader, zan::deckread::kRunSection);
    const WellSpec& w = reader->runScratch.wells.at("W");
    EXPECT_FALSE(w.injector);
    EXPECT_FALSE(w.wellbore.enabled);
    EXPECT_EQ(w.wellbore.depth, 0.0);
    EXPECT_EQ(w.perforations.size(), 1u);
}

std::vector<std::string> groupNames(const Reader& reader) {
    std::vector<std::string> names;
    for (const GroupSpec& g : reader.runScratch.groups) names.push_back(g.name + "<" + g.parent);
    return names;
}

TEST(RunWells, FindOrAddGroupKeepsFieldAtTheFront) {
    auto reader = testing::readerFor("");
    EXPECT_EQ(findOrAddGroup(*reader, "FIELD").name, "FIELD");
    EXPECT_EQ(groupNames(*reader), Names{"FIELD<"});

    findOrAddGroup(*reader, "G1").oilRate = 5.0;
    EXPECT_EQ(findOrAddGroup(*reader, "G1").oilRate, 5.0);
    EXPECT_EQ(groupNames(*reader), (Names{"FIELD<", "G1<FIELD"}));
    EXPECT_EQ(findGroup(*reader, "G2"), nullptr);
    EXPECT_EQ(groupNames(*reader), (Names{"FIELD<", "G1<FIELD"}));

    // A list holding G1 but no FIELD gets the root in front of G1.
    auto other = testing::readerFor("");
    GroupSpec g1;
    g1.name = "G1";
    g1.parent = "FIELD";
    other->runScratch.groups.push_back(g1);
    findOrAddGroup(*other, "G2");
    EXPECT_EQ(groupNames(*other), (Names{"FIELD<", "G1<FIELD", "G2<FIELD"}));
    // Names are compared exactly.
    findOrAddGroup(*other, "field");
    EXPECT_EQ(groupNames(*other).back(), "field<FIELD");
}

}  // namespace
}  // namespace zan::deckread
