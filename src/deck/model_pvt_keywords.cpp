// Black-oil input of the component section: PVT tables (*PVT, *PVDG, *PVTO, *PVTG), surface
// densities and water properties per PVT region, and the rejected oil-compressibility keywords.
// Values are converted to SI with the reader's current unit system.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/fluid_spec.hpp"
#include "deck/located.hpp"
#include "deck/model_keywords.hpp"
#include "deck/reader.hpp"
#include "deck/value_ranges.hpp"

namespace zan::deckread {

// ---- Regions and located messages ---------------------------------------------------------------

PvtRegion& pvtRegion(Reader& reader, std::int32_t index) {
    if (index < 0 || index >= kMaxPvtRegions) reader.fail("PVT region index out of range");
    std::vector<PvtRegion>& regions = reader.caseSpec.fluid.pvtRegions;
    const auto wanted = static_cast<std::size_t>(index) + 1;
    while (regions.size() < wanted) regions.push_back(reader.modelScratch.regionTemplate);
    return regions[static_cast<std::size_t>(index)];
}

std::vector<PvtRegion*> targetRegions(Reader& reader, std::int32_t index) {
    if (index >= 0) return {&pvtRegion(reader, index)};
    std::vector<PvtRegion>& regions = reader.caseSpec.fluid.pvtRegions;
    if (regions.empty()) regions.push_back(reader.modelScratch.regionTemplate);
    std::vector<PvtRegion*> targets;
    for (PvtRegion& region : regions) targets.push_back(&region);
    targets.push_back(&reader.modelScratch.regionTemplate);
    return targets;
}

std::int32_t checkedRegion(Reader& reader, std::int32_t index, std::uint64_t at) {
    if (index >= kMaxPvtRegions)
        failAt(reader, at,
               "PVT region number " + std::to_string(index + 1) + " is above the limit of " +
                   std::to_string(kMaxPvtRegions));
    return index;
}

std::int32_t readRegionOnLine(Reader& reader) {
    const std::uint64_t at = reader.cursor;
    return checkedRegion(reader, reader.readOptionalTableNumber(), at);
}

std::int32_t readRegionOption(Reader& reader) {
    if (reader.atEnd()) return -1;
    const Token& t = reader.tokens[reader.cursor];
    const bool starred = keywordOf(t) == "REGION";
    const bool bare = !t.quoted && t.text == "REGION" && reader.cursor > 0 &&
                      t.line == reader.tokens[reader.cursor - 1].line;
    if (!starred && !bare) return -1;
    ++reader.cursor;
    const std::uint64_t at = reader.cursor;
    return checkedRegion(reader, reader.readTableNumber(), at);
}

namespace {

// ---- Conversions --------------------------------------------------------------------------------

// Surface gas volume per surface liquid volume, deck units to m3/m3.
double gasPerLiquid(const Reader& r) {
    return r.units.gasVolume / r.units.liquidVolume;
}

bool isSlash(const Token& t) {
    return !t.quoted && t.text == "/";
}

// One "/"-ended record of *PVTO or *PVTG and the token it starts at.
struct SlashRecord {
    std::vector<double> values;
    std::uint64_t start = 0;
};

// Records up to the next keyword, an empty record (a lone "/", consumed) or the end of the deck.
// Inside a record numbers are read up to its "/" (consumed) or the end of the deck.
std::vector<SlashRecord> readSlashRecords(Reader& r) {
    std::vector<SlashRecord> records;
    while (!r.atEnd() && !r.atKeyword()) {
        if (isSlash(r.tokens[r.cursor])) {
            ++r.cursor;
            break;
        }
        SlashRecord record;
        record.start = r.cursor;
        while (!r.atEnd() && !isSlash(r.tokens[r.cursor])) record.values.push_back(r.readNumber());
        if (!r.atEnd()) ++r.cursor;
        records.push_back(std::move(record));
    }
    return records;
}

// ---- PVT tables ---------------------------------------------------------------------------------

// Refuses value `n` of the row or record that starts at token `first` outside the value range
// `range` (value times `factor` in SI), at the token that wrote it.
void checkColumn(Reader& r, std::string_view range, const std::vector<double>& values, std::size_t n,
                 double factor, std::uint64_t first) {
    checkValueRange(r, range, values[n] * factor, factor, valueTokenIndex(r, first, n));
}

const char* const kPvtRowMessage = "*PVT rows must have 6 columns: p rs bo eg|bg viso visg";

// *PVT [*BG | *EG] [region]: rows p Rs Bo Eg|Bg viso visg giving the oil and dry-gas tables.
void readPvt(Reader& r, const std::string& /*name*/) {
    const std::uint64_t keyword = keywordIndex(r);
    requirePhase(r, keyword, Phase::Oil, "*PVT");
    const std::int32_t line = keyword < r.tokens.size() ? r.tokens[keyword].line : 0;
    bool bgColumn = false;
    if (onLine(r, line) && r.peekIs("ZG")) {
        ++r.cursor;
        failAt(r, keyword, "*PVT *ZG not supported");
    }
    if (onLine(r, line) && (r.peekIs("BG") || r.peekIs("EG"))) {
        bgColumn = r.peekIs("BG");
        ++r.cursor;
    }
    const std::int32_t region = readRegionOnLine(r);
    const std::uint64_t start = r.cursor;
    const std::vector<std::vector<double>> rows = r.readRows();
    if (rows.size() < 2) failAt(r, keyword, "*PVT needs at least two rows");
    for (std::size_t i = 0; i < rows.size(); ++i)
        if (rows[i].size() != 6) failAt(r, rowStart(r, start, i), kPvtRowMessage);

    const double gl = gasPerLiquid(r);
    std::vector<double> p, rs, bo, bg, muOil, muGas;
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const std::vector<double>& row = rows[i];
        const std::uint64_t first = rowStart(r, start, i);
        checkColumn(r, "PVT bo", row, 2, 1.0, first);
        checkColumn(r, bgColumn ? "PVT bg" : "PVT eg", row, 3, bgColumn ? 1.0 / gl : gl, first);
        checkColumn(r, "PVT viso", row, 4, r.units.viscosity, first);
        checkColumn(r, "PVT visg", row, 5, r.units.viscosity, first);
        p.push_back(row[0] * r.units.pressure);
        rs.push_back(row[1] * gl);
        bo.push_back(row[2]);
        bg.push_back(bgColumn ? row[3] / gl : (1.0 / gl) / row[3]);
        muOil.push_back(row[4] * r.units.viscosity);
        muGas.push_back(row[5] * r.units.viscosity);
    }

