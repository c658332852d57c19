#include "core/profile.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "support/error_of.hpp"

namespace {

// The table is process-wide and never cleared, so every test uses names of its own and looks only
// at the entries whose names start with its prefix.
std::vector<zan::ProfileEntry> entriesWithPrefix(const std::string& prefix) {
    std::vector<zan::ProfileEntry> out;
    for (auto& e : zan::profileEntries())
        if (e.name.rfind(prefix, 0) == 0) out.push_back(e);
    return out;
}

TEST(Profile, FormatsOneLinePerEntry) {
    struct Case {
        zan::ProfileEntry entry;
        std::string line;
    };
    const std::vector<Case> cases = {
        {{"assemble", 12.3456, 40},
         "  assemble                         12.346 s        40 calls   308.640 ms/call\n"},
        // No calls: the time per call divides by 1, not by 0.
        {{"amg.apply", 0.5, 0},
         "  amg.apply                         0.500 s         0 calls   500.000 ms/call\n"},
        // A name longer than the column widens its line instead of being cut.
        {{"a.section.name.of.thirty.chars", 1234567.0, 123456789},
         "  a.section.name.of.thirty.chars 1234567.000 s  123456789 calls    10.000 ms/call\n"},
    };
    std::string all;
    for (const Case& c : cases) {
        EXPECT_EQ(zan::formatProfileLines({c.entry}), c.line) << c.entry.name;
        all += c.line;
    }
    std::vector<zan::ProfileEntry> entries;
    for (const Case& c : cases) entries.push_back(c.entry);
    EXPECT_EQ(zan::formatProfileLines(entries), all);
    EXPECT_EQ(zan::formatProfileLines({}), "");
}

TEST(Profile, AddsSecondsAndCallsFromManyThreads) {
    constexpr int kSamples = 4000;
    // 0.25 s sums exactly in double, so the totals must match to the last bit whatever the order.
#pragma omp parallel for num_threads(8) schedule(static, 1)
    for (int i = 0; i < kSamples; ++i) {
        zan::addProfileTime(i % 2 == 0 ? "ptest.many.even" : "ptest.many.odd", 0.25);
        zan::ProfileTimer timer("ptest.many.timer");
    }
    const auto entries = entriesWithPrefix("ptest.many.");
    ASSERT_EQ(entries.size(), 3u);
    EXPECT_EQ(entries[0].name, "ptest.many.even");
    EXPECT_EQ(entries[0].calls, kSamples / 2);
    EXPECT_EQ(entries[0].seconds, 0.25 * kSamples / 2);
    EXPECT_EQ(entries[1].name, "ptest.many.odd");
    EXPECT_EQ(entries[1].calls, kSamples / 2);
    EXPECT_EQ(entries[1].seconds, 0.25 * kSamples / 2);
    EXPECT_EQ(entries[2].name, "ptest.many.timer");
    EXPECT_EQ(entries[2].calls, kSamples);
    EXPECT_GE(entries[2].seconds, 0.0);
}

TEST(Profile, TimerCountsItsScopeInSeconds) {
    const auto outerStart = std::chrono::steady_clock::now();
    {
        zan::ProfileTimer timer("ptest.scope");
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    const double outer = std::chrono::duration<double>(std::chrono::steady_clock::now() - outerStart).count();
    const auto entries = entriesWithPrefix("ptest.scope");
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].calls, 1);
    // The sleep lasts at least 5 ms and the timed scope lies inside the outer measurement.
    EXPECT_GE(entries[0].seconds, 0.005);
    EXPECT_LE(entries[0].seconds, outer);
}

TEST(Profile, ReportListsNamesInByteOrder) {
    const char* names[] = {"ptest.order.assemble", "ptest.order.cpr.amg_setup", "ptest.order.amg.apply",
                           "ptest.order.cpr.amgT_setup", "ptest.order.assemble"};
    for (const char* name : names) zan::addProfileTime(name, 0.125);
    const auto entries = entriesWithPrefix("ptest.order.");
    const std::string expected =
        "  ptest.order.amg.apply             0.125 s         1 calls   125.000 ms/call\n"
        "  ptest.order.assemble              0.250 s         2 calls   125.000 ms/call\n"
        "  ptest.order.cpr.amgT_setup        0.125 s         1 calls   125.000 ms/call\n"
        "  ptest.order.cpr.amg_setup         0.125 s         1 calls   125.000 ms/call\n";
    EXPECT_EQ(zan::formatProfileLines(entries), expected);

    const std::string report = zan::profileReport();
    EXPECT_EQ(report.rfind("---- profile ----\n", 0), 0u);
    EXPECT_NE(report.find(expected), std::string::npos);
}

TEST(Profile, RefusesANullName) {
    using zan::testing::errorOf;
    EXPECT_EQ(errorOf([] { zan::ProfileTimer timer(nullptr); }), "ProfileTimer: null section name");
    EXPECT_EQ(errorOf([] { zan::addProfileTime(nullptr, 1.0); }), "ProfileTimer: null section name");
}

}  // namespace
