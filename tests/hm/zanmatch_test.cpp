// The zanmatch command line: usage, options, check mode, exit codes, resuming from the run cache.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "hm/process.hpp"
#include "support/scratch_folder.hpp"

namespace zan::hm {
namespace {
namespace fs = std::filesystem;

class HmZanmatch : public zan::testing::ScratchFolderTest {
  protected:
    // Runs zanmatch in the scratch folder; returns its exit code and puts its output in `out`.
    int zanmatch(const std::vector<std::string>& args, std::string& out) const {
        std::vector<std::string> all = {ZAN_MATCH_PROGRAM};
        all.insert(all.end(), args.begin(), args.end());
        const std::string log = (folder_ / "zanmatch.log").string();
        const ProcessResult r = runProcess(all, folder_.string(), log, 120);
        std::ifstream in(log);
        out.assign(std::istreambuf_iterator<char>(in), {});
        return r.exitCode;
    }
    void analyticStudy(const std::string& name, const std::string& stages) const {
        std::string obs = "TIME_DAYS,QO,QW\n";
        for (int i = 1; i <= 12; ++i) obs += std::to_string(30 * i) + ",60," + std::to_string(i) + "\n";
        file("obs.csv", obs);
        file(name,
             "*PARAM qi *RANGE 50 150\n*PARAM tau *RANGE 200 800\n*DERIVED q2 'qi/2'\n*MATCH QO *SIGMA 2\n"
             "*MATCH QW *SIGMA 1\n*OBSERVED obs.csv\n*ANALYTIC QO 'q2*exp(-time/tau)'\n*ANALYTIC QW "
             "'time/30'\n" +
                 stages);
    }
};

TEST_F(HmZanmatch, CommandLineTable) {
    analyticStudy("s.hmc", "*STAGE *BASE\n*STAGE *OAT\n*STAGE *LHS *RUNS 3\n");
    const std::string usage = "usage: zanmatch CONTROL.hmc [--parallel N] [--workdir DIR] [--check]\n";
    struct Case {
        std::vector<std::string> args;
        int code;
        std::string start;  // the start of the output
    };
    const std::vector<Case> cases = {
        {{}, 1, usage},
        {{"--help"}, 0, usage},
        {{"-h"}, 0, usage},
        {{"s.hmc", "--help"}, 1, "ERROR: unknown or incomplete option '--help'\n" + usage},
        {{"missing.hmc", "--bad"}, 2, "ERROR: cannot read"},
        {{"s.hmc", "--bad"}, 1, "ERROR: unknown or incomplete option '--bad'\n"},
        {{"s.hmc", "--parallel"}, 1, "ERROR: unknown or incomplete option '--parallel'\n"},
        // A value that is not a whole number was read as 1 (or as its leading digits).
        {{"s.hmc", "--check", "--parallel", "x"},
         1,
         "ERROR: --parallel needs a whole number, found 'x'\n" + usage},
        {{"s.hmc", "--parallel", "4x", "--check"}, 1, "ERROR: --parallel needs a whole number, found '4x'\n"},
        {{"s.hmc", "--parallel", ""}, 1, "ERROR: --parallel needs a whole number, found ''\n"},
        {{"s.hmc", "--parallel", "99999999999999999999"},
         1,
         "ERROR: --parallel needs a whole number, found '99999999999999999999'\n"},
        {{"s.hmc", "--parallel", "-5", "--check"}, 0, "control file OK: "},
        {{"s.hmc", "--check"},
         0,
         "control file OK: 2 parameters, 1 derived, 2 matched series (24 observations), 3 stages\n"
         "  QO                     12 points, t = 30 .. 360 d\n"},
    };
    for (const Case& c : cases) {
        std::string out;
        EXPECT_EQ(zanmatch(c.args, out), c.code) << out;
        EXPECT_EQ(out.substr(0, c.start.size()), c.start) << (c.args.empty() ? "" : c.args[0]);
    }
    EXPECT_FALSE(fs::exists(folder_ / "s_hm"));  // an analytic check builds no work folder

    // A study in which no run succeeds still writes its files and exits with 3.
    analyticStudy("bad.hmc", "*STAGE *BASE\n");
    file("bad.hmc",
         "*PARAM qi *RANGE 50 150\n*MATCH QO *SIGMA 2\n*OBSERVED obs.csv\n*ANALYTIC QO 'qi*nothing'\n*STAGE "
         "*BASE\n");
    std::string out;
    EXPECT_EQ(zanmatch({"bad.hmc", "--workdir", "w"}, out), 3) << out;
    EXPECT_NE(out.find("warning: the base case did not run: INCOMPLETE *ANALYTIC QO: unknown name nothing"),
              std::string::npos);
    EXPECT_NE(out.find("\nreport: " + (fs::absolute(folder_) / "w" / "report.html").string() + "\n"),
              std::string::npos);
    EXPECT_TRUE(fs::exists(folder_ / "w" / "evaluations.csv"));

    // Options a stage cannot run are refused before the first run.
    file("de.hmc",
         "*PARAM qi *RANGE 50 150\n*MATCH QO *SIGMA 2\n*OBSERVED obs.csv\n*ANALYTIC QO 'qi'\n*STAGE "
         "*BASE\n*STAGE *DE *POP 3\n");
    EXPECT_EQ(zanmatch({"de.hmc"}, out), 2);
    EXPECT_EQ(out, "ERROR: " + (folder_ / "de.hmc").string() + " line 6: *POP must be at least 4\n");
    EXPECT_FALSE(fs::exists(folder_ / "de_hm"));

    // Checking a template study builds the work folder and renders the base deck, running nothing.
    file("case.tpl", "VALUE <<qi>>\n");
    file("t.hmc", "*TEMPLATE case.tpl\n*SIMULATOR '" + std::string(ZAN_FAKE_SIMULATOR) +
                      "'\n*PARAM qi *RANGE 50 150\n*MATCH QO *SIGMA 2\n*OBSERVED obs.csv\n*STAGE *BASE\n");
    EXPECT_EQ(zanmatch({"t.hmc", "--check", "--parallel", "0"}, out), 0) << out;
    EXPECT_NE(out.find("base deck rendered (10 characters)\n"), std::string::npos) << out;
    EXPECT_TRUE(fs::is_directory(folder_ / "t_hm" / "runs"));
    EXPECT_TRUE(fs::is_empty(folder_ / "t_hm" / "runs"));
}

TEST_F(HmZanmatch, RerunResumesFromTheRunCache) {
    analyticStudy("s.hmc", "*STAGE *BASE\n*STAGE *OAT\n*STAGE *MORRIS *TRAJ 3\n*STAGE *LHS *RUNS 10\n");
    std::string out;
    ASSERT_EQ(zanmatch({"s.hmc"}, out), 0) << out;
    EXPECT_NE(out.find("  run     1  BASE     objective"), std::string::npos);
    std::ifstream first(folder_ / "s_hm" / "evaluations.csv");
    const std::string table(std::istreambuf_iterator<char>(first), {});
    EXPECT_EQ(std::count(table.begin(), table.end(), '\n'), 26);
    for (const std::vector<std::string>& again :
         {std::vector<std::string>{"s.hmc"}, {"s.hmc", "--parallel", "4"}}) {
        ASSERT_EQ(zanmatch(again, out), 0) << out;
        EXPECT_NE(
            out.find("run cache: 22 earlier runs found in " + (folder_ / "s_hm" / "runs").string() + "\n"),
            std::string::npos)
            << out;
        EXPECT_EQ(out.find("  run "), std::string::npos) << out;
        std::ifstream in(folder_ / "s_hm" / "evaluations.csv");
        EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), table);
    }
}

