#include "core/platform.hpp"

#include <gtest/gtest.h>

#include <clocale>
#include <cstdlib>
#include <optional>
#include <thread>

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

}  // namespace
