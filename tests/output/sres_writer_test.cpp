// The HDF5 results file, read back through the HDF5 C API: root attributes, grid datasets and
// their storage (chunking, filters, types), static arrays, display cells of hybrid refinement,
// report steps, well tracks and the summary table; the no-file and failure paths; and a look at
// the file with the standard HDF5 tools when they are installed.
#include <gtest/gtest.h>

#include <omp.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "core/case_spec.hpp"
#include "grid/build_grid.hpp"
#include "grid/build_grid_case.hpp"
#include "grid/cell_static.hpp"
#include "grid/hybrid_refinement.hpp"
#include "output/h5_inspect.hpp"
#include "output/output_fixtures.hpp"
#include "output/sres_writer.hpp"
#include "support/error_of.hpp"
#include "support/units.hpp"

namespace zan {
namespace {

using testing::blackOilState;
using testing::H5File;
using testing::ScratchDir;

using testing::kBbl;
using testing::kFt;
using testing::kMd;
using testing::kPsi;

using zan::testing::errorOf;

// The cells vector runs parallel to the active cells of grid, not to its global cells: record a
// belongs to global cell grid.activeCells[a]. It can therefore be filled only after buildGrid has
// numbered the active cells.
struct Model {
    CaseSpec caseSpec;
    Grid grid;
    std::vector<CellStatic> cells;
};

// Static records with distinct pore volumes and alternating rock types.
std::vector<CellStatic> cellRecords(const Grid& grid) {
    std::vector<CellStatic> cells(static_cast<std::size_t>(grid.activeCount()));
    for (std::size_t a = 0; a < cells.size(); ++a) {
        // A pore volume of 10 + a tells the records apart, so a value stored at the wrong grid
        // cell shows up: active cell 5 holds 15 m3 and no other record does.
        cells[a].poreVolume = 10.0 + static_cast<double>(a);
        // The tests expect bulk volume as pore volume times this ratio, so active cell 5 gives 15
        // x 4 = 60 m3.
        cells[a].bulkToPore = 4.0;
        cells[a].porosity = 0.25;
        // Rock types and PVT regions count from zero here and from one in the file: active cell 5
        // has 5 % 2 = 1 and reads back as SATNUM 2, and region 1 below reads back as PVTNUM 2.
        cells[a].rockType = static_cast<std::int32_t>(a % 2);
        cells[a].pvtRegion = 1;
    }
    return cells;
}

// 4 x 3 x 2 cells of 10 m x 20 m x 5 m from 1000 m depth (FIELD deck), global cell 5 inactive;
// PERMY has the wrong length.
Model boxModel() {
    Model m;
    m.caseSpec = testcase::cartesian(4, 3, 2, 10.0, 20.0, 5.0, 1000.0);
    // This has to precede buildGrid, which derives the active numbering from it. Global cells 0 to
    // 4 keep their numbers, global cell 6 becomes active cell 5, and the last global cell 23
    // becomes active cell 22; the expectations in the tests rest on this shift.
    m.caseSpec.grid.active[5] = 0;
    m.caseSpec.grid.permI.assign(24, 100.0 * kMd);
    // One cell differs from the uniform 100 mD, so that a per-cell copy can be told from a
    // constant fill.
    m.caseSpec.grid.permI[3] = 250.0 * kMd;
    buildGrid(m.caseSpec, m.grid);
    // Shortened only after buildGrid, so the grid itself is built from the full-length array. The
    // writer then sees 23 values for 24 cells, and the file is expected to list PERMX and PERMZ
    // but no PERMY.
    m.caseSpec.grid.permJ.resize(23);
    m.cells = cellRecords(m.grid);
    return m;
}

// 3 x 3 x 1 cells of 10 m x 10 m x 2 m (SI deck) whose middle block has hybrid rings.
Model refinedModel() {
    Model m;
    m.caseSpec = testcase::cartesian(3, 3, 1, 10.0, 10.0, 2.0, 1000.0);
    // With SI units lengths are stored in metres and volumes in rm3 without scaling, while
    // pressures are stored divided by 1000; the refinement test compares against those values
    // directly.
    m.caseSpec.units = unitSystemOfKind(UnitSystem::SI);
    m.caseSpec.title = "ring case";
    // The list {4} names the host by its global index: i + 3 j = 4 is the middle cell of the 3 x 3
    // layer. The tests use the same 4 for hybridRingCells and for the expected parent entries.
    m.caseSpec.grid.refinements.push_back({{4}, 3, 4, 0.1, -1.0, -1.0});
    buildGrid(m.caseSpec, m.grid);
    // Ring cells are active cells too, so the records are sized after buildGrid has added them.
    m.cells = cellRecords(m.grid);
    return m;
}

// Only the static image is written, and it is read back while the writer still exists, so the file
// has to be complete on disk when writeSresStatic returns. The wells and summary groups and an
// empty time dataset must be there before any step, well or row is stored.
TEST(SresFile, RootAttributesGridAndEmptyGroups) {
    ScratchDir dir;
    const Model m = boxModel();
    SresWriter w;
    writeSresStatic(w, dir.file("box.sres.h5"), m.caseSpec, m.grid, m.cells);
    EXPECT_EQ(w.cellCount(), 24);
    EXPECT_TRUE(w.lgrCells().empty());

    const H5File f(dir.file("box.sres.h5"));
    std::size_t size = 0;
    H5T_str_t pad = H5T_STR_ERROR;
    EXPECT_EQ(f.stringAttribute("/", "format", &size, &pad), "SRES");
    // The stored size is four letters plus the terminating null, which is what the null-terminated
    // padding checked next implies.
    EXPECT_EQ(size, 5u);
    EXPECT_EQ(pad, H5T_STR_NULLTERM);
    EXPECT_EQ(f.stringAttribute("/", "title"), "Zan Suite case");
    EXPECT_EQ(f.stringAttribute("/", "simulator"), "Zan Suite zansim");
    EXPECT_EQ(f.doubleAttribute("/", "version"), 1.0);
    // There is no lgr group, because this grid has no refinement.
    EXPECT_EQ(f.members("/"), (std::vector<std::string>{"grid", "static", "steps", "summary", "wells"}));
    EXPECT_EQ(f.members("/grid"), (std::vector<std::string>{"actnum", "cells", "dims", "ijk", "points"}));
    EXPECT_TRUE(f.members("/wells").empty());
    EXPECT_TRUE(f.members("/summary").empty());
    EXPECT_EQ(f.members("/steps"), std::vector<std::string>{"time"});

    // One row of the expected layout table: extent, element type and size in bytes, and whether
    // the dataset is chunked.
    struct Storage {
        const char* path;
        std::vector<hsize_t> dims;
        H5T_class_t typeClass;
        std::size_t typeSize;
        bool chunked;
    };
    // The layout depends on the number of elements, not on bytes or rows: 24 cells x 8 corners x 3
    // coordinates = 576 passes the limit of 512, while the 24 x 8 = 192 corner numbers stay below
    // it.
    const std::vector<Storage> storage = {
        {"/grid/dims", {3}, H5T_INTEGER, 4, false},
        {"/grid/points", {192, 3}, H5T_FLOAT, 8, true},   // 576 elements: compressed
        {"/grid/cells", {24, 8}, H5T_INTEGER, 4, false},  // 192 elements: contiguous
        {"/grid/ijk", {24, 3}, H5T_INTEGER, 4, false},
        {"/grid/actnum", {24}, H5T_INTEGER, 4, false},
        {"/static/PORV", {24}, H5T_FLOAT, 8, false},
    };
    for (const Storage& s : storage) {
        const auto info = f.info(s.path);
        EXPECT_EQ(info.dims, s.dims) << s.path;
        EXPECT_EQ(info.maxDims, s.dims) << s.path;  // fixed size
        EXPECT_EQ(info.typeClass, s.typeClass) << s.path;
        EXPECT_EQ(info.typeSize, s.typeSize) << s.path;
        EXPECT_EQ(info.order, H5T_ORDER_LE) << s.path;
        EXPECT_EQ(info.chunked, s.chunked) << s.path;
        // In HDF5 filters work on chunks, so a contiguous dataset has none. For the datasets in
        // this table the reverse holds as well: whatever is chunked is also compressed. The time
        // dataset below is chunked for another reason and has no filters.
        EXPECT_EQ(info.filters.empty(), !s.chunked) << s.path;
    }
    const auto points = f.info("/grid/points");
    EXPECT_EQ(points.chunk, (std::vector<hsize_t>{192, 3}));
    EXPECT_EQ(points.filters, (std::vector<H5Z_filter_t>{H5Z_FILTER_SHUFFLE, H5Z_FILTER_DEFLATE}));
    EXPECT_EQ(points.deflateLevel, 4u);
    const auto time = f.info("/steps/time");
    // The time axis starts with zero rows and an unlimited maximum. HDF5 can extend a dataset only
    // when it is chunked, hence a chunk of 256 even though nothing is stored yet.
    EXPECT_EQ(time.dims, std::vector<hsize_t>{0});
    EXPECT_EQ(time.maxDims, std::vector<hsize_t>{H5S_UNLIMITED});
    EXPECT_EQ(time.chunk, std::vector<hsize_t>{256});
    EXPECT_TRUE(time.filters.empty());

    EXPECT_EQ(f.ints("/grid/dims"), (std::vector<std::int32_t>{4, 3, 2}));
    const auto p = f.doubles("/grid/points");
    // Cell 0: x 0..10 m, y 0..20 m, depth 1000..1005 m; the deeper face first, the third axis up.
    const std::vector<std::vector<double>> cell0 = {{0, 0, -1005},   {10, 0, -1005}, {10, 20, -1005},
                                                    {0, 20, -1005},  {0, 0, -1000},  {10, 0, -1000},
                                                    {10, 20, -1000}, {0, 20, -1000}};
    // Corner q of cell 0 occupies elements 3q to 3q + 2 of the flat array. The expected metres are
    // divided by kFt because the deck is in FIELD units.
    for (std::size_t q = 0; q < 8; ++q)
        for (std::size_t k = 0; k < 3; ++k)
            EXPECT_NEAR(p[3 * q + k], cell0[q][k] / kFt, 1e-9) << q << " " << k;
    // The inactive cell keeps its geometry: global cell 5 is (i 2, j 2, k 1), x 10..20 m.
    EXPECT_NEAR(p[3 * (8 * 5)], 10.0 / kFt, 1e-9);
    const auto cells = f.ints("/grid/cells");
    // Neighbouring cells share no points: each cell owns eight consecutive ones, so the
    // connectivity is simply 0, 1, 2 up to 191.
    for (std::size_t i = 0; i < cells.size(); ++i) EXPECT_EQ(cells[i], static_cast<std::int32_t>(i));
    const auto ijk = f.ints("/grid/ijk");
    // Each cell has three entries, so cell 5 starts at element 15. The indices are one-based: 5 =
    // 1 + 4 x 1 in the first layer gives (2, 2, 1).
    EXPECT_EQ((std::vector<std::int32_t>(ijk.begin() + 15, ijk.begin() + 18)),
              (std::vector<std::int32_t>{2, 2, 1}));
    EXPECT_EQ((std::vector<std::int32_t>(ijk.end() - 3, ijk.end())), (std::vector<std::int32_t>{4, 3, 2}));
    const auto actnum = f.ints("/grid/actnum");
    // Of 24 cells one was switched off in boxModel; the flags cover the whole grid, not just the
    // active cells.
    EXPECT_EQ(std::count(actnum.begin(), actnum.end(), 1), 23);
    EXPECT_EQ(actnum[5], 0);
}

// A run's file says "running" from its first image to the run's end and "complete" with the last
// time after it; a deck preview (no run) carries neither attribute.
TEST(SresFile, ARunsFileIsMarkedCompleteOnlyAtItsEnd) {
    ScratchDir dir;
    const Model m = boxModel();
    const std::string path = dir.file("run.sres.h5");
    SresWriter w;
    // Set before the image is written, so that the file carries the run attribute from the start.
    // The preview writer further down skips this call and gets neither attribute.
    w.setRunFile(true);
    writeSresStatic(w, path, m.caseSpec, m.grid, m.cells);
    w.setSummaryColumns({"FOPR"}, {"sm3/d"});
    // The file is reopened after every step, because a reader may look at it in the middle of a
    // run: at each of these times it must say that it is still running and must have no end time.
    for (const double t : {0.0, 30.0, 61.5}) {
        w.appendSummaryRow(t, {1.0});
        w.flushSummary();
        w.writeStepArrays(t, {}, {});
        EXPECT_EQ(H5File(path).stringAttribute("/", "run"), "running") << t;
        EXPECT_EQ(errorOf([&] { H5File(path).doubleAttribute("/", "end"); }), "test: no attribute / end")
            << t;
    }
    w.markComplete();
    const H5File f(path);
    EXPECT_EQ(f.stringAttribute("/", "run"), "complete");
    // The end time is taken from the last time written, here the step and summary row at 61.5;
    // markComplete gets no time of its own.
    EXPECT_EQ(f.doubleAttribute("/", "end"), 61.5);

    SresWriter preview;
    writeSresStatic(preview, dir.file("preview.sres.h5"), m.caseSpec, m.grid, m.cells);
    EXPECT_EQ(errorOf([&] { H5File(dir.file("preview.sres.h5")).stringAttribute("/", "run"); }),
              "test: no attribute / run");
}

// Checks the conversion from the model's SI values to the deck's FIELD units, and the mapping from
// active-cell records to global grid cells.
TEST(SresFile, StaticArraysInDeckUnits) {
    ScratchDir dir;
    const Model m = boxModel();
    SresWriter w;
    writeSresStatic(w, dir.file("box.sres.h5"), m.caseSpec, m.grid, m.cells);
    const H5File f(dir.file("box.sres.h5"));
    // The names come back in alphabetical order. PERMY is absent because boxModel left its array
    // one value short.
    EXPECT_EQ(f.members("/static"), (std::vector<std::string>{"BULKVOL", "DEPTH", "PERMX", "PERMZ", "PORO",
                                                              "PORV", "PVTNUM", "SATNUM"}));
    struct Unit {
        const char* name;
        const char* unit;
    };
    // Dimensionless arrays still carry the unit attribute, with an empty text, so a reader can ask
    // for it on each of these datasets.
    for (const Unit& u : std::vector<Unit>{{"DEPTH", "ft"},
                                           {"PORV", "rb"},
                                           {"BULKVOL", "rb"},
                                           {"PORO", ""},
                                           {"SATNUM", ""},
                                           {"PVTNUM", ""},
                                           {"PERMX", "mD"}})
        EXPECT_EQ(f.stringAttribute(std::string("/static/") + u.name, "unit"), u.unit) << u.name;
    const auto depth = f.doubles("/static/DEPTH");
    const auto porv = f.doubles("/static/PORV");
    const auto bulk = f.doubles("/static/BULKVOL");
    const auto satnum = f.doubles("/static/SATNUM");
    // Global cell 6 is active cell 5 (after the inactive cell 5).
    EXPECT_NEAR(depth[6], 1002.5 / kFt, 1e-9);
    // Active cell 5 has a pore volume of 10 + 5 = 15 m3, and the line below expects four times
    // that as its bulk volume, both converted to reservoir barrels.
    EXPECT_NEAR(porv[6], 15.0 / kBbl, 1e-9);
    EXPECT_NEAR(bulk[6], 60.0 / kBbl, 1e-9);
    EXPECT_EQ(satnum[6], 2.0);
    EXPECT_EQ(f.doubles("/static/PVTNUM")[0], 2.0);
    // An inactive cell has no static record, so arrays built from the records hold zero there. The
    // permeability comes from the deck's own per-cell array instead and keeps its value in cell 5,
    // as checked below.
    EXPECT_EQ(depth[5], 0.0);
    EXPECT_EQ(porv[5], 0.0);
    EXPECT_NEAR(f.doubles("/static/PERMX")[3], 250.0, 1e-9);
    EXPECT_NEAR(f.doubles("/static/PERMX")[5], 100.0, 1e-9);  // taken per grid cell, inactive included
}

constexpr std::int32_t kLargeNi = 40, kLargeNj = 30, kLargeNk = 20;  // 24000 cells

// A grid large enough for the team: every 13th cell inactive, the permeability varying by cell.
Model largeModel() {
    Model m;
    m.caseSpec = testcase::cartesian(kLargeNi, kLargeNj, kLargeNk, 10.0, 20.0, 5.0, 1000.0);
    // The first factor is widened before the multiplication, so the product is formed in
    // std::size_t rather than in 32-bit integers.
    const std::size_t n = static_cast<std::size_t>(kLargeNi) * kLargeNj * kLargeNk;
    for (std::size_t g = 0; g < n; ++g) {
        // Global cells 4, 17, 30 and so on are off, 1846 of the 24000, which leaves 22154 active.
        // As 13 does not divide the row length of 40, the gaps fall at different places from row
        // to row.
        if (g % 13 == 4) m.caseSpec.grid.active[g] = 0;
        // Values run from 50 to 58 mD; global cell 10 gets 50 + 10 % 9 = 51 mD, which the image
        // test looks up.
        m.caseSpec.grid.permI[g] = (50.0 + static_cast<double>(g % 9)) * kMd;
    }
    buildGrid(m.caseSpec, m.grid);
    m.cells = cellRecords(m.grid);
    return m;
}

// A grid large enough for the team: the geometry and the static arrays that several threads write
// are those of one thread, value for value, and hold the cells' own corners, indices and activity.
TEST(SresFile, LargeGridImageOnTheTeamIsTheOneThreadImage) {
    ScratchDir dir;
    constexpr std::int32_t ni = kLargeNi, nj = kLargeNj, nk = kLargeNk;
    const Model m = largeModel();
    const std::size_t n = static_cast<std::size_t>(ni) * nj * nk;
    // The order matters: below, entry 1 is read as the depth and entry 6 as PERMX.
    const char* datasets[] = {"/grid/points",   "/static/DEPTH", "/static/PORV",  "/static/BULKVOL",
                              "/static/SATNUM", "/static/PORO",  "/static/PERMX", "/static/PERMZ"};
    // The OpenMP thread count outlives the test, so it is remembered here and put back right after
    // each write, before an ASSERT can leave the function early.
    const int threadsBefore = omp_get_max_threads();
    std::vector<std::vector<double>> one;
    std::vector<std::int32_t> oneCells, oneIjk, oneActnum;
    // The single-thread pass has to come first, since it fills the reference that the pass on four
    // threads is compared with.
    for (const int threads : {1, 4}) {
        SCOPED_TRACE("threads " + std::to_string(threads));
        const std::string path = dir.file("t" + std::to_string(threads) + ".sres.h5");
        omp_set_num_threads(threads);
        SresWriter w;
        writeSresStatic(w, path, m.caseSpec, m.grid, m.cells);
        omp_set_num_threads(threadsBefore);
        const H5File f(path);
        const std::vector<double> points = f.doubles("/grid/points");
        const std::vector<std::int32_t> cells = f.ints("/grid/cells"), ijk = f.ints("/grid/ijk"),
                                        actnum = f.ints("/grid/actnum");
        ASSERT_EQ(points.size(), 24 * n);
        ASSERT_EQ(ijk.size(), 3 * n);
        ASSERT_EQ(actnum.size(), n);
        // Cell (3, 7, 11): its first file corner is the deeper face's (i-, j-) corner, z pointing up.
        const std::size_t g = (11 * static_cast<std::size_t>(nj) + 7) * ni + 3;
        // The global index is (11 x 30 + 7) x 40 + 3 = 13483 and each cell has 24 coordinates. Its
        // low corner lies at x = 3 x 10 = 30 m and y = 7 x 20 = 140 m; the bottom of layer 11,
        // counted from zero, is at 1000 + 12 x 5 = 1060 m, stored negative because z points up.
        EXPECT_NEAR(points[24 * g], 30.0 / kFt, 1e-9);
        EXPECT_NEAR(points[24 * g + 1], 140.0 / kFt, 1e-9);
        EXPECT_NEAR(points[24 * g + 2], -1060.0 / kFt, 1e-9);
        EXPECT_EQ(cells[8 * g + 5], static_cast<std::int32_t>(8 * g + 5));
        EXPECT_EQ((std::vector<std::int32_t>{ijk[3 * g], ijk[3 * g + 1], ijk[3 * g + 2]}),
                  (std::vector<std::int32_t>{4, 8, 12}));
        // Mismatches are counted and checked once, so a wrong mapping gives one failure instead of
        // thousands.
        std::size_t activityWrong = 0;
        for (std::size_t c = 0; c < n; ++c) activityWrong += actnum[c] != (c % 13 == 4 ? 0 : 1);
        EXPECT_EQ(activityWrong, 0u);
        std::vector<std::vector<double>> arrays;
        for (const char* name : datasets) arrays.push_back(f.doubles(name));
        // Cell 4 is the first inactive cell of largeModel, and entry 1 of the list is the depth.
        EXPECT_EQ(arrays[1][4], 0.0);  // an inactive cell reads as zero
        EXPECT_NEAR(arrays[6][10], 51.0, 1e-9);
        if (threads == 1) {
            one = arrays;
            oneCells = cells;
            oneIjk = ijk;
            oneActnum = actnum;
            continue;
        }
        // Compared with no tolerance: how the cells are divided among threads must not change a
        // value.
        for (std::size_t d = 0; d < arrays.size(); ++d) EXPECT_TRUE(arrays[d] == one[d]) << datasets[d];
        EXPECT_TRUE(cells == oneCells);
        EXPECT_TRUE(ijk == oneIjk);
        EXPECT_TRUE(actnum == oneActnum);
    }
}

// The step arrays of a grid large enough for the team: each active cell's value stored as a float at
// its grid cell, inactive cells zero, and the same stored values on teams of 1, 3 and 4 threads.
TEST(SresFile, LargeGridStepArraysOnEveryTeam) {
    ScratchDir dir;
    const Model m = largeModel();
    const std::size_t n = static_cast<std::size_t>(kLargeNi) * kLargeNj * kLargeNk;
    const std::size_t active = m.grid.activeCells.size();
    std::vector<double> values(active);
    // The values run over the active cells and need more digits than a float has, so the
    // comparison below also covers the rounding to the stored type.
    for (std::size_t a = 0; a < active; ++a) values[a] = 1000.0 + 0.1234567891 * static_cast<double>(a);
    const int threadsBefore = omp_get_max_threads();
    std::vector<float> one;
    for (const int threads : {1, 3, 4}) {
        SCOPED_TRACE("threads " + std::to_string(threads));
        const std::string path = dir.file("t" + std::to_string(threads) + ".sres.h5");
        omp_set_num_threads(threads);
        SresWriter w;
        writeSresStatic(w, path, m.caseSpec, m.grid, m.cells);
        // The first step after the image gets index 0, hence the group 000000 read below. The
        // array is given per active cell; the writer spreads it over the 24000 grid cells.
        w.writeStep(2.0, m.grid, {{"PRESSURE", "bar", values}});
        omp_set_num_threads(threadsBefore);
        const std::vector<float> p = H5File(path).floats("/steps/000000/PRESSURE");
        ASSERT_EQ(p.size(), n);
        std::size_t wrong = 0;
        for (std::size_t g = 0; g < n; ++g) {
            // A negative entry marks an inactive cell, which must read as exactly zero. Other
            // cells are compared after the same narrowing to float, so equality can be exact.
            const std::int32_t a = m.grid.globalToActive[g];
            wrong += p[g] != (a < 0 ? 0.0f : static_cast<float>(values[static_cast<std::size_t>(a)]));
        }
        EXPECT_EQ(wrong, 0u);
        // The one-thread file is the reference. Each pass is also checked against the input above,
        // so agreement between the teams alone would not be enough to pass.
        if (threads == 1)
            one = p;
        else
            EXPECT_TRUE(p == one);
    }
}

// Follows one refined cell through the file: its ring cells become display cells under /lgr with
// their own geometry, static values and step values, while the host cell in the main grid shows an
// average of them.
TEST(SresFile, HybridRefinementGetsDisplayCells) {
    ScratchDir dir;
    const Model m = refinedModel();
    SresWriter w;
    const std::string path = dir.file("ring.sres.h5");
    writeSresStatic(w, path, m.caseSpec, m.grid, m.cells);
    // The number of rings is taken from the grid instead of being written out, so the test still
    // holds if the refinement in refinedModel is changed. lgrCells must have one entry for each of
    // them.
    const std::vector<RingCell> rings = hybridRingCells(m.grid, 4);
    const std::size_t l = rings.size();
    ASSERT_GT(l, 0u);
    ASSERT_EQ(w.lgrCells().size(), l);

    // The state has one record per active cell, ring cells included, because the writer takes the
    // display values from the same array as the grid values.
    CellReportState s = blackOilState(static_cast<std::size_t>(m.grid.activeCount()));
    w.writeStep(0.0, m.grid, s, m.caseSpec.units, {});

    const H5File f(path);
    EXPECT_EQ(f.stringAttribute("/", "title"), "ring case");
    EXPECT_EQ(f.members("/lgr"), (std::vector<std::string>{"cells", "parent", "points", "static"}));
    // As in the main grid, each display cell owns eight points, so there are 8 l rows of
    // coordinates for l cells.
    EXPECT_EQ(f.info("/lgr/points").dims, (std::vector<hsize_t>{8 * l, 3}));
    EXPECT_EQ(f.info("/lgr/cells").dims, (std::vector<hsize_t>{l, 8}));
    const auto parent = f.ints("/lgr/parent");
    EXPECT_TRUE(std::all_of(parent.begin(), parent.end(), [](std::int32_t g) { return g == 4; }));
    EXPECT_EQ(f.stringAttribute("/lgr/static/PORV", "unit"), "rm3");
    EXPECT_EQ(f.stringAttribute("/static/DEPTH", "unit"), "m");

    // The refined grid cell shows the bulk-volume weighted mean of its ring cells; each display cell
    // shows its own ring cell.
    double sum = 0.0, weight = 0.0;
    // Several active cells map to global cell 4, one for each ring, so the loop visits all of them
    // and collects the sums for the weighted mean.
    for (std::size_t a = 0; a < m.cells.size(); ++a) {
        if (m.grid.activeCells[a] != 4) continue;
        sum += m.grid.bulkVolume[a] * m.cells[a].poreVolume;
        weight += m.grid.bulkVolume[a];
    }
    // Cell 4 shows a mean even for the pore volume, which is an amount per cell: it must not be
    // read as the total of the rings.
    EXPECT_NEAR(f.doubles("/static/PORV")[4], sum / weight, 1e-9);
    // lgrCells()[i] is the active index behind display cell i, which ties the display arrays to
    // the records. Equality is exact because SI volumes need no scaling.
    const auto lgrPorv = f.doubles("/lgr/static/PORV");
    for (std::size_t i = 0; i < l; ++i)
        EXPECT_EQ(lgrPorv[i], m.cells[static_cast<std::size_t>(w.lgrCells()[i])].poreVolume) << i;
    EXPECT_EQ(f.info("/steps/000000/lgr/PRESSURE").dims, std::vector<hsize_t>{l});
    const auto lgrP = f.floats("/steps/000000/lgr/PRESSURE");
    // The state holds pressure in Pa, and dividing by 1000 gives the value stored for an SI deck,
    // rounded to float.
    EXPECT_FLOAT_EQ(
        lgrP[l - 1],
        static_cast<float>(s.cells[static_cast<std::size_t>(w.lgrCells()[l - 1])].pressure / 1000.0));
}

TEST(SresFile, ReportStepsAndWellTracks) {
    ScratchDir dir;
    const Model m = boxModel();
    SresWriter w;
    const std::string path = dir.file("run.sres.h5");
    writeSresStatic(w, path, m.caseSpec, m.grid, m.cells);
    // One record per active cell, 23 in all, although the stored arrays cover 24 grid cells.
    const CellReportState s = blackOilState(23);
    std::vector<ReportArray> extra = {{"GCPORO", "-", std::vector<double>(23, 0.3)}};
    w.writeStep(0.0, m.grid, s, m.caseSpec.units, extra);
    w.writeStep(31.5, m.grid, s, m.caseSpec.units, {});
    // A step without arrays still counts: it gets its own group and a row in the time dataset, so
    // the group numbers and the rows of /steps/time stay in line.
    w.writeStepArrays(40.0, {}, {});
    EXPECT_EQ(w.stepIndex(), 3u);
    // Perforations are given as active indices and stored as global ones: 22 becomes 23, because
    // it lies behind the inactive cell 5.
    w.writeWellTracks({"P1", false, {0, 22}}, m.grid, m.caseSpec.units);
    w.writeWellTracks({"I1", true, {7}}, m.grid, m.caseSpec.units);
    // A well with no perforated cells has nothing to draw; the call succeeds and leaves no group,
    // as the member list below shows.
    w.writeWellTracks({"NOPERF", false, {}}, m.grid, m.caseSpec.units);
    // With 23 active cells the largest index is 22, so 23 is the first one refused. The call
    // leaves no BAD group behind.
    EXPECT_EQ(errorOf([&] {
                  w.writeWellTracks({"BAD", false, {23}}, m.grid, m.caseSpec.units);
              }),
              "results file: a perforation of well BAD is outside the grid");

    const H5File f(path);
    EXPECT_EQ(f.members("/steps"), (std::vector<std::string>{"000000", "000001", "000002", "time"}));
    EXPECT_EQ(f.doubles("/steps/time"), (std::vector<double>{0.0, 31.5, 40.0}));
    EXPECT_EQ(f.info("/steps/time").maxDims, std::vector<hsize_t>{H5S_UNLIMITED});
    // The time is stored twice, as a row of /steps/time and as an attribute of the step's group.
    // It is the only attribute of the empty step checked below.
    EXPECT_EQ(f.doubleAttribute("/steps/000001", "time"), 31.5);
    EXPECT_EQ(f.members("/steps/000000"),
              (std::vector<std::string>{"GCPORO", "PRESSURE", "SGAS", "SOIL", "SWAT"}));
    EXPECT_TRUE(f.members("/steps/000002").empty());
    EXPECT_EQ(f.attributeCount("/steps/000002"), 1);
    const auto pressure = f.info("/steps/000001/PRESSURE");
    EXPECT_EQ(pressure.dims, std::vector<hsize_t>{24});
    EXPECT_EQ(pressure.typeClass, H5T_FLOAT);
    EXPECT_EQ(pressure.typeSize, 4u);
    EXPECT_EQ(f.stringAttribute("/steps/000001/PRESSURE", "unit"), "psia");
    EXPECT_EQ(f.stringAttribute("/steps/000000/GCPORO", "unit"), "-");
    const auto p = f.floats("/steps/000001/PRESSURE");
    EXPECT_EQ(p[5], 0.0f);  // inactive
    // Active cell 5 belongs to global cell 6, one place on, since cell 5 is skipped and holds
    // zero.
    EXPECT_FLOAT_EQ(p[6], static_cast<float>(s.cells[5].pressure / kPsi));
    // The grid has no refinement, so a step gets no subgroup for display cells.
    EXPECT_FALSE(f.exists("/steps/000000/lgr"));

    EXPECT_EQ(f.members("/wells"), (std::vector<std::string>{"I1", "P1"}));
    EXPECT_EQ(f.stringAttribute("/wells/P1", "type"), "PRODUCER");
    EXPECT_EQ(f.stringAttribute("/wells/I1", "type"), "INJECTOR");
    // The path has one point more than there are perforations: a starting point above the first
    // cell, followed by the centre of each perforated cell.
    EXPECT_EQ(f.info("/wells/P1/path").dims, (std::vector<hsize_t>{3, 3}));
    EXPECT_FALSE(f.info("/wells/P1/path").chunked);
    EXPECT_EQ(f.ints("/wells/P1/cells"), (std::vector<std::int32_t>{0, 23}));
    const auto track = f.doubles("/wells/P1/path");
    const double z0 = -1002.5 / kFt;
    // The starting point stands above the centre of cell 0, at x = 5 m and y = 10 m, raised by 5
    // percent of its depth: -1002.5 m becomes -952.375 m before the conversion to feet. Elements 5
    // and 8 are the z values of the second and third points, the centres of layers one and two.
    EXPECT_NEAR(track[0], 5.0 / kFt, 1e-9);
    EXPECT_NEAR(track[1], 10.0 / kFt, 1e-9);
    EXPECT_NEAR(track[2], z0 + 0.05 * std::fabs(z0), 1e-9);
    EXPECT_NEAR(track[5], z0, 1e-9);
    EXPECT_NEAR(track[8], -1007.5 / kFt, 1e-9);
    EXPECT_EQ(f.info("/wells/I1/path").dims, (std::vector<hsize_t>{2, 3}));
}

// The raw stored chunks of a rank-1 or rank-2 dataset chunked by rows: bytes and filter mask of
// each, in chunk order.
struct StoredChunks {
    // The bytes are kept as they lie in the file, still shuffled and deflated. A bit set in a mask
    // means that the corresponding filter was skipped for that chunk, so equal masks mean that the
    // same filters were applied.
    std::vector<std::vector<unsigned char>> bytes;
    std::vector<std::uint32_t> masks;
};

// Call it only for a chunked dataset of rank 1 or 2 whose chunks span the full width: the loop
// advances by the chunk's row count and keeps the column offset at 0. H5Dread_chunk bypasses the
// filter pipeline, which is what lets the tests compare compressed bytes and not just decoded
// values.
StoredChunks storedChunks(hid_t file, const std::string& path) {
    StoredChunks out;
    const hid_t ds = H5Dopen2(file, path.c_str(), H5P_DEFAULT);
    if (ds < 0) throw std::runtime_error("test: no dataset " + path);
    const hid_t space = H5Dget_space(ds);
    const int rank = H5Sget_simple_extent_ndims(space);
    // Both slots exist even for rank 1, where HDF5 fills only the first; the second is not used
    // afterwards.
    hsize_t dims[2] = {0, 0};
    H5Sget_simple_extent_dims(space, dims, nullptr);
    H5Sclose(space);
    const hid_t dcpl = H5Dget_create_plist(ds);
    hsize_t chunk[2] = {0, 0};
    H5Pget_chunk(dcpl, rank, chunk);
    H5Pclose(dcpl);
    // Offsets count elements, not chunks. With 70001 rows and chunks of 65536 the loop visits rows
    // 0 and 65536; the last chunk is stored at full size with padding. A dataset with no rows
    // gives an empty result.
    for (hsize_t row = 0; row < dims[0]; row += chunk[0]) {
        const hsize_t offset[2] = {row, 0};
        hsize_t size = 0;
        // This is the size after compression, so it differs from chunk to chunk and has to be
        // asked for before the buffer is made.
        H5Dget_chunk_storage_size(ds, offset, &size);
        std::vector<unsigned char> bytes(static_cast<std::size_t>(size));
        std::uint32_t mask = 0;
        if (H5Dread_chunk(ds, H5P_DEFAULT, offset, &mask, bytes.data()) < 0)
            throw std::runtime_error("test: cannot read a chunk of " + path);
        out.bytes.push_back(std::move(bytes));
        out.masks.push_back(mask);
    }
    H5Dclose(ds);
    return out;
}

// Dataset `name` of n values in `file` through HDF5's own pipeline: above 512 values chunked by up
// to 65536 rows, shuffled and deflated at level 4, as the writer stores them.
void writeThroughHdf5Filters(hid_t file, const std::string& name, hid_t fileType, hid_t memType,
                             const void* data, hsize_t n) {
    const hid_t space = H5Screate_simple(1, &n, nullptr);
    const hid_t dcpl = H5Pcreate(H5P_DATASET_CREATE);
    // A chunk may not be larger than a dataset of fixed size, so a short array becomes a single
    // chunk of its own length: 1000 values give a chunk of 1000.
    const hsize_t chunk = std::min<hsize_t>(n, 65536);
    if (n > 512) {
        H5Pset_chunk(dcpl, 1, &chunk);
        // HDF5 runs the filters in the order in which they are added. Shuffle has to come before
        // deflate; swapped, the stored bytes would no longer match those of the writer.
        H5Pset_shuffle(dcpl);
        H5Pset_deflate(dcpl, 4);
    }
    const hid_t ds = H5Dcreate2(file, name.c_str(), fileType, space, H5P_DEFAULT, dcpl, H5P_DEFAULT);
    H5Dwrite(ds, memType, H5S_ALL, H5S_ALL, H5P_DEFAULT, data);
    H5Dclose(ds);
    H5Pclose(dcpl);
    H5Sclose(space);
}

// Compressed datasets are shuffled and deflated by the writer itself, chunk by chunk and in parallel:
// what the file holds must be what HDF5's own filters store for the same values (one chunk, two
// chunks with a padded edge chunk, values that hardly compress, the grid's rank-2 corner points), read
// back unchanged; arrays of 512 values or fewer stay contiguous.
TEST(SresFile, CompressedDatasetsStoreTheChunksOfHdf5sOwnFilters) {
    ScratchDir dir;
    SresWriter w;
    const std::string path = dir.file("run.sres.h5");
    {
        const Model box = boxModel();
        writeSresStatic(w, path, box.caseSpec, box.grid, box.cells);
    }

    // The arrays cover one case each: a single chunk that compresses well, two chunks, values with
    // little to compress, and exactly 512 values, the largest size that stays contiguous.
    std::vector<StepArray> arrays = {
        {"SMOOTH", "psia", {}}, {"EDGE", "-", {}}, {"NOISE", "-", {}}, {"SMALL", "-", {}}};
    for (int i = 0; i < 1000; ++i) arrays[0].values.push_back(3000.0f + 0.25f * static_cast<float>(i % 97));
    // 65536 + 4465 = 70001 values fill one chunk and leave 4465 for the second, which is padded.
    for (int i = 0; i < 65536 + 4465; ++i) arrays[1].values.push_back(static_cast<float>(i) * 0.001f);
    std::uint32_t state = 12345u;
    for (int i = 0; i < 600; ++i) {
        // The unsigned arithmetic wraps modulo 2^32, which is well defined, so each run gets the
        // same sequence from the fixed start value.
        state = state * 1664525u + 1013904223u;
        float v = 0.0f;
        std::memcpy(&v, &state, sizeof v);
        // The random bits can form a NaN, which is not equal to itself and would make the
        // comparison of the values read back fail; non-finite values are therefore replaced by 1.
        arrays[2].values.push_back(std::isfinite(v) ? v : 1.0f);
    }
    arrays[3].values.assign(512, 7.0f);
    std::vector<StepArray> display = {{"LGRARRAY", "-", std::vector<float>(700, 2.5f)}};
    // The arrays have lengths of their own, unrelated to the 24 cells of the grid: writeStepArrays
    // stores them as given, which lets the test choose sizes around the chunk limits.
    w.writeStepArrays(10.0, arrays, display);

    // The same values through HDF5's filter pipeline in a file of their own.
    const std::string referencePath = dir.file("reference.h5");
    const hid_t reference = H5Fcreate(referencePath.c_str(), H5F_ACC_TRUNC, H5P_DEFAULT, H5P_DEFAULT);
    ASSERT_GE(reference, 0);
    std::vector<StepArray> all = arrays;
    all.push_back(display[0]);
    for (const StepArray& a : all)
        writeThroughHdf5Filters(reference, a.name, H5T_IEEE_F32LE, H5T_NATIVE_FLOAT, a.values.data(),
                                a.values.size());

    const H5File f(path);
    for (const StepArray& a : all) {
        // Display arrays lie one level deeper, in the step's lgr group; the reference file holds
        // all of them at its root.
        const std::string stored = (a.name == "LGRARRAY" ? "/steps/000000/lgr/" : "/steps/000000/") + a.name;
        EXPECT_EQ(f.floats(stored), a.values) << a.name;
        const auto info = f.info(stored);
        // A contiguous dataset has no chunks to fetch, so SMALL is checked for its values and
        // layout only.
        if (a.values.size() <= 512) {
            EXPECT_FALSE(info.chunked) << a.name;
            continue;
        }
        EXPECT_EQ(info.chunk, std::vector<hsize_t>{std::min<hsize_t>(a.values.size(), 65536)}) << a.name;
        EXPECT_EQ(info.filters, (std::vector<H5Z_filter_t>{H5Z_FILTER_SHUFFLE, H5Z_FILTER_DEFLATE}))
            << a.name;
        EXPECT_EQ(info.deflateLevel, 4u) << a.name;
        const hid_t file = H5Fopen(path.c_str(), H5F_ACC_RDONLY, H5P_DEFAULT);
        const StoredChunks got = storedChunks(file, stored);
        H5Fclose(file);
        const StoredChunks want = storedChunks(reference, "/" + a.name);
        EXPECT_EQ(got.masks, want.masks) << a.name;
        // Stronger than reading the values back: the writer's own packing must give the same
        // compressed bytes, padding of the edge chunk included.
        EXPECT_EQ(got.bytes, want.bytes) << a.name;
        EXPECT_EQ(got.bytes.size(), a.name == "EDGE" ? 2u : 1u) << a.name;
    }

    // The grid's corner points (rank 2, float64), packed by the writer as well.
    const std::vector<double> points = f.doubles("/grid/points");
    // The box has 192 points, stored as one chunk of 192 x 3, so the reference chunk is set to the
    // whole extent to match.
    const hsize_t dims[2] = {points.size() / 3, 3};
    ASSERT_GT(points.size(), 512u);
    const hid_t space = H5Screate_simple(2, dims, nullptr);
    const hid_t dcpl = H5Pcreate(H5P_DATASET_CREATE);
    H5Pset_chunk(dcpl, 2, dims);
    H5Pset_shuffle(dcpl);
    H5Pset_deflate(dcpl, 4);
    const hid_t ds = H5Dcreate2(reference, "points", H5T_IEEE_F64LE, space, H5P_DEFAULT, dcpl, H5P_DEFAULT);
    H5Dwrite(ds, H5T_NATIVE_DOUBLE, H5S_ALL, H5S_ALL, H5P_DEFAULT, points.data());
    H5Dclose(ds);
    H5Pclose(dcpl);
    H5Sclose(space);
    const hid_t file = H5Fopen(path.c_str(), H5F_ACC_RDONLY, H5P_DEFAULT);
    const StoredChunks got = storedChunks(file, "/grid/points");
    H5Fclose(file);
    EXPECT_EQ(got.bytes, storedChunks(reference, "/points").bytes);
    H5Fclose(reference);
}

// Static arrays handed over together are packed in one pass on the team: each dataset's stored
// chunks (a full one and a padded edge one, after a thread's earlier chunk of other values) are
// HDF5's own filters' bytes and those of the same arrays written one at a time, display cells too.
TEST(SresFile, StaticArraysPackedTogetherStoreWhatOneAtATimeStores) {
    ScratchDir dir;
    // 68536 values per array make one full chunk and a second one with 3000 used rows.
    constexpr std::size_t n = 65536 + 3000;
    std::vector<double> points(24 * n);
    std::vector<std::int32_t> cells(8 * n), ijk(3 * n), actnum(n, 1);
    for (std::size_t i = 0; i < n; ++i) {
        for (std::size_t p = 0; p < 8; ++p) {
            // Only x is set; y and z stay zero. The numbers need not describe a sensible grid,
            // since only the storage is compared.
            points[(8 * i + p) * 3] = static_cast<double>(i) + static_cast<double>(p & 1);
            cells[8 * i + p] = static_cast<std::int32_t>(8 * i + p);
        }
        ijk[3 * i] = static_cast<std::int32_t>(i + 1);
    }
    // Each entry holds name, unit, grid values and display values. Noise, a repeating ramp and a
    // constant compress very differently, so data left over from an earlier chunk in a thread's
    // buffers would alter the bytes of the next.
    std::vector<StaticArray> statics = {
        {"NOISE", "-", {}, {}}, {"DEPTH", "ft", {}, {}}, {"ONES", "-", {}, {}}};
    std::uint32_t state = 4321u;
    for (std::size_t i = 0; i < n; ++i) {
        state = state * 1664525u + 1013904223u;
        statics[0].values.push_back(static_cast<double>(state) * 1e-3);
        statics[1].values.push_back(9000.0 + 0.5 * static_cast<double>(i % 250));
        statics[2].values.push_back(1.0);
    }
    const std::vector<double> lgrPoints(24 * 600, 1.5);
    std::vector<std::int32_t> lgrCells(8 * 600), parent(600, 3);
    for (std::size_t k = 0; k < lgrCells.size(); ++k) lgrCells[k] = static_cast<std::int32_t>(k);
    // 600 display values exceed the limit of 512, so these datasets are compressed as well. Each
    // is constant; for DEPTH it is 9000 + 0.5 x 7 + 2 = 9005.5.
    for (StaticArray& a : statics) a.display.assign(600, a.values[7] + 2.0);
    statics[2].display.clear();  // an array without display values

    const int threadsBefore = omp_get_max_threads();
    omp_set_num_threads(3);
    const std::string together = dir.file("together.sres.h5"), apart = dir.file("apart.sres.h5");
    // Both passes make the same calls in the same order, create, display grid, statics,
    // finishImage, and differ only in how the statics are handed over. Any difference between the
    // two files therefore comes from packing them together.
    for (const bool one : {true, false}) {
        SresWriter w;
        w.create(one ? together : apart, "t", "zansim", static_cast<std::int32_t>(n), 1, 1, points, cells,
                 ijk, actnum);
        // The last argument gives a parent cell for each of the 600 display cells; the display
        // values written afterwards have the same length.
        w.writeLgrGrid(lgrPoints, lgrCells, parent);
        if (one) {
            w.writeStatics(statics);
        } else {
            for (const StaticArray& a : statics) {
                w.writeStatic(a.name, a.unit, a.values);
                w.writeLgrStatic(a.name, a.unit, a.display);
            }
        }
        w.finishImage();
    }
    omp_set_num_threads(threadsBefore);

    const std::string referencePath = dir.file("reference.h5");
    const hid_t reference = H5Fcreate(referencePath.c_str(), H5F_ACC_TRUNC, H5P_DEFAULT, H5P_DEFAULT);
    ASSERT_GE(reference, 0);
    for (const StaticArray& a : statics)
        writeThroughHdf5Filters(reference, a.name, H5T_IEEE_F64LE, H5T_NATIVE_DOUBLE, a.values.data(), n);
    const hid_t one = H5Fopen(together.c_str(), H5F_ACC_RDONLY, H5P_DEFAULT);
    const hid_t other = H5Fopen(apart.c_str(), H5F_ACC_RDONLY, H5P_DEFAULT);
    ASSERT_GE(one, 0);
    ASSERT_GE(other, 0);
    for (const StaticArray& a : statics) {
        const StoredChunks got = storedChunks(one, "/static/" + a.name);
        const StoredChunks want = storedChunks(reference, "/" + a.name);
        // One full chunk and one edge chunk; with fewer, the padding would not be covered.
        EXPECT_EQ(got.bytes.size(), 2u) << a.name;
        EXPECT_EQ(got.masks, want.masks) << a.name;
        EXPECT_TRUE(got.bytes == want.bytes) << a.name;
        EXPECT_TRUE(got.bytes == storedChunks(other, "/static/" + a.name).bytes) << a.name;
        EXPECT_EQ(H5File(together).doubles("/static/" + a.name), a.values) << a.name;
        const std::string display = "/lgr/static/" + a.name;
        // H5Lexists returns a positive number when the link is there. ONES has no display values,
        // so the packed file must not hold even an empty dataset for it.
        EXPECT_EQ(H5Lexists(one, display.c_str(), H5P_DEFAULT) > 0, !a.display.empty()) << a.name;
        if (!a.display.empty()) {
            EXPECT_EQ(H5File(together).doubles(display), a.display) << a.name;
            EXPECT_TRUE(storedChunks(one, display).bytes == storedChunks(other, display).bytes) << a.name;
        }
    }
    for (const char* grid : {"/grid/points", "/grid/cells", "/grid/ijk", "/grid/actnum"})
        EXPECT_TRUE(storedChunks(one, grid).bytes == storedChunks(other, grid).bytes) << grid;
    H5Fclose(other);
    H5Fclose(one);
    H5Fclose(reference);
}

TEST(SresFile, SummaryTableGrowsRowByRow) {
    ScratchDir dir;
    const Model m = boxModel();
    SresWriter w;
    const std::string path = dir.file("sum.sres.h5");
    writeSresStatic(w, path, m.caseSpec, m.grid, m.cells);
    w.setSummaryColumns({"FPR", "WOPR:P1"}, {"psia", "STB/DAY"});
    // One value for two columns is refused and not queued: the first row read back below is the
    // one appended later with both values.
    EXPECT_EQ(errorOf([&] { w.appendSummaryRow(0.0, {1.0}); }), "summary row size mismatch");
    w.flushSummary();  // the first flush creates the table, even without rows
    EXPECT_TRUE(w.summaryStarted());
    {
        // The reader lives in a block of its own, so it is gone before the next flush writes to
        // the file.
        const H5File f(path);
        EXPECT_EQ(f.info("/summary/data").dims, (std::vector<hsize_t>{0, 2}));
    }
    w.appendSummaryRow(0.0, {3000.0, 0.0});
    w.flushSummary();
    // Two rows are queued before one flush, after a flush with a single row, so both ways of
    // extending the table are covered.
    w.appendSummaryRow(10.0, {2990.0, 500.0});
    w.appendSummaryRow(20.0, {2980.0, 450.0});
    // Rows are waiting here too, but the table already exists, so the new columns are ignored.
    // Before the first flush the same situation is an error, as InputChecksRefuseImpossibleSizes
    // shows.
    w.setSummaryColumns({"X"}, {""});  // ignored once the table exists
    w.flushSummary();
    w.flushSummary();  // nothing pending: no change

    const H5File f(path);
    EXPECT_EQ(f.members("/summary"), (std::vector<std::string>{"data", "time"}));
    // All names form one attribute, separated by line feeds, in the order of the columns; the
    // units follow the same scheme.
    EXPECT_EQ(f.stringAttribute("/summary", "names"), "FPR\nWOPR:P1");
    EXPECT_EQ(f.stringAttribute("/summary", "units"), "psia\nSTB/DAY");
    EXPECT_EQ(f.doubles("/summary/time"), (std::vector<double>{0.0, 10.0, 20.0}));
    EXPECT_EQ(f.doubles("/summary/data"), (std::vector<double>{3000.0, 0.0, 2990.0, 500.0, 2980.0, 450.0}));
    const auto data = f.info("/summary/data");
    EXPECT_EQ(data.dims, (std::vector<hsize_t>{3, 2}));
    // Only the number of rows can grow. The column count is fixed when the table is created, which
    // is why the columns cannot change later.
    EXPECT_EQ(data.maxDims, (std::vector<hsize_t>{H5S_UNLIMITED, 2}));
    EXPECT_EQ(data.chunk, (std::vector<hsize_t>{256, 2}));
    EXPECT_TRUE(data.filters.empty());
    EXPECT_EQ(f.info("/summary/time").chunk, std::vector<hsize_t>{256});
}

// Returns whatever the command printed. The exit status is dropped, and a failed popen gives an
// empty text just like a silent command, so callers have to judge by the content.
std::string commandOutput(const std::string& command) {
    std::string out;
    if (FILE* p = ::popen(command.c_str(), "r")) {
        char buf[4096];
        while (std::size_t n = std::fread(buf, 1, sizeof buf, p)) out.append(buf, n);
        ::pclose(p);
    }
    return out;
}

// Arrays of a report step large enough to be stored compressed, their values set by the step.
void fillStepArrays(std::vector<StepArray>& arrays, int step) {
    // Sizes stay as they are; only values change. In the first array, step 4 gives 1000 - 4 +
    // 0.005 = 996.005 at index 5. Step -1 starts from 1001, a base that the real steps from 0
    // upwards do not reach in that array.
    for (std::size_t a = 0; a < arrays.size(); ++a)
        for (std::size_t i = 0; i < arrays[a].values.size(); ++i)
            arrays[a].values[i] = 1000.0f * static_cast<float>(a + 1) - static_cast<float>(step) +
                                  0.001f * static_cast<float>(i % 97);
}

// The same calls in background mode store the same file as in synchronous mode, while the caller
// changes its arrays right after each call; the accessors answer as they do there.
TEST(SresFile, BackgroundWriterStoresTheSynchronousFile) {
    ScratchDir dir;
    const Model m = boxModel();
    const CellReportState state = blackOilState(23);
    constexpr int kSteps = 6;
    std::vector<std::string> stored, dumps;
    std::vector<std::vector<unsigned char>> chunks;
    // The synchronous pass comes first, so entry 0 of the collected results, and the first half of
    // the chunks, belong to it.
    for (const bool background : {false, true}) {
        SCOPED_TRACE(background ? "background" : "synchronous");
        const std::string path = dir.file(background ? "queued.sres.h5" : "direct.sres.h5");
        {
            SresWriter w;
            w.setRunFile(true);
            writeSresStatic(w, path, m.caseSpec, m.grid, m.cells);
            // Switched after the image, so in this test the first image is written by the caller
            // in both passes and only the later writes are queued.
            w.setBackground(background);
            EXPECT_EQ(w.background(), background);
            w.setSummaryColumns({"FPR", "FOPR"}, {"psia", "STB/DAY"});
            // 3000 and 600 values make one chunk each and 70000 make two, so a step contributes
            // four chunks.
            std::vector<StepArray> grid = {{"PRESSURE", "psia", std::vector<float>(3000)},
                                           {"SWAT", "", std::vector<float>(70000)}};
            std::vector<StepArray> display = {{"PRESSURE", "psia", std::vector<float>(600)}};
            for (int step = 0; step < kSteps; ++step) {
                w.appendSummaryRow(10.0 * step, {3000.0 - step, 100.0 * step});
                w.flushSummary();
                EXPECT_TRUE(w.summaryStarted());
                fillStepArrays(grid, step);
                fillStepArrays(display, step);
                w.writeStepArrays(10.0 * step, grid, display);
                // The arrays are overwritten at once, while the write may still be queued. If the
                // queue referred to the caller's arrays instead of holding its own values, the
                // file would show these numbers.
                fillStepArrays(grid, -1);
                fillStepArrays(display, -1);
                // Wells are written between steps, so the queue has to keep the order of different
                // kinds of calls.
                if (step == 1) w.writeWellTracks({"P1", false, {0, 22}}, m.grid, m.caseSpec.units);
                if (step == 3) w.writeWells("I1", "INJECTOR", {1.0, 2.0, 3.0}, {7});
                // The index counts the steps handed over, so it moves on when the call returns,
                // whether or not the step has been stored yet.
                EXPECT_EQ(w.stepIndex(), static_cast<std::uint32_t>(step + 1));
            }
            // A seventh step goes through the cell state instead of ready arrays. It adds a time
            // but no summary row, which is why the summary below ends at 50 and the run at 60.
            w.writeStep(10.0 * kSteps, m.grid, state, m.caseSpec.units, {});
            w.markComplete();
            EXPECT_EQ(w.path(), path);
            EXPECT_EQ(w.cellCount(), 24);
        }
        // The writer has been destroyed by now, so nothing is left in its queue and the whole file
        // can be read.
        stored.push_back(testing::readText(path));
        const H5File f(path);
        {
            const hid_t file = H5Fopen(path.c_str(), H5F_ACC_RDONLY, H5P_DEFAULT);
            ASSERT_GE(file, 0);
            for (int step = 0; step < kSteps; ++step)
                for (const char* array : {"PRESSURE", "SWAT", "lgr/PRESSURE"}) {
                    const StoredChunks c =
                        storedChunks(file, "/steps/00000" + std::to_string(step) + "/" + array);
                    chunks.insert(chunks.end(), c.bytes.begin(), c.bytes.end());
                }
            H5Fclose(file);
        }
        // h5dump's text without its first line, which names the file.
        const std::string dump = commandOutput("h5dump -p '" + path + "' 2>/dev/null");
        // Without h5dump both texts would be empty and would compare as equal, so the test stops
        // here in that case.
        ASSERT_NE(dump.find("GROUP \"steps\""), std::string::npos) << "h5dump could not read " << path;
        // If there is no line break, find returns npos; taking the smaller of the two gives an
        // empty rest instead of an out_of_range exception from substr.
        dumps.push_back(dump.substr(std::min(dump.size(), dump.find('\n'))));
        EXPECT_EQ(f.stringAttribute("/", "run"), "complete");
        EXPECT_EQ(f.doubleAttribute("/", "end"), 10.0 * kSteps);
        EXPECT_EQ(f.info("/steps/time").dims.at(0), static_cast<hsize_t>(kSteps + 1));
        EXPECT_EQ(f.members("/wells"), (std::vector<std::string>{"I1", "P1"}));
        EXPECT_EQ(f.doubles("/summary/time"), (std::vector<double>{0.0, 10.0, 20.0, 30.0, 40.0, 50.0}));
        std::vector<StepArray> want = {{"PRESSURE", "psia", std::vector<float>(3000)},
                                       {"SWAT", "", std::vector<float>(70000)}};
        // The expected values are computed again for step 4, since the arrays passed to the writer
        // were overwritten long before.
        fillStepArrays(want, 4);
        EXPECT_TRUE(f.floats("/steps/000004/PRESSURE") == want[0].values);
        EXPECT_TRUE(f.floats("/steps/000004/SWAT") == want[1].values);
        EXPECT_EQ(f.floats("/steps/000002/lgr/PRESSURE").size(), 600u);
    }
    // The files differ only in the objects' time stamps (seconds), which HDF5 stores in their headers:
    // same size, same stored chunks, same structure and values as h5dump shows them.
    ASSERT_EQ(stored.size(), 2u);
    EXPECT_GT(stored[0].size(), 0u);
    EXPECT_EQ(stored[0].size(), stored[1].size());
    // 2 files x 6 steps x 4 chunks = 48. Chunk k of the first file faces chunk k + 24 of the
    // second.
    ASSERT_EQ(chunks.size(), 2 * static_cast<std::size_t>(kSteps) * 4);  // SWAT takes two chunks
    for (std::size_t k = 0; k < chunks.size() / 2; ++k)
        EXPECT_TRUE(chunks[k] == chunks[k + chunks.size() / 2]) << "chunk " << k;
    EXPECT_EQ(dumps[0], dumps[1]);
}

// In background mode the writer thread builds, packs and stores the first image: the file it leaves
// is the one the caller's thread stores (the same stored chunks, structure and values), for a large
// grid with compressed arrays and for display cells with their static arrays, on a team of four as
// on one; the writer answers for the new file as soon as the call returns, and the later writes
// follow the image. A missing folder is still reported by the call itself.
TEST(SresFile, BackgroundFirstImageIsTheCallersImage) {
    ScratchDir dir;
    const int threadsBefore = omp_get_max_threads();
    // One model has arrays large enough to be compressed and no display cells, the other has
    // display cells but only small arrays. Both outlive the writers that are given references to
    // them.
    const Model models[] = {largeModel(), refinedModel()};
    for (std::size_t k = 0; k < 2; ++k) {
        const Model& m = models[k];
        SCOPED_TRACE(k == 0 ? "large grid" : "display cells");
        std::vector<std::string> dumps;
        std::vector<std::vector<StoredChunks>> chunks;
        std::vector<std::string> compressed;
        // Four runs per model: one and four threads, each on the caller's thread and in the
        // background. Run 0, one thread without background, is the reference.
        for (const int threads : {1, 4})
            for (const bool background : {false, true}) {
                SCOPED_TRACE((background ? "background, " : "caller's thread, ") + std::to_string(threads));
                const std::string path = dir.file(std::to_string(k) + (background ? "queued" : "direct") +
                                                  std::to_string(threads) + ".sres.h5");
                // Set before the writer starts and put back only after its block has closed, so
                // the setting stays in place until the writer is gone.
                omp_set_num_threads(threads);
                {
                    SresWriter w;
                    w.setRunFile(true);
                    // Set before the image, unlike in the test above, so that the first image
                    // itself is handed to the writer thread.
                    w.setBackground(background);
                    writeSresStatic(w, path, m.caseSpec, m.grid, m.cells);
                    EXPECT_EQ(w.path(), path);
                    // These answers must be right when the call returns, even if the image is
                    // still being stored.
                    EXPECT_EQ(w.cellCount(), m.grid.cellCount());
                    EXPECT_EQ(w.lgrCells().empty(), k == 0);
                    EXPECT_FALSE(w.imagePending());
                    w.setSummaryColumns({"FPR"}, {"psia"});
                    w.appendSummaryRow(0.0, {3000.0});
                    w.flushSummary();
                    w.writeStep(0.0, m.grid, blackOilState(static_cast<std::size_t>(m.grid.activeCount())),
                                m.caseSpec.units, {});
                    w.markComplete();
                }
                omp_set_num_threads(threadsBefore);
                const H5File f(path);
                EXPECT_EQ(f.stringAttribute("/", "run"), "complete");
                EXPECT_EQ(f.members("/steps"), (std::vector<std::string>{"000000", "time"}));
                // The list of compressed datasets is taken from the first file and used for all
                // four, so index d means the same dataset in each run.
                if (compressed.empty())
                    for (const std::string& group : {std::string("/grid"), std::string("/static")})
                        for (const std::string& name : f.members(group))
                            if (!f.info(group + "/" + name).filters.empty())
                                compressed.push_back(group + "/" + name);
                const hid_t file = H5Fopen(path.c_str(), H5F_ACC_RDONLY, H5P_DEFAULT);
                ASSERT_GE(file, 0);
                chunks.emplace_back();
                for (const std::string& name : compressed) chunks.back().push_back(storedChunks(file, name));
                H5Fclose(file);
                const std::string dump = commandOutput("h5dump -p '" + path + "' 2>/dev/null");
                ASSERT_NE(dump.find("GROUP \"static\""), std::string::npos)
                    << "h5dump could not read " << path;
                dumps.push_back(dump.substr(std::min(dump.size(), dump.find('\n'))));
            }
        // The ring case has 9 cells, and even its 9 x 8 x 3 = 216 coordinates stay within 512.
        // With nothing compressed in those two groups, that model is compared through the dumps
        // alone.
        EXPECT_EQ(compressed.empty(), k == 1);
        if (k == 0) {
            EXPECT_GE(compressed.size(), 8u);
        }
        for (std::size_t run = 1; run < dumps.size(); ++run) {
            EXPECT_EQ(dumps[run], dumps[0]) << "run " << run;
            for (std::size_t d = 0; d < compressed.size(); ++d) {
                EXPECT_TRUE(chunks[run][d].bytes == chunks[0][d].bytes) << compressed[d] << ", run " << run;
                EXPECT_TRUE(chunks[run][d].masks == chunks[0][d].masks) << compressed[d] << ", run " << run;
            }
        }
        if (k == 1) {
            EXPECT_NE(dumps[0].find("GROUP \"lgr\""), std::string::npos);
        }
    }

    // The temporary file is made before the call returns: its failure is the call's, and the writer
    // has no file after it; the same writer then stores the next file.
    const Model m = boxModel();
    SresWriter w;
    w.setBackground(true);
    // The folder does not exist, so the file cannot be made.
    const std::string missing = dir.file("no/dir.sres.h5");
    EXPECT_EQ(errorOf([&] { writeSresStatic(w, missing, m.caseSpec, m.grid, m.cells); }),
              "cannot create results file " + missing);
    EXPECT_TRUE(w.path().empty());
    const std::string path = dir.file("after.sres.h5");
    writeSresStatic(w, path, m.caseSpec, m.grid, m.cells);
    // Needed before reading: in background mode the image may still be on its way when
    // writeSresStatic returns.
    w.waitForQueue();
    EXPECT_EQ(H5File(path).stringAttribute("/", "format"), "SRES");
}

// A writer that goes away with writes still queued stores every one of them first.
TEST(SresFile, BackgroundWriterStoresItsQueueWhenItEnds) {
    ScratchDir dir;
    const Model m = boxModel();
    const std::string path = dir.file("queued.sres.h5");
    // Eight steps of 70000 values each, none of them waited for, so the writer may well be
    // destroyed while some are still queued.
    constexpr int kSteps = 8;
    std::vector<StepArray> grid = {{"SWAT", "", std::vector<float>(70000)}};
    {
        SresWriter w;
        writeSresStatic(w, path, m.caseSpec, m.grid, m.cells);
        w.setBackground(true);
        w.setSummaryColumns({"FPR"}, {"psia"});
        for (int step = 0; step < kSteps; ++step) {
            fillStepArrays(grid, step);
            w.writeStepArrays(step, grid, {});
            w.appendSummaryRow(step, {3000.0 - step});
            w.flushSummary();
        }
    }
    const H5File f(path);
    // Counting the rows shows that no write was dropped; the last step is then compared value by
    // value, as it is the one most likely to be missing.
    EXPECT_EQ(f.info("/steps/time").dims.at(0), static_cast<hsize_t>(kSteps));
    EXPECT_EQ(f.info("/summary/time").dims.at(0), static_cast<hsize_t>(kSteps));
    fillStepArrays(grid, kSteps - 1);
    EXPECT_TRUE(f.floats("/steps/000007/SWAT") == grid[0].values);
}

// A queued write that fails is thrown by markComplete (which waits for the queue) and again by
// every later writing call; the writes queued after it are not run.
TEST(SresFile, BackgroundFailureIsThrownByTheNextCalls) {
    ScratchDir dir;
    const Model m = boxModel();
    const std::string path = dir.file("gone.sres.h5");
    SresWriter w;
    writeSresStatic(w, path, m.caseSpec, m.grid, m.cells);
    w.setBackground(true);
    w.writeStepArrays(1.0, {}, {});
    // Opening the file through the writer waits for the step queued before it, so the removal
    // below cannot overtake that write. The returned handle belongs to the caller and has to be
    // closed here.
    H5Fclose(w.openFile());  // after the queued step
    ASSERT_EQ(std::remove(path.c_str()), 0);
    w.writeStepArrays(2.0, {}, {});  // queued: its failure shows later
    const std::string failure = "cannot open results file " + path;
    EXPECT_EQ(errorOf([&] { w.markComplete(); }), failure);
    // The failed step must not bring the file back: later writes open an existing file and do not
    // create a new one.
    EXPECT_FALSE(std::filesystem::exists(path));
    // The lambdas refer to the writer and run only in the loop below, after the failure has been
    // reported once. markComplete appears again because reporting the error does not clear it.
    const std::vector<std::pair<const char*, std::function<void()>>> calls = {
        {"writeStepArrays", [&] { w.writeStepArrays(3.0, {}, {}); }},
        {"flushSummary", [&] { w.flushSummary(); }},
        {"writeWells",
         [&] {
             w.writeWells("P1", "PRODUCER", {0, 0, 0}, {});
         }},
        {"markComplete", [&] { w.markComplete(); }},
        {"setBackground", [&] { w.setBackground(false); }},
    };
    for (const auto& [name, call] : calls) EXPECT_EQ(errorOf(call), failure) << name;
    // The call to setBackground(false) threw as well, yet background mode is off afterwards.
    EXPECT_FALSE(w.background());
}

TEST(SresFile, InputChecksRefuseImpossibleSizes) {
    ScratchDir dir;
    // Dimensions whose product passes 32 bits are refused before any array is sized from them.
    SresWriter huge;
    // 65536 x 65536 is 2^32, which would wrap to 0 in 32 bits; 2147483647 x 3 and 2 x 2 x
    // 2147483647 are too large as well, and a negative count is refused too. The arrays are passed
    // empty, so the message shows that the dimensions are checked before the array lengths.
    for (const auto& dims : std::vector<std::array<std::int32_t, 3>>{
             {2147483647, 3, 1}, {65536, 65536, 1}, {2, 2, 2147483647}, {-1, 1, 1}}) {
        EXPECT_EQ(errorOf([&] {
                      huge.create(dir.file("huge.sres.h5"), "t", "zansim", dims[0], dims[1], dims[2], {}, {},
                                  {}, {});
                  }),
                  "results file: grid dimensions out of range")
            << dims[0] << " x " << dims[1] << " x " << dims[2];
    }
    // Rows already queued hold one value per column: the column set may not change under them.
    const Model m = boxModel();
    SresWriter w;
    writeSresStatic(w, dir.file("cols.sres.h5"), m.caseSpec, m.grid, m.cells);
    w.setSummaryColumns({"A", "B"}, {"", ""});
    w.appendSummaryRow(0.0, {1.0, 2.0});
    EXPECT_EQ(errorOf([&] {
                  w.setSummaryColumns({"A", "B", "C", "D"}, {"", "", "", ""});
              }),
              "summary columns changed while rows are queued");
    // The refused call changed nothing: the two old columns and the queued row are still in place
    // and are stored now.
    w.flushSummary();
    EXPECT_EQ(H5File(dir.file("cols.sres.h5")).doubles("/summary/data"), (std::vector<double>{1.0, 2.0}));
}

TEST(SresFile, WriterWithoutAFileDoesNothing) {
    ScratchDir dir;
    const Model m = boxModel();
    // No file is created for this writer, so each call below must return without an error and
    // without effect. A program can then make the same calls whether or not it wants a results
    // file.
    SresWriter w;
    w.writeStatic("DEPTH", "ft", std::vector<double>(24, 1.0));
    w.writeLgrGrid({}, {}, {1});
    w.writeWells("P1", "PRODUCER", {0, 0, 0}, {});
    w.writeWellTracks({"P1", false, {0}}, m.grid, m.caseSpec.units);
    w.writeStep(1.0, m.grid, blackOilState(23), m.caseSpec.units, {});
    w.setSummaryColumns({"FPR"}, {"psia"});
    // Three values for one column would be a size mismatch on a writer with a file; here the row
    // is dropped before that check.
    w.appendSummaryRow(1.0, {1.0, 2.0, 3.0});
    w.flushSummary();
    EXPECT_EQ(w.stepIndex(), 0u);
    EXPECT_FALSE(w.summaryStarted());
    // Not even a temporary file may be left in the folder.
    EXPECT_TRUE(dir.entries().empty());
}

TEST(SresFile, ReplacedFilesAndFailures) {
    ScratchDir dir;
    const Model m = boxModel();
    const std::string path = dir.file("old.sres.h5");
    // An existing file that is not HDF5 must be replaced, not opened or extended.
    testing::writeBytes(path, {'n', 'o', 't', ' ', 'h', 'd', 'f'});
    SresWriter w;
    writeSresStatic(w, path, m.caseSpec, m.grid, m.cells);
    EXPECT_EQ(H5File(path).stringAttribute("/", "format"), "SRES");

    // Another run into the same file starts it afresh.
    w.writeStepArrays(1.0, {}, {});
    writeSresStatic(w, path, m.caseSpec, m.grid, m.cells);
    // The step counter belongs to the file, so a new image sets it back to zero; otherwise the
    // next run's first group would not be 000000.
    EXPECT_EQ(w.stepIndex(), 0u);
    EXPECT_EQ(H5File(path).members("/steps"), std::vector<std::string>{"time"});

    const std::string missing = dir.file("no/dir.sres.h5");
    EXPECT_EQ(errorOf([&] { writeSresStatic(w, missing, m.caseSpec, m.grid, m.cells); }),
              "cannot create results file " + missing);
    // After a failed creation the writer has no file, not the previous one, so later calls cannot
    // write into the old results by mistake.
    EXPECT_TRUE(w.path().empty());

    writeSresStatic(w, path, m.caseSpec, m.grid, m.cells);
    // The file is removed behind the writer's back. The next write has to open it by its path and
    // reports that it is gone.
    std::remove(path.c_str());
    EXPECT_EQ(errorOf([&] { w.writeStepArrays(1.0, {}, {}); }), "cannot open results file " + path);

    writeSresStatic(w, path, m.caseSpec, m.grid, m.cells);
    // The length is right, so the failure comes from HDF5 itself: writeSresStatic has already
    // stored a dataset of that name.
    EXPECT_EQ(errorOf([&] { w.writeStatic("DEPTH", "ft", std::vector<double>(24, 1.0)); }),
              "HDF5: cannot create dataset DEPTH");
    EXPECT_EQ(errorOf([&] { w.writeStatic("SHORT", "", std::vector<double>(3, 1.0)); }),
              "results file: static array SHORT holds 3 values, expected 24");
    // Arrays for a step are counted against the 23 active cells, whereas a static array, as above,
    // has to cover all 24 grid cells.
    EXPECT_EQ(errorOf([&] { w.writeStep(1.0, m.grid, blackOilState(22), m.caseSpec.units, {}); }),
              "results file: a cell array holds 22 values for 23 active cells");
}

TEST(SresText, SplitCommaFieldsAndSummaryValues) {
    struct Case {
        std::string text;
        std::vector<std::string> fields;
    };
    // The rules shown here: n commas give n + 1 fields, so an empty text still gives one empty
    // field; carriage returns and line feeds are dropped wherever they stand; and quotes have no
    // special meaning, so a comma inside them still splits.
    const std::vector<Case> cases = {
        {"", {""}},           {"a,b,", {"a", "b", ""}}, {"TIME_DAYS,FPR\r\n", {"TIME_DAYS", "FPR"}},
        {",,", {"", "", ""}}, {"a\nb,c", {"ab", "c"}},  {"\"x,y\"", {"\"x", "y\""}},
    };
    for (const Case& c : cases) EXPECT_EQ(splitCommaFields(c.text), c.fields) << c.text;
    // The first field is the time and is left out. Empty or unreadable fields become 0 instead of
    // being skipped, which keeps the later values in their columns; the blank before 7 does no
    // harm.
    EXPECT_EQ(summaryRowValues("12.5,3000,,1e3,junk, 7\n"),
              (std::vector<double>{3000.0, 0.0, 1000.0, 0.0, 7.0}));
    EXPECT_TRUE(summaryRowValues("0").empty());
}

// Output of a shell command, or nothing when it cannot run.

TEST(SresFile, StandardHdf5ToolsReadTheFile) {
    // The commands' paths are searched for h5dump; the test is skipped instead of failing where it
    // is missing.
    if (commandOutput("command -v h5ls 2>/dev/null; command -v h5dump 2>/dev/null").find("h5dump") ==
        std::string::npos)
        GTEST_SKIP() << "h5ls / h5dump not installed";
    ScratchDir dir;
    const Model m = boxModel();
    SresWriter w;
    const std::string path = dir.file("tools.sres.h5");
    writeSresStatic(w, path, m.caseSpec, m.grid, m.cells);
    w.writeStep(0.0, m.grid, blackOilState(23), m.caseSpec.units, {});
    w.writeWellTracks({"P1", false, {0}}, m.grid, m.caseSpec.units);
    w.setSummaryColumns({"FPR"}, {"psia"});
    w.appendSummaryRow(0.0, {3000.0});
    w.flushSummary();

    // h5ls pads its columns; compare with runs of blanks collapsed.
    std::string ls;
    // A blank is kept only if the last kept character is not a blank, so the expected entries can
    // be written with single blanks.
    for (const char ch : commandOutput("h5ls -r '" + path + "' 2>&1"))
        if (ch != ' ' || ls.empty() || ls.back() != ' ') ls += ch;
    // In h5ls a size such as 1/Inf means one row now and no upper limit. The path has two points
    // for one perforation, the starting point and the cell centre.
    for (const char* entry : {"/grid/points Dataset {192, 3}", "/steps/000000/PRESSURE Dataset {24}",
                              "/steps/time Dataset {1/Inf}", "/summary/data Dataset {1/Inf, 1}",
                              "/wells/P1/path Dataset {2, 3}", "/static/PERMZ Dataset {24}"})
        EXPECT_NE(ls.find(entry), std::string::npos) << entry << "\n" << ls;
    EXPECT_EQ(ls.find("/lgr"), std::string::npos);
    // The options ask for headers and storage properties without the data, which is enough to find
    // the types, filters and compression level.
    const std::string dump = commandOutput("h5dump -H -p '" + path + "' 2>&1");
    for (const char* text :
         {"ATTRIBUTE \"format\"", "STRSIZE 5;", "STRPAD H5T_STR_NULLTERM;", "H5T_IEEE_F32LE", "H5T_STD_I32LE",
          "PREPROCESSING SHUFFLE", "COMPRESSION DEFLATE { LEVEL 4 }"})
        EXPECT_NE(dump.find(text), std::string::npos) << text;
}

}  // namespace
}  // namespace zan
