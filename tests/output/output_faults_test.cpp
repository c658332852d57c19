// Output that never lies: one run per output prefix, stale temporary files of a killed run, the
// restart digest of the deck, checked text tables, and the results file on a full disk or under a
// kill while its first image is written.
#include <gtest/gtest.h>
#include <hdf5.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "core/case_spec.hpp"
#include "grid/build_grid.hpp"
#include "grid/build_grid_case.hpp"
#include "grid/cell_static.hpp"
#include "output/checked_text_file.hpp"
#include "output/h5_inspect.hpp"
#include "output/output_fixtures.hpp"
#include "output/output_lock.hpp"
#include "output/restart_digest.hpp"
#include "output/restart_file.hpp"
#include "output/sres_writer.hpp"
#include "support/error_of.hpp"
#include "support/units.hpp"

using zan::testing::kDay;

namespace zan {
namespace {

using testing::errorOf;
using testing::hdf5Opens;
using testing::ScratchDir;

namespace fs = std::filesystem;

struct Case {
    CaseSpec caseSpec;
    Grid grid;
    std::vector<CellStatic> cells;
};

// A box of ni x nj x nk cells with one PVT region and one rock-fluid table set.
Case boxCase(std::int32_t ni = 3, std::int32_t nj = 2, std::int32_t nk = 2) {
    Case c;
    c.caseSpec = testcase::cartesian(ni, nj, nk, 10.0, 20.0, 5.0, 1000.0);
    c.caseSpec.fluid.pvtRegions.resize(1);
    c.caseSpec.satTables.resize(1);
    c.caseSpec.satTables[0].krw.x = {0.2, 1.0};
    c.caseSpec.satTables[0].krw.y = {0.0, 1.0};
    buildGrid(c.caseSpec, c.grid);
    c.cells.resize(static_cast<std::size_t>(c.grid.activeCount()));
    for (std::size_t a = 0; a < c.cells.size(); ++a) {
        c.cells[a].poreVolume = 250.0;
        c.cells[a].bulkToPore = 4.0;
        c.cells[a].porosity = 0.25;
        c.cells[a].rockCompressibility = 5e-10;
        c.cells[a].meanPermeability = c.caseSpec.grid.permI[a];
    }
    return c;
}

std::size_t stepTimes(const std::string& path) {
    testing::H5File file(path);
    return file.info("/steps/time").dims.at(0);
}

bool hasTempFiles(const ScratchDir& dir) {
    for (const std::string& name : dir.entries())
        if (name.find(".tmp.") != std::string::npos) return true;
    return false;
}

TEST(OutputLock, OneRunPerPrefix) {
    ScratchDir dir;
    const std::string prefix = dir.file("run");
    {
        OutputLock first(prefix);
        EXPECT_TRUE(first.held());
        EXPECT_TRUE(fs::exists(prefix + ".lock"));
        EXPECT_EQ(errorOf([&] { OutputLock second(prefix); }),
                  "output prefix " + prefix + " is in use by another run (" + prefix + ".lock)");
        // Another prefix in the same folder is free.
        OutputLock other(dir.file("run2"));
        // The refusal holds across processes too.
        const pid_t child = ::fork();
        if (child == 0) {
            try {
                OutputLock again(prefix);
            } catch (const std::runtime_error&) {
                ::_exit(3);
            }
            ::_exit(0);
        }
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 3);
        first.release();
        EXPECT_FALSE(fs::exists(prefix + ".lock"));
        OutputLock afterRelease(prefix);
        EXPECT_TRUE(afterRelease.held());
    }
    EXPECT_FALSE(fs::exists(prefix + ".lock"));