// After *TIMEOUT was raised, the runs that had reached the old limit were reused: the rerun quoted
// the old limit and exited 3 without running anything. A lower or equal limit still reuses them.
TEST_F(HmZanmatch, RunsStoppedByAnEarlierTimeLimitRunAgainUnderAHigherOne) {
    file("obs.csv", "TIME_DAYS,QO\n10,5\n");
    file("case.tpl", "VALUE <<v>>\n");
    const std::string sim =
        file("slow.sh", "#!/bin/sh\nsleep 1\nprintf 'TIME_DAYS,QO\\n10,5\\n' > \"$3_summary.csv\"\n");
    fs::permissions(sim, fs::perms::owner_all);
    struct Case {
        std::string timeout;
        int code;
        std::string said;  // a part of the output
    };
    const std::vector<Case> cases = {
        {"*TIMEOUT 0.2\n", 3, "TIMEOUT: time limit 0.200000 s"},
        {"*TIMEOUT 0.1\n", 3, "run cache: 1 earlier runs found"},
        {"*TIMEOUT 0.2\n", 3, "run cache: 1 earlier runs found"},
        {"*TIMEOUT 30\n", 0,
         "run cache: 1 run(s) stopped at a lower time limit are not reused (*TIMEOUT 30)\n"},
        {"", 0, "run cache: 1 earlier runs found"},
        {"", 0, "run cache: 1 run(s) stopped at a lower time limit are not reused (no *TIMEOUT)\n"},
    };
    for (const Case& c : cases) {
        file("s.hmc", "*TEMPLATE case.tpl\n*SIMULATOR '" + sim + "'\n" + c.timeout +
                          "*PARAM v *RANGE 4 6\n*MATCH QO *SIGMA 1\n*OBSERVED obs.csv\n*STAGE *BASE\n");
        std::string out;
        EXPECT_EQ(zanmatch({"s.hmc"}, out), c.code) << c.timeout << out;
        EXPECT_NE(out.find(c.said), std::string::npos) << c.timeout << out;
    }
}

