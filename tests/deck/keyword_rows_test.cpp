#include "deck/keyword_rows.hpp"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "deck/keyword_sets.hpp"
#include "deck/reader_fixture.hpp"
#include "deck/section_tables.hpp"

namespace {

using zan::deckread::KeywordHandler;
using zan::deckread::KeywordRow;
using zan::deckread::keywordRows;
using zan::deckread::Section;

// The keywords the reader's own loop takes in any section (titles, units, output controls, the
// section keywords) and INCLUDE, which the tokenizer takes.
const std::set<std::string> kLoopKeywords{
    "RESULTS", "TITLE1", "TITLE2",    "TITLE3",  "CASEID",    "INUNIT",  "WPRN", "OUTPRN", "WSRF",
    "OUTSRF",  "WRST",   "REWIND",    "OUTUNIT", "DIARY",     "XWEL",    "ZWEL", "XDR",    "SRFORMAT",
    "GRID",    "MODEL",  "ROCKFLUID", "INITIAL", "NUMERICAL", "GEOMECH", "RUN",  "STOP",   "INCLUDE"};

Section sectionNamed(const std::string& name) {
    const std::pair<const char*, Section> sections[] = {
        {"GRID", zan::deckread::kGridSection},           {"MODEL", zan::deckread::kModelSection},
        {"ROCKFLUID", zan::deckread::kRockFluidSection}, {"INITIAL", zan::deckread::kInitialSection},
        {"NUMERICAL", zan::deckread::kNumericalSection}, {"RUN", zan::deckread::kRunSection}};
    for (const auto& [label, section] : sections)
        if (name == label) return section;
    return zan::deckread::kBeforeSections;
}

// The handler of `name` in the tables of `section` (the component tables count for the model
// section), or null.
KeywordHandler handlerOf(Section section, const std::string& name) {
    std::vector<const zan::deckread::KeywordTable*> tables = zan::deckread::sectionTables(section);
    // The heat-loss keywords may stand in the reservoir description, where the model reader takes them.
    if (section == zan::deckread::kGridSection && zan::deckread::isHeatLossKeyword(name))
        tables = zan::deckread::modelTables();
    if (section == zan::deckread::kModelSection) {
        tables.push_back(&zan::deckread::kvThermalKeywords());
        tables.push_back(&zan::deckread::starsChemKeywords());
    }
    for (const auto* table : tables)
        if (const zan::deckread::KeywordEntry* entry = table->find(name)) return entry->handler;
    return nullptr;
}

}  // namespace

// Every row of a data section has a reader in that section, or is refused there as not supported
// yet; the section and input rows are the loop's own.
TEST(KeywordRows, EveryRowHasAHandlerOrIsRefused) {
    std::vector<std::string> unread;
    for (const KeywordRow& row : keywordRows()) {
        const std::string name = row.name, section = row.section;
        SCOPED_TRACE(name);
        if (section == "section" || section == "IO") {
            EXPECT_EQ(kLoopKeywords.count(name), 1u);
            continue;
        }
        if (section == "other") {
            // An option word (*CON, *MAX ...) or a keyword of some section's tables.
            EXPECT_EQ(zan::deckread::knownKeywords().count(name), 1u);
            continue;
        }
        const Section s = sectionNamed(section);
        ASSERT_NE(s, zan::deckread::kBeforeSections) << section;
        const KeywordHandler handler = handlerOf(s, name);
        // *RADIAL is described as the grid kind that *GRID reads after it.
        const bool option = name == "RADIAL";
        if (handler == nullptr && kLoopKeywords.count(name) == 0 && !option)
            unread.push_back(section + " " + name);
        if (handler != &zan::deckread::readNotSupportedYet) continue;
        // A keyword that is not built yet is refused at its place with the reader's message.
        auto r = zan::testing::readerFor("*" + name + " 1\n", 1, 1, 1);
        EXPECT_EQ(zan::testing::deckErrorOf([&] { zan::testing::feedSection(*r, s); }),
                  "case.dat:1: keyword *" + name + " is not supported yet");
    }
    EXPECT_EQ(unread, std::vector<std::string>{});
}

