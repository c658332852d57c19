#pragma once
// Pieces of the import of native deck text into the designer model: included files and file
// references, cell arrays and the canonical text of a statement, the grid statements, and the
// schedule scan with its canonical text.
#include <array>
#include <string>
#include <vector>

#include "designer/builder_model.hpp"
#include "designer/statements.hpp"

namespace studio {

// Rewrites the quoted file references of *IMPORT, *VFPTABLES, *GCDATABASE and *TRAJECTORY from
// `oldBase` to `newBase` (relative inside newBase, absolute elsewhere). Never throws for bad input.
std::string rebaseFileReferences(const std::string& text, const std::string& oldBase,
                                 const std::string& newBase, int* counter = nullptr);

// A deck's or included file's text as the import reads it: quoted file references made absolute
// from the file's folder, and section keywords that share a line with an earlier statement moved to
// a line of their own.
void prepareImportSource(const std::string& file, std::string& text);

// What the import hands its statement importers.
struct ImportContext {
    BuilderModel& model;
    int ni = 0, nj = 0, nk = 0;
    int region = 0;
};

// The values from `start` on as ni*nj*nk cell values (CON, IVAR, JVAR, KVAR or ALL).
bool expandCellArray(const ImportTokens& values, std::size_t start, int ni, int nj, int nk,
                     std::vector<double>& cells);

// One-line text of a statement in which equivalent array forms compare equal.
std::string canonicalStatementText(const ImportStatement& statement, int ni, int nj, int nk);

// A statement of the grid section into the model; false (or Unsupported) keeps it as text.
bool importGridStatement(ImportContext& context, const ImportStatement& statement);

struct PerfCell {
    double i = 0, j = 0, k = 0, value = 1;
};

struct ScheduleEntry {
    std::string well;
    int kind = 0;  // 0 general, 1 control, 2 attribute
    std::string keyword;
    std::string text;
    ImportTokens values;
    ImportTokens geometry;
    std::string perfMode;
    std::vector<PerfCell> cells;
    bool representable = true;
    // A *UDQ statement or a statement of an action block (from its opening row to its closing row):
    // kept as the deck wrote it (`kept`, when the scan was given the deck's text), in order.
    bool rule = false;
    std::string kept;
};

struct ScheduleBlock {
    std::vector<ScheduleEntry> entries;
    double tEnd = -1;
    std::string endText;
};

struct ScheduleScan {
    std::vector<std::string> wellOrder;
    std::vector<ScheduleBlock> blocks{ScheduleBlock{}};
    bool hasStart = false;
    int startY = 2025, startM = 1, startD = 1;
    std::string startText;
    bool representable = true;
};

// Reads the statements of a Wells & Schedule section into blocks of entries per well. `text`, when
// given, is the text the statements' offsets point into: the rule entries keep their text from it.
ScheduleScan scanSchedule(const std::vector<ImportStatement>& statements, const std::string* text = nullptr);

// The schedule's rule statements (keywords in upper case, without the star): *UDQ and the opening
// row of an action block open one; the closing row of an action block closes the block.
bool opensRuleStatement(const std::string& keyword);
bool closesActionBlock(const std::string& keyword);

// The scan as a text that two schedules with the same meaning share byte for byte.
std::string canonicalScheduleText(const ScheduleScan& scan, bool omitStartDate);

// The statements that give one number per component, with the member they fill: the K-value
// thermal components (*CMM ... *BVG) and the equation-of-state components (*TCRIT ... *MW).
const std::vector<std::pair<const char*, double BuilderModel::KvComponent::*>>& kvComponentFields();
const std::vector<std::pair<const char*, double BuilderModel::Component::*>>& eosComponentFields();

// A statement of the Fluids & Processes section into the model; false (or Unsupported) keeps it.
bool importModelStatement(BuilderModel& model, const ImportStatement& statement);
// The oil and gas PVT tables of the Fluids & Processes section's kept statements (`model.extra`),
// as "*PVTO", "*PVDG" or "*PVTG" in deck order, once each: the deck's PVT data the black-oil PVT
// form does not hold. Unreadable kept text is searched word by word.
std::vector<std::string> pvtTablesKeptAsText(const BuilderModel& model);
// A statement of the Saturation Functions section into the model; false (or Unsupported) keeps it.
bool importRockFluidStatement(ImportContext& context, const ImportStatement& statement);

// Fills `wells` and `periods` from the scan; false with a one-line `reason` when the schedule forms
// cannot hold it. Lets Unsupported out of malformed *INCOMP and *GEOMETRY values.
bool applySchedule(BuilderModel& model, const ScheduleScan& scan, std::string& reason);

// One statement as the reproduction check compares it. A cell array keeps its numbers rather than
// their text: `text` is then the head ("POR ALL") and the full text is the head followed by a blank
// and the 17-digit text of every cell.
struct CanonicalEntry {
    int region = 0;
    std::string text;
    std::vector<double> cells;
    bool array = false;

