// A native deck whose reservoir description is *GRID *IMPORT of a generated RESQML package: the
// SPE1 example's 10 x 10 x 3 grid with two cells made inactive, run by zansim to its grid banner.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "geo/resqml_writer.hpp"
#include "sim/run_program.hpp"
#include "support/paths.hpp"
#include "support/scratch_folder.hpp"

namespace {

using zan::testing::Dataset;
using zan::testing::ResqmlCase;

// The SPE1 geometry in feet: 1000 ft columns, layers 20, 30 and 50 ft thick from 8325 ft.
ResqmlCase spe1Package() {
    ResqmlCase c;
    c.ni = c.nj = 10;
    c.nk = 3;
    c.crsBody =
        "<resqml2:ProjectedUom>ft</resqml2:ProjectedUom><resqml2:VerticalUom>ft</resqml2:VerticalUom>";
    const double depths[] = {8325, 8345, 8375, 8425};
    for (const double z : depths)
        for (int p = 0; p < 121; ++p)
            c.points.insert(c.points.end(), {1000.0 * (p % 11), 1000.0 * (p / 11), z});
    const auto byLayer = [](double a, double b, double d) {
        std::vector<double> v;
        for (const double x : {a, b, d}) v.insert(v.end(), 100, x);
        return v;
    };
    const std::string dir =
        "<resqml2:UOM>mD</resqml2:UOM><resqml2:Facet><resqml2:Facet>direction</resqml2:Facet>";
    c.property("ContinuousProperty", "p1", "porosity", "porosity", std::vector<double>(300, 0.3));
    c.property("ContinuousProperty", "p2", "kx", "permeability rock", byLayer(500, 50, 200),
               dir + "<resqml2:Value>I</resqml2:Value></resqml2:Facet>");
    c.property("ContinuousProperty", "p3", "ky", "permeability rock", byLayer(500, 50, 200),
               dir + "<resqml2:Value>J</resqml2:Value></resqml2:Facet>");
    c.property("ContinuousProperty", "p4", "kz", "permeability rock", byLayer(500, 50, 200),
               dir + "<resqml2:Value>K</resqml2:Value></resqml2:Facet>");
    std::vector<double> active(300, 1.0);
    active[55] = active[155] = 0.0;  // away from the wells in the corners
    c.property("DiscreteProperty", "p5", "ACTNUM", "active", active);
    return c;
}

class ResqmlImportRun : public zan::testing::ScratchFolderTest {};

TEST_F(ResqmlImportRun, DeckImportingAPackageRunsToItsBanner) {
    spe1Package().write(folder_.string(), "model");
    std::ifstream in(zan::testing::spe1ExampleDeck(), std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    std::string deck = text.str();
    const std::size_t from = deck.find("*GRID *CART"), to = deck.find('\n', deck.find("*PERMK")) + 1;
    ASSERT_NE(from, std::string::npos);
    deck.replace(from, to - from, "*GRID *IMPORT 'model.epc'\n");
    const std::string path = file("spe1_resqml.dat", deck);

    const auto r =
        zan::testing::runProgram(ZANSIM_PROGRAM, {path, "--out", (folder_ / "run").string(), "--tend", "31"});
    EXPECT_EQ(r.exitCode, 0) << r.out << r.err;
    EXPECT_NE(r.out.find("grid 10x10x3, 298 active cells"), std::string::npos) << r.out << r.err;
    EXPECT_NE(
        r.out.find(
            "RESQML: grid 'G' 10x10x3, 0 split coordinate lines, 0 K gaps, 4 properties, 0 fault faces"),
        std::string::npos)
        << r.out << r.err;
}

// A package without J permeability is refused as a native deck without *PERMJ is, naming the
// package and the property, instead of running with PERMY = 0.
TEST_F(ResqmlImportRun, PackageWithoutJPermeabilityIsRefused) {
    ResqmlCase c = spe1Package();
    c.parts.erase(std::remove_if(c.parts.begin(), c.parts.end(),
                                 [](const zan::testing::ZipPart& p) {
                                     return p.name.find("_p3.") != std::string::npos;
                                 }),
                  c.parts.end());
    const std::string package = c.write(folder_.string(), "model");
    std::ifstream in(zan::testing::spe1ExampleDeck(), std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    std::string deck = text.str();
    const std::size_t from = deck.find("*GRID *CART"), to = deck.find('\n', deck.find("*PERMK")) + 1;
    deck.replace(from, to - from, "*GRID *IMPORT 'model.epc'\n");
    const std::string path = file("spe1_resqml.dat", deck);
    const std::size_t line =
        std::size_t(std::count(deck.begin(), deck.begin() + std::ptrdiff_t(from), '\n')) + 1;

    const auto r =
        zan::testing::runProgram(ZANSIM_PROGRAM, {path, "--out", (folder_ / "run").string(), "--tend", "31"});
    EXPECT_EQ(r.exitCode, 2) << r.out << r.err;
    const std::string message =
        "spe1_resqml.dat:" + std::to_string(line) + ": *GRID *IMPORT: " + package +
        ": no J permeability property (PERMY) in the package; a run needs porosity and "
        "the I, J and K permeabilities";
    EXPECT_NE((r.out + r.err).find(message), std::string::npos) << r.out << r.err;
}

}  // namespace
