// zangeo run as a program on small GRDECL models and EGRID/INIT pairs written here: usage and exit
// codes, the cells files, the comparison with a reference, the diff of two models and the well
// connections of a schedule with its observed history.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "geo/ecl_binary.hpp"
#include "grid/geo_model_grid.hpp"
#include "post/ecl_writer.hpp"
#include "support/run_program.hpp"
#include "support/scratch_folder.hpp"
#include "tools/eclipse_decks.hpp"
#include "tools/geo_pairs.hpp"
#include "tools/output_refusals.hpp"
#include "translate/ecl_test_decks.hpp"

namespace {

namespace fs = std::filesystem;
using zan::testing::edited;
using zan::testing::ProgramRun;

const std::string kUsage =
    "zangeo - Zan Suite geology import engine\n"
    "  zangeo info    MODEL                 import and summarise a static model\n"
    "  zangeo compare MODEL REF [--csv F]   compare with an ECLIPSE/OPM EGRID+INIT (REF = base name)\n"
    "  zangeo diff    A B [--trans]         compare two models cell by cell (geometry, properties, "
    "transmissibilities)\n"
    "  zangeo cells   MODEL CELLS.csv [CONN.csv]  active cells (i j k, bulk volume, centre; SI) and "
    "connections\n"
    "                                        (cells, direction, transmissibility in the model's ECLIPSE "
    "units)\n"
    "MODEL: ECLIPSE/OPM deck (.DATA), GRDECL/include file, .EGRID (+ .INIT) or RESQML .epc (+ .h5).\n";

// A block-centred METRIC GRDECL model of ni x nj x nk cells of 10 m x 10 m x 5 m from depth 1000 m,
// porosity 0.2, PERMX = PERMY = 100 mD, PERMZ = 10 mD; `extra` is appended before the end.
std::string blockModel(int ni, int nj, int nk, const std::string& extra = "") {
    const std::string n = std::to_string(ni * nj * nk);
    return "DIMENS\n " + std::to_string(ni) + " " + std::to_string(nj) + " " + std::to_string(nk) +
           " /\nDX\n " + n + "*10 /\nDY\n " + n + "*10 /\nDZ\n " + n + "*5 /\nTOPS\n " +
           std::to_string(ni * nj) + "*1000 /\nPORO\n " + n + "*0.2 /\nPERMX\n " + n + "*100 /\nPERMY\n " +
           n + "*100 /\nPERMZ\n " + n + "*10 /\n" + extra;
}

// The lines of a text.
std::vector<std::string> linesOf(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

// The line that starts with `start`, or an empty text.
std::string lineStarting(const std::string& text, const std::string& start) {
    for (const std::string& line : linesOf(text))
        if (line.rfind(start, 0) == 0) return line;
    return "";
}

// A reference as an ECLIPSE or OPM Flow run writes it, METRIC, before conversion to file units.
struct Reference {
    int nx = 0, ny = 0, nz = 0;
    std::vector<std::int32_t> actnum;  // per cell
    std::vector<double> porv;          // m3, per cell
    std::vector<double> tran[3];       // SI, per cell
};

// The number whose product with the METRIC transmissibility factor gives back `si` exactly.
double inMetricUnits(double si) {
    const double f = zan::geo::transmissibilityFactor("METRIC");
    double v = si / f;
    for (int step = 0; step < 8 && v * f != si; ++step)
        v = std::nextafter(v, v * f < si ? HUGE_VAL : -HUGE_VAL);
    return v;
}

class Zangeo : public zan::testing::ScratchFolderTest {
  protected:
    ProgramRun zangeo(const std::vector<std::string>& args) const {
        return zan::testing::runProgram(ZAN_GEO_PROGRAM, args, folder_);
    }

    // The reference of the model file exactly as our import sees it.
    Reference referenceOf(const std::string& modelPath) const {
        const zan::geo::GeoModel model = zan::geo::loadGeoModel(modelPath);
        zan::Grid grid;
        Reference r;
        zan::geo::buildGridFromModel(model, grid, &r.porv);
        r.nx = model.ni, r.ny = model.nj, r.nz = model.nk;
        r.actnum.assign(r.porv.size(), 0);
        for (std::int32_t g : grid.activeCells) r.actnum[g] = 1;
        const zan::geo::NeighbourTrans t = zan::geo::classifyConnections(grid, r.nx, r.ny, r.nz);
        for (int d = 0; d < 3; ++d) r.tran[d] = t.along[d];
        return r;
    }

    // Writes BASE.EGRID and BASE.INIT (active-cell arrays, DOUB) in the scratch folder.
    void writeReference(const std::string& base, const Reference& r) const {
        std::ofstream egrid;
        post::ecl::openOutput(egrid, (folder_ / (base + ".EGRID")).string());
        post::ecl::writeChar(egrid, "FILEHEAD", {"", ""});
        post::ecl::writeChar(egrid, "GRIDUNIT", {"METRES", ""});
        post::ecl::writeInte(egrid, "GRIDHEAD", {1, r.nx, r.ny, r.nz});
        std::vector<float> coord, zcorn(std::size_t(8) * r.actnum.size(), 1000.0f);
        for (int j = 0; j <= r.ny; ++j)
            for (int i = 0; i <= r.nx; ++i)
                coord.insert(coord.end(), {10.0f * i, 10.0f * j, 1000.0f, 10.0f * i, 10.0f * j, 1010.0f});
        post::ecl::writeReal(egrid, "COORD", coord);
        post::ecl::writeReal(egrid, "ZCORN", zcorn);
        post::ecl::writeInte(egrid, "ACTNUM", r.actnum);
        egrid.close();
        ASSERT_TRUE(egrid);

        std::vector<std::int32_t> head(411, 0);
        head[2] = 1;  // METRIC
        std::vector<double> porv, tran[3];
        for (std::size_t g = 0; g < r.actnum.size(); ++g) {
            if (r.actnum[g] == 0) continue;
            porv.push_back(r.porv[g]);
            for (int d = 0; d < 3; ++d) tran[d].push_back(inMetricUnits(r.tran[d][g]));
        }
        std::ofstream init;
        post::ecl::openOutput(init, (folder_ / (base + ".INIT")).string());
        post::ecl::writeInte(init, "INTEHEAD", head);
        post::ecl::writeDoub(init, "PORV", porv);
        post::ecl::writeDoub(init, "TRANX", tran[0]);
        post::ecl::writeDoub(init, "TRANY", tran[1]);
        post::ecl::writeDoub(init, "TRANZ", tran[2]);
        init.close();
        ASSERT_TRUE(init);
    }
};

TEST_F(Zangeo, CommandLineTable) {
    const std::string model = file("m.grdecl", blockModel(3, 1, 1));
    struct Case {
        std::vector<std::string> args;
        int code;
        std::string out;
        std::string err;
    };
    const std::vector<Case> cases = {
        {{}, 1, kUsage, ""},
        {{"--help"}, 0, kUsage, ""},
        {{"-h"}, 0, kUsage, ""},
        {{"cells", "--help"}, 0, kUsage, ""},
        {{"info"}, 1, kUsage, ""},
        {{"bogus", "m.grdecl", "x"}, 1, kUsage, ""},
        {{"cells", "m.grdecl"}, 1, kUsage, ""},
        {{"compare", "m.grdecl"}, 1, kUsage, ""},
        {{"diff", "m.grdecl"}, 1, kUsage, ""},
        {{"INFO", "m.grdecl"}, 1, kUsage, ""},
        {{"info", "X.grdecl"}, 2, "", "zangeo: geological model file not found: X.grdecl\n"},
        {{"cells", "m.grdecl", "m.grdecl/c.csv"},
         2,
         "",
         "zangeo: cannot write m.grdecl/c.csv: cannot create the folder m.grdecl (Not a directory)\n"},
        {{"compare", "m.grdecl", "NOREF"}, 2, "", "zangeo: no EGRID file for NOREF\n"},
        // A native deck is no geology model (it used to be read as ECLIPSE text: "missing '/'").
        {{"diff", "m.grdecl", "native.dat"},
         2,
         "",
         "zangeo: native.dat:2: '*GRID' is a keyword of a native Zan Suite (or CMG) deck, which is not an "
         "ECLIPSE-format model: give a .DATA deck or a grid include file, an EGRID/INIT pair or a RESQML "
         "package\n"},
    };
    file("native.dat", "** a native deck\n*GRID *CART 3 1 1\n*DI *CON 10\n*POR *CON 0.2\n*PERMI *CON 100\n");
    for (const Case& c : cases) {
        const ProgramRun r = zangeo(c.args);
        const std::string what = c.args.empty() ? "(no arguments)" : c.args[0] + " " + c.args.back();
        EXPECT_EQ(r.exitCode, c.code) << what;
        if (c.code != 2) {
            EXPECT_EQ(r.out, c.out) << what;
        }
        EXPECT_EQ(r.err, c.err) << what;
    }
    const ProgramRun info = zangeo({"info", "m.grdecl", "ignored"});
    EXPECT_EQ(info.exitCode, 0) << info.err;
    EXPECT_EQ(lineStarting(info.out, "Grid "),
              "Grid          : 3 x 1 x 1 = 3 cells (block centred), unit system METRIC");
    EXPECT_EQ(lineStarting(info.out, "Timing        : import ").size(), 42u) << info.out;
}

TEST_F(Zangeo, CellsAndConnectionsFiles) {
    // Cells of 1 m x 1.5 m x 1 m whose centres lie 10 m deep.
    file("m.grdecl",
         "DIMENS\n 3 1 1 /\nDX\n 3*1 /\nDY\n 3*1.5 /\nDZ\n 3*1 /\nTOPS\n 3*9.5 /\nPORO\n 3*0.2 /\n"
         "PERMX\n 3*100 /\nPERMY\n 3*100 /\nPERMZ\n 3*10 /\n");
    const ProgramRun r = zangeo({"cells", "m.grdecl", "c.csv", "n.csv"});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.out, "m.grdecl: 3 active cells written to c.csv\n");
    EXPECT_EQ(zan::testing::readText(folder_ / "c.csv"),
              "i,j,k,volume,cx,cy,cz\n1,1,1,1.5,0.5,0.75,10\n2,1,1,1.5,1.5,0.75,10\n3,1,1,1.5,2.5,0.75,10\n");
    // The cell at i = NI is 2 (zero-based) in the connection file; METRIC transmissibility units:
    // 0.008527 * 100 mD * 1.5 m2 / 1 m.
    const std::vector<std::string> conn = linesOf(zan::testing::readText(folder_ / "n.csv"));
    ASSERT_EQ(conn.size(), 3u);
    EXPECT_EQ(conn[0], "a,b,dir,trans");
    EXPECT_EQ(conn[2].substr(0, 6), "1,2,0,");
    EXPECT_NEAR(std::stod(conn[2].substr(6)), 0.00852702 * 100 * 1.5, 1e-4);

    // Two paths write no connection file.
    fs::remove(folder_ / "n.csv");
    EXPECT_EQ(zangeo({"cells", "m.grdecl", "c.csv"}).exitCode, 0);
    EXPECT_FALSE(fs::exists(folder_ / "n.csv"));
}

TEST_F(Zangeo, CompareWithReferenceTable) {
    const std::string model = file("m.grdecl", blockModel(6, 2, 2));
    const Reference same = referenceOf(model);
    writeReference("SAME", same);
    Reference doubled = same;  // all 20 x transmissibilities twice ours
    for (double& t : doubled.tran[0]) t *= 2.0;
    writeReference("DOUBLED", doubled);
    Reference fewer = same;  // ten cells inactive in the reference
    for (int g = 0; g < 10; ++g) fewer.actnum[g] = 0;
    writeReference("FEWER", fewer);
    Reference other = same;
    other.nx = 4, other.ny = 3;
    writeReference("OTHER", other);

    const ProgramRun equal = zangeo({"compare", model, "SAME", "--csv", "t.csv"});
    EXPECT_EQ(equal.exitCode, 0) << equal.err;
    EXPECT_EQ(lineStarting(equal.out, "Active cells: "),
              "Active cells: both 24, only ours 0, only reference 0");
    for (const char* name : {"PORV  ", "TRANX ", "TRANY ", "TRANZ "}) {
        const std::string line = lineStarting(equal.out, name);
        EXPECT_NE(
            line.find("only-ref     0  only-ours     0 | rel.err p50 0.00e+00 p90 0.00e+00 p99 0.00e+00 "
                      "max 0.00e+00 | <=1%: 100.0% | sum|d|/sum(ref) 0.000e+00"),
            std::string::npos)
            << line;
    }
    EXPECT_EQ(equal.out.find("Largest differences"), std::string::npos);
    const std::string units = "(transmissibilities in cP rm3/day/bar)\n";
    EXPECT_EQ(equal.out.substr(equal.out.size() - units.size()), units);
    // One CSV line per compared neighbour pair: 20 along x, 12 along y, 12 along z.
    const std::vector<std::string> csv = linesOf(zan::testing::readText(folder_ / "t.csv"));
    ASSERT_EQ(csv.size(), 45u);
    EXPECT_EQ(csv[0], "kind,i1,j1,k1,i2,j2,k2,ours,reference");
    EXPECT_EQ(csv[1].substr(0, 18), "TRANX,1,1,1,2,1,1,");

    const ProgramRun unwritten = zangeo({"compare", model, "SAME", "--csv", model + "/t.csv"});
    EXPECT_EQ(unwritten.exitCode, 2);
    EXPECT_EQ(unwritten.err, "zangeo: cannot write " + model + "/t.csv: cannot create the folder " + model +
                                 " (Not a directory)\n");

    const ProgramRun twice = zangeo({"compare", model, "DOUBLED"});
    EXPECT_EQ(twice.exitCode, 0);
    const std::vector<std::string> lines = linesOf(twice.out);
    const auto header = std::find(lines.begin(), lines.end(), "Largest differences (20 connections > 5%):");
    ASSERT_NE(header, lines.end()) << twice.out;
    EXPECT_EQ(lines.end() - header, 17);  // 15 entries and the units line follow
    EXPECT_EQ(header[1].substr(0, 22), "    50.0%  TRANX (1,1,");

    const ProgramRun fewerRun = zangeo({"compare", model, "FEWER"});
    EXPECT_EQ(lineStarting(fewerRun.out, "Active cells: "),
              "Active cells: both 14, only ours 10, only reference 0");
    // Each model's own total: ten more active cells are 10/14 more pore volume (the sum over the
    // cells active in both alone showed a difference of 0).
    EXPECT_EQ(lineStarting(fewerRun.out, "Pore volume: "),
              "Pore volume: ours 2400 (24 active cells), reference 1400 (14 active cells) (rm3), difference "
              "7.143e-01 relative");
    EXPECT_EQ(lineStarting(fewerRun.out, "Pore volume of "),
              "Pore volume of the 14 cells active in both: ours 1400, reference 1400, difference 0.000e+00 "
              "relative");
    const std::string examples = lineStarting(fewerRun.out, "  only ours e.g.:");
    EXPECT_EQ(std::count(examples.begin(), examples.end(), '('), 8) << examples;
    EXPECT_NE(examples.find(" (1,1,1) pv=100 "), std::string::npos) << examples;

    const ProgramRun otherRun = zangeo({"compare", model, "OTHER.EGRID"});
    EXPECT_EQ(otherRun.exitCode, 2);
    EXPECT_EQ(linesOf(otherRun.out).back(), "dimension mismatch: model 6 x 2 x 2, reference 4 x 3 x 2");
}

TEST_F(Zangeo, DiffTable) {
    const std::string base = blockModel(10, 10, 3, "SATNUM\n 300*1 /\n");
    file("a.grdecl", base);
    file("multx.grdecl", base + "MULTX\n 300*2 /\n");
    file("region.grdecl", edited(base, "SATNUM\n 300*1 /", "SATNUM\n 7*2 293*1 /"));
    file("moved.grdecl", edited(base, "TOPS\n 100*1000 /", "TOPS\n 1000.002 99*1000 /"));
    file("perm.grdecl", edited(base, "PERMX\n 300*100 /", "PERMX\n 299*100 101 /"));
    file("four.grdecl", blockModel(10, 10, 4));
    const std::string shortSame = "SAME MODEL (geometry, ACTNUM, PORO/PERM/NTG)";
    const std::string longSame = "SAME MODEL (geometry, ACTNUM, PORO/PERM/NTG, transmissibilities)";
    struct Case {
        std::vector<std::string> args;
        int code;
        std::string last;  // the last line of the report
    };
    const std::vector<Case> cases = {
        {{"a.grdecl", "a.grdecl"}, 0, shortSame},
        {{"a.grdecl", "a.grdecl", "--trans"}, 0, longSame},
        {{"a.grdecl", "a.grdecl", "x", "--trans"}, 0, shortSame},
        {{"a.grdecl", "multx.grdecl"}, 0, shortSame},
        {{"a.grdecl", "multx.grdecl", "--trans"}, 1, "MODELS DIFFER"},
        {{"a.grdecl", "region.grdecl"}, 0, shortSame},
        {{"a.grdecl", "moved.grdecl"}, 1, "MODELS DIFFER"},
        {{"a.grdecl", "perm.grdecl"}, 1, "MODELS DIFFER"},
        {{"a.grdecl", "four.grdecl"}, 2, "dimensions differ: 10x10x3 vs 10x10x4"},
    };
    for (const Case& c : cases) {
        std::vector<std::string> args = {"diff"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        const ProgramRun r = zangeo(args);
        const std::string what = c.args[1] + (c.args.size() > 2 ? " " + c.args.back() : "");
        EXPECT_EQ(r.exitCode, c.code) << what << "\n" << r.out << r.err;
        EXPECT_EQ(linesOf(r.out).back(), c.last) << what;
    }
    const ProgramRun self = zangeo({"diff", "a.grdecl", "a.grdecl", "--trans"});
    EXPECT_EQ(lineStarting(self.out, "corner points: "),
              "corner points: max |dA-B| 0.000e+00 m (active cells 0.000e+00 m); ACTNUM differs in 0 cells");
    EXPECT_NE(self.out.find("\n  PERMX    max rel diff 0.000e+00\n"), std::string::npos) << self.out;
    EXPECT_EQ(lineStarting(zangeo({"diff", "a.grdecl", "region.grdecl"}).out, "  SATNUM"),
              "  SATNUM   7 cells differ");
    EXPECT_EQ(lineStarting(zangeo({"diff", "a.grdecl", "moved.grdecl"}).out, "corner points: "),
              "corner points: max |dA-B| 2.000e-03 m (active cells 2.000e-03 m); ACTNUM differs in 0 cells");
    // With --trans the changed connections are listed with SI values (halved by MULTX 2 of B in
    // this direction), eight of them.
    const ProgramRun multx = zangeo({"diff", "a.grdecl", "multx.grdecl", "--trans"});
    const std::string entry = " A 4.934617e-13 B 9.869233e-13\n";
    int entries = 0;
    for (std::size_t at = multx.out.find(entry); at != std::string::npos; at = multx.out.find(entry, at + 1))
        ++entries;
    EXPECT_EQ(entries, 8) << multx.out;
    EXPECT_NE(multx.out.find("relative difference > 1e-3: 270; only-A/only-B: 0/0\n"), std::string::npos);
}

// Models that share a grid but not their rock: an EGRID without its INIT against the deck it came
// from, arrays that only one model has, other active cells, another pore volume.
TEST_F(Zangeo, DiffCountsWhatOnlyOneModelHas) {
    const std::string base = blockModel(6, 2, 2);
    file("a.grdecl", base);
    const Reference r = referenceOf((folder_ / "a.grdecl").string());
    writeReference("REF", r);
    fs::remove(folder_ / "REF.INIT");  // the EGRID alone: geometry and ACTNUM, no pore volume
    file("noporo.grdecl", edited(base, "PORO\n 24*0.2 /\n", ""));
    file("ntg1.grdecl", base + "NTG\n 24*1 /\n");
    file("ntg.grdecl", base + "NTG\n 24*0.5 /\n");
    file("multpv.grdecl", base + "MULTPV\n 24*2 /\n");
    file("inactive.grdecl", base + "MINPV\n 1e9 /\n");
    struct Case {
        std::string a, b;
        int code;
        std::string line;  // a line the report must hold
    };
    const std::vector<Case> cases = {
        {"a.grdecl", "REF.EGRID", 1, "  PORO     only in A"},
        {"REF.EGRID", "a.grdecl", 1, "  PERMX    only in B"},
        {"a.grdecl", "noporo.grdecl", 1, "  PORO     only in A"},
        {"a.grdecl", "ntg1.grdecl", 0, "  NTG      only in B"},
        {"a.grdecl", "ntg.grdecl", 1, "  NTG      only in B"},
        {"a.grdecl", "multpv.grdecl", 1, "  MULTPV   only in B"},
    };
    for (const Case& c : cases) {
        const ProgramRun run = zangeo({"diff", c.a, c.b});
        const std::vector<std::string> lines = linesOf(run.out);
        EXPECT_EQ(run.exitCode, c.code) << c.a << " " << c.b << "\n" << run.out << run.err;
        ASSERT_FALSE(lines.empty()) << c.a << " " << c.b;
        EXPECT_EQ(lines.back(),
                  c.code == 0 ? "SAME MODEL (geometry, ACTNUM, PORO/PERM/NTG)" : "MODELS DIFFER")
            << c.a << " " << c.b;
        EXPECT_NE(std::find(lines.begin(), lines.end(), c.line), lines.end()) << c.line << "\n" << run.out;
    }
    // The EGRID alone builds no active cell: the grids differ whatever the arrays say.
    EXPECT_EQ(lineStarting(zangeo({"diff", "a.grdecl", "REF.EGRID"}).out, "active cells ").substr(0, 20),
              "active cells 24 / 0,");
    // The same arrays, but no cell holds the minimum pore volume.
    const ProgramRun inactive = zangeo({"diff", "a.grdecl", "inactive.grdecl"});
    EXPECT_EQ(inactive.exitCode, 1) << inactive.out << inactive.err;
    EXPECT_EQ(lineStarting(inactive.out, "active cells ").substr(0, 20), "active cells 24 / 0,")
        << inactive.out;
    EXPECT_EQ(linesOf(inactive.out).back(), "MODELS DIFFER");
}

// Standard output that cannot be written, and outputs that cannot be completed, are errors that
// leave no file behind.
TEST_F(Zangeo, UnwrittenOutputIsAnError) {
    file("m.grdecl", blockModel(3, 1, 1));
    const ProgramRun full =
        zan::testing::runProgram(ZAN_GEO_PROGRAM, {"info", "m.grdecl"}, folder_, "/dev/full");
    EXPECT_EQ(full.exitCode, 2);
    EXPECT_EQ(full.err, "zangeo: cannot write standard output: No space left on device\n");
    const ProgramRun usage = zan::testing::runProgram(ZAN_GEO_PROGRAM, {}, folder_, "/dev/full");
    EXPECT_EQ(usage.exitCode, 2);

    fs::create_directory(folder_ / "taken");  // the final name cannot be replaced
    const ProgramRun cells = zangeo({"cells", "m.grdecl", "taken"});
    EXPECT_EQ(cells.exitCode, 2);
    EXPECT_EQ(cells.err, "zangeo: cannot write taken\n");
    for (const auto& entry : fs::directory_iterator(folder_))
        EXPECT_EQ(entry.path().filename().string().find(".tmp."), std::string::npos) << entry.path();

    // A device is written as it stands.
    const ProgramRun toDevice = zangeo({"cells", "m.grdecl", "/dev/null"});
    EXPECT_EQ(toDevice.exitCode, 0) << toDevice.err;
    EXPECT_TRUE(fs::is_character_file("/dev/null"));
}

TEST_F(Zangeo, WellConnectionsAndObservedHistory) {
    // The connection is reopened with a skin at the second step: it is written once, at step 0.
    file("CASE.DATA", edited(zan::testing::kSmallHistoryDeck, "TSTEP\n 10 /\nWCONHIST",
                             "TSTEP\n 10 /\nCOMPDAT\n 'P1' 1 1 1 1 'OPEN' 1* 1* 0.5 1* 2.0 /\n/\nWCONHIST"));
    const ProgramRun r = zangeo({"wells", "CASE.DATA", "--csv", "w.csv", "--history", "obs.csv"});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_NE(
        r.out.find("CASE.DATA: 1 wells, 1 connections (0 inactive or zero permeability), 2 report steps, "
                   "start 2015-01-01, unit system FIELD\n"),
        std::string::npos)
        << r.out;
    EXPECT_NE(r.out.find("history: 3 series written to obs.csv\n"), std::string::npos) << r.out;

    const std::vector<std::string> rows = linesOf(zan::testing::readText(folder_ / "w.csv"));
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0], "well,step,day,i,j,k,dir,open,traj,cf,kh,r0,md_in,md_out");
    std::vector<std::string> fields;
    std::stringstream line(rows[1]);
    for (std::string f; std::getline(line, f, ',');) fields.push_back(f);
    ASSERT_EQ(fields.size(), 14u);
    EXPECT_EQ(std::vector<std::string>(fields.begin(), fields.begin() + 9),
              (std::vector<std::string>{"P1", "0", "10", "1", "1", "1", "Z", "1", "0"}));
    // Peaceman by hand: square 100 ft cells, isotropic 200 mD across the well, 50 ft thick, bore
    // radius 0.25 ft, no skin; cf in cP rb/day/psi (0.001127 x 2 pi kh / ln(r0 / rw)).
    const double r0 = 0.28 * std::sqrt(100.0 * 100.0 + 100.0 * 100.0) / 2.0;
    const double kh = 200.0 * 50.0;
    const double darcy = 9.869233e-16 * 0.3048 / 2.6688839796532287e-13;  // mD ft in cP rb/day/psi
    const double cf = darcy * 2.0 * M_PI * kh / std::log(r0 / 0.25);
    EXPECT_NEAR(std::stod(fields[9]), cf, 1e-5 * cf);
    EXPECT_NEAR(std::stod(fields[10]), kh, 1e-5 * kh);
    EXPECT_NEAR(std::stod(fields[11]), r0, 1e-5 * r0);

