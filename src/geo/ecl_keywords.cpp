// The rows of the ECLIPSE keyword table and its look-up and printing.
#include "geo/ecl_keywords.hpp"

#include <array>
#include <cmath>
#include <cstdio>
#include <limits>
#include <map>
#include <utility>

#include "geo/schedule_model.hpp"

namespace zan::geo {

namespace {

constexpr double kNoItemDefault = std::numeric_limits<double>::quiet_NaN();
constexpr std::uint8_t kAnyEclSection = 0xff;

// Items read with defaults by the code: EQUIL by the translator (a defaulted item takes its
// default, so that equal rows compare equal), the SCHEDULE items by the schedule import.
constexpr EclItem kEquilItems[] = {
    {"datum depth", 0.0, "", "length"},
    {"datum pressure", kNoItemDefault, "", "pressure"},
    {"water-oil contact depth", 0.0, "", "length"},
    {"capillary pressure at the water-oil contact", 0.0, "", "pressure"},
    {"gas-oil contact depth", 0.0, "", "length"},
    {"capillary pressure at the gas-oil contact", 0.0, "", "pressure"},
    {"RSVD table (live oil)", 0.0},
    {"RVVD table (wet gas)", 0.0},
    {"integration accuracy", -5.0},
};
// PPCWMAX items, one record per saturation region.
constexpr EclItem kPpcwmaxItems[] = {
    {"maximum capillary pressure of the SWATINIT scaling", 1e20, "", "pressure"},
    {"modify the connate water saturation", kNoItemDefault, "NO"},
};
// PVTW, DENSITY and ROCK items in METRIC units (the PVTW reference pressure has none).
constexpr EclItem kPvtwItems[] = {
    {"reference pressure", kNoItemDefault, "", "pressure"}, {"water formation volume factor", 1.0},
    {"water compressibility", 4e-5, "", "1/pressure"},      {"water viscosity", 0.5, "", "viscosity"},
    {"water viscosibility", 0.0, "", "1/pressure"},
};
constexpr EclItem kDensityItems[] = {
    {"oil surface density", 600.0, "", "density"},
    {"water surface density", 999.014, "", "density"},
    {"gas surface density", 1.0, "", "density"},
};
constexpr EclItem kRockItems[] = {
    {"reference pressure", 1.0132, "", "pressure"},
    {"rock compressibility", 0.0, "", "1/pressure"},
};
// Analytic aquifers (the translator reads them; a defaulted initial pressure starts every
// connection at its cell's equilibrium water pressure).
constexpr EclItem kAquctItems[] = {
    {"aquifer number", kNoItemDefault},
    {"datum depth", kNoItemDefault, "", "length"},
    {"initial pressure at the datum", kNoItemDefault, "equilibrium", "pressure"},
    {"permeability", kNoItemDefault, "", "permeability"},
    {"porosity", 1.0},
    {"total compressibility", kNoItemDefault, "", "1/pressure"},
    {"inner radius", kNoItemDefault, "", "length"},
    {"thickness", kNoItemDefault, "", "length"},
    {"angle of influence (degrees)", 360.0},
    {"PVTW table", 1.0},
    {"influence table (1: built-in, n: AQUTAB table n - 1)", 1.0},
};
constexpr EclItem kAqufetpItems[] = {
    {"aquifer number", kNoItemDefault},
    {"datum depth", kNoItemDefault, "", "length"},
    {"initial pressure at the datum", kNoItemDefault, "equilibrium", "pressure"},
    {"initial water volume", kNoItemDefault, "", "liquid volume"},
    {"total compressibility", kNoItemDefault, "", "1/pressure"},
    {"productivity index", kNoItemDefault, "", "liquid rate per pressure"},
    {"PVTW table", 1.0},
};
constexpr EclItem kAqufetItems[] = {
    {"datum depth", kNoItemDefault, "", "length"},
    {"initial pressure at the datum", kNoItemDefault, "equilibrium", "pressure"},
    {"initial water volume", kNoItemDefault, "", "liquid volume"},
    {"total compressibility", kNoItemDefault, "", "1/pressure"},
    {"productivity index", kNoItemDefault, "", "liquid rate per pressure"},
    {"PVTW table", 1.0},
    {"I1", kNoItemDefault},
    {"I2", kNoItemDefault},
    {"J1", kNoItemDefault},
    {"J2", kNoItemDefault},
    {"K1", kNoItemDefault},
    {"K2", kNoItemDefault},
    {"face (I- I+ J- J+ K- K+)", kNoItemDefault},
};
constexpr EclItem kAquanconItems[] = {
    {"aquifer number", kNoItemDefault},
    {"I1", kNoItemDefault},
    {"I2", kNoItemDefault},
    {"J1", kNoItemDefault},
    {"J2", kNoItemDefault},
    {"K1", kNoItemDefault},
    {"K2", kNoItemDefault},
    {"face (I- I+ J- J+ K- K+)", kNoItemDefault},
    {"influx coefficient", kNoItemDefault, "face area", "area"},
    {"influx coefficient multiplier", 1.0},
    {"connections to faces between active cells", kNoItemDefault, "NO"},
};
constexpr EclItem kAqufluxItems[] = {
    {"aquifer number", kNoItemDefault},
    {"flux per unit of influx coefficient (surface water)", kNoItemDefault, "", "liquid rate per area"},
};
constexpr std::string_view kAquanconNote =
    "*AQUIFER *REGION boxes with signed faces (*IDIR- ... *KDIR+), *AQCOEF, *AQMULT and *INTERNAL";
constexpr EclItem kDrsdtItems[] = {{"maximum rate of Rs increase", 0.0, "", "gas-oil ratio per time"},
                                   {"cells it applies to", kNoItemDefault, "ALL"}};
constexpr EclItem kDrvdtItems[] = {{"maximum rate of Rv increase", 0.0, "", "oil-gas ratio per time"}};
constexpr EclItem kNupcolItems[] = {{"Newton iterations that update well controls", 3.0}};
// I, J, K and the completion numbers: 0 or defaulted matches every connection.
constexpr EclItem kWpimultItems[] = {
    {"well name or pattern", kNoItemDefault},
    {"multiplier of the connection factors", 1.0},
    {"I", 0.0},
    {"J", 0.0},
    {"K", 0.0},
    {"first completion number", 0.0},
    {"last completion number", 0.0},
};

constexpr double kNone = kNoItemDefault;
// An item of a record that the code passes over.
constexpr EclItem notRead(std::string_view name) {
    return {name, kNoItemDefault, "", "", false};
}
// The schedule import's items (I, J and K of 0 or defaulted: the well head's column, or every
// connection; an item without a default keeps what the handler had).
constexpr EclItem kCompdatItems[] = {
    {"well name or pattern", kNone},
    {"I", 0.0},
    {"J", 0.0},
    {"first layer K", 1.0},
    {"last layer K", 1.0},
    {"status", kNone, "OPEN"},
    notRead("saturation table"),
    {"connection transmissibility factor", kNone, "", "connection factor"},
    {"wellbore diameter", kNone, "", "length"},
    {"effective Kh", kNone, "", "permeability-length"},
    {"skin factor", 0.0},
    {"D-factor", 0.0, "", "1/gas rate"},
    {"penetration direction", kNone, "Z"},
    {"pressure equivalent radius", kNone, "", "length"},
};
constexpr EclItem kThpresItems[] = {{"first equilibration region", kNone},
                                    {"second equilibration region", kNone},
                                    {"threshold pressure", kNone, "", "pressure"}};
constexpr EclItem kCompordItems[] = {{"well name or pattern", kNone}, {"ordering method", kNone, "TRACK"}};
constexpr EclItem kWelopenItems[] = {
    {"well name or pattern", kNone},  {"status", kNone, "OPEN"},       {"I", 0.0}, {"J", 0.0}, {"K", 0.0},
    {"first completion number", 0.0}, {"last completion number", 0.0},
};
// Economic limits, reopening tests and completion lumping (schedule_econ.cpp).
constexpr EclItem kWeconItems[] = {
    {"well name or pattern", kNone},
    {"minimum oil rate", 0.0, "", "liquid rate"},
    {"minimum gas rate", 0.0, "", "gas rate"},
    {"maximum water cut", 0.0},
    {"maximum gas-oil ratio", 0.0, "", "gas-oil ratio"},
    {"maximum water-gas ratio", 0.0, "", "water-gas ratio"},
    {"workover procedure", kNone, "NONE"},
    {"end run", kNone, "NO"},
    {"follow-on well", kNone},
    {"quantity for the limits", kNone, "RATE"},
    {"secondary maximum water cut", 0.0},
    {"secondary workover procedure", kNone, "NONE"},
    {"maximum gas-liquid ratio", 0.0, "", "gas-oil ratio"},
    {"minimum liquid rate", 0.0, "", "liquid rate"},
    {"maximum temperature", kNone, "", "temperature"},
    {"minimum reservoir fluid rate", 0.0, "", "reservoir rate"},
};
constexpr EclItem kWtestItems[] = {
    {"well name or pattern", kNone}, {"test interval", 0.0, "", "time"}, {"reasons", kNone, ""},
    {"number of tests", 0.0},        {"start-up time", 0.0, "", "time"},
};
constexpr EclItem kWinjmultItems[] = {
    {"well name or pattern", kNone},
    {"fracture opening pressure", 0.0, "", "pressure"},
    {"multiplier gradient", 0.0, "", "1/pressure"},
    {"mode", kNone, "WREV"},
    {"I", 0.0},
    {"J", 0.0},
    {"K", 0.0},
};
constexpr EclItem kComplumpItems[] = {
    {"well name or pattern", kNone}, {"I", 0.0}, {"J", 0.0}, {"upper K", 0.0}, {"lower K", 0.0},
    {"completion number", kNone},
};
constexpr EclItem kGconprodItems[] = {
    {"group name or pattern", kNone},
    {"control mode", kNone, "NONE"},
    {"oil rate target", kNone, "", "liquid rate"},
    {"water rate target", kNone, "", "liquid rate"},
    {"gas rate target", kNone, "", "gas rate"},
    {"liquid rate target", kNone, "", "liquid rate"},
    {"action on exceeding a limit", kNone, "NONE"},
    {"available for higher-level control", kNone, "YES"},
    {"guide rate", kNone},
    {"guide rate phase", kNone},
    notRead("water limit action"),
    notRead("gas limit action"),
    notRead("liquid limit action"),
    {"reservoir volume rate target", kNone, "", "reservoir rate"},
};
// The general guide-rate formula: guide = P^A / (B + C R1^D + E R2^F) of the wells' potentials.
constexpr EclItem kGuideratItems[] = {
    {"minimum time between guide rate calculations", 0.0, "", "time"},
    {"nominated phase", kNone, "NONE"},
    {"A (power of the potential)", 0.0},
    {"B (constant of the denominator)", 0.0},
    {"C (coefficient of the first ratio)", 0.0},
    {"D (power of the first ratio)", 0.0},
    {"E (coefficient of the second ratio)", 0.0},
    {"F (power of the second ratio)", 0.0},
    {"guide rates may increase", kNone, "YES"},
    {"damping factor", 1.0},
    {"free gas instead of total gas", kNone, "NO"},
};
constexpr EclItem kGconinjeItems[] = {
    {"group name or pattern", kNone},
    {"phase", kNone, "WATER"},
    {"control mode", kNone, "NONE"},
    {"surface rate target", kNone, "", "rate of the phase"},
    {"reservoir volume rate target", kNone, "", "reservoir rate"},
    {"reinjection fraction", kNone},
    {"voidage replacement fraction", kNone},
    {"available for higher-level control", kNone, "YES"},
    {"guide rate", kNone},
    {"guide rate definition", kNone},
    {"group whose production is reinjected", kNone},
    {"group whose voidage is replaced", kNone},
};

// The parameters of the user quantities (UDQPARAM).
constexpr EclItem kUdqparamItems[] = {
    {"random seed", 1.0},
    {"permitted range of values", 1e20},
    {"value of an undefined element", 0.0},
    {"relative tolerance of comparisons", 1e-4},
};
// Schedule actions: the ACTIONX header record.
constexpr EclItem kActionxItems[] = {
    {"action name", kNone},
    {"number of times the action may fire", 1.0},
    {"minimum time between firings", 0.0},
};
constexpr EclItem kNextstepItems[] = {
    {"length of the next time step", kNone},
    {"apply to every report step", kNone, "NO"},
};
constexpr EclItem kWlistItems[] = {
    {"well list name", kNone},
    {"operation", kNone},
    {"well names or patterns", kNone},
};
constexpr EclItem kGruptreeItems[] = {{"child group", kNone}, {"parent group", kNone, "FIELD"}};
constexpr EclItem kWgrupconItems[] = {
    {"well name or pattern", kNone},
    {"available for group control", kNone, "YES"},
    {"guide rate", kNone},
    {"guide rate phase", kNone},
    {"guide rate scaling factor", 1.0},
};
// Efficiency factors (GEFAC, WEFAC). Item 3 only concerns the extended network, which no imported deck has.
constexpr EclItem kGefacItems[] = {{"group name or pattern", kNone},
                                   {"efficiency factor", 1.0},
                                   {"transfer to the extended network", kNone, "YES"}};
constexpr EclItem kWefacItems[] = {{"well name or pattern", kNone},
                                   {"efficiency factor", 1.0},
                                   {"use in the extended network", kNone, "YES"}};
constexpr EclItem kWinjgasItems[] = {
    {"well name or pattern", kNone}, {"injection fluid", kNone, "STREAM"},
    {"stream name", kNone},          notRead("make-up group"),
    notRead("make-up stage"),
};

constexpr std::string_view kImportedNote = "imported into the native schedule (*SCHEDULE *IMPORT)";
constexpr std::string_view kReportOptionNote =
    "report / time-step tuning option (Zan Suite uses its own time-step control)";

constexpr EclKeywordRow importedRow(std::string_view name, EclShape shape, EclScheduleHandler handler,
                                    std::span<const EclItem> items = {}) {
    return {name,  kEclSchedule, shape,  EclStatus::Imported, EclScheduleUse::Handler, kImportedNote,
            items, "",           handler};
}
// The schedule import's handlers that are more than one member call.
using I = ScheduleImporter;
constexpr EclScheduleHandler kReadDates = [](I& im, const std::string&) { im.readDates(); };
constexpr EclScheduleHandler kReadTstep = [](I& im, const std::string&) { im.readTstep(); };
constexpr EclScheduleHandler kReadTuning = [](I& im, const std::string&) { im.readTuning(); };
constexpr EclScheduleHandler kReadNupcol = [](I& im, const std::string& kw) {
    I::Record items;
    im.readRecord(kw, items);
    im.nupcol = im.rowInt(items, *findEclKeyword("NUPCOL", kEclSchedule), 1);
};
constexpr EclScheduleHandler kReadLoneEndactio = [](I& im, const std::string&) {
    im.fail("ENDACTIO without ACTIONX");
};
template <bool history>
void readInjectionControls(I& im, const std::string& kw) {
    im.forEachRecord(kw, [&](const I::Record& r) { im.readInjectionControl(kw, history, r); });
}
constexpr EclKeywordRow reportOptionRow(std::string_view name, EclShape shape,
                                        EclScheduleUse use = EclScheduleUse::Quiet) {
    return {name, kEclSchedule, shape, EclStatus::Ignored, use, kReportOptionNote};
}
// A SCHEDULE keyword the translator refuses and the schedule import passes over without a note.
constexpr EclKeywordRow refusedQuietRow(std::string_view name, EclShape shape) {
    return {name, kEclSchedule, shape, EclStatus::Refused, EclScheduleUse::Quiet, ""};
}
constexpr EclKeywordRow runspecRow(std::string_view name, EclShape shape, EclStatus status,
                                   std::string_view note = "") {
    return {name, kEclRunspec, shape, status, EclScheduleUse::None, note};
}
// Keywords of models the suite lacks (solvent, tracers, wells on local grids): refused naming the
// model, with what to remove to run without it.
constexpr std::string_view kSolventRemedy =
    "remove SOLVENT with MISCIBLE, SSFN, MSFN, PVDS, SDENSITY, MISC, PMISC, TLMIXPAR and WSOLVENT to run "
    "without solvent";
constexpr std::string_view kTracerRemedy =
    "remove TRACERS with TRACER, TRACITVD, the TBLK initial concentrations and WTRACER to run without "
    "tracers";
constexpr std::string_view kLocalGridWellRemedy =
    "remove the CARFIN ... ENDFIN block and give the well with WELSPECS and COMPDAT on the global grid";
constexpr EclKeywordRow lackingModelRow(std::string_view name, std::uint8_t section, EclShape shape,
                                        std::string_view what, std::string_view remedy) {
    return {name,
            section,
            shape,
            EclStatus::Refused,
            section == kEclSchedule ? EclScheduleUse::Quiet : EclScheduleUse::None,
            what,
            {},
            remedy};
}
constexpr EclKeywordRow dimensionsRow(std::string_view name) {
    return runspecRow(name, EclShape::OneRecord, EclStatus::Ignored, "array dimensions");
}
constexpr EclKeywordRow fileOptionRow(std::string_view name) {
    return runspecRow(name, EclShape::NoData, EclStatus::Ignored, "file / output option");
}
constexpr EclKeywordRow regionsRow(std::string_view name, EclStatus status, std::string_view note) {
    return {name, kEclRegions, EclShape::Numbers, status, EclScheduleUse::None, note};
}
constexpr EclKeywordRow propsRow(std::string_view name, EclShape shape, EclStatus status,
                                 std::string_view note, std::span<const EclItem> items = {}) {
    return {name, kEclProps, shape, status, EclScheduleUse::None, note, items};
}
constexpr std::string_view kFamilyTwoNote =
    "family II tables combined into *SWT / *SGT on the union of the breakpoints (exact for linear "
    "interpolation)";
// DIFFC items: molecular weights (no default) and diffusion coefficients (default 0).
constexpr EclItem kDiffcItems[] = {{"OIL_MOL_WEIGHT", kNoItemDefault}, {"GAS_MOL_WEIGHT", kNoItemDefault},
                                   {"GAS_GAS_DIFF_COEFF", 0.0},        {"OIL_GAS_DIFF_COEFF", 0.0},
                                   {"GAS_OIL_DIFF_COEFF", 0.0},        {"OIL_OIL_DIFF_COEFF", 0.0},
                                   {"GAS_OIL_CROSS_DIFF_COEFF", 0.0},  {"OIL_OIL_CROSS_DIFF_COEFF", 0.0}};
// RESTART items, as the translator reads them.
constexpr EclItem kRestartItems[] = {{"root name of the restart run", kNoItemDefault},
                                     {"report step", kNoItemDefault},
                                     {"SAVE file flag", kNoItemDefault},
                                     {"format of the SAVE file", kNoItemDefault}};
constexpr EclKeywordRow solutionRow(std::string_view name, EclShape shape, EclStatus status,
                                    std::string_view note, std::span<const EclItem> items = {}) {
    return {name, kEclSolution, shape, status, EclScheduleUse::None, note, items};
}

// GRID and EDIT: the static deck reader (*GRID *IMPORT) applies these; the translator reports them
// together as its one "GRID/EDIT" row.
constexpr std::string_view kGridNote = "applied by *GRID *IMPORT (reported as GRID/EDIT)";
constexpr std::string_view kEndPointNote = "end-point array applied by *GRID *IMPORT";
constexpr std::string_view kGridOptionNote = "output or message option, passed over by *GRID *IMPORT";
// A new working array of these keywords starts at this value in every cell (others start undefined).
constexpr EclItem kStartsAtOne[] = {{"value of a cell not given", 1.0}};
constexpr EclKeywordRow gridRow(std::string_view name, EclShape shape, std::uint8_t sections = kEclGrid) {
    return {name, sections, shape, EclStatus::Translated, EclScheduleUse::None, kGridNote};
}
constexpr EclKeywordRow cellArrayRow(std::string_view name, std::span<const EclItem> items = {}) {
    return {name,      kEclGrid, EclShape::CellArray, EclStatus::Translated, EclScheduleUse::None,
            kGridNote, items};
}
constexpr EclKeywordRow endPointRow(std::string_view name) {
    return {
        name,         kEclGrid | kEclProps, EclShape::CellArray, EclStatus::Translated, EclScheduleUse::None,
        kEndPointNote};
}
constexpr EclKeywordRow gridOptionRow(std::string_view name) {
    return {name, kEclGrid, EclShape::NoData, EclStatus::Ignored, EclScheduleUse::None, kGridOptionNote};
}
// A GRID keyword that changes the static model and that the static reader does not apply: what it
// is, as the refusal names it, and the remedy.
constexpr EclKeywordRow refusedGridRow(std::string_view name, EclShape shape, std::string_view what,
                                       std::string_view remedy = "") {
    return {name, kEclGrid, shape, EclStatus::Refused, EclScheduleUse::None, what, {}, remedy};
}
constexpr std::string_view kTransmissibilityRemedy =
    "scale the computed transmissibilities with MULTX / MULTY / MULTZ instead, or remove it to run with "
    "the transmissibilities computed from the geometry";
constexpr std::string_view kAquiferRemedy = "remove AQUNUM and AQUCON to run without the aquifers";
// Report requests whose record is a list of mnemonics (other sections' ones are rows there).
constexpr EclKeywordRow reportRecordRow(std::string_view name, std::uint8_t sections, std::string_view note) {
    return {name, sections, EclShape::ReportRecord, EclStatus::Ignored, EclScheduleUse::None, note};
}

// The polymer molecular-weight and injectivity-skin keywords go together.
constexpr std::string_view kPolymerWeightRemedy =
    "remove POLYMW with PLYMWINJ, PLYVMH, SKPRWAT, SKPRPOLY, WPMITAB and WSKPTAB to run the polymer flood "
    "without molecular weight and injectivity skin";

// OPTIONS: ECLIPSE 100 switches by position, each 0 by default. The item the suite accepts is named
// (OPM Flow does not read OPTIONS, and its answer with the item equals its answer without it); any
// other item set to another value than 0 is refused naming its number.
constexpr std::string_view kOptionsNote =
    "ECLIPSE 100 switches: the items named in the row change nothing here and are accepted; another "
    "item set is refused";
constexpr std::string_view kRefusedSwitch = "switch (refused when set)";
template <std::size_t N>
constexpr std::array<EclItem, N> optionItems(std::size_t accepted, std::string_view name) {
    std::array<EclItem, N> items{};
    for (std::size_t i = 0; i < N; ++i) items[i] = {kRefusedSwitch, 0.0};
    items[accepted - 1] = {name, 0.0};
    return items;
}
constexpr auto kRunspecOptionsItems =
    optionItems<78>(78, "switch 78 (accepted: OPM Flow gives the same answer with and without it)");
constexpr auto kScheduleOptionsItems =
    optionItems<137>(137, "switch 137 (accepted: OPM Flow gives the same answer with and without it)");
constexpr std::string_view kSwitchNote = "solver / output option (Zan Suite uses its own solver and output)";
constexpr std::uint8_t kSectionsAfterRunspec = kEclGrid | kEclEdit | kEclProps | kEclRegions | kEclSolution;

// EDITNNC: two cells, the multiplier, then the tables and faces of the connection's flows, which the
// grid build takes from the cells (a table item naming the cells' own, and a face without directional
// tables, are honoured).
constexpr EclItem kEditnncItems[] = {
    {"I of the first cell", kNoItemDefault},
    {"J of the first cell", kNoItemDefault},
    {"K of the first cell", kNoItemDefault},
    {"I of the second cell", kNoItemDefault},
    {"J of the second cell", kNoItemDefault},
    {"K of the second cell", kNoItemDefault},
    {"transmissibility multiplier", 1.0},
    {"saturation table of flow from the first cell", 0.0},
    {"saturation table of flow from the second cell", 0.0},
    {"pressure table of flow from the first cell", 0.0},
    {"pressure table of flow from the second cell", 0.0},
    {"face of the first cell", kNoItemDefault},
    {"face of the second cell", kNoItemDefault},
};

constexpr EclKeywordRow kEclKeywordRows[] = {
    // The deck's structure, in every section.
    {"INCLUDE", kAnyEclSection, EclShape::OneRecord, EclStatus::Structural},
    {"PATHS", kAnyEclSection, EclShape::RecordList, EclStatus::Structural},
    {"END", kAnyEclSection, EclShape::NoData, EclStatus::Structural},

    // RUNSPEC: read by the translator's RUNSPEC handlers (their notes say what the deck holds).
    runspecRow("OIL", EclShape::NoData, EclStatus::Translated),
    runspecRow("WATER", EclShape::NoData, EclStatus::Translated),
    runspecRow("GAS", EclShape::NoData, EclStatus::Translated),
    runspecRow("DISGAS", EclShape::NoData, EclStatus::Translated),
    runspecRow("VAPOIL", EclShape::NoData, EclStatus::Translated),
    runspecRow("CO2STORE", EclShape::NoData, EclStatus::Translated),
    runspecRow("DISGASW", EclShape::NoData, EclStatus::Translated),
    runspecRow("VAPWAT", EclShape::NoData, EclStatus::Translated),
    runspecRow("FIELD", EclShape::NoData, EclStatus::Translated),
    runspecRow("METRIC", EclShape::NoData, EclStatus::Translated),
    runspecRow("LAB", EclShape::NoData, EclStatus::Translated,
               "*INUNIT *LAB: table pressures atm -> kPa (the grid and schedule imports read the deck's own "
               "units)"),
    runspecRow("PVT-M", EclShape::NoData, EclStatus::Refused, "the PVT-M unit system"),
    // RUNSPEC: models the suite lacks.
    lackingModelRow("SOLVENT", kEclRunspec, EclShape::NoData,
                    "SOLVENT (the four-component solvent model, which Zan Suite lacks)", kSolventRemedy),
    lackingModelRow("MISCIBLE", kEclRunspec, EclShape::OneRecord,
                    "MISCIBLE (the Todd-Longstaff miscible solvent model, which Zan Suite lacks)",
                    kSolventRemedy),
    lackingModelRow("TRACERS", kEclRunspec, EclShape::OneRecord,
                    "TRACERS (passive tracers, which Zan Suite lacks)", kTracerRemedy),
    runspecRow("THERMAL", EclShape::NoData, EclStatus::Translated,
               "*THERMAL: the energy equation of the black-oil / oil-water model"),
    runspecRow("TITLE", EclShape::Unparsed, EclStatus::Translated, "*TITLE1"),
    runspecRow("START", EclShape::OneRecord, EclStatus::Translated, "*DATE of the schedule start"),
    runspecRow("DIMENS", EclShape::OneRecord, EclStatus::Translated, "grid dimensions (*GRID *IMPORT)"),
    runspecRow("TABDIMS", EclShape::OneRecord, EclStatus::Translated),
    runspecRow("EQLDIMS", EclShape::OneRecord, EclStatus::Translated),
    runspecRow("COMPS", EclShape::OneRecord, EclStatus::Translated),
    runspecRow("SATOPTS", EclShape::OneRecord, EclStatus::Translated, "*HYSTERESIS"),
    runspecRow("ENDSCALE", EclShape::OneRecord, EclStatus::Translated,
               "end-point arrays applied through *GRID *IMPORT (two-point scaling)"),
    runspecRow(
        "ROCKCOMP", EclShape::OneRecord, EclStatus::Translated,
        "*ROCKTAB (REVERS) or *ROCKTAB *IRREVERS (IRREVERS); NTROCC tables; no water-induced compaction"),
    // RUNSPEC: dimensions of arrays the translated run sizes itself.
    dimensionsRow("WELLDIMS"),
    dimensionsRow("REGDIMS"),
    dimensionsRow("NSTACK"),
    dimensionsRow("AQUDIMS"),
    dimensionsRow("VFPPDIMS"),
    dimensionsRow("VFPIDIMS"),
    dimensionsRow("WSEGDIMS"),
    dimensionsRow("FAULTDIM"),
    dimensionsRow("NUPCOL"),
    dimensionsRow("SMRYDIMS"),
    dimensionsRow("ACTDIMS"),
    dimensionsRow("UDQDIMS"),
    // User quantities: the evaluation parameters, and the UDQ records read by the schedule import.
    {"UDQPARAM", kEclRunspec, EclShape::OneRecord, EclStatus::Translated, EclScheduleUse::None,
     "random seed, undefined value and comparison tolerance of the imported user quantities", kUdqparamItems},
    importedRow("UDQ", EclShape::RecordList, byKeyword<&I::readUdq>),
    // Schedule actions: ACTIONX reads its block up to ENDACTIO; a lone ENDACTIO is refused.
    importedRow("ACTIONX", EclShape::RecordList, byKeyword<&I::readActionx>, kActionxItems),
    importedRow("ENDACTIO", EclShape::NoData, kReadLoneEndactio),
    importedRow("WLIST", EclShape::RecordList, eachRecord<&I::readWlist>, kWlistItems),
    dimensionsRow("UDADIMS"),
    dimensionsRow("GRIDOPTS"),
    dimensionsRow("MISCDIMS"),
    dimensionsRow("PIMTDIMS"),
    dimensionsRow("NINENUM"),
    dimensionsRow("LGR"),
    dimensionsRow("NETWORK"),
    // RUNSPEC: file and output options.
    fileOptionRow("UNIFIN"),
    fileOptionRow("UNIFOUT"),
    fileOptionRow("UNIFSAVE"),
    fileOptionRow("NOINSPEC"),
    fileOptionRow("NORSSPEC"),
    fileOptionRow("MONITOR"),
    // The polymer and thermal black-oil options (translate/ecl_polymer.cpp, ecl_thermal.cpp).
    runspecRow("POLYMER", EclShape::NoData, EclStatus::Translated,
               "*POLYMER: a polymer concentration in the water"),
    runspecRow("BLACKOIL", EclShape::NoData, EclStatus::Translated,
               "black-oil fluids of a THERMAL deck (the suite's thermal black-oil model)"),
    lackingModelRow("POLYMW", kEclRunspec, EclShape::NoData,
                    "POLYMW (polymer molecular weight transport: the suite's polymer model has no molecular "
                    "weight)",
                    kPolymerWeightRemedy),
    fileOptionRow("NOSIM"),
    fileOptionRow("MULTOUT"),
    fileOptionRow("FMTIN"),
    fileOptionRow("FMTOUT"),
    fileOptionRow("ECHO"),
    fileOptionRow("NOECHO"),
    // Molecular diffusion on (translate/ecl_diffusion.cpp): DIFFC takes effect with it.
    runspecRow("DIFFUSE", EclShape::NoData, EclStatus::Translated, "molecular diffusion of DIFFC on"),
    // Equilibration options (THPRES honoured, the others refused by item).
    runspecRow("EQLOPTS", EclShape::OneRecord, EclStatus::Translated, "threshold pressures (THPRES)"),
    fileOptionRow("RPTRUNSP"),
    // RUNSPEC: solver and option switches (OPTIONS items and NONNC checked: translate/ecl_switches.cpp).
    {"OPTIONS", kEclRunspec, EclShape::OneRecord, EclStatus::Ignored, EclScheduleUse::None, kOptionsNote,
     kRunspecOptionsItems},
    runspecRow("CPR", EclShape::OneRecord, EclStatus::Ignored, kSwitchNote),
    runspecRow("NONNC", EclShape::NoData, EclStatus::Translated,
               "no non-neighbour connections: *GRID *IMPORT removes those across faults and displaced "
               "layers and makes none for pinch-outs or NNC entries"),
    runspecRow("DEBUG", EclShape::OneRecord, EclStatus::Ignored, kSwitchNote),
    runspecRow("EXTRAPMS", EclShape::OneRecord, EclStatus::Ignored, "extrapolation message option"),
    // GRID to SOLUTION (and SUMMARY): switches of every section that the rows of each section lack.
    {"DEBUG", kSectionsAfterRunspec, EclShape::OneRecord, EclStatus::Ignored, EclScheduleUse::None,
     kSwitchNote},
    {"ECHO", kEclEdit | kEclRegions | kEclSolution | kEclSummary, EclShape::NoData, EclStatus::Ignored,
     EclScheduleUse::None, "report option"},
    {"NOECHO", kEclEdit | kEclRegions | kEclSolution | kEclSummary, EclShape::NoData, EclStatus::Ignored,
     EclScheduleUse::None, "report option"},
    {"EXTRAPMS", kEclEdit | kEclRegions | kEclSolution, EclShape::NoData, EclStatus::Ignored,
     EclScheduleUse::None, "extrapolation message option"},
    {"FILLEPS", kEclProps, EclShape::NoData, EclStatus::Ignored, EclScheduleUse::None,
     "INIT output of the end-point arrays (Zan Suite writes its own output)"},

    // GRID: the cell arrays the static reader reads (the end-point arrays also in PROPS).
    cellArrayRow("ACTNUM", kStartsAtOne),
    cellArrayRow("PORO"),
    cellArrayRow("PERMX"),
    cellArrayRow("PERMY"),
    cellArrayRow("PERMZ"),
    cellArrayRow("NTG", kStartsAtOne),
    cellArrayRow("MULTX", kStartsAtOne),
    cellArrayRow("MULTY", kStartsAtOne),
    cellArrayRow("MULTZ", kStartsAtOne),
    cellArrayRow("MULTX-", kStartsAtOne),
    cellArrayRow("MULTY-", kStartsAtOne),
    cellArrayRow("MULTZ-", kStartsAtOne),
    {"PORV", kEclGrid | kEclEdit, EclShape::CellArray, EclStatus::Translated, EclScheduleUse::None,
     kGridNote},
    cellArrayRow("DX"),
    cellArrayRow("DY"),
    cellArrayRow("DZ"),
    cellArrayRow("TOPS"),
    cellArrayRow("DEPTH"),
    cellArrayRow("SATNUM", kStartsAtOne),
    cellArrayRow("PVTNUM", kStartsAtOne),
    cellArrayRow("EQLNUM", kStartsAtOne),
    cellArrayRow("FIPNUM", kStartsAtOne),
    cellArrayRow("FLUXNUM", kStartsAtOne),
    cellArrayRow("MULTNUM", kStartsAtOne),
    cellArrayRow("OPERNUM", kStartsAtOne),
    cellArrayRow("ROCKNUM", kStartsAtOne),
    cellArrayRow("IMBNUM", kStartsAtOne),
    cellArrayRow("ENDNUM", kStartsAtOne),
    cellArrayRow("MISCNUM", kStartsAtOne),
    cellArrayRow("KRNUMX", kStartsAtOne),
    cellArrayRow("KRNUMY", kStartsAtOne),
    cellArrayRow("KRNUMZ", kStartsAtOne),
    cellArrayRow("MINPVV"),
    cellArrayRow("THCONR"),
    cellArrayRow("THCONSF"),
    {"SWATINIT", kEclGrid | kEclProps, EclShape::CellArray, EclStatus::Translated, EclScheduleUse::None,
     "initial water saturation with the water-oil Pc scaled per cell (*SWINIT), applied by *GRID *IMPORT"},
    endPointRow("SWL"),
    endPointRow("SWCR"),
    endPointRow("SWU"),
    endPointRow("SGL"),
    endPointRow("SGCR"),
    endPointRow("SGU"),
    endPointRow("SOWCR"),
    endPointRow("SOGCR"),
    endPointRow("ISWL"),
    endPointRow("ISWCR"),
    endPointRow("ISWU"),
    endPointRow("ISGL"),
    endPointRow("ISGCR"),
    endPointRow("ISGU"),
    endPointRow("ISOWCR"),
    endPointRow("ISOGCR"),
    endPointRow("KRW"),
    endPointRow("KRO"),
    endPointRow("KRG"),
    endPointRow("PCW"),
    endPointRow("PCG"),
    endPointRow("IKRW"),
    endPointRow("IKRO"),
    endPointRow("IKRG"),
    endPointRow("IPCW"),
    endPointRow("IPCG"),
    // The kr at the displacing phase's residual saturation: two-segment vertical scaling.
    endPointRow("KRWR"),
    endPointRow("KRORW"),
    endPointRow("KRORG"),
    endPointRow("KRGR"),
    endPointRow("IKRWR"),
    endPointRow("IKRORW"),
    endPointRow("IKRORG"),
    endPointRow("IKRGR"),
    // GRID: the geometry, boxes, edits, faults and connections the static reader applies.
    gridRow("SPECGRID", EclShape::OneRecord),
    gridRow("DIMENS", EclShape::OneRecord),
    gridRow("COORD", EclShape::Numbers),
    gridRow("ZCORN", EclShape::Numbers),
    gridRow("DXV", EclShape::Numbers),
    gridRow("DYV", EclShape::Numbers),
    gridRow("DZV", EclShape::Numbers),
    gridRow("MAPAXES", EclShape::Numbers),
    gridRow("GRIDUNIT", EclShape::OneRecord),
    gridRow("IMPORT", EclShape::OneRecord),
    gridRow("BOX", EclShape::OneRecord, kEclGrid | kEclEdit),
    gridRow("ENDBOX", EclShape::NoData, kEclGrid | kEclEdit),
    // The edits of EDIT (where only PORV and MULTPV are applied) are the EDIT rows of record lists.
    gridRow("EQUALS", EclShape::RecordList, kEclGrid | kEclEdit),
    gridRow("MULTIPLY", EclShape::RecordList, kEclGrid | kEclEdit),
    gridRow("ADD", EclShape::RecordList, kEclGrid | kEclEdit),
    gridRow("MINVALUE", EclShape::RecordList, kEclGrid | kEclEdit),
    gridRow("MAXVALUE", EclShape::RecordList, kEclGrid | kEclEdit),
    gridRow("COPY", EclShape::RecordList, kEclGrid | kEclEdit),
    gridRow("EQUALREG", EclShape::RecordList, kEclGrid | kEclEdit),
    gridRow("MULTIREG", EclShape::RecordList, kEclGrid | kEclEdit),
    gridRow("ADDREG", EclShape::RecordList, kEclGrid | kEclEdit),
    gridRow("COPYREG", EclShape::RecordList, kEclGrid | kEclEdit),
    gridRow("OPERATE", EclShape::RecordList),
    gridRow("FAULTS", EclShape::RecordList),
    gridRow("MULTFLT", EclShape::RecordList),
    gridRow("MULTREGT", EclShape::RecordList),
    gridRow("NNC", EclShape::RecordList),
    gridRow("PINCH", EclShape::OneRecord),
    gridRow("MINPV", EclShape::OneRecord),
    gridRow("MINPORV", EclShape::OneRecord),
    gridRow("NEWTRAN", EclShape::NoData),
    gridRow("OLDTRAN", EclShape::NoData),
    gridRow("OLDTRANR", EclShape::NoData),
    // EDIT: MULTPV is applied there (in GRID it is refused below).
    {"MULTPV", kEclEdit, EclShape::CellArray, EclStatus::Translated, EclScheduleUse::None, kGridNote,
     kStartsAtOne},
    // GRID: output and message options.
    gridOptionRow("INIT"),
    gridOptionRow("NOECHO"),
    gridOptionRow("ECHO"),
    gridOptionRow("GRIDFILE"),
    gridOptionRow("MESSAGES"),
    gridOptionRow("NOGGF"),
    gridOptionRow("NOWARN"),
    gridOptionRow("WARN"),
    gridOptionRow("GRIDOPTS"),
    gridOptionRow("NOINSPEC"),
    gridOptionRow("NORSSPEC"),
    gridOptionRow("NOSIM"),
    gridOptionRow("FILLEPS"),
    gridOptionRow("RPTEDIT"),
    gridOptionRow("TOLCRIT"),
    gridOptionRow("EXTRAPMS"),
    gridOptionRow("ENDSCALE"),
    gridOptionRow("SKIP"),
    gridOptionRow("ENDSKIP"),
    gridOptionRow("SKIP100"),
    gridOptionRow("SKIP300"),
    gridOptionRow("ENDFIN"),
    // Report requests of GRID, PROPS, REGIONS, SOLUTION and SUMMARY (SCHEDULE's are below).
    reportRecordRow("RPTGRID", kEclGrid, kGridOptionNote),
    reportRecordRow("RPTPROPS", kEclProps, "report option"),
    reportRecordRow("RPTREGS", kEclGrid | kEclRegions, "report option"),
    reportRecordRow("RPTSOL", kEclSolution, "report / restart output"),
    reportRecordRow("RPTSMRY", kEclSummary, "output selection: Zan Suite writes its own summary"),
    reportRecordRow("RPTHMD", kEclSummary, "output selection: Zan Suite writes its own summary"),
    // GRID: refused, with what the user can do instead.
    {"MULTPV", kEclGrid, EclShape::CellArray, EclStatus::Refused, EclScheduleUse::None,
     "MULTPV in the GRID section", kStartsAtOne,
     "move it to the EDIT section, where the geology import applies it"},
    refusedGridRow("OPERATER", EclShape::RecordList, "OPERATER (OPERATE over a region)",
                   "write it as OPERATE records with boxes"),
    refusedGridRow("EDITNNC", EclShape::RecordList, "EDITNNC in the GRID section",
                   "move it to the EDIT section, where the geology import applies it"),
    // EDIT: EDITNNC multiplies the non-neighbour connections it names (the grid build applies it).
    {"EDITNNC", kEclEdit, EclShape::RecordList, EclStatus::Translated, EclScheduleUse::None,
     "multipliers of non-neighbour connections (NNC entries, faults, pinch-outs) applied by *GRID *IMPORT",
     kEditnncItems},
    refusedGridRow("EDITNNCR", EclShape::RecordList,
                   "EDITNNCR (non-neighbour transmissibilities set directly)"),
    refusedGridRow("MULTREGP", EclShape::RecordList, "MULTREGP (pore-volume multipliers by region)",
                   "multiply PORV with MULTIREG in the EDIT section instead"),
    refusedGridRow("MULTREGH", EclShape::RecordList, "MULTREGH (region multipliers of the hybrid grid)"),
    refusedGridRow("THPRESFT", EclShape::RecordList, "THPRESFT (threshold pressures across faults)"),
    refusedGridRow("COORDSYS", EclShape::OneRecord, "COORDSYS (several reservoirs in one grid)"),
    refusedGridRow("CARFIN", EclShape::Unparsed, "CARFIN (local grid refinement)",
                   "remove the CARFIN ... ENDFIN block to run on the global grid"),
    refusedGridRow("LGR", EclShape::RecordList, "LGR (local grid refinements)",
                   "remove it to run on the global grid"),
    refusedGridRow("AQUNUM", EclShape::RecordList, "AQUNUM (numerical aquifers)", kAquiferRemedy),
    refusedGridRow("AQUCON", EclShape::RecordList, "AQUCON (numerical aquifer connections)", kAquiferRemedy),
    {"AQUANCON", kEclGrid | kEclSolution, EclShape::RecordList, EclStatus::Translated, EclScheduleUse::None,
     kAquanconNote, kAquanconItems},
    refusedGridRow("PINCHREG", EclShape::OneRecord, "PINCHREG (PINCH options by region)",
                   "give one PINCH for the whole grid instead"),
    refusedGridRow("PINCHNUM", EclShape::Numbers, "PINCHNUM (PINCH regions)",
                   "give one PINCH for the whole grid instead"),
    refusedGridRow("TRANX", EclShape::Numbers, "TRANX (transmissibilities given per cell)",
                   kTransmissibilityRemedy),
    refusedGridRow("TRANY", EclShape::Numbers, "TRANY (transmissibilities given per cell)",
                   kTransmissibilityRemedy),
    refusedGridRow("TRANZ", EclShape::Numbers, "TRANZ (transmissibilities given per cell)",
                   kTransmissibilityRemedy),

    // PROPS: the fluid and rock-fluid tables and records the writer needs (notes left empty are
    // the translator's own).
    propsRow("PVTO", EclShape::Table, EclStatus::Translated, ""),
    propsRow("PVTG", EclShape::Table, EclStatus::Translated,
             "*PVTG (same units: Rv STB/Mscf, Bg rb/Mscf in FIELD)"),
    propsRow("PVDG", EclShape::Table, EclStatus::Translated, "*PVDG (Bg -> gas expansion Eg)"),
    propsRow("PVDO", EclShape::Table, EclStatus::Translated, "*PVT dead oil"),
    propsRow("PVCDO", EclShape::Table, EclStatus::Translated,
             "*PVT dead oil tabulated from the ECLIPSE PVCDO formulas"),
    propsRow("PVTW", EclShape::Table, EclStatus::Translated, "*REFPW *BWI *CW *VWI *CVW", kPvtwItems),
    propsRow("DENSITY", EclShape::Table, EclStatus::Translated, "*DENSITY", kDensityItems),
    propsRow(
        "GRAVITY", EclShape::Table, EclStatus::Approximated,
        "*DENSITY from API / specific gravities (water 999.014 kg/m3 = 62.367 lb/ft3, air 1.2232 kg/m3 = "
        "0.076362 lb/ft3, A-221)"),
    propsRow("ROCK", EclShape::Table, EclStatus::Translated,
             "*PRPOR *CPOR *PORMODEL *QUADRATIC (ECLIPSE ROCK, A-021)", kRockItems),
    // Carter-Tracy influence tables, numbered from 2 (1 is the built-in one).
    propsRow("AQUTAB", EclShape::Table, EclStatus::Translated,
             "*AQFUNC of the AQUCT aquifers that name the table"),
    propsRow("SWOF", EclShape::Table, EclStatus::Translated, "*SWT"),
    propsRow("SGOF", EclShape::Table, EclStatus::Translated, "*SGT"),
    propsRow("SLGOF", EclShape::Table, EclStatus::Translated, "*SLT"),
    propsRow("SWFN", EclShape::Table, EclStatus::Translated, kFamilyTwoNote),
    propsRow("SGFN", EclShape::Table, EclStatus::Translated, kFamilyTwoNote),
    propsRow("SOF3", EclShape::Table, EclStatus::Translated, kFamilyTwoNote),
    propsRow("SOF2", EclShape::Table, EclStatus::Translated, kFamilyTwoNote),
    propsRow("STCOND", EclShape::Numbers, EclStatus::Translated, "*TSURF *PSURF"),
    propsRow("RTEMP", EclShape::Numbers, EclStatus::Translated, "reservoir temperature"),
    propsRow("SALINITY", EclShape::Numbers, EclStatus::Translated, "*SALINITY (mol/kg)"),
    // Polymer flood and thermal black-oil tables (translate/ecl_polymer.cpp, ecl_thermal.cpp).
    propsRow("PLYVISC", EclShape::Table, EclStatus::Translated, "*PLYVISC (water viscosity multiplier)"),
    propsRow("PLYADS", EclShape::Table, EclStatus::Translated, "*PLYADS (adsorbed mass per rock mass)"),
    propsRow("PLYROCK", EclShape::Table, EclStatus::Translated,
             "*PLYROCK (dead pore space, residual resistance factor, rock density, adsorption index, "
             "maximum adsorption)"),
    propsRow("PLYMAX", EclShape::Table, EclStatus::Translated,
             "*PLYMAX (polymer concentration of the mixing)"),
    propsRow("PLMIXPAR", EclShape::Table, EclStatus::Translated,
             "*PLMIXPAR (Todd-Longstaff mixing parameter)"),
    propsRow("PLYSHLOG", EclShape::Table, EclStatus::Translated,
             "*PLYSHLOG (shear factor of the polymer solution against the water velocity)"),
    propsRow("SHRATE", EclShape::Table, EclStatus::Refused,
             "SHRATE (PLYSHLOG against the shear rate: the suite's polymer shear is tabulated against the "
             "water velocity)"),
    lackingModelRow("PLYMWINJ", kEclProps, EclShape::Table,
                    "PLYMWINJ (injected polymer molecular weight: the suite's polymer model has no molecular "
                    "weight)",
                    kPolymerWeightRemedy),
    lackingModelRow(
        "PLYVMH", kEclProps, EclShape::Table,
        "PLYVMH (Mark-Houwink viscosity of the polymer molecular weight: the suite's polymer model "
        "has no molecular weight)",
        kPolymerWeightRemedy),
    lackingModelRow("SKPRWAT", kEclProps, EclShape::Table,
                    "SKPRWAT (skin pressure of water injection: the suite's polymer model has no injectivity "
                    "skin)",
                    kPolymerWeightRemedy),
    lackingModelRow("SKPRPOLY", kEclProps, EclShape::Table,
                    "SKPRPOLY (skin pressure of polymer injection: the suite's polymer model has no "
                    "injectivity skin)",
                    kPolymerWeightRemedy),
    propsRow("SPECHEAT", EclShape::Table, EclStatus::Translated,
             "*SPECHEAT (oil, water and gas specific heats)"),
    propsRow("SPECROCK", EclShape::Table, EclStatus::Translated, "*SPECROCK (rock volumetric heat capacity)"),
    propsRow("ACTCO2S", EclShape::Numbers, EclStatus::Translated, "*ACTCO2S"),
    propsRow("TCRIT", EclShape::Numbers, EclStatus::Translated,
             "*TCRIT (converted to the EOS units K, atm, m3/kmol)"),
    propsRow("PCRIT", EclShape::Numbers, EclStatus::Translated,
             "*PCRIT (converted to the EOS units K, atm, m3/kmol)"),
    propsRow("VCRIT", EclShape::Numbers, EclStatus::Translated,
             "*VCRIT (converted to the EOS units K, atm, m3/kmol)"),
    propsRow("ACF", EclShape::Numbers, EclStatus::Translated, "component data"),
    propsRow("MW", EclShape::Numbers, EclStatus::Translated, "component data"),
    propsRow("SSHIFT", EclShape::Numbers, EclStatus::Translated, "component data"),
    propsRow("ZCRIT", EclShape::Numbers, EclStatus::Translated, "component data"),
    propsRow("BIC", EclShape::Numbers, EclStatus::Translated, "component data"),
    propsRow("LBCCOEF", EclShape::Numbers, EclStatus::Translated, "component data"),
    propsRow("OMEGAA", EclShape::Numbers, EclStatus::Translated, "component data"),
    propsRow("OMEGAB", EclShape::Numbers, EclStatus::Translated, "component data"),
    propsRow("CNAMES", EclShape::OneRecord, EclStatus::Translated, "*COMPNAME"),
    propsRow("EOS", EclShape::OneRecord, EclStatus::Translated, ""),
    propsRow("EHYSTR", EclShape::OneRecord, EclStatus::Translated, "*HYSTERESIS options"),
    propsRow("NOHYKR", EclShape::NoData, EclStatus::Translated, "*HYSTERESIS *KR/*PC *NONE"),
    propsRow("NOHYPC", EclShape::NoData, EclStatus::Translated, "*HYSTERESIS *KR/*PC *NONE"),
    propsRow("JFUNC", EclShape::OneRecord, EclStatus::Translated, "*JFUNC (Leverett J-function)"),
    // The limit of the SWATINIT capillary-pressure scaling.
    propsRow("PPCWMAX", EclShape::Table, EclStatus::Translated,
             "*PCWMAX per saturation region (SWATINIT Pc scaling limit; YES moves SWL)", kPpcwmaxItems),
    propsRow("SCALECRS", EclShape::OneRecord, EclStatus::Translated,
             "NO: two-point scaling (default); YES: three-point scaling of kr (*EPSCALE *THREEPOINT)"),
    propsRow("STONE1", EclShape::NoData, EclStatus::Translated, ""),
    propsRow("STONE2", EclShape::NoData, EclStatus::Translated, ""),
    propsRow("STONE", EclShape::NoData, EclStatus::Translated, ""),
    // PROPS: the tables of models the suite lacks.
    lackingModelRow("SSFN", kEclProps, EclShape::Table,
                    "SSFN (solvent relative permeabilities: the solvent model, which Zan Suite lacks)",
                    kSolventRemedy),
    lackingModelRow("MSFN", kEclProps, EclShape::Table,
                    "MSFN (miscible relative permeabilities: the solvent model, which Zan Suite lacks)",
                    kSolventRemedy),
    lackingModelRow("PVDS", kEclProps, EclShape::Table,
                    "PVDS (solvent PVT: the solvent model, which Zan Suite lacks)", kSolventRemedy),
    lackingModelRow("SDENSITY", kEclProps, EclShape::Table,
                    "SDENSITY (solvent density: the solvent model, which Zan Suite lacks)", kSolventRemedy),
    lackingModelRow("MISC", kEclProps, EclShape::Table,
                    "MISC (miscibility against solvent fraction: the solvent model, which Zan Suite lacks)",
                    kSolventRemedy),
    lackingModelRow("PMISC", kEclProps, EclShape::Table,
                    "PMISC (pressure-dependent miscibility: the solvent model, which Zan Suite lacks)",
                    kSolventRemedy),
    lackingModelRow("TLMIXPAR", kEclProps, EclShape::Table,
                    "TLMIXPAR (Todd-Longstaff mixing of solvent: the solvent model, which Zan Suite lacks)",
                    kSolventRemedy),
    lackingModelRow("TRACER", kEclProps, EclShape::RecordList,
                    "TRACER (passive tracers, which Zan Suite lacks)", kTracerRemedy),
    lackingModelRow("TRACITVD", kEclProps, EclShape::Table,
                    "TRACITVD (tracer diffusion: passive tracers, which Zan Suite lacks)", kTracerRemedy),
    propsRow("ROCKOPTS", EclShape::OneRecord, EclStatus::Ignored,
             "restates zansim's rock: ROCK by PVTNUM region (item 3 ROCKNUM: by ROCKNUM region), reference "
             "pressure from ROCK, no overburden, no compaction hysteresis"),
    // Molecular diffusion of black-oil decks (translate/ecl_diffusion.cpp): the oil phase's items.
    propsRow("DIFFC", EclShape::Table, EclStatus::Translated,
             "*OILDIFF by PVT region: molecular weights and the gas-in-oil and oil-in-oil coefficients (with "
             "RUNSPEC DIFFUSE)",
             kDiffcItems),
    // Rock compaction tables (with RUNSPEC ROCKCOMP).
    propsRow("ROCKTAB", EclShape::Table, EclStatus::Translated,
             "*ROCKTAB [*REGION n *ROCKNUM]: pressure, pore-volume and transmissibility multipliers by "
             "ROCKNUM region"),
    propsRow("NOECHO", EclShape::NoData, EclStatus::Ignored, "report option"),
    propsRow("ECHO", EclShape::NoData, EclStatus::Ignored, "report option"),
    propsRow("EXTRAPMS", EclShape::NoData, EclStatus::Ignored, "report option"),

    // REGIONS: region arrays imported with the grid.
    regionsRow("SATNUM", EclStatus::Translated, "imported with the grid (*RTYPE / *PTYPE)"),
    regionsRow("PVTNUM", EclStatus::Translated, "imported with the grid (*RTYPE / *PTYPE)"),
    regionsRow("IMBNUM", EclStatus::Translated, "imported with the grid (*IMBTYPE, hysteresis)"),
    regionsRow("EQLNUM", EclStatus::Translated, "equilibration regions (*EQLTYPE via *GRID *IMPORT)"),
    // Rock compaction regions of ROCKTAB.
    regionsRow("ROCKNUM", EclStatus::Translated,
               "rock compaction regions of ROCKTAB (*ROCKTAB *ROCKNUM via *GRID *IMPORT)"),
    regionsRow("FIPNUM", EclStatus::Ignored, "fluid-in-place reporting regions"),
    regionsRow("FIP", EclStatus::Ignored, "fluid-in-place reporting regions"),

    // SOLUTION.
    solutionRow("EQUIL", EclShape::Table, EclStatus::Translated,
                "*VERTICAL *DEPTH_AVE (item 9 not 0) or *BLOCK_CENTER, *REFDEPTH *REFPRES *DWOC *DGOC",
                kEquilItems),
    solutionRow("RSVD", EclShape::Table, EclStatus::Translated, "*RSVD"),
    solutionRow("PBVD", EclShape::Table, EclStatus::Translated, "*PBVD"),
    // Analytic aquifers onto the native Carter-Tracy and Fetkovich aquifers (AQUANCON is in GRID).
    solutionRow("AQUCT", EclShape::RecordList, EclStatus::Translated,
                "*AQUIFER *AQMETHOD *CARTER-TRACY with *AQPROP, *AQCOMP, *AQPRES, *AQFUNC, *AQLEAK *ON and "
                "*AQSHARE *ON",
                kAquctItems),
    solutionRow("AQUFETP", EclShape::RecordList, EclStatus::Translated,
                "*AQUIFER *AQMETHOD *FETKOVITCH with *AQTANK, *AQCOMP, *AQPRES, *AQLEAK *ON and *AQSHARE *ON",
                kAqufetpItems),
    solutionRow("AQUFLUX", EclShape::RecordList, EclStatus::Translated,
                "*AQUIFER *AQMETHOD *CONSTANT-FLUX with *AQFLUX and *AQLEAK *ON", kAqufluxItems),
    solutionRow("AQUFET", EclShape::RecordList, EclStatus::Translated,
                "*AQUIFER *REGION (its box and face) *AQMETHOD *FETKOVITCH with *AQTANK, *AQCOMP, *AQPRES, "
                "*AQLEAK *ON and *AQSHARE *ON",
                kAqufetItems),
    solutionRow("RVVD", EclShape::Table, EclStatus::Translated, "*RVVD"),
    solutionRow("ZMFVD", EclShape::Table, EclStatus::Translated, "*ZOIL (composition constant with depth)"),
    solutionRow("TEMPVD", EclShape::Table, EclStatus::Translated, "*TEMPVD"),
    solutionRow("RTEMPVD", EclShape::Table, EclStatus::Translated, "*TEMPVD"),
    // Threshold pressures between EQLNUM regions (needs EQLOPTS THPRES).
    solutionRow("THPRES", EclShape::RecordList, EclStatus::Translated,
                "*THPRES between EQLNUM regions (a defaulted item 3 from the initial equilibrium)",
                kThpresItems),
    solutionRow("PRESSURE", EclShape::Numbers, EclStatus::Translated, "*USER_INPUT array"),
    solutionRow("SWAT", EclShape::Numbers, EclStatus::Translated, "*USER_INPUT array"),
    // A restart from an ECLIPSE-format restart file: its state as *USER_INPUT arrays, its time as
    // *START_TIME (the translator's restart reader, ecl_restart.cpp of src/translate).
    solutionRow("RESTART", EclShape::OneRecord, EclStatus::Translated,
                "*USER_INPUT arrays (PRESSURE, SWAT, SGAS, RS, RV; SOMAX, SGMAX of kr hysteresis), *PCW "
                "(PPCW of a SWATINIT deck) and *START_TIME of the restart step; without SKIPREST its wells "
                "(IWEL, SWEL, ICON, SCON, IGRP) begin the imported schedule",
                kRestartItems),
    solutionRow("TEMPI", EclShape::Numbers, EclStatus::Translated, "*USER_INPUT array"),
    solutionRow("ZMF", EclShape::Numbers, EclStatus::Translated, "*USER_INPUT array"),
    solutionRow("SGAS", EclShape::Numbers, EclStatus::Ignored,
                "derived from the overall composition / pressure (*USER_INPUT)"),
    solutionRow("SOIL", EclShape::Numbers, EclStatus::Ignored,
                "derived from the overall composition / pressure (*USER_INPUT)"),
    solutionRow("XMF", EclShape::Numbers, EclStatus::Ignored,
                "derived from the overall composition / pressure (*USER_INPUT)"),
    solutionRow("YMF", EclShape::Numbers, EclStatus::Ignored,
                "derived from the overall composition / pressure (*USER_INPUT)"),

    // SCHEDULE: read by the schedule import.
    importedRow("DATES", EclShape::RecordList, kReadDates),
    importedRow("TSTEP", EclShape::OneRecord, kReadTstep),
    importedRow("WELSPECS", EclShape::RecordList, eachRecord<&I::readWelspecs>),
    importedRow("COMPDAT", EclShape::RecordList, eachRecord<&I::readCompdat>, kCompdatItems),
    // Connection ordering: TRACK and DEPTH as the run orders them, INPUT where it changes nothing.
    importedRow("COMPORD", EclShape::RecordList, eachRecord<&I::readCompord>, kCompordItems),
    importedRow("WELTRAJ", EclShape::RecordList, eachRecord<&I::readWeltraj>),
    importedRow("COMPTRAJ", EclShape::RecordList, eachRecord<&I::readComptraj>),
    importedRow("WELSEGS", EclShape::HeadedList, byKeyword<&I::readWelsegs>),
    importedRow("COMPSEGS", EclShape::HeadedList, byKeyword<&I::readCompsegs>),
    // Segment devices.
    importedRow("WSEGVALV", EclShape::RecordList, eachRecord<&I::readWsegvalv>),
    importedRow("WSEGSICD", EclShape::RecordList, eachRecord<&I::readWsegsicd>),
    importedRow("WSEGAICD", EclShape::RecordList, eachRecord<&I::readWsegaicd>),
    importedRow("WPIMULT", EclShape::RecordList, eachRecord<&I::readWpimult>, kWpimultItems),
    importedRow("WCONPROD", EclShape::RecordList, byKeyword<&I::readProductionControls>),
    importedRow("WCONHIST", EclShape::RecordList, byKeyword<&I::readProductionControls>),
    importedRow("WCONINJE", EclShape::RecordList, readInjectionControls<false>),
    importedRow("WCONINJH", EclShape::RecordList, readInjectionControls<true>),
    importedRow("WELOPEN", EclShape::RecordList, byKeyword<&I::readWelopen>, kWelopenItems),
    // Economic limits, reopening tests and completion lumping.
    importedRow("WECON", EclShape::RecordList, eachRecord<&I::readWecon>, kWeconItems),
    importedRow("WTEST", EclShape::RecordList, eachRecord<&I::readWtest>, kWtestItems),
    importedRow("COMPLUMP", EclShape::RecordList, eachRecord<&I::readComplump>, kComplumpItems),
    importedRow("WINJMULT", EclShape::RecordList, eachRecord<&I::readWinjmult>, kWinjmultItems),
    importedRow("WELTARG", EclShape::RecordList, eachRecord<&I::readWeltarg>),
    importedRow("WPOLYMER", EclShape::RecordList, byKeyword<&I::readWellConcentration>),
    importedRow("WSURFACT", EclShape::RecordList, byKeyword<&I::readWellConcentration>),
    // Thermal and polymer well data.
    importedRow("WTEMP", EclShape::RecordList, eachRecord<&I::readWtemp>),
    lackingModelRow("WPMITAB", kEclSchedule, EclShape::RecordList,
                    "WPMITAB (polymer molecular weight tables of a well: the suite's polymer model has no "
                    "molecular weight)",
                    kPolymerWeightRemedy),
    lackingModelRow(
        "WSKPTAB", kEclSchedule, EclShape::RecordList,
        "WSKPTAB (injectivity skin tables of a well: the suite's polymer model has no injectivity "
        "skin)",
        kPolymerWeightRemedy),
    importedRow("WELLSTRE", EclShape::RecordList, byKeyword<&I::readWellstre>),
    importedRow("WINJGAS", EclShape::RecordList, eachRecord<&I::readWinjgas>, kWinjgasItems),
    importedRow("GRUPTREE", EclShape::RecordList, eachRecord<&I::readGruptree>, kGruptreeItems),
    importedRow("GCONPROD", EclShape::RecordList, eachRecord<&I::readGconprod>, kGconprodItems),
    // The general formula of the wells' and the FORM groups' guide rates from their potentials.
    importedRow("GUIDERAT", EclShape::OneRecord, byKeyword<&I::readGuiderat>, kGuideratItems),
    importedRow("GCONINJE", EclShape::RecordList, eachRecord<&I::readGconinje>, kGconinjeItems),
    importedRow("WGRUPCON", EclShape::RecordList, eachRecord<&I::readWgrupcon>, kWgrupconItems),
    // Efficiency factors of groups and wells.
    importedRow("GEFAC", EclShape::RecordList, eachRecord<&I::readGefac>, kGefacItems),
    importedRow("WEFAC", EclShape::RecordList, eachRecord<&I::readWefac>, kWefacItems),
    importedRow("VFPPROD", EclShape::Table, byKeyword<&I::readVfpTable>),
    importedRow("VFPINJ", EclShape::Table, byKeyword<&I::readVfpTable>),
    {"DRSDT", kEclSchedule, EclShape::OneRecord, EclStatus::Translated, EclScheduleUse::Handler,
     "*DRSDT at its schedule time (*SCHEDULE *IMPORT)", kDrsdtItems, "", byKeyword<&I::readDissolutionLimit>},
    {"DRVDT", kEclSchedule, EclShape::OneRecord, EclStatus::Translated, EclScheduleUse::Handler,
     "*DRVDT at its schedule time (*SCHEDULE *IMPORT)", kDrvdtItems, "", byKeyword<&I::readDissolutionLimit>},
    // DRSDT by PVT region: one record per region (TABDIMS item 2), no closing record.
    {"DRSDTR", kEclSchedule, EclShape::Table, EclStatus::Translated, EclScheduleUse::Handler,
     "*DRSDTR at its schedule time (*SCHEDULE *IMPORT)", kDrsdtItems, "", byKeyword<&I::readDrsdtr>},
    {"TUNING",
     kEclSchedule,
     EclShape::ThreeRecords,
     EclStatus::Translated,
     EclScheduleUse::Handler,
     "TSINIT, TSMAXZ, TSMINZ, TRGCNV, TRGMBE, TRGLCV, NEWTMX, NEWTMN as the run's first step, *DTMAX, "
     "*DTMIN, *CNVTOL, *MBTOL, *LINTOL, *NEWTONCYC, *MINCYC (*SCHEDULE *IMPORT, first TUNING); other items "
     "and later changes are named in warnings",
     {},
     "",
     kReadTuning},
    // The import reads NUPCOL; the translated run updates its well controls by its own rule.
    {"NUPCOL", kEclSchedule, EclShape::OneRecord, EclStatus::Ignored, EclScheduleUse::Handler,
     kReportOptionNote, kNupcolItems, "", kReadNupcol},

    // SCHEDULE: report, output and time-step options.
    reportOptionRow("RPTSCHED", EclShape::ReportRecord),
    reportOptionRow("RPTRST", EclShape::ReportRecord),
    reportOptionRow("RPTPRINT", EclShape::ReportRecord),
    reportOptionRow("RPTONLY", EclShape::NoData),
    reportOptionRow("RPTONLYO", EclShape::NoData),
    reportOptionRow("OUTSOL", EclShape::ReportRecord, EclScheduleUse::NotUsed),
    reportOptionRow("SAVE", EclShape::Unparsed),
    reportOptionRow("TUNINGDP", EclShape::OneRecord),
    // NEXTSTEP: the first time-step length of the next report step (of every later one with YES).
    importedRow("NEXTSTEP", EclShape::OneRecord, byKeyword<&I::readNextstep>, kNextstepItems),
    reportOptionRow("MESSAGES", EclShape::OneRecord),
    reportOptionRow("ECHO", EclShape::NoData),
    reportOptionRow("NOECHO", EclShape::NoData),
    reportOptionRow("NOWARN", EclShape::NoData),
    reportOptionRow("WARN", EclShape::NoData),
    reportOptionRow("SKIP", EclShape::NoData),
    reportOptionRow("SKIP100", EclShape::NoData),
    reportOptionRow("SKIP300", EclShape::NoData),
    reportOptionRow("ENDSKIP", EclShape::NoData),
    reportOptionRow("WRFT", EclShape::RecordList),
    reportOptionRow("WRFTPLT", EclShape::RecordList),
    reportOptionRow("WPAVE", EclShape::OneRecord),
    reportOptionRow("SUMTHIN", EclShape::OneRecord),
    // SCHEDULE: solver and option switches (OPTIONS items checked: translate/ecl_switches.cpp).
    {"OPTIONS", kEclSchedule, EclShape::OneRecord, EclStatus::Ignored, EclScheduleUse::Quiet, kOptionsNote,
     kScheduleOptionsItems},
    reportOptionRow("DEBUG", EclShape::OneRecord),
    reportOptionRow("EXTRAPMS", EclShape::NoData),

    // SCHEDULE: refused by the translator, passed over by the schedule import.
    refusedQuietRow("NEXT", EclShape::OneRecord),
    refusedQuietRow("GECON", EclShape::RecordList),
    lackingModelRow("WTRACER", kEclSchedule, EclShape::RecordList,
                    "WTRACER (tracer injection: passive tracers, which Zan Suite lacks)", kTracerRemedy),
    lackingModelRow("WSOLVENT", kEclSchedule, EclShape::RecordList,
                    "WSOLVENT (solvent injection: the solvent model, which Zan Suite lacks)", kSolventRemedy),
    lackingModelRow("WELSPECL", kEclSchedule, EclShape::RecordList,
                    "WELSPECL (a well in a local grid refinement, which Zan Suite lacks)",
                    kLocalGridWellRemedy),
    lackingModelRow("COMPDATL", kEclSchedule, EclShape::RecordList,
                    "COMPDATL (connections in a local grid refinement, which Zan Suite lacks)",
                    kLocalGridWellRemedy),
    refusedQuietRow("NETBALAN", EclShape::Unparsed),
    refusedQuietRow("RESTART", EclShape::Unparsed),
    // The schedule up to the restart step: its wells and controls are imported, its times not run.
    {"SKIPREST", kEclSchedule, EclShape::NoData, EclStatus::Translated, EclScheduleUse::Quiet,
     "the report steps up to the RESTART step are not run (*START_TIME); their wells and controls hold"},
    refusedQuietRow("PRORDER", EclShape::Unparsed),
};

constexpr std::array<std::pair<std::uint8_t, std::string_view>, 8> kEclSectionNames = {{
    {kEclRunspec, "RUNSPEC"},
    {kEclGrid, "GRID"},
    {kEclEdit, "EDIT"},
    {kEclProps, "PROPS"},
    {kEclRegions, "REGIONS"},
    {kEclSolution, "SOLUTION"},
    {kEclSummary, "SUMMARY"},
    {kEclSchedule, "SCHEDULE"},
}};

std::string defaultNumberText(double v) {
    char text[32];
    std::snprintf(text, sizeof text, "%.10g", v);
    return text;
}

}  // namespace

std::span<const EclKeywordRow> eclKeywords() {
    return kEclKeywordRows;
}

const EclKeywordRow* findEclKeyword(std::string_view name, std::uint8_t section) {
    // Rows by name; a name has a few rows at most (one per set of sections).
    static const std::multimap<std::string_view, const EclKeywordRow*> index = [] {
        std::multimap<std::string_view, const EclKeywordRow*> m;
        for (const EclKeywordRow& row : kEclKeywordRows) m.emplace(row.name, &row);
        return m;
    }();
    const auto [first, last] = index.equal_range(name);
    for (auto it = first; it != last; ++it)
        if ((it->second->sections & section) != 0) return it->second;
    return nullptr;
}

std::string_view eclStatusWord(EclStatus status) {
    switch (status) {
        case EclStatus::Translated:
        case EclStatus::Imported:
            return "translated";
        case EclStatus::Approximated:
            return "approximated";
        case EclStatus::Ignored:
            return "ignored";
        case EclStatus::Refused:
            return "unsupported";
        case EclStatus::Structural:
            break;
    }
    return "";
}

std::string_view eclStatusName(EclStatus status) {
    switch (status) {
        case EclStatus::Translated:
            return "translated";
        case EclStatus::Imported:
            return "imported";
        case EclStatus::Approximated:
            return "approximated";
        case EclStatus::Ignored:
            return "ignored";
        case EclStatus::Refused:
            return "refused";
        case EclStatus::Structural:
            break;
    }
    return "structural";
}

std::string_view eclShapeName(EclShape shape) {
    switch (shape) {
        case EclShape::NoData:
            return "no data";
        case EclShape::OneRecord:
            return "one record";
        case EclShape::RecordList:
            return "record list";
        case EclShape::HeadedList:
            return "record and record list";
        case EclShape::ThreeRecords:
            return "three records";
        case EclShape::Numbers:
            return "numbers";
        case EclShape::CellArray:
            return "cell array";
        case EclShape::ReportRecord:
            return "report record";
        case EclShape::Table:
            return "table";
        case EclShape::Unparsed:
            break;
    }
    return "unparsed";
}

std::string_view eclScheduleUseName(EclScheduleUse use) {
    switch (use) {
        case EclScheduleUse::Handler:
            return "handler";
        case EclScheduleUse::Quiet:
            return "skipped";
        case EclScheduleUse::NotUsed:
            return "skipped, noted";
        case EclScheduleUse::None:
            break;
    }
    return "-";
}

std::string eclSectionNames(std::uint8_t sections) {
    if (sections == kAnyEclSection) return "any";
    std::string text;
    for (const auto& [bit, name] : kEclSectionNames) {
        if ((sections & bit) == 0) continue;
        if (!text.empty()) text += '/';
        text += name;
    }
    return text;
}

std::string eclKeywordTableText() {
    std::string text = "keyword\tsections\tshape\tstatus\tschedule import\titems\tnote\n";
    for (const EclKeywordRow& row : kEclKeywordRows) {
        std::string items;
        for (const EclItem& item : row.items) {
            if (!items.empty()) items += "; ";
            items += item.name;
            items += '=';
            items += !item.read                      ? std::string("not read")
                     : !item.defaultText.empty()     ? std::string(item.defaultText)
                     : std::isnan(item.defaultValue) ? std::string("none")
                                                     : defaultNumberText(item.defaultValue);
            if (!item.dimension.empty()) items += " [" + std::string(item.dimension) + "]";
        }
        const std::string sections = eclSectionNames(row.sections);
        for (const std::string_view cell :
             {row.name, std::string_view(sections), eclShapeName(row.shape), eclStatusName(row.status),
              eclScheduleUseName(row.schedule), std::string_view(items)}) {
            text += cell;
            text += '\t';
        }
        text += row.note;
        text += '\n';
    }
    return text;
}

}  // namespace zan::geo
