#pragma once
// The study translator: one pass over a study fills a Translator, from which the deck writer
// renders the native deck and the history-match writer the control file.
#include <array>
#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "zanl/text.hpp"
#include "zanl/units.hpp"
#include "zanl/value.hpp"

namespace zan::zanl {

// The section headings of a study ("geology", "fluids", ..., lower case) with the section word each
// one opens ("grid", "model", ...).
const std::map<std::string, std::string>& sectionHeadings();
bool isSectionHeading(const std::string& word);
// The native deck's end-point scaling arrays in slot order ("SWL", "SWCR", ..., "PCG"), which
// "end-point scaling" writes and the reverse translator reads back.
const Strings& endPointKeywords();

struct StudyTranslation {
    std::string deck;
    std::string templateDeck;  // empty without uncertain values
    std::string hmc;           // empty without uncertain values
    std::int32_t uncertainCount = 0;
    Strings defaultsApplied;
    // The study line that wrote each line of `deck` (index: deck line - 1); 0 for a line no single
    // statement wrote. Empty when the translator kept no record.
    std::vector<std::int32_t> deckLineSources;
};

struct LetValue {
    double value = 0.0;
    std::string unit;  // lower case; empty when none was written
    bool hasUnit = false;
};

// A generated keyword group (native false: its name) or one native line (native true).
struct SectionItem {
    bool native = false;
    std::string text;
};

struct Event {
    double day = 0.0;
    Strings lines;
    SourceLine source;  // the 'on day' statement, for a refusal that names its line
};

struct PolymerRock {
    Value maxAdsorption;
    std::string adsorption;  // "1" reversible, "2" irreversible
    Value rockDensity;
    Value resistanceFactor;
    Value deadPoreVolume;
};

struct CoreySpec {
    Value swc{0.2, {}};
    Value sorw{0.2, {}};
    Value nw{2.0, {}};
    Value now{2.0, {}};
    Value krwmax{0.5, {}};
    Value krowmax{1.0, {}};
    Value pcmax{0.0, {}};
    std::int32_t npts = 11;
    Value sgc{0.05, {}};
    Value sorg{0.1, {}};
    Value ng{2.0, {}};
    Value nog{2.0, {}};
    Value krgmax{0.8, {}};
    std::set<std::string> given;
    SourceLine line;  // the statement, for a refusal that names its line

    // The member Value of a member name ("swc" ... "krgmax"); std::out_of_range "map::at" else.
    Value& param(const std::string& name);
};

struct SaturationRegion {
    std::optional<ValueTable> waterOil;
    std::optional<ValueTable> gasOil;
    std::optional<CoreySpec> corey;
    Strings nativeLines;
};

struct WellConstraint {
    Value value;
    std::string target;  // BHP, THP, STW, STO, STG, STL
    std::string limit;   // MAX, MIN
};

struct CellIndex {
    std::int32_t i = 0, j = 0, k = 0;
};

struct WellDef {
    std::string name;
    std::string kind;   // PRODUCER, INJECTOR
    std::string fluid;  // the fluid word of 'injects'
    std::vector<WellConstraint> constraints;
    std::vector<CellIndex> locations;
    std::map<std::string, Value> settings;  // rw, cc, ff, skin
    std::optional<Value> polymer;
};

// A run of numbers read from a statement and the position after it (and after its unit).
struct NumberList {
    std::vector<double> values;
    std::size_t next = 0;
};

// One (quantity, key, phrase) row of the settings reader.
struct SettingRow {
    std::string quantity;
    std::string key;
    std::string phrase;
};

using ValueMap = std::map<std::string, Value>;

class Translator {
  public:
    Translator(std::filesystem::path path, bool templatePass, const std::string* text);