    // The first `limit` characters of the full text.
    std::string fullText(std::size_t limit = std::string::npos) const;
};
// Byte order of the full texts within one region; regions ascending.
bool operator<(const CanonicalEntry& a, const CanonicalEntry& b);
bool operator==(const CanonicalEntry& a, const CanonicalEntry& b);

// The statement as the check compares it: cell arrays by their numbers.
CanonicalEntry canonicalEntry(const ImportStatement& statement, int ni, int nj, int nk);

std::vector<CanonicalEntry> canonicalStatements(int section,
                                                const std::vector<const ImportStatement*>& statements, int ni,
                                                int nj, int nk);
std::vector<CanonicalEntry> canonicalStatements(int section, const std::vector<ImportStatement>& statements,
                                                int ni, int nj, int nk);

struct RoundTripInput {
    const ScheduleScan& deckScan;
    const bool& scheduleInForms;
    const std::string& scheduleReason;
    std::array<std::vector<const ImportStatement*>, 7> deckStatements;
    int dims[3] = {0, 0, 0};
};

struct RoundTripResult {
    std::array<bool, 7> reproduced{};
    // Per section not reproduced: what the forms would lose or write instead, one line per statement.
    std::array<std::vector<std::string>, 7> lost;
};

// Regenerates the sections from the model and compares each with the deck's statements.
RoundTripResult checkRoundTrip(const RoundTripInput& input, const BuilderModel& model,
                               std::array<std::string, 7>& messages);

// Reads native deck text into `out`; false with `error` set leaves `out` unchanged. `lost`, when
// given, receives for each section kept as text what its forms would lose, one line per statement.
bool importDeck(const std::string& text, const std::string& path, BuilderModel& out,
                std::vector<std::string>& notes, std::string& error,
                std::array<std::vector<std::string>, 7>* lost = nullptr);

// A section kept as text put into its forms: `model` is the model with that section read from its
// text by the importer (the other sections as they were), when `inForms`; otherwise the section
// stays text and `lost` says, one line per statement, what the forms would lose.
struct SectionInForms {
    bool inForms = false;
    BuilderModel model;
    std::vector<std::string> lost;
};
// `path` is the deck's file (the base of relative file references), may be empty.
SectionInForms sectionIntoForms(const BuilderModel& model, int section, const std::string& path);

// Opens a designer deck, a native deck, a study or a translated foreign deck into `model`.
bool openDeckFile(const std::string& path, BuilderModel& model, std::vector<std::string>& notes,
                  std::string& error);

// True when the designer holds an opened file only as a translated model with no native deck yet:
// a study (".zanl" in any letter case), or an ECLIPSE / OPM Flow or CMG STARS deck without the
// designer's marker line. Saving such a model asks for a new file.
bool opensWithoutFile(const std::string& path);

}  // namespace studio