// Each described row of a data section carries the handler its section's reader runs, so the row
// and the reader cannot disagree; the loop's keywords and the grid kind *RADIAL have none.
TEST(KeywordRows, RowsCarryTheReadersHandler) {
    std::size_t withHandler = 0;
    for (std::size_t i = 0; i < zan::deckread::describedKeywordCount(); ++i) {
        const KeywordRow& row = keywordRows()[i];
        SCOPED_TRACE(row.name);
        const Section s = sectionNamed(row.section);
        const KeywordHandler expected =
            s == zan::deckread::kBeforeSections ? nullptr : handlerOf(s, row.name);
        EXPECT_EQ(row.handler, expected);
        EXPECT_EQ(zan::deckread::keywordHandler(row.section, row.name), expected);
        withHandler += row.handler != nullptr;
    }
    // The eight section and input rows, *STOP (the loop ends the schedule) and *RADIAL.
    EXPECT_EQ(withHandler, zan::deckread::describedKeywordCount() - 10);
    // The handler of the reader's grid section is the one the deck runs: *CPOR sets the rock
    // compressibility; the heat-loss keywords in *GRID go to the component reader.
    auto r = zan::testing::readerFor("3.0E-6\n", 1, 1, 1);
    zan::deckread::keywordHandler("GRID", "CPOR")(*r, "CPOR");
    EXPECT_GT(r->caseSpec.grid.rockCompressibility, 0.0);
    EXPECT_NE(zan::deckread::keywordHandler("GRID", "HLOSST"), nullptr);
    EXPECT_EQ(zan::deckread::keywordHandler("GRID", "HLOSST"),
              zan::deckread::keywordHandler("MODEL", "HLOSST"));
    EXPECT_EQ(zan::deckread::keywordHandler("RUN", "CPOR"), nullptr);
    EXPECT_EQ(zan::deckread::keywordHandler("IO", "TITLE1"), nullptr);
}

TEST(KeywordRows, DescribedRowsComeFirstOnceEach) {
    const std::vector<KeywordRow>& rows = keywordRows();
    EXPECT_EQ(&rows, &keywordRows());
    ASSERT_GT(rows.size(), zan::deckread::describedKeywordCount());
    std::set<std::string> names;
    for (std::size_t i = 0; i < rows.size(); ++i) {
        SCOPED_TRACE(rows[i].name);
        EXPECT_TRUE(names.insert(rows[i].name).second);
        const bool described = i < zan::deckread::describedKeywordCount();
        EXPECT_EQ(std::string(rows[i].section) == "other", !described);
        if (described) {
            EXPECT_EQ(std::string(rows[i].example).rfind(std::string("*"), 0), 0u);
        }
    }
    // Every keyword the reader knows has its row.
    for (const std::string& name : zan::deckread::knownKeywords()) EXPECT_EQ(names.count(name), 1u) << name;
}

// The dimension of a row names the quantity its numbers carry.
TEST(KeywordRows, Dimensions) {
    const struct {
        const char* name;
        const char* dimension;
    } cases[] = {{"DI", "length"}, {"PERMI", "permeability"}, {"CPOR", "compressibility"}, {"POR", ""}};
    for (const auto& c : cases) {
        bool found = false;
        for (const KeywordRow& row : keywordRows())
            if (std::string(row.name) == c.name) {
                EXPECT_STREQ(row.dimension, c.dimension) << c.name;
                found = true;
            }
        EXPECT_TRUE(found) << c.name;
    }
}

namespace {

// What a described example needs before it in its section: the model kind of the component rows, the
// wells of the schedule rows, *PERMI before *PERMJ *EQUALSI, the dual-porosity switch.
std::string contextOf(const std::string& name, const std::string& section) {
    const std::set<std::string> eos{"NC", "COMPNAME", "TCRIT", "PCRIT", "VCRIT", "AC", "MW", "BIN"};
    const std::set<std::string> kv{"CMM", "KV1", "KV4",   "KV5",   "MOLDEN", "MASSDEN",
                                   "CP",  "CT1", "AVISC", "BVISC", "CPL1",   "CPG1",
                                   "HVR", "EV",  "AVG",   "BVG",   "PRSR",   "TEMR"};
    const std::set<std::string> dual{"SIGMA", "DIFRAC", "GRAVDR"};
    if (eos.count(name) != 0) return name == "NC" ? "*MODEL *PR\n" : "*MODEL *PR\n*NC 3\n";
    if (kv.count(name) != 0) return "*MODEL *KVTHERMAL 3 3 2 1\n*COMPNAME 'W' 'H' 'L'\n";
    if (dual.count(name) != 0) return "*DUALPOR\n";
    if (name == "PERMJ" || name == "PERMK") return "*PERMI *CON 100.0\n";
    if (name == "GCWETTAB") return "";
    if (name == "PERF") return "*DATE 2025 1 1\n*WELL 'P1'\n*GEOMETRY *K 0.25 0.37 1.0 0.0\n";
    if (name == "ALTER") return "*DATE 2025 1 1\n*WELL 'P1'\n*PRODUCER 'P1'\n*OPERATE *MIN *BHP 1000.0\n";
    if (section == "RUN" && name != "DATE" && name != "WELL")
        return "*DATE 2025 1 1\n*WELL 'P1'\n*WELL 'I1'\n*INJECTOR 'I1'\n*INCOMP *WATER\n";
    return "";
}

}  // namespace

