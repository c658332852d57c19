#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "core/case_spec.hpp"
#include "core/units.hpp"
#include "deck/reader.hpp"
#include "deck/reader_fixture.hpp"

namespace {

using zan::UnitSystem;
using zan::deckread::Reader;
using zan::geomech::GeomechCoupling;
using zan::testing::deckErrorOf;
using zan::testing::feedSection;
using zan::testing::readerFor;

// A grid of 2 x 1 x 1 cells (lines 1 to 8), its description finished, then *GEOMECH on line 9 and
// `section` from line 10. `dual` marks the grid dual-porosity after its description.
std::unique_ptr<Reader> readGeomech(const std::string& section, std::string& error,
                                    std::int32_t unitKind = UnitSystem::Field, bool dual = false) {
    const std::string deck = std::string("*GRID *CART 2 1 1\n\n") +
                             "*DI *CON 100\n*DJ *CON 100\n*DK *CON 10\n*POR *CON 0.2\n*PERMI *CON 100\n"
                             "*PERMJ *CON 100 *PERMK *CON 10\n*GEOMECH\n" +
                             section;
    auto r = readerFor(deck);
    r->units = zan::unitSystemOfKind(unitKind);
    error = deckErrorOf([&] {
        feedSection(*r, zan::deckread::kGridSection, "GEOMECH");
        r->finishGrid();
        if (dual) r->caseSpec.grid.dualMode = zan::DualMode::DualPor;
        r->caseSpec.geomech.enabled = true;
        feedSection(*r, zan::deckread::kGeomechSection);
    });
    return r;
}

}  // namespace

TEST(GeomechSection, ValuesInSiUnits) {
    std::string error;
    const auto r = readGeomech(R"(*GMELASTMOD *CON 1e6
*GMPOISSON *ALL 0.3 0.2
*GMBIOT *CON 0.9
*GMSIDEBURDEN 3 1000 1e6 0.25 1.5
*GMOVERBURDEN 2 500 2e6 0.3
*GMTOPLOAD 1000 *RIGID
*GMBOUNDARY *XMIN *FREE
*GMBOUNDARY YMAX FREE
*GMCOUPLING *ITERATIVE 1e-5 30
*GMSTRESS 1.0
*GMFAILURE 35 100
)",
                               error);
    ASSERT_EQ(error, "no error");
    const zan::geomech::GeomechSpec& g = r->caseSpec.geomech;
    EXPECT_EQ(g.elasticModulusCells.size(), 2u);
    EXPECT_NEAR(g.elasticModulusCells[1], 6.894757e9, 1e3);
    EXPECT_EQ(g.elasticModulus, g.elasticModulusCells[0]);
    EXPECT_EQ(g.poissonRatioCells, (std::vector<double>{0.3, 0.2}));
    EXPECT_EQ(g.biotCells, (std::vector<double>{0.9, 0.9}));
    EXPECT_EQ(g.sideburden.count, 3);
    EXPECT_NEAR(g.sideburden.thickness, 304.8, 1e-9);
    EXPECT_NEAR(g.sideburden.elasticModulus, 6.894757e9, 1e3);
    EXPECT_EQ(g.sideburden.growth, 1.5);
    EXPECT_EQ(g.overburden.growth, 1.0);  // no fifth value
    EXPECT_NEAR(g.topLoad, 6894757.29, 0.005);
    EXPECT_TRUE(g.rigidTop);
    EXPECT_EQ(g.freeBoundary, (std::array<bool, 4>{true, false, false, true}));
    EXPECT_EQ(g.couplingMode, GeomechCoupling::Iterative);
    EXPECT_EQ(g.couplingTolerance, 1e-5);
    EXPECT_EQ(g.couplingMaxIterations, 30);
    EXPECT_NEAR(g.stressGradient, 22620.6, 0.05);
    EXPECT_EQ(g.horizontalStressRatio, 0.5);
    EXPECT_EQ(g.frictionAngle, 35.0);
    EXPECT_NEAR(g.cohesion, 689475.7, 0.05);
}