    std::filesystem::path studyPath;
    std::optional<std::string> studyText;
    bool templateMode = false;
    bool designerDefaults = true;
    std::string unitSystem;
    std::optional<std::string> title;
    Strings defaultsApplied;
    Strings paramLines;
    Strings matchLines;
    std::optional<SourceLine> historyLine;  // the first statement of the history section
    std::map<std::string, LetValue> letValues;
    std::optional<std::int32_t> ni, nj, nk;
    std::optional<std::vector<Value>> di, dj, dk;
    std::optional<Value> top;
    std::string layerDirection;
    Strings gridLines;
    std::string fluidModel;
    ValueMap waterProperties;
    ValueMap oilProperties;
    std::optional<SourceLine> oilLine;  // the first statement that gave oilProperties
    ValueMap densities;
    // Statements about the gas (a gas-oil contact, a gas table, ...), each with what it gives: an
    // oil-water study refuses them, as they would change nothing.
    std::vector<std::pair<SourceLine, std::string>> gasStatements;
    std::map<std::int32_t, SaturationRegion> regions;
    std::optional<std::int32_t> currentRegion;
    std::vector<SectionItem> modelItems;
    std::string threePhaseModel;
    std::optional<ValueMap> equilibrium;
    std::optional<Value> initialTemperature;
    std::vector<std::pair<std::string, std::string>> numericalSettings;
    std::map<std::string, Strings> nativeLines;
    std::map<std::string, WellDef> wells;
    std::vector<SectionItem> wellItems;
    std::optional<std::array<std::int32_t, 3>> startDate;
    std::optional<Value> firstStep;
    std::optional<Value> runTime;
    std::optional<Value> reportEvery;
    std::optional<std::vector<double>> reportTimes;
    // The statements that gave the run length, the report interval and the report times.
    std::optional<SourceLine> runLine, reportEveryLine, reportTimesLine;
    std::vector<Event> events;
    // The user quantities defined so far (upper-case name -> expression) and the rules' names. Their
    // native rows (*UDQ *DEFINE, action blocks) are well items, in statement order before the first
    // report time: a rule follows the wells it names.
    std::map<std::string, std::string> quantities;
    std::set<std::string> ruleNames;
    std::string section = "io";
    std::optional<ValueTable> pvtTable;
    std::optional<ValueTable> liveOilTable;
    std::optional<ValueTable> dryGasTable;
    bool polymerUsed = false;
    std::optional<ValueTable> polymerViscosityTable;
    std::optional<ValueTable> polymerAdsorptionTable;
    std::optional<PolymerRock> polymerRock;
    std::optional<Value> polymerMaxConcentration;
    std::optional<Value> polymerMixing;

    // Where the deck's lines come from: the study line of each piece of state by its name ("title",
    // "units", "grid", "di", "top", "fluid", "dens:oil", "water", "equilibrium", "start",
    // "well:NAME", "region:N", ...; the first statement that gave it), and the study line of each
    // entry of the line lists (gridLines, nativeLines, region lines, model and well items) by the
    // list's address.
    std::map<std::string, std::int32_t> origins;
    std::map<const void*, std::vector<std::int32_t>> listSources;
    std::vector<std::int32_t> numericalSources;  // parallel to numericalSettings

    // Reads and interprets the whole study.
    void run();
    // Records line as the origin of a piece of state that has none yet.
    void noteOrigin(const std::string& name, const SourceLine& line);
    // The origin of a piece of state; 0 when no statement gave it.
    std::int32_t originOf(const std::string& name) const;
    // The study lines of the entries of one line list (0 for an entry of no recorded statement).
    std::vector<std::int32_t> sourcesOf(const void* list, std::size_t size) const;
    // Interprets one statement line; words are its tokens lower-cased.
    void statement(const SourceLine& line, const Strings& words);

    std::string requireUnits() const;
    void noteDefault(const std::string& name, const std::string& value);
    void noteModelItem(const std::string& name);
    void addNativeLines(const std::string& sectionWord, const Strings& lines);

    // One value at position (a number or a 'let' name, a unit, an uncertainty clause).
    std::pair<Value, std::size_t> readValue(const SourceLine& line, const Strings& tokens,
                                            std::size_t position, const std::string& quantity);
    // As readValue, refusing an uncertainty clause: for values the deck needs as plain numbers.
    // impliedUnit: the unit of a number written without one (the 'day' of 'on day T').
    std::pair<Value, std::size_t> readPlainValue(const SourceLine& line, const Strings& tokens,
                                                 std::size_t position, const std::string& quantity,
                                                 const std::string& what,
                                                 const std::string& impliedUnit = {});
    // The day of 'on day T [unit]': T in days unless a time unit follows it, in the study's time unit.
    double readEventDay(const SourceLine& line, const Strings& tokens, std::size_t& next);
    NumberList readNumbers(const SourceLine& line, const Strings& tokens, std::size_t position,
                           const std::string& quantity) const;
    double toStudyUnits(double number, const std::string& quantity, const UnitDef& unit) const;
    ValueMap settings(const SourceLine& line, const Strings& tokens, const Strings& words, std::size_t start,
                      const std::vector<SettingRow>& rows);