// A study killed with its process group left its simulator running (the simulator leads a group of
// its own). The immediate rerun gave the running member's folder to the same point again, the
// simulator refused the locked output prefix, and the study ended with exit 0 and another best point.
TEST_F(HmZanmatch, RerunAfterAKillLeavesTheOrphanItsFolderAndRedoesTheMember) {
    file("obs.csv", "TIME_DAYS,QO\n10,5\n20,5\n");
    file("case.tpl", "VALUE <<v>>\n");
    // The stand-in locks its output prefix as zansim does; the first run to take HOLD waits for
    // RELEASE, so it outlives the zanmatch that started it.
    const std::string sim = file(
        "sim.sh",
        "#!/bin/sh\nexec 9>\"$3.lock\"\nif ! flock -n 9; then\n"
        "  echo \"ERROR: output prefix $3 is in use by another run ($3.lock)\"; exit 1\nfi\n"
        "v=$(sed -n 's/^VALUE //p' \"$1\")\n"
        "if [ \"$v\" = refuse ]; then echo \"ERROR: output prefix $3 is in use by another run\"; exit 1; fi\n"
        "if mv HOLD HELD 2>/dev/null; then\n  echo $$ > orphan.tmp; mv orphan.tmp orphan.pid\n"
        "  i=0; while [ ! -e RELEASE ] && [ $i -lt 1200 ]; do sleep 0.05; i=$((i+1)); done\nfi\n"
        "printf 'TIME_DAYS,QO\\n10,%s\\n20,%s\\n' \"$v\" \"$v\" > \"$3_summary.csv\"\n");
    fs::permissions(sim, fs::perms::owner_all);
    file("s.hmc", "*TEMPLATE case.tpl\n*SIMULATOR '" + sim +
                      "'\n*PARAM v *RANGE 4 6\n*MATCH QO *SIGMA 1\n*OBSERVED obs.csv\n*STAGE *OAT\n");
    file("HOLD", "");
    const std::string program = ZAN_MATCH_PROGRAM, control = (folder_ / "s.hmc").string(),
                      log = (folder_ / "killed.log").string();
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    posix_spawnattr_setpgroup(&attributes, 0);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP);
    std::vector<char*> argv = {const_cast<char*>(program.c_str()), const_cast<char*>(control.c_str()),
                               nullptr};
    pid_t killed = -1;
    ASSERT_EQ(posix_spawn(&killed, program.c_str(), &actions, &attributes, argv.data(), environ), 0);
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);
    for (int i = 0; i < 6000 && !fs::exists(folder_ / "orphan.pid"); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    ASSERT_TRUE(fs::exists(folder_ / "orphan.pid")) << zan::testing::readText(log);
    ASSERT_EQ(kill(-killed, SIGKILL), 0);
    int status = 0;
    ASSERT_EQ(waitpid(killed, &status, 0), killed);
    pid_t orphan = 0;
    std::ifstream(folder_ / "orphan.pid") >> orphan;
    ASSERT_GT(orphan, 0);
    ASSERT_EQ(kill(orphan, 0), 0) << "the simulator did not outlive its zanmatch";

    std::string out;
    EXPECT_EQ(zanmatch({"s.hmc"}, out), 0) << out;
    EXPECT_NE(out.find("note: run folder " + (folder_ / "s_hm" / "runs" / "R00001").string() +
                       " is still in use by a simulator run that no record names"),
              std::string::npos)
        << out;
    EXPECT_EQ(out.find("in use by another run"), std::string::npos) << out;
    // The base point matches the history exactly: it is the best, not one of the others.
    EXPECT_EQ(zan::testing::readText(folder_ / "s_hm" / "best.dat"), "VALUE 5\n");
    file("RELEASE", "");
    for (int i = 0; i < 6000 && kill(orphan, 0) == 0; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));

    // A simulator that refuses its output prefix did not run the member: the study is not finished,
    // and the rerun makes that member instead of reusing a failure.
    file("refuse.tpl", "VALUE refuse\n");
    file("r.hmc", "*TEMPLATE refuse.tpl\n*SIMULATOR '" + sim +
                      "'\n*PARAM v *RANGE 4 6\n*MATCH QO *SIGMA 1\n*OBSERVED obs.csv\n*STAGE *BASE\n");
    for (int pass = 0; pass < 2; ++pass) {
        EXPECT_EQ(zanmatch({"r.hmc"}, out), 2) << out;
        EXPECT_NE(out.find("ERROR: 1 run(s) could not be made (" + (folder_ / "r_hm" / "runs").string()),
                  std::string::npos)
            << out;
        EXPECT_EQ(out.find("run cache:"), std::string::npos) << out;
    }
}

