// RESQML grid import on generated packages: K gaps and direction, split coordinate lines, CRS
// offsets, rotation and units, curved pillars, a corner-point geometry read back value for value,
// and the refusals of grids the import cannot carry.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "geo/ecl_binary.hpp"
#include "geo/resqml_model.hpp"
#include "geo/resqml_writer.hpp"
#include "support/scratch_folder.hpp"

namespace zan::geo {
namespace {

using zan::testing::importErrorOf;
using zan::testing::ResqmlCase;

class ResqmlGrid : public zan::testing::ScratchFolderTest {
  protected:
    GeoModel import(const ResqmlCase& c, const std::string& title = "") {
        GeoModel m;
        readResqmlModel(c.write(folder_.string()), m, title);
        return m;
    }
};

bool hasNote(const GeoModel& m, const std::string& text) {
    for (const std::string& n : m.notes)
        if (n.find(text) != std::string::npos) return true;
    return false;
}

// ZCORN index of corner (di, dj) of face f (0 top, 1 bottom) of cell (i, j, k).
std::size_t corner(const GeoModel& m, int i, int j, int k, int f, int di = 0, int dj = 0) {
    return std::size_t(8 * m.ni * m.nj * k + 4 * m.ni * m.nj * f + 4 * m.ni * j + 2 * m.ni * dj + 2 * i + di);
}

// KGaps with its GapAfterLayer flags in the dataset "/gaps".
std::string kGaps(int count) {
    return "<resqml2:KGaps><resqml2:Count>" + std::to_string(count) + "</resqml2:Count>" +
           zan::testing::hdf5Array("GapAfterLayer", "BooleanHdf5Array", "/gaps") + "</resqml2:KGaps>";
}

TEST_F(ResqmlGrid, KGapsGiveNodeLayersPerCellLayer) {
    ResqmlCase c;
    c.ni = 1;
    c.nk = 3;
    c.gaps = 1;
    c.gridExtra = kGaps(1);
    c.datasets["/gaps"] = {zan::testing::Dataset::Enum8, {1, 0}};
    const GeoModel m = import(c);
    // Node layer L lies at depth 1000 + 10 L.
    const double expected[3][2] = {{1000, 1010}, {1020, 1030}, {1030, 1040}};
    for (int k = 0; k < 3; ++k)
        for (int f = 0; f < 2; ++f) EXPECT_EQ(m.zcorn[corner(m, 0, 0, k, f)], expected[k][f]) << k << f;
    EXPECT_TRUE(hasNote(
        m, "RESQML: grid 'G' 1x1x3, 0 split coordinate lines, 1 K gaps, 0 properties, 0 fault faces"));

    // More gaps than the count would address node layers beyond the points.
    c.datasets["/gaps"] = {zan::testing::Dataset::Enum8, {1, 1}};
    EXPECT_EQ(importErrorOf(c, folder_.string(), "over"),
              "PKG: KGaps: 2 gaps after layers, more than its Count 1");
}

TEST_F(ResqmlGrid, KDirectionUpPutsTheLastFileLayerOnTop) {
    ResqmlCase c;
    c.ni = 1;
    c.nk = 2;
    c.geometryExtra = "<resqml2:KDirection>up</resqml2:KDirection>";
    for (int l = 0; l < 3; ++l)
        for (int n = 0; n < 4; ++n)
            c.points.insert(c.points.end(), {100.0 * (n % 2), 100.0 * (n / 2), 1020.0 - 10 * l});
    const GeoModel m = import(c);
    const double expected[2][2] = {{1000, 1010}, {1010, 1020}};
    for (int k = 0; k < 2; ++k)
        for (int f = 0; f < 2; ++f) EXPECT_EQ(m.zcorn[corner(m, 0, 0, k, f)], expected[k][f]) << k << f;
    EXPECT_EQ(m.coord[2], 1000.0);  // the shallower node first
    EXPECT_EQ(m.coord[5], 1020.0);
}

TEST_F(ResqmlGrid, SplitLineServesOnlyItsColumns) {
    ResqmlCase c;  // 2 x 1 x 1: pillars 1 and 4 lie between the columns
    c.splitLines = 2;
    c.points = c.defaultPoints();
    for (int l = 0; l < 2; ++l)
        for (int s = 0; s < 2; ++s) {
            const std::size_t at = 3 * std::size_t(l * 8 + 6 + s);
            c.points[at] = 100.0;
            c.points[at + 1] = 100.0 * s;
            c.points[at + 2] = 1005.0 + 10 * l;  // thrown down by 5 m
        }
    c.datasets["/pillars"] = {zan::testing::Dataset::Int32, {1, 4}};
    c.datasets["/columns"] = {zan::testing::Dataset::Int32, {1, 1}};
    c.datasets["/cumulative"] = {zan::testing::Dataset::Int32, {1, 2}};
    using zan::testing::hdf5Array;
    c.geometryExtra = "<resqml2:SplitCoordinateLines><resqml2:Count>2</resqml2:Count>" +
                      hdf5Array("PillarIndices", "IntegerHdf5Array", "/pillars") +
                      "<resqml2:ColumnsPerSplitCoordinateLine>" +
                      hdf5Array("Elements", "IntegerHdf5Array", "/columns") +
                      hdf5Array("CumulativeLength", "IntegerHdf5Array", "/cumulative") +
                      "</resqml2:ColumnsPerSplitCoordinateLine></resqml2:SplitCoordinateLines>";
    const GeoModel m = import(c);
    EXPECT_EQ(m.zcorn[corner(m, 0, 0, 0, 0, 1)], 1000.0);  // column 0 keeps pillar 1
    EXPECT_EQ(m.zcorn[corner(m, 1, 0, 0, 0, 0)], 1005.0);  // column 1 takes the split line
    EXPECT_EQ(m.zcorn[corner(m, 1, 0, 0, 1, 0, 1)], 1015.0);
    EXPECT_EQ(m.zcorn[corner(m, 1, 0, 0, 0, 1)], 1000.0);  // pillar 2 is not split
    EXPECT_TRUE(m.cornerXY.empty());
    EXPECT_TRUE(hasNote(m, "2 split coordinate lines"));

    c.datasets["/pillars"] = {zan::testing::Dataset::Int32, {1, 6}};
    EXPECT_EQ(importErrorOf(c, folder_.string(), "bad"),
              "PKG: PillarIndices: pillar 6 of split line 1 is outside the grid");
}

TEST_F(ResqmlGrid, CrsOffsetsRotationAndUnits) {
    const std::string rotated = "<resqml2:ArealRotation uom=\"dega\">90</resqml2:ArealRotation>";
    const struct {
        std::string name;
        std::string crs;
        double x1, y1, zTop;  // pillar 1 (local x 100, y 0) and the shallower node of pillar 0
    } cases[] = {
        {"rotation 90 dega", rotated, 0.0, -100.0, 1000.0},
        {"feet",
         "<resqml2:ProjectedUom>ft</resqml2:ProjectedUom><resqml2:VerticalUom>ft</resqml2:VerticalUom>"
         "<resqml2:XOffset>10</resqml2:XOffset>",
         110 * 0.3048, 0.0, 1000 * 0.3048},
        {"z up with offset",
         "<resqml2:ZOffset>100</resqml2:ZOffset><resqml2:ZIncreasingDownward>false"
         "</resqml2:ZIncreasingDownward>",
         100.0, 0.0, -1110.0},
        {"z down with offset", "<resqml2:ZOffset>100</resqml2:ZOffset>", 100.0, 0.0, 1100.0},
    };
    for (const auto& t : cases) {
        ResqmlCase c;
        c.crsBody = t.crs;
        const GeoModel m = import(c);
        EXPECT_NEAR(m.coord[6], t.x1, 1e-9) << t.name;
        EXPECT_NEAR(m.coord[7], t.y1, 1e-9) << t.name;
        EXPECT_NEAR(m.coord[2], t.zTop, 1e-9) << t.name;
    }
    // A local (1, 0) node, 90 degrees: X = 0, Y = -1.
    ResqmlCase unit;
    unit.ni = unit.nj = 1;
    for (int l = 0; l < 2; ++l)
        for (int n = 0; n < 4; ++n)
            unit.points.insert(unit.points.end(), {double(n % 2), double(n / 2), 10.0 * l});
    unit.crsBody = rotated;
    const GeoModel m = import(unit);
    EXPECT_NEAR(m.coord[6], 0.0, 1e-12);
    EXPECT_NEAR(m.coord[7], -1.0, 1e-12);
}

TEST_F(ResqmlGrid, CurvedPillarsKeepExplicitCorners) {
    const struct {
        double bend;
        bool kept;
    } cases[] = {{0.0, false}, {0.001, false}, {0.0011, true}};
    for (const auto& t : cases) {
        ResqmlCase c;
        c.ni = 1;
        c.nk = 2;
        c.points = c.defaultPoints();
        c.points[3 * 4] += t.bend;  // pillar 0 of node layer 1 (the middle one)
        const GeoModel m = import(c);
        EXPECT_EQ(!m.cornerXY.empty(), t.kept) << t.bend;
        if (!t.kept) continue;
        EXPECT_TRUE(
            hasNote(m,
                    "RESQML: curved pillars, nodes up to 0.001100 m from the straight top-bottom line; "
                    "the node positions are used (explicit corner geometry)"));
        ASSERT_EQ(m.cornerXY.size(), 2 * m.zcorn.size());
        EXPECT_EQ(m.cornerXY[2 * corner(m, 0, 0, 0, 1)], 0.0011);
    }
}

TEST_F(ResqmlGrid, CornerPointGeometryReadsBackValueForValue) {
    // Slanted pillars and uneven layers, nodes exactly on the pillars: the package's nodes are the
    // COORD ends and the ZCORN depths.
    const int ni = 3, nj = 2, nk = 2;
    std::vector<double> coord, zcorn(8 * ni * nj * nk);
    const auto depth = [](int p, int l) { return 2000.0 + 7.5 * l * l + 0.25 * p; };
    for (int p = 0; p < (ni + 1) * (nj + 1); ++p) {
        const double x = 50.0 * (p % (ni + 1)), y = 40.0 * (p / (ni + 1));
        coord.insert(coord.end(),
                     {x, y, depth(p, 0), x + 0.125 * (depth(p, nk) - depth(p, 0)), y, depth(p, nk)});
    }
    ResqmlCase c;
    c.ni = ni;
    c.nj = nj;
    c.nk = nk;
    for (int l = 0; l <= nk; ++l)
        for (int p = 0; p < (ni + 1) * (nj + 1); ++p) {
            const double* u = &coord[6 * std::size_t(p)];
            const double z = depth(p, l), w = (z - u[2]) / (u[5] - u[2]);
            c.points.insert(c.points.end(), {u[0] + w * (u[3] - u[0]), u[1] + w * (u[4] - u[1]), z});
        }
    const GeoModel m = import(c);
    EXPECT_EQ(m.coord, coord);
    for (int k = 0; k < nk; ++k)
        for (int f = 0; f < 2; ++f)
            for (int j = 0; j < nj; ++j)
                for (int dj = 0; dj < 2; ++dj)
                    for (int i = 0; i < ni; ++i)
                        for (int di = 0; di < 2; ++di)
                            zcorn[corner(m, i, j, k, f, di, dj)] =
                                depth((i + di) + (ni + 1) * (j + dj), k + f);
    EXPECT_EQ(m.zcorn, zcorn);
    EXPECT_TRUE(m.cornerXY.empty());
    EXPECT_EQ(m.source, (folder_ / "model.epc").string());
    EXPECT_EQ(m.unitSystem, "METRIC");

    // The loader takes a package by its extension.
    const GeoModel loaded = loadGeoModel((folder_ / "model.epc").string());
    EXPECT_EQ(loaded.zcorn, zcorn);
}

TEST_F(ResqmlGrid, UndefinedNodesAndMissingCrs) {
    ResqmlCase c;
    c.ni = 1;
    c.nk = 2;
    c.crsUuid = "absent";
    c.points = c.defaultPoints();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    for (int l = 0; l < 3; ++l) c.points[3 * std::size_t(l * 4 + 3) + 2] = nan;  // pillar 3 has no geometry
    c.points[2] = nan;  // pillar 0 lacks its top node
    const GeoModel m = import(c);
    EXPECT_TRUE(hasNote(m, "RESQML: grid CRS not found, coordinates taken as metres, z downward"));
    EXPECT_TRUE(hasNote(m, "RESQML: 1 coordinate lines without geometry (their cells are inactive)"));
    EXPECT_EQ(m.zcorn[corner(m, 0, 0, 0, 0)], 1010.0);  // copied from the first defined node below
    EXPECT_TRUE(std::isnan(m.zcorn[corner(m, 0, 0, 0, 0, 1, 1)]));
}

// Numbers in the XML are read whole: a prefix such as the 1 of "1e3" is never taken for the number.
// Each refusal names the package, the part, its line and the element.
TEST_F(ResqmlGrid, NumbersAreReadWholeOrRefusedWithTheirPlace) {
    const std::string grid = ": obj_IjkGridRepresentation_g1.xml:2: ";
    const auto constProperty = [](ResqmlCase& c, const std::string& count, const std::string& extra) {
        c.add("ContinuousProperty", "p1",
              zan::testing::citation("phi") + "<resqml2:IndexableElement>cells</resqml2:IndexableElement>" +
                  zan::testing::ref("SupportingRepresentation", "g1") +
                  "<resqml2:PropertyKind><resqml2:Kind>porosity</resqml2:Kind></resqml2:PropertyKind>" +
                  extra + "<resqml2:PatchOfValues>" +
                  zan::testing::constantArray("Values", "DoubleConstantArray", "0.2", count) +
                  "</resqml2:PatchOfValues>");
    };
    const struct {
        std::string name;
        std::function<void(ResqmlCase&)> change;
        std::string error;  // after the package path; "" when the import succeeds
    } cases[] = {
        {"exponent", [](ResqmlCase& c) { c.nkText = "1e3"; }, grid + "Nk '1e3' is not a whole number"},
        {"decimal", [](ResqmlCase& c) { c.nkText = "1.0"; }, grid + "Nk '1.0' is not a whole number"},
        {"two numbers", [](ResqmlCase& c) { c.nkText = "1 2"; }, grid + "Nk '1 2' is not a whole number"},
        {"empty", [](ResqmlCase& c) { c.nkText = " "; }, grid + "Nk '' is not a whole number"},
        {"beyond 32 bits", [](ResqmlCase& c) { c.nkText = "99999999999"; },
         grid + "Nk '99999999999' is outside -2147483648 to 2147483647"},
        {"plus sign", [](ResqmlCase& c) { c.nkText = "+1"; }, ""},
        {"hexadecimal count",
         [](ResqmlCase& c) {
             c.gridExtra = "<resqml2:KGaps><resqml2:Count>0x0</resqml2:Count></resqml2:KGaps>";
         },
         grid + "Count '0x0' is not a whole number"},
        {"missing count", [](ResqmlCase& c) { c.gridExtra = "<resqml2:KGaps></resqml2:KGaps>"; },
         grid + "KGaps has no Count"},
        {"offset beyond double",
         [](ResqmlCase& c) { c.crsBody = "<resqml2:XOffset>1e309</resqml2:XOffset>"; },
         ": obj_LocalDepth3dCrs_c1.xml:2: XOffset '1e309' is not a finite number"},
        {"infinite rotation",
         [](ResqmlCase& c) { c.crsBody = "<resqml2:ArealRotation uom=\"dega\">inf</resqml2:ArealRotation>"; },
         ": obj_LocalDepth3dCrs_c1.xml:2: ArealRotation 'inf' is not a finite number"},
        {"constant array count", [&](ResqmlCase& c) { constProperty(c, "2e0", ""); },
         ": obj_ContinuousProperty_p1.xml:2: Count '2e0' is not a whole number"},
        {"null value with a tail",
         [&](ResqmlCase& c) { constProperty(c, "2", "<resqml2:NullValue>-999x</resqml2:NullValue>"); },
         ": obj_ContinuousProperty_p1.xml:2: NullValue '-999x' is not a finite number"},
        {"null value NaN",
         [&](ResqmlCase& c) { constProperty(c, "2", "<resqml2:NullValue>NaN</resqml2:NullValue>"); }, ""},
    };
    for (const auto& t : cases) {
        ResqmlCase c;
        t.change(c);
        EXPECT_EQ(importErrorOf(c, folder_.string(), "model"),
                  t.error.empty() ? "(no error)" : "PKG" + t.error)
            << t.name;
    }
}

TEST_F(ResqmlGrid, GridsTheImportCannotCarryAreRefused) {
    const struct {
        std::string name;
        void (*change)(ResqmlCase&);
        std::string title;
        std::string error;  // after the package path
    } cases[] = {
        {"title", [](ResqmlCase&) {}, "other", ": no IJK grid titled 'other'"},
        {"time CRS", [](ResqmlCase& c) { c.crsType = "LocalTime3dCrs"; }, "",
         ": grid in a time CRS (depth conversion needed)"},
        {"lattice points", [](ResqmlCase& c) { c.pointsType = "Point3dLatticeArray"; }, "",
         ": grid points of type 'Point3dLatticeArray' are not supported (Point3dHdf5Array needed)"},
        {"short points", [](ResqmlCase& c) { c.points = std::vector<double>(9, 0.0); }, "",
         ": grid Points: 9 values, 36 expected"},
        {"yards", [](ResqmlCase& c) { c.crsBody = "<resqml2:ProjectedUom>yd</resqml2:ProjectedUom>"; }, "",
         ""},
        {"huge constant array",
         [](ResqmlCase& c) {
             c.gridExtra = "<resqml2:KGaps><resqml2:Count>0</resqml2:Count>" +
                           zan::testing::constantArray("GapAfterLayer", "BooleanConstantArray", "false",
                                                       "1000000000000") +
                           "</resqml2:KGaps>";
         },
         "", ": KGaps: 1000000000000 values, at most 0 expected"},
        {"zero layers", [](ResqmlCase& c) { c.nk = 0; }, "",
         ": IJK grid of 2 x 1 x 0 cells is not supported"},
    };
    for (const auto& t : cases) {
        ResqmlCase c;
        t.change(c);
        EXPECT_EQ(importErrorOf(c, folder_.string(), "model", t.title),
                  t.error.empty()
                      ? "PKG: obj_LocalDepth3dCrs_c1.xml:2: RESQML: length unit 'yd' not supported"
                      : "PKG" + t.error)
            << t.name;
    }
}

}  // namespace
}  // namespace zan::geo
