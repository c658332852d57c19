#pragma once
// The native deck reader: one object per deck, and the shared workspace of every section reader.
// It holds the token list with its cursor, the case being built, the input units, the named cell
// arrays, the well table, the date state and the scratch state that one keyword leaves for later
// keywords or for the end of the deck.
#include <array>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "core/case_spec.hpp"
#include "core/fluid_spec.hpp"
#include "core/init_spec.hpp"
#include "core/units.hpp"
#include "core/well_spec.hpp"
#include "deck/grid_section_state.hpp"
#include "deck/initial_section_state.hpp"
#include "deck/model_section_state.hpp"
#include "deck/numerical_section_state.hpp"
#include "deck/rockfluid_section_state.hpp"
#include "deck/run_controls_state.hpp"
#include "deck/run_section_state.hpp"
#include "deck/section_tables.hpp"
#include "deck/token.hpp"

namespace zan::deckread {

// Slot of an end-point scaling array name (SWL 0 ... PCG 12, the order of the thirteen cell end
// points), or -1 for any other name. Exact, case-sensitive comparison.
std::int32_t endPointArrayIndex(std::string_view name);

class Reader {
  public:
    // Takes the token list over; the caller's list is left empty.
    explicit Reader(TokenList&& deckTokens);
    explicit Reader(std::vector<Token>&& deckTokens);
    ~Reader();
    Reader(const Reader&) = delete;
    Reader& operator=(const Reader&) = delete;
    Reader(Reader&&) = delete;
    Reader& operator=(Reader&&) = delete;

    // Releases the STARS-type chemistry input.
    void clearSectionState();

    // ---- Whole deck -----------------------------------------------------------------------------

    // Walks the tokens section by section, runs the end-of-deck checks and completions, and
    // returns the finished case. Throws zan::DeckError.
    CaseSpec read(const std::string& deckPath);
    // Seconds after the start date of a *DATE (day may carry a fraction); the first date starts
    // the schedule and gives 0.
    double dateToTime(std::int32_t year, std::int32_t month, double day);
    // Matrix values followed by fracture values of an initial array of a dual-continuum case.
    void mergeContinuumArray(const std::string& name, std::vector<double>& destination);
    // The end-of-deck checks and completions; returns a copy of the finished case.
    CaseSpec finishDeck(const std::string& deckPath);
    // The same checks and completions, leaving the finished case in `caseSpec` (read moves it out).
    void completeDeck(const std::string& deckPath);
    // Refuses negative permeability, porosity, cell sizes and pressures, located at the keyword
    // that gave them; called first by completeDeck.
    void checkDeckValues();

    // ---- Section readers ------------------------------------------------------------------------
    // Each reads one keyword (name upper case, no '*'), the cursor standing after it, and leaves
    // the cursor on the next keyword; a keyword it does not read sets keywordNotRead and consumes
    // nothing.

    // The section loop's hand-over of `keyword` to the reader of `section`; fails "keyword *K is not
    // supported in this section" for a keyword no section reads, and "keyword *K is not read in the
    // <section> section: move it to its own section" for one that another section reads.
    void readSectionKeyword(Section section, const std::string& keyword);

    void readGridKeyword(const std::string& name);
    void finishGrid();
    void readModelKeyword(const std::string& name);
    void readRockFluidKeyword(const std::string& name);
    void readInitialKeyword(const std::string& name);
    void readNumericalKeyword(const std::string& name);
    void readRunKeyword(const std::string& name);
    void readGeomechKeyword(const std::string& name);
    // The component input's own keywords, count checks and end-of-deck completions are the steps of
    // its row in family_steps.hpp.

    // ---- Cursor, scalar readers and deck errors -------------------------------------------------
    // A message is located at the token under the cursor, or at the last token at the end of the
    // deck: "file:line: message".

    [[noreturn]] void fail(const std::string& message) const;
    // Fails with `message` located at the keyword token at `index`, the error naming that keyword;
    // for checks that run after the keyword has been read.
    [[noreturn]] void failAtKeyword(std::uint64_t index, const std::string& message);
    // Appends the located message to the case's warnings; reading goes on.
    void warn(const std::string& message);

    bool atEnd() const { return cursor >= tokens.size(); }
    // A copy of the token under the cursor; advances. "unexpected end of deck" at the end.
    Token next();
    // True when the token under the cursor stands for the keyword `name` (upper case, no '*').
    bool peekIs(std::string_view name) const;
    bool atKeyword() const;
    // An unquoted number or repeat n*value.
    bool atNumber() const;
    bool isNumberAt(std::uint64_t index) const;
    // An unsigned index "4" or range "4:7".
    bool atIndex() const;