// Damaged control files and observed histories, each of these used to be accepted or refused
// without its place: every refusal names the file and the line and quotes at most 40 bytes.
TEST_F(HmZanmatch, DamagedInputIsRefusedWithItsFileAndLine) {
    const std::string good = "TIME_DAYS,QO\n30,60\n60,59\n90,58\n";
    auto control = [](const std::string& param, const std::string& match, const std::string& stage) {
        return param + "\n" + match + "\n*OBSERVED obs.csv\n*ANALYTIC QO 'qi*exp(-time/500)'\n" + stage +
               "\n";
    };
    const std::string param = "*PARAM qi *RANGE 50 150", match = "*MATCH QO *SIGMA 2", stage = "*STAGE *BASE";
    std::string manyParams;
    for (int i = 0; i < 100; ++i) manyParams += "*PARAM p" + std::to_string(i) + " *RANGE 0 1\n";
    const std::string hmc = (fs::absolute(folder_) / "s.hmc").lexically_normal().string();
    const std::string obs = (fs::absolute(folder_) / "obs.csv").lexically_normal().string();
    struct Case {
        std::string control, observed;
        std::string message;  // the whole output; "@" stands for the control file, "%" for obs.csv
    };
    const std::vector<Case> cases = {
        {control(param, match, stage), "TIME_DAYS,QO\n30,60\n60,54x224603\n",
         "ERROR: %:3: column 'QO': '54x224603' is not a number\n"},
        // Times out of order were taken as measurements at those times.
        {control(param, match, stage), "TIME_DAYS,QO\n30,60\n210,58\n-1,57\n270,56\n",
         "ERROR: %:4: column 'TIME_DAYS': time -1 is not after 210 (the times of an observed history must "
         "increase)\n"},
        {control(param, match, stage), "TIME_DAYS,QO\n30,60\n30,59\n",
         "ERROR: %:3: column 'TIME_DAYS': time 30 is not after 30 (the times of an observed history must "
         "increase)\n"},
        {control(param, match, stage), "TIME_DAYS,QO\n30,9O\n",
         "ERROR: %:2: column 'QO': '9O' is not a number\n"},
        {control(param, match, stage), "TIME_DAYS,QO\n30,60\n60\n",
         "ERROR: %:3: 1 field(s) where the header has 2 (no value for 'QO')\n"},
        {control("*PARAM qi *RANGE 0 1e309", match, stage), good,
         "ERROR: @ line 1: '1e309' is out of range\n"},
        {control("*PARAM qi *RANGE 0 inf", match, stage), good,
         "ERROR: @ line 1: number expected, found 'inf'\n"},
        {control(param, "*MATCH QO *SIGMA 2 *WEIGHT 1e999", stage), good,
         "ERROR: @ line 2: '1e999' is out of range\n"},
        {control(param, match, "*STAGE *LHS *RUNS 100000000"), good,
         "ERROR: @ line 5: *STAGE *LHS *RUNS 100000000: at most 1000000\n"},
        {control(param, match, "*STAGE *LHS *RUNS 12x"), good,
         "ERROR: @ line 5: number expected, found '12x'\n"},
        {control(param, match, "*STAGE *LHS *RUNS 10 20"), good,
         "ERROR: @ line 5: *STAGE *LHS *RUNS: one value expected, found '20'\n"},
        {control(param, match, "*STAGE *MORRIS *TRAJ -3"), good,
         "ERROR: @ line 5: *STAGE *MORRIS *TRAJ -3: must not be negative\n"},
        {control(param, match, "*STAGE *ESMDA *ALPHAS 2 x"), good,
         "ERROR: @ line 5: number expected, found 'x'\n"},
        {control(param, match, "*STAGE *ESMDA *ENSEMBLE 500000 *ALPHA 4"), good,
         "ERROR: @ line 5: *STAGE *ESMDA: *ENSEMBLE 500000 over 4 assimilations of 3 observations make more "
         "than 1000000 runs\n"},
        {manyParams + control(param, match, "*STAGE *LHS *RUNS 1000000"), good,
         "ERROR: @ line 105: *STAGE *LHS: *RUNS 1000000 with 101 parameters need more than 100000000 "
         "numbers\n"},
        {control(param + "\n*DERIVED d 'qi*zz'", match, stage), good,
         "ERROR: @ line 2: *DERIVED d: unknown name zz\n"},
        {control("*PARAM qi *RANGE 50 " + std::string(2000000, '7') + "x", match, stage), good,
         "ERROR: @ line 1: number expected, found '" + std::string(40, '7') + "...'\n"},
    };
    for (const Case& c : cases) {
        file("s.hmc", c.control);
        file("obs.csv", c.observed);
        std::string expected;
        for (const char ch : c.message) expected += ch == '@' ? hmc : ch == '%' ? obs : std::string(1, ch);
        std::string out;
        EXPECT_EQ(zanmatch({"s.hmc", "--check"}, out), 2) << c.message;
        EXPECT_EQ(out, expected);
    }
    // Empty fields are rows without an observation: accepted, and said.
    file("s.hmc", control(param, match, stage));
    file("obs.csv", "TIME_DAYS,QO\n30,60\n60,\n90,58\n");
    std::string out;
    EXPECT_EQ(zanmatch({"s.hmc", "--check"}, out), 0) << out;
    EXPECT_NE(out.find("  QO                      2 points, t = 30 .. 90 d\nnote: *MATCH QO: 1 row(s) of " +
                       obs + " without a value are not matched\n"),
              std::string::npos)
        << out;
    // A misspelt stage option is no option of its stage: the stage runs with its default, and says so.
    file("s.hmc", control(param, match, "*STAGE *LHS *RUN 500"));
    file("obs.csv", good);
    EXPECT_EQ(zanmatch({"s.hmc", "--check"}, out), 0) << out;
    EXPECT_NE(
        out.find("note: " + hmc + " line 5: *STAGE *LHS does not read *RUN; the stage runs without it\n"),
        std::string::npos)
        << out;
}

