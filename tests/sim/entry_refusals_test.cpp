// zansim's refusals that come before any work: option values that are not numbers, an output prefix
// that cannot be locked and restart paths that are not restart files. Each row is the input that
// used to run on (or crash), with its message and exit code now.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "sim/entry_point.hpp"
#include "sim/run_program.hpp"
#include "support/paths.hpp"
#include "support/scratch_folder.hpp"

namespace entry_refusals_test {

namespace fs = std::filesystem;
using zan::testing::runProgram;

class ZansimRefusals : public zan::testing::ScratchFolderTest {};

// "--tend abc" ran the whole schedule with exit 0: every numeric option takes a number written
// whole (a whole number for counts), else it is an option error.
TEST(SimulatorOptionValues, NumbersNotWrittenWholeAreRefused) {
    const struct {
        std::vector<std::string> args;
        std::string bad, reason;
    } rows[] = {
        {{"--tend", "abc"}, "--tend", "'abc' is not a number"},
        {{"--tend", "12days"}, "--tend", "'12days' is not a number"},
        {{"--tend", "inf"}, "--tend", "'inf' is not a number"},
        {{"--verbose", " +3x"}, "--verbose", "' +3x' is not a whole number"},
        {{"--threads", "four"}, "--threads", "'four' is not a whole number"},
        {{"--threads", "2.5"}, "--threads", "'2.5' is not a whole number"},
        {{"--write-restart", "1e12"}, "--write-restart", "'1e12' is not a whole number"},
        {{"--write-restart", ""}, "--write-restart", "'' is not a whole number"},
    };
    for (const auto& row : rows) {
        const zan::ParsedOptions p = zan::parseSimulatorOptions(row.args);
        EXPECT_FALSE(p.ok) << row.args[1];
        EXPECT_EQ(p.badArgument, row.bad);
        EXPECT_EQ(p.badReason, row.reason);
    }
    const zan::ParsedOptions good = zan::parseSimulatorOptions(
        {"--tend", "12.5", "--verbose", "2", "--threads", "3", "--write-restart", "1e1"});
    ASSERT_TRUE(good.ok);
    EXPECT_EQ(good.endDays, 12.5);
    EXPECT_EQ(good.run.verbose, 2);
    EXPECT_EQ(good.threads, 3);
    EXPECT_EQ(good.run.restartInterval, 10);
}

TEST_F(ZansimRefusals, BadInputIsRefusedBeforeTheDeckIsRead) {
    const std::string deck = zan::testing::spe1ExampleDeck();
    const std::string usage = zan::kSimulatorUsage;
    const std::string folder = (folder_ / "restart_folder").string();
    fs::create_directory(folder);
    const std::string fifo = (folder_ / "restart.fifo").string();
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    // A megabyte of zero bytes: used to be read whole before its first bytes were looked at.
    const std::string zeros = (folder_ / "zeros.rst").string();
    std::ofstream(zeros, std::ios::binary) << std::string(1 << 20, '\0');
    const std::string out = (folder_ / "run").string();
    const std::string missingFolder = (folder_ / "newdir" / "x").string();
    const struct {
        std::vector<std::string> args;
        int exitCode;
        std::string err;
    } rows[] = {
        {{"--tend", "abc"}, 1, "ERROR: option --tend: 'abc' is not a number\n" + usage},
        {{"--verbose", "loud"}, 1, "ERROR: option --verbose: 'loud' is not a whole number\n" + usage},
        {{"--threads", "1x"}, 1, "ERROR: option --threads: '1x' is not a whole number\n" + usage},
        {{"--write-restart", "often"},
         1,
         "ERROR: option --write-restart: 'often' is not a whole number\n" + usage},
        // The whole initialisation ran before the lock was refused.
        {{"--out", missingFolder},
         2,
         "ERROR: cannot lock output prefix " + missingFolder + ": " + missingFolder +
             ".lock: No such file or directory\n"},
        // std::bad_alloc after 7 s and 2.1 GB; a FIFO hung; a folder gave a stream error.
        {{"--out", out, "--restart", "/dev/zero"}, 2, "ERROR: restart file /dev/zero: not a regular file\n"},
        {{"--out", out, "--restart", fifo}, 2, "ERROR: restart file " + fifo + ": not a regular file\n"},
        {{"--out", out, "--restart", folder},
         2,
         "ERROR: restart file " + folder + ": is a folder, not a restart file\n"},
        {{"--out", out, "--restart", zeros},
         2,
         "ERROR: restart file " + zeros + ": not a Zan Suite restart file\n"},
    };
    for (const auto& row : rows) {
        std::vector<std::string> args = {deck};
        args.insert(args.end(), row.args.begin(), row.args.end());
        const auto r = runProgram(ZANSIM_PROGRAM, args);
        EXPECT_EQ(r.exitCode, row.exitCode) << row.args[0] << " " << row.args[1];
        EXPECT_EQ(r.err, row.err) << row.args[0] << " " << row.args[1];
        // Nothing of the deck was read: no banner, no table.
        EXPECT_EQ(r.out.find("Zan Suite |"), std::string::npos) << row.args[1] << "\n" << r.out;
        EXPECT_FALSE(fs::exists(out + "_summary.csv")) << row.args[1];
    }
}

}  // namespace entry_refusals_test
