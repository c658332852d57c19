// The process runner and simulator runs: arguments verbatim without a shell, descriptors, exit
// codes and signals, time limits, and a study of a stand-in simulator on worker threads.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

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
};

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