// LM on a study whose runs jump with a small change of a parameter returned a wrong point with a
// small +- (KH 188.6 +- 1.6 for a truth of 220) and exit 0: the finite differences measured the
// jumps. The stage now measures that noise and refuses; on smooth runs it finds the truth within
// its stated +-.
TEST_F(HmZanmatch, LevenbergMarquardtRefusesNoisyDifferencesAndRecoversTheTruthOnSmoothRuns) {
    file("obs.csv", "TIME_DAYS,QO\n10,5\n20,5\n30,5\n");
    struct Case {
        std::string noise, stage;
        int code;
        std::string said;  // a part of the output
    };
    const std::vector<Case> cases = {
        {"0.05", "*STAGE *LM", 4,
         "  stop: refused: the finite differences measure noise: v (noise / signal "},
        {"0.2", "*STAGE *LM", 4, "ERROR: stage 1 (LM): refused: the finite differences measure noise: v ("},
        {"0", "*STAGE *LM", 0, "  v                5            +- "},
        // Stopped before the minimum: its +- would describe another point.
        {"0", "*STAGE *LM *ITER 0", 4, "  no +- is given: the minimum of the linearised model lies v "},
    };
    for (const Case& c : cases) {
        file("case.tpl", "MODE ok\nVALUE <<v>>\nNOISE " + c.noise + "\n");
        file("s.hmc", "*TEMPLATE case.tpl\n*SIMULATOR '" + std::string(ZAN_FAKE_SIMULATOR) +
                          "'\n*PARAM v *RANGE 4 6 *INIT 4.5\n*MATCH QO *SIGMA 0.05\n*OBSERVED obs.csv\n" +
                          c.stage + "\n");
        fs::remove_all(folder_ / "s_hm");
        std::string out;
        EXPECT_EQ(zanmatch({"s.hmc"}, out), c.code) << c.noise << out;
        EXPECT_NE(out.find(c.said), std::string::npos) << c.noise << out;
        const std::string table = zan::testing::readText(folder_ / "s_hm" / "parameters.csv");
        // A +- is written only where it is one.
        EXPECT_EQ(table.find("LM_SD") != std::string::npos, c.code == 0) << table;
        if (c.code != 0) continue;
        const std::size_t at = out.find(c.said) + c.said.size();
        EXPECT_GT(std::stod(out.substr(at)), 0.0);
        EXPECT_LT(std::stod(out.substr(at)), 0.1);
    }
}