// The example of every described row reads in its section as the row says, so inserting it from the
// deck editor's catalogue gives a deck the reader takes.
TEST(KeywordRows, EveryDescribedExampleReads) {
    for (std::size_t i = 0; i < zan::deckread::describedKeywordCount(); ++i) {
        const KeywordRow& row = keywordRows()[i];
        const Section s = sectionNamed(row.section);
        if (s == zan::deckread::kBeforeSections || std::string(row.name) == "STOP") continue;
        SCOPED_TRACE(row.name);
        auto r = zan::testing::readerFor(contextOf(row.name, row.section) + row.example, 10, 10, 3);
        if (std::string(row.name).starts_with("MFRAC"))
            r->caseSpec.fluid.modelKind = zan::ModelFamily::KvThermal;
        if (std::string(row.name) == "GCWETTAB") r->caseSpec.fluid.geochem.enabled = true;
        EXPECT_EQ(zan::testing::deckErrorOf([&] { zan::testing::feedSection(*r, s); }), "no error");
        EXPECT_TRUE(r->atEnd());
    }
}

// Every described row says what follows the keyword ("none" when nothing does), and its dimension
// is one of the quantities the unit systems convert, or empty.
TEST(KeywordRows, ItemsAndDimensionsAreGiven) {
    const std::set<std::string> dimensions{"",
                                           "length",
                                           "pressure",
                                           "permeability",
                                           "compressibility",
                                           "shape factor",
                                           "thermal conductivity",
                                           "temperature",
                                           "density",
                                           "viscosity",
                                           "molar volume",
                                           "molar mass",
                                           "diffusivity",
                                           "molar concentration",
                                           "thermal expansion",
                                           "molar heat capacity",
                                           "interfacial tension",
                                           "time"};
    for (std::size_t i = 0; i < zan::deckread::describedKeywordCount(); ++i) {
        const KeywordRow& row = keywordRows()[i];
        SCOPED_TRACE(row.name);
        EXPECT_STRNE(row.items, "");
        EXPECT_EQ(dimensions.count(row.dimension), 1u) << row.dimension;
    }
}

// The described rows are the tables' described entries, each at the place its entry gives: the
// section keywords, the titles and units, then the sections' rows, *STOP last of them. A row's texts
// are its entry's own.
TEST(KeywordRows, DescribedRowsStandAtTheirEntriesPlaces) {
    std::vector<const zan::deckread::KeywordEntry*> entries;
    for (const Section s : zan::deckread::kDataSections)
        for (const auto* table : zan::deckread::sectionTables(s))
            for (const auto& entry : *table) entries.push_back(&entry);
    for (const auto* table : zan::deckread::componentTables())
        for (const auto& entry : *table) entries.push_back(&entry);
    for (const auto& entry : zan::deckread::gridKindWords()) entries.push_back(&entry);
    for (const auto& keyword : zan::deckread::loopKeywordTable()) entries.push_back(&keyword.row);
    for (std::size_t i = 0; i < zan::deckread::describedKeywordCount(); ++i) {
        const KeywordRow& row = keywordRows()[i];
        SCOPED_TRACE(row.name);
        const zan::deckread::KeywordEntry* own = nullptr;
        for (const auto* entry : entries)
            if (entry->name == row.name && entry->help == row.help) own = entry;
        ASSERT_NE(own, nullptr);
        EXPECT_EQ(own->place, static_cast<int>(i) + 1);
        EXPECT_EQ(own->example, row.example);
    }
    const std::vector<std::string> first{"GRID",      "MODEL", "ROCKFLUID", "INITIAL",
                                         "NUMERICAL", "RUN",   "TITLE1",    "INUNIT"};
    for (std::size_t i = 0; i < first.size(); ++i) EXPECT_EQ(std::string(keywordRows()[i].name), first[i]);
    EXPECT_EQ(std::string(keywordRows()[zan::deckread::describedKeywordCount() - 1].name), "STOP");
    EXPECT_EQ(std::string(keywordRows()[16].name), "PERMI");
}

