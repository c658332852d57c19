#pragma once
// Words, keywords and the working record of one CMG STARS translation. Private to the translator.
#include <cmath>
#include <cstdint>
#include <limits>
#include <map>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "translate/translation_report.hpp"

namespace zan::deckimport::cmg {

// One word of a CMG deck.
struct Token {
    std::string text;  // as written; for a quoted word, the characters between the quotes
    bool quoted = false;
    bool lineStart = false;  // first word of its deck line
    int line = 0;            // from 1
};

// One keyword of a STARS deck with the words of its line and continuation lines.
struct Keyword {
    std::string name;  // upper case, no leading star
    std::vector<Token> tokens;
    int line = 0;
};

// The word sets that steer the grouping (generated tables).
const std::set<std::string>& outputVariableNames();
const std::set<std::string>& continuationWords();
const std::set<std::string>& wellboreWords();
const std::set<std::string>& cmgKeywords();

// A list of numbers that is not a per-block array holds at most this many values, and values held
// block by block are kept for at most kMaxArrayBlocks blocks.
constexpr std::size_t kMaxListValues = 1000000;
constexpr std::size_t kMaxArrayBlocks = 10000000;

// Throws "cannot open <path>" (a device or pipe too, with "(not a regular file)"); a deck line of
// more than 1 MB or a deck of more than 1 GB is refused with its location.
std::vector<Token> tokenizeDeck(const std::string& path);
// A whole integer written as digits with an optional sign, within the int range.
bool readInteger(const std::string& text, int& value);
std::vector<Keyword> groupKeywords(const std::vector<Token>& tokens);
std::string upper(const std::string& text);
std::string stripStar(const std::string& text);
bool isNumber(const std::string& text);
bool parseNumber(const Token& token, double* value = nullptr);
std::string formatNumber(double value);
std::string joinTokens(const std::vector<Token>& tokens, std::optional<int> line);
std::string tokensText(const std::vector<Token>& tokens);
std::string allArrayText(const std::vector<double>& values);

// Viscosity data of one viscosity type.
struct ViscTypeInput {
    std::vector<double> avisc, bvisc, avg, bvg;
    std::vector<std::vector<double>> table;  // VISCTABLE rows: temperature, one value per component
};

using Table = std::vector<std::vector<double>>;

// Table rows as native text: each row one blank, then a blank before each value, then a newline.
void writeTableRows(std::ostream& out, const Table& table);

struct StarsContext {
    explicit StarsContext(std::string path) : sourcePath(std::move(path)) {}

    std::string sourcePath;
    TranslationResult result;
    std::ostringstream gridText, heatLossText, rockFluidText, initialText, runText;
    std::map<std::string, std::vector<double>> componentProperties;
    std::vector<std::string> componentNames;
    std::vector<std::int32_t> modelCounts;
    std::map<std::int32_t, ViscTypeInput> viscTypes;
    std::int32_t currentViscType = 1;
    bool viscTypeGiven = false;
    std::vector<std::string> componentLines;
    double rockHeatCapacity = -1.0;
    double rockHeatCapacitySlope = 0.0;
    double thconRock = -1.0, thconWater = -1.0, thconOil = -1.0, thconGas = -1.0, thconSolid = -1.0;
    double initialTemperature = std::numeric_limits<double>::quiet_NaN();
    bool siUnits = true;
    bool kValuesGiven = false;
    bool inRunSection = false;
    std::int32_t thconMixRule = 0;
    bool thconMixGiven = false;
    bool radialGrid = false;
    bool verticalEquilibrium = false;
    std::string unitSystem = "SI";
    std::string title;
    double dtMax = -1.0;
    std::int32_t ni = 0, nj = 0, nk = 0;
    std::ostringstream* lastArrayText = nullptr;
    std::string lastArrayName;
    std::int32_t currentRockType = 1;
    std::map<std::int32_t, Table> waterOilTables;
    std::map<std::int32_t, Table> liquidGasTables;
    std::map<std::int32_t, std::string> krTempText;
    std::ostringstream componentText, mechanismText;
    bool isothermal = false;
    bool starsChem = false;
    bool viscTableAtPres = false;
    bool oilCompositionGiven = false;  // the deck sets *MFRAC_OIL
    std::vector<std::int32_t> rockTypes{1};
    std::map<std::string, std::vector<double>> blockEndPoints;

    void report(const std::string& section, const std::string& keyword, const std::string& status,
                const std::string& note);

    // Reading of one keyword's words.
    [[noreturn]] void fail(const Keyword& keyword, const std::string& text) const;
    // Token `index` of the keyword as a whole integer, else a located error.
    int integerAt(const Keyword& keyword, std::size_t index) const;
    // A value read as a number that must be a whole integer, else a located error.
    int integerValue(const Keyword& keyword, double value) const;
    std::vector<double> readNumbers(const Keyword& keyword, std::size_t first) const;
    std::vector<double> readGridArray(const Keyword& keyword) const;
    void applyModRanges(const Keyword& keyword, std::size_t first, std::vector<double>& array,
                        const std::string& defaultOperator) const;
    Table readTable(const Keyword& keyword) const;
    std::string heaterValue(const Token& token) const;

    // Writing of the native deck.
    void writeDeck();
    void writeEndPoints(std::ostream& out);
    void writeSteamModel(std::ostream& out);
    void writeKvComponentLines(std::ostream& out);
    void writeKvInitialOil(std::ostream& out);
    double propertyValue(const std::string& keyword, std::size_t index, double fallback) const;
    std::string rockHeatCapacityText() const;
};

void readStarsKeyword(StarsContext& context, const Keyword& keyword);

}  // namespace zan::deckimport::cmg
