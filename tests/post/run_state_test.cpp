// Whether a results file holds a whole run: the writer's run mark, the reading of files written
// before the mark existed, what `zanview info` says, and the reasons a file cannot be opened.
#include <gtest/gtest.h>

#include <hdf5.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "output/output_lock.hpp"
#include "post/post_fixtures.hpp"
#include "post/result_case.hpp"
#include "post/sres_reader.hpp"
#include "post/zanview.hpp"
#include "support/paths.hpp"
#include "support/run_program.hpp"

extern char** environ;

namespace run_state_test {

using post::ResultCase;
using post::testing::errorOf;
using post::testing::Fixture;
using post::testing::ScratchDir;
using post::testing::stepArray;

// Two report steps (days 0 and 10) and summary rows at days 0, 5 and 10.
Fixture twoSteps() {
    Fixture f;
    for (const double t : {0.0, 10.0})
        f.steps.push_back({t, {stepArray("PRESSURE", {100 + t, 200, 300, 400}, "bar")}});
    f.summaryNames = {"FOPR"};
    f.summaryUnits = {"m3/d"};
    f.summaryRows = {{0, {1}}, {5, {2}}, {10, {3}}};
    return f;
}

// The `zanview info` text of a file.
std::string infoOf(const std::string& path) {
    std::ostringstream out, err;
    EXPECT_EQ(post::zanviewMain({"info", path}, out, err), 0) << err.str();
    return out.str();
}

void addGroup(const std::string& file, const std::string& group) {
    const hid_t f = H5Fopen(file.c_str(), H5F_ACC_RDWR, H5P_DEFAULT);
    ASSERT_GE(f, 0);
    H5Gclose(H5Gcreate2(f, group.c_str(), H5P_DEFAULT, H5P_DEFAULT, H5P_DEFAULT));
    H5Fclose(f);
}

// A results file that its run did not finish read as a shorter complete run (exit 0, no word).
// A run's file is complete only with the writer's mark; a file of an older writer (no mark) is
// complete unless what it holds is cut short.
TEST(RunState, TheRunMarkOrTheContentsSayWhetherARunEnded) {
    post::setOpenRetryDelayMs(1);
    ScratchDir dir;
    const struct {
        const char* label;
        bool runFile;      // written by a run (the mark "running" from the start)
        bool marked;       // the run ended and marked the file complete
        bool strayStep;    // a step group without its time (a write cut short)
        bool noSteps;      // a deck preview: geometry and statics only
        bool leftOpen;     // killed inside an update: the superblock says "open for writing"
        const char* note;  // the info line, empty for a complete file
    } rows[] = {
        {"killed run", true, false, false, false, false, "run       : incomplete run (ended at day 10)\n"},
        {"killed inside an update", true, false, false, false, true,
         "run       : incomplete run (ended at day 10)\n"},
        {"finished run", true, true, false, false, false, ""},
        {"older writer, whole", false, false, false, false, false, ""},
        {"older writer, killed inside an update", false, false, false, false, true,
         "run       : incomplete run (ended at day 10)\n"},
        {"older writer, step cut short", false, false, true, false, false,
         "run       : incomplete run (ended at day 10)\n"},
        {"deck preview", false, false, false, true, false, ""},
    };
    for (const auto& row : rows) {
        const std::string path = dir.file("case.sres.h5");
        std::filesystem::remove(path);
        {
            Fixture f = row.noSteps ? Fixture{} : twoSteps();
            zan::SresWriter w;
            w.setRunFile(row.runFile);
            f.write(w, path);
            if (row.marked) w.markComplete();
        }
        if (row.strayStep) addGroup(path, "steps/000002");
        if (row.leftOpen) {
            const std::string text = post::testing::readText(path);
            std::vector<unsigned char> bytes(text.begin(), text.end());
            bytes.at(11) = 1;  // "open for writing", as a writer killed inside an update leaves it
            zan::resealSresSuperblock(bytes);
            std::ofstream(path, std::ios::binary)
                .write(reinterpret_cast<const char*>(bytes.data()),
                       static_cast<std::streamsize>(bytes.size()));
        }
        const std::string info = infoOf(path);
        const bool said = info.find("incomplete run") != std::string::npos;
        EXPECT_EQ(said, *row.note != '\0') << row.label << "\n" << info;
        if (*row.note) {
            EXPECT_NE(info.find(row.note), std::string::npos) << row.label << "\n" << info;
        }
        const auto rc = ResultCase::open(path);
        EXPECT_EQ(rc->runIncomplete, *row.note != '\0') << row.label;
        // Commands that read the file on warn once on standard error.
        std::ostringstream out, err;
        EXPECT_EQ(post::zanviewMain({"summary", path, dir.file("s.csv")}, out, err), 0) << row.label;
        EXPECT_EQ(err.str(), *row.note ? "warning: " + path + ": incomplete run (ended at day 10)\n" : "")
            << row.label;
    }
    post::setOpenRetryDelayMs(50);
}

// A file whose run still holds its output prefix is being written: `zanview info` says "running (at
// day D)" with the last report it holds, not "incomplete"; once the lock is gone the same file is an
// incomplete run. A finished file read while a new run of the prefix holds the lock is running too.
TEST(RunState, AFileBeingWrittenIsRunning) {
    ScratchDir dir;
    const std::string prefix = dir.file("case");
    const std::string path = prefix + ".sres.h5";
    {
        zan::SresWriter w;
        w.setRunFile(true);
        twoSteps().write(w, path);
    }
    {
        zan::OutputLock lock(prefix);
        EXPECT_NE(infoOf(path).find("run       : running (at day 10)\n"), std::string::npos) << infoOf(path);
        EXPECT_EQ(infoOf(path).find("incomplete"), std::string::npos);
        const auto rc = ResultCase::open(path);
        EXPECT_TRUE(rc->runActive);
        std::ostringstream out, err;
        EXPECT_EQ(post::zanviewMain({"summary", path, dir.file("s.csv")}, out, err), 0);
        EXPECT_EQ(err.str(), "warning: " + path + ": running (at day 10)\n");
        lock.release();
        // The run ended (its lock released) without marking the file: it was cut short.
        EXPECT_TRUE(rc->refresh());
        EXPECT_FALSE(rc->runActive);
        EXPECT_EQ(rc->runNote(), "incomplete run (ended at day 10)");
    }
    EXPECT_NE(infoOf(path).find("run       : incomplete run (ended at day 10)\n"), std::string::npos);
    // A lock file left behind by a killed run is not held: not running.
    std::ofstream(prefix + ".lock") << "";
    EXPECT_EQ(infoOf(path).find("running"), std::string::npos);
}

// A rerun that dies before its first image is stored leaves the earlier complete file as it was.
TEST(RunState, ARerunKilledBeforeItsFirstImageKeepsTheEarlierResults) {
    ScratchDir dir;
    const std::string path = dir.file("case.sres.h5");
    {
        zan::SresWriter w;
        w.setRunFile(true);
        twoSteps().write(w, path);
        w.markComplete();
    }
    const std::string before = post::testing::readText(path);
    {
        // The rerun's geometry and statics, never stored: the writer goes away as a killed run's would.
        zan::SresWriter rerun;
        rerun.setRunFile(true);
        rerun.create(path, "rerun", "fixture writer", 1, 1, 1, std::vector<double>(24, 0.0),
                     {0, 1, 2, 3, 4, 5, 6, 7}, {1, 1, 1}, {1});
    }
    EXPECT_EQ(post::testing::readText(path), before);
    EXPECT_FALSE(ResultCase::open(path)->runIncomplete);
}

// "cannot open results file X" said nothing of why: each reason is named.
TEST(RunState, AFileThatCannotBeOpenedSaysWhy) {
    post::setOpenRetryDelayMs(1);
    ScratchDir dir;
    const std::string good = dir.file("good.sres.h5");
    twoSteps().write(good);
    const std::string bytes = post::testing::readText(good);
    std::filesystem::create_directory(dir.file("folder.sres.h5"));
    ASSERT_EQ(::mkfifo(dir.file("fifo.sres.h5").c_str(), 0600), 0);
    const struct {
        const char* name;
        std::string content;  // written unless the name exists already
        std::string reason;
    } rows[] = {
        {"missing.sres.h5", "", "No such file or directory"},
        {"empty.sres.h5", "", "the file is empty (truncated)"},
        {"text.sres.h5", "time,FOPR\n0,1\n", "not an HDF5 file"},
        {"half.sres.h5", bytes.substr(0, bytes.size() / 2),
         "truncated: " + std::to_string(bytes.size() / 2) + " of its " + std::to_string(bytes.size()) +
             " bytes"},
        {"folder.sres.h5", "", "not a regular file"},
        {"fifo.sres.h5", "", "not a regular file"},
    };
    for (const auto& row : rows) {
        const std::string path = dir.file(row.name);
        if (std::string(row.name) != "missing.sres.h5" && !std::filesystem::exists(path))
            std::ofstream(path, std::ios::binary) << row.content;
        EXPECT_EQ(errorOf([&] { ResultCase::open(path); }),
                  "cannot open results file " + path + ": " + row.reason)
            << row.name;
        std::ostringstream out, err;
        EXPECT_EQ(post::zanviewMain({"info", path}, out, err), 2) << row.name;
        EXPECT_EQ(err.str(), "ERROR: cannot open results file " + path + ": " + row.reason + "\n")
            << row.name;
    }
    post::setOpenRetryDelayMs(50);
}

// zansim killed (SIGKILL) or ended (SIGTERM) after its first report: `zanview info` says the run is
// incomplete and where it ended; the same run left to finish is not.
TEST(RunState, AKilledRunIsReportedIncomplete) {
    ScratchDir dir;
    const std::string deck = zan::testing::spe1ExampleDeck();
    for (const int signal : {SIGKILL, SIGTERM, 0}) {
        const std::string prefix = dir.file("spe1_" + std::to_string(signal));
        std::vector<std::string> args = {ZANSIM_PROGRAM, deck, "--out",     prefix,
                                         "--threads",    "1",  "--verbose", "0"};
        std::vector<char*> argv;
        for (std::string& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        pid_t pid = 0;
        ASSERT_EQ(posix_spawn(&pid, args[0].c_str(), nullptr, nullptr, argv.data(), environ), 0);
        int status = 0;
        bool ended = false;
        if (signal != 0) {
            // The first report after day 0: a third line in the summary table.
            const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(120);
            while (!ended && std::chrono::steady_clock::now() < until) {
                std::ifstream csv(prefix + "_summary.csv");
                int lines = 0;
                for (std::string line; std::getline(csv, line);) ++lines;
                // SIGTERM at once, often inside the row's copy to the results file (held until the
                // update is closed); SIGKILL, which nothing can hold, a moment after it.
                if (lines >= 3) {
                    if (signal == SIGKILL) std::this_thread::sleep_for(std::chrono::milliseconds(10));
                    break;
                }
                ended = waitpid(pid, &status, WNOHANG) == pid;
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
            }
            ASSERT_FALSE(ended) << "the run ended before its first report could be interrupted";
            kill(pid, signal);
        }
        waitpid(pid, &status, 0);
        const zan::testing::ProgramRun info =
            zan::testing::runProgram(ZANVIEW_PROGRAM, {"info", prefix + ".sres.h5"}, dir.path());
        EXPECT_EQ(info.exitCode, 0) << info.err;
        const bool said = info.out.find("run       : incomplete run (ended at day ") != std::string::npos;
        EXPECT_EQ(said, signal != 0) << "signal " << signal << "\n" << info.out;
    }
}

}  // namespace run_state_test
