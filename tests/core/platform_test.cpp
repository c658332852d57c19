#include "core/platform.hpp"

#include <gtest/gtest.h>
#include <sched.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <clocale>
#include <cmath>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "support/run_program.hpp"

namespace {

// Switches the process to a locale with a decimal comma when one is installed.
struct CommaLocale {
    std::string previous = std::setlocale(LC_ALL, nullptr);
    bool active = false;
    CommaLocale() {
        for (const char* name : {"de_DE.UTF-8", "de_DE.utf8", "fr_FR.UTF-8", "nl_NL.UTF-8"})
            if (std::setlocale(LC_ALL, name)) {
                active = true;
                break;
            }
    }
    ~CommaLocale() { std::setlocale(LC_ALL, previous.c_str()); }
};

TEST(Platform, ParseAndFormatIgnoreTheUserLocale) {
    CommaLocale comma;
    double v = 0;
    EXPECT_EQ(zan::platform::parseDoubleClassic("0.25", v), 4u);
    EXPECT_DOUBLE_EQ(v, 0.25);
    // A decimal comma is never read as one: only "0" is consumed.
    EXPECT_EQ(zan::platform::parseDoubleClassic("0,25", v), 1u);
    EXPECT_DOUBLE_EQ(v, 0.0);
    EXPECT_EQ(zan::platform::formatDouble(0.25, "%.10g"), "0.25");
    EXPECT_EQ(zan::platform::formatDouble(1234567.125, "%.12g"), "1234567.125");
}

// Every word reads as the C library's strtod reads it in the classic locale: the same characters
// consumed and the same value, bit for bit (whole numbers, prefixes of other text, what only strtod
// takes, values at the ends of the range, hard-to-round decimals).
TEST(Platform, ParseReadsEveryWordAsStrtodDoes) {
    const std::vector<std::string> words = {"0.25",
                                            "1e5",
                                            "1.0E+03",
                                            "-7.5d0",
                                            "2.",
                                            ".5",
                                            "-0",
                                            "0.1",
                                            "+2",
                                            " 3",
                                            "0x1p4",
                                            "12abc",
                                            "1e400",
                                            "-1e400",
                                            "1e-320",
                                            "4.9e-324",
                                            "2.2250738585072011e-308",
                                            "1.7976931348623157e308",
                                            "inf",
                                            "-Infinity",
                                            "nan",
                                            "9007199254740993",
                                            "0.3000000000000000166533453693773481063544750213623046875",
                                            "1/",
                                            "*",
                                            "",
                                            "-",
                                            "e5",
                                            "3*0.2"};
    for (const std::string& word : words) {
        SCOPED_TRACE("word \"" + word + "\"");
        double value = 12345.0;
        const std::size_t used = zan::platform::parseDoubleClassic(word, value);
        char* end = nullptr;
        const double expected = std::strtod(word.c_str(), &end);
        ASSERT_EQ(used, static_cast<std::size_t>(end - word.c_str()));
        if (used == 0) continue;
        if (std::isnan(expected)) {
            EXPECT_TRUE(std::isnan(value));
        } else {
            EXPECT_EQ(std::memcmp(&value, &expected, sizeof value), 0) << value << " against " << expected;
        }
    }
}

TEST(Platform, EnvironmentRoundTrip) {
    zan::platform::setEnvironment("ZAN_TEST_PLATFORM_VAR", "abc");
    ASSERT_TRUE(zan::platform::environment("ZAN_TEST_PLATFORM_VAR").has_value());
    EXPECT_EQ(*zan::platform::environment("ZAN_TEST_PLATFORM_VAR"), "abc");
    EXPECT_FALSE(zan::platform::environment("ZAN_TEST_PLATFORM_UNSET_VAR").has_value());
}

TEST(Platform, ProgramFolderHoldsTheTestProgram) {
    const auto folder = zan::platform::programFolder();
    ASSERT_FALSE(folder.empty());
    EXPECT_TRUE(std::filesystem::exists(folder / "core_tests"));
}

TEST(Platform, LoadAndProcessorsAreReadFromTheSystem) {
    const std::optional<double> load = zan::platform::loadAverage();
    ASSERT_TRUE(load.has_value());  // Linux always keeps a load average
    EXPECT_GE(*load, 0.0);
    const int processors = zan::platform::availableProcessors();
    EXPECT_GE(processors, 1);
    EXPECT_LE(processors,
              static_cast<int>(std::thread::hardware_concurrency() > 0 ? std::thread::hardware_concurrency()
                                                                       : processors));
}

TEST(Platform, IdleProcessorsAreTheIdleSharesOfTheProcessorsOfTheSet) {
    // cpu0 idle throughout, cpu1 busy, cpu2 half idle (idle and I/O wait), cpu3 has no counters
    // after; guest time (ninth field) is already counted in user time.
    const std::string before =
        "cpu  400 0 100 900 0 0 0 0 0 0\n"
        "cpu0 0 0 0 1000 0 0 0 0 0 0\n"
        "cpu1 100 0 100 0 0 0 0 0 0 0\n"
        "cpu2 50 0 0 50 0 0 0 0 0 0\n"
        "cpu3 1 2 3 4\n"
        "intr 12345 0 0\n";
    const std::string after =
        "cpu  999 0 100 999 0 0 0 0 0 0\n"
        "cpu0 0 0 0 1010 0 0 0 0 0 0\n"
        "cpu1 108 0 102 0 0 0 0 0 5 0\n"
        "cpu2 55 0 0 53 2 0 0 0 0 0\n"
        "intr 12399 0 0\n";
    struct Case {
        std::vector<int> processors;
        std::optional<double> idle;
    };
    const std::vector<Case> cases = {
        {{0}, 1.0},          {{1}, 0.0},         {{2}, 0.5}, {{0, 1, 2}, 1.5}, {{0, 3}, std::nullopt},
        {{7}, std::nullopt}, {{}, std::nullopt},
    };
    for (const Case& c : cases) {
        const std::optional<double> idle = zan::platform::idleProcessorsBetween(before, after, c.processors);
        ASSERT_EQ(idle.has_value(), c.idle.has_value()) << c.processors.size();
        if (idle) {
            EXPECT_NEAR(*idle, *c.idle, 1e-12);
        }
    }
    // No time passed, or a counter went back: nothing to read.
    EXPECT_FALSE(zan::platform::idleProcessorsBetween(before, before, {0}).has_value());
    EXPECT_FALSE(zan::platform::idleProcessorsBetween(after, before, {0}).has_value());
    // Unreadable lines are left out, not misread.
    EXPECT_FALSE(zan::platform::idleProcessorsBetween("cpu0 x y z\ncpux 1 2 3 4\n", "cpu0 1 2 3 4\n", {0})
                     .has_value());

    // Measured on this machine: between none and all of the processors of the set. A short span can
    // leave a processor's counters unchanged (or its idle time going back, as Linux may report), which
    // gives no reading; some of a few tries must give one.
    std::optional<double> measured;
    for (int attempt = 0; attempt < 5 && !measured; ++attempt) measured = zan::platform::idleProcessors(50);
    ASSERT_TRUE(measured.has_value());  // Linux keeps /proc/stat
    EXPECT_GE(*measured, 0.0);
    EXPECT_LE(*measured, static_cast<double>(zan::platform::availableProcessors()) + 1e-9);
    EXPECT_EQ(zan::platform::affinityProcessors().size(),
              static_cast<std::size_t>(zan::platform::availableProcessors()));
}

// Run in a child of the test below, started with OMP_PROC_BIND set: the runtime has pinned this
// thread to its first place, yet the processors counted and handed to children are the whole set.
TEST(PlatformBoundChild, ProcessorsAndChildrenSpanAllPlaces) {
    const std::optional<std::string> expected = zan::platform::environment("ZAN_TEST_BOUND_PROCESSORS");
    if (!expected) GTEST_SKIP() << "runs only as the child of PlatformChildren";
    const int whole = std::atoi(expected->c_str());
    cpu_set_t own;
    ASSERT_EQ(::sched_getaffinity(0, sizeof own, &own), 0);
    ASSERT_EQ(CPU_COUNT(&own), 1) << "the runtime did not pin the starting thread";
    EXPECT_EQ(zan::platform::availableProcessors(), whole);
    EXPECT_EQ(static_cast<int>(zan::platform::affinityProcessors().size()), whole);
    const zan::platform::ChildAffinity affinity;
    EXPECT_TRUE(affinity.widens());
    const pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        affinity.apply();
        cpu_set_t set;
        const bool ok = ::sched_getaffinity(0, sizeof set, &set) == 0 && CPU_COUNT(&set) == whole;
        ::_exit(ok ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the child's affinity is not the whole set";

    // posix_spawn hands its child the calling thread's set: within the scope that is the whole set,
    // and after it this thread is pinned as before.
    pid_t spawned = 0;
    std::vector<char*> argv = {const_cast<char*>("sleep"), const_cast<char*>("30"), nullptr};
    {
        const zan::platform::ChildAffinityScope scope;
        ASSERT_EQ(::posix_spawnp(&spawned, "sleep", nullptr, nullptr, argv.data(), environ), 0);
    }
    cpu_set_t childSet, after;
    const bool read = ::sched_getaffinity(spawned, sizeof childSet, &childSet) == 0;
    ::kill(spawned, SIGKILL);
    ASSERT_EQ(::waitpid(spawned, &status, 0), spawned);
    ASSERT_TRUE(read);
    EXPECT_EQ(CPU_COUNT(&childSet), whole) << "the spawned program inherited the pin";
    ASSERT_EQ(::sched_getaffinity(0, sizeof after, &after), 0);
    EXPECT_TRUE(CPU_EQUAL(&after, &own)) << "the scope did not give the thread its own set back";
}

// With OMP_PROC_BIND the runtime pins the starting thread as it loads; a program started from it
// used to inherit the pin and run its whole team on one processor.
using PlatformChildren = zan::testing::ScratchFolderTest;

TEST_F(PlatformChildren, ChildrenOfABoundTeamGetEveryPlace) {
    cpu_set_t own;
    ASSERT_EQ(::sched_getaffinity(0, sizeof own, &own), 0);
    const int whole = CPU_COUNT(&own);
    if (whole < 2) GTEST_SKIP() << "one processor: nothing to pin";
    if (zan::platform::environment("OMP_PROC_BIND") || zan::platform::environment("OMP_PLACES"))
        GTEST_SKIP() << "this process is bound already";
    const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe");
    // The child reads the settings as its runtime loads; this process's runtime has loaded already.
    zan::platform::setEnvironment("OMP_PROC_BIND", "close");
    zan::platform::setEnvironment("ZAN_TEST_BOUND_PROCESSORS", std::to_string(whole));
    const auto r = zan::testing::runProgram(self.string(), {"--gtest_filter=PlatformBoundChild.*"}, folder_);
    ::unsetenv("OMP_PROC_BIND");
    ::unsetenv("ZAN_TEST_BOUND_PROCESSORS");
    EXPECT_EQ(r.exitCode, 0) << r.out << r.err;
    EXPECT_NE(r.out.find("[  PASSED  ] 1 test"), std::string::npos) << r.out;
}

}  // namespace
