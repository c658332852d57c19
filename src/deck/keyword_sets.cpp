#include "deck/keyword_sets.hpp"

#include <utility>

#include "deck/section_tables.hpp"

namespace zan::deckread {

namespace {

// clang-format off
// The keywords the reader's own loop reads in every section (titles, units, output controls, the
// section keywords, *STOP) and *INCLUDE, which the tokenizer reads.
constexpr std::pair<const char*, LoopRole> kLoopKeywordTable[] = {
    {"RESULTS", LoopRole::SkipLine}, {"TITLE1", LoopRole::Title}, {"TITLE2", LoopRole::Title},
    {"TITLE3", LoopRole::Title}, {"CASEID", LoopRole::Title}, {"INUNIT", LoopRole::Units},
    {"WPRN", LoopRole::SkipLine}, {"OUTPRN", LoopRole::SkipLine}, {"WSRF", LoopRole::SkipLine},
    {"OUTSRF", LoopRole::SkipLine}, {"WRST", LoopRole::SkipLine}, {"REWIND", LoopRole::SkipLine},
    {"OUTUNIT", LoopRole::SkipLine}, {"DIARY", LoopRole::SkipLine}, {"XWEL", LoopRole::SkipLine},
    {"ZWEL", LoopRole::SkipLine}, {"XDR", LoopRole::SkipLine}, {"SRFORMAT", LoopRole::SkipLine},
    {"GRID", LoopRole::Section}, {"MODEL", LoopRole::Section}, {"ROCKFLUID", LoopRole::Section},
    {"INITIAL", LoopRole::Section}, {"NUMERICAL", LoopRole::Section}, {"GEOMECH", LoopRole::Section},
    {"RUN", LoopRole::Section}, {"STOP", LoopRole::Stop}, {"INCLUDE", LoopRole::Include},
};

// Words that no section reader takes on their own: options read by the keyword before them (*CON,
// *MAX, *BHP ...), words of a keyword's own syntax, and keywords that are known but not read.
constexpr const char* kOptionWordTable[] = {
    "XOFFSET", "YOFFSET", "ROTATION", "AXES-DIRECTIONS", "CHECKONLY", "CART", "VARI", "CORNER", "RADIAL",
    "UP", "DOWN", "TOP", "CENTRE", "CENTER", "IMPORT", "SOURCE", "COMPUTE", "CON", "IVAR", "JVAR", "KVAR",
    "ALL", "IJK", "EQUALSI", "ROCKCOMP", "MOD", "ARRAY", "IJ", "IK", "INTO", "HYBRID", "ALPHAI", "ALPHA",
    "TUBE-END", "SAMODEL", "REGIME", "DUKLER-BANKOFF", "RTUBIN", "RTUBOUT", "RINSUL", "RCASIN", "RCASOUT",
    "RHOLE", "EMTUB", "EMINS", "EMCAS", "EMFORM", "CONDTUB", "CONDINS", "CONDCAS", "CONDCEM", "CONDFORM",
    "HCAPFORM", "GEOGRAD", "WLENGTH", "CASLENGTH", "INSLENGTH", "RELROUGH", "SURFACE_TEMP", "KICKOFF_DEPTH",
    "NUMBER-OF-DIVISIONS", "PUMP_DEPTH", "PUMP-POWER", "PUMP-MAX-PRESSURE-INCREASE", "GL-PORT", "BOTTOM",
    "RESBND", "BOUNDARY", "CARTER-TRACY", "FETKOVITCH", "SEMI-ANALYTICAL", "RECTANG", "INFINITE", "FINITE",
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
    "FLUID", "TOTAL",
};
// clang-format on

}  // namespace

const std::set<std::string>& knownKeywords() {
    static const std::set<std::string> names = [] {
        // The handler tables name every keyword some reader takes; only the words without one are listed
        // here.
        std::set<std::string> n = sectionDataKeywords();
        for (const KeywordTable* table : componentTables())
            for (const auto& row : *table) n.emplace(row.first);
        for (const auto& row : kLoopKeywordTable) n.emplace(row.first);
        for (const char* name : kOptionWordTable) n.emplace(name);
        return n;
    }();
    return names;
}

const std::set<std::string>& loopKeywords() {
    static const std::set<std::string> names = [] {
        std::set<std::string> n;
        for (const auto& row : kLoopKeywordTable) n.emplace(row.first);
        return n;
    }();
    return names;
}

LoopRole loopRole(std::string_view name) {
    for (const auto& [keyword, role] : kLoopKeywordTable)
        if (name == keyword) return role;
    return LoopRole::None;
}

const std::set<std::string>& sectionDataKeywords() {
    static const std::set<std::string> names = [] {
        std::set<std::string> n;
        for (const Section section : kDataSections)
            for (const KeywordTable* table : sectionTables(section))
                for (const auto& row : *table) n.emplace(row.first);
        return n;
    }();
    return names;
}

}  // namespace zan::deckread