    // Lock files that are not plain files are refused and left alone.
    const std::string target = dir.file("precious");
    testing::writeBytes(target, {'x'});
    fs::create_symlink(target, prefix + ".lock");
    fs::create_directory(dir.file("dir.lock"));
    const std::string missing = dir.file("no/run");
    struct Refusal {
        std::string prefix;
        std::string message;
    };
    for (const Refusal& r : std::vector<Refusal>{
             {prefix, "cannot lock output prefix " + prefix + ": " + prefix + ".lock is a symbolic link"},
             {dir.file("dir"), "cannot lock output prefix " + dir.file("dir") + ": " + dir.file("dir.lock") +
                                   ": Is a directory"},
             {missing,
              "cannot lock output prefix " + missing + ": " + missing + ".lock: No such file or directory"},
         })
        EXPECT_EQ(errorOf([&] { OutputLock lock(r.prefix); }), r.message);
    EXPECT_TRUE(fs::is_symlink(prefix + ".lock"));
    EXPECT_EQ(testing::readText(target), "x");
}

TEST(OutputLock, StaleTemporaryFilesOfTheRunAreRemoved) {
    ScratchDir dir;
    const std::vector<std::string> stale = {"run.rst.tmp.Ab12cd", "run_0003.rst.tmp.x1Y2z3",
                                            "run_12345.rst.tmp.000000", "run.sres.h5.tmp.QWErty"};
    const std::vector<std::string> kept = {"run.rst",
                                           "run_0003.rst",
                                           "run.sres.h5",
                                           "run.rst.tmp.abc",
                                           "run.rst.tmp.abcdefg",
                                           "run.rst.tmp.ab-def",
                                           "run_03.rst.tmp.abcdef",
                                           "run_00a1.rst.tmp.abcdef",
                                           "other.rst.tmp.abcdef",
                                           "xrun.rst.tmp.abcdef",
                                           "run.csv.tmp.abcdef",
                                           "run.rst.tmpXabcdef",
                                           "run_0001.rst.tmp.Held00"};
    for (const auto* names : {&stale, &kept})
        for (const std::string& name : *names) testing::writeBytes(dir.file(name), {'1'});
    // Not regular files: a link (whose target must survive) and a folder.
    const std::string target = dir.file("target");
    testing::writeBytes(target, {'t'});
    fs::create_symlink(target, dir.file("run.rst.tmp.link01"));
    fs::create_directory(dir.file("run.rst.tmp.dir001"));
    // A run on the prefix run_0001 is writing its plain restart file right now.
    OutputLock otherRun(dir.file("run_0001"));

    OutputLock lock(dir.file("run"));
    std::vector<std::string> expected;
    for (const std::string& name : stale) expected.push_back(dir.file(name));
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(removeStaleTempFiles(dir.file("run")), expected);
    for (const std::string& name : stale) EXPECT_FALSE(fs::exists(dir.file(name))) << name;
    for (const std::string& name : kept) EXPECT_TRUE(fs::exists(dir.file(name))) << name;
    EXPECT_TRUE(fs::is_symlink(dir.file("run.rst.tmp.link01")));
    EXPECT_TRUE(fs::is_directory(dir.file("run.rst.tmp.dir001")));
    EXPECT_EQ(testing::readText(target), "t");
    EXPECT_TRUE(removeStaleTempFiles(dir.file("run")).empty());
}

TEST(RestartDigest, EachChangedSectionIsNamed) {
    ScratchDir dir;
    const Case base = boxCase();
    const std::string path = dir.file("run.rst");
    RestartBuffer buffer;
    appendRestartDoubles(buffer, "sim.t", {kDay});
    appendCaseDigest(buffer, caseDigest(base.caseSpec, base.grid, base.cells));
    writeRestartFile(buffer, path);
    const RestartFile file(path);

    struct Change {
        const char* what;
        std::function<void(Case&)> change;
        std::string differs;  // empty: accepted
    };
    const std::vector<Change> changes = {
        {"same deck", [](Case&) {}, ""},
        {"permeability / 100",
         [](Case& c) {
             for (auto* perm : {&c.caseSpec.grid.permI, &c.caseSpec.grid.permJ, &c.caseSpec.grid.permK})
                 for (double& k : *perm) k /= 100.0;
             buildGrid(c.caseSpec, c.grid);
         },
         "permeability, transmissibilities"},
        {"porosity", [](Case& c) { c.cells[2].porosity = 0.2; }, "porosity"},
        {"rock compressibility", [](Case& c) { c.cells[0].rockCompressibility = 1e-9; },
         "rock compressibility"},
        {"oil density", [](Case& c) { c.caseSpec.fluid.pvtRegions[0].oilDensity = 850.0; }, "densities"},
        {"water compressibility",
         [](Case& c) { c.caseSpec.fluid.pvtRegions[0].water.compressibility = 4e-10; }, "PVT tables"},
        {"relative permeability", [](Case& c) { c.caseSpec.satTables[0].krw.y[1] = 0.8; },
         "saturation tables"},
        {"pore volume and region",
         [](Case& c) {
             c.cells[1].poreVolume = 1.0;
             c.cells[1].rockType = 1;
         },
         "pore volume, regions"},
        {"another grid", [](Case& c) { c = boxCase(3, 2, 3); },
         "grid, permeability, transmissibilities, porosity, pore volume, rock compressibility, regions"},
    };
    for (const Change& ch : changes) {
        Case c = boxCase();
        ch.change(c);
        const std::string expected =
            ch.differs.empty() ? "(no error)"
                               : "restart file " + path + " was written for another deck: " + ch.differs;
        EXPECT_EQ(errorOf([&] { checkCaseDigest(file, caseDigest(c.caseSpec, c.grid, c.cells)); }), expected)
            << ch.what;
    }

    // Files written before restart files carried a digest are still accepted.
    RestartBuffer old;
    appendRestartDoubles(old, "sim.t", {kDay});
    writeRestartFile(old, dir.file("old.rst"));
    const RestartFile oldFile(dir.file("old.rst"));
    EXPECT_FALSE(readCaseDigest(oldFile).has_value());
    Case changed = boxCase();
    changed.cells[0].porosity = 0.1;
    EXPECT_EQ(
        errorOf([&] { checkCaseDigest(oldFile, caseDigest(changed.caseSpec, changed.grid, changed.cells)); }),
        "(no error)");

    // A malformed digest record is a corrupt file.
    for (const std::string& text : {std::string("grid\t12\n"), std::string("grid 0123456789abcdef\n"),
                                    std::string("grid\t0123456789abcdeg\n"),
                                    std::string("a\t0123456789abcdef\na\t0123456789abcdef\n")}) {
        RestartBuffer bad;
        appendRestartText(bad, "case.digest", text);
        writeRestartFile(bad, dir.file("bad.rst"));
        const RestartFile badFile(dir.file("bad.rst"));
        EXPECT_EQ(errorOf([&] { readCaseDigest(badFile); }),
                  "restart file " + dir.file("bad.rst") + ": corrupt record 'case.digest'")
            << text;
    }
}

TEST(CheckedTextFile, EveryWriteAndCloseIsChecked) {
    ScratchDir dir;
    const std::string good = dir.file("run_summary.csv");
    {
        CheckedTextFile f(good);
        f.write("TIME_DAYS,FPR\n");
        f.print("%.1f,%d\n", 1.5, 3000);
        f.flush();
        EXPECT_EQ(testing::readText(good), "TIME_DAYS,FPR\n1.5,3000\n");
        f.close();
        f.close();
    }
    {
        CheckedTextFile f(good, CheckedTextFile::Mode::Append);
        f.write("2.5,2990\n");
        f.close();
    }
    EXPECT_EQ(testing::readText(good), "TIME_DAYS,FPR\n1.5,3000\n2.5,2990\n");

    const std::string full = "/dev/full";
    if (!fs::exists(full)) GTEST_SKIP() << "no /dev/full";
    const std::string fullError = "cannot write /dev/full: No space left on device";
    struct Failure {
        const char* what;
        std::function<void(CheckedTextFile&)> act;
    };
    for (const Failure& failure : std::vector<Failure>{
             {"flush", [](CheckedTextFile& f) { f.flush(); }},
             {"close", [](CheckedTextFile& f) { f.close(); }},
             {"large write", [](CheckedTextFile& f) { f.write(std::string(1 << 20, 'x')); }},
         }) {
        CheckedTextFile f(full);
        f.write("0,3000\n");
        EXPECT_EQ(errorOf([&] { failure.act(f); }), fullError) << failure.what;
        EXPECT_FALSE(f.isOpen());
        // The failure stays reported.
        EXPECT_EQ(errorOf([&] { f.write("1,2990\n"); }), fullError) << failure.what;
    }
    const std::string missing = dir.file("no/run_summary.csv");
    EXPECT_EQ(errorOf([&] { CheckedTextFile f(missing); }),
              "cannot write " + missing + ": No such file or directory");
}

// A table name taken by a link is made a file of its own: the link is replaced, whatever it points
// at is left as it was. A device stays a device (see above).
TEST(CheckedTextFile, PlantedLinksAreReplacedNeverWrittenThrough) {
    ScratchDir dir;
    const std::string target = dir.file("precious.csv");
    struct Planted {
        const char* what;
        std::function<void(const std::string&)> plant;
    };
    const std::vector<Planted> cases = {
        {"symbolic link", [&](const std::string& p) { fs::create_symlink(target, p); }},
        {"dangling link", [&](const std::string& p) { fs::create_symlink(dir.file("nowhere/x"), p); }},
        {"hard link", [&](const std::string& p) { fs::create_hard_link(target, p); }},
        {"older table",
         [&](const std::string& p) {
             testing::writeBytes(p, {'o', 'l', 'd'});
         }},
    };
    for (const Planted& c : cases) {
        testing::writeBytes(target, {'k', 'e', 'e', 'p'});
        const std::string table = dir.file("run_summary.csv");
        c.plant(table);
        CheckedTextFile f(table);
        f.write("TIME_DAYS,FPR\n");
        f.close();
        EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(table))) << c.what;
        EXPECT_EQ(fs::hard_link_count(table), 1u) << c.what;
        EXPECT_EQ(testing::readText(table), "TIME_DAYS,FPR\n") << c.what;
        EXPECT_EQ(testing::readText(target), "keep") << c.what;
        EXPECT_FALSE(fs::exists(dir.file("nowhere"))) << c.what;
        fs::remove(table);
    }
    // Extending a table never follows a link either.
    const std::string link = dir.file("link_masses.csv");
    fs::create_symlink(target, link);
    EXPECT_EQ(errorOf([&] { CheckedTextFile f(link, CheckedTextFile::Mode::Append); }),
              "cannot write " + link + ": Too many levels of symbolic links");
    EXPECT_EQ(testing::readText(target), "keep");
    // No temporary file is left beside the tables.
    for (const auto& e : fs::directory_iterator(dir.file("")))
        EXPECT_EQ(e.path().filename().string().find(".tmp."), std::string::npos) << e.path();
}