    // Statement handlers.
    void cellSize(const SourceLine& line, const Strings& tokens, const Strings& words);
    void propertyValues(const SourceLine& line, const Strings& tokens, const Strings& words,
                        const std::string& keyword, const std::string& quantity, std::size_t position,
                        Strings* target = nullptr);
    void permeability(const SourceLine& line, const Strings& tokens, const Strings& words);
    void fluidProperty(const SourceLine& line, const Strings& tokens, const Strings& words,
                       const std::string& phase);
    void polymer(const SourceLine& line, Strings tokens, Strings words);
    void corey(const SourceLine& line, const Strings& tokens, const Strings& words);
    void geomech(const SourceLine& line, const Strings& tokens, const Strings& words);
    void well(const SourceLine& line, const Strings& tokens, const Strings& words);
    void planEvent(const SourceLine& line, const Strings& tokens, const Strings& words);
    void rule(const SourceLine& line, const Strings& tokens, const Strings& words);
    void quantity(const SourceLine& line, const Strings& tokens);
    void matchSection(const SourceLine& line, const Strings& tokens, const Strings& words);

  private:
    // Gives the entries a statement added to the line lists their study line (numbers: one per
    // added entry, for the lines of a native block; else every entry gets `number`).
    void recordListSources(std::int32_t number, const std::vector<std::int32_t>& numbers);
    void equilibriumStatement(const SourceLine& line, const Strings& tokens, const Strings& words);
    void tableBlock(const std::vector<SourceLine>& lines, std::size_t& index, const Strings& words);
    std::pair<Value, std::size_t> readValueImpl(const SourceLine& line, const Strings& tokens,
                                                std::size_t position, const std::string& quantity,
                                                bool& uncertain, const std::string& impliedUnit);
    // Refuses a time written without its unit in a lab study.
    void refuseBareLabTime(const SourceLine& line, const std::string& quantity) const;
};

// The word at index; a short statement fails "a value is missing (expected EXPECTED)" on its line.
const std::string& wordAt(const SourceLine& line, const Strings& list, std::size_t index,
                          const std::string& expected);

// Fails "unexpected 'WORD' after 'STATEMENT'" when tokens go on past next, the end of a complete
// statement: a word the statement does not read would otherwise be dropped without a word.
void requireEnd(const SourceLine& line, const Strings& tokens, std::size_t next);

// The study's translation: the normal deck and, with uncertain values, the template deck and the
// control text. study == nullptr reads the file at path.
StudyTranslation translateStudy(const std::string& path, const std::string* study,
                                const std::string& templateName);

// lineSources, when given, receives the study line of each line of the deck (0 where no single
// statement wrote it).
std::string renderDeck(Translator& translator, std::vector<std::int32_t>* lineSources = nullptr);
std::string renderHmc(const Translator& translator, const std::string& templatePath);

// The deck lines of one generated model item ("model", "pvt", "water", "pvto", "pvdg", "polymer").
Strings modelSectionLines(Translator& translator, const std::string& item);

Value coreyTerm(const Value& kmax, double s, const Value& n);
ValueTable coreyWaterOilTable(const CoreySpec& params);
ValueTable coreyGasOilTable(const CoreySpec& params, double cw);
std::string hysteresisKeywords(const SourceLine& line, const Strings& words);
std::string jFunctionKeywords(const SourceLine& line, const Strings& words);

Value wellSetting(const WellDef& well, const std::string& key, double fallback);
std::string streamKeyword(const std::string& word);
std::string streamWord(const std::string& keyword);

// The whole file with "\r\n" and "\r" made "\n"; std::runtime_error "cannot read PATH".
std::string readTextFile(const std::filesystem::path& path);
void writeTextFile(const std::filesystem::path& path, const std::string& text);

// The tokens of one study line (commas, colons and semicolons separate; "I,J,K" stays one word).
Strings studyTokens(const std::string& text);

}  // namespace zan::zanl