    PvtRegion& target = pvtRegion(r, region);
    const bool oilFromPvto = r.modelScratch.pvtoRegions.count(region) != 0;
    const bool live = std::any_of(rs.begin(), rs.end(), [](double v) { return v != 0.0; });
    if (modelTraits(r.caseSpec.fluid.modelKind).deadOil) {
        target.oil.setDead(p, bo, muOil);
    } else if (!oilFromPvto) {
        if (live)
            target.oil.setLive(rs, p, bo, muOil, {});
        else
            target.oil.setDead(p, bo, muOil);
    }
    if (r.modelScratch.pvdgRegions.count(region) == 0) target.gas.set(p, bg, muGas);
}

// *PVDG [region]: rows p Eg visg giving the dry-gas table.
void readPvdg(Reader& r, const std::string& /*name*/) {
    requirePhase(r, keywordIndex(r), Phase::Gas, "*PVDG");
    const std::int32_t region = readRegionOnLine(r);
    const std::uint64_t start = r.cursor;
    const std::vector<std::vector<double>> rows = r.readRows();
    const double gl = gasPerLiquid(r);
    std::vector<double> p, bg, mu;
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const std::vector<double>& row = rows[i];
        const std::uint64_t first = rowStart(r, start, i);
        if (row.size() != 3) failAt(r, first, "*PVDG rows: p eg visg");
        checkColumn(r, "PVT eg", row, 1, gl, first);
        checkColumn(r, "PVT visg", row, 2, r.units.viscosity, first);
        p.push_back(row[0] * r.units.pressure);
        bg.push_back((1.0 / gl) / row[1]);
        mu.push_back(row[2] * r.units.viscosity);
    }
    pvtRegion(r, region).gas.set(p, bg, mu);
    r.modelScratch.pvdgRegions.insert(region);
}

// *PVTO [region]: records Rs p Bo mu [p Bo mu ...] / giving the live-oil table with its branches.
void readPvto(Reader& r, const std::string& /*name*/) {
    requirePhase(r, keywordIndex(r), Phase::Oil, "*PVTO");
    const std::int32_t region = readRegionOnLine(r);
    const std::vector<SlashRecord> records = readSlashRecords(r);
    const double gl = gasPerLiquid(r);
    const double pf = r.units.pressure;
    const double vf = r.units.viscosity;
    std::vector<double> rs, p, bo, mu;
    std::vector<std::vector<double>> undersaturated;
    for (const SlashRecord& record : records) {
        const std::vector<double>& v = record.values;
        if (v.size() < 4 || (v.size() - 1) % 3 != 0)
            failAt(r, record.start, "*PVTO record: Rs p Bo mu [p Bo mu ...] /");
        for (std::size_t k = 2; k + 1 < v.size(); k += 3) {
            checkColumn(r, "PVT bo", v, k, 1.0, record.start);
            checkColumn(r, "PVT viso", v, k + 1, vf, record.start);
        }
        rs.push_back(v[0] * gl);
        p.push_back(v[1] * pf);
        bo.push_back(v[2]);
        mu.push_back(v[3] * vf);
        std::vector<double> branch;
        for (std::size_t k = 4; k + 2 < v.size(); k += 3) {
            branch.push_back(v[k] * pf);
            branch.push_back(v[k + 1]);
            branch.push_back(v[k + 2] * vf);
        }
        undersaturated.push_back(std::move(branch));
    }
    pvtRegion(r, region).oil.setLive(rs, p, bo, mu, undersaturated);
    r.modelScratch.pvtoRegions.insert(region);
}

