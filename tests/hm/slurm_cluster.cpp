// zanmatch against a real Slurm cluster (scripts/slurm-local.sh, started by ctest's fixture): the
// same study through the queue as on this machine, bit for bit, through a member cancelled from
// outside, a failing sbatch, a killed zanmatch and a member over its time limit. Without a cluster
// (no environment file) every test exits 77, which ctest counts as skipped; under CI=true it fails.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "hm/process.hpp"
#include "hm/slurm.hpp"
#include "support/scratch_folder.hpp"

extern char** environ;

namespace zan::hm {
namespace slurm_cluster {
namespace fs = std::filesystem;

// The cluster's environment file ("export NAME='VALUE'" lines) read into this process.
bool loadClusterEnvironment() {
    const char* path = std::getenv("ZAN_SLURM_ENV");
    if (path == nullptr) return false;
    std::ifstream in(path);
    bool any = false;
    for (std::string line; std::getline(in, line);) {
        if (line.rfind("export ", 0) != 0) continue;
        const std::size_t equals = line.find('=');
        if (equals == std::string::npos) continue;
        std::string value = line.substr(equals + 1);
        if (value.size() >= 2 && value.front() == '\'' && value.back() == '\'')
            value = value.substr(1, value.size() - 2);
        setenv(line.substr(7, equals - 7).c_str(), value.c_str(), 1);
        any = true;
    }
    return any && std::getenv("SLURM_CONF") != nullptr;
}

class HmSlurm : public zan::testing::ScratchFolderTest {
  protected:
    // Runs zanmatch in the scratch folder (PATH with `wrappers` in front when given).
    int zanmatch(const std::vector<std::string>& args, std::string& out, double limit = 240) const {
        std::vector<std::string> all = {ZAN_MATCH_PROGRAM};
        all.insert(all.end(), args.begin(), args.end());
        const std::string log = (folder_ / "zanmatch.log").string();
        const ProcessResult r = runProcess(all, folder_.string(), log, limit);
        out = zan::testing::readText(log);
        return r.exitCode;
    }
    // Starts zanmatch without waiting; its output goes to `log`.
    pid_t startZanmatch(const std::vector<std::string>& args, const std::string& log) const {
        std::vector<std::string> all = {ZAN_MATCH_PROGRAM};
        all.insert(all.end(), args.begin(), args.end());
        std::vector<char*> argv;
        for (const std::string& a : all) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 1, log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        posix_spawn_file_actions_adddup2(&actions, 1, 2);
        posix_spawn_file_actions_addchdir_np(&actions, folder_.c_str());
        pid_t pid = -1;
        EXPECT_EQ(posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ), 0);
        posix_spawn_file_actions_destroy(&actions);
        return pid;
    }
    // The study: an ES-MDA ensemble of the stand-in simulator, each member lasting `seconds`.
    void study(const std::string& name, double seconds, const std::string& extra = {}) const {
        file("obs.csv", "TIME_DAYS,QO\n10,5\n20,5\n30,5\n");
        file("case.tpl", "MODE ok\nVALUE <<v>>\nSLEEP " + std::to_string(seconds) + "\n");
        file(name,
             "*TEMPLATE case.tpl\n*SIMULATOR '" + std::string(ZAN_FAKE_SIMULATOR) +
                 "'\n*PARAM v *RANGE 4 6\n*MATCH QO *SIGMA 0.2\n*OBSERVED obs.csv\n*PARALLEL 3\n*SEED 11\n"
                 "*QUEUE SLURM *POLL 0.3 *RETRIES 3\n" +
                 extra + "*STAGE *ESMDA *ENSEMBLE 6 *ALPHA 2\n");
    }
    // The answer of the same study on this machine.
    void expectSameAsLocal(const std::string& control, const std::string& workDir) const {
        std::string out;
        ASSERT_EQ(zanmatch({control, "--queue", "local", "--workdir", "local"}, out), 0) << out;
        for (const char* name : {"evaluations.csv", "parameters.csv", "best.dat"})
            EXPECT_EQ(zan::testing::readText(folder_ / workDir / name),
                      zan::testing::readText(folder_ / "local" / name))
                << name;
    }
    // A program in folder "bin" of the scratch folder, put in front of PATH.
    void wrapper(const std::string& name, const std::string& script) const {
        fs::create_directories(folder_ / "bin");
        const std::string path = file("bin/" + name, "#!/bin/sh\n" + script);
        ::chmod(path.c_str(), 0755);
        setenv("PATH", ((folder_ / "bin").string() + ":" + std::getenv("PATH")).c_str(), 1);
    }
    // "job N" of every record of the study's run folders, by folder.
    std::map<std::string, std::string> jobIds(const std::string& workDir) const {
        std::map<std::string, std::string> ids;
        for (const fs::directory_entry& run : fs::directory_iterator(folder_ / workDir / "runs")) {
            const std::string record = zan::testing::readText(run.path() / "record.txt");
            const std::size_t at = record.find("\njob ");
            if (at != std::string::npos)
                ids[run.path().filename().string()] =
                    record.substr(at + 5, record.find('\n', at + 5) - at - 5);
        }
        return ids;
    }
    // Waits until a record of the work folder names a submitted job; returns its id (empty after
    // the time limit).
    std::string waitForSubmittedJob(const std::string& workDir) const {
        for (int i = 0; i < 600; ++i) {
            std::error_code ec;
            for (const fs::directory_entry& run : fs::directory_iterator(folder_ / workDir / "runs", ec)) {
                const std::string record = zan::testing::readText(run.path() / "record.txt");
                const std::size_t at = record.find("msg submitted as Slurm job ");
                if (at != std::string::npos) return record.substr(at + 27, record.find('\n', at) - at - 27);
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        return {};
    }
    // Starts zanmatch on `control`, kills it with kill -9 once a member is queued, and runs it
    // again to its end (its output in `out`).
    void killMidStudyAndResume(const std::string& control, std::string& out) const {
        const pid_t pid = startZanmatch({control}, (folder_ / "first.log").string());
        ASSERT_FALSE(waitForSubmittedJob("s_hm").empty());
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        ASSERT_EQ(kill(pid, SIGKILL), 0);
        int status = 0;
        ASSERT_EQ(waitpid(pid, &status, 0), pid);
        ASSERT_EQ(zanmatch({control}, out), 0) << out;
    }
    static std::string jobState(const std::string& id) {
        const CommandOutput out = runCommand({"squeue", "-h", "-j", id, "-o", "%T"});
        return out.exitCode == 0 ? out.out.substr(0, out.out.find('\n')) : std::string();
    }
};

TEST_F(HmSlurm, AStudyThroughSlurmGivesTheAnswerOfThisMachine) {
    study("s.hmc", 0.5);
    std::string out;
    ASSERT_EQ(zanmatch({"s.hmc"}, out), 0) << out;
    EXPECT_NE(out.find("Slurm: the nodes write into "), std::string::npos) << out;
    EXPECT_NE(out.find(" squeue, "), std::string::npos) << out;
    expectSameAsLocal("s.hmc", "s_hm");
    // Every run folder names its own job.
    const std::map<std::string, std::string> ids = jobIds("s_hm");
    std::set<std::string> distinct;
    for (const auto& [run, id] : ids) distinct.insert(id);
    EXPECT_EQ(ids.size(), 19u);
    EXPECT_EQ(distinct.size(), ids.size());
    // A second zanmatch reuses every finished run: it submits only its work-folder check and the
    // rerun of the best case.
    ASSERT_EQ(zanmatch({"s.hmc"}, out), 0) << out;
    EXPECT_NE(out.find("Slurm: 2 sbatch,"), std::string::npos) << out;
}

// A member that ends between two polls is seen by the status its job script writes into the run
// folder: with a poll a minute apart the study's five sequential batches (work-folder check, prior,
// two assimilations, the best case's rerun) need no squeue call each, and the answer is the same.
TEST_F(HmSlurm, AMemberThatEndsIsSeenWithoutWaitingForThePoll) {
    study("s.hmc", 0.2, "*QUEUE SLURM *POLL 60 *RETRIES 3\n");
    std::string out;
    ASSERT_EQ(zanmatch({"s.hmc"}, out, 200), 0) << out;
    const std::size_t at = out.rfind("Slurm: ");
    ASSERT_NE(at, std::string::npos) << out;
    int sbatch = 0, squeue = -1;
    ASSERT_EQ(std::sscanf(out.c_str() + at, "Slurm: %d sbatch, %d squeue", &sbatch, &squeue), 2) << out;
    EXPECT_EQ(sbatch, 21) << out;
    EXPECT_LE(squeue, 2) << out;
    expectSameAsLocal("s.hmc", "s_hm");
}

TEST_F(HmSlurm, AMemberCancelledFromOutsideIsSubmittedAgain) {
    study("s.hmc", 3);
    const std::string log = (folder_ / "run.log").string();
    const pid_t pid = startZanmatch({"s.hmc"}, log);
    const std::string id = waitForSubmittedJob("s_hm");
    ASSERT_FALSE(id.empty());
    for (int i = 0; i < 300 && jobState(id) != "RUNNING"; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    ASSERT_EQ(runCommand({"scancel", id}).exitCode, 0);
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    const std::string out = zan::testing::readText(log);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << out;
    EXPECT_NE(out.find("Slurm job " + id + " CANCELLED"), std::string::npos) << out;
    EXPECT_NE(out.find(": submitted again (try 2 of 3)"), std::string::npos) << out;
    expectSameAsLocal("s.hmc", "s_hm");
}

TEST_F(HmSlurm, AFailingSbatchIsRetriedAndOneThatNeverWorksEndsTheStudy) {
    study("s.hmc", 0.2);
    // A wrapper that refuses its first two calls as a busy controller does, then runs the real
    // program; each call appends a line to `calls` (appends of parallel calls do not mix).
    auto failTwice = [&](const std::string& program, const std::string& calls) {
        wrapper(program,
                "echo x >> '" + calls + "'\nif [ \"$(wc -l < '" + calls + "')\" -le 2 ]; then\n  echo '" +
                    program +
                    ": error: Socket timed out on send/recv operation' >&2\n  exit 1\nfi\nexec /usr/bin/" +
                    program + " \"$@\"\n");
    };
    const std::string sbatchCalls = (folder_ / "sbatch-calls").string(),
                      squeueCalls = (folder_ / "squeue-calls").string();
    failTwice("sbatch", sbatchCalls);
    failTwice("squeue", squeueCalls);
    std::string out;
    ASSERT_EQ(zanmatch({"s.hmc"}, out), 0) << out;
    // 2 refusals, the work-folder check, 19 members and the best case's rerun.
    const std::string calls = zan::testing::readText(sbatchCalls);
    EXPECT_EQ(std::count(calls.begin(), calls.end(), '\n'), 23) << out;
    EXPECT_NE(out.find("Slurm: 23 sbatch, "), std::string::npos) << out;
    expectSameAsLocal("s.hmc", "s_hm");

    wrapper("sbatch",
            "echo 'sbatch: error: Batch job submission failed: Socket timed out on send/recv operation' "
            ">&2\nexit 1\n");
    EXPECT_EQ(zanmatch({"s.hmc", "--workdir", "broken"}, out), 2) << out;
    EXPECT_NE(
        out.find(
            "ERROR: *QUEUE SLURM: the check job could not be submitted: sbatch failed on each of 4 "
            "tries: sbatch: error: Batch job submission failed: Socket timed out on send/recv operation"),
        std::string::npos)
        << out;
}

TEST_F(HmSlurm, AZanmatchKilledMidStudyIsResumedWithoutSubmittingAMemberTwice) {
    study("s.hmc", 2);
    // Every submission is logged by its job script's path.
    const std::string submitted = (folder_ / "submitted").string();
    wrapper("sbatch", "for last in \"$@\"; do :; done\necho \"$last\" >> '" + submitted +
                          "'\nexec /usr/bin/sbatch \"$@\"\n");
    std::string out;
    killMidStudyAndResume("s.hmc", out);
    if (HasFatalFailure()) return;
    std::ifstream in(submitted);
    std::map<std::string, int> times;
    for (std::string line; std::getline(in, line);)
        if (line.find("queue-check") == std::string::npos) ++times[line];
    EXPECT_EQ(times.size(), 20u);  // 19 members and the best case's rerun
    for (const auto& [script, n] : times) EXPECT_EQ(n, 1) << script << " submitted " << n << " times";
    expectSameAsLocal("s.hmc", "s_hm");
}

// On a cluster with accounting (slurmdbd): a zanmatch killed with kill -9 while members run, then
// started again, leaves one job per member, and the job ids in the records are those sacct has.
TEST_F(HmSlurm, AResumedStudyOnAnAccountingClusterSubmitsEachMemberOnce) {
    const CommandOutput accounting = runCommand({"sacct", "-n", "-X", "-j", "1", "-o", "JobID"});
    ASSERT_EQ(accounting.exitCode, 0) << "a cluster without accounting: " << accounting.said();
    study("s.hmc", 2);
    std::string out;
    killMidStudyAndResume("s.hmc", out);
    if (HasFatalFailure()) return;
    std::map<std::string, std::string> recorded;  // job id -> run folder
    for (const auto& [run, id] : jobIds("s_hm")) recorded[id] = run;
    ASSERT_EQ(recorded.size(), 19u) << out;
    // The rerun of the best case is one job more, named in its own record.
    const std::string best = zan::testing::readText(folder_ / "s_hm" / "best" / "record.txt");
    const std::size_t at = best.find("\njob ");
    ASSERT_NE(at, std::string::npos) << best;
    recorded[best.substr(at + 5, best.find('\n', at + 5) - at - 5)] = "best";
    // The jobs of this study's members that the accounting holds: those run in the study's folder
    // (the work-folder checks run in folders of their own).
    std::map<std::string, std::string> accounted;  // job id -> its state
    for (int i = 0; i < 100; ++i) {
        const CommandOutput listed =
            runCommand({"sacct", "-n", "-P", "-X", "-S", "2020-01-01", "-o", "JobID,State,WorkDir"});
        ASSERT_EQ(listed.exitCode, 0) << listed.said();
        accounted.clear();
        std::istringstream lines(listed.out);
        for (std::string line; std::getline(lines, line);) {
            const std::size_t a = line.find('|'), b = line.find('|', a + 1);
            if (b != std::string::npos && line.substr(b + 1) == folder_.string())
                accounted[line.substr(0, a)] = line.substr(a + 1, b - a - 1);
        }
        bool settled = accounted.size() >= recorded.size();
        for (const auto& [id, state] : accounted) settled = settled && state == "COMPLETED";
        if (settled) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
    }
    // One job per member: every job of the accounting is a recorded one, and the other way round.
    for (const auto& [id, state] : accounted)
        EXPECT_EQ(recorded.count(id), 1u) << "job " << id << " (" << state << ") is in no record";
    for (const auto& [id, run] : recorded) {
        ASSERT_EQ(accounted.count(id), 1u) << run << ": job " << id << " is not in the accounting";
        EXPECT_EQ(accounted[id], "COMPLETED") << run;
    }
    expectSameAsLocal("s.hmc", "s_hm");
}

// A submit limit (QOS MaxSubmitJobs) is waited out, never counted as a failure: with no retries
// at all the study still runs.
TEST_F(HmSlurm, ASubmitLimitIsWaitedOut) {
    study("s.hmc", 0.2, "*QUEUE SLURM *POLL 0.3 *RETRIES 0\n");
    const std::string calls = (folder_ / "sbatch-calls").string();
    wrapper("sbatch",
            "echo x >> '" + calls + "'\nif [ \"$(wc -l < '" + calls +
                "')\" -le 3 ]; then\n  echo 'sbatch: error: QOSMaxSubmitJobPerUserLimit' >&2\n"
                "  echo 'sbatch: error: Batch job submission failed: Job violates accounting/QOS policy "
                "(job submit limit, user'\\''s size and/or time limits)' >&2\n  exit 1\nfi\n"
                "exec /usr/bin/sbatch \"$@\"\n");
    std::string out;
    ASSERT_EQ(zanmatch({"s.hmc"}, out), 0) << out;
    expectSameAsLocal("s.hmc", "s_hm");
}

// A controller that has forgotten a job (MinJobAge): the exit status in the run folder, or the
// accounting where the cluster has one, tells how it ended; a node failure found there is a
// member submitted again.
TEST_F(HmSlurm, AJobTheControllerForgotIsToldByTheRunFolderOrTheAccounting) {
    study("s.hmc", 0.2);
    wrapper(
        "scontrol",
        "if [ \"$1 $2\" = 'show job' ]; then\n  echo 'slurm_load_jobs error: Invalid job id specified' >&2\n"
        "  exit 1\nfi\nexec /usr/bin/scontrol \"$@\"\n");
    std::string out;
    ASSERT_EQ(zanmatch({"s.hmc"}, out), 0) << out;
    expectSameAsLocal("s.hmc", "s_hm");

    // sacct -n -P -X -j ID -o JobID,State,ExitCode: the second job it is asked about (a member; the
    // first is the work-folder check) failed with its node.
    const std::string calls = (folder_ / "sacct-calls").string();
    wrapper("sacct",
            "echo x >> '" + calls + "'\nif [ \"$(wc -l < '" + calls +
                "')\" -eq 2 ]; then echo \"$5|NODE_FAIL|0:0\"; else echo \"$5|COMPLETED|0:0\"; fi\n");
    ASSERT_EQ(zanmatch({"s.hmc", "--workdir", "accounted"}, out), 0) << out;
    EXPECT_NE(out.find("NODE_FAIL: submitted again (try 2 of 3)"), std::string::npos) << out;
    EXPECT_EQ(out.find(" 0 sacct"), std::string::npos) << out;
    for (const char* name : {"evaluations.csv", "parameters.csv", "best.dat"})
        EXPECT_EQ(zan::testing::readText(folder_ / "accounted" / name),
                  zan::testing::readText(folder_ / "local" / name))
            << name;
}

// Killed while sbatch was queueing a member (the answer had not come): the next zanmatch finds
// that job by its script instead of submitting the member again.
TEST_F(HmSlurm, AZanmatchKilledInsideSbatchTakesTheJobItQueued) {
    study("s.hmc", 0.5);
    const std::string submitted = (folder_ / "submitted").string(), marker = (folder_ / "hung").string();
    wrapper("sbatch", "for last in \"$@\"; do :; done\necho \"$last\" >> '" + submitted +
                          "'\n/usr/bin/sbatch \"$@\" || exit 1\ncase \"$last\" in */runs/R*)\n"
                          "  if [ ! -e '" +
                          marker + "' ]; then : > '" + marker + "'; sleep 20; fi ;;\nesac\n");
    const pid_t pid = startZanmatch({"s.hmc"}, (folder_ / "first.log").string());
    for (int i = 0; i < 600 && !fs::exists(marker); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    ASSERT_TRUE(fs::exists(marker));
    ASSERT_EQ(kill(pid, SIGKILL), 0);
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    EXPECT_NE(zan::testing::readText(folder_ / "s_hm" / "runs" / "R00001" / "record.txt")
                  .find("msg being submitted"),
              std::string::npos);
    std::string out;
    ASSERT_EQ(zanmatch({"s.hmc"}, out), 0) << out;
    std::ifstream in(submitted);
    std::map<std::string, int> times;
    for (std::string line; std::getline(in, line);)
        if (line.find("queue-check") == std::string::npos) ++times[line];
    EXPECT_EQ(times.size(), 20u);
    for (const auto& [script, n] : times) EXPECT_EQ(n, 1) << script << " submitted " << n << " times";
    expectSameAsLocal("s.hmc", "s_hm");
}

TEST_F(HmSlurm, AMemberOverItsTimeLimitIsRecordedAsOnThisMachine) {
    file("obs.csv", "TIME_DAYS,QO\n10,5\n20,5\n30,5\n");
    file("case.tpl", "MODE ok\nVALUE <<v>>\nSLEEP 30\n");
    file("t.hmc", "*TEMPLATE case.tpl\n*SIMULATOR '" + std::string(ZAN_FAKE_SIMULATOR) +
                      "'\n*PARAM v *RANGE 4 6\n*MATCH QO *SIGMA 0.2\n*OBSERVED obs.csv\n*TIMEOUT 2\n"
                      "*QUEUE SLURM *POLL 0.3\n*STAGE *BASE\n");
    std::string out;
    EXPECT_EQ(zanmatch({"t.hmc"}, out), 3) << out;
    const std::string slurm = zan::testing::readText(folder_ / "t_hm" / "runs" / "R00001" / "record.txt");
    EXPECT_EQ(zanmatch({"t.hmc", "--queue", "local", "--workdir", "local"}, out), 3) << out;
    const std::string local = zan::testing::readText(folder_ / "local" / "runs" / "R00001" / "record.txt");
    for (const char* line : {"status TIMEOUT\n", "msg time limit 2.000000 s\n"}) {
        EXPECT_NE(slurm.find(line), std::string::npos) << slurm;
        EXPECT_NE(local.find(line), std::string::npos) << local;
    }
    EXPECT_NE(slurm.find("\njob "), std::string::npos) << slurm;
}

// The scheduler's own limit (*TIME, whole minutes) ends a member that zanmatch lets run: TIMEOUT
// with that limit named.
TEST_F(HmSlurm, AMemberOverTheSchedulersTimeLimitIsATimeout) {
    file("obs.csv", "TIME_DAYS,QO\n10,5\n20,5\n30,5\n");
    file("case.tpl", "MODE ok\nVALUE <<v>>\nSLEEP 300\n");
    file("t.hmc", "*TEMPLATE case.tpl\n*SIMULATOR '" + std::string(ZAN_FAKE_SIMULATOR) +
                      "'\n*PARAM v *RANGE 4 6\n*MATCH QO *SIGMA 0.2\n*OBSERVED obs.csv\n"
                      "*QUEUE SLURM *POLL 1 *TIME 1\n*STAGE *BASE\n");
    std::string out;
    EXPECT_EQ(zanmatch({"t.hmc"}, out, 400), 3) << out;
    const std::string record = zan::testing::readText(folder_ / "t_hm" / "runs" / "R00001" / "record.txt");
    EXPECT_NE(record.find("status TIMEOUT\n"), std::string::npos) << record;
    EXPECT_NE(record.find(" TIMEOUT (sbatch --time=1)\n"), std::string::npos) << record;
}

}  // namespace slurm_cluster
}  // namespace zan::hm

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    if (!zan::hm::slurm_cluster::loadClusterEnvironment()) {
        const char* ci = std::getenv("CI");
        if (ci != nullptr && std::string(ci) == "true") {
            std::fprintf(stderr,
                         "no Slurm cluster (ZAN_SLURM_ENV): under CI=true the slurm tests must run\n");
            return 1;
        }
        std::printf("no Slurm cluster here (scripts/slurm-local.sh could not start one): skipped\n");
        return 77;
    }
    return RUN_ALL_TESTS();
}
