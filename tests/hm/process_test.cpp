// The process runner and simulator runs: arguments verbatim without a shell, descriptors, exit
// codes and signals, time limits, and a study of a stand-in simulator on worker threads.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <thread>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "hm/control_file.hpp"
#include "hm/engine.hpp"
#include "hm/process.hpp"
#include "support/scratch_folder.hpp"

namespace zan::hm {
namespace {
namespace fs = std::filesystem;

class HmProcess : public zan::testing::ScratchFolderTest {
  protected:
    std::string log(const std::string& name = "run.log") const { return (folder_ / name).string(); }
    static std::string read(const std::string& path) { return zan::testing::readText(path); }

    // A simulator stand-in as a wrapper script would be: it starts the real work as its own child
    // (a grandchild of the runner), writes that child's id to `pidFile` and waits for it. `trapTerm`
    // makes both ignore SIGTERM, so that only SIGKILL ends them.
    std::string wrapper(const std::string& name, const fs::path& pidFile, bool trapTerm) const {
        const std::string path = (folder_ / name).string();
        std::ofstream(path) << "#!/bin/sh\n"
                            << (trapTerm ? "trap '' TERM\n" : "") << "sleep 1000 &\necho $! > '"
                            << pidFile.string() << ".tmp'\nmv '" << pidFile.string() << ".tmp' '"
                            << pidFile.string() << "'\nwait\n";
        fs::permissions(path, fs::perms::owner_all);
        return path;
    }
    // The process id written to the file, once it is there (0 after a minute without it).
    static pid_t waitForPid(const fs::path& file) {
        for (int i = 0; i < 6000 && !fs::exists(file); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        std::ifstream in(file);
        pid_t pid = 0;
        in >> pid;
        return pid;
    }
    // Whether the process still runs (a zombie waiting for its parent does not); waits up to a
    // minute for it to go, as a signal takes effect a moment after it is sent.
    static bool stillRuns(pid_t pid) {
        for (int i = 0; i < 6000; ++i) {
            std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
            std::string text;
            if (!stat || !std::getline(stat, text)) return false;
            const std::size_t close = text.rfind(')');
            if (close == std::string::npos || close + 2 >= text.size() || text[close + 2] == 'Z')
                return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return true;
    }
};

TEST_F(HmProcess, TimeLimitEndsTheWholeProcessGroupOfAWrapperScript) {
    // The grandchild of a plain wrapper ends with SIGTERM; one that ignores SIGTERM with SIGKILL
    // after the grace period.
    for (const bool trapTerm : {false, true}) {
        const fs::path pidFile = folder_ / (trapTerm ? "trapped.pid" : "plain.pid");
        const std::string script = wrapper(trapTerm ? "trapped.sh" : "plain.sh", pidFile, trapTerm);
        const ProcessResult r = runProcess({script}, folder_.string(), log(), 2.0);
        EXPECT_TRUE(r.started) << r.message;
        EXPECT_TRUE(r.timedOut) << trapTerm;
        EXPECT_EQ(r.exitCode, 99);
        const pid_t grandchild = waitForPid(pidFile);
        ASSERT_GT(grandchild, 0) << trapTerm;
        EXPECT_FALSE(stillRuns(grandchild))
            << "grandchild " << grandchild << " outlived its run, trap " << trapTerm;
    }
}

TEST_F(HmProcess, ZanmatchEndsEveryRunWhenItIsStopped) {
    // The third case writes into a pipe whose reader is gone by the time of the signal (a studio
    // that was closed): the stop line must not end zanmatch by SIGPIPE before its runs are ended.
    const struct {
        int signal;
        bool brokenPipe;
    } cases[] = {{SIGTERM, false}, {SIGINT, false}, {SIGTERM, true}};
    for (const auto& [signal, brokenPipe] : cases) {
        const fs::path run = folder_ / ("stop" + std::to_string(signal) + (brokenPipe ? "pipe" : ""));
        fs::create_directories(run);
        const fs::path pidFile = run / "grandchild.pid";
        const std::string script = wrapper("sim" + std::to_string(signal) + ".sh", pidFile, false);
        std::ofstream(run / "obs.csv") << "TIME_DAYS,QO\n10,5\n";
        std::ofstream(run / "case.tpl") << "VALUE <<v>>\n";
        std::ofstream(run / "s.hmc")
            << "*TEMPLATE case.tpl\n*SIMULATOR '" << script
            << "'\n*PARAM v *RANGE 4 6\n*MATCH QO *SIGMA 1\n*OBSERVED obs.csv\n*STAGE *BASE\n*STAGE *LM\n";
        const std::string program = ZAN_MATCH_PROGRAM, control = (run / "s.hmc").string(),
                          out = (run / "out.log").string();
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        int pipeEnds[2] = {-1, -1};
        if (brokenPipe) {
            ASSERT_EQ(pipe(pipeEnds), 0);
            posix_spawn_file_actions_adddup2(&actions, pipeEnds[1], 1);
            posix_spawn_file_actions_addclose(&actions, pipeEnds[0]);
        } else {
            posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        }
        posix_spawn_file_actions_adddup2(&actions, 1, 2);
        std::vector<char*> argv = {const_cast<char*>(program.c_str()), const_cast<char*>(control.c_str()),
                                   nullptr};
        // Started with SIGINT and SIGTERM at their defaults, as from a terminal, even when this test
        // runs in the background.
        posix_spawnattr_t attributes;
        posix_spawnattr_init(&attributes);
        sigset_t defaults;
        sigemptyset(&defaults);
        sigaddset(&defaults, SIGINT);
        sigaddset(&defaults, SIGTERM);
        posix_spawnattr_setsigdefault(&attributes, &defaults);
        posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF);
        pid_t zanmatch = -1;
        ASSERT_EQ(posix_spawn(&zanmatch, program.c_str(), &actions, &attributes, argv.data(), environ), 0);
        posix_spawnattr_destroy(&attributes);
        posix_spawn_file_actions_destroy(&actions);
        if (brokenPipe) close(pipeEnds[1]);
        const pid_t grandchild = waitForPid(pidFile);
        ASSERT_GT(grandchild, 0) << read(out);
        if (brokenPipe) close(pipeEnds[0]);
        kill(zanmatch, signal);
        int status = 0;
        ASSERT_EQ(waitpid(zanmatch, &status, 0), zanmatch);
        // zanmatch ends by the signal it received, after its runs.
        EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == signal) << status << "\n" << read(out);
        EXPECT_FALSE(stillRuns(grandchild)) << "grandchild " << grandchild << " outlived zanmatch";
        if (brokenPipe) continue;
        // It stops with one line, and goes on into no later stage: the LM stage once started its runs
        // ("the program is ending") and drew a verdict from them.
        const std::string said = read(out);
        const std::string stopped =
            std::string("zanmatch: stopped by ") + (signal == SIGINT ? "SIGINT" : "SIGTERM") +
            ": the runs going on are ended and no further run or stage starts (a rerun "
            "resumes from the run cache)\n";
        EXPECT_NE(said.find(stopped), std::string::npos) << said;
        for (const char* later :
             {"stage 1", "the program is ending", "identifiable", "interrupted", "report:"})
            EXPECT_EQ(said.find(later), std::string::npos) << later << "\n" << said;
        // The interrupted run is not recorded as a failure that a resumed study would reuse.
        const std::string record = read((run / "s_hm" / "runs" / "R00001" / "record.txt").string());
        EXPECT_EQ(record.find("status FAILED"), std::string::npos) << record;
    }
}

TEST_F(HmProcess, ArgumentsArriveUnchangedAndNothingRunsThroughAShell) {
    const std::vector<std::string> odd = {"",          "a b",  "tab\there", "quote\"d",  "back\\slash\\",
                                          "new\nline", "*",    "'single'",  "; echo no", "$(touch x)",
                                          "`touch y`", "a|b>c"};
    std::vector<std::string> args = {ZAN_FAKE_SIMULATOR, "--echo"};
    args.insert(args.end(), odd.begin(), odd.end());
    const ProcessResult r = runProcess(args, folder_.string(), log(), 0);
    ASSERT_TRUE(r.started) << r.message;
    EXPECT_EQ(r.exitCode, 0);
    std::string expected = "fds: 0 1 2\n";
    for (const std::string& a : odd) expected += "[" + a + "]\n";
    EXPECT_EQ(read(log()), expected);
    EXPECT_FALSE(fs::exists(folder_ / "x"));
    EXPECT_FALSE(fs::exists(folder_ / "y"));
    EXPECT_FALSE(fs::exists(folder_ / "c"));
}

TEST_F(HmProcess, ChildrenSeeOnlyTheirStandardDescriptors) {
    // A descriptor the parent leaves inheritable must not reach the child either.
    const int leaked = open("/dev/null", O_RDONLY);
    ASSERT_GE(leaked, 3);
    const ProcessResult r = runProcess({ZAN_FAKE_SIMULATOR, "--echo"}, "", log(), 0);
    close(leaked);
    EXPECT_TRUE(r.started);
    EXPECT_EQ(read(log()), "fds: 0 1 2\n");
}

TEST_F(HmProcess, ReportsStartFailuresExitCodesSignalsAndTimeLimits) {
    const std::string missing = (folder_ / "no-such-program").string();
    const ProcessResult none = runProcess({missing, "x"}, "", log(), 0);
    EXPECT_FALSE(none.started);
    EXPECT_EQ(none.exitCode, -1);
    EXPECT_EQ(none.message, "cannot start " + missing + " (error 2)");
    EXPECT_TRUE(fs::exists(log()));
    EXPECT_EQ(fs::file_size(log()), 0u);

    const ProcessResult noLog = runProcess({ZAN_FAKE_SIMULATOR}, "", (folder_ / "no" / "x.log").string(), 0);
    EXPECT_EQ(noLog.message, "cannot create " + (folder_ / "no" / "x.log").string());

    std::ofstream(folder_ / "boom.dat") << "MODE boom\n";
    std::ofstream(folder_ / "segv.dat") << "MODE segv\n";
    std::ofstream(folder_ / "hang.dat") << "MODE hang\n";
    auto deck = [&](const char* name) {
        return std::vector<std::string>{ZAN_FAKE_SIMULATOR, (folder_ / name).string(), "--out",
                                        (folder_ / "case").string()};
    };
    EXPECT_EQ(runProcess(deck("boom.dat"), "", log(), 0).exitCode, 2);
    EXPECT_EQ(runProcess(deck("segv.dat"), "", log(), 0).exitCode, -11);
    const ProcessResult slow = runProcess(deck("hang.dat"), "", log(), 0.2);
    EXPECT_TRUE(slow.timedOut);
    EXPECT_EQ(slow.exitCode, 99);
    int status = 0;
    EXPECT_EQ(waitpid(-1, &status, WNOHANG), -1);
    EXPECT_EQ(errno, ECHILD);
}

TEST(HmProcessQuoting, WindowsCommandLinesRoundTripEveryArgument) {
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"", "\"\""},
        {"C:\\Program Files\\zan", "\"C:\\Program Files\\zan\""},
        {"C:\\zan\\bin\\zansim.exe", "C:\\zan\\bin\\zansim.exe"},
        {"dir with\\", "\"dir with\\\\\""},
        {"a\\\\\"b", "\"a\\\\\\\\\\\"b\""},
        {"line\nfeed", "line\nfeed"},
        {"tab\there", "\"tab\there\""},
    };
    for (const auto& [arg, quoted] : cases) EXPECT_EQ(quoteWindowsArgument(arg), quoted) << arg;
    EXPECT_EQ(windowsCommandLine({"zansim", "a b", ""}), "zansim \"a b\" \"\"");
    EXPECT_FALSE(executableDirectory().empty());
    EXPECT_NE(executableDirectory().back(), '/');
}

