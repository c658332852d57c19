// RESQML cell data on generated packages: properties as deck arrays in SI with null values
// replaced, K-up layer order, the activity and its precedence, and fault connection sets with their
// transmissibility multipliers.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <limits>
#include <string>
#include <vector>

#include "geo/resqml_model.hpp"
#include "geo/resqml_writer.hpp"
#include "support/scratch_folder.hpp"

namespace zan::geo {
namespace {

using zan::testing::Dataset;
using zan::testing::hdf5Array;
using zan::testing::ref;
using zan::testing::ResqmlCase;

// A 2 x 1 x 2 grid: cells 0 and 1 in the first file layer, 2 and 3 in the second.
ResqmlCase grid212() {
    ResqmlCase c;
    c.nk = 2;
    return c;
}

class ResqmlCells : public zan::testing::ScratchFolderTest {
  protected:
    GeoModel import(const ResqmlCase& c) {
        GeoModel m;
        readResqmlModel(c.write(folder_.string()), m, "");
        return m;
    }
};

TEST_F(ResqmlCells, PropertiesBecomeDeckArraysInSi) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    ResqmlCase c = grid212();
    const std::string null = "<resqml2:NullValue>-999</resqml2:NullValue>";
    c.property("ContinuousProperty", "p1", "net", "net to gross ratio", {-999, -999, 0.5, -999}, null);
    c.property("ContinuousProperty", "p2", "phi", "porosity", {0.1, 0.1, 0.1, 0.1});
    c.property("ContinuousProperty", "p3", "phi2", "porosity", {0.2, nan, 0.2, 0.2});  // later UUID wins
    c.property("ContinuousProperty", "p4", "kz", "permeability rock", {100, 200, 300, 400},
               "<resqml2:Facet><resqml2:Facet>direction</resqml2:Facet><resqml2:Value>K</resqml2:Value>"
               "</resqml2:Facet><resqml2:UOM>mD</resqml2:UOM>");
    c.property("ContinuousProperty", "p5", "MULTZ", "", {-999, 1, 1, 1}, null);
    c.property("DiscreteProperty", "p6", "region", "discrete", {2.5, -2.5, 1, 0});
    c.property("CategoricalProperty", "p7", "Facies", "facies", {1, 2, 3, 4});
    c.property("ContinuousProperty", "p8", "triple", "porosity", {1, 2, 3, 4},
               "<resqml2:Count>3</resqml2:Count>");
    c.property("ContinuousProperty", "p9", "nodal", "porosity", std::vector<double>(12, 0.3));
    c.parts.back().bytes.replace(c.parts.back().bytes.find(">cells<"), 7, ">nodes<");
    const GeoModel m = import(c);