namespace {

using zan::deckread::OutlineRole;
using zan::deckread::ValueLayout;

// The names of the rows that have `fact`.
template <typename Fact>
std::set<std::string> rowsWith(Fact fact) {
    std::set<std::string> names;
    for (const KeywordRow& row : keywordRows())
        if (fact(row)) names.insert(row.name);
    return names;
}

}  // namespace

// The columns the designer, the deck editor and the unit switch read: each answers exactly the
// keywords those callers listed by themselves before.
TEST(KeywordRows, FactColumnsAnswerWhatTheCallersListed) {
    const struct {
        const char* fact;
        std::set<std::string> (*names)();
        std::set<std::string> expected;
    } cases[] = {
        {"cell array",
         [] { return rowsWith([](const KeywordRow& r) { return r.layout == ValueLayout::CellArray; }); },
         {"DI",      "DJ",    "DK",     "POR",    "NETGROSS", "NETPAY", "NULL",          "TRANSI",  "TRANSJ",
          "TRANSK",  "RTYPE", "PTYPE",  "PERMI",  "PERMJ",    "PERMK",  "THCONR",        "THCONSF", "HEATCR",
          "HEATCRT", "SIGMA", "DIFRAC", "DJFRAC", "DKFRAC",   "DZMTRX", "PINCHOUTARRAY", "SURFNUM", "PB",
          "PRES",    "SW",    "SO",     "RSW",    "SG"}},
        {"component's cell array",
         [] { return rowsWith([](const KeywordRow& r) { return r.layout == ValueLayout::NamedCellArray; }); },
         {"MFRAC_OIL", "MFRAC_GAS", "ZGLOBALC"}},
        {"line records",
         [] { return rowsWith([](const KeywordRow& r) { return r.layout == ValueLayout::LineRecords; }); },
         {"TCRIT",   "PCRIT",   "VCRIT",    "AC",       "MW",        "VSHIFT",   "OMEGA",
          "OMEGB",   "CMM",     "KV1",      "KV2",      "KV3",       "KV4",      "KV5",
          "MOLDEN",  "MASSDEN", "CP",       "CT1",      "CT2",       "CPT",      "AVISC",
          "BVISC",   "CPL1",    "CPL2",     "CPL3",     "CPL4",      "CPL5",     "CPG1",
          "CPG2",    "CPG3",    "CPG4",     "CPG5",     "HVR",       "EV",       "HVAPR",
          "AVG",     "BVG",     "COMPNAME", "PLYROCK",  "HLOSSPROP", "NORM",     "DIFFUSION",
          "VISCREF", "WATDENT", "OILDENT",  "MEORINIT", "MEORBP",    "MEORSALT", "BIN"}},
        {"outline",
         [] { return rowsWith([](const KeywordRow& r) { return r.outline != OutlineRole::None; }); },
         {"TITLE1",  "INUNIT",   "CART",     "VARI",     "CORNER",     "RADIAL",  "POR",        "PERMI",
          "PERMJ",   "PERMK",    "DUALPOR",  "DUALPERM", "THERMAL",    "POLYMER", "SURFACTANT", "ALKALINE",
          "GEOCHEM", "MEOR",     "RPT",      "VERTICAL", "USER_INPUT", "DTMAX",   "DATE",       "TIME",
          "WELL",    "INJECTOR", "PRODUCER", "STOP",     "INCLUDE"}},
        {"whole line",
         [] { return rowsWith([](const KeywordRow& r) { return r.outline == OutlineRole::WholeLine; }); },
         {"TIME", "DATE", "WELL", "TITLE1", "INCLUDE"}},
        {"unitless",
         [] { return rowsWith([](const KeywordRow& r) { return r.unitless; }); },
         {"RTYPE",    "PTYPE",         "SURFNUM",   "NULL",     "TRANSI",   "TRANSJ",    "TRANSK",
          "NETPAY",   "PINCHOUTARRAY", "KROIL",     "SHAPE",    "GRAVDR",   "SIGMAPERM", "ACTCO2S",
          "THCO2MIX", "VSHIFT",        "OMEGA",     "OMEGB",    "VISCOR",   "RESULTS",   "TITLE2",
          "TITLE3",   "CASEID",        "WPRN",      "OUTPRN",   "WSRF",     "OUTSRF",    "WRST",
          "REWIND",   "OUTUNIT",       "DIARY",     "XWEL",     "ZWEL",     "LINTOL",    "MINCYC",
          "RELAXCNV", "RELAXRECOVER",  "BACKTRACK", "MAXSTEPS", "CONVERGE", "MONITOR",   "MEOR",
          "MEORKIN",  "MEORPROD",      "MEORATT",   "MEORPLUG", "MEORIFT",  "MEORCDC",   "MEORLOWIFT",
          "MEORADS",  "MEORNUTADS",    "MEORBP",    "MEORTEMP", "MEORSALT", "MEORINHIB", "MEORMAINT",
          "MEORWET",  "MEORINIT",      "WMEOR"}},
        {"rock-fluid section wide",
         [] { return rowsWith([](const KeywordRow& r) { return r.sectionWide; }); },
         {"KROIL", "RTYPE", "SURFNUM", "GCWETTAB", "ROCKFLUID"}},
        {"on the current wells",
         [] { return rowsWith([](const KeywordRow& r) { return r.onCurrentWells; }); },
         {"INCOMP", "OPERATE", "TINJW", "QUAL", "INJMOB"}},
        {"well attribute",
         [] { return rowsWith([](const KeywordRow& r) { return r.wellAttribute; }); },
         {"WPOLYMER", "WSURFACT", "WALKALIN", "GCINJSOL", "BHPDEPTH", "WMEOR"}},
        {"ECLIPSE PVT table",
         [] { return rowsWith([](const KeywordRow& r) { return r.eclipsePvtTable; }); },
         {"PVTO", "PVDG", "PVTG"}},
        {"places the grid in depth",
         [] { return rowsWith([](const KeywordRow& r) { return r.gridDepth; }); },
         {"DTOP", "DEPTH"}},
    };
    for (const auto& c : cases) EXPECT_EQ(c.names(), c.expected) << c.fact;
}