// A small tmpfs at a scratch folder, unmounted at the end; `mounted` is false where mounting fails.
class SmallDisk {
  public:
    explicit SmallDisk(const std::string& path) : path_(path) {
        fs::create_directories(path_);
        mounted_ = ::mount("tmpfs", path_.c_str(), "tmpfs", 0, "size=256k") == 0;
    }
    ~SmallDisk() {
        if (mounted_) ::umount2(path_.c_str(), MNT_DETACH);
    }
    SmallDisk(const SmallDisk&) = delete;
    SmallDisk& operator=(const SmallDisk&) = delete;
    bool mounted() const { return mounted_; }
    std::string file(const std::string& name) const { return path_ + "/" + name; }

  private:
    std::string path_;
    bool mounted_ = false;
};

// Summary rows and steps of 40 small arrays until a call fails; the failure's text.
std::string writeUntilFailure(SresWriter& w) {
    w.setSummaryColumns({"FPR", "FOPR"}, {"psia", "stb/d"});
    std::vector<StepArray> arrays;
    for (int k = 0; k < 40; ++k)
        arrays.push_back({"A" + std::to_string(k), "", std::vector<float>(24, 1.0f * k)});
    std::string error = "(no error)";
    for (int step = 0; step < 100000 && error == "(no error)"; ++step) {
        error = errorOf([&] {
            w.appendSummaryRow(step, {3000.0, 1.0 * step});
            w.flushSummary();
            w.writeStepArrays(step, arrays, {});
        });
    }
    return error;
}

