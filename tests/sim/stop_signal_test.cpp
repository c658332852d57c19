// A run asked to stop by SIGTERM or SIGINT ends at a step boundary with a line naming the signal and
// the day its results are kept up to, its outputs whole and its lock released, and the process ends
// by that signal so that its parent still sees a run ended by it.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "support/paths.hpp"
#include "support/scratch_folder.hpp"

extern char** environ;

namespace stop_signal_test {

class StopSignal : public zan::testing::ScratchFolderTest {};

// The number of report lines ("  t = ...") the run has printed so far.
std::size_t reportLines(const std::string& text) {
    std::size_t count = 0;
    for (std::size_t at = text.find("  t = "); at != std::string::npos; at = text.find("  t = ", at + 1))
        ++count;
    return count;
}

// The time (first column) of the summary's last row.
double lastSummaryTime(const std::string& path) {
    std::istringstream in(zan::testing::readText(path));
    std::string line;
    std::string last;
    while (std::getline(in, line))
        if (!line.empty()) last = line;
    return std::stod(last.substr(0, last.find(',')));
}

TEST_F(StopSignal, ARequestedStopKeepsTheReportsWrittenAndEndsByTheSignal) {
    for (const int signal : {SIGTERM, SIGINT}) {
        const std::string name = signal == SIGTERM ? "SIGTERM" : "SIGINT";
        SCOPED_TRACE(name);
        const std::string prefix = (folder_ / ("spe1_" + name)).string();
        const std::string outPath = prefix + ".out";
        std::vector<std::string> args = {
            ZANSIM_PROGRAM, zan::testing::spe1ExampleDeck(), "--out", prefix, "--threads", "1"};
        std::vector<char*> argv;
        for (std::string& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 1, outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        pid_t pid = 0;
        ASSERT_EQ(posix_spawn(&pid, args[0].c_str(), &actions, nullptr, argv.data(), environ), 0);
        posix_spawn_file_actions_destroy(&actions);

        // Asked to stop once two reports are out.
        int status = 0;
        bool ended = false;
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(300);
        while (!ended && std::chrono::steady_clock::now() < until &&
               reportLines(zan::testing::readText(outPath)) < 2) {
            ended = waitpid(pid, &status, WNOHANG) == pid;
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        ASSERT_FALSE(ended) << "the run ended before it was asked to stop";
        kill(pid, signal);
        ASSERT_EQ(waitpid(pid, &status, 0), pid);

        ASSERT_TRUE(WIFSIGNALED(status)) << "exit status " << status;
        EXPECT_EQ(WTERMSIG(status), signal);
        const std::string out = zan::testing::readText(outPath);
        std::smatch line;
        const std::regex stopped("stopped by " + name +
                                 " at day ([0-9.e+]+); results kept up to day ([0-9.e+]+)\n");
        ASSERT_TRUE(std::regex_search(out, line, stopped)) << out;
        const double stoppedAt = std::stod(line[1].str());
        const double keptUpTo = std::stod(line[2].str());
        EXPECT_GE(stoppedAt, keptUpTo);
        EXPECT_GT(keptUpTo, 0.0);
        // The summary ends at the day the line names, and no lock is left on the prefix.
        EXPECT_DOUBLE_EQ(lastSummaryTime(prefix + "_summary.csv"), keptUpTo);
        EXPECT_FALSE(std::filesystem::exists(prefix + ".lock"));
        EXPECT_TRUE(std::filesystem::exists(prefix + ".sres.h5"));
    }
}

}  // namespace stop_signal_test
