/*
 * Writes small results files, opens them with ResultCase::open and checks what comes back:
 * properties, calculated properties, cache, refresh, geometry and refined cells. Many tests start
 * from threeSteps, whose numbers are chosen so that a wrong cell or step shows in the value. The
 * tests of damaged files write a whole file first, then change bytes or replace one dataset, and
 * compare the exact message, which has to name the file and the dataset or group. The delay
 * between attempts to open a file is shared by the whole process, so a test that lowers it sets it
 * back at its end.
 */
#include "post/result_case.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <functional>
#include <numeric>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "post/analysis.hpp"
#include "post/sres_reader.hpp"
#include "post_fixtures.hpp"

namespace {

using post::ResultCase;
using post::testing::errorOf;
using post::testing::Fixture;
using post::testing::FixtureStep;
using post::testing::ScratchDir;
using post::testing::stepArray;

// 2 x 2 x 1 cells of 10 x 10 x 5 m, cell 3 inactive, three report steps.
Fixture threeSteps() {
    Fixture f;
    f.dx = f.dy = 10.0;
    f.dz = 5.0;
    f.top = -100.0;
    // Cell 3 is inactive but still has an entry in each array, with values that would show up if
    // it were counted by mistake, such as the SGAS of 0.9.
    f.actnum = {1, 1, 1, 0};
    f.statics = {{"PORO", {0.1, 0.2, 0.3, 0.4}}, {"DEPTH", {102.5, 102.5, 102.5, 102.5}}};
    // Pressure rises by 1, 2 and 3 bar per step in cells 0 to 2, so each step and cell has its own
    // number: cell 1 at step 2 holds 204. SGAS rises in cell 0 and falls in cell 2, which tells a
    // maximum over time from the latest value.
    for (int s = 0; s < 3; ++s) {
        const double d = s;
        f.steps.push_back({10.0 * s,
                           {stepArray("PRESSURE", {100 + d, 200 + 2 * d, 300 + 3 * d, 400}, "bar"),
                            stepArray("SGAS", {0.1 * d, 0.2, 0.3 - 0.1 * d, 0.9}),
                            stepArray("SWAT", {0.5, 0.5, 0.25, 0.5})}});
    }
    f.wells = {{"INJ", "INJECTOR", {5, 5, -90, 5, 5, -102.5}, {0}}};
    // One name is in lower case on purpose: lookups ignore case but give names back as stored.
    f.summaryNames = {"FOPR", "WBHP:PROD", "WBHP:INJ", "fgpr"};
    f.summaryUnits = {"m3/d", "bar", "bar", "m3/d"};
    f.summaryRows = {{0, {1, 2, 3, 4}}, {10, {5, 6, 7, 8}}};
    return f;
}

TEST(ResultCase, OpensAResultsFileWithItsGridStepsWellsAndSummary) {
    ScratchDir dir;
    threeSteps().write(dir.file("run.sres.h5"));
    const auto rc = ResultCase::open(dir.file("run.sres.h5"));
    // The case is named after the file, without the directory and the whole .sres.h5 ending.
    EXPECT_EQ(rc->name, "run");
    EXPECT_EQ(rc->title, "fixture");
    EXPECT_EQ(rc->format, "SRES");
    EXPECT_EQ(rc->nx * rc->ny * rc->nz, 4);
    EXPECT_EQ(rc->activeCellCount(), 3);
    EXPECT_EQ(rc->stepTimes, (std::vector<double>{0, 10, 20}));
    EXPECT_EQ(rc->lengthUnit, "m");
    EXPECT_EQ(rc->propertyUnit("CELLVOL"), "m3");
    EXPECT_DOUBLE_EQ(rc->zmax, -100.0);
    EXPECT_DOUBLE_EQ(rc->zmin, -105.0);
    ASSERT_EQ(rc->wells.size(), 1u);
    // The path is stored as a flat list of six numbers and comes back as two points of three.
    EXPECT_EQ(rc->wells[0].path.size(), 2u);
    // The result points into rc->wells, so it lasts only as long as that vector is left alone.
    EXPECT_EQ(rc->findWell("inj"), &rc->wells[0]);
    EXPECT_EQ(rc->summary.times.size(), 2u);
    EXPECT_EQ(rc->summary.series("wbhp:inj"), (std::vector<double>{3, 7}));
    EXPECT_EQ(errorOf([&] { rc->summary.series("FWPR"); }), "summary vector 'FWPR' not found");
    // Matches come in column order, not sorted, and the pattern ignores case. '*' stands for any
    // run of characters and '?' for exactly one.
    EXPECT_EQ(rc->summary.match("wbhp:*"), (std::vector<std::string>{"WBHP:PROD", "WBHP:INJ"}));
    EXPECT_EQ(rc->summary.match("F?PR"), (std::vector<std::string>{"FOPR", "fgpr"}));
    EXPECT_TRUE(rc->summary.match("F.PR").empty());  // '.' is literal
    EXPECT_TRUE(rc->isStaticProperty("X"));
    EXPECT_FALSE(rc->isStaticProperty("sgas"));

    const auto p0 = rc->values("PORO", 0);
    // Comparing the shared pointers, not the numbers, shows that both calls got the one cached
    // array. A static property ignores the step, so step 5 of a three-step case is no error.
    EXPECT_EQ(p0, rc->values("poro", 5));
    // Step -1 means the last step and 99 is clamped to it, so both calls end at step 2.
    EXPECT_EQ(rc->values("pressure", -1), rc->values("PRESSURE", 99));
    EXPECT_FLOAT_EQ((*rc->values("PRESSURE", -1))[1], 204.0f);
    const auto vol = rc->values("CELLVOL", 0);
    // The inactive cell has a volume too: 4 x (10 x 10 x 5) = 2000.
    EXPECT_DOUBLE_EQ(std::accumulate(vol->begin(), vol->end(), 0.0), 2000.0);
    EXPECT_EQ((*rc->values("K", 0))[3], 1.0);
    EXPECT_EQ(rc->cellSeries("PRESSURE", 0).size(), 3u);
    EXPECT_EQ(errorOf([&] { rc->values("FOO", 0); }), "unknown property 'FOO' in case run");
}

TEST(ResultCase, LookupsAndStepClamping) {
    ScratchDir dir;
    threeSteps().write(dir.file("c.h5"));
    const auto rc = ResultCase::open(dir.file("c.h5"), "mycase.sres");
    EXPECT_EQ(rc->name, "mycase");
    // An entry that differs only in case is put in front of the stored PORO. An exact match wins
    // wherever it stands in the list; without one, the first entry that matches regardless of case
    // is taken.
    rc->properties.insert(rc->properties.begin(), {"Poro", "", 0, ""});
    EXPECT_EQ(rc->findProperty("PORO")->name, "PORO");
    EXPECT_EQ(rc->findProperty("poro")->name, "Poro");
    rc->stepTimes = {0, 10, 20, 30, 40};
    // Negative steps count back from the end and then stop at 0: with five steps -1 gives 4, -5
    // gives 0, and -9 is held at 0. Steps past the end give the last one.
    const std::pair<int, int> clamps[] = {{-1, 4}, {-5, 0}, {-9, 0}, {7, 4}, {2, 2}};
    for (const auto& [in, out] : clamps) EXPECT_EQ(rc->clampStep(in), out) << in;
    rc->stepTimes = {0, 10, 20};
    // 15 is as far from 10 as from 20, and the earlier step wins the tie.
    EXPECT_EQ(rc->nearestStep(15), 1);
    EXPECT_EQ(rc->nearestStep(100), 2);
    rc->stepTimes.clear();
    // Without steps clampStep still gives 0, which is then no valid index, while nearestStep says
    // so with -1. Reading a dynamic property has to check for this case itself and raise.
    EXPECT_EQ(rc->clampStep(-3), 0);
    EXPECT_EQ(rc->nearestStep(5), -1);
    EXPECT_EQ(errorOf([&] { rc->values("SWAT", 0); }), "no report steps in case mycase");
    EXPECT_EQ(post::upperExtension("run/a.b.hdf5"), ".HDF5");
    // A name that consists of a leading dot and letters only has no extension.
    EXPECT_EQ(post::upperExtension("run/.h5"), "");
}

TEST(ResultCase, CalculatedPropertiesOnAFixture) {
    ScratchDir dir;
    threeSteps().write(dir.file("c.sres.h5"));
    const auto rc = ResultCase::open(dir.file("c.sres.h5"));
    rc->addDerived("SOILC", "1 - SWAT - SGAS", "");
    rc->addDerived("DP", "delta(PRESSURE)", "bar");
    rc->addDerived("DP2", "PRESSURE - PRESSURE@first", "bar");
    rc->addDerived("SGMAX", "maxt(SGAS)", "");
    rc->addDerived("SGMEAN", "mean(SGAS)", "");
    const auto soil = rc->values("SOILC", 1);
    // Each name in a formula is read at the step asked for: at step 1 cell 0 gives 1 - 0.5 - 0.1 =
    // 0.4, and cell 2 gives 1 - 0.25 - 0.2 = 0.55.
    EXPECT_NEAR((*soil)[0], 1 - 0.5 - 0.1, 1e-6);
    EXPECT_NEAR((*soil)[2], 1 - 0.25 - 0.2, 1e-6);
    // delta() is the change since the first step, so both spellings have to agree exactly at each
    // step, with zeros at step 0.
    for (int s = 0; s < 3; ++s) EXPECT_EQ(*rc->values("DP", s), *rc->values("DP2", s)) << s;
    EXPECT_NEAR((*rc->values("DP", 2))[1], 4.0, 1e-5);
    const auto sgmax = rc->values("SGMAX", 2);
    EXPECT_NEAR((*sgmax)[0], 0.2, 1e-6);  // rises
    EXPECT_NEAR((*sgmax)[2], 0.3, 1e-6);  // falls: the first step holds the maximum
    // The inactive cell's 0.9 is left out: (0.1 + 0.2 + 0.2) / 3 at step 1.
    EXPECT_NEAR((*rc->values("SGMEAN", 1))[3], 0.5 / 3, 1e-6);
    // Unknown names are found when the formula is added, and the property is then not registered.
    EXPECT_EQ(errorOf([&] { rc->addDerived("BAD", "SWAT + NOPE", ""); }),
              "calculator: unknown property 'NOPE' in SWAT + NOPE");
    EXPECT_FALSE(rc->hasProperty("BAD"));
    // A step number is accepted here although the case has only three steps; its range is checked
    // when values are asked for.
    rc->addDerived("X7", "SWAT@7", "");
    EXPECT_EQ(errorOf([&] { rc->values("X7", 0); }), "calculator: step 7 out of range for SWAT");
}

TEST(ResultCase, SelfReferringCalculatedPropertiesEndInAnError) {
    ScratchDir dir;
    threeSteps().write(dir.file("c.sres.h5"));
    const auto rc = ResultCase::open(dir.file("c.sres.h5"));
    // The formula may name the property being defined, so a direct loop shows up only on
    // evaluation.
    rc->addDerived("A", "A + 1", "");
    EXPECT_EQ(errorOf([&] { rc->values("A", 0); }), "calculator: property 'A' refers to itself");
    rc->addDerived("B", "SWAT", "");
    rc->addDerived("C", "SWAT + B@prev", "");
    // A formula can only name properties that exist, so a longer loop is closed by defining B a
    // second time. It runs through another step, B to C to B@prev, and is refused all the same.
    rc->addDerived("B", "C * 2", "");
    EXPECT_EQ(errorOf([&] { rc->values("B", 1); }), "calculator: property 'B' refers to itself");
    // A long chain of calculated properties is refused before the stack runs out.
    rc->addDerived("P0", "SWAT", "");
    // Each property adds 1 to the one before, so Pn is SWAT + n, and asking for P399 means 399
    // nested evaluations.
    for (int i = 1; i < 400; ++i)
        rc->addDerived("P" + std::to_string(i), "P" + std::to_string(i - 1) + " + 1", "");
    EXPECT_NE(errorOf([&] { rc->values("P399", 0); }).find("nested too deeply"), std::string::npos);
    // A shorter chain works right after the refusal, so the failed evaluation must leave no depth
    // count or list of open names behind. 0.5 + 100 = 100.5.
    EXPECT_NEAR((*rc->values("P100", 0))[0], 100.5, 1e-6);
    // The inputs read on the way to a calculated property are cached under their own name and
    // step.
    EXPECT_TRUE(rc->cache.count({"SWAT", 0}));
}

TEST(ResultCase, CacheEvictsOldestFirstAndHandedOutArraysStayValid) {
    ScratchDir dir;
    threeSteps().write(dir.file("c.sres.h5"));
    const auto rc = ResultCase::open(dir.file("c.sres.h5"));
    // Cells are held as 8-byte doubles, so one array takes 32 bytes and the limit is 64.
    rc->cacheLimit = 2 * 4 * 8;  // two arrays of four cells
    const auto first = rc->values("PRESSURE", 0);
    rc->values("PRESSURE", 1);
    EXPECT_EQ(rc->values("PRESSURE", 0), first);  // a hit does not make it younger
    // The third array goes over the limit. Eviction follows the order of insertion, so step 0 goes
    // although it was asked for last.
    rc->values("PRESSURE", 2);
    EXPECT_EQ(rc->cache.size(), 2u);
    EXPECT_FALSE(rc->cache.count({"PRESSURE", 0}));
    EXPECT_EQ(rc->cacheBytes, 64u);
    // The caller shares ownership of the array, so eviction drops only the cache's reference.
    EXPECT_FLOAT_EQ((*first)[0], 100.0f);
    // Since first is still held, the newly read array cannot land at the same address, and unequal
    // pointers prove a fresh read.
    EXPECT_NE(rc->values("PRESSURE", 0), first);  // read again from the file
    rc->cacheLimit = 1;
    rc->values("SWAT", 0);
    EXPECT_EQ(rc->cache.size(), 1u);  // the newest entry stays even above the limit
    // The limit is raised so that nothing is evicted below and a vanished entry can only come from
    // removeProperty.
    rc->cacheLimit = 1 << 20;
    rc->addDerived("S2", "SWAT * 2", "");
    rc->values("S2", 0);
    rc->values("PORO", 0);
    // Removing a stored property leaves it in the case. The cached arrays of calculated properties
    // are dropped, since a formula may depend on what was removed, while static arrays stay; they
    // are cached under step -1 whatever step was asked for.
    rc->removeProperty("SWAT");
    EXPECT_TRUE(rc->hasProperty("SWAT"));
    EXPECT_FALSE(rc->cache.count({"S2", 0}));
    EXPECT_TRUE(rc->cache.count({"PORO", -1}));
}

TEST(ResultCase, RefreshPicksUpAStepWrittenMeanwhile) {
    ScratchDir dir;
    const std::string path = dir.file("live.sres.h5");
    Fixture f = threeSteps();
    // Only the step at time 0 is in the file when the case is opened.
    f.steps.resize(1);
    zan::SresWriter writer;
    // This overload leaves the writer open, so the case reads a file that is still being written
    // to.
    f.write(writer, path);
    const auto rc = ResultCase::open(path);
    rc->addDerived("DPL", "PRESSURE - PRESSURE@first", "");
    EXPECT_FALSE(rc->refresh());
    // This array is held on purpose: after the refresh -1 means step 1, and the result has to be a
    // different array.
    const auto before = rc->values("DPL", -1);
    writer.writeStepArrays(5.0,
                           {stepArray("PRESSURE", {150, 250, 350, 450}), stepArray("SGAS", {0, 0, 0, 0}),
                            stepArray("SWAT", {1, 1, 1, 1})},
                           {});
    EXPECT_TRUE(rc->refresh());
    EXPECT_EQ(rc->stepTimes.size(), 2u);
    const auto after = rc->values("DPL", -1);
    EXPECT_NE(after, before);
    // Cell 0 goes from 100 at the first step to 150. A stale array would still give 0 here.
    EXPECT_NEAR((*after)[0], 50.0, 1e-4);
    // With nothing new written, a second refresh reports no change.
    EXPECT_FALSE(rc->refresh());
}

TEST(ResultCase, RefreshAddsDynamicPropertiesToACaseOpenedWithoutSteps) {
    ScratchDir dir;
    const std::string path = dir.file("empty.sres.h5");
    Fixture f = threeSteps();
    f.steps.clear();
    zan::SresWriter writer;
    f.write(writer, path);
    const auto rc = ResultCase::open(path);
    // Dynamic properties are known from the arrays of the steps, so a case opened before the first
    // step has none and refresh has to add them.
    EXPECT_FALSE(rc->hasProperty("SGAS"));
    writer.writeStepArrays(0.0, {stepArray("SGAS", {0, 0, 0, 0})}, {});
    EXPECT_TRUE(rc->refresh());
    EXPECT_TRUE(rc->hasProperty("SGAS"));
}

TEST(ResultsFile, DamagedOrMissingFilesGiveClearErrors) {
    // An open that fails is tried again after a delay; with the many refused files below, the
    // usual delay would add up.
    post::setOpenRetryDelayMs(1);
    ScratchDir dir;
    const std::string good = dir.file("good.sres.h5");
    threeSteps().write(good);
    const std::string missing = dir.file("missing.sres.h5");
    EXPECT_EQ(errorOf([&] { ResultCase::open(missing); }),
              "cannot open results file " + missing + ": No such file or directory");

    const std::string text = post::testing::readText(good);
    const std::string cut = dir.file("cut.sres.h5");
    {
        std::ofstream out(cut, std::ios::binary);
        out << text.substr(0, text.size() / 2);
    }
    // Only the refusal is checked, as the message depends on where the cut falls in the file.
    EXPECT_FALSE(errorOf([&] { ResultCase::open(cut); }).empty());

    // A file without metadata checksums (the HDF5 library's oldest format) is refused unread.
    const std::string old = dir.file("old.sres.h5");
    H5Fclose(H5Fcreate(old.c_str(), H5F_ACC_TRUNC, H5P_DEFAULT, H5P_DEFAULT));
    EXPECT_EQ(errorOf([&] { ResultCase::open(old); }),
              "cannot open results file " + old +
                  ": written by an older zansim without metadata checksums (HDF5 superblock version 0); "
                  "run the case again");
    // The suite's own file checks its metadata: any damaged byte of the superblock or the root
    // group's header is refused.
    for (std::size_t at = 8; at < 600 && at < text.size(); at += 7) {
        std::string damaged = text;
        // An XOR with a non-zero constant changes the byte whatever it held.
        damaged[at] = static_cast<char>(damaged[at] ^ 0x5a);
        const std::string path = dir.file("flipped.sres.h5");
        // The unnamed stream is closed at the end of this statement, so the bytes are on disk
        // before the file is opened.
        std::ofstream(path, std::ios::binary) << damaged;
        std::string error;
        try {
            const auto rc = ResultCase::open(path);
            // Damage may show on opening or only when an array is read, so each property is read
            // as well. Either counts, provided it arrives as a std::runtime_error.
            for (const post::PropertyInfo& p : rc->propertyList()) rc->values(p.name, 0);
        } catch (const std::runtime_error& e) {
            error = e.what();
        }
        EXPECT_FALSE(error.empty()) << "byte " << at;
    }

    // Each row replaces one dataset; @ stands for the path of the file. The fixture has 4 cells
    // with 8 corners each and shares no points between cells, hence 32 corner entries and point
    // indices 0 to 31. The product of the large dimensions, 2^48, does not fit in 32 bits, so the
    // size has to be checked before anything is allocated. An empty time list is a valid case
    // without steps, so its message is empty.
    const struct {
        const char* dataset;
        std::vector<std::int32_t> values;
        bool asText;
        const char* message;
    } cases[] = {
        {"grid/cells", std::vector<std::int32_t>(24, 0), false,
         "HDF5: dataset grid/cells of @: 24 values where 32 were expected"},
        {"grid/cells", std::vector<std::int32_t>(32, 99), false,
         "HDF5: dataset grid/cells of @: entry 0 is 99, outside 0..31 (point index)"},
        {"grid/dims", {2, 2}, false, "HDF5: dataset grid/dims of @: fewer than three values"},
        {"grid/dims", {65536, 65536, 65536}, false, "HDF5: dataset grid/dims of @: too many cells"},
        {"grid/dims", {2, -2, 1}, false, "HDF5: dataset grid/dims of @: a negative dimension"},
        {"grid/actnum", {1, 1, 1}, false, "HDF5: dataset grid/actnum of @: 3 values where 4 were expected"},
        {"wells/INJ/cells",
         {4},
         false,
         "HDF5: dataset wells/INJ/cells of @: entry 0 is 4, outside 0..3 (cell index)"},
        {"wells/INJ", {1}, false, "HDF5: dataset wells/INJ of @: not a group"},
        {"grid/ijk", {1, 2, 3}, true, "HDF5: dataset grid/ijk of @ could not be read"},
        {"steps/time", {}, false, ""},
    };
    for (const auto& c : cases) {
        const std::string bad = dir.file("bad.sres.h5");
        // Written anew for each row, so that one replacement does not carry over to the next.
        threeSteps().write(bad);
        post::testing::replaceDataset(bad, c.dataset, c.values, c.asText);
        std::string expected = c.message;
        // The last row has an empty message and therefore no @ to replace.
        if (const auto at = expected.find('@'); at != std::string::npos) expected.replace(at, 1, bad);
        // The refusal is the one message: HDF5's own stack of the failed call is not printed.
        ::testing::internal::CaptureStderr();
        EXPECT_EQ(errorOf([&] { ResultCase::open(bad); }), expected) << c.dataset;
        EXPECT_EQ(::testing::internal::GetCapturedStderr().find("HDF5-DIAG"), std::string::npos) << c.dataset;
    }
    // A step array of the wrong length is refused, not read past its end.
    const std::string bad = dir.file("short.sres.h5");
    threeSteps().write(bad);
    // Step groups are numbered from 0, so 000001 is the second step. Opening does not read its
    // arrays, and the length is checked when values are asked for.
    post::testing::replaceDataset(bad, "steps/000001/SWAT", {1, 2});
    const auto rc = ResultCase::open(bad);
    EXPECT_EQ(errorOf([&] { rc->values("SWAT", 1); }), "property SWAT: size mismatch");
    // The extension picks the reader, and the ECLIPSE reader names the case without it.
    EXPECT_EQ(errorOf([&] { ResultCase::open(dir.file("case.EGRID")); }),
              "ECLIPSE case " + dir.file("case") + ": EGRID file not found");
    post::setOpenRetryDelayMs(50);
}

// A group of more than eight links is stored in a fractal heap; one changed byte of the heap's
// block (its checksum then fails) once dropped every static property unread, exit 0, and made
// libhdf5 free a wild pointer. Such a group is refused, naming it; whole ones list in name order.
TEST(ResultsFile, GroupsWithDamagedLinkStorageAreRefused) {
    post::setOpenRetryDelayMs(1);
    ScratchDir dir;
    Fixture f = threeSteps();
    std::vector<std::string> statics = {"DEPTH", "PORO"}, wells = {"INJ"},
                             dynamic = {"PRESSURE", "SGAS", "SWAT"};
    // Names are added from 8 down to 0, so a listing in storage order would differ from the sorted
    // one. Nine more links bring the groups to 11, 10 and 12, all past the limit of eight.
    for (int i = 8; i >= 0; --i) {
        const std::string k = std::to_string(i);
        f.statics.push_back({"QSTAT" + k, {1, 2, 3, 4}});
        f.wells.push_back({"QWELL" + k, "PRODUCER", {5, 5, -90, 5, 5, -102.5}, {1}});
        for (FixtureStep& s : f.steps) s.arrays.push_back(stepArray("QSTEP" + k, {1, 2, 3, 4}));
        statics.push_back("QSTAT" + k);
        wells.push_back("QWELL" + k);
        dynamic.push_back("QSTEP" + k);
    }
    const std::string good = dir.file("dense.sres.h5");
    f.write(good);
    {
        const auto rc = ResultCase::open(good);
        std::vector<std::string> names, wellNames;
        for (const post::PropertyInfo& p : rc->propertyList()) names.push_back(p.name);
        for (const post::Well& w : rc->wells) wellNames.push_back(w.name);
        // Static properties come first and dynamic ones second, each group sorted by itself; the
        // two are not merged into one order.
        std::vector<std::string> want = statics;
        std::sort(want.begin(), want.end());
        std::sort(dynamic.begin(), dynamic.end());
        want.insert(want.end(), dynamic.begin(), dynamic.end());
        std::sort(wells.begin(), wells.end());
        // The stored properties first, then the ones the case derives (I, J, K, ...).
        ASSERT_GE(names.size(), want.size());
        EXPECT_EQ(std::vector<std::string>(names.begin(), names.begin() + static_cast<long>(want.size())),
                  want);
        EXPECT_EQ(wellNames, wells);
    }
    const std::string text = post::testing::readText(good);
    const struct {
        const char* marker;  // a name stored in the group's heap block
        const char* group;
        int links;
    } cases[] = {{"QSTAT", "static", 11}, {"QWELL", "wells", 10}, {"QSTEP", "steps/000000", 12}};
    for (const auto& c : cases) {
        // The heap block ("FHDB") that holds the group's names; a byte of its free space changed.
        std::size_t block = text.find("FHDB");
        // The file holds several heap blocks with the same signature. The right one is found by a
        // name that only its group contains, within 512 bytes of the signature; the search resumes
        // just behind the signature it rejected.
        while (block != std::string::npos && text.substr(block, 512).find(c.marker) == std::string::npos)
            block = text.find("FHDB", block + 4);
        ASSERT_NE(block, std::string::npos) << c.group;
        std::string damaged = text;
        // No stored name is touched, so only the checksum of the block can give the damage away.
        damaged[block + 300] = static_cast<char>(damaged[block + 300] ^ 1);
        const std::string bad = dir.file("damaged.sres.h5");
        std::ofstream(bad, std::ios::binary) << damaged;
        // The message gives the link count the group claims, 11 for static, so a reader can tell a
        // damaged group from an empty one.
        EXPECT_EQ(errorOf([&] { ResultCase::open(bad); }),
                  "HDF5: group " + std::string(c.group) + " of " + bad +
                      ": its links cannot be read (damaged link storage, after 0 of " +
                      std::to_string(c.links) + " links)")
            << c.group;
    }
    post::setOpenRetryDelayMs(50);
}

// Replaces a dataset by doubles of the given shape.
void replaceByTable(const std::string& file, const std::string& name, const std::vector<double>& values,
                    std::vector<hsize_t> dims) {
    const hid_t f = H5Fopen(file.c_str(), H5F_ACC_RDWR, H5P_DEFAULT);
    // A fatal gtest assertion returns from the function it stands in, which is why this helper
    // returns void; the calling test goes on.
    ASSERT_GE(f, 0);
    H5Ldelete(f, name.c_str(), H5P_DEFAULT);
    const hid_t space = H5Screate_simple(static_cast<int>(dims.size()), dims.data(), nullptr);
    const hid_t ds =
        H5Dcreate2(f, name.c_str(), H5T_NATIVE_DOUBLE, space, H5P_DEFAULT, H5P_DEFAULT, H5P_DEFAULT);
    // HDF5 reads as many doubles as the product of dims, so values has to hold at least that many.
    H5Dwrite(ds, H5T_NATIVE_DOUBLE, H5S_ALL, H5S_ALL, H5P_DEFAULT, values.data());
    H5Dclose(ds);
    H5Sclose(space);
    H5Fclose(f);
}

TEST(ResultsFile, ConvertedOrCutDatasetsAreNamed) {
    // Each damaged dataset is read as far as it goes, with one warning naming file and dataset.
    struct Case {
        const char* dataset;
        std::vector<hsize_t> dims;  // empty: 32-bit integers of one value per cell
        const char* warning;
    };
    // The summary should hold 2 x 4 = 8 values. With 3 not even one row of four is complete; with
    // 6 there is one whole row and two values are left out.
    const Case cases[] = {
        {"steps/000001/SWAT", {}, "warning: @: dataset steps/000001/SWAT: integers read as reals\n"},
        {"static/PORO",
         {4, 1},
         "warning: @: dataset static/PORO: stored with shape (4,1), read as one list of values\n"},
        {"summary/data",
         {3},
         "warning: @: summary: 2 times and 3 values of 4 vectors; 0 whole rows read, the rest left out\n"},
        {"summary/data",
         {6},
         "warning: @: summary: 2 times and 6 values of 4 vectors; 1 whole rows read, the rest left out\n"},
    };
    ScratchDir dir;
    int k = 0;
    for (const Case& c : cases) {
        const std::string bad = dir.file("conv" + std::to_string(k++) + ".sres.h5");
        threeSteps().write(bad);
        if (c.dims.empty())
            post::testing::replaceDataset(bad, c.dataset, {1, 0, 1, 0});
        else
            replaceByTable(bad, c.dataset, std::vector<double>(c.dims[0], 0.25), c.dims);
        ::testing::internal::CaptureStderr();
        const auto rc = ResultCase::open(bad);
        rc->values("SWAT", 1);
        rc->values("PORO", 0);
        // PORO is read twice, and the whole of stderr is compared, so a warning repeated on the
        // second read would fail the test.
        rc->values("PORO", 0);
        std::string expected = c.warning;
        expected.replace(expected.find('@'), 1, bad);
        EXPECT_EQ(::testing::internal::GetCapturedStderr(), expected) << c.dataset;
    }
}

TEST(Geometry, VolumesBoundsAndAutoZScale) {
    ScratchDir dir;
    Fixture cube;
    cube.nx = cube.ny = cube.nz = 1;
    cube.top = 1.0;
    cube.write(dir.file("cube.sres.h5"));
    const auto c = ResultCase::open(dir.file("cube.sres.h5"));
    EXPECT_NEAR(c->cellVolumes[0], 1.0, 1e-12);
    EXPECT_NEAR(c->cellCenters[0][2], 0.5, 1e-12);
    EXPECT_DOUBLE_EQ(c->cellTopZ(0), 1.0);
    EXPECT_DOUBLE_EQ(c->cellBottomZ(0), 0.0);
    double u = 0, v = 0;
    // The column quads are filled by this call and must not be used before it.
    c->columnIndex();
    // On a unit square the local coordinates equal x and y. A point outside, such as x = 1.1, is
    // reported by the return value.
    EXPECT_TRUE(c->columnQuads[0].invertBilinear(0.25, 0.75, u, v));
    EXPECT_NEAR(u, 0.25, 1e-12);
    EXPECT_NEAR(v, 0.75, 1e-12);
    EXPECT_FALSE(c->columnQuads[0].invertBilinear(1.1, 0.5, u, v));

    // A grid 1000 m long and 50 m high is stretched 5 times. One 10000 m long and 1 m thick gets
    // 20, far less than its proportions would ask for.
    const struct {
        int nx, nz;
        double dx, dz, scale;
    } zs[] = {{10, 5, 100.0, 10.0, 5.0}, {10, 1, 1000.0, 1.0, 20.0}};
    for (const auto& z : zs) {
        Fixture f;
        f.nx = z.nx;
        f.ny = 1;
        f.nz = z.nz;
        f.dx = z.dx;
        f.dy = 10.0;
        f.dz = z.dz;
        f.write(dir.file("z.sres.h5"));
        EXPECT_EQ(ResultCase::open(dir.file("z.sres.h5"))->autoZScale(), z.scale) << z.nx * z.dx;
    }
}

TEST(Geometry, FindCellAcrossLayersAndOutside) {
    ScratchDir dir;
    Fixture f;
    f.nx = 3;
    f.ny = 2;
    f.nz = 2;
    f.dx = f.dy = 10.0;
    f.dz = 5.0;
    f.write(dir.file("g.sres.h5"));
    const auto rc = ResultCase::open(dir.file("g.sres.h5"));
    // Cell = i + 3 * (j + 2 * k) counted from 0: (15, 5, -7) has i = 1, j = 0, k = 1 and gives 7.
    // The outer corner (30, 20, 0) still belongs to cell 5, and a point 5e-10 above the top is
    // accepted within a small tolerance, while one 1 m above is not.
    const struct {
        double x, y, z;
        int cell;
    } cases[] = {{15, 5, -2, 1},   {15, 5, -7, 7}, {25, 15, -9.9, 11}, {30, 20, 0, 5},
                 {5, 5, 5e-10, 0}, {5, 5, 1, -1},  {5, 5, -11, -1},    {95, 5, -1, -1}};
    // Several threads asking at once build the areal index once and agree.
    std::vector<std::thread> threads;
    // Each thread writes only its own stretch of eight entries, so no lock is needed; the results
    // are compared after all threads have been joined.
    std::vector<int> found(4 * std::size(cases));
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&, t] {
            for (std::size_t i = 0; i < std::size(cases); ++i)
                found[t * std::size(cases) + i] = rc->findCell(cases[i].x, cases[i].y, cases[i].z);
        });
    for (auto& th : threads) th.join();
    for (int t = 0; t < 4; ++t)
        for (std::size_t i = 0; i < std::size(cases); ++i)
            EXPECT_EQ(found[t * std::size(cases) + i], cases[i].cell)
                << cases[i].x << "," << cases[i].y << "," << cases[i].z;
}

}  // namespace

