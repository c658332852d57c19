#include "deck/keyword_sets.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <exception>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include "deck/reader_fixture.hpp"
#include "deck/section_tables.hpp"
#include "deck/statement_stream.hpp"

namespace {

using zan::deckread::knownKeywords;
using zan::deckread::sectionDataKeywords;

TEST(KeywordSets, SizesAndSingleInstance) {
    // 451 names of the handler tables, 25 more of the keyword loop (*GRID and *MODEL have handlers
    // too) and 229 option words.
    EXPECT_EQ(knownKeywords().size(), 712u);
    // 450 listed names plus DTFAILGROW, which the numerical section reads.
    EXPECT_EQ(sectionDataKeywords().size(), 453u);
    EXPECT_EQ(zan::deckread::loopKeywords().size(), 27u);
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

// The known words are built from the handler tables, so no keyword a reader takes can be missing
// from them (the geochemistry keywords, *BACKTRACK and *PLYSALT once were), and the loop's keywords
// and the component-table keywords are known too.
TEST(KeywordSets, EveryReadKeywordIsKnown) {
    std::vector<std::string> missing;
    std::set_difference(sectionDataKeywords().begin(), sectionDataKeywords().end(), knownKeywords().begin(),
                        knownKeywords().end(), std::back_inserter(missing));
    EXPECT_EQ(missing, std::vector<std::string>{});
    for (const std::string& name : zan::deckread::loopKeywords())
        EXPECT_EQ(knownKeywords().count(name), 1u) << name;
    for (const zan::deckread::KeywordTable* table : zan::deckread::componentTables())
        for (const auto& row : *table)
            EXPECT_EQ(knownKeywords().count(std::string(row.name)), 1u) << row.name;
}

// A keyword written without its asterisk is read as the keyword, alike for the geochemistry and
// numerical keywords the known words once left out.
TEST(KeywordSets, BareKeywordsAreRead) {
    auto r = zan::testing::readerFor("*MAXSTEPS 40\nBACKTRACK *ON\nMBTOL 1.0E-6\n", 1, 1, 1);
    EXPECT_EQ(
        zan::testing::deckErrorOf([&] { zan::testing::feedSection(*r, zan::deckread::kNumericalSection); }),
        "no error");
    EXPECT_EQ(r->caseSpec.maxSteps, 40);
    EXPECT_TRUE(r->caseSpec.backtracking);
    EXPECT_TRUE(r->caseSpec.backtrackingGiven);
    EXPECT_EQ(r->caseSpec.materialBalanceTolerance, 1.0E-6);
    EXPECT_TRUE(r->atEnd());
}

// The loop's keywords each have the role the keyword loop gives them; no other word has one.
TEST(KeywordSets, LoopRoles) {
    using zan::deckread::LoopRole;
    const std::pair<const char*, LoopRole> cases[] = {{"RESULTS", LoopRole::SkipLine},
                                                      {"OUTSRF", LoopRole::SkipLine},
                                                      {"SRFORMAT", LoopRole::SkipLine},
                                                      {"TITLE2", LoopRole::Title},
                                                      {"CASEID", LoopRole::Title},
                                                      {"INUNIT", LoopRole::Units},
                                                      {"GEOMECH", LoopRole::Section},
                                                      {"ROCKFLUID", LoopRole::Section},
                                                      {"STOP", LoopRole::Stop},
                                                      {"INCLUDE", LoopRole::Include},
                                                      {"PERMI", LoopRole::None},
                                                      {"XOFFSET", LoopRole::None},
                                                      {"", LoopRole::None},
                                                      {"grid", LoopRole::None}};
    for (const auto& [name, role] : cases) EXPECT_EQ(zan::deckread::loopRole(name), role) << name;
    for (const std::string& name : zan::deckread::loopKeywords())
        EXPECT_NE(zan::deckread::loopRole(name), LoopRole::None) << name;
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

// The keywords that stand on their own (the statement stream's) are the handler tables' and the
// loop's: the output controls and *GEOMECH among them, never *INCLUDE, an option word or a word that
// is also another keyword's option.
TEST(KeywordSets, StandaloneKeywordsAreTheTablesAndTheLoops) {
    const std::set<std::string>& standalone = zan::deckread::standaloneKeywords();
    for (const std::string& name : standalone) EXPECT_EQ(knownKeywords().count(name), 1u) << name;
    for (const char* name : {"GEOMECH", "XDR", "SRFORMAT", "RESULTS", "TITLE1", "STOP", "XOFFSET",
                             "CHECKONLY", "GMBIOT", "SWT", "KV1", "ADSCOMP", "ISOTHERMAL"})
        EXPECT_EQ(standalone.count(name), 1u) << name;
    for (const char* name :
         {"INCLUDE", "KVTHERMAL", "IRREV", "AW", "CON", "RADIAL", "MAX", "AXES-DIRECTIONS"})
        EXPECT_EQ(standalone.count(name), 0u) << name;
    for (const std::string& name : sectionDataKeywords())
        if (name != "KVTHERMAL" && name != "IRREV" && name != "AW") {
            EXPECT_EQ(standalone.count(name), 1u) << name;
        }
    EXPECT_EQ(&zan::deckread::statementKeywords(), &standalone);
}

TEST(KeywordSets, MembershipIsExact) {
    struct Case {
        const char* name;
        bool known;
        bool sectionData;
    };
    const std::vector<Case> cases = {
        {"GRID", true, true},    {"SHUTIN", true, true},     {"LOOSE", true, false},
        {"TINJW", true, true},   {"UHTRAREAI+", true, true}, {"AXES-DIRECTIONS", true, false},
        {"ON", true, false},     {"WATER", true, false},     {"CO", true, true},
        {"GCUNITS", true, true}, {"XYZ", false, false},      {"grid", false, false},
        {"*GRID", false, false}, {"", false, false},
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

namespace {

using zan::deckread::Section;

// The names of every table the section's reader consults; the grid section also hands the
// heat-loss keywords to the component section's reader.
std::set<std::string> namesReadIn(Section section) {
    std::set<std::string> names;
    for (const zan::deckread::KeywordTable* table : zan::deckread::sectionTables(section))
        for (const auto& row : *table) names.emplace(row.name);
    if (section == zan::deckread::kGridSection)
        for (const char* name : {"HLOSSPROP", "HLOSST", "HLOSSTDIFF"}) names.emplace(name);
    return names;
}

// The message of handing keyword `name`, alone in a deck, to `section` (any exception counts).
std::string handOver(Section section, const std::string& name, std::uint64_t* cursor = nullptr) {
    auto r = zan::testing::readerFor("*" + name, 1, 1, 1);
    r->cursor = 1;
    std::string message = "no error";
    try {
        r->readSectionKeyword(section, name);
    } catch (const std::exception& e) {
        message = e.what();
    }
    if (cursor != nullptr) *cursor = r->cursor;
    return message;
}

TEST(KeywordSets, EveryTableKeywordIsReadInItsSectionAndRefusedElsewhere) {
    std::set<std::string> all;
    for (const Section section : zan::deckread::kDataSections) {
        const std::set<std::string> own = namesReadIn(section);
        all.insert(own.begin(), own.end());
        for (const std::string& name : own) {
            SCOPED_TRACE(name + " in " + zan::deckread::sectionLabel(section));
            const std::string message = handOver(section, name);
            EXPECT_EQ(message.find("is not read in the"), std::string::npos) << message;
            EXPECT_EQ(message.find("is not supported in this section"), std::string::npos) << message;
            for (const Section other : zan::deckread::kDataSections) {
                if (namesReadIn(other).count(name) != 0) continue;
                std::uint64_t cursor = 1;
                EXPECT_EQ(handOver(other, name, &cursor),
                          "case.dat:1: keyword *" + name + " is not read in the " +
                              zan::deckread::sectionLabel(other) + " section: move it to its own section");
                EXPECT_EQ(cursor, 0u);  // the message stands at the keyword, which stays unread
            }
        }
    }
    // The section-data vocabulary is exactly what the sections read.
    EXPECT_EQ(std::set<std::string>(sectionDataKeywords().begin(), sectionDataKeywords().end()), all);
    // A keyword no section reads is refused as such in every section.
    for (const Section section : zan::deckread::kDataSections)
        EXPECT_EQ(handOver(section, "CART"), "case.dat:1: keyword *CART is not supported in this section");
}

}  // namespace

// One table names the sections for the reader's loop, the rows and the statement stream: each
// section keyword opens its section and is that section's keyword, *GEOMECH among them.
TEST(KeywordSets, SectionNamesOpenTheirSections) {
    using namespace zan::deckread;
    const struct {
        const char* name;
        Section section;
    } cases[] = {
        {"GRID", kGridSection},       {"MODEL", kModelSection},         {"ROCKFLUID", kRockFluidSection},
        {"INITIAL", kInitialSection}, {"NUMERICAL", kNumericalSection}, {"GEOMECH", kGeomechSection},
        {"RUN", kRunSection}};
    std::vector<std::string> names;
    for (const auto& c : cases) {
        names.push_back(c.name);
        EXPECT_EQ(sectionOpenedBy(c.name), c.section) << c.name;
        EXPECT_STREQ(sectionKeyword(c.section), c.name);
        EXPECT_EQ(loopRole(c.name), LoopRole::Section) << c.name;
    }
    EXPECT_EQ(sectionNames(), names);
    for (const char* other : {"STOP", "TITLE1", "POR", "grid", "", "INCLUDE"})
        EXPECT_EQ(sectionOpenedBy(other), kBeforeSections) << other;
    EXPECT_STREQ(sectionKeyword(kBeforeSections), "");
    // Every data section has its keyword.
    for (const Section section : kDataSections)
        EXPECT_NE(sectionOpenedBy(sectionKeyword(section)), kBeforeSections);
}
