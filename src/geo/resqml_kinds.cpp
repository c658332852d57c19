// RESQML property kinds and units: the deck array a property becomes, its factor to SI, and the
// length units of coordinate reference systems.
#include <cctype>
#include <set>
#include <stdexcept>

#include "core/unit_factors.hpp"
#include "geo/deck_input.hpp"
#include "geo/resqml_access.hpp"

namespace zan::geo {

namespace {

const std::set<std::string>& knownArrays() {
    static const std::set<std::string> names = {
        "PORO",   "PERMX",  "PERMY",   "PERMZ",    "NTG",     "ACTNUM",  "PORV",   "SATNUM", "PVTNUM",
        "EQLNUM", "FIPNUM", "FLUXNUM", "MULTNUM",  "OPERNUM", "ROCKNUM", "IMBNUM", "ENDNUM", "MULTX",
        "MULTY",  "MULTZ",  "MULTPV",  "SWATINIT", "SWL",     "SWCR",    "SGU",    "THCONR"};
    return names;
}

const std::set<std::string>& integerArrays() {
    static const std::set<std::string> names = {"ACTNUM",  "SATNUM",  "PVTNUM",  "EQLNUM",
                                                "FIPNUM",  "FLUXNUM", "MULTNUM", "OPERNUM",
                                                "ROCKNUM", "IMBNUM",  "ENDNUM"};
    return names;
}

// Picks the I, J or K member of a directional keyword family from a direction facet.
std::string directional(const std::string& facet, const std::string& x, const std::string& y,
                        const std::string& z) {
    if (facet == "J" || facet == "Y") return y;
    if (facet == "K" || facet == "Z") return z;
    return x;
}

std::string keywordOf(const std::string& title, const std::string& kind, const std::string& facet) {
    if (knownArrays().count(title) != 0) return title;
    if (kind == "porosity") return "PORO";
    if (kind == "net to gross ratio" || kind == "net to gross") return "NTG";
    if (kind.find("permeability") != std::string::npos && kind.find("thickness") == std::string::npos)
        return directional(facet, "PERMX", "PERMY", "PERMZ");
    if (kind == "pore volume") return "PORV";
    if (kind == "active" || title == "ACTIVE") return "ACTNUM";
    if (kind == "transmissibility multiplier") return directional(facet, "MULTX", "MULTY", "MULTZ");
    if (title.empty()) return "PROP";
    std::string keyword = title;
    for (char& c : keyword)
        if (std::isalnum(static_cast<unsigned char>(c)) == 0) c = '_';
    return keyword;
}

double factorOf(const std::string& keyword, const std::string& unit) {
    if (keyword.size() > 3 && keyword.compare(0, 4, "PERM") == 0) {
        if (unit == "d" || unit == "darcy") return kSquareMetresPerDarcy;
        if (unit == "m2") return 1.0;
        if (unit == "um2") return 1e-12;
        return kSquareMetresPerMilliDarcy;
    }
    if (keyword == "PORO" || keyword == "NTG") return unit == "%" ? 0.01 : 1.0;
    if (keyword == "PORV") {
        if (unit == "bbl") return kCubicMetresPerBarrel;
        if (unit == "ft3") return kCubicMetresPerCubicFoot;
        if (unit == "cm3") return kCubicMetresPerCubicCentimetre;
    }
    return 1.0;
}

}  // namespace

PropertyMapping mapPropertyKind(const std::string& title, const std::string& kind, const std::string& facet,
                                const std::string& unit, bool integer) {
    PropertyMapping m;
    m.keyword = keywordOf(upper(title), lower(kind), upper(facet));
    m.integer = integer || integerArrays().count(m.keyword) != 0;
    m.factor = factorOf(m.keyword, lower(unit));
    return m;
}

double lengthUnitFactor(std::string unit) {
    unit = lower(std::move(unit));
    if (unit == "m" || unit.empty()) return 1.0;
    if (unit == "ft") return kMetresPerFoot;
    if (unit == "ft[us]" || unit == "ftus") return kMetresPerSurveyFoot;
    if (unit == "cm") return kMetresPerCentimetre;
    if (unit == "km") return 1000.0;
    throw std::runtime_error("RESQML: length unit '" + unit + "' not supported");
}

}  // namespace zan::geo