namespace {

// Two grid cells; cell 1 is shown by two refined cells (the halves of the cell in x).
void writeRefined(const std::string& path, std::vector<std::int32_t> parent, bool withPoro) {
    Fixture f;
    f.nx = 2;
    f.ny = f.nz = 1;
    f.statics = {{"PORO", {0.1, 0.2}}};
    f.steps = {{0.0, {stepArray("SWAT", {0.3, 0.4})}}};
    // The writer stays open after the fixture is written, because the refined grid is added to the
    // same file.
    zan::SresWriter w;
    f.write(w, path);
    std::vector<double> points;
    std::vector<std::int32_t> cells;
    // Refined cell r covers x from 1 + 0.5 r to 1.5 + 0.5 r, with its corners in the fixture's
    // order: the lower face first, then the upper one.
    for (int r = 0; r < 2; ++r)
        for (const double z : {-1.0, 0.0})
            for (const auto& [x, y] : {std::pair{0.0, 0.0}, {0.5, 0.0}, {0.5, 1.0}, {0.0, 1.0}}) {
                cells.push_back(static_cast<std::int32_t>(points.size() / 3));
                points.insert(points.end(), {1.0 + 0.5 * r + x, y, z});
            }
    // The parent list is written as given, which lets a test store an index that does not exist.
    w.writeLgrGrid(points, cells, parent);
    if (withPoro) w.writeLgrStatic("PORO", "", {0.25, 0.35});
}

TEST(ResultCase, RefinedCellsReadTheirOwnArraysOrShowTheirParent) {
    ScratchDir dir;
    const std::string path = dir.file("lgr.sres.h5");
    writeRefined(path, {1, 1}, true);
    const auto rc = ResultCase::open(path);
    // Parents are cell indices from 0. Both refined cells name cell 1, so only that one is marked.
    EXPECT_EQ(rc->isLgrParent, (std::vector<std::uint8_t>{0, 1}));
    EXPECT_EQ(rc->lgrValues("PORO", 0), (std::vector<double>{0.25, 0.35}));
    // X has no refined array, so both cells show the centre of their parent, 1.5, and not their
    // own centres at 1.25 and 1.75.
    EXPECT_EQ(rc->lgrValues("X", 0), (std::vector<double>{1.5, 1.5}));
    EXPECT_NEAR(rc->lgrValues("SWAT", 0)[1], 0.4, 1e-6);
    post::CellFilter filter;
    filter.ranges = {{"PORO", 0.3, 1.0, false}};
    // The range is applied to the refined values 0.25 and 0.35. The parent's 0.2 would have hidden
    // both.
    EXPECT_EQ(filter.lgrMask(*rc, 0), (std::vector<std::int32_t>{0, 1}));

    writeRefined(path, {1, 2}, false);
    EXPECT_EQ(errorOf([&] { ResultCase::open(path); }),
              "HDF5: dataset lgr/parent of " + path + ": entry 1 is 2, outside 0..1 (cell index)");
}

}  // namespace

namespace {

// Cases on different threads read the same file at once; the serial HDF5 library is only safe
// because its calls are serialised.
TEST(ResultsFile, CasesOnSeveralThreadsReadTheSameFile) {
    ScratchDir dir;
    const std::string path = dir.file("shared.sres.h5");
    threeSteps().write(path);
    // One slot per thread, so no lock is needed.
    std::vector<std::string> faults(4);
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&, t] {
            // An exception that leaves a thread's function ends the whole program, so each is
            // caught here and kept as text for the check after the join.
            try {
                for (int round = 0; round < 10; ++round) {
                    // A new case in each round makes opening, reading and closing overlap between
                    // the threads; one shared case would answer later rounds from its cache.
                    const auto rc = ResultCase::open(path);
                    if ((*rc->values("PRESSURE", round % 3))[1] != 200 + 2 * (round % 3))
                        faults[t] = "wrong value";
                    if (rc->summary.series("FOPR") != std::vector<double>{1, 5}) faults[t] = "wrong summary";
                }
            } catch (const std::exception& e) {
                faults[t] = e.what();
            }
        });
    for (auto& th : threads) th.join();
    for (const std::string& f : faults) EXPECT_EQ(f, "");
}

}  // namespace
