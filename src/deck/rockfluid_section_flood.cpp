// Rock-fluid input of the surfactant and alkaline floods: capillary desaturation, adsorption tables
// and records, and the adsorption indices and rock densities, each stored for the current rock type.
#include <cctype>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "core/fluid_spec.hpp"
#include "core/units.hpp"
#include "deck/located.hpp"
#include "deck/model_flood_keywords.hpp"
#include "deck/reader.hpp"
#include "deck/rockfluid_section.hpp"

namespace zan::deckread {

namespace {
namespace floodrock {

// The 0-based rock type the keyword stores for; its table set is created when missing.
std::int32_t rockTypeIndex(Reader& r) {
    currentRockType(r);
    return r.rockFluidScratch.currentRockTypeIndex;
}

// *SURFCAPD, *SURFADS, *ALKADS, *ALSURFAD, *ALPOLADS: the current rock type's two-column table.
void readRockTable(Reader& r, const std::string& name) {
    const std::uint64_t at = keywordIndex(r);
    const std::int32_t rock = rockTypeIndex(r);
    FluidSpec& fluid = r.caseSpec.fluid;
    const double c = name == "SURFCAPD" ? 1.0 : concentrationFactor(r.units);
    Table table = readFloodTable(r, at, name, "*" + name + " rows need 2 columns", c, 1.0, false);
    std::vector<Table>* list = &fluid.alkaline.polymerAdsorptionFactor;
    if (name == "SURFCAPD")
        list = &fluid.surfactant.capDesaturationTables;
    else if (name == "SURFADS")
        list = &fluid.surfactant.adsorptionTables;
    else if (name == "ALKADS")
        list = &fluid.alkaline.adsorptionTables;
    else if (name == "ALSURFAD")
        list = &fluid.alkaline.surfactantAdsorptionFactor;
    grownEntry(*list, rock) = std::move(table);
}

// *SURFROCK index density
void readSurfactantRock(Reader& r, const std::string& /*name*/) {
    const std::int32_t rock = rockTypeIndex(r);
    SurfactantSpec& surfactant = r.caseSpec.fluid.surfactant;
    const std::uint64_t at = r.cursor;
    const std::int32_t index = r.readInt();
    if (index != 1 && index != 2)
        failAt(r, at, "*SURFROCK adsorption index must be 1 (desorption) or 2 (no desorption)");
    const double density = r.readNumber() * concentrationFactor(r.units);
    grownEntry(surfactant.rockAdsorptionIndex, rock, std::int32_t{1}) = index;
    grownEntry(surfactant.rockDensity, rock, 0.0) = density;
}

// *ALKROCK index
void readAlkalineRock(Reader& r, const std::string& /*name*/) {
    const std::int32_t rock = rockTypeIndex(r);
    const std::uint64_t at = r.cursor;
    const std::int32_t index = r.readInt();
    if (index != 1 && index != 2) failAt(r, at, "*ALKROCK index must be 1 or 2");
    grownEntry(r.caseSpec.fluid.alkaline.rockAdsorptionIndex, rock, std::int32_t{1}) = index;
}

// *ADSORP *ALKALINE [*LANGMUIR] a1 a2 a3 a4 a5 a6: Langmuir-type alkali adsorption, with the
// concentrations of a1 and a3 converted to kg/m3 and the reference permeability to m2.
void readAdsorption(Reader& r, const std::string& /*name*/) {
    const std::int32_t rock = rockTypeIndex(r);
    const std::uint64_t at = r.cursor;
    if (r.readWord() != "ALKALINE")
        failAt(r, at,
               "*ADSORP: only *ALKALINE is supported (use *PLYADS / *SURFADS tables for polymer/surfactant)");
    if (r.peekIs("LANGMUIR")) ++r.cursor;
    double a[6];
    std::uint64_t salinityAt = r.cursor;
    for (int k = 0; k < 6; ++k) {
        if (k == 1) salinityAt = r.cursor;
        a[k] = r.readNumber();
    }
    if (a[1] != 0.0)
        failAt(r, salinityAt, "*ADSORP: salinity coefficient a2 requires brine tracking (not implemented)");
    const double c = concentrationFactor(r.units);
    AlkalineLangmuir& record = grownEntry(r.caseSpec.fluid.alkaline.langmuir, rock);
    record.a1 = a[0] / std::pow(c, a[3]);
    record.a3 = a[2] / c;
    record.exponent = a[3];
    record.permeabilityExponent = a[4];
    record.referencePermeability = a[5] * r.units.permeability;
}

// A word of the *GCWETTAB line: a quoted token as written, else upper case without one leading '*'.
std::string wettabilityWord(const Token& t) {
    if (t.quoted || t.text.empty() || t.text[0] != '*') return t.text;
    return t.text.substr(1);
}

// *GCWETTAB MIE species region [IRREV] or *GCWETTAB DLE region [IRREV], then rows sigma omega: the
// low-salinity wettability table of the geochemistry. The words stand on the keyword's line; the
// driver and IRREV may carry an asterisk, as the suite's own deck writer puts them.
void readWettability(Reader& r, const std::string& /*name*/) {
    const std::uint64_t keywordAt = r.cursor - 1;
    const Token keyword = r.tokens[keywordAt];
    // Without the cell chemistry there is no weight: the table would be ignored.
    chem::GeochemSpec& g = r.caseSpec.fluid.geochem;
    if (!g.enabled) failAt(r, keywordAt, "*GCWETTAB without *GEOCHEM is not supported yet");
    std::vector<std::uint64_t> words;
    while (!r.atEnd()) {
        const Token& t = r.tokens[r.cursor];
        if (t.line != keyword.line || t.file != keyword.file) break;
        const bool option = !t.quoted && !t.text.empty() && t.text[0] == '*';
        if (option && !(words.empty() && (t.text == "*MIE" || t.text == "*DLE")) && t.text != "*IRREV") break;
        words.push_back(r.cursor);
        ++r.cursor;
    }
    const auto word = [&](std::size_t k) { return wettabilityWord(r.tokens[words[k]]); };
    const auto failAtWord = [&](std::size_t k, const std::string& message) {
        // A missing word is located at the last one of the line.
        failAt(r, k < words.size() ? words[k] : (words.empty() ? keywordAt : words.back()), message);
    };
    std::string driver = words.empty() ? std::string() : word(0);
    for (char& ch : driver) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
    std::size_t next = 1;
    if (driver == "MIE") {
        if (words.size() < 2) failAtWord(1, "*GCWETTAB MIE: exchange species expected");
        g.wettabilitySpecies = word(1);
        next = 2;
    } else if (driver == "DLE") {
        g.wettabilityDle = true;
    } else {
        failAtWord(0, "*GCWETTAB: driver MIE or DLE expected");
    }
    const std::string regionText = next < words.size() ? word(next) : std::string();
    char* end = nullptr;
    const double region = std::strtod(regionText.c_str(), &end);
    if (regionText.empty() || end != regionText.c_str() + regionText.size() || !std::isfinite(region) ||
        std::fabs(region) > 1e9)
        failAtWord(next, "*GCWETTAB: low-salinity relperm region number expected");
    g.wettabilityRegion = static_cast<std::int32_t>(std::trunc(region)) - 1;
    for (std::size_t k = next + 1; k < words.size(); ++k) {
        std::string option = word(k);
        for (char& ch : option) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
        if (k != next + 1 || option != "IRREV")
            failAtWord(k, "*GCWETTAB: unexpected " + quotedExcerpt(r.tokens[words[k]].raw));
        g.wettabilityIrreversible = true;
    }
    const std::uint64_t rowsAt = r.cursor;
    for (const std::vector<double>& row : r.readRows()) {
        if (row.size() != 2) failAt(r, rowsAt, "*GCWETTAB rows: sigma omega");
        g.wettabilitySigma.push_back(row[0]);
        g.wettabilityOmega.push_back(row[1]);
    }
    g.wettabilityTable = true;
}

}  // namespace floodrock
}  // namespace

const KeywordTable& rockFluidFloodKeywords() {
    using namespace floodrock;
    static const KeywordTable table{
        {"SURFCAPD", readRockTable, "rows log10(Nc) value", "",
         "Residual saturations against capillary number for surfactant floods.",
         "*SURFCAPD\n  -7.0 0.0\n  -3.0 1.0\n", 117},
        {"SURFADS", readRockTable, "rows c adsorbed", "",
         "Surfactant adsorption table: concentration, adsorbed mass per rock mass.",
         "*SURFADS\n  0.0 0.0\n  1.0 1.0E-4\n", 118},
        {"ALKADS", readRockTable, "rows c adsorbed", "",
         "Alkali adsorption table: concentration, adsorbed mass per rock mass.",
         "*ALKADS\n  0.0 0.0\n  1.0 1.0E-4\n", 120},
        {"ALSURFAD", readRockTable},
        {"ALPOLADS", readRockTable},
        {"SURFROCK", readSurfactantRock, "adsorption-index rock-density", "",
         "Surfactant rock data: adsorption index and rock density.", "*SURFROCK 1 2650.0\n", 119},
        {"ALKROCK", readAlkalineRock, "adsorption-index", "", "Alkali rock data: adsorption index.",
         "*ALKROCK 1\n", 121},
        {"ADSORP", readAdsorption},
        {"GCWETTAB", readWettability, "*MIE species region | *DLE region [*IRREV], then rows sigma omega", "",
         "Wettability alteration of low-salinity floods: driver and interpolation rows.",
         "*GCWETTAB *DLE 2\n  0.0 0.0\n  1.0 1.0\n", 122},
    };
    return table;
}

}  // namespace zan::deckread