// *PVTG [region]: records p Rv Bg mu [Rv Bg mu ...] / giving the wet-gas table.
void readPvtg(Reader& r, const std::string& /*name*/) {
    const std::uint64_t keyword = keywordIndex(r);
    requirePhase(r, keyword, Phase::Gas, "*PVTG");
    const std::int32_t region = readRegionOnLine(r);
    const std::vector<SlashRecord> records = readSlashRecords(r);
    // Rv and Bg are per thousand standard cubic feet in FIELD decks.
    const double f = r.units.liquidVolume / ratioGasVolume(r.units);
    std::vector<std::vector<double>> nodes;
    for (const SlashRecord& record : records) {
        const std::vector<double>& v = record.values;
        if (v.size() < 4 || (v.size() - 4) % 3 != 0)
            failAt(r, record.start, "*PVTG record: p Rv Bg mu [Rv Bg mu ...] /");
        for (std::size_t k = 2; k + 1 < v.size(); k += 3) {
            checkColumn(r, "PVT bg", v, k, f, record.start);
            checkColumn(r, "PVT visg", v, k + 1, r.units.viscosity, record.start);
        }
        std::vector<double> node{v[0] * r.units.pressure};
        for (std::size_t k = 1; k + 2 < v.size(); k += 3) {
            node.push_back(v[k] * f);
            node.push_back(v[k + 1] * f);
            node.push_back(v[k + 2] * r.units.viscosity);
        }
        nodes.push_back(std::move(node));
    }
    PvtRegion& target = pvtRegion(r, region);
    try {
        target.wetGas.setPvtg(nodes);
    } catch (const std::runtime_error& e) {
        failAt(r, keyword, e.what());
    }
}

// ---- Densities and water properties -------------------------------------------------------------

// *DENSITY *OIL|*GAS|*WATER value [*REGION n]: surface density.
void readDensity(Reader& r, const std::string& /*name*/) {
    const std::uint64_t keyword = keywordIndex(r);
    const std::string phase = r.readWord();
    double PvtRegion::*member = nullptr;
    if (phase == "OIL") {
        requirePhase(r, keyword, Phase::Oil, "*DENSITY *OIL");
        member = &PvtRegion::oilDensity;
    } else if (phase == "GAS") {
        // Accepted without gas too: ECLIPSE decks and their translations give all three densities.
        member = &PvtRegion::gasDensity;
    } else if (phase == "WATER") {
        member = &PvtRegion::waterDensity;
    } else {
        failAt(r, keyword, "*DENSITY expects *OIL, *GAS or *WATER");
    }
    const std::uint64_t valueAt = r.cursor;
    const double value = r.readNumber() * r.units.density;
    checkValueRange(r, "DENSITY", value, r.units.density, valueAt);
    for (PvtRegion* region : targetRegions(r, readRegionOption(r))) region->*member = value;
}

// *REFPW, *BWI, *CW, *VWI, *CVW value [*REGION n]: the water reference state of a region.
void readWaterProperty(Reader& r, const std::string& name) {
    double WaterPvt::*member = &WaterPvt::refPressure;
    double factor = 1.0;
    if (name == "REFPW") {
        factor = r.units.pressure;
    } else if (name == "BWI") {
        member = &WaterPvt::bwRef;
    } else if (name == "CW") {
        member = &WaterPvt::compressibility;
        factor = r.units.compressibility;
    } else if (name == "VWI") {
        member = &WaterPvt::viscosityRef;
        factor = r.units.viscosity;
    } else {  // CVW
        member = &WaterPvt::viscosibility;
        factor = r.units.compressibility;
    }
    const std::uint64_t valueAt = r.cursor;
    const double value = r.readNumber() * factor;
    checkValueRange(r, name, value, factor, valueAt);
    for (PvtRegion* region : targetRegions(r, readRegionOption(r))) region->water.*member = value;
}

// *DENWS and *VISW value: surface water density or water viscosity of every region.
void readWaterForAllRegions(Reader& r, const std::string& name) {
    const bool density = name == "DENWS";
    const double value = r.readNumber() * (density ? r.units.density : r.units.viscosity);
    for (PvtRegion* region : targetRegions(r, -1)) {
        if (density)
            region->waterDensity = value;
        else
            region->water.viscosityRef = value;
    }
}