// A member killed from outside (SIGKILL, the out-of-memory killer) stayed FAILED: the ensemble went
// on without it, the resume kept it, the answer differed from an uninterrupted study, exit 0.
TEST_F(HmZanmatch, AMemberKilledFromOutsideIsRunAgainAndAShortfallIsNoFinishedStudy) {
    file("obs.csv", "TIME_DAYS,QO\n10,5\n20,5\n30,5\n");
    const std::string marker = (folder_ / "killed.once").string();
    file("case.tpl", "MODE ok\nVALUE <<v>>\nKILLONCE " + marker + "\n");
    file("s.hmc",
         "*TEMPLATE case.tpl\n*SIMULATOR '" + std::string(ZAN_FAKE_SIMULATOR) +
             "'\n*PARAM v *RANGE 4 6\n*MATCH QO *SIGMA 0.2\n*OBSERVED obs.csv\n*STAGE *ESMDA *ENSEMBLE 8 "
             "*ALPHA 2\n");
    std::string out;
    ASSERT_EQ(zanmatch({"s.hmc", "--workdir", "killed"}, out), 0) << out;
    EXPECT_TRUE(fs::exists(marker));
    EXPECT_NE(out.find("killed by SIGKILL (a signal zanmatch did not send): run again (try 2 of 3)"),
              std::string::npos)
        << out;
    EXPECT_EQ(out.find("FAILED"), std::string::npos) << out;
    ASSERT_EQ(zanmatch({"s.hmc", "--workdir", "whole"}, out), 0) << out;  // the marker exists: no kill
    EXPECT_EQ(out.find("killed"), std::string::npos) << out;
    for (const char* name : {"parameters.csv", "best.dat", "evaluations.csv"})
        EXPECT_EQ(zan::testing::readText(folder_ / "killed" / name),
                  zan::testing::readText(folder_ / "whole" / name))
            << name;

    // A member killed on every try is not made: the study says so and is not finished; the resume
    // runs it again instead of keeping it as a failure.
    file("above.tpl", "MODE ok\nVALUE <<v>>\nKILLABOVE 5.5\n");
    file("a.hmc",
         "*TEMPLATE above.tpl\n*SIMULATOR '" + std::string(ZAN_FAKE_SIMULATOR) +
             "'\n*PARAM v *RANGE 4 6\n*MATCH QO *SIGMA 0.2\n*OBSERVED obs.csv\n*STAGE *ESMDA *ENSEMBLE 8 "
             "*ALPHA 1\n");
    for (int pass = 0; pass < 2; ++pass) {
        EXPECT_EQ(zanmatch({"a.hmc", "--tries", "2"}, out), 2) << out;
        EXPECT_NE(
            out.find("killed by SIGKILL on each of 2 tries (a signal zanmatch did not send)); the study is "
                     "not finished, its answer rests on fewer runs than it asked for: rerun it\n"),
            std::string::npos)
            << out;
        EXPECT_NE(out.find("run again (try 2 of 2)"), std::string::npos) << pass << out;
        EXPECT_NE(out.find(" members (the others failed or were not made)\n"), std::string::npos) << out;
    }
    // A record of an earlier version that kept such a run as FAILED is not reused either.
    for (const fs::directory_entry& run : fs::directory_iterator(folder_ / "a_hm" / "runs")) {
        std::string record = zan::testing::readText(run.path() / "record.txt");
        if (record.find("status ERROR") == std::string::npos) continue;
        record.replace(record.find("status ERROR"), 12, "status FAILED");
        record.replace(record.find("msg "), std::string::npos, "msg exit code -9\n");
        file((run.path() / "record.txt").string(), record);
    }
    EXPECT_EQ(zanmatch({"a.hmc", "--tries", "1"}, out), 2) << out;
    EXPECT_NE(out.find("killed by SIGKILL on each of 1 tries"), std::string::npos) << out;
    EXPECT_EQ(out.find("run again"), std::string::npos) << out;
}