TEST(GeomechSection, OptionalValuesAndModes) {
    struct Case {
        const char* deck;
        GeomechCoupling mode;
        double tolerance;
        int iterations;
        double ratio, cohesion;
    } cases[] = {
        {"*GMCOUPLING *ITERATIVE", GeomechCoupling::Iterative, 1e-6, 20, 0.5, 0.0},
        {"*GMCOUPLING *ITERATIVE 1e-4\n*GMSTRESS 1 0.7", GeomechCoupling::Iterative, 1e-4, 20, 0.7, 0.0},
        {"*GMCOUPLING *LOOSE\n*GMFAILURE 35", GeomechCoupling::Loose, 1e-6, 20, 0.5, 0.0},
        {"*GMCOUPLING ONEWAY\n*GMFAILURE 30 2", GeomechCoupling::OneWay, 1e-6, 20, 0.5, 2e5},
    };
    for (const Case& c : cases) {
        std::string error;
        const auto r = readGeomech(c.deck, error, UnitSystem::Metric);
        ASSERT_EQ(error, "no error") << c.deck;
        const zan::geomech::GeomechSpec& g = r->caseSpec.geomech;
        EXPECT_EQ(g.couplingMode, c.mode) << c.deck;
        EXPECT_EQ(g.couplingTolerance, c.tolerance) << c.deck;
        EXPECT_EQ(g.couplingMaxIterations, c.iterations) << c.deck;
        EXPECT_EQ(g.horizontalStressRatio, c.ratio) << c.deck;
        EXPECT_NEAR(g.cohesion, c.cohesion, 1e-6) << c.deck;
    }
    std::string error;
    const auto off = readGeomech("*GMOVERBURDEN 0 0 0 0", error);
    EXPECT_EQ(error, "no error");
    EXPECT_EQ(off->caseSpec.geomech.overburden.count, 0);
}

TEST(GeomechSection, LocatedErrors) {
    const std::string burden =
        " n size E nu [growth]: needs n >= 0, size > 0, E > 0, -1 < nu < 0.5, growth > 0";
    struct Case {
        const char* deck;
        bool dual;
        std::string expected;
    } cases[] = {
        {"*GMOVERBURDEN 5 500 0 0.3", false, "case.dat:10: *GMOVERBURDEN" + burden},
        {"\n*GMUNDERBURDEN 4 300 2e9 0.5", false, "case.dat:11: *GMUNDERBURDEN" + burden},
        {"*GMSIDEBURDEN 3 200 1e9 -1", false, "case.dat:10: *GMSIDEBURDEN" + burden},
        {"*GMSIDEBURDEN 3 200 1e9 0.2 0", false, "case.dat:10: *GMSIDEBURDEN" + burden},
        {"*GMSIDEBURDEN -1 200 1e9 0.2", false, "case.dat:10: *GMSIDEBURDEN" + burden},
        {"*GMOVERBURDEN 2.5 100 1e9 0.25", false, "case.dat:10: *GMOVERBURDEN: expected an integer"},
        {"*GMBOUNDARY *ZMIN *FREE", false,
         "case.dat:10: *GMBOUNDARY: *XMIN, *XMAX, *YMIN or *YMAX expected, found 'ZMIN'"},
        {"*GMBOUNDARY *XMAX *FIXED", false,
         "case.dat:10: *GMBOUNDARY: *FREE or *ROLLER expected, found 'FIXED'"},
        {"*GMCOUPLING *EXPLICIT", false, "case.dat:10: *GMCOUPLING expects *ITERATIVE, *LOOSE or *ONEWAY"},
        {"*GMCOUPLING *ITERATIVE 1e-5 2.5", false, "case.dat:10: *GMCOUPLING: expected an integer"},
        {"*GMTOPLOAD *RIGID", false, "case.dat:10: *GMTOPLOAD: expected a number, found '*RIGID'"},
        {"*GMELASTMOD *MATRIX *CON 1e6", false,
         "case.dat:10: *GMELASTMOD *MATRIX needs *DUALPOR or *DUALPERM"},
        {"*GMELASTMOD *FRACTURE *CON 1e6", true,
         "case.dat:10: *GMELASTMOD: *GEOMECH: dual porosity is not supported"},
        {"*GMBIOT *CON 1\n*DTMAX 10", false,
         "case.dat:11: keyword *DTMAX is not read in the *GEOMECH section: move it to its own section"},
    };
    for (const Case& c : cases) {
        std::string error;
        readGeomech(c.deck, error, UnitSystem::Field, c.dual);
        EXPECT_EQ(error, c.expected) << c.deck;
    }
}
