#include "deck/keyword_sets.hpp"

#include <span>
#include <utility>

#include "deck/section_tables.hpp"

namespace zan::deckread {

namespace {

// The keywords the reader's own loop reads in every section (titles, units, output controls, the
// section keywords, *STOP) and *INCLUDE, which the tokenizer reads.
constexpr LoopKeyword kLoopKeywordTable[] = {
    {{"GRID", nullptr, "*CART | *VARI | *CORNER ni nj nk, *RADIAL ni nj nk *RW r, or *IMPORT", "",
      "Reservoir description: grid, porosity, permeability, rock compressibility.", "*GRID *CART 10 10 3\n",
      1},
     LoopRole::Section,
     kGridSection},
    {{"MODEL", nullptr,
      "*BLACKOIL | *OILWATER | *PR | *PR78 | *SRK | *CO2STORE | *STEAM, or *KVTHERMAL | *STARSCHEM ncomp "
      "numy numx numw",
      "", "Component / fluid model: *BLACKOIL, *OILWATER, *PR/*PR78/*SRK (EOS), *CO2STORE, *STEAM.",
      "*MODEL *BLACKOIL\n", 2},
     LoopRole::Section,
     kModelSection},
    {{"ROCKFLUID", nullptr, "none", "",
      "Rock-fluid section: relative permeability / capillary pressure tables per *RPT region.",
      "*ROCKFLUID\n*RPT 1\n", 3},
     LoopRole::Section,
     kRockFluidSection},
    {{"INITIAL", nullptr, "none", "", "Initial conditions: vertical equilibrium or user input.",
      "*INITIAL\n*VERTICAL *BLOCK_CENTER *WATER_OIL\n", 4},
     LoopRole::Section,
     kInitialSection},
    {{"NUMERICAL", nullptr, "none", "", "Numerical controls: time steps, Newton, tolerances, linear solver.",
      "*NUMERICAL\n*DTMAX 30.0\n", 5},
     LoopRole::Section,
     kNumericalSection},
    {{"GEOMECH", nullptr}, LoopRole::Section, kGeomechSection},
    {{"RUN", nullptr, "none", "", "Schedule data: wells, controls, report times (*DATE / *TIME).",
      "*RUN\n*DATE 2025 1 1\n", 6},
     LoopRole::Section,
     kRunSection},
    {{"TITLE1", nullptr, "'text'", "", "Case title.", "*TITLE1 'my case'\n", 7}, LoopRole::Title},
    {{"TITLE2", nullptr}, LoopRole::Title},
    {{"TITLE3", nullptr}, LoopRole::Title},
    {{"CASEID", nullptr}, LoopRole::Title},
    {{"INUNIT", nullptr, "*FIELD | *METRIC | *SI | *LAB", "",
      "Input unit system: *FIELD (psi, ft, bbl, F), *METRIC (bar, m, m3, C), *SI (kPa, m, m3, C) or *LAB.",
      "*INUNIT *METRIC\n", 8},
     LoopRole::Units},
    {{"RESULTS", nullptr}, LoopRole::SkipLine},
    {{"WPRN", nullptr}, LoopRole::SkipLine},
    {{"OUTPRN", nullptr}, LoopRole::SkipLine},
    {{"WSRF", nullptr}, LoopRole::SkipLine},
    {{"OUTSRF", nullptr}, LoopRole::SkipLine},
    {{"WRST", nullptr}, LoopRole::SkipLine},
    {{"REWIND", nullptr}, LoopRole::SkipLine},
    {{"OUTUNIT", nullptr}, LoopRole::SkipLine},
    {{"DIARY", nullptr}, LoopRole::SkipLine},
    {{"XWEL", nullptr}, LoopRole::SkipLine},
    {{"ZWEL", nullptr}, LoopRole::SkipLine},
    {{"XDR", nullptr}, LoopRole::SkipLine},
    {{"SRFORMAT", nullptr}, LoopRole::SkipLine},
    {startsLine({"STOP", nullptr, "none", "", "End of the schedule.", "*STOP\n", 175}), LoopRole::Stop},
    {{"INCLUDE", nullptr}, LoopRole::Include},
};

// Keywords of a deck's grid placement that this reader knows but does not read.
constexpr const char* kUnreadKeywordTable[] = {"XOFFSET", "YOFFSET", "ROTATION", "CHECKONLY"};

// clang-format off
// Words that no section reader takes on their own: options read by the keyword before them (*CON,
// *MAX, *BHP ...), words of a keyword's own syntax, and keywords that are known but not read.
constexpr const char* kOptionWordTable[] = {
    "AXES-DIRECTIONS", "UP", "DOWN", "TOP", "CENTRE", "CENTER", "IMPORT", "SOURCE", "COMPUTE", "CON", "IVAR", "JVAR", "KVAR",
    "ALL", "IJK", "EQUALSI", "ROCKCOMP", "MOD", "ARRAY", "IJ", "IK", "INTO", "HYBRID", "ALPHAI", "ALPHA",
    "TUBE-END", "SAMODEL", "REGIME", "DUKLER-BANKOFF", "RTUBIN", "RTUBOUT", "RINSUL", "RCASIN", "RCASOUT",
    "RHOLE", "EMTUB", "EMINS", "EMCAS", "EMFORM", "CONDTUB", "CONDINS", "CONDCAS", "CONDCEM", "CONDFORM",
    "HCAPFORM", "GEOGRAD", "WLENGTH", "CASLENGTH", "INSLENGTH", "RELROUGH", "SURFACE_TEMP", "KICKOFF_DEPTH",
    "NUMBER-OF-DIVISIONS", "PUMP_DEPTH", "PUMP-POWER", "PUMP-MAX-PRESSURE-INCREASE", "GL-PORT", "BOTTOM",
    "RESBND", "BOUNDARY", "CARTER-TRACY", "FETKOVITCH", "SEMI-ANALYTICAL", "RECTANG", "INFINITE", "FINITE",
    "IDIR-", "IDIR+", "JDIR-", "JDIR+", "KDIR-", "KDIR+", "AQCOEF", "AQMULT", "INTERNAL", "RESERVOIR",
    "CONSTANT-FLUX",
    "LINEAR", "QUADRATIC", "EXPONENTIAL", "MATRIX", "FRACTURE", "KAZEMI", "GK", "COATS", "FACTORS", "XONLY",
    "SURFDENS", "RESDENS", "BLACKOIL", "OILWATER", "PR", "PR78", "SRK", "HZYT", "LBC", "BG", "EG", "ZG",
    "OIL", "GAS", "WATER", "METRIC", "CO2STORE", "STEAM", "MICHAELIDES", "DUANSUN", "IDEAL", "ON", "OFF",
    "OVERBUR", "UNDERBUR", "STARSINT", "STARSDEF", "POWER", "COMPLEX", "LOG", "STARSCHEM", "ATPRES",
    "KEYCOMP", "T_ROW", "P_ROW", "STONE1", "STONE2", "ECLDEFAULT", "SMOOTHEND", "LANGMUIR", "ITERATIVE",
    "LOOSE", "ONEWAY", "BLOCK_CENTER", "DEPTH_AVE", "NOEQUIL", "WATER_OIL_GAS", "WATER_OIL", "EQUIL", "NOOIL",
    "PRESS", "SATUR", "TEMP", "MAXRES", "DIRECT", "CPR", "GMOLAR", "THRESH", "PARASOL", "AIMSOL", "TRAJ",
    "UNTIL", "HISTORY", "MAP", "HEAD", "FT", "RW", "SKIN", "THP", "WHP", "FULLY-MIXED", "ZERO-FLOW", "MAX",
    "MIN", "STO", "STW", "STG", "STL", "BHP", "BHF", "MASS", "CONT", "CLOSED", "REPEAT", "I", "J", "K", "GEO",
    "GEOA", "WI", "KH", "KHA", "UNWEIGHT", "MOBWEIGHT", "IMPLICIT", "EXPLICIT", "VERT", "FRAC", "FLOW-TO",
    "FLOW-FROM", "REFLAYER", "SURFACE", "SOLVENT", "CYCLING", "ATTACHTO", "UNDEVIATED", "LAYERXYZ-METHOD",
    "PROD", "GASI", "WATI", "IP", "GUIDE", "INGUIDE", "PRIORITY", "PMAINT", "PMSECT", "PMTARG", "PMCOEF",
    "WCUT", "WOR", "GOR", "STODWN", "PMMAXR", "RECYCLE", "RECFRC", "SHUTALL", "SHUTMOWS", "SHUTMOW", "NONE",
    "FLUID", "TOTAL", "MOVESWL", "TWOPOINT", "THREEPOINT",
    "LIQ", "RES", "INTERVAL", "DAMPING", "NOINCREASE",
};
// clang-format on

}  // namespace

const std::set<std::string>& knownKeywords() {
    static const std::set<std::string> names = [] {
        // The handler tables name every keyword some reader takes; only the words without one are listed
        // here.
        std::set<std::string> n = sectionDataKeywords();
        for (const KeywordTable* table : componentTables())
            for (const KeywordEntry& row : *table) n.emplace(row.name);
        for (const LoopKeyword& keyword : kLoopKeywordTable) n.emplace(keyword.row.name);
        for (const KeywordEntry& row : gridKindWords()) n.emplace(row.name);
        for (const char* name : kUnreadKeywordTable) n.emplace(name);
        for (const char* name : kOptionWordTable) n.emplace(name);
        return n;
    }();
    return names;
}

const std::set<std::string>& loopKeywords() {
    static const std::set<std::string> names = [] {
        std::set<std::string> n;
        for (const LoopKeyword& keyword : kLoopKeywordTable) n.emplace(keyword.row.name);
        return n;
    }();
    return names;
}

LoopRole loopRole(std::string_view name) {
    for (const LoopKeyword& keyword : kLoopKeywordTable)
        if (name == keyword.row.name) return keyword.role;
    return LoopRole::None;
}

std::span<const LoopKeyword> loopKeywordTable() {
    return kLoopKeywordTable;
}

const std::vector<std::string>& sectionNames() {
    static const std::vector<std::string> names = [] {
        std::vector<std::string> n;
        for (const LoopKeyword& keyword : kLoopKeywordTable)
            if (keyword.role == LoopRole::Section) n.emplace_back(keyword.row.name);
        return n;
    }();
    return names;
}

Section sectionOpenedBy(std::string_view name) {
    for (const LoopKeyword& keyword : kLoopKeywordTable)
        if (keyword.role == LoopRole::Section && name == keyword.row.name) return keyword.opens;
    return kBeforeSections;
}

const char* sectionKeyword(Section section) {
    for (const LoopKeyword& keyword : kLoopKeywordTable)
        if (keyword.role == LoopRole::Section && keyword.opens == section) return keyword.row.name.data();
    return "";
}

const std::set<std::string>& sectionDataKeywords() {
    static const std::set<std::string> names = [] {
        std::set<std::string> n;
        for (const Section section : kDataSections)
            for (const KeywordTable* table : sectionTables(section))
                for (const KeywordEntry& row : *table) n.emplace(row.name);
        return n;
    }();
    return names;
}

const std::set<std::string>& standaloneKeywords() {
    static const std::set<std::string> names = [] {
        std::set<std::string> n = sectionDataKeywords(), options;
        for (const KeywordTable* table : componentTables())
            for (const KeywordEntry& row : *table) n.emplace(row.name);
        for (const Section section : kDataSections)
            for (const KeywordTable* table : sectionTables(section))
                for (const KeywordEntry& row : *table)
                    if (row.optionToo) options.emplace(row.name);
        for (const KeywordTable* table : componentTables())
            for (const KeywordEntry& row : *table)
                if (row.optionToo) options.emplace(row.name);
        for (const std::string& name : options) n.erase(name);
        for (const LoopKeyword& keyword : kLoopKeywordTable)
            if (keyword.role != LoopRole::Include) n.emplace(keyword.row.name);
        for (const char* name : kUnreadKeywordTable) n.emplace(name);
        return n;
    }();
    return names;
}

}  // namespace zan::deckread
