// The Slurm queue's texts without a cluster: the job script's quoting (run by the shell), and the
// answers of sbatch, squeue, scontrol and sacct read back.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "hm/process.hpp"
#include "hm/slurm.hpp"
#include "support/scratch_folder.hpp"

namespace zan::hm {
namespace slurm_texts {
namespace fs = std::filesystem;

// Feeds fixed texts to the Slurm parsers and compares the job script and sbatch command with
// expected words, without starting a Slurm command. The script test needs the scratch folder: an
// argument list passes through memberJobScript into a file, /bin/sh runs it, and the outcome is
// read from the captured output and the exit file. The HmSlurmAnswers tests work on strings alone.
// There an unreadable answer must come back as a plain value, such as an empty id, a duration of
// -1 or found == false.
class HmSlurmTexts : public zan::testing::ScratchFolderTest {};

// Study values reach the member word for word: the shell expands, splits and runs none of them.
TEST_F(HmSlurmTexts, TheJobScriptPassesEveryWordVerbatim) {
    // Each word would change in its own way if left bare: the empty one would vanish, `*` would
    // become file names, `a;b|c&d` would start other commands, and the one with a line break would
    // be split.
    const std::vector<std::string> words = {"plain",   "two words", "it's",        "$HOME",     "`id`",
                                            "$(id)",   "a;b|c&d",   "*",           "",          "new\nline",
                                            "\\'\\\"", "-n",        "#SBATCH --x", "tab\there", "~"};
    // printf repeats its format until the arguments run out, so every word gets its own pair of
    // brackets. An empty word shows as [], and a word split in two would show as two pairs.
    std::vector<std::string> args = {"/usr/bin/printf", "[%s]\\n"};
    args.insert(args.end(), words.begin(), words.end());
    // The folder name holds a quote, spaces and a dollar sign, so the working folder and the exit
    // path need quoting as much as the arguments do.
    const std::string odd = (folder_ / "it's a $dir").string();
    fs::create_directories(odd);
    const std::string exitPath = (fs::path(odd) / "job.exit").string();
    file("job.sh", memberJobScript(args, odd, exitPath));
    const ProcessResult run =
        runProcess({"/bin/sh", (folder_ / "job.sh").string()}, "", (folder_ / "out.txt").string(), 30);
    ASSERT_EQ(run.exitCode, 0);
    std::string expected;
    for (const std::string& w : words) expected += "[" + w + "]\n";
    EXPECT_EQ(zan::testing::readText(folder_ / "out.txt"), expected);
    EXPECT_EQ(zan::testing::readText(exitPath), "0\n");
    EXPECT_FALSE(fs::exists(exitPath + ".part"));

    // The member's own exit status is what the run folder keeps.
    file("fail.sh", memberJobScript({"/bin/sh", "-c", "exit 7"}, odd, exitPath));
    // Here job.exit still holds 0 from the first script; the new status must replace it, not be
    // added to it.
    EXPECT_EQ(runProcess({"/bin/sh", (folder_ / "fail.sh").string()}, "", (folder_ / "o2.txt").string(), 30)
                  .exitCode,
              7);
    EXPECT_EQ(zan::testing::readText(exitPath), "7\n");
    // A single quote cannot stand inside single quotes, so the text is closed, an escaped quote is
    // added, and the quoting opens again.
    EXPECT_EQ(shellQuote("it's"), "'it'\\''s'");
}

TEST(HmSlurmAnswers, SubmittedJobIdsAndDurations) {
    // An id counts when it is all digits up to the line end or a semicolon. A sentence, trailing
    // letters or a number too long for 64 bits give an empty id.
    const std::vector<std::pair<std::string, std::string>> ids = {
        {"123\n", "123"}, {"77;cluster\n", "77"},           {"", ""}, {"Submitted batch job 5\n", ""},
        {"12a\n", ""},    {"99999999999999999999999\n", ""}};
    for (const auto& [text, id] : ids) EXPECT_EQ(parseSubmittedJobId(text), id) << text;
    // Without a day part two fields are minutes and seconds, so 12:34 is 754. After a day part the
    // first field is hours, so 1-02 is 86400 + 7200 = 93600.
    const std::vector<std::pair<std::string, double>> durations = {
        {"0:00", 0},     {"0:07", 7},     {"12:34", 754}, {"1:02:03", 3723}, {"2-01:00:00", 176400},
        {"1-02", 93600}, {"INVALID", -1}, {"", -1},       {"1:2:3:4", -1},   {"-5", -1}};
    for (const auto& [text, seconds] : durations) EXPECT_EQ(parseSlurmDuration(text), seconds) << text;
    // Seconds become whole minutes, rounded up: 61 s must give 2, or the job would lose its last
    // second.
    EXPECT_EQ(slurmTimeLimit(2), "1");
    EXPECT_EQ(slurmTimeLimit(60), "1");
    EXPECT_EQ(slurmTimeLimit(61), "2");
    // A run of unusable characters becomes one underscore. The closing bracket gives one and the
    // _R suffix brings another, hence the two before R00012.
    EXPECT_EQ(memberJobName("History match: SPE1 (base)", 12), "History_match_SPE1_base__R00012");
    EXPECT_EQ(memberJobName("", 3), "zanmatch_R00003");
    EXPECT_EQ(slurmJobName("  spe1 (copy)"), "spe1_copy_");
    EXPECT_EQ(slurmJobName("***"), "");
}

// The queue's items go to sbatch as options of their own, each one word however it reads; *TIME
// comes before the limit of the run, and the script is always the last word.
TEST(HmSlurmAnswers, SbatchCommandOfOneJob) {
    QueueSettings queue;
    // A limit of 0 and empty queue fields add no option at all, so the script follows directly
    // after the eight fixed words.
    const std::vector<std::string> bare =
        sbatchCommand(queue, "case", "/r/case.log", "/r", 2, 0, "/r/job.sh");
    EXPECT_EQ(bare, (std::vector<std::string>{"sbatch", "--parsable", "--job-name=case",
                                              "--output=/r/case.log", "--error=/r/case.log", "--chdir=/r",
                                              "--ntasks=1", "--cpus-per-task=2", "/r/job.sh"}));
    EXPECT_EQ(sbatchCommand(queue, "c", "l", "w", 1, 61, "s")[8], "--time=2");
    queue.partition = "big iron";
    queue.account = "geo;rm -rf";
    queue.time = "1:00:00";
    queue.memory = "4G";
    queue.sbatchArgs = {"--qos=low", "--constraint=intel avx2", "s"};
    const std::vector<std::string> full = sbatchCommand(queue, "c", "l", "w", 1, 61, "/r/job.sh");
    // Skips the eight fixed words. The queue's own time displaces the 61 s limit, so no second
    // --time appears.
    const std::vector<std::string> tail(full.begin() + 8, full.end());
    EXPECT_EQ(tail, (std::vector<std::string>{"--time=1:00:00", "--partition=big iron",
                                              "--account=geo;rm -rf", "--mem=4G", "--qos=low",
                                              "--constraint=intel avx2", "s", "/r/job.sh"}));
}

TEST(HmSlurmAnswers, SqueueLines) {
    const auto jobs = parseSqueue(
        "12|RUNNING|1:05|None\n13|PENDING|0:00|(Resources)\nbroken line\n14|COMPLETING|10:00|reason | with "
        "bar\n"
        "|RUNNING|0:01|x\n");
    // Of five lines, the one without bars and the one with an empty id are dropped.
    ASSERT_EQ(jobs.size(), 3u);
    EXPECT_EQ(jobs.at("12").state, "RUNNING");
    EXPECT_EQ(jobs.at("12").elapsed, 65);
    EXPECT_EQ(jobs.at("12").elapsedText, "1:05");
    // A day and more keeps squeue's own text.
    EXPECT_EQ(parseSqueue("15|RUNNING|1-02:03:04|None\n").at("15").elapsedText, "1-02:03:04");
    EXPECT_EQ(jobs.at("13").reason, "(Resources)");
    // The first three bars separate fields; later ones belong to the reason.
    EXPECT_EQ(jobs.at("14").reason, "reason | with bar");
    EXPECT_TRUE(parseSqueue("").empty());
}

TEST(HmSlurmAnswers, FinishedJobsFromScontrolAndSacct) {
    const std::string scontrol =
        "JobId=41 JobName=s_R00002\n   UserId=root(0) GroupId=root(0)\n"
        "   JobState=TIMEOUT Reason=TimeLimit Dependency=(null)\n   Requeue=1 Restarts=0 BatchFlag=1 "
        "ExitCode=0:15\n";
    const FinishedJob a = parseScontrolJob(scontrol);
    EXPECT_TRUE(a.found);
    EXPECT_EQ(a.state, "TIMEOUT");
    EXPECT_EQ(a.reason, "TimeLimit");
    // ExitCode is status:signal. A timed-out job can show status 0, so the state and signal matter
    // too.
    EXPECT_EQ(a.exitCode, 0);
    EXPECT_EQ(a.signal, 15);
    EXPECT_FALSE(parseScontrolJob("slurm_load_jobs error: Invalid job id specified\n").found);
    const FinishedJob b =
        parseScontrolJob("JobId=7 JobName=x\n JobState=FAILED Reason=NonZeroExitCode ExitCode=3:0\n");
    EXPECT_EQ(b.state, "FAILED");
    EXPECT_EQ(b.exitCode, 3);

    const std::string sacct = "40|COMPLETED|0:0\n41|CANCELLED by 0|0:15\n42|OUT_OF_MEMORY|0:125\n";
    const FinishedJob c = parseSacct(sacct, "41");
    EXPECT_TRUE(c.found);
    // The words after the state, here "by 0", are cut off.
    EXPECT_EQ(c.state, "CANCELLED");
    EXPECT_EQ(c.signal, 15);
    EXPECT_EQ(parseSacct(sacct, "42").state, "OUT_OF_MEMORY");
    // Ids must match whole: 4 is a prefix of all three ids listed but is none of them.
    EXPECT_FALSE(parseSacct(sacct, "4").found);
    EXPECT_FALSE(parseSacct("", "40").found);
}

}  // namespace slurm_texts
}  // namespace zan::hm
