#include "deck/keyword_sets.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <string>
#include <vector>

namespace {

using zan::deckread::knownKeywords;
using zan::deckread::sectionDataKeywords;

TEST(KeywordSets, SizesAndSingleInstance) {
    EXPECT_EQ(knownKeywords().size(), 636u);
    // 418 listed names plus DTFAILGROW, which the numerical section reads.
    EXPECT_EQ(sectionDataKeywords().size(), 419u);
    EXPECT_EQ(&knownKeywords(), &knownKeywords());
    EXPECT_EQ(&sectionDataKeywords(), &sectionDataKeywords());
}

TEST(KeywordSets, NumericalKeywordsAreSectionData) {
    // Without DTFAILGROW here the section loop would refuse a keyword its reader has just read.
    for (const char* name : {"DTFAILGROW", "DTMAX", "DTMIN", "MAXSTEPS", "NEWTONCYC", "RELAXRECOVER",
                             "BACKTRACK", "NORM", "CNVTOL", "THREADS"}) {
        SCOPED_TRACE(name);
        EXPECT_EQ(sectionDataKeywords().count(name), 1u);
    }
    EXPECT_EQ(knownKeywords().count("DTFAILGROW"), 1u);
}

TEST(KeywordSets, SectionDataOnlyNames) {
    std::vector<std::string> onlyInSection;
    std::set_difference(sectionDataKeywords().begin(), sectionDataKeywords().end(), knownKeywords().begin(),
                        knownKeywords().end(), std::back_inserter(onlyInSection));
    const std::vector<std::string> expected = {
        "BACKTRACK",  "GCCEC",     "GCDATABASE", "GCDIFFC",    "GCELEMENTS", "GCEQPHASES",
        "GCEXCHANGE", "GCINITSOL", "GCINJSOL",   "GCKINETIC",  "GCKINRATE",  "GCMINERAL",
        "GCMOLVOL",   "GCPCHEM",   "GCPOROPERM", "GCSOLUTION", "GCSOLVENT",  "GCSURFACE",
        "GCSURFAREA", "GCUNITS",   "GCWETTAB",   "GEOCHEM",    "PLYSALT"};
    EXPECT_EQ(onlyInSection, expected);
}

TEST(KeywordSets, NamesAreUpperCaseDeckNames) {
    for (const auto* set : {&knownKeywords(), &sectionDataKeywords()}) {
        for (const std::string& name : *set) {
            SCOPED_TRACE(name);
            ASSERT_FALSE(name.empty());
            EXPECT_TRUE(name[0] >= 'A' && name[0] <= 'Z');
            EXPECT_TRUE(std::all_of(name.begin(), name.end(), [](char c) {
                return (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '-' || c == '+';
            }));
        }
    }
}

TEST(KeywordSets, MembershipIsExact) {
    struct Case {
        const char* name;
        bool known;
        bool sectionData;
    };
    const std::vector<Case> cases = {
        {"GRID", true, true},     {"SHUTIN", true, true},     {"LOOSE", true, false},
        {"TINJW", true, true},    {"UHTRAREAI+", true, true}, {"AXES-DIRECTIONS", true, false},
        {"ON", true, false},      {"WATER", true, false},     {"CO", true, true},
        {"GCUNITS", false, true}, {"XYZ", false, false},      {"grid", false, false},
        {"*GRID", false, false},  {"", false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(knownKeywords().count(c.name) == 1, c.known);
        EXPECT_EQ(sectionDataKeywords().count(c.name) == 1, c.sectionData);
    }
    // Common bare words that are keywords wherever they stand (well or component names must be quoted).
    for (const char* name : {"ON",  "OFF", "UP",  "DOWN",  "I",    "J",     "K",     "MAX", "MIN", "ALL",
                             "CON", "OIL", "GAS", "WATER", "NONE", "TOTAL", "FLUID", "PR",  "SG",  "CO"}) {
        SCOPED_TRACE(name);
        EXPECT_EQ(knownKeywords().count(name), 1u);
    }
}

}  // namespace