    // A quoted token's text as written; an unquoted one upper-cased without one leading '*'.
    std::string readWord();
    // An unquoted number (a repeat is not one); no unit conversion.
    double readNumber();
    std::int32_t readInt();
    // An index i or range i1:i2 within 1..limit, both ends inclusive and 1-based.
    void readIndexRange(std::int32_t& lower, std::int32_t& upper, std::int32_t limit);
    // A 1-based table or region number, returned 0-based.
    std::int32_t readTableNumber();
    // The 0-based table number written on the keyword's line, else 0 without moving.
    std::int32_t readOptionalTableNumber();
    // After keyword `name`: "#M" for *MATRIX, "#F" for *FRACTURE, "" without a qualifier.
    std::string readContinuum(const std::string& name);
    // The initial-conditions record that the *INITIAL keywords fill: the case's own, or that of
    // the open *EQUILREG region.
    InitSpec& currentInit();

    // ---- Value lists, rows and names ------------------------------------------------------------

    // Exactly `count` values, repeats n*v expanded; values are returned as written.
    std::vector<double> readValues(std::size_t count);
    // readValues of a long list whose next `count` values are all good, its words read on the team;
    // false, with nothing read, for anything else.
    bool readValuesOnTeam(std::size_t count, std::vector<double>& values);
    // The value row of a per-component keyword: unquoted numbers and repeats n*v from the cursor,
    // stopping before a token that is neither or once `count` values are held. A repeat may carry
    // the row past `count`; it is cut at count + 1 values so that a huge repeat allocates nothing.
    std::vector<double> readValueRow(std::size_t count);
    // Numeric rows, one per deck line, up to the first keyword, quoted or non-numeric token.
    std::vector<std::vector<double>> readRows();
    // Names after a keyword that stands on line `line`: up to a word starting with '*', or a bare
    // keyword on a later line.
    std::vector<Token> readNames(std::int32_t line);

    // ---- Cell arrays and *MOD -------------------------------------------------------------------

    // One cell array after keyword `name` (no '*'): the layout specifier, its values times
    // `factor`, and an optional *MOD block. `suffix` ("", "#M", "#F") selects the PERMI array that
    // *EQUALSI starts from. Returns ni*nj*nk values, i fastest, in deck layer order.
    std::vector<double> readArray(const std::string& name, double factor, const std::string& suffix);
    // The edits of a *MOD block, the cursor standing after *MOD.
    void readMod(const std::string& name, std::vector<double>& array, double factor);
    // A copy of a cell array with its layers reversed when the deck numbers layers upwards.
    std::vector<double> kdirOrdered(const std::vector<double>& array) const;

    // ---- Members, in declaration order ----------------------------------------------------------

    TokenList tokens;          // the whole deck, includes expanded
    std::uint64_t cursor = 0;  // index of the next token; tokens.size() at the end of the deck
    CaseSpec caseSpec;         // the case being built
    UnitSystem units;          // units in which deck numbers are read (*INUNIT)

    // Named cell arrays, keyed by array name plus continuum suffix ("", "#M", "#F").
    std::map<std::string, std::vector<double>> cellArrays;     // static sections, in SI
    std::map<std::string, std::vector<double>> initialArrays;  // *INITIAL, merged when the deck ends

    bool keywordNotRead = false;  // the section reader did not know the keyword it was handed

    // Folders searched in order, by file name only, for a *GCDATABASE file named relatively that is
    // neither in the deck's folder nor in the working folder; the caller's data folders.
    std::vector<std::string> dataFolders;

    // Index of the keyword token that gave each cell array (same keys as the array maps), so that
    // checks at the end of the deck can point at it.
    std::map<std::string, std::uint64_t> arrayKeywordTokens;
    // Index of the last token of each keyword the deck loop has read (upper case, no '*').
    std::map<std::string, std::uint64_t> keywordTokens;

    // Scratch state of the section readers, one record per section family.
    GridScratch gridScratch;
    ModelScratch modelScratch;
    RockFluidScratch rockFluidScratch;
    InitialScratch initialScratch;
    NumericalScratch numericalScratch;
    RunScratch runScratch;
    RunControlsScratch runControls;

  private:
    // The section reader's part of readSectionKeyword: hands `keyword` to the reader of `section`.
    void readSectionData(Section section, const std::string& keyword);
    // The keyword the section hand-over is reading (upper case, no '*'); empty outside it. Messages
    // that do not name it get "*KEYWORD: " after their location.
    std::string readingKeyword_;
    // The keyword the deck loop has taken last; deck errors carry it (or readingKeyword_).
    std::string deckKeyword_;
    // Index of the keyword token being read by the section hand-over.
    std::uint64_t keywordToken_ = 0;
    // The index of the token that locates messages: under the cursor, or the last one at the end;
    // tokens.size() when there is none.
    std::uint64_t locationToken() const;
    std::string located(const std::string& message) const;
};

}  // namespace zan::deckread
