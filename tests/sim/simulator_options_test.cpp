/*
 * Checks how the options record takes its values from ZAN_ environment variables: defaults, number
 * parsing, clamping, the moment of reading and independence from the locale. Each test clears the
 * variables with a CleanEnvironment, sets its own, and only then constructs the record, because
 * construction is when the environment is read. The table test compares members of different types
 * as text, through the small Member readers.
 */
#include "sim/simulator_options.hpp"

#include <gtest/gtest.h>

#include <clocale>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

namespace {

using Options = zan::SimulatorOptions;

// A variable that a test sets but that is missing here would be neither cleared nor restored, so
// its value would leak into later rows.
const char* const kVariables[] = {"ZAN_WSWITCH", "ZAN_EARLYCUT", "ZAN_BT_MAX", "ZAN_BT_FACTOR",
                                  "ZAN_LIN_SCALE", "ZAN_LIN_EW", "ZAN_LIN_EW_MAX", "ZAN_LIN_EW_MIN",
                                  "ZAN_DT_ITS", "ZAN_DT_GROWD", "ZAN_DT_DECAYD", "ZAN_DT_CUT",
                                  "ZAN_DIRECT_BELOW", "ZAN_DUMP_LIN"};

// Unsets every variable the record reads and puts the caller's values back afterwards.
class CleanEnvironment {
public:
    CleanEnvironment() {
        for (const char* name : kVariables) {
            const char* v = std::getenv(name);
            // The text is copied before the unset, since getenv's pointer need not stay valid once
            // the environment changes. nullopt keeps "unset" apart from "set but empty", which the
            // record treats differently: ZAN_BT_MAX gives 4 when unset and 0 when empty.
            saved_.push_back(v ? std::optional<std::string>(v) : std::nullopt);
            ::unsetenv(name);
        }
    }
    ~CleanEnvironment() {
        for (std::size_t i = 0; i < saved_.size(); ++i) {
            // The last argument 1 overwrites, which is needed because the test may have left its
            // own value in place.
            if (saved_[i]) ::setenv(kVariables[i], saved_[i]->c_str(), 1);
            else ::unsetenv(kVariables[i]);
        }
    }

private:
    // Entry i belongs to kVariables[i].
    std::vector<std::optional<std::string>> saved_;
};

std::string text(std::int32_t v) { return std::to_string(v); }
std::string text(double v) {
    char buf[32];
    // 17 significant digits tell any two doubles apart, so equal text means equal value. That is
    // why 3.2 is expected as 3.2000000000000002, while 0.25, exact in binary, stays short.
    std::snprintf(buf, sizeof buf, "%.17g", v);
    return buf;
}

struct Member {
    const char* name;
    // A plain function pointer is enough because the lambdas stored here capture nothing.
    std::string (*read)(const Options&);
};

// The member's type picks the text overload; #m keeps its name for failure messages.
#define MEMBER(m) Member{#m, [](const Options& o) { return text(o.m); }}
const Member kWswitch = MEMBER(wswitch), kEarlycut = MEMBER(earlycut), kBtMax = MEMBER(btMax),
             kLinScale = MEMBER(linScale), kLinEw = MEMBER(linEw), kDtIts = MEMBER(dtIts),
             kDirectBelow = MEMBER(directBelow), kBtFactor = MEMBER(btFactor), kLinEwMax = MEMBER(linEwMax),
             kLinEwMin = MEMBER(linEwMin), kDtGrowd = MEMBER(dtGrowd), kDtDecayd = MEMBER(dtDecayd),
             kDtCut = MEMBER(dtCut), kDumpStep = MEMBER(dumpLinStep),
             kDumpIteration = MEMBER(dumpLinIteration);
#undef MEMBER
// Written out by hand because text has no overload for strings.
const Member kDumpPath{"dumpLinPath", [](const Options& o) { return o.dumpLinPath; }};

TEST(SimulatorOptionsRecord, DefaultsAndEnvironmentOverrides) {
    // Longer than the 1023 characters that the last row expects to be kept.
    const std::string longPath(1100, 'p');
    struct Row {
        const char* variable;
        std::optional<std::string> value;  // nothing: the variable is unset
        Member member;
        std::string expected;
    };
    // Rows repeat an input to check a different member of the same record. For "7;3,p" the step 7
    // is read, but the semicolon is no separator, so the iteration stays -1 and the path empty.
    const std::vector<Row> rows = {
        // Defaults with nothing set.
        {"ZAN_WSWITCH", std::nullopt, kWswitch, "-1"},
        {"ZAN_EARLYCUT", std::nullopt, kEarlycut, "0"},
        {"ZAN_BT_MAX", std::nullopt, kBtMax, "4"},
        {"ZAN_LIN_SCALE", std::nullopt, kLinScale, "-1"},
        {"ZAN_LIN_EW", std::nullopt, kLinEw, "0"},
        {"ZAN_DT_ITS", std::nullopt, kDtIts, "0"},
        {"ZAN_DIRECT_BELOW", std::nullopt, kDirectBelow, "2000"},
        {"ZAN_BT_FACTOR", std::nullopt, kBtFactor, "10"},
        {"ZAN_LIN_EW_MAX", std::nullopt, kLinEwMax, "0.01"},
        {"ZAN_LIN_EW_MIN", std::nullopt, kLinEwMin, "-1"},
        {"ZAN_DT_GROWD", std::nullopt, kDtGrowd, "3.2000000000000002"},
        {"ZAN_DT_DECAYD", std::nullopt, kDtDecayd, "1"},
        {"ZAN_DT_CUT", std::nullopt, kDtCut, "0.25"},
        {"ZAN_DUMP_LIN", std::nullopt, kDumpStep, "-1"},
        {"ZAN_DUMP_LIN", std::nullopt, kDumpIteration, "-1"},
        {"ZAN_DUMP_LIN", std::nullopt, kDumpPath, ""},
        // Integer members: the leading integer, 0 for text that is no number, saturated.
        {"ZAN_WSWITCH", "1", kWswitch, "1"},
        {"ZAN_WSWITCH", "  -2x", kWswitch, "-2"},
        {"ZAN_EARLYCUT", "5", kEarlycut, "5"},
        {"ZAN_BT_MAX", "7", kBtMax, "7"},
        {"ZAN_BT_MAX", "abc", kBtMax, "0"},
        {"ZAN_BT_MAX", "", kBtMax, "0"},
        {"ZAN_BT_MAX", "99999999999", kBtMax, "2147483647"},
        {"ZAN_LIN_SCALE", "0", kLinScale, "0"},
        {"ZAN_LIN_EW", "1", kLinEw, "1"},
        {"ZAN_DT_ITS", "8.9", kDtIts, "8"},
        {"ZAN_DIRECT_BELOW", "+500", kDirectBelow, "500"},
        // Real members: the leading number, 0 for text that is no number.
        {"ZAN_BT_FACTOR", "2.5", kBtFactor, "2.5"},
        {"ZAN_BT_FACTOR", "x2", kBtFactor, "0"},
        {"ZAN_LIN_EW_MAX", " 0.125e0s", kLinEwMax, "0.125"},
        {"ZAN_LIN_EW_MIN", "1e-4", kLinEwMin, "0.0001"},
        {"ZAN_DT_GROWD", "2", kDtGrowd, "2"},
        {"ZAN_DT_DECAYD", "0.5", kDtDecayd, "0.5"},
        // The cut factor is clamped to [0.05, 0.9].
        {"ZAN_DT_CUT", "0.01", kDtCut, "0.050000000000000003"},
        {"ZAN_DT_CUT", "0.95", kDtCut, "0.90000000000000002"},
        {"ZAN_DT_CUT", "1.5", kDtCut, "0.90000000000000002"},
        {"ZAN_DT_CUT", "0.5", kDtCut, "0.5"},
        {"ZAN_DT_CUT", "", kDtCut, "0.050000000000000003"},
        {"ZAN_DT_CUT", "abc", kDtCut, "0.050000000000000003"},
        {"ZAN_DT_CUT", "nan", kDtCut, "0.050000000000000003"},
        // The dump request: step, iteration and path; without a path nothing is dumped.
        {"ZAN_DUMP_LIN", "12,3,sys.txt", kDumpStep, "12"},
        {"ZAN_DUMP_LIN", "12,3,sys.txt", kDumpIteration, "3"},
        {"ZAN_DUMP_LIN", "12,3,sys.txt", kDumpPath, "sys.txt"},
        {"ZAN_DUMP_LIN", "12,3", kDumpStep, "12"},
        {"ZAN_DUMP_LIN", "12,3", kDumpIteration, "3"},
        {"ZAN_DUMP_LIN", "12,3", kDumpPath, ""},
        {"ZAN_DUMP_LIN", "12,3,", kDumpPath, ""},
        {"ZAN_DUMP_LIN", "7;3,p", kDumpStep, "7"},
        {"ZAN_DUMP_LIN", "7;3,p", kDumpIteration, "-1"},
        {"ZAN_DUMP_LIN", "7;3,p", kDumpPath, ""},
        {"ZAN_DUMP_LIN", "x,3,p", kDumpStep, "-1"},
        {"ZAN_DUMP_LIN", "x,3,p", kDumpPath, ""},
        {"ZAN_DUMP_LIN", " 4, 5, /tmp/a b", kDumpIteration, "5"},
        {"ZAN_DUMP_LIN", " 4, 5, /tmp/a b", kDumpPath, "/tmp/a"},
        {"ZAN_DUMP_LIN", "1,2," + longPath, kDumpPath, longPath.substr(0, 1023)},
    };
    for (const Row& row : rows) {
        // Built anew in each pass, so one row's setting is gone before the next begins.
        CleanEnvironment clean;
        // Tests presence, not content, so an empty string is still set.
        if (row.value) ::setenv(row.variable, row.value->c_str(), 1);
        const Options options;  // a fresh record reads the environment of this row
        EXPECT_EQ(row.member.read(options), row.expected)
            << row.variable << "=" << row.value.value_or("(unset)") << " -> " << row.member.name;
    }
}

TEST(SimulatorOptionsRecord, ReadsTheEnvironmentOnlyOnConstruction) {
    CleanEnvironment clean;
    ::setenv("ZAN_BT_MAX", "9", 1);
    const Options before;
    ::setenv("ZAN_BT_MAX", "2", 1);
    EXPECT_EQ(before.btMax, 9);
    // A value cached across records would give 9 here.
    EXPECT_EQ(Options{}.btMax, 2);
}

TEST(SimulatorOptionsRecord, RealsIgnoreTheUserLocale) {
    // A null locale only queries. The name is copied because later setlocale calls may overwrite
    // the returned buffer.
    const std::string previous = std::setlocale(LC_ALL, nullptr);
    // Takes the first locale that is installed; if none is, the test runs under the current one.
    for (const char* name : {"de_DE.UTF-8", "de_DE.utf8", "fr_FR.UTF-8", "nl_NL.UTF-8"})
        if (std::setlocale(LC_ALL, name)) break;
    CleanEnvironment clean;
    ::setenv("ZAN_DT_GROWD", "2.5", 1);
    ::setenv("ZAN_DT_CUT", "0,5", 1);  // a decimal comma is not read as one
    const Options options;
    // Restored after the record is built but before the checks, so failures print under the old
    // locale.
    std::setlocale(LC_ALL, previous.c_str());
    // Parsing with a decimal-comma locale would stop at the point and give 2.
    EXPECT_EQ(options.dtGrowd, 2.5);
    // Reading stops at the comma, giving 0, which the clamp raises to 0.05; a comma taken as
    // decimal would give 0.5.
    EXPECT_EQ(options.dtCut, 0.05);
}

}  // namespace