// The queries answer by the keyword's row; a word the reader does not know has none of the facts.
TEST(KeywordRows, QueriesByName) {
    const struct {
        const char* name;
        const char* section;
        bool array;
        bool wholeLine;
        bool outline;
        bool unitless;
    } cases[] = {
        {"POR", "GRID", true, false, true, false},
        {"MFRAC_OIL", "INITIAL", true, false, false, false},
        {"DATE", "RUN", false, true, true, false},
        {"WELL", "RUN", false, true, true, false},
        {"CPOR", "GRID", false, false, false, false},
        {"RTYPE", "GRID", true, false, false, true},
        {"DTMAX", "NUMERICAL", false, false, true, false},
        {"GEOMECH", "other", false, false, false, false},
        {"NOSUCHWORD", "", false, false, false, false},
        {"por", "", false, false, false, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(zan::deckread::keywordSection(c.name), c.section) << c.name;
        EXPECT_EQ(zan::deckread::isArrayKeyword(c.name), c.array) << c.name;
        EXPECT_EQ(zan::deckread::takesWholeLine(c.name), c.wholeLine) << c.name;
        EXPECT_EQ(zan::deckread::inOutline(c.name), c.outline) << c.name;
        EXPECT_EQ(zan::deckread::isUnitless(c.name), c.unitless) << c.name;
        const KeywordRow* row = zan::deckread::keywordRow(c.name);
        EXPECT_EQ(row != nullptr, c.section[0] != '\0') << c.name;
        if (row != nullptr) {
            EXPECT_STREQ(row->name, c.name);
        }
    }
    EXPECT_EQ(zan::deckread::valueLayout("KV1"), ValueLayout::LineRecords);
    EXPECT_EQ(zan::deckread::valueLayout("DTMAX"), ValueLayout::Plain);
}
