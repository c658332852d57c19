// Component-section input of the polymer, surfactant, alkaline and microbial floods.
#include "deck/model_flood_keywords.hpp"

#include <cstddef>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "core/fluid_spec.hpp"
#include "core/units.hpp"
#include "deck/located.hpp"
#include "deck/model_keywords.hpp"
#include "deck/reader.hpp"

namespace zan::deckread {

Table readFloodTable(Reader& r, std::uint64_t keywordAt, const std::string& name,
                     const std::string& rowsMessage, double xFactor, double yFactor, bool extrapolate) {
    const std::uint64_t start = r.cursor;
    const std::vector<std::vector<double>> rows = r.readRows();
    std::vector<double> xs;
    std::vector<double> ys;
    xs.reserve(rows.size());
    ys.reserve(rows.size());
    for (std::size_t i = 0; i < rows.size(); ++i) {
        if (rows[i].size() != 2) failAt(r, rowStart(r, start, i), rowsMessage);
        xs.push_back(rows[i][0] * xFactor);
        ys.push_back(rows[i][1] * yFactor);
    }
    // The constructor's refusals (no rows, abscissae not increasing) are located at the keyword.
    try {
        return Table(std::move(xs), std::move(ys), extrapolate ? 1 : 0, name);
    } catch (const std::runtime_error& e) {
        failAt(r, keywordAt, e.what());
    }
}

namespace {
namespace floodinput {

// The "*NAME rows: concentration value" message of the concentration tables.
std::string concentrationRows(const std::string& name) {
    return "*" + name + " rows: concentration value";
}

// Interfacial tension in the deck's unit system to N/m.
double tensionFactor(const UnitSystem& u) {
    if (u.kind == UnitSystem::Field) return 175.12683524647636;
    if (u.kind == UnitSystem::Lab) return 0.001;
    return 1.0;
}

// The table number on the keyword's line (0-based, 0 without one), limited like a region number.
std::int32_t tableNumber(Reader& r) {
    const std::uint64_t at = r.cursor;
    return checkedRegion(r, r.readOptionalTableNumber(), at);
}

void readPolymer(Reader& r, const std::string& /*name*/) {
    r.caseSpec.fluid.polymer.enabled = true;
}

void readPolymerTable(Reader& r, const std::string& name) {
    const std::uint64_t at = keywordIndex(r);
    PolymerSpec& polymer = r.caseSpec.fluid.polymer;
    Table table =
        readFloodTable(r, at, name, concentrationRows(name), concentrationFactor(r.units), 1.0, true);
    (name == "PLYVISC" ? polymer.viscosityTable : polymer.adsorptionTable) = std::move(table);
}

// *PLYROCK dead-pore-volume rrf rock-density adsorption-index max-adsorption
void readPolymerRock(Reader& r, const std::string& /*name*/) {
    PolymerSpec& polymer = r.caseSpec.fluid.polymer;
    polymer.deadPoreVolume = r.readNumber();
    polymer.residualResistanceFactor = r.readNumber();
    polymer.rockDensity = r.readNumber() * concentrationFactor(r.units);
    const std::uint64_t indexAt = r.cursor;
    const std::int32_t index = r.readInt();
    if (index != 1 && index != 2)
        failAt(r, indexAt, "*PLYROCK adsorption index must be 1 (desorption) or 2 (no desorption)");
    polymer.desorption = index == 1;
    polymer.maxAdsorption = r.readNumber();
}

// *PLYMAX c [s]: the salt value counts only on the keyword's line.
void readPolymerMax(Reader& r, const std::string& /*name*/) {
    const std::int32_t line = r.tokens[keywordIndex(r)].line;
    r.caseSpec.fluid.polymer.maxConcentration = r.readNumber() * concentrationFactor(r.units);
    if (onLine(r, line) && r.atNumber()) {
        r.readNumber();
        warnAtLastToken(r, "*PLYMAX: the maximum salt concentration is not used");
    }
}

void readMixingParameter(Reader& r, const std::string& /*name*/) {
    r.caseSpec.fluid.polymer.mixingParameter = r.readNumber();
}

// *PLYSHLOG c, then rows of water velocity and viscosity multiplier; installed when the deck ends,
// once *PLYVISC is known.
void readShearLog(Reader& r, const std::string& /*name*/) {
    ModelScratch& scratch = r.modelScratch;
    scratch.shearLogRefConcentration = r.readNumber() * concentrationFactor(r.units);
    const std::uint64_t start = r.cursor;
    const std::vector<std::vector<double>> rows = r.readRows();
    scratch.shearLogVelocities.clear();
    scratch.shearLogMultipliers.clear();
    for (std::size_t i = 0; i < rows.size(); ++i) {
        if (rows[i].size() != 2)
            failAt(r, rowStart(r, start, i), "*PLYSHLOG rows: water velocity, viscosity multiplier");
        // The table is taken in log velocity when the deck ends: each row's velocity is checked
        // here, where its line is known.
        if (!(rows[i][0] > 0.0) || (i > 0 && !(rows[i][0] > rows[i - 1][0])))
            failAt(r, rowStart(r, start, i), "*PLYSHLOG: velocities must be > 0 and increase");
        scratch.shearLogVelocities.push_back(rows[i][0] * r.units.length / r.units.time);
        scratch.shearLogMultipliers.push_back(rows[i][1]);
    }
    scratch.shearLogGiven = true;
}

// *PLYSALT betaP Sp CsepRef; the values stay stored when the check fails.
void readPolymerSalt(Reader& r, const std::string& /*name*/) {
    PolymerSpec& polymer = r.caseSpec.fluid.polymer;
    polymer.saltDependent = true;
    polymer.betaP = r.readNumber();
    polymer.sp = r.readNumber();
    polymer.csepRef = r.readNumber();
    if (!(polymer.betaP >= 1.0 && polymer.sp <= 0.0 && polymer.csepRef > 0.0))
        failAt(r, keywordIndex(r), "*PLYSALT: betaP >= 1, Sp <= 0, CsepRef > 0 required");
}

void readSurfactant(Reader& r, const std::string& /*name*/) {
    r.caseSpec.fluid.surfactant.enabled = true;
}

void readAlkaline(Reader& r, const std::string& /*name*/) {
    r.caseSpec.fluid.alkaline.enabled = true;
}

// *SURFST [n], *SURFVISC [n], *ALSURFST [n]: table n of a per-region list, not extrapolated.
void readRegionTable(Reader& r, const std::string& name) {
    const std::uint64_t at = keywordIndex(r);
    const std::int32_t n = tableNumber(r);
    FluidSpec& fluid = r.caseSpec.fluid;
    const double c = concentrationFactor(r.units);
    if (name == "SURFST") {
        grownEntry(fluid.surfactant.iftTables, n) =
            readFloodTable(r, at, name, concentrationRows(name), c, tensionFactor(r.units), false);
    } else if (name == "SURFVISC") {
        grownEntry(fluid.surfactant.viscosityTables, n) =
            readFloodTable(r, at, name, concentrationRows(name), c, r.units.viscosity, false);
    } else {
        grownEntry(fluid.alkaline.iftMultiplierTables, n) = readFloodTable(
            r, at, name, "*ALSURFST rows: alkaline concentration, IFT multiplier", c, 1.0, false);
    }
}

// ---- *MEOR ----------------------------------------------------------------------------------------

constexpr double kPerDay = 1.0 / kSecondsPerDay;

void readMeorSwitch(Reader& r, const std::string& /*name*/) {
    r.caseSpec.fluid.meor.enabled = true;
}

// The fixed-count MEOR keywords: each value goes to its member, rates per day stored per second.
void readMeorValues(Reader& r, const std::string& name) {
    MeorParams& m = r.caseSpec.fluid.meor;
    const auto number = [&r] { return r.readNumber(); };
    if (name == "MEORKIN") {
        m.muMax = number() * kPerDay;
        m.ks = number();
        m.yxs = number();
        m.decayRate = number() * kPerDay;
    } else if (name == "MEORPROD") {
        m.productYield = number();
        m.productRate = number() * kPerDay;
    } else if (name == "MEORATT") {
        m.attachmentRate = number() * kPerDay;
        m.detachmentRate = number() * kPerDay;
    } else if (name == "MEORPLUG") {
        m.rhoBiofilm = number();
        m.minPoreFraction = number();
    } else if (name == "MEORIFT") {
        m.ift0 = number() * 0.001;
        m.iftCmc = number() * 0.001;
        m.cmc = number();
        m.cmcOverA = number();
    } else if (name == "MEORCDC") {
        m.ncCrit = number();
        m.ncFull = number();
    } else if (name == "MEORLOWIFT") {
        m.lowIftTable = r.readInt() - 1;
        if (m.lowIftTable < -1) m.lowIftTable = -1;
    } else if (name == "MEORBP") {
        m.biopolymerYield = number();
        m.biopolymerRate = number() * kPerDay;
        m.biopolymerA1 = number();
        m.biopolymerA2 = number();
        m.biopolymerA3 = number();
        m.biopolymerSalinityRef = number();
        m.biopolymerSalinityExponent = number();
    } else if (name == "MEORTEMP") {
        m.tMin = number();
        m.tOpt = number();
        m.tMax = number();
        m.tExponent = number();
    } else if (name == "MEORINHIB") {
        m.inhibition = number();
    } else if (name == "MEORMAINT") {
        m.maintenance = number() * kPerDay;
    } else if (name == "MEORNUTADS") {
        for (double& v : m.nutrientAdsorption) v = number();
    } else if (name == "MEORWET") {
        m.wetDelta = number();
    } else {  // MEORINIT
        for (double& v : m.initial) v = number();
    }
}

// *MEORSALT [*AW] lo opt hi n: the water-activity window with *AW, else the salinity window.
void readMeorSalt(Reader& r, const std::string& /*name*/) {
    MeorParams& m = r.caseSpec.fluid.meor;
    const bool activity = r.peekIs("AW");
    if (activity) {
        ++r.cursor;
        m.useWaterActivity = true;
    }
    double* window[4] = {&m.sMin, &m.sOpt, &m.sMax, &m.sExponent};
    if (activity) {
        window[0] = &m.awMin;
        window[1] = &m.awOpt;
        window[2] = &m.awMax;
        window[3] = &m.awFourth;
    }
    for (double* v : window) *v = r.readNumber();
}

// *MEORADS three values [*IRREV].
void readMeorAdsorption(Reader& r, const std::string& /*name*/) {
    MeorParams& m = r.caseSpec.fluid.meor;
    for (double& v : m.adsorption) v = r.readNumber();
    if (r.peekIs("IRREV")) {
        ++r.cursor;
        m.adsorptionIrreversible = true;
    }
}

}  // namespace floodinput
}  // namespace

const KeywordTable& chemicalFloodKeywords() {
    using namespace floodinput;
    static const KeywordTable table{
        startsLine({"POLYMER", readPolymer, "none", "",
                    "Polymer flooding: a polymer concentration is solved for.", "*POLYMER\n", 88}),
        {"PLYVISC", readPolymerTable, "rows c multiplier", "density",
         "Polymer viscosity table: concentration [lb/stb | kg/m3], viscosity multiplier.",
         "*PLYVISC\n  0.0 1.0\n  1.0 10.0\n", 89},
        {"PLYADS", readPolymerTable, "rows c adsorbed", "density",
         "Polymer adsorption table: concentration, adsorbed mass per rock mass.",
         "*PLYADS\n  0.0 0.0\n  1.0 1.0E-5\n", 90},
        {"PLYROCK", readPolymerRock, "dead-pore-volume rrf rock-density adsorption-index max-adsorption", "",
         "Polymer rock data: dead pore space, residual resistance factor, rock density, adsorption index, "
         "maximum adsorption.",
         "*PLYROCK 0.1 1.5 2650.0 1 1.0E-5\n", 91},
        {"PLYMAX", readPolymerMax, "c [salt]", "density",
         "Maximum polymer and salt concentrations of the mixing model.", "*PLYMAX 3.0 0.0\n", 92},
        {"PLMIXPAR", readMixingParameter, "omega", "",
         "Todd-Longstaff mixing parameter of polymer and water (0 to 1).", "*PLMIXPAR 1.0\n", 93},
        {"PLYSHLOG", readShearLog, "c, then rows velocity multiplier", "",
         "Polymer shear thinning: reference concentration, then water-velocity and viscosity-multiplier "
         "rows.",
         "*PLYSHLOG 1.0\n  0.01 1.0\n  10.0 0.5\n", 94},
        {"PLYSALT", readPolymerSalt, "betaP Sp Csep_ref", "",
         "Salt dependence of the polymer viscosity: betaP, Sp, reference salinity.",
         "*PLYSALT 1.5 -0.5 0.1\n", 95},
        startsLine({"SURFACTANT", readSurfactant, "none", "",
                    "Surfactant flooding: a surfactant concentration is solved for.", "*SURFACTANT\n", 96}),
        {"SURFST", readRegionTable, "[n], then rows c tension", "",
         "Water-oil surface tension against surfactant concentration [dyne/cm].",
         "*SURFST\n  0.0 30.0\n  1.0 0.01\n", 97},
        {"SURFVISC", readRegionTable, "[n], then rows c viscosity", "",
         "Water viscosity against surfactant concentration [cP].", "*SURFVISC\n  0.0 0.5\n  1.0 1.0\n", 98},
        startsLine({"ALKALINE", readAlkaline, "none", "",
                    "Alkaline flooding: an alkali concentration is solved for.", "*ALKALINE\n", 99}),
        {"ALSURFST", readRegionTable, "[n], then rows c multiplier", "density",
         "Surface-tension multiplier against alkali concentration.", "*ALSURFST\n  0.0 1.0\n  1.0 0.5\n",
         100},
    };
    return table;
}

const KeywordTable& meorKeywords() {
    using namespace floodinput;
    static const KeywordTable table{
        {"MEOR", readMeorSwitch},       {"MEORKIN", readMeorValues},    {"MEORPROD", readMeorValues},
        {"MEORATT", readMeorValues},    {"MEORPLUG", readMeorValues},   {"MEORIFT", readMeorValues},
        {"MEORCDC", readMeorValues},    {"MEORLOWIFT", readMeorValues}, {"MEORADS", readMeorAdsorption},
        {"MEORNUTADS", readMeorValues}, {"MEORBP", readMeorValues},     {"MEORTEMP", readMeorValues},
        {"MEORSALT", readMeorSalt},     {"MEORINHIB", readMeorValues},  {"MEORMAINT", readMeorValues},
        {"MEORWET", readMeorValues},    {"MEORINIT", readMeorValues},
    };
    return table;
}

}  // namespace zan::deckread