TEST(SresFaults, FullDiskEndsWithAReadableFile) {
    ScratchDir dir;
    SmallDisk disk(dir.file("disk"));
    if (!disk.mounted()) GTEST_SKIP() << "cannot mount a tmpfs here";
    const Case c = boxCase(4, 3, 2);
    const std::string path = disk.file("run.sres.h5");
    SresWriter w;
    writeSresStatic(w, path, c.caseSpec, c.grid, c.cells);
    const std::string error = writeUntilFailure(w);
    const std::uint32_t steps = w.stepIndex();
    EXPECT_EQ(error, "cannot write " + path + ": No space left on device");
    ASSERT_TRUE(hdf5Opens(path));
    EXPECT_EQ(stepTimes(path), steps);
    EXPECT_GT(steps, 0u);

    // On a disk filled to the last byte the first image of another file does not fit: nothing at
    // its name and no temporary file left.
    const std::string second = disk.file("second.sres.h5");
    {
        std::FILE* filler = std::fopen(disk.file("filler").c_str(), "wb");
        ASSERT_NE(filler, nullptr);
        const std::vector<char> block(4096, 'f');
        while (std::fwrite(block.data(), 1, block.size(), filler) == block.size() &&
               std::fflush(filler) == 0) {
        }
        std::fclose(filler);
    }
    SresWriter w2;
    EXPECT_EQ(errorOf([&] { writeSresStatic(w2, second, c.caseSpec, c.grid, c.cells); }),
              "cannot write " + second + ": No space left on device");
    EXPECT_FALSE(fs::exists(second));
    EXPECT_TRUE(w2.path().empty());
    for (const auto& e : fs::directory_iterator(dir.file("disk")))
        EXPECT_EQ(e.path().filename().string().find(".tmp."), std::string::npos) << e.path();
    fs::remove(disk.file("filler"));

    // A write that fails inside HDF5 itself leaves a file that HDF5 can neither flush nor close; the
    // process must still end normally instead of crashing in HDF5's exit handler.
    const pid_t child = ::fork();
    if (child == 0) {
        H5Eset_auto2(H5E_DEFAULT, nullptr, nullptr);
        const std::string raw = disk.file("raw.h5");
        hid_t f = H5Fcreate(raw.c_str(), H5F_ACC_TRUNC, H5P_DEFAULT, H5P_DEFAULT);
        for (int i = 0; f >= 0 && i < 100000; ++i) {
            const hid_t g = H5Gcreate2(f, std::to_string(i).c_str(), H5P_DEFAULT, H5P_DEFAULT, H5P_DEFAULT);
            if (g >= 0) H5Gclose(g);
            if (g < 0 || H5Fflush(f, H5F_SCOPE_GLOBAL) < 0) break;
        }
        if (f >= 0) H5Fclose(f);
        std::exit(0);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status;
}

// In background mode a full disk is thrown by a later call with the same text, then again by
// markComplete; the file holds the steps written before it and opens.
TEST(SresFaults, FullDiskInBackgroundIsThrownByTheNextCalls) {
    ScratchDir dir;
    SmallDisk disk(dir.file("disk"));
    if (!disk.mounted()) GTEST_SKIP() << "cannot mount a tmpfs here";
    const Case c = boxCase(4, 3, 2);
    const std::string path = disk.file("run.sres.h5");
    const std::string fullError = "cannot write " + path + ": No space left on device";
    {
        SresWriter w;
        writeSresStatic(w, path, c.caseSpec, c.grid, c.cells);
        w.setBackground(true);
        const std::string error = writeUntilFailure(w);
        const std::vector<StepArray> arrays = {{"A", "", std::vector<float>(24, 1.0f)}};
        EXPECT_EQ(error, fullError);
        EXPECT_EQ(errorOf([&] { w.markComplete(); }), fullError);
        EXPECT_EQ(errorOf([&] { w.writeStepArrays(1e6, arrays, {}); }), fullError);
        ASSERT_TRUE(hdf5Opens(path));
        const std::size_t stored = stepTimes(path);
        EXPECT_GT(stored, 0u);
        EXPECT_LE(stored, w.stepIndex());
    }
    EXPECT_TRUE(hdf5Opens(path));
}

TEST(SresFaults, KillWhileTheFirstImageIsWrittenLeavesNoBrokenFile) {
    ScratchDir dir;
    const std::string prefix = dir.file("run");
    const std::string path = prefix + ".sres.h5";
    const Case c = boxCase(30, 30, 4);
    for (int round = 0; round < 6; ++round) {
        int ready[2];
        ASSERT_EQ(::pipe(ready), 0);
        const pid_t child = ::fork();
        if (child == 0) {
            ::close(ready[0]);
            SresWriter w;
            const char go = 'g';
            if (::write(ready[1], &go, 1) != 1) ::_exit(1);
            for (;;) writeSresStatic(w, path, c.caseSpec, c.grid, c.cells);
        }
        ::close(ready[1]);
        char go = 0;
        ASSERT_EQ(::read(ready[0], &go, 1), 1);
        ::close(ready[0]);
        ::usleep(static_cast<useconds_t>(2000 + 7000 * round));
        ::kill(child, SIGKILL);
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        EXPECT_TRUE(WIFSIGNALED(status));
        EXPECT_TRUE(!fs::exists(path) || hdf5Opens(path)) << "round " << round;
        removeStaleTempFiles(prefix);
        EXPECT_FALSE(hasTempFiles(dir)) << "round " << round;
    }
}

}  // namespace
}  // namespace zan
