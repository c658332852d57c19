// The geomechanics section (*GEOMECH): elastic cell arrays, burden layers, the top load, the side
// conditions, the coupling with the flow, the initial stress and the failure criterion.
#include <cmath>
#include <cstdint>
#include <string>

#include "core/number_text.hpp"
#include "deck/located.hpp"
#include "deck/reader.hpp"
#include "deck/section_tables.hpp"

namespace zan::deckread {

namespace {

// The next number when one stands under the cursor; false (nothing consumed) otherwise.
bool readOptionalNumber(Reader& r, double& value) {
    if (!r.atNumber()) return false;
    value = r.readNumber();
    return true;
}

// *GMELASTMOD, *GMPOISSON, *GMBIOT: a cell array, taken into the case by completing the grid again.
void readElasticArray(Reader& r, const std::string& name) {
    double factor = 1.0;
    if (name == "GMELASTMOD") {
        // Per-continuum moduli are never accepted: single porosity needs a dual grid for them, and
        // dual grids have no geomechanics.
        if (!r.readContinuum(name).empty()) r.fail("*GEOMECH: dual porosity is not supported");
        factor = r.units.pressure;
    }
    r.cellArrays[name] = r.readArray(name, factor, "");
    r.gridScratch.finished = false;
    r.finishGrid();
    geomech::GeomechSpec& g = r.caseSpec.geomech;
    if (name == "GMELASTMOD" && !g.elasticModulusCells.empty())
        g.elasticModulus = g.elasticModulusCells.front();
}

// *GMOVERBURDEN, *GMUNDERBURDEN, *GMSIDEBURDEN n size E nu [growth].
void readBurden(Reader& r, const std::string& name) {
    const std::uint64_t keyword = keywordIndex(r);
    geomech::GeomechSpec& g = r.caseSpec.geomech;
    geomech::BurdenLayers& layers =
        name == "GMOVERBURDEN" ? g.overburden : (name == "GMUNDERBURDEN" ? g.underburden : g.sideburden);
    layers.count = r.readInt();
    layers.thickness = r.readNumber() * r.units.length;
    layers.elasticModulus = r.readNumber() * r.units.pressure;
    layers.poissonRatio = r.readNumber();
    readOptionalNumber(r, layers.growth);
    const bool usable =
        layers.count == 0 || (layers.count > 0 && layers.thickness > 0.0 && layers.elasticModulus > 0.0 &&
                              layers.poissonRatio > -1.0 && layers.poissonRatio < 0.5 && layers.growth > 0.0);
    if (!usable)
        failAt(
            r, keyword,
            "*" + name + " n size E nu [growth]: needs n >= 0, size > 0, E > 0, -1 < nu < 0.5, growth > 0");
}

// *GMTOPLOAD value [*RIGID]
void readTopLoad(Reader& r, const std::string& /*name*/) {
    geomech::GeomechSpec& g = r.caseSpec.geomech;
    g.topLoad = r.readNumber() * r.units.pressure;
    if (r.peekIs("RIGID")) {
        ++r.cursor;
        g.rigidTop = true;
    }
}

// *GMBOUNDARY side condition: both words are read before either is tested.
void readBoundary(Reader& r, const std::string& /*name*/) {
    const std::uint64_t keyword = keywordIndex(r);
    const std::string side = r.readWord();
    const std::string condition = r.readWord();
    geomech::BoundarySide index = geomech::SideXMin;
    if (side == "XMIN")
        index = geomech::SideXMin;
    else if (side == "XMAX")
        index = geomech::SideXMax;
    else if (side == "YMIN")
        index = geomech::SideYMin;
    else if (side == "YMAX")
        index = geomech::SideYMax;
    else
        failAt(r, keyword,
               "*GMBOUNDARY: *XMIN, *XMAX, *YMIN or *YMAX expected, found " + quotedExcerpt(side));
    if (condition != "FREE" && condition != "ROLLER")
        failAt(r, keyword, "*GMBOUNDARY: *FREE or *ROLLER expected, found " + quotedExcerpt(condition));
    r.caseSpec.geomech.freeBoundary[static_cast<std::size_t>(index)] = condition == "FREE";
}

// *GMCOUPLING *ITERATIVE [tolerance [iterations]] | *LOOSE | *ONEWAY
void readCoupling(Reader& r, const std::string& /*name*/) {
    const std::uint64_t keyword = keywordIndex(r);
    geomech::GeomechSpec& g = r.caseSpec.geomech;
    const std::string mode = r.readWord();
    if (mode == "ITERATIVE") {
        g.couplingMode = geomech::GeomechCoupling::Iterative;
        if (readOptionalNumber(r, g.couplingTolerance) && r.atNumber()) g.couplingMaxIterations = r.readInt();
    } else if (mode == "LOOSE") {
        g.couplingMode = geomech::GeomechCoupling::Loose;
    } else if (mode == "ONEWAY") {
        g.couplingMode = geomech::GeomechCoupling::OneWay;
    } else {
        failAt(r, keyword, "*GMCOUPLING expects *ITERATIVE, *LOOSE or *ONEWAY");
    }
}

// *GMSTRESS gradient [horizontal ratio]: the gradient in pressure per length.
void readStress(Reader& r, const std::string& /*name*/) {
    geomech::GeomechSpec& g = r.caseSpec.geomech;
    g.stressGradient = r.readNumber() * r.units.pressure / r.units.length;
    readOptionalNumber(r, g.horizontalStressRatio);
}

// *GMFAILURE friction angle (degrees) [cohesion]
void readFailure(Reader& r, const std::string& /*name*/) {
    geomech::GeomechSpec& g = r.caseSpec.geomech;
    g.frictionAngle = r.readNumber();
    double cohesion = 0.0;
    if (readOptionalNumber(r, cohesion)) g.cohesion = cohesion * r.units.pressure;
}

}  // namespace

const KeywordTable& geomechKeywords() {
    static const KeywordTable table = [] {
        KeywordTable t;
        for (const char* name : {"GMELASTMOD", "GMPOISSON", "GMBIOT"}) t.emplace(name, readElasticArray);
        for (const char* name : {"GMOVERBURDEN", "GMUNDERBURDEN", "GMSIDEBURDEN"})
            t.emplace(name, readBurden);
        t.insert({
            {"GMTOPLOAD", readTopLoad},
            {"GMBOUNDARY", readBoundary},
            {"GMCOUPLING", readCoupling},
            {"GMSTRESS", readStress},
            {"GMFAILURE", readFailure},
        });
        return t;
    }();
    return table;
}

void Reader::readGeomechKeyword(const std::string& name) {
    if (!dispatchKeyword(geomechKeywords(), *this, name)) keywordNotRead = true;
}

}  // namespace zan::deckread
