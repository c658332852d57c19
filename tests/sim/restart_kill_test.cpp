// Killing the simulator while it writes restart files never leaves a damaged restart file behind.
#include <gtest/gtest.h>

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "output/restart_file.hpp"
#include "support/paths.hpp"
#include "support/scratch_folder.hpp"

extern char** environ;

namespace restart_kill_test {

const std::string kSpe1Deck = zan::testing::spe1ExampleDeck();

class RestartKill : public zan::testing::ScratchFolderTest {};

TEST_F(RestartKill, AKilledRunLeavesTheLastRestartFileReadable) {
    const std::string prefix = (folder_ / "spe1").string();
    const std::string rst = prefix + ".rst";
    // A restart after every report, all under one name, so each write replaces the previous file.
    std::vector<std::string> args = {ZANSIM_PROGRAM, kSpe1Deck, "--out",     prefix, "--write-restart", "1",
                                     "--threads",    "1",       "--verbose", "0"};
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);

    int killedWithFile = 0;
    // Fixed moments, then (delay -1) the moment right after the first restart file appears, waited
    // for so that a slow machine still kills a run that has written one.
    for (int delayMs : {40, 90, 150, 230, 330, 450, 1000, -1}) {
        std::filesystem::remove(rst);
        pid_t pid = 0;
        ASSERT_EQ(posix_spawn(&pid, args[0].c_str(), nullptr, nullptr, argv.data(), environ), 0);
        int status = 0;
        bool ended = false;  // the run finished by itself (and was reaped) before the kill
        if (delayMs >= 0) {
            std::this_thread::sleep_for(std::chrono::milliseconds(delayMs));
        } else {
            const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(300);
            while (!std::filesystem::exists(rst) && std::chrono::steady_clock::now() < until && !ended) {
                ended = waitpid(pid, &status, WNOHANG) == pid;
                std::this_thread::sleep_for(std::chrono::milliseconds(2));
            }
        }
        if (!ended) {
            kill(pid, SIGKILL);
            waitpid(pid, &status, 0);
        }
        if (!std::filesystem::exists(rst)) continue;  // killed before the first restart
        ++killedWithFile;
        // Whatever moment the kill hit, the file under the final name is a complete restart file.
        EXPECT_NO_THROW({
            zan::RestartFile file(rst);
            EXPECT_GT(file.getDouble("sim.t"), 0.0);
        }) << "killed after "
           << delayMs << " ms";
    }
    // At least one kill must have hit a run that had written restart files.
    EXPECT_GE(killedWithFile, 1);
}

}  // namespace restart_kill_test
