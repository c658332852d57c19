#include "sim/entry_point.hpp"

#include <gtest/gtest.h>
#include <sched.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <limits>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "sim/run_program.hpp"

namespace {

namespace fs = std::filesystem;
using zan::testing::runProgram;

const std::string kUsage = zan::kSimulatorUsage;

TEST(SimulatorOptions, ParsesEveryOption) {
    const auto p = zan::parseSimulatorOptions(
        {"--out", "res/a", "--verbose", "3", "--threads", "4", "--profile", "--tend", "12.5", "--cells",
         "vtk", "--restart", "r.rst", "--write-restart", "2", "--keep-restarts", "--verbose", "1"});
    ASSERT_TRUE(p.ok);
    EXPECT_EQ(p.run.outPrefix, "res/a");
    EXPECT_EQ(p.run.verbose, 1);  // the later --verbose wins
    EXPECT_EQ(p.threads, 4);
    EXPECT_TRUE(p.run.profile);
    EXPECT_DOUBLE_EQ(p.endDays, 12.5);
    EXPECT_EQ(p.run.cellsFormat, "vtk");
    EXPECT_EQ(p.run.restartFile, "r.rst");
    EXPECT_EQ(p.run.restartInterval, 2);
    EXPECT_TRUE(p.run.keepRestarts);
}

TEST(SimulatorOptions, RefusesUnknownAndIncompleteOptions) {
    struct Case {
        std::vector<std::string> args;
        std::string bad;
    };
    const std::vector<Case> cases = {
        {{"--bogus"}, "--bogus"},
        {{"--out"}, "--out"},
        {{"--profile", "x"}, "x"},
        {{"--tend", "5", "--threads"}, "--threads"},
    };
    for (const auto& c : cases) {
        const auto p = zan::parseSimulatorOptions(c.args);
        EXPECT_FALSE(p.ok);
        EXPECT_EQ(p.badArgument, c.bad);
    }
}

TEST(SimulatorOptions, ThreadsBeforeTheDeckFollowOptionThenEnvironmentThenDefault) {
    struct Case {
        std::vector<std::string> options;
        std::optional<std::string> omp;
        int processors;
        int threads;
    };
    const std::vector<Case> cases = {
        {{"--threads", "6"}, "2", 15, 6},                     // the option wins over the environment
        {{"--threads", "0"}, "3,2", 15, 3},                   // no count in the option; the first of a list
        {{"--profile"}, std::nullopt, 15, 4},                 // the default is at most four
        {{}, std::nullopt, 2, 2},                             // and no more than the processors
        {{"--bogus", "--threads", "5"}, std::nullopt, 8, 4},  // options parsed up to the bad one
        {{"--tend", "5"}, "none", 1, 1},
    };
    for (const auto& c : cases)
        EXPECT_EQ(zan::threadsBeforeDeck(c.options, c.omp, c.processors), c.threads)
            << (c.options.empty() ? std::string() : c.options.front()) << " " << c.omp.value_or("-");
}

TEST(SimulatorOptions, WorkersSpinOnlyWhileEveryThreadHasAFreeProcessor) {
    struct Case {
        std::optional<double> load;
        int processors;
        int threads;
        std::optional<double> idle;  // idle processors of the run's set, when measured
        bool spin;
    };
    const std::vector<Case> cases = {
        {0.2, 8, 4, std::nullopt, true},
        {4.0, 8, 4, std::nullopt, true},
        {4.5, 8, 4, std::nullopt, false},
        {30.0, 15, 4, std::nullopt, false},
        {0.0, 4, 4, std::nullopt, true},
        {0.0, 2, 4, std::nullopt, false},
        {std::nullopt, 64, 1, std::nullopt, false},
        {std::numeric_limits<double>::quiet_NaN(), 64, 1, std::nullopt, false},
        // Pinned to four free cores of a machine busy elsewhere: the load average counts the others.
        {10.0, 4, 4, 3.98, true},
        {10.0, 4, 4, 3.8, true},
        // One of the four cores taken by another program, or half of two of them.
        {0.5, 4, 4, 3.0, false},
        {0.5, 4, 4, 3.1, false},
        // The measurement decides over a quiet load average, and more threads than cores never spin.
        {0.0, 8, 4, 2.0, false},
        {0.0, 2, 4, 4.0, false},
        {std::nullopt, 8, 4, 8.0, true},
        {0.2, 8, 4, std::numeric_limits<double>::quiet_NaN(), true},
    };
    for (const auto& c : cases) {
        const zan::WaitSetting w = zan::defaultWaitSetting(c.load, c.processors, c.threads, c.idle);
        SCOPED_TRACE(::testing::Message() << "load " << c.load.value_or(-1) << " processors " << c.processors
                                          << " threads " << c.threads << " idle " << c.idle.value_or(-1));
        if (c.spin) {
            EXPECT_EQ(w.name, "GOMP_SPINCOUNT");
            EXPECT_EQ(w.value, "3000000");
        } else {
            EXPECT_EQ(w.name, "OMP_WAIT_POLICY");
            EXPECT_EQ(w.value, "passive");
        }
    }
}

TEST(SimulatorOptions, DefaultOutputPrefixIsFolderAndStem) {
    EXPECT_EQ(zan::defaultOutputPrefix("cases/spe1.dat"), "cases/spe1");
    EXPECT_EQ(zan::defaultOutputPrefix("spe1.dat"), "spe1");
    EXPECT_EQ(zan::defaultOutputPrefix("/a/b/run.v2.dat"), "/a/b/run.v2");
}

TEST(SimulatorOptions, EndTimeCutsTheSchedule) {
    struct Case {
        double endDays;
        std::vector<double> days;
    };
    const std::vector<Case> cases = {
        {25, {10, 20, 25}}, {20, {10, 20}},    {15, {10, 15}},     {5, {5}},
        {40, {10, 20, 30}}, {0, {10, 20, 30}}, {-3, {10, 20, 30}},
    };
    for (const auto& c : cases) {
        zan::CaseSpec cs;
        for (double d : {10.0, 20.0, 30.0}) {
            zan::ReportStep step;
            step.time = d * 86400.0;
            cs.schedule.push_back(step);
        }
        zan::cutSchedule(cs, c.endDays);
        std::vector<double> days;
        for (const auto& s : cs.schedule) days.push_back(s.time / 86400.0);
        EXPECT_EQ(days, c.days) << "end " << c.endDays;
    }
}

TEST(SimulatorOptions, DataFolderBesideTheProgramFolderWins) {
    const fs::path root = fs::temp_directory_path() / ("zan_data_" + std::to_string(::getpid()));
    fs::create_directories(root / "bin" / "data");
    fs::create_directories(root / "data");
    EXPECT_TRUE(zan::findDataFolder(root / "bin").empty());
    std::ofstream(root / "bin" / "data" / "phreeqc.dat") << "x";
    EXPECT_EQ(zan::findDataFolder(root / "bin"), fs::weakly_canonical(root / "bin" / "data"));
    std::ofstream(root / "data" / "phreeqc.dat") << "x";
    EXPECT_EQ(zan::findDataFolder(root / "bin"), fs::weakly_canonical(root / "data"));
    EXPECT_TRUE(zan::findDataFolder(fs::path()).empty());
    fs::remove_all(root);
}

TEST(ZansimProgram, UsageOptionErrorsAndDeckErrors) {
    const fs::path dir = fs::temp_directory_path() / ("zan_cli_" + std::to_string(::getpid()));
    fs::create_directories(dir);
    const std::string bad = (dir / "bad.dat").string();
    std::ofstream(bad) << "** a deck whose first word is no keyword\n42 *GRID\n";

    struct Case {
        std::vector<std::string> args;
        int exitCode;
        std::string out;
        std::string err;
    };
    const std::vector<Case> cases = {
        {{}, 1, "Zan Suite simulator\n" + kUsage, ""},
        // "--help" used to be read as a deck path: "cannot open deck file: --help", exit 2.
        {{"--help"}, 0, "Zan Suite simulator\n" + kUsage, ""},
        {{"-h"}, 0, "Zan Suite simulator\n" + kUsage, ""},
        {{"case.dat", "--help"}, 1, "", "ERROR: unknown or incomplete option '--help'\n" + kUsage},
        {{"case.dat", "--bogus"}, 1, "", "ERROR: unknown or incomplete option '--bogus'\n" + kUsage},
        {{"case.dat", "--out"}, 1, "", "ERROR: unknown or incomplete option '--out'\n" + kUsage},
        {{"--out", "x", "case.dat"}, 1, "", "ERROR: unknown or incomplete option 'x'\n" + kUsage},
        {{(dir / "missing.dat").string()},
         2,
         "",
         "ERROR: cannot open deck file: " + (dir / "missing.dat").string() + "\n"},
    };
    for (const auto& c : cases) {
        const auto r = runProgram(ZANSIM_PROGRAM, c.args);
        EXPECT_EQ(r.exitCode, c.exitCode);
        EXPECT_EQ(r.out, c.out);
        EXPECT_EQ(r.err, c.err);
    }
    const auto r = runProgram(ZANSIM_PROGRAM, {bad});
    EXPECT_EQ(r.exitCode, 2);
    EXPECT_EQ(r.err, "ERROR: " + bad + ":2: unexpected token '42'\n");
    EXPECT_EQ(r.out, "");
    fs::remove_all(dir);
}

// With OMP_PROC_BIND the OpenMP runtime pins the starting thread to its first place as it loads;
// zansim starts itself again with its own wait setting, and the new image used to inherit the pin
// and run the whole team on one processor.
TEST(ZansimProgram, BoundTeamSpreadsOverItsPlacesAfterTheRestart) {
    cpu_set_t own;
    ASSERT_EQ(::sched_getaffinity(0, sizeof own, &own), 0);
    if (CPU_COUNT(&own) < 2) GTEST_SKIP() << "one processor: nothing to spread over";
    const fs::path dir = fs::temp_directory_path() / ("zan_bound_" + std::to_string(::getpid()));
    fs::create_directories(dir);
    // The Buckley-Leverett deck widened to 30000 cells, enough unknowns for the Krylov loops to run
    // on the team.
    std::ifstream in(std::string(ZAN_CASES_DIR) + "/blackoil/buckley_leverett/bl.dat");
    std::string deck((std::istreambuf_iterator<char>(in)), {});
    for (const auto& [from, to] : {std::pair<std::string, std::string>{"*CART 100 1 1", "*CART 100 300 1"},
                                   {"*DTOP 100*2000", "*DTOP 30000*2000"}}) {
        const std::size_t at = deck.find(from);
        ASSERT_NE(at, std::string::npos) << from;
        deck.replace(at, from.size(), to);
    }
    const std::string path = (dir / "wide.dat").string();
    std::ofstream(path) << deck;
    const auto r =
        runProgram(ZANSIM_PROGRAM, {path, "--out", (dir / "wide").string(), "--threads", "2", "--tend", "1"},
                   {"OMP_PROC_BIND=close", "OMP_DISPLAY_AFFINITY=TRUE"});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    // The runtime's lines "level 1 thread 0x... affinity N": the team's processors.
    std::set<std::string> places;
    std::istringstream lines(r.out + r.err);
    for (std::string line; std::getline(lines, line);)
        if (line.rfind("level 1 ", 0) == 0 && line.find(" affinity ") != std::string::npos)
            places.insert(line.substr(line.find(" affinity ") + 10));
    EXPECT_EQ(places.size(), 2u) << r.out << r.err;
    fs::remove_all(dir);
}

// A model of few cells runs on fewer threads than asked, and says so: waking a team of four for its
// 100 cells made each Newton iteration slower than on one thread. The answer is the one-thread run's.
TEST(ZansimProgram, SmallModelRunsOnFewerThreadsWithTheSameAnswer) {
    const fs::path dir = fs::temp_directory_path() / ("zan_team_" + std::to_string(::getpid()));
    fs::create_directories(dir);
    const std::string deck = std::string(ZAN_CASES_DIR) + "/blackoil/buckley_leverett/bl.dat";
    std::string summaries[2];
    const char* threads[2] = {"1", "4"};
    for (int k = 0; k < 2; ++k) {
        const std::string prefix = (dir / (std::string("bl") + threads[k])).string();
        const auto r =
            runProgram(ZANSIM_PROGRAM, {deck, "--out", prefix, "--threads", threads[k], "--tend", "30"});
        ASSERT_EQ(r.exitCode, 0) << r.err;
        EXPECT_EQ(r.out.find("threads: 1 of the 4 asked") != std::string::npos, k == 1) << r.out;
        std::ifstream in(prefix + "_summary.csv");
        summaries[k].assign(std::istreambuf_iterator<char>(in), {});
    }
    EXPECT_FALSE(summaries[0].empty());
    EXPECT_EQ(summaries[0], summaries[1]);
    fs::remove_all(dir);
}

}  // namespace
