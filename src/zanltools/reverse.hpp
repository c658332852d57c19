#pragma once
// The reverse road: a native deck becomes a study (reverseTranslate with its section translators),
// fromDeck proves the study by translating it back, compareModels tells whether two models are the
// same model, and runCommand is the command driver of the zanl tool.
#include <iosfwd>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "zanl/deck_records.hpp"
#include "zanl/text.hpp"

namespace zan::zanl {

// The state of one reverse translation.
struct ReverseState {
    std::string deckText;
    bool designerDefaults = true;          // true: settings equal to the designer defaults are left out
    std::set<std::string> nativeSections;  // in: sections to keep native; out: also the failed ones
    std::string unitSystem;                // "field", "metric", "si", "lab" or empty
    Strings notes;                         // remarks for the study's comment header
};

// The three line lists of the run section.
struct ReversedRun {
    Strings controlsLines;
    Strings planLines;
    Strings wellLines;
};

// The study text of the deck in state.deckText.
std::string reverseTranslate(ReverseState& state);
Strings reverseHeader(const ReverseState& state, std::vector<KeywordRecord> records);
// Appends "", heading, the lines behind two spaces and "end"; nothing for no lines.
void sectionBlock(Strings& study, const std::string& heading, const Strings& lines);

// Section translators; the ones that can fail signal it with the library's internal ValueErr.
Strings reverseGrid(const ReverseState& state, std::vector<KeywordRecord> records);
Strings reverseModel(const ReverseState& state, std::vector<KeywordRecord> records);
Strings reverseRockFluid(ReverseState& state, std::vector<KeywordRecord> records);
Strings reverseGeomech(const ReverseState& state, std::vector<KeywordRecord> records);
Strings reverseInitial(const ReverseState& state, std::vector<KeywordRecord> records,
                       const std::string& modelWord);
Strings reverseNumerical(const ReverseState& state, std::vector<KeywordRecord> records);
ReversedRun reverseRun(const ReverseState& state, std::vector<KeywordRecord> records);
// The rows of a table record, one per data line as the native reader takes them, or nothing when a
// token is not a number or the record has no data.
std::optional<std::vector<std::vector<double>>> lineRows(const KeywordRecord& record);
// lineRows when every row holds exactly width numbers, else nothing.
std::optional<std::vector<std::vector<double>>> numberRows(const KeywordRecord& record, std::size_t width);
// The body of a 'water ...' statement for a run of water property records, or nothing.
std::optional<std::string> reverseWaterPvt(const ReverseState& state, const std::vector<KeywordRecord>& run);
// The rows of a *SWT / *SGT record when all hold 3 numbers or all 4 (with capillary pressure), or
// nothing.
std::optional<std::vector<std::vector<double>>> saturationTableRows(const KeywordRecord& record);
std::vector<double> coreyExponentCandidates(double a, double b, double c);
std::optional<std::string> hysteresisStatement(const Strings& arguments);
std::optional<std::string> jFunctionStatement(const Strings& arguments);
// The well statement of one well group ("*WELL" and its records), or nothing.
std::optional<std::string> reverseWells(const ReverseState& state, const std::vector<KeywordRecord>& group);

// The study of the deck file, proved to translate back to the same deck; nativeSections (when
// given) gets the keys of the sections kept native.
std::string fromDeck(const std::string& deckPath, std::set<std::string>* nativeSections);

// Title of a native section key ("io" has the empty title).
std::string sectionTitle(const std::string& key);
std::string ljust14(const std::string& text);
// The native deck text of a study (translated) or of any other file (read).
std::string modelText(const std::string& path);
// The relative file references of a native deck text (the names after *INCLUDE, *OBSERVED, *IMPORT,
// *HISTORY, *VFPTABLES and *TRAJECTORY's well, quotes removed).
Strings relativeReferences(const std::string& deckText);
// The deck text with every relative file reference made absolute from folder.
std::string rebaseReferences(const std::string& deckText, const std::string& folder);
// 0 same model, 3 different, 1 simulator failure; the report goes to out.
// An error in one of the two models of a comparison, with the path of that model.
struct ModelError : Error {
    ModelError(const std::string& message, std::string modelPath)
        : Error(message), path(std::move(modelPath)) {}
    std::string path;
};

// Keywords whose data the native reader takes row by row, one row per line: for these the lines are
// part of the meaning, not only the sequence of numbers.
bool isRowTableKeyword(const std::string& keyword);
// True when two lists of records say the same: the same items in order (numbers by value, words
// upper-cased), and every table that the native reader takes row by row (*SWT, *SGT, *PVT, ...) with
// the same rows. The round-trip check of fromDeck compares sections with it.
bool sameMeaning(const std::vector<KeywordRecord>& a, const std::vector<KeywordRecord>& b);

int compareModels(const std::string& pathA, const std::string& pathB, bool run, std::ostream& out);
// Compares two summary tables (CSV texts whose first column is the time) by report time: the times
// and columns only one has, then the largest relative difference of the numbers at the times of both;
// "results identical" only when every time, column and field is in both and equal.
void compareSummaries(const std::string& textA, const std::string& textB, std::ostream& out);

// The files a deck or study at path reads: path itself, then every file that texts (its deck, and the
// texts written with it) name after *INCLUDE, *OBSERVED, *IMPORT, *HISTORY, *VFPTABLES or
// *TRAJECTORY, included files read in turn.
Strings inputFiles(const std::string& path, const Strings& texts);
// An output of a command that would replace one of its inputs (the tool exits 2, nothing written).
struct OutputOverInput : Error {
    using Error::Error;
};
// Throws OutputOverInput when an output is one of the inputs (the same existing file, or the same
// normalised path) or when two outputs are one file.
void refuseOutputsOverInputs(const Strings& outputs, const Strings& inputs);

// The argument after the first one equal to option, or nothing.
std::optional<std::string> optionValue(const Strings& arguments, const std::string& option);
// The zanl command driver: returns the exit code, writes every report line to out.
int runCommand(int argc, const char* const* argv, std::ostream& out);

}  // namespace zan::zanl