TEST_F(HmProcess, ParallelStudyOutlivesFailingCrashingAndHangingRuns) {
    std::ofstream(folder_ / "obs.csv") << "TIME_DAYS,QO\n10,5\n20,5\n30,5\n";
    std::ofstream(folder_ / "case.tpl") << "MODE <<mode>>\nVALUE <<v>>\n";
    std::ofstream(folder_ / "s.hmc")
        << "*TEMPLATE case.tpl\n*SIMULATOR '" << ZAN_FAKE_SIMULATOR
        << "'\n*PARALLEL 4\n*TIMEOUT 1\n*PARAM mode *CHOICES ok boom segv hang *INIT 'ok'\n"
           "*PARAM v *RANGE 4 6 *INIT 5\n*MATCH QO *SIGMA 1\n*OBSERVED obs.csv\n*STAGE *LHS *RUNS 4\n";
    // A user's file in a folder that a new run takes over stays there.
    fs::create_directories(folder_ / "s_hm" / "runs" / "R00001");
    std::ofstream(folder_ / "s_hm" / "runs" / "R00001" / "notes.txt") << "mine\n";
    Engine engine(readControlFile((folder_ / "s.hmc").string(), true));
    engine.run();
    std::map<std::string, std::pair<std::string, std::string>> byMode;
    for (const auto& r : engine.runs) {
        const std::string deck = read((fs::path(r->dir) / "case.dat").string());
        byMode[deck.substr(5, deck.find('\n') - 5)] = {statusName(r->status), r->message};
        EXPECT_NE(read((fs::path(r->dir) / "case.log").string()).find("fds: 0 1 2\n"), std::string::npos)
            << r->dir;
        std::size_t files = 0;
        for (const auto& entry : fs::directory_iterator(r->dir))
            if (entry.path().filename() != "notes.txt") ++files;
        EXPECT_LE(files, 4u) << r->dir;
    }
    using Outcome = std::pair<std::string, std::string>;
    EXPECT_EQ(byMode["ok"], Outcome("OK", ""));
    EXPECT_EQ(byMode["boom"], Outcome("FAILED", "ERROR boom"));
    EXPECT_EQ(byMode["segv"], Outcome("FAILED", "exit code -11"));
    EXPECT_EQ(byMode["hang"], Outcome("TIMEOUT", "time limit 1.000000 s"));
    EXPECT_EQ(read((folder_ / "s_hm" / "runs" / "R00001" / "notes.txt").string()), "mine\n");
    EXPECT_FALSE(fs::exists(folder_ / "s_hm" / "runs" / "R00001" / "case.extra"));
    // The best case keeps every output of its rerun.
    EXPECT_TRUE(fs::exists(folder_ / "s_hm" / "best" / "case.extra"));
    EXPECT_TRUE(fs::exists(folder_ / "s_hm" / "best" / "case_restart" / "step1"));
    ASSERT_NE(engine.best, nullptr);
    EXPECT_EQ(engine.best->status, RunStatus::Ok);
    int status = 0;
    EXPECT_EQ(waitpid(-1, &status, WNOHANG), -1);
    EXPECT_EQ(errno, ECHILD);
    // The failures are cached: a second engine on the same folder runs nothing.
    Engine again(readControlFile((folder_ / "s.hmc").string(), true));
    again.run();
    EXPECT_EQ(again.runsFinished, 0);
}

}  // namespace
}  // namespace zan::hm