// *DENW value: reservoir water density, used by compositional cases when the deck ends.
void readReservoirWaterDensity(Reader& r, const std::string& /*name*/) {
    r.modelScratch.reservoirWaterDensity = r.readNumber() * r.units.density;
}

// *VISCREF p rs: the reference state of the thermal viscosity tables, for every region.
void readViscRef(Reader& r, const std::string& /*name*/) {
    const double pressure = r.readNumber() * r.units.pressure;
    const double gasOilRatio = r.readNumber() * gasPerLiquid(r);
    for (PvtRegion* region : targetRegions(r, -1)) {
        region->viscRef = true;
        region->viscRefPressure = pressure;
        region->viscRefGasOilRatio = gasOilRatio;
    }
}

void readNoWater(Reader& r, const std::string& /*name*/) {
    r.caseSpec.fluid.eos.waterPresent = false;
}

// *CO and *CVO: undersaturated oil is given as *PVTO branches instead.
void rejectOilCompressibility(Reader& r, const std::string& name) {
    failAt(r, keywordIndex(r), "*" + name + " is not supported; give undersaturated oil with *PVTO");
}

// *GRAVITY word value: refused, since the standard-air density behind a gas gravity is not fixed.
void rejectGravity(Reader& r, const std::string& /*name*/) {
    const std::uint64_t keyword = keywordIndex(r);
    const std::string word = r.readWord();
    const double value = r.readNumber();
    if (word != "GAS") failAt(r, keyword, "*GRAVITY supports *GAS only");
    char text[64];
    std::snprintf(text, sizeof text, "%f", value);
    failAt(r, keyword,
           std::string("*GRAVITY *GAS ") + text +
               ": give *DENSITY *GAS instead (standard-air density convention unconfirmed)");
}

}  // namespace

const KeywordTable& blackOilKeywords() {
    static const KeywordTable table{
        {"PVT", readPvt, "[*BG | *EG] [region], then rows p Rs Bo Eg|Bg visc_o visc_g", "",
         "Black-oil PVT table of one region: p, Rs, Bo, Eg, visc_o, visc_g.",
         "*PVT 1\n  14.7 1.0 1.062 6.0 1.04 0.008\n  4014.7 1270.0 1.695 1233.0 0.51 0.0268\n", 35},
        {"PVDG", readPvdg, "[region], then rows p Eg visc_g", "",
         "Dry-gas table: p, Eg (gas expansion factor), gas viscosity.",
         "*PVDG\n  14.7 6.0 0.008\n  9014.7 2590.7 0.047\n", 37},
        {"PVTO", readPvto, "[region], then records Rs p Bo visc [p Bo visc ...] /, then /", "",
         "Live-oil table: Rs, p, Bo, visc; each Rs row ends with '/', the table with '/'.",
         "*PVTO\n  1 14.7 1.062 1.04 /\n  1270 4014.7 1.695 0.51\n       9014.7 1.579 0.74 /\n/\n", 36},
        {"PVTG", readPvtg},
        {"DENSITY", readDensity, "*OIL | *GAS | *WATER value [*REGION n]", "density",
         "Surface density of *OIL, *WATER or *GAS [lb/ft3 | kg/m3].", "*DENSITY *OIL 53.66\n", 38},
        {"REFPW", readWaterProperty, "value [*REGION n]", "pressure",
         "Reference pressure of the water properties [psi | kPa].", "*REFPW 4017.55\n", 41},
        {"BWI", readWaterProperty, "value [*REGION n]", "",
         "Water formation volume factor at the reference pressure *REFPW.", "*BWI 1.038\n", 39},
        {"CW", readWaterProperty, "value [*REGION n]", "compressibility",
         "Water compressibility [1/psi | 1/kPa].", "*CW 3.22E-6\n", 40},
        {"VWI", readWaterProperty, "value [*REGION n]", "viscosity",
         "Water viscosity at the reference pressure [cP].", "*VWI 0.318\n", 42},
        {"CVW", readWaterProperty, "value [*REGION n]", "compressibility",
         "Pressure dependence of the water viscosity [1/psi | 1/kPa].", "*CVW 0.0\n", 43},
        {"DENWS", readWaterForAllRegions},
        {"VISW", readWaterForAllRegions},
        {"DENW", readReservoirWaterDensity},
        {"VISCREF", readViscRef, "p rs", "",
         "Reference pressure and gas-oil ratio of the viscosity-temperature tables.", "*VISCREF 14.7 0.0\n",
         65},
        {"NOWATER", readNoWater, "none", "", "The compositional case has no water phase.", "*NOWATER\n", 53},
        {"CO", rejectOilCompressibility},
        {"CVO", rejectOilCompressibility},
        {"GRAVITY", rejectGravity},
    };
    return table;
}

}  // namespace zan::deckread