    EXPECT_EQ(m.arrays.at("NTG"), (std::vector<double>{1.0, 1.0, 0.5, 1.0}));
    EXPECT_EQ(m.arrays.at("PORO"), (std::vector<double>{0.2, 0.0, 0.2, 0.2}));
    const std::vector<double>& kz = m.arrays.at("PERMZ");
    for (std::size_t i = 0; i < 4; ++i) EXPECT_DOUBLE_EQ(kz[i], 100.0 * double(i + 1) * 9.869233e-16);
    EXPECT_EQ(m.arrays.at("MULTZ"), (std::vector<double>{1.0, 1.0, 1.0, 1.0}));
    EXPECT_EQ(m.intArrays.at("REGION"), (std::vector<std::int32_t>{3, -3, 1, 0}));
    EXPECT_EQ(m.intArrays.at("FACIES"), (std::vector<std::int32_t>{1, 2, 3, 4}));
    EXPECT_EQ(m.arrays.count("TRIPLE"), 0u);
    EXPECT_EQ(m.intArrays.at("ACTNUM"), (std::vector<std::int32_t>{1, 1, 1, 1}));
    const std::vector<std::string> notes = {
        "RESQML: NTG has 3 null values",
        "RESQML: PORO has 1 null values",
        "RESQML: MULTZ has 1 null values",
        "RESQML: property 'triple' has several values per cell (skipped)",
        "RESQML: no ACTNUM / active property: all cells with geometry are active",
        "RESQML: grid 'G' 2x1x2, 0 split coordinate lines, 0 K gaps, 7 properties, 0 fault faces",
    };
    EXPECT_EQ(m.notes, notes);
}

TEST_F(ResqmlCells, KUpStoresTheLastFileLayerFirst) {
    ResqmlCase c = grid212();
    c.geometryExtra = "<resqml2:KDirection>up</resqml2:KDirection>";
    c.property("ContinuousProperty", "p1", "phi", "porosity", {0.1, 0.1, 0.3, 0.3});
    const GeoModel m = import(c);
    EXPECT_EQ(m.arrays.at("PORO"), (std::vector<double>{0.3, 0.3, 0.1, 0.1}));
}

TEST_F(ResqmlCells, ActivityPrecedenceAndCellGeometry) {
    struct Prop {
        std::string uuid, title, kind;
        std::vector<double> values;
    };
    const struct {
        std::string name;
        std::vector<Prop> props;
        std::vector<double> geometry;  // CellGeometryIsDefined; empty when not given
        std::vector<std::int32_t> actnum;
        std::string note;
    } cases[] = {
        {"kind active, then titled",
         {{"a1", "live", "active", {0, 1, 1, 1}}, {"a2", "actnum", "x", {1, 0, 1, 1}}},
         {},
         {1, 0, 1, 1},
         ""},
        {"titled, then kind active",
         {{"a1", "ACTNUM", "x", {1, 0, 1, 1}}, {"a2", "live", "active", {0, 1, 1, 1}}},
         {},
         {1, 0, 1, 1},
         ""},
        {"geometry undefined wins",
         {{"a1", "ACTNUM", "x", {1, 1, 1, 1}}},
         {0, 1, 1, 1},
         {0, 1, 1, 1},
         "RESQML: 1 cells without geometry (inactive)"},
        {"no activity",
         {},
         {},
         {1, 1, 1, 1},
         "RESQML: no ACTNUM / active property: all cells with geometry are active"},
    };
    for (const auto& t : cases) {
        ResqmlCase c = grid212();
        for (const Prop& p : t.props) c.property("DiscreteProperty", p.uuid, p.title, p.kind, p.values);
        if (!t.geometry.empty()) {
            c.datasets["/defined"] = {Dataset::Enum8, t.geometry};
            c.geometryExtra = hdf5Array("CellGeometryIsDefined", "BooleanHdf5Array", "/defined");
        }
        const GeoModel m = import(c);
        EXPECT_EQ(m.intArrays.at("ACTNUM"), t.actnum) << t.name;
        bool noted = t.note.empty();
        for (const std::string& n : m.notes) noted = noted || n == t.note;
        EXPECT_TRUE(noted) << t.name;
        EXPECT_NE(std::find(m.notes.begin(), m.notes.end(), "RESQML: no porosity property found"),
                  m.notes.end());
        std::filesystem::remove_all(folder_);
        std::filesystem::create_directories(folder_);
    }
}

// A connection set "s1" of four connections: cell 1 on I+ (interpretation 0), cell 2 on K+
// (interpretation 1), cell -1 (skipped) and cell 3 on J+ without an interpretation.
void addConnectionSet(ResqmlCase& c, bool withFaces, bool withMultipliers, const std::string& count = "4") {
    c.datasets["/pairs"] = {Dataset::Int32, {1, 0, 2, 3, -1, 0, 3, 2}};
    c.datasets["/faces"] = {Dataset::Int32, {3, 5, 1, 0, 0, 0, 4, 2}};
    c.datasets["/elements"] = {Dataset::Int32, {0, 1}};
    c.datasets["/cumulative"] = {Dataset::Int32, {1, 2, 2, 2}};
    c.add("FaultInterpretation", "fi1",
          zan::testing::citation("interp") + ref("InterpretedFeature", "f1", "Main fault"));
    c.add("GridConnectionSetRepresentation", "s1",
          zan::testing::citation("Set A") + "<resqml2:Count>" + count + "</resqml2:Count>" +
              hdf5Array("CellIndexPairs", "IntegerHdf5Array", "/pairs") +
              (withFaces ? hdf5Array("LocalFacePerCellIndexPairs", "IntegerHdf5Array", "/faces") : "") +
              ref("Grid", "g1") + "<resqml2:ConnectionInterpretations><resqml2:InterpretationIndices>" +
              hdf5Array("Elements", "IntegerHdf5Array", "/elements") +
              hdf5Array("CumulativeLength", "IntegerHdf5Array", "/cumulative") +
              "</resqml2:InterpretationIndices>" + ref("FeatureInterpretation", "fi1", "ignored") +
              ref("FeatureInterpretation", "fi2", "") + "</resqml2:ConnectionInterpretations>");
    if (!withMultipliers) return;
    c.datasets["/tmult"] = {Dataset::Double, {0.5, 1.0, 0.2, 1.0}};
    c.add("ContinuousProperty", "t1",
          zan::testing::citation("TMULT") + ref("SupportingRepresentation", "s1") +
              "<resqml2:PatchOfValues>" + hdf5Array("Values", "DoubleHdf5Array", "/tmult") +
              "</resqml2:PatchOfValues>");
}

TEST_F(ResqmlCells, ConnectionSetsBecomeFaultsWithMultipliers) {
    ResqmlCase c = grid212();
    addConnectionSet(c, true, true);
    const GeoModel m = import(c);
    ASSERT_EQ(m.faults.size(), 3u);
    const struct {
        std::string name;
        FaultFace face;
    } faults[] = {{"Main fault", {{1, 1, 0, 0, 0, 0}, 0}},
                  {"fault", {{0, 0, 0, 0, 1, 1}, 4}},
                  {"Set A", {{1, 1, 0, 0, 1, 1}, 2}}};
    for (std::size_t f = 0; f < 3; ++f) {
        EXPECT_EQ(m.faults[f].name, faults[f].name);
        ASSERT_EQ(m.faults[f].faces.size(), 1u) << faults[f].name;
        const FaultFace& got = m.faults[f].faces[0];
        const FaultFace& want = faults[f].face;
        EXPECT_EQ(std::vector<int>({got.i1, got.i2, got.j1, got.j2, got.k1, got.k2, got.face}),
                  std::vector<int>({want.i1, want.i2, want.j1, want.j2, want.k1, want.k2, want.face}))
            << faults[f].name;
        EXPECT_EQ(m.faults[f].multiplier, 1.0);
    }
    EXPECT_EQ(m.connectivity.faceMultipliers[0], (std::vector<double>{1.0, 0.5, 1.0, 1.0}));
    for (std::size_t face = 1; face < 6; ++face)
        EXPECT_TRUE(m.connectivity.faceMultipliers[face].empty()) << face;
    EXPECT_EQ(m.notes.back(),
              "RESQML: grid 'G' 2x1x2, 0 split coordinate lines, 0 K gaps, 0 properties, 3 fault faces");
}

TEST_F(ResqmlCells, KUpConnectionsAndIncompleteSets) {
    ResqmlCase up = grid212();
    up.geometryExtra = "<resqml2:KDirection>up</resqml2:KDirection>";
    addConnectionSet(up, true, false);
    const GeoModel m = import(up);
    // Cell 2 (file layer 1) on K+ lands in output layer 0 on Z-; cell 1 moves to output layer 1.
    EXPECT_EQ(m.faults[0].faces[0].k1, 1);
    EXPECT_EQ(m.faults[1].faces[0].k1, 0);
    EXPECT_EQ(m.faults[1].faces[0].face, 5);
    EXPECT_NE(std::find(m.notes.begin(), m.notes.end(),
                        "RESQML: connection set 'Set A' has no transmissibility multiplier (geometry only)"),
              m.notes.end());

    ResqmlCase noFaces = grid212();
    addConnectionSet(noFaces, false, true);
    const GeoModel skipped = import(noFaces);
    EXPECT_TRUE(skipped.faults.empty());
    EXPECT_NE(std::find(skipped.notes.begin(), skipped.notes.end(),
                        "RESQML: connection set without local faces skipped"),
              skipped.notes.end());

    ResqmlCase huge = grid212();
    addConnectionSet(huge, true, true, "1000000000000");
    EXPECT_EQ(zan::testing::importErrorOf(huge, folder_.string(), "huge"),
              "PKG: connection set 'Set A': Count 1000000000000 is outside 0 to 32");
}

// What a run needs from a package: porosity (or pore volume) and the three permeabilities, each
// missing one named with the package.
TEST(ResqmlRunProperties, MissingPropertiesAreNamed) {
    const std::string tail = " in the package; a run needs porosity and the I, J and K permeabilities";
    const struct {
        std::vector<std::string> arrays;
        std::string source;
        std::string error;  // "" when accepted
    } cases[] = {
        {{"PORO", "PERMX", "PERMZ"}, "d/model.epc", "d/model.epc: no J permeability property (PERMY)" + tail},
        {{},
         "m.EPC",
         "m.EPC: no porosity property (PORO or PORV), no I permeability property (PERMX), no J permeability "
         "property (PERMY), no K permeability property (PERMZ)" +
             tail},
        {{"PORV", "PERMX", "PERMY", "PERMZ"}, "m.epc", ""},
        {{"PORO"}, "m.grdecl", ""},
    };
    for (const auto& c : cases) {
        GeoModel m;
        m.source = c.source;
        for (const std::string& name : c.arrays) m.arrays[name] = {1.0};
        std::string error;
        try {
            requireResqmlRunProperties(m);
        } catch (const std::runtime_error& e) {
            error = e.what();
        }
        EXPECT_EQ(error, c.error) << c.source;
    }
}

}  // namespace
}  // namespace zan::geo