    // A WPIMULT in force where the connection first appears scales the factor the simulator uses.
    file("PI.DATA", edited(zan::testing::kSmallHistoryDeck, "WCONHIST", "WPIMULT\n 'P1' 0.5 /\n/\nWCONHIST"));
    ASSERT_EQ(zangeo({"wells", "PI.DATA", "--csv", "pi.csv"}).exitCode, 0);
    const std::vector<std::string> piRows = linesOf(zan::testing::readText(folder_ / "pi.csv"));
    ASSERT_EQ(piRows.size(), 2u);
    std::stringstream piLine(piRows[1]);
    std::vector<std::string> piFields;
    for (std::string f; std::getline(piLine, f, ',');) piFields.push_back(f);
    ASSERT_EQ(piFields.size(), 14u);
    EXPECT_NEAR(std::stod(piFields[9]), 0.5 * cf, 1e-5 * cf);

    // The history serves as the observed data of a study.
    file("s.hmc",
         "*PARAM m *RANGE 0.5 2\n*MATCH WOR:P1 *SIGMA 1\n*OBSERVED obs.csv\n*ANALYTIC WOR:P1 '100*m'\n"
         "*STAGE *BASE\n");
    const ProgramRun check = zan::testing::runProgram(ZAN_MATCH_PROGRAM, {"s.hmc", "--check"}, folder_);
    EXPECT_EQ(check.exitCode, 0) << check.out << check.err;
    EXPECT_NE(check.out.find("control file OK: 1 parameters"), std::string::npos) << check.out;

