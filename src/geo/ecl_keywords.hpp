#pragma once
// The ECLIPSE / OPM Flow keywords the suite knows, one row each: the sections it stands in, the shape
// of its data, its items with their defaults and dimensions where the code reads them, whether the
// schedule import has a handler for it, and what the ECLIPSE translator's report says of it. The
// translator's RUNSPEC, PROPS, REGIONS, SOLUTION and SCHEDULE keywords and the schedule import's dispatch
// follow these rows, as do the GRID and EDIT keywords of the static deck reader and the translator, and
// `zanimport --keyword-table` prints them for the peer corpus's coverage.
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace zan::geo {

class ScheduleImporter;
// Reads the data of one SCHEDULE keyword after its name (the schedule import's handler of a row).
using EclScheduleHandler = void (*)(ScheduleImporter& importer, const std::string& keyword);

// The sections of an ECLIPSE deck, as bits of a row's `sections`.
enum EclSection : std::uint8_t {
    kEclRunspec = 1,
    kEclGrid = 2,
    kEclEdit = 4,
    kEclProps = 8,
    kEclRegions = 16,
    kEclSolution = 32,
    kEclSummary = 64,
    kEclSchedule = 128,
};

// What follows the keyword up to the next one.
enum class EclShape : std::uint8_t {
    NoData,        // nothing
    OneRecord,     // one record ended by "/"
    RecordList,    // records up to an empty record ("/" alone)
    HeadedList,    // one record, then records up to an empty record (WELSEGS, COMPSEGS)
    ThreeRecords,  // three records (TUNING)
    Numbers,       // numbers up to "/"
    CellArray,     // numbers up to "/", one per cell of the grid or of the current BOX
    ReportRecord,  // one record of report mnemonics, read whole (its words may be keyword names)
    Table,         // table rows ("/" ends each table; VFP tables: records of their own layout)
    Unparsed,      // not read: skipped to the next keyword
};

// What the translator's report says of the keyword.
enum class EclStatus : std::uint8_t {
    Translated,    // written into the native deck ("translated")
    Approximated,  // written into the native deck as a near equivalent ("approximated")
    Imported,      // read from the source deck by *SCHEDULE *IMPORT ("translated", imported)
    Ignored,       // a report or output option ("ignored")
    Refused,       // changes the answer and is not translated ("unsupported")
    Structural,    // the deck's structure (INCLUDE, PATHS, END): no report row
};

// How the schedule import treats a SCHEDULE keyword.
enum class EclScheduleUse : std::uint8_t {
    None,     // not a SCHEDULE keyword of the import
    Handler,  // read by the row's handler
    Quiet,    // skipped without a note
    NotUsed,  // skipped and named in the note of keywords not used
};

// One item of a record, numbered from 1 in the order of `items`.
struct EclItem {
    std::string_view name;
    double defaultValue;  // NaN: none (or a word default, `defaultText`)
    std::string_view defaultText = "";
    // "pressure", "1/pressure", "density" (converted to FIELD units by the translator; the default is
    // in METRIC units), "length", ... ; "" for none.
    std::string_view dimension = "";
    bool read = true;  // false: an item of the record that the code passes over
};

struct EclKeywordRow {
    std::string_view name;
    std::uint8_t sections = 0;  // EclSection bits
    EclShape shape = EclShape::Unparsed;
    EclStatus status = EclStatus::Refused;
    EclScheduleUse schedule = EclScheduleUse::None;
    // The report note (Translated, Imported, Ignored); for Refused what is not supported.
    std::string_view note = "";
    std::span<const EclItem> items = {};
    // Refused rows: what the user can do instead ("" for: remove it to run without it).
    std::string_view remedy = "";
    // The schedule import's handler (rows whose schedule use is Handler).
    EclScheduleHandler handler = nullptr;
};

// Every row, in table order (by section in deck order).
std::span<const EclKeywordRow> eclKeywords();

// The row of `name` (upper case) in `section` (one EclSection bit), or null.
const EclKeywordRow* findEclKeyword(std::string_view name, std::uint8_t section);

// The report's status word of a status ("translated", "approximated", "ignored", "unsupported"; ""
// for Structural).
std::string_view eclStatusWord(EclStatus status);
// The table's own words for statuses, shapes and schedule uses (as `zanimport --keyword-table`
// prints them).
std::string_view eclStatusName(EclStatus status);
std::string_view eclShapeName(EclShape shape);
std::string_view eclScheduleUseName(EclScheduleUse use);
// The names of the sections of `sections`, joined by "/".
std::string eclSectionNames(std::uint8_t sections);

// The rows as tab-separated text: name, sections, shape, status, schedule use, items
// ("name=default [dimension]", or "name=not read", joined by "; "), note; one line each after a head
// line.
std::string eclKeywordTableText();

}  // namespace zan::geo
