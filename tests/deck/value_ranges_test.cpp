// Absurd values, over-long value lists and over-long words in the example decks: each is refused at
// its own line with a short message, and the unedited decks read.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "core/deck_error.hpp"
#include "deck/reader.hpp"
#include "deck/tokenizer.hpp"
#include "deck/value_ranges.hpp"
#include "support/run_program.hpp"
#include "support/scratch_folder.hpp"
#include "translate/ecl_test_decks.hpp"

namespace value_ranges_test {

using zan::DeckError;
using zan::deckread::Reader;
using zan::deckread::Token;
using zan::deckread::Tokenizer;

// The example's path: read under it, its includes are found beside it.
std::string examplePath(const std::string& name) {
    // Each example sits in a folder of its own name, so "spe1" gives examples/spe1/spe1.dat under
    // ZAN_SOURCE_DIR. The path is absolute or relative just as that macro is, and it doubles as
    // the label that starts the expected messages.
    return std::string(ZAN_SOURCE_DIR) + "/examples/" + name + "/" + name + ".dat";
}

// Reads the whole deck into memory so a test can edit it without touching the file on disk. A file
// that does not open gives an empty string rather than an error here; the edit tests then fail
// when their search for the text to replace finds nothing.
std::string exampleText(const std::string& name) {
    std::ifstream in(examplePath(name));
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// The reader's message for the deck text, or "no error".
std::string messageOf(const std::string& label, const std::string& text) {
    // Lexing and reading share one try block, so a DeckError from either stage comes back as a
    // message. An exception of another type is not caught and fails the calling test, which keeps
    // a stray standard-library error from passing as a refusal.
    try {
        std::vector<Token> tokens;
        // With the text passed in, the label is not opened as a file: it names the source in
        // messages and gives the folder against which include names are resolved. An edited deck
        // can therefore keep the path of the example it came from.
        Tokenizer::tokenize(tokens, label, &text);
        Reader reader(std::move(tokens));
        reader.read(label);
    } catch (const DeckError& e) {
        return e.what();
    }
    return "no error";
}

// One replacement in one example deck. The values are kept as text because the reader quotes many
// of them as they were written, and 1e20 and 1E20 would then give different messages.
struct Edit {
    const char* label;
    const char* example;
    std::string from;  // written once in the example
    std::string to;
    // Compared as a prefix, so a row may stop before the bounds and units when it only needs to
    // fix the keyword, the value and the quantity.
    std::string expected;  // the message after "<example>.dat:<line of the edit>: "
};

// Each edit, made once in its example, is refused with its message at the edited line.
void expectEachAtItsLine(const std::vector<Edit>& edits) {
    // The example is loaded again for each edit, so edits never add up. A failed ASSERT returns
    // from this helper and skips the remaining edits of the list, while a failed EXPECT on the
    // message lets the loop go on.
    for (const Edit& e : edits) {
        SCOPED_TRACE(e.label);
        std::string text = exampleText(e.example);
        const std::size_t at = text.find(e.from);
        ASSERT_NE(at, std::string::npos);
        // A second match would make the edit ambiguous: the replaced place might not be the one
        // the row is about. If an example deck gains another copy of the text, the row needs a
        // longer `from`.
        ASSERT_EQ(text.find(e.from, at + 1), std::string::npos);
        text.replace(at, e.from.size(), e.to);
        const std::string line = std::to_string(1 + std::count(text.begin(), text.begin() + at, '\n'));
        const std::string label = examplePath(e.example);
        const std::string message = messageOf(label, text);
        // rfind with start position 0 can match only at the front, which makes this a starts-with
        // test. The label and line are part of the prefix, so the right message at the wrong line
        // still fails.
        EXPECT_EQ(message.rfind(label + ":" + line + ": " + e.expected, 0), 0U) << message;
    }
}

TEST(ValueRanges, AbsurdValuesAreRefusedAtTheirLine) {
    // Two message forms appear here. A single number is quoted as written ('9.2e18'), while a grid
    // property is reported as a printed number with its cell: 9.2e18 as the second of three layer
    // thicknesses becomes 9.2e+18 in cell (1, 1, 2). The *ALTER row turns 25*1500 into 24*1500 -5,
    // still 25 values, so only the range can be at fault. The last two rows test length instead:
    // 300*0.3 0.3 makes 301 values for 300 cells.
    const std::vector<Edit> edits = {
        {"a perforation factor of 9.2e18", "spe1", "  10 10 3 1.0", "  10 10 3 9.2e18",
         "*PERF: value '9.2e18' lies outside the physical range of the perforation factor ff, 0 to 1000 "
         "1"},
        {"*CPOR 1e20", "spe1", "*CPOR 3.0E-6", "*CPOR 1e20",
         "*CPOR: value '1e20' lies outside the physical range of the rock compressibility, 0 to 1e-05 1/Pa"},
        {"*THCONR 1e20", "hot_water", "*THCONR *CON 172.8", "*THCONR *CON 1e20",
         "*THCONR: value 1e+20 in cell (1, 1, 1) lies outside the physical range of the rock thermal "
         "conductivity, 0 to 1000 W/(m K)"},
        {"a *WMEOR value of -2147483649", "meor", "*WMEOR 'INJ' 0.5 10.0", "*WMEOR 'INJ' 0.5 -2147483649",
         "*WMEOR: value '-2147483649' lies outside the physical range of the injected MEOR concentration"},
        {"an oil rate of 1e20 stb/d", "spe1", "*OPERATE *MAX *STO 20000", "*OPERATE *MAX *STO 1e20",
         "*OPERATE: value '1e20' lies outside the physical range of the well rate limit"},
        {"an *ALTER rate of -5 after a repeat", "spe9", "*ALTER 'PRODU*' 25*1500",
         "*ALTER 'PRODU*' 24*1500 -5",
         "*ALTER: value '-5' lies outside the physical range of the well rate limit"},
        {"a layer of 9.2e18 ft", "spe5", "*DK *KVAR 20 30 50", "*DK *KVAR 20 9.2e18 50",
         "*DK: value 9.2e+18 in cell (1, 1, 2) lies outside the physical range of the cell size"},
        {"a water formation volume factor of 0", "polymer", "*BWI 1.0", "*BWI 0",
         "*BWI: value '0' lies outside the physical range of the water formation volume factor"},
        {"a water viscosity of 0", "meor", "*VWI 1.0", "*VWI 0",
         "*VWI: value '0' lies outside the physical range of the water viscosity"},
        {"a largest step of 1e-300 days", "kvalue_thermal", "*DTMAX 2", "*DTMAX 1e-300",
         "*DTMAX: value '1e-300' lies outside the physical range of the largest time step, 0.864 to 8.64e+10 "
         "s "
         "(1e-05 to 1e+06 in the deck's units)"},
        {"a gas density of 9.2e18", "spe1", "*DENSITY *GAS 0.0533", "*DENSITY *GAS 9.2e18",
         "*DENSITY: value '9.2e18' lies outside the physical range of the surface density"},
        {"a water viscosibility of 2147483648", "geomechanics", "*CVW 0.0", "*CVW 2147483648",
         "*CVW: value '2147483648' lies outside the physical range of the water viscosibility"},
        {"a porosity of 1.5", "spe1", "*POR *CON 0.3", "*POR *CON 1.5",
         "*POR: value 1.5 in cell (1, 1, 1) lies outside the physical range of the porosity, 0 to 1 "
         "fraction"},
        {"a permeability of 1e12 mD", "spe1", "*PERMI *KVAR 500 50 200", "*PERMI *KVAR 1e12 50 200",
         "*PERMI: value 1e+12 in cell (1, 1, 1) lies outside the physical range of the permeability"},
        {"a well index of 1e15", "spe5", "  7 7 3 1000.0", "  7 7 3 1e15",
         "*PERF: value '1e15' lies outside the physical range of the well index (mobility-weighted)"},
        {"one layer thickness too many", "spe1", "*DK *KVAR 20 30 50", "*DK *KVAR 20 30 50 60",
         "*DK *KVAR: more than 3 values (the grid has 3 layers)"},
        {"a porosity list longer than the grid", "spe1", "*POR *CON 0.3", "*POR *ALL 300*0.3 0.3",
         "*POR *ALL: more than 300 values (the grid has 300 cells)"},
    };
    expectEachAtItsLine(edits);
}

// Values that once passed the reader and failed later without a line (a singular stiffness, a well
// index without a logarithm, an equation of state without a root, a speciation that diverged, a
// run stuck below its smallest step): each is refused at its own line.
TEST(ValueRanges, ValuesThatFailedLaterAreRefusedAtTheirLine) {
    // The *GEOMETRY rows share one `from` and change one of its four numbers at a time, so each
    // message must name the right quantity. Bounds given twice are the same limits in two units:
    // 0.001 m is 0.00328084 ft. Not each row ends in a range message: a zero *TCRIT in
    // kvalue_thermal is reported as a missing need of the component, and the last rows concern row
    // order and undefined names. Those names come back in capitals (nosuch as 'NOSUCH') because
    // the tokenizer upper-cases unquoted words.
    const std::vector<Edit> edits = {
        {"a Young's modulus of 1e-300", "geomechanics", "*GMELASTMOD *CON 1.0E6", "*GMELASTMOD *CON 1e-300",
         "*GMELASTMOD: value 1e-300 in cell (1, 1, 1) lies outside the physical range of the Young's "
         "modulus, "
         "100000 to 1e+12 Pa (100 to 1e+09 in the deck's units)"},
        {"a Poisson's ratio of 0.5", "geomechanics", "*GMPOISSON *CON 0.25", "*GMPOISSON *CON 0.5",
         "*GMPOISSON: value 0.5 in cell (1, 1, 1) lies outside the physical range of the Poisson's ratio"},
        {"a Biot coefficient of 1e300", "geomechanics", "*GMBIOT *CON 1", "*GMBIOT *CON 1e300",
         "*GMBIOT: value 1e+300 in cell (1, 1, 1) lies outside the physical range of the Biot coefficient"},
        {"a well radius of 1e300", "spe1", "*GEOMETRY *K 0.25 0.249 1.0 0.0",
         "*GEOMETRY *K 1e300 0.249 1.0 0.0",
         "*GEOMETRY: value '1e300' lies outside the physical range of the well radius, 0.001 to 10 m "
         "(0.00328084 to 32.8084 in the deck's units)"},
        {"a negative well radius", "spe1", "*GEOMETRY *K 0.25 0.249 1.0 0.0", "*GEOMETRY *K -1 0.249 1.0 0.0",
         "*GEOMETRY: value '-1' lies outside the physical range of the well radius"},
        {"a geometric factor of 1e-300", "spe1", "*GEOMETRY *K 0.25 0.249 1.0 0.0",
         "*GEOMETRY *K 0.25 1e-300 1.0 0.0",
         "*GEOMETRY: value '1e-300' lies outside the physical range of the geometric factor"},
        {"a well fraction of 1e300", "spe1", "*GEOMETRY *K 0.25 0.249 1.0 0.0",
         "*GEOMETRY *K 0.25 0.249 1e300 0.0",
         "*GEOMETRY: value '1e300' lies outside the physical range of the well fraction"},
        {"a skin of -1e300", "spe1", "*GEOMETRY *K 0.25 0.249 1.0 0.0", "*GEOMETRY *K 0.25 0.249 1.0 -1e300",
         "*GEOMETRY: value '-1e300' lies outside the physical range of the skin factor"},
        {"a reference depth of 1e300", "spe1", "*REFDEPTH 8400", "*REFDEPTH 1e300",
         "*REFDEPTH: value '1e300' lies outside the physical range of the reference depth"},
        {"a gas-oil contact of 1e300", "spe1", "*DGOC 8300", "*DGOC 1e300",
         "*DGOC: value '1e300' lies outside the physical range of the contact depth"},
        {"a reference pressure of 1e300", "spe1", "*REFPRES 4800", "*REFPRES 1e300",
         "*REFPRES: value '1e300' lies outside the physical range of the reference pressure"},
        {"a water reference pressure of 1e300", "spe1", "*REFPW 4017.55", "*REFPW 1e300",
         "*REFPW: value '1e300' lies outside the physical range of the water reference pressure"},
        {"a critical pressure of 1e-300", "spe5", "*PCRIT 45.4", "*PCRIT 1e-300",
         "*PCRIT: value '1e-300' lies outside the physical range of the critical pressure, 10000 to 1e+09 Pa "
         "(0.0986923 to 9869.23 in the deck's units)"},
        {"a critical temperature of 0", "spe5", "*TCRIT 190.5555556", "*TCRIT 0",
         "*TCRIT: value '0' lies outside the physical range of the critical temperature"},
        {"a third critical volume of -1", "spe5", "*VCRIT 0.099 0.203 0.370", "*VCRIT 0.099 0.203 -1",
         "*VCRIT: value '-1' lies outside the physical range of the critical volume"},
        {"an acentric factor of 1e300", "spe5", "*AC 0.013", "*AC 1e300",
         "*AC: value '1e300' lies outside the physical range of the acentric factor"},
        {"a molar mass of 1e-300", "spe5", "*MW 16.04", "*MW 1e-300",
         "*MW: value '1e-300' lies outside the physical range of the molar mass"},
        {"a K-value critical temperature of 1e300", "kvalue_thermal", "*TCRIT 374", "*TCRIT 1e300",
         "*TCRIT: value '1e300' lies outside the physical range of the critical temperature"},
        {"a K-value critical temperature of 0", "kvalue_thermal", "*TCRIT 374", "*TCRIT 0",
         "component 'WATER' needs *TCRIT (heat of vaporisation)"},
        {"a solution temperature of 1e300", "calcite_column", "*GCSOLUTION inj 25 2.7",
         "*GCSOLUTION inj 1e300 2.7",
         "*GCSOLUTION: value '1e300' lies outside the physical range of the solution temperature"},
        {"a pH of 1e300", "calcite_column", "*GCSOLUTION inj 25 2.7", "*GCSOLUTION inj 25 1e300",
         "*GCSOLUTION: value '1e300' lies outside the physical range of the pH"},
        {"a negative concentration", "calcite_column", "Na 0.01 Cl 0.012", "Na 0.01 Cl -1",
         "*GCSOLUTION: value '-1' lies outside the physical range of the solution concentration"},
        {"a mineral amount of 1e300", "calcite_column", "*GCMINERAL Calcite 10", "*GCMINERAL Calcite 1e300",
         "*GCMINERAL: value '1e300' lies outside the physical range of the mineral amount"},
        {"a porosity reference pressure of -1e300", "surfactant_alkaline", "*PRPOR 20000", "*PRPOR -1e300",
         "*PRPOR: value '-1e300' lies outside the physical range of the porosity reference pressure"},
        {"a negative injected surfactant concentration", "surfactant_alkaline", "*WSURFACT 'INJ' 0.0",
         "*WSURFACT 'INJ' -1",
         "*WSURFACT: value '-1' lies outside the physical range of the injected surfactant concentration"},
        {"shear rows with falling velocities", "polymer", "    1e-4  0.5", "    1e-7  0.5",
         "*PLYSHLOG: velocities must be > 0 and increase"},
        {"an injected solution no *GCSOLUTION defines", "calcite_column", "*GCINJSOL 'INJ' inj",
         "*GCINJSOL 'INJ' nosuch", "*GCINJSOL: solution 'NOSUCH' is not defined by a *GCSOLUTION"},
        {"an initial solution no *GCSOLUTION defines", "calcite_column", "*GCINITSOL fw", "*GCINITSOL sea",
         "*GCINITSOL: solution 'SEA' is not defined by a *GCSOLUTION"},
        {"a mineral that is no phase", "calcite_column", "*GCMINERAL Calcite 10", "*GCMINERAL Dolomite 10",
         "*GCMINERAL 'DOLOMITE' is not an equilibrium phase (*GCEQPHASES) or a kinetic mineral (*GCKINETIC)"},
    };
    expectEachAtItsLine(edits);
}

TEST(ValueRanges, UneditedExamplesRead) {
    // The control for the edit tests: the list holds every example they change, so a refusal there
    // comes from the edit and not from the deck. An example newly used by an edit belongs here
    // too.
    for (const char* example :
         {"spe1", "spe5", "spe9", "hot_water", "meor", "geomechanics", "kvalue_thermal", "calcite_column",
          "aquifer", "co2_storage", "polymer", "steam", "stars_type", "surfactant_alkaline"}) {
        SCOPED_TRACE(example);
        // The real path is the label, so includes are found beside the example although the text
        // itself comes from memory.
        EXPECT_EQ(messageOf(examplePath(example), exampleText(example)), "no error");
    }
}

TEST(ValueRanges, RowsAreWideAndExplained) {
    for (const auto& row : zan::deckread::valueRanges()) {
        SCOPED_TRACE(std::string(row.keyword));
        // A strict comparison rejects a row with equal or swapped bounds, and also one with a NaN
        // bound, since any comparison with NaN is false.
        EXPECT_LT(row.lower, row.upper);
        EXPECT_FALSE(row.quantity.empty());
        EXPECT_FALSE(row.unit.empty());
        EXPECT_FALSE(row.reason.empty());
    }
    // Bounds are stored in SI units: 1e-2 per kPa divided by 1000 Pa per kPa is 1e-5 per Pa, the
    // upper limit shown in the *CPOR message above. EXPECT_EQ on doubles is exact, so a bound that
    // differs in its last bit fails.
    EXPECT_EQ(zan::deckread::valueRange("CPOR").upper, 1e-5);  // 1e-2 1/kPa
    EXPECT_EQ(zan::deckread::valueRange("THCONR").upper, 1e3);
}

// The table in the folder's README states every row with its bounds and unit.
TEST(ValueRanges, ReadmeTableIsTheReadersTable) {
    // If the README does not open, no rows are collected and the first lookup below fails, so a
    // moved file cannot pass unnoticed.
    std::ifstream in(std::string(ZAN_SOURCE_DIR) + "/src/deck/README.md");
    std::vector<std::vector<std::string>> cells;
    for (std::string line; std::getline(in, line);) {
        // Only lines that start with a bar and a blank are taken as table rows, which drops prose
        // and a separator line written as |---|. Rows of other tables in the README are collected
        // as well; they do no harm unless their first cell equals a keyword and they come earlier.
        if (line.rfind("| ", 0) != 0) continue;
        std::vector<std::string> row;
        // Dropping the leading bar makes index 0 the first column. The closing bar adds no empty
        // cell, because getline finds nothing after it: "| A | B |" gives the two cells A and B
        // once the blanks around them are trimmed.
        std::istringstream parts(line.substr(1));
        for (std::string cell; std::getline(parts, cell, '|');)
            row.push_back(cell.substr(cell.find_first_not_of(' '),
                                      cell.find_last_not_of(' ') - cell.find_first_not_of(' ') + 1));
        cells.push_back(row);
    }
    // The comparison runs from the reader's table to the README. A new or changed range needs its
    // README row updated, but a README row whose keyword the reader no longer has is not noticed
    // here.
    for (const auto& range : zan::deckread::valueRanges()) {
        SCOPED_TRACE(std::string(range.keyword));
        const auto row = std::find_if(cells.begin(), cells.end(),
                                      [&](const auto& r) { return !r.empty() && r[0] == range.keyword; });
        ASSERT_NE(row, cells.end());
        // Guards the indexing below, which reads up to column 5. Column 1 is not compared.
        ASSERT_GE(row->size(), 6U);
        EXPECT_EQ((*row)[2], range.quantity);
        // The README number is parsed and compared exactly, so its spelling is free (1e-05 or
        // 0.00001) but a rounded bound fails. stod stops at the first character that is not part
        // of the number and throws when the cell does not start with one.
        EXPECT_EQ(std::stod((*row)[3]), range.lower);
        EXPECT_EQ(std::stod((*row)[4]), range.upper);
        EXPECT_EQ((*row)[5], range.unit);
    }
}

// One formation-volume-factor or viscosity column of a PVT table: `from`, written once in the deck,
// becomes `row` with '@' replaced by the value; `valid` keeps the deck good, `negative` is refused.
struct PvtColumn {
    const char* label;
    const char* deck;  // an example, or of the translated cases the ECLIPSE deck's form
    std::string from;
    std::string row;
    // Both values are strings because the message quotes them as they stand in the deck: "-2" must
    // come back as '-2', not as -2.00.
    const char* valid;
    const char* negative;
    const char* keyword;   // the native keyword the message names
    const char* quantity;  // "oil viscosity"
};

// The line is kept as text, ready to be joined into the expected message; it is empty when the
// edit could not be made.
struct EditedDeck {
    std::string text;
    std::string line;  // of the value
};

// Puts `value` in place of the '@' of c.row and the finished row in place of c.from. The checks
// are EXPECT and not ASSERT because ASSERT returns without a value, which a function returning a
// deck cannot do.
EditedDeck withValue(std::string text, const PvtColumn& c, const std::string& value) {
    const std::size_t at = text.find(c.from);
    EXPECT_NE(at, std::string::npos) << c.from;
    EXPECT_EQ(text.find(c.from, at + 1), std::string::npos) << c.from;
    // Without this return, replace would throw std::out_of_range at npos. The empty line number
    // then makes the caller's message check fail too.
    if (at == std::string::npos) return {text, ""};
    std::string row = c.row;
    // Each row must hold one '@': only the first is replaced, and without one the replace below
    // throws.
    const std::size_t mark = row.find('@');
    row.replace(mark, 1, value);
    text.replace(at, c.from.size(), row);
    // Counts up to the value itself and not only to the start of the row, since a row may span
    // several lines. In the *PVT *BG case two line ends stand before the '@', so the value is two
    // lines below the place where `from` began. `at + mark` still points at the value after both
    // replacements, as nothing before it has changed.
    return {text, std::to_string(1 + std::count(text.begin(), text.begin() + at + mark, '\n'))};
}

// The wording of the native reader, without the bounds that follow it. The ECLIPSE decks further
// down are refused with a different sentence, so they do not use this helper.
std::string rangeMessage(const PvtColumn& c, const std::string& value) {
    return std::string("*") + c.keyword + ": value '" + value + "' lies outside the physical range of the " +
           c.quantity;
}

// Every formation-volume-factor and viscosity column of *PVT (both gas columns), *PVTO (saturated and
// undersaturated), *PVDG and *PVTG: zero and a negative value are refused at the value's row.
TEST(ValueRanges, PvtVolumeFactorsAndViscositiesAreRefusedAtTheirRow) {
    // These rows must match the example decks blank for blank, or withValue finds nothing to
    // replace.
    const std::string pvtRow = "    10000   0    1.0120   80    2.00   0.015";
    // Starts at the *PVT line because the gas column changes its meaning with *BG: a valid
    // expansion factor of 80 becomes a valid volume factor of 0.0125, which is 1/80. The keyword
    // line and the row therefore have to change together.
    const std::string bgHead = "*PVT\n**  p       Rs   Bo       ...  visc  ...\n" + pvtRow;
    const std::string pvtoRow = "       1   14.7   1.0620   1.0400 /";
    const std::string underRow = "         9014.7   1.5790   0.7400 /";
    const std::string pvdgRow = "    14.7      6.000024    0.0080";
    // Most entries replace one number of an existing row. The *PVTG ones instead insert a whole
    // small table before the deck's own *PVDG, which stays in place after it.
    const std::vector<PvtColumn> columns = {
        {"*PVT bo", "aquifer", pvtRow, "    10000   0    @   80    2.00   0.015", "1.0120", "-1.012", "PVT",
         "oil formation volume factor"},
        {"*PVT eg", "aquifer", pvtRow, "    10000   0    1.0120   @    2.00   0.015", "80", "-80", "PVT",
         "gas expansion factor"},
        {"*PVT *BG bg", "aquifer", bgHead,
         "*PVT *BG\n**  p       Rs   Bo       ...  visc  ...\n    10000   0    1.0120   @    2.00   0.015",
         "0.0125", "-0.0125", "PVT", "gas formation volume factor"},
        {"*PVT viso", "aquifer", pvtRow, "    10000   0    1.0120   80    @   0.015", "2.00", "-2", "PVT",
         "oil viscosity"},
        {"*PVT visg", "aquifer", pvtRow, "    10000   0    1.0120   80    2.00   @", "0.015", "-0.015", "PVT",
         "gas viscosity"},
        {"*PVTO saturated bo", "spe1", pvtoRow, "       1   14.7   @   1.0400 /", "1.0620", "-1.062", "PVTO",
         "oil formation volume factor"},
        {"*PVTO saturated visc", "spe1", pvtoRow, "       1   14.7   1.0620   @ /", "1.0400", "-1.04", "PVTO",
         "oil viscosity"},
        {"*PVTO undersaturated bo", "spe1", underRow, "         9014.7   @   0.7400 /", "1.5790", "-1.579",
         "PVTO", "oil formation volume factor"},
        {"*PVTO undersaturated visc", "spe1", underRow, "         9014.7   1.5790   @ /", "0.7400", "-0.74",
         "PVTO", "oil viscosity"},
        {"*PVDG eg", "spe1", pvdgRow, "    14.7      @    0.0080", "6.000024", "-6", "PVDG",
         "gas expansion factor"},
        {"*PVDG visg", "spe1", pvdgRow, "    14.7      6.000024    @", "0.0080", "-0.008", "PVDG",
         "gas viscosity"},
        {"*PVTG bg", "spe1", "*PVDG\n",
         "*PVTG\n  14.7 0 @ 0.008 /\n  9014.7 0.0001 0.386 0.047 0 0.387 0.047 /\n/\n*PVDG\n", "166.666",
         "-166.666", "PVTG", "gas formation volume factor"},
        {"*PVTG visc", "spe1", "*PVDG\n",
         "*PVTG\n  14.7 0 166.666 0.008 /\n  9014.7 0.0001 0.386 0.047 0 0.387 @ /\n/\n*PVDG\n", "0.047",
         "-0.047", "PVTG", "gas viscosity"},
    };
    for (const PvtColumn& c : columns) {
        SCOPED_TRACE(c.label);
        const std::string label = examplePath(c.deck);
        // The valid value must read first. For a row that only swaps a number this gives the
        // example back unchanged; for the *BG and *PVTG forms it proves that the rewritten table
        // is good, so the refusals below come from the value alone.
        EXPECT_EQ(messageOf(label, withValue(exampleText(c.deck), c, c.valid).text), "no error");
        // Zero is tested apart from the negative value because a check written as "less than zero"
        // would let it through.
        for (const std::string& value : {std::string("0"), std::string(c.negative)}) {
            const EditedDeck edited = withValue(exampleText(c.deck), c, value);
            const std::string message = messageOf(label, edited.text);
            EXPECT_EQ(message.rfind(label + ":" + edited.line + ": " + rangeMessage(c, value), 0), 0U)
                << message;
        }
    }
}

// A FIELD black-oil ECLIPSE deck of 2 x 2 x 1 cells and one producer; `runspec` ends with the phases.
std::string eclipseDeck(const std::string& runspec, const std::string& fluid) {
    // The grid has 2 x 2 x 1 = 4 cells, which is why each property is written as 4*value.
    // Everything between the GRID arrays and SCHEDULE comes from `fluid`. In the well records a
    // bare 1* or 4* is no repeat but skips items and leaves them at their defaults, so the 1000
    // after 4* is the bottom-hole pressure limit of the producer.
    return "RUNSPEC\nDIMENS\n 2 2 1 /\n" + runspec +
           "FIELD\nSTART\n 1 'JAN' 2015 /\n"
           "GRID\nDX\n 4*100 /\nDY\n 4*100 /\nDZ\n 4*50 /\nTOPS\n 4*8325 /\nPORO\n 4*0.3 /\n"
           "PERMX\n 4*200 /\nPERMY\n 4*200 /\nPERMZ\n 4*20 /\n" +
           fluid +
           "SCHEDULE\nWELSPECS\n 'P1' 'G1' 1 1 8400 'OIL' /\n/\n"
           "COMPDAT\n 'P1' 1 1 1 1 'OPEN' 1* 1* 0.5 /\n/\n"
           "WCONPROD\n 'P1' 'OPEN' 'ORAT' 100 4* 1000 /\n/\nTSTEP\n 10 /\n";
}

// The ECLIPSE decks of the translated cases, by form: live oil and dry gas, dead oil (PVDO or
// PVCDO) with free gas, and live oil with wet gas (PVTG).
std::string eclipseForm(const std::string& form) {
    using zan::testing::edited;
    // The other forms are made by swapping tables of this shared fluid. The pvto and pvdg texts
    // below are what gets swapped out, so they must follow any change to it.
    const std::string fluid = zan::testing::kEclBlackOilFluid;
    const std::string pvto =
        "PVTO\n0.001 14.7   1.062 1.04 /\n1.618 5014.7 1.827 0.449\n      9014.7 1.737 0.631 /\n/\n";
    const std::string pvdg = "PVDG\n14.7   166.666 0.008\n9014.7 0.386   0.047 /\n";
    // Dead oil carries no dissolved gas, so this form and PVCDO leave DISGAS out of the phases
    // along with swapping the PVTO table.
    if (form == "PVDO")
        return eclipseDeck("OIL\nWATER\nGAS\n",
                           edited(fluid, pvto, "PVDO\n14.7 1.062 1.04\n9014.7 1.0 1.1 /\n"));
    if (form == "PVCDO")
        return eclipseDeck("OIL\nWATER\nGAS\n", edited(fluid, pvto, "PVCDO\n 4000 1.2 1E-5 0.8 0 /\n"));
    // Needs VAPOIL beside DISGAS and two edits, one nested in the other. The inner one moves the
    // datum from 8400 to 8300, the gas-oil contact depth given later in the same row, with its
    // pressure lowered from 4800 to 4750; the outer one swaps the dry-gas table for PVTG.
    if (form == "PVTG")
        return eclipseDeck(
            "OIL\nWATER\nGAS\nDISGAS\nVAPOIL\n",
            edited(edited(fluid, " 8400 4800 8450 0 8300 0 1 0 0 /", " 8300 4750 8450 0 8300 0 1 0 0 /"),
                   pvdg,
                   "PVTG\n14.7 0.00001 166.666 0.008\n 0 166.7 0.008 /\n"
                   "9014.7 0.00001 0.386 0.047\n 0 0.387 0.047 /\n/\n"));
    // Reached for "PVTO" and for any name not matched above, so a misspelt form gives the live-oil
    // deck; a row written for another table then fails in withValue.
    return eclipseDeck("OIL\nWATER\nGAS\nDISGAS\n", fluid);
}

// Adds nothing to the scratch-folder fixture; the class exists so that TEST_F can group the test
// under this suite name.
class ValueRangesTranslated : public zan::testing::ScratchFolderTest {};

// The same columns in ECLIPSE decks (PVTO, PVDG, PVDO, PVCDO, PVTG, PVTW): zansim --check and a run
// refuse each with exit code 2 at the source deck's line of the value, naming the ECLIPSE keyword,
// the quantity and the value as written, before a gas expansion factor (1000 / Bg) or a PVCDO row
// is computed from it; the unedited decks pass.
TEST_F(ValueRangesTranslated, PvtVolumeFactorsAndViscositiesAreRefusedWithTheirDeck) {
    // Here `deck` names a form for eclipseForm, not an example, and `keyword` the table in which
    // the value stands. The two differ for PVDG and PVTW, which are tested in the live-oil form
    // "PVTO".
    const std::vector<PvtColumn> columns = {
        {"PVTO saturated Bo", "PVTO", "0.001 14.7   1.062 1.04 /", "0.001 14.7   @ 1.04 /", "1.062", "-1.062",
         "PVTO", "oil formation volume factor"},
        {"PVTO saturated viscosity", "PVTO", "0.001 14.7   1.062 1.04 /", "0.001 14.7   1.062 @ /", "1.04",
         "-1.04", "PVTO", "oil viscosity"},
        {"PVTO undersaturated Bo", "PVTO", "      9014.7 1.737 0.631 /", "      9014.7 @ 0.631 /", "1.737",
         "-1.737", "PVTO", "oil formation volume factor"},
        {"PVTO undersaturated viscosity", "PVTO", "      9014.7 1.737 0.631 /", "      9014.7 1.737 @ /",
         "0.631", "-0.631", "PVTO", "oil viscosity"},
        {"PVDG Bg", "PVTO", "9014.7 0.386   0.047 /", "9014.7 @   0.047 /", "0.386", "-0.386", "PVDG",
         "gas formation volume factor"},
        {"PVDG viscosity", "PVTO", "9014.7 0.386   0.047 /", "9014.7 0.386   @ /", "0.047", "-0.047", "PVDG",
         "gas viscosity"},
        {"PVDO Bo", "PVDO", "9014.7 1.0 1.1 /", "9014.7 @ 1.1 /", "1.0", "-1", "PVDO",
         "oil formation volume factor"},
        {"PVDO viscosity", "PVDO", "9014.7 1.0 1.1 /", "9014.7 1.0 @ /", "1.1", "-1.1", "PVDO",
         "oil viscosity"},
        {"PVCDO Bref", "PVCDO", " 4000 1.2 1E-5 0.8 0 /", " 4000 @ 1E-5 0.8 0 /", "1.2", "-1.2", "PVCDO",
         "oil formation volume factor"},
        {"PVCDO viscosity", "PVCDO", " 4000 1.2 1E-5 0.8 0 /", " 4000 1.2 1E-5 @ 0 /", "0.8", "-0.8", "PVCDO",
         "oil viscosity"},
        {"PVTG Bg", "PVTG", "9014.7 0.00001 0.386 0.047", "9014.7 0.00001 @ 0.047", "0.386", "-0.386", "PVTG",
         "gas formation volume factor"},
        {"PVTG viscosity", "PVTG", "9014.7 0.00001 0.386 0.047", "9014.7 0.00001 0.386 @", "0.047", "-0.047",
         "PVTG", "gas viscosity"},
        {"PVTW Bw", "PVTO", " 4017.55 1.038 3.22E-6 0.318 0.0 /", " 4017.55 @ 3.22E-6 0.318 0.0 /", "1.038",
         "-1.038", "PVTW", "water formation volume factor"},
        {"PVTW viscosity", "PVTO", " 4017.55 1.038 3.22E-6 0.318 0.0 /", " 4017.55 1.038 3.22E-6 @ 0.0 /",
         "0.318", "-0.318", "PVTW", "water viscosity"},
    };
    // Writes the deck under one fixed name and runs the real program on it, so the tests cover the
    // whole path from the command line to the exit code. The fixed relative name is also what the
    // messages start with.
    const auto ran = [&](const std::string& deck, bool checkOnly) {
        file("case.DATA", deck);
        return zan::testing::runProgram(ZANSIM_PROGRAM,
                                        checkOnly ? std::vector<std::string>{"case.DATA", "--check"}
                                                  : std::vector<std::string>{"case.DATA"},
                                        folder_);
    };
    for (const PvtColumn& c : columns) {
        SCOPED_TRACE(c.label);
        // Checked with --check only: this shows that the form translates and reads before one of
        // its values is spoiled.
        const zan::testing::ProgramRun good = ran(withValue(eclipseForm(c.deck), c, c.valid).text, true);
        EXPECT_EQ(good.exitCode, 0) << good.err;
        for (const std::string& value : {std::string("0"), std::string(c.negative)}) {
            const EditedDeck edited = withValue(eclipseForm(c.deck), c, value);
            // The translated decks get their own wording, with the ECLIPSE keyword without an
            // asterisk and no range, for example "PVTO: oil viscosity '0' must be greater than
            // zero". The line is that of case.DATA, found by withValue in the ECLIPSE text.
            const std::string message = std::string("ERROR: case.DATA:") + edited.line + ": " + c.keyword +
                                        ": " + c.quantity + " '" + value + "' must be greater than zero";
            // A run is refused as --check is; one value of each column is enough to show it.
            for (const bool checkOnly :
                 value == "0" ? std::vector<bool>{true, false} : std::vector<bool>{true}) {
                // Each column costs four program runs: the valid check, zero with and without
                // --check, and the negative value with --check. The 14 columns make 56, so a new
                // column adds noticeable time.
                const zan::testing::ProgramRun run = ran(edited.text, checkOnly);
                EXPECT_EQ(run.exitCode, 2) << checkOnly;
                EXPECT_EQ(run.err.rfind(message, 0), 0U) << run.err;
                // The error has to point at the user's own deck alone; this suffix would mean that
                // the value got as far as the native deck made from it.
                EXPECT_EQ(run.err.find(" (translated deck:"), std::string::npos) << run.err;
            }
        }
    }
}

// A word of a million characters is quoted by a short excerpt, wherever it stands.
TEST(ValueRanges, LongWordsAreQuotedShort) {
    // Far longer than the 400 characters allowed for a message below, so a message that quotes the
    // word whole cannot pass.
    const std::string word(1000000, 'X');
    // The well-name row leaves `expected` empty. Searching for an empty string always succeeds, so
    // that row checks only that the deck is refused, briefly and with its label.
    const std::vector<Edit> edits = {
        {"a value", "spe1", "*CPOR 3.0E-6", "*CPOR " + word, "expected a number, found 'XXXX"},
        {"a keyword", "spe1", "*CPOR 3.0E-6", "*" + word, "keyword *XXXX"},
        {"a well name", "spe1", "*PERF *GEO 'PROD'", "*PERF *GEO '" + word + "'", ""},
    };
    for (const Edit& e : edits) {
        SCOPED_TRACE(e.label);
        std::string text = exampleText(e.example);
        const std::size_t at = text.find(e.from);
        ASSERT_NE(at, std::string::npos);
        text.replace(at, e.from.size(), e.to);
        // A short label in place of the full path keeps the length limit independent of where the
        // source tree lies.
        const std::string message = messageOf("spe1.dat", text);
        EXPECT_NE(message, "no error");
        // The failure output is cut as well, or a message that quotes the word whole would put a
        // million characters in the test log.
        EXPECT_LT(message.size(), 400U) << message.substr(0, 400);
        EXPECT_NE(message.find(e.expected), std::string::npos) << message.substr(0, 400);
        // Only the label is checked here, not the line number, unlike in expectEachAtItsLine.
        EXPECT_EQ(message.rfind("spe1.dat:", 0), 0U);
    }
}

}  // namespace value_ranges_test