    const ProgramRun unwritten = zangeo({"wells", "CASE.DATA", "--csv", "CASE.DATA/w.csv"});
    EXPECT_EQ(unwritten.exitCode, 2);
    EXPECT_EQ(unwritten.err,
              "zangeo: cannot write CASE.DATA/w.csv: cannot create the folder CASE.DATA (Not a directory)\n");

    // Outputs in folders that do not exist yet: the folders are made.
    const ProgramRun inFolders =
        zangeo({"wells", "CASE.DATA", "--csv", "a/w.csv", "--history", "b/c/obs.csv"});
    EXPECT_EQ(inFolders.exitCode, 0) << inFolders.err;
    EXPECT_EQ(zan::testing::readText(folder_ / "a/w.csv"), zan::testing::readText(folder_ / "w.csv"));
    EXPECT_EQ(zan::testing::readText(folder_ / "b/c/obs.csv"), zan::testing::readText(folder_ / "obs.csv"));

    // Without --csv the summary line still comes, and no file is written.
    fs::remove(folder_ / "w.csv");
    EXPECT_EQ(zangeo({"wells", "CASE.DATA"}).exitCode, 0);
    EXPECT_FALSE(fs::exists(folder_ / "w.csv"));
}

// No output of zangeo is written over a file the command reads: the model, its includes, an
// EGRID/INIT pair (either name), the HDF5 file beside a RESQML package, the reference of compare; nor may two
// outputs share a file. The refusal comes before anything is written and leaves every file as it was.
TEST_F(Zangeo, OutputsOverInputsAreRefusedBeforeAnythingIsWritten) {
    file("m.grdecl", edited(blockModel(2, 1, 1), "PORO\n 2*0.2 /\n", "INCLUDE\n 'props/poro.inc' /\n"));
    fs::create_directories(folder_ / "props");
    file("props/poro.inc", "PORO\n 2*0.2 /\n");
    file("CASE.DATA", zan::testing::kSmallHistoryDeck);
    writeReference("REF", referenceOf((folder_ / "m.grdecl").string()));
    file("pkg.epc", "a RESQML package");
    file("grid.h5", "its arrays");
    ASSERT_EQ(zangeo({"cells", "m.grdecl", "ok.csv"}).exitCode, 0);
    const std::map<std::string, std::string> before = zan::testing::folderContents(folder_);
    struct Case {
        std::vector<std::string> args;
        std::string output;
        std::string input;  // the input as the message names it; empty: two outputs
    };
    const std::vector<Case> cases = {
        {{"cells", "m.grdecl", "m.grdecl"}, "m.grdecl", "m.grdecl"},
        {{"cells", "m.grdecl", "c.csv", "./props/poro.inc"}, "./props/poro.inc", "poro.inc"},
        {{"cells", "m.grdecl", "c.csv", "c.csv"}, "c.csv", ""},
        {{"cells", "REF.EGRID", "REF.INIT"}, "REF.INIT", "REF.INIT"},
        {{"cells", "pkg.epc", "grid.h5"}, "grid.h5", "grid.h5"},
        {{"compare", "m.grdecl", "REF", "--csv", "REF.EGRID"}, "REF.EGRID", "REF.EGRID"},
        {{"compare", "m.grdecl", "REF", "--csv", "props/poro.inc"}, "props/poro.inc", "poro.inc"},
        {{"wells", "CASE.DATA", "--csv", "CASE.DATA"}, "CASE.DATA", "CASE.DATA"},
        {{"wells", "CASE.DATA", "--csv", "w.csv", "--history", "CASE.DATA"}, "CASE.DATA", "CASE.DATA"},
        {{"wells", "CASE.DATA", "--csv", "w.csv", "--history", "w.csv"}, "w.csv", ""},
    };
    for (const Case& c : cases) {
        const ProgramRun r = zangeo(c.args);
        const std::string what = c.args[0] + " " + c.args.back();
        zan::testing::expectOutputRefused(r, "zangeo: ", c.output, c.input, what);
        EXPECT_EQ(zan::testing::folderContents(folder_), before) << what;
    }
}

}  // namespace