// Outputs written over the study's own inputs: the control file, the template and the observed
// history are refused as outputs before anything is written.
TEST_F(HmZanmatch, OutputsThatWouldReplaceAnInputAreRefusedBeforeAnyWrite) {
    fs::create_directories(folder_ / "w" / "best");
    const std::string observed = "TIME_DAYS,QO\n10,5\n";
    file("w/parameters.csv", observed);
    file("obs.csv", observed);
    file("w/best/case.tpl", "VALUE <<v>>\n");
    file("case.tpl", "VALUE <<v>>\n");
    const std::string sim = "*SIMULATOR '" + std::string(ZAN_FAKE_SIMULATOR) + "'\n";
    struct Case {
        std::string control, name, output, input;
    };
    const std::vector<Case> cases = {
        {"*TEMPLATE case.tpl\n" + sim + "*OBSERVED w/parameters.csv\n", "s.hmc", "w/parameters.csv",
         "w/parameters.csv"},
        {"*TEMPLATE w/best/case.tpl\n" + sim + "*OBSERVED obs.csv\n", "s.hmc", "w/best", "w/best/case.tpl"},
        {"*TEMPLATE ../case.tpl\n" + sim + "*OBSERVED ../obs.csv\n", "w/report.html", "w/report.html",
         "w/report.html"},
    };
    for (const Case& c : cases) {
        const std::string control = c.control + "*PARAM v *RANGE 4 6\n*MATCH QO *SIGMA 1\n*STAGE *BASE\n";
        file(c.name, control);
        for (const std::vector<std::string>& args :
             {std::vector<std::string>{c.name, "--workdir", "w"},
              std::vector<std::string>{c.name, "--workdir", "w", "--check"}}) {
            std::string out;
            EXPECT_EQ(zanmatch(args, out), 2) << out;
            const fs::path root = fs::absolute(folder_).lexically_normal();
            EXPECT_NE(out.find("ERROR: " + (root / c.output).string() + ": "), std::string::npos) << out;
            EXPECT_NE(out.find("an input of this command (" + (root / c.input).string() + ")"),
                      std::string::npos)
                << out;
            EXPECT_FALSE(fs::exists(folder_ / "w" / "runs")) << out;
            EXPECT_EQ(zan::testing::readText(folder_ / c.name), control);
            EXPECT_EQ(zan::testing::readText(folder_ / "w/parameters.csv"), observed);
            EXPECT_TRUE(fs::exists(folder_ / "w/best/case.tpl"));
        }
    }
}

}  // namespace
}  // namespace zan::hm
