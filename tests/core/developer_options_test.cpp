// The developer-options record: every switch's parse rule on good, malformed and boundary texts,
// one look-up per variable, the lines printed under --verbose and the real environment look-up.
#include "core/developer_options.hpp"

#include <gtest/gtest.h>

#include <clocale>
#include <cstdlib>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "core/platform.hpp"

namespace {

using zan::DeveloperOptions;

// A fake environment that counts the look-ups of each name.
struct FakeEnvironment {
    // A name missing from this map is unset, while a name mapped to an empty text is set. The
    // presence switches depend on that difference.
    std::map<std::string, std::string> values;
    // Counts add up over repeated calls of read() on the same object, so a test of exact counts
    // needs a fresh environment.
    std::map<std::string, int> lookups;

    // Passes the reader a look-up function in place of the process environment, so tests can run
    // with any combination of variables without touching global state. The function captures this
    // object by pointer, so the object has to live through the call.
    DeveloperOptions read() {
        return zan::readDeveloperOptions([this](const std::string& name) -> std::optional<std::string> {
            // Counted before the search, so that asking for an unset variable is recorded too.
            ++lookups[name];
            // find() is used because operator[] would insert the name with an empty text and
            // thereby turn an unset variable into a set one.
            const auto it = values.find(name);
            if (it == values.end()) return std::nullopt;
            return it->second;
        });
    }
};

// The text overloads turn each member type used in the tables into a string, so that rows for
// integers, reals, flags, lists and paths share one layout and one comparison. The member's own
// type selects the overload.
std::string text(std::int32_t v) {
    return std::to_string(v);
}
std::string text(std::uint64_t v) {
    return std::to_string(v);
}
// Without this overload a bool would be converted to a number, and the rows expect "true" and
// "false".
std::string text(bool v) {
    return v ? "true" : "false";
}
// Seventeen significant digits are enough to tell any two different doubles apart, so comparing
// the texts is as strict as comparing the numbers. The price is that 0.9 has to be written as
// 0.90000000000000002 in the tables.
std::string text(double v) {
    // The longest output has a sign, 17 digits, a point and a five-character exponent, 24
    // characters in all, so 32 bytes leave room for the terminator.
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.17g", v);
    return buf;
}
std::string text(const std::string& v) {
    return v;
}
// Joins with single spaces and none at the ends: {3, 17, 40} becomes "3 17 40", and an empty list
// becomes an empty text.
std::string text(const std::vector<std::int32_t>& v) {
    std::string out;
    for (const std::int32_t c : v) out += (out.empty() ? "" : " ") + std::to_string(c);
    return out;
}

// Pairs a printable name with a function that fetches one member as text. A plain function pointer
// is enough because the lambdas stored here capture nothing, which keeps the rows cheap to copy.
struct Member {
    const char* name;
    std::string (*read)(const DeveloperOptions&);
};

// The argument is used twice, once as text and once as the member access, so the name in a failure
// message cannot drift from the member that was read. MEMBER(simulator.btMax) is named
// "simulator.btMax" and reads o.simulator.btMax.
#define MEMBER(m)                                               \
    Member {                                                    \
#m, [](const DeveloperOptions& o) { return text(o.m); } \
    }
// Handles for the members the time-stepping table checks. Three of them, the dump step, iteration
// and path, are filled from a single variable.
const Member kWswitch = MEMBER(simulator.wswitch), kEarlycut = MEMBER(simulator.earlycut),
             kBtMax = MEMBER(simulator.btMax), kLinScale = MEMBER(simulator.linScale),
             kLinEw = MEMBER(simulator.linEw), kDtIts = MEMBER(simulator.dtIts),
             kDirectBelow = MEMBER(simulator.directBelow), kBtFactor = MEMBER(simulator.btFactor),
             kLinEwMax = MEMBER(simulator.linEwMax), kLinEwMin = MEMBER(simulator.linEwMin),
             kDtGrowd = MEMBER(simulator.dtGrowd), kDtDecayd = MEMBER(simulator.dtDecayd),
             kDtCut = MEMBER(simulator.dtCut), kDumpStep = MEMBER(simulator.dumpLinStep),
             kDumpIteration = MEMBER(simulator.dumpLinIteration), kDumpPath = MEMBER(simulator.dumpLinPath);
// Handles for the linear solver record. The weights text and the weightsChosen flag come from the
// same variable: the flag tells an empty setting from a missing one.
const Member kWeights = MEMBER(linear.weights), kWeightsChosen = MEMBER(linear.weightsChosen),
             kIlu0 = MEMBER(linear.ilu0), kJacobi = MEMBER(linear.jacobi), kLinTol = MEMBER(linear.tolerance),
             kReuse = MEMBER(linear.reuseIterations), kPtol = MEMBER(linear.pressureTolerance),
             kMaxit = MEMBER(linear.maxIterations), kRestart = MEMBER(linear.restart),
             kThermal = MEMBER(linear.thermalSwitch), kInexact = MEMBER(linear.inexactTolerance),
             kDirectMax = MEMBER(linear.directMax);
// Reads through the method instead of a stored member, so the rows see the threshold after
// unusable values have been replaced by the fallback.
const Member kStrength{"linear.strengthInUse()",
                       [](const DeveloperOptions& o) { return text(o.linear.strengthInUse()); }};
// Handles for the remaining groups, from model to view. ZAN_FDJAC alone fills four of them: the
// set flag, step, iteration and cell count.
const Member kDumpCell = MEMBER(model.dumpCell), kNoFreeze = MEMBER(model.noFreeze),
             kHeadAvg = MEMBER(model.wellHeadAverage), kCellGas = MEMBER(model.injectCellGasDensity),
             kInjEnergy = MEMBER(model.injectionEnergyAtStream), kGroupDebug = MEMBER(wells.groupDebug),
             kNoXflow = MEMBER(wells.noCrossflow), kChemTrace = MEMBER(chemistry.trace),
             kChemDebug = MEMBER(chemistry.debug), kNoChop = MEMBER(driver.noChop),
             kNcLag = MEMBER(driver.lagCapillaryNumber), kSaltFree = MEMBER(driver.saltFreeVapour),
             kRelax = MEMBER(diagnostics.relax), kProbeDz = MEMBER(diagnostics.probeStep),
             kProbeCell = MEMBER(diagnostics.probeCell), kDebugCells = MEMBER(diagnostics.debugCells),
             kFdjacSet = MEMBER(diagnostics.fdJacobian.set), kFdjacStep = MEMBER(diagnostics.fdJacobian.step),
             kFdjacIteration = MEMBER(diagnostics.fdJacobian.iteration),
             kFdjacCells = MEMBER(diagnostics.fdJacobian.cells), kFdjacH = MEMBER(diagnostics.fdJacobianStep),
             kUnfrozen = MEMBER(diagnostics.fdJacobianUnfrozen), kNoSres = MEMBER(diagnostics.noSres),
             kDumpAp = MEMBER(diagnostics.pressureMatrixDump), kMswDebug = MEMBER(model.mswDebug),
             kDebugAxes = MEMBER(view.debugAxes);
#undef MEMBER
// This member is optional, and "unset" keeps the missing case apart from a value of 0, which is
// what a text that is no number gives.
const Member kChopOvershoot{"driver.chopOvershoot", [](const DeveloperOptions& o) {
                                return o.driver.chopOvershoot ? text(*o.driver.chopOvershoot)
                                                              : std::string("unset");
                            }};
// The member offers string(), which turns it into the text the rows compare; an unset variable
// leaves that text empty.
const Member kDataFolder{"dataFolder", [](const DeveloperOptions& o) { return o.dataFolder.string(); }};

// One complete experiment: the environment, the member to look at and the text it must have. A map
// is needed because some rules depend on two variables, as with ZAN_RELAX and ZAN_NO_RELAX.
struct Row {
    std::map<std::string, std::string> set;  // the variables set for this row; the rest are unset
    Member member;
    std::string expected;
};

void expectRows(const std::vector<Row>& rows) {
    for (const Row& row : rows) {
        // A new environment for each row, so no setting leaks from one row into the next.
        FakeEnvironment env;
        env.values = row.set;
        // Rebuilds the settings as "NAME=value " for the failure message; a row with nothing set
        // leaves it empty.
        std::string given;
        for (const auto& [k, v] : row.set) given += k + "=" + v + " ";
        // Non-fatal, so a broken parse rule shows all the rows it affects in one run.
        EXPECT_EQ(row.member.read(env.read()), row.expected) << given << "-> " << row.member.name;
    }
}

// One variable set to a text, or (no text) nothing set at all.
std::map<std::string, std::string> only(const char* name, std::optional<std::string> value) {
    // A missing text gives an empty map, but an empty text still gives one entry. Testing
    // value->empty() here would merge the two cases and lose the rows that set a variable to "".
    if (!value) return {};
    return {{name, *value}};
}

TEST(DeveloperOptions, TimeSteppingSwitches) {
    // Longer than the 1023 characters kept of a dump path, so the row that uses it shows the cut:
    // 1100 characters go in and the first 1023 come out.
    const std::string longPath(1100, 'p');
    // Takes one variable per row, which is all these rules need. In the rows without a value, the
    // variable name only documents which switch the default belongs to; it is not put into the
    // environment.
    struct Case {
        const char* variable;
        std::optional<std::string> value;  // nothing: the variable is unset
        Member member;
        std::string expected;
    };
    // The first block pins the defaults and the rest the parse rules. Integers stop at the first
    // character that does not fit, so "8.9" gives 8, and 99999999999 saturates at 2147483647. For
    // the cut factor, "abc" counts as 0 and is then raised to 0.05, the bound "nan" also ends at.
    // A dump request is read from left to right until something does not match: "7;3,p" keeps step
    // 7 but leaves the iteration at -1 and the path empty. A path ends at white space, so "/tmp/a
    // b" gives "/tmp/a".
    const std::vector<Case> cases = {
        {"ZAN_WSWITCH", std::nullopt, kWswitch, "-1"},
        {"ZAN_EARLYCUT", std::nullopt, kEarlycut, "0"},
        {"ZAN_BT_MAX", std::nullopt, kBtMax, "4"},
        {"ZAN_LIN_SCALE", std::nullopt, kLinScale, "-1"},
        {"ZAN_LIN_EW", std::nullopt, kLinEw, "0"},
        {"ZAN_DT_ITS", std::nullopt, kDtIts, "0"},
        {"ZAN_DIRECT_BELOW", std::nullopt, kDirectBelow, "512"},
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
    std::vector<Row> rows;
    // Turns the short form into general rows, so both forms go through the same check.
    for (const Case& c : cases) rows.push_back({only(c.variable, c.value), c.member, c.expected});
    expectRows(rows);
}

TEST(DeveloperOptions, LinearSolverSwitches) {
    // Limits are applied after parsing: "x" for the iteration limit reads as 0 and is raised to
    // 10. The thermal switch has three states: -1 when unset, 0 for off and 1 for any non-zero
    // number, such as 7. The fallback size is parsed as a real, so "1e4" means 10000 where an
    // integer parse would stop at 1; "1e30" ends at 2^64 - 1. For the aggregation threshold, "inf"
    // and "nan" are refused along with zero and negative numbers.
    const std::vector<Row> rows = {
        {{}, kWeightsChosen, "false"},
        {{{"ZAN_CPR_WEIGHTS", ""}}, kWeightsChosen, "true"},
        {{{"ZAN_CPR_WEIGHTS", "qimpes"}}, kWeights, "qimpes"},
        // Smoother switches: an integer, non-zero is on.
        {{}, kIlu0, "false"},
        {{{"ZAN_AMG_ILU0", "2"}}, kIlu0, "true"},
        {{{"ZAN_AMG_ILU0", "-1"}}, kIlu0, "true"},
        {{{"ZAN_AMG_ILU0", "0"}}, kIlu0, "false"},
        {{{"ZAN_AMG_ILU0", "yes"}}, kIlu0, "false"},
        {{{"ZAN_AMG_JACOBI", "1"}}, kJacobi, "true"},
        {{{"ZAN_AMG_JACOBI", " 1x"}}, kJacobi, "true"},
        {{{"ZAN_AMG_JACOBI", ""}}, kJacobi, "false"},
        // Aggregation threshold: used when a positive finite number, else 0.08.
        {{}, kStrength, "0.080000000000000002"},
        {{{"ZAN_AMG_STRENGTH", "0.2"}}, kStrength, "0.20000000000000001"},
        {{{"ZAN_AMG_STRENGTH", "-1"}}, kStrength, "0.080000000000000002"},
        {{{"ZAN_AMG_STRENGTH", "0"}}, kStrength, "0.080000000000000002"},
        {{{"ZAN_AMG_STRENGTH", "abc"}}, kStrength, "0.080000000000000002"},
        {{{"ZAN_AMG_STRENGTH", "nan"}}, kStrength, "0.080000000000000002"},
        {{{"ZAN_AMG_STRENGTH", "inf"}}, kStrength, "0.080000000000000002"},
        {{}, kLinTol, "-1"},
        {{{"ZAN_LIN_TOL", "1e-4"}}, kLinTol, "0.0001"},
        {{}, kReuse, "20"},
        {{{"ZAN_AMG_REUSE_ITS", "5"}}, kReuse, "5"},
        {{{"ZAN_CPR_PTOL", "0.01"}}, kPtol, "0.01"},
        // Iteration limit at least 10, restart length at least 5.
        {{}, kMaxit, "200"},
        {{{"ZAN_LIN_MAXIT", "50"}}, kMaxit, "50"},
        {{{"ZAN_LIN_MAXIT", "9"}}, kMaxit, "10"},
        {{{"ZAN_LIN_MAXIT", "10"}}, kMaxit, "10"},
        {{{"ZAN_LIN_MAXIT", "x"}}, kMaxit, "10"},
        {{}, kRestart, "40"},
        {{{"ZAN_LIN_RESTART", "4"}}, kRestart, "5"},
        {{{"ZAN_LIN_RESTART", "80"}}, kRestart, "80"},
        {{}, kThermal, "-1"},
        {{{"ZAN_CPR_THERMAL", "7"}}, kThermal, "1"},
        {{{"ZAN_CPR_THERMAL", "0"}}, kThermal, "0"},
        {{{"ZAN_CPR_THERMAL", "no"}}, kThermal, "0"},
        {{}, kInexact, "0.01"},
        {{{"ZAN_LIN_INEXACT", "0.1"}}, kInexact, "0.10000000000000001"},
        // The fallback size: a real number, negative as 0, saturated at the largest count.
        {{}, kDirectMax, "20000"},
        {{{"ZAN_DIRECT_MAX", "5000"}}, kDirectMax, "5000"},
        {{{"ZAN_DIRECT_MAX", "1e4"}}, kDirectMax, "10000"},
        {{{"ZAN_DIRECT_MAX", "-3"}}, kDirectMax, "0"},
        {{{"ZAN_DIRECT_MAX", "abc"}}, kDirectMax, "0"},
        {{{"ZAN_DIRECT_MAX", "1e30"}}, kDirectMax, "18446744073709551615"},
        // The direct-path size is an integer switch of the time-stepping record.
        {{{"ZAN_DIRECT_BELOW", "12x"}}, kDirectBelow, "12"},
        {{{"ZAN_DIRECT_BELOW", "0"}}, kDirectBelow, "0"},
    };
    expectRows(rows);
}

TEST(DeveloperOptions, ModelWellDriverAndDiagnosticSwitches) {
    // Two kinds of flag must not be confused: ZAN_WELL_HEAD_AVG=0 switches its flag on because
    // presence counts, while ZAN_AMG_ILU0=0 in the previous table means off. The cell list skips
    // whatever is not an integer, so "a5;-2,,x" yields 5 and -2. ZAN_FDJAC=0 supplies the step
    // alone, and the iteration and cell count keep their defaults of 1 and 200. ZAN_NO_RELAX wins
    // over ZAN_RELAX, and on its own it changes nothing.
    const std::vector<Row> rows = {
        // Presence switches: any value counts, "0" and empty included.
        {{}, kNoFreeze, "false"},
        {{{"ZAN_NO_FREEZE", ""}}, kNoFreeze, "true"},
        {{{"ZAN_WELL_HEAD_AVG", "0"}}, kHeadAvg, "true"},
        {{{"ZAN_INJ_CELL_GAS_DENSITY", "1"}}, kCellGas, "true"},
        {{{"ZAN_OPM_INJ_ENERGY", ""}}, kInjEnergy, "true"},
        {{}, kInjEnergy, "false"},
        {{{"ZAN_GROUP_DEBUG", ""}}, kGroupDebug, "true"},
        {{}, kGroupDebug, "false"},
        {{{"ZAN_NO_XFLOW", "0"}}, kNoXflow, "true"},
        {{}, kNoXflow, "false"},
        {{{"ZAN_CHEM_TRACE", "0"}}, kChemTrace, "true"},
        {{}, kChemTrace, "false"},
        {{{"ZAN_CHEM_DEBUG", ""}}, kChemDebug, "true"},
        {{}, kChemDebug, "false"},
        {{{"ZAN_MSW_DEBUG", "0"}}, kMswDebug, "true"},
        {{}, kMswDebug, "false"},
        {{{"ZAN_DEBUG_AXES", ""}}, kDebugAxes, "true"},
        {{}, kDebugAxes, "false"},
        {{{"ZAN_NOCHOP", ""}}, kNoChop, "true"},
        {{{"ZAN_NC_LAG", "0"}}, kNcLag, "true"},
        {{}, kNcLag, "false"},
        {{{"ZAN_OPM_GAS_SALINITY0", ""}}, kSaltFree, "true"},
        {{}, kSaltFree, "false"},
        // The chop overshoot is kept only when set; text that is no number is 0.
        {{}, kChopOvershoot, "unset"},
        {{{"ZAN_CHOP_OVERSHOOT", "0.2"}}, kChopOvershoot, "0.20000000000000001"},
        {{{"ZAN_CHOP_OVERSHOOT", "abc"}}, kChopOvershoot, "0"},
        {{{"ZAN_FDJAC_UNFROZEN", ""}}, kUnfrozen, "true"},
        {{{"ZAN_NO_SRES", ""}}, kNoSres, "true"},
        {{}, kNoSres, "false"},
        // Probe cell of the evaluation dump: C integer conversion, so text that is no number is cell 0.
        {{}, kDumpCell, "-1"},
        {{{"ZAN_DUMP_CELL", "3"}}, kDumpCell, "3"},
        {{{"ZAN_DUMP_CELL", "abc"}}, kDumpCell, "0"},
        {{{"ZAN_DUMP_CELL", "99999999999"}}, kDumpCell, "2147483647"},
        // Relaxation needs ZAN_RELAX without ZAN_NO_RELAX.
        {{}, kRelax, "false"},
        {{{"ZAN_RELAX", ""}}, kRelax, "true"},
        {{{"ZAN_RELAX", "1"}, {"ZAN_NO_RELAX", ""}}, kRelax, "false"},
        {{{"ZAN_NO_RELAX", "1"}}, kRelax, "false"},
        {{}, kProbeDz, "5.0000000000000004e-06"},
        {{{"ZAN_PROBE_DZ", "1e-3"}}, kProbeDz, "0.001"},
        {{{"ZAN_PROBE_DZ", "x"}}, kProbeDz, "0"},
        {{}, kProbeCell, "-1"},
        {{{"ZAN_PROBE_CELL", "12"}}, kProbeCell, "12"},
        {{{"ZAN_PROBE_CELL", ""}}, kProbeCell, "0"},
        // Debug cells: every integer of the list, whatever separates them.
        {{}, kDebugCells, ""},
        {{{"ZAN_DEBUG_CELLS", "3,17, 40"}}, kDebugCells, "3 17 40"},
        {{{"ZAN_DEBUG_CELLS", "a5;-2,,x"}}, kDebugCells, "5 -2"},
        {{{"ZAN_DEBUG_CELLS", ""}}, kDebugCells, ""},
        // The Jacobian check: "%d,%d,%d" with defaults step 0, iteration 1, 200 cells.
        {{}, kFdjacSet, "false"},
        {{{"ZAN_FDJAC", "0"}}, kFdjacSet, "true"},
        {{{"ZAN_FDJAC", "0"}}, kFdjacIteration, "1"},
        {{{"ZAN_FDJAC", "0"}}, kFdjacCells, "200"},
        {{{"ZAN_FDJAC", "4,2,6"}}, kFdjacStep, "4"},
        {{{"ZAN_FDJAC", "4,2,6"}}, kFdjacIteration, "2"},
        {{{"ZAN_FDJAC", "4,2,6"}}, kFdjacCells, "6"},
        {{{"ZAN_FDJAC", "x"}}, kFdjacStep, "0"},
        {{}, kFdjacH, "1"},
        {{{"ZAN_FDJAC_H", "10"}}, kFdjacH, "10"},
        {{}, kDumpAp, ""},
        {{{"ZAN_DUMP_AP", "/tmp/ap.bin"}}, kDumpAp, "/tmp/ap.bin"},
        {{}, kDataFolder, ""},
        {{{"ZAN_SUITE_DATA", "/opt/zan/data"}}, kDataFolder, "/opt/zan/data"},
    };
    expectRows(rows);
}

TEST(DeveloperOptions, ReadsEveryVariableExactlyOnce) {
    // Needs an environment of its own because the look-up counts accumulate.
    FakeEnvironment env;
    // One variable with a value, one set but empty and the rest unset: the number of look-ups must
    // not depend on which of these applies.
    env.values = {{"ZAN_LIN_TOL", "1e-4"}, {"ZAN_GROUP_DEBUG", ""}};
    // The record is dropped on purpose; the counts left behind in env are the result.
    env.read();
    // The full list of names the reader may ask for. A variable added to or removed from the
    // reader has to be changed here as well. ZAN_NO_RELAX is expected although ZAN_RELAX is unset
    // in this test, so the reader may not skip the second look-up when the first already decides
    // the outcome. ZAN_DUMP_LIN and ZAN_FDJAC appear once although each fills several members, so
    // their text has to be fetched once and then split.
    const char* const expected[] = {"ZAN_SUITE_DATA",
                                    "ZAN_WSWITCH",
                                    "ZAN_EARLYCUT",
                                    "ZAN_BT_MAX",
                                    "ZAN_BT_FACTOR",
                                    "ZAN_LIN_SCALE",
                                    "ZAN_LIN_EW",
                                    "ZAN_LIN_EW_MAX",
                                    "ZAN_LIN_EW_MIN",
                                    "ZAN_DT_ITS",
                                    "ZAN_DT_GROWD",
                                    "ZAN_DT_DECAYD",
                                    "ZAN_DT_CUT",
                                    "ZAN_DIRECT_BELOW",
                                    "ZAN_DUMP_LIN",
                                    "ZAN_CPR_WEIGHTS",
                                    "ZAN_AMG_ILU0",
                                    "ZAN_AMG_JACOBI",
                                    "ZAN_LIN_TOL",
                                    "ZAN_AMG_REUSE_ITS",
                                    "ZAN_CPR_PTOL",
                                    "ZAN_AMG_STRENGTH",
                                    "ZAN_LIN_MAXIT",
                                    "ZAN_LIN_RESTART",
                                    "ZAN_CPR_THERMAL",
                                    "ZAN_LIN_INEXACT",
                                    "ZAN_DIRECT_MAX",
                                    "ZAN_RELAX",
                                    "ZAN_NO_RELAX",
                                    "ZAN_PROBE_DZ",
                                    "ZAN_PROBE_CELL",
                                    "ZAN_DEBUG_CELLS",
                                    "ZAN_FDJAC",
                                    "ZAN_FDJAC_H",
                                    "ZAN_FDJAC_UNFROZEN",
                                    "ZAN_NO_SRES",
                                    "ZAN_DUMP_AP",
                                    "ZAN_NOCHOP",
                                    "ZAN_NC_LAG",
                                    "ZAN_CHOP_OVERSHOOT",
                                    "ZAN_OPM_GAS_SALINITY0",
                                    "ZAN_DUMP_CELL",
                                    "ZAN_NO_FREEZE",
                                    "ZAN_WELL_HEAD_AVG",
                                    "ZAN_INJ_CELL_GAS_DENSITY",
                                    "ZAN_OPM_INJ_ENERGY",
                                    "ZAN_GROUP_DEBUG",
                                    "ZAN_NO_XFLOW",
                                    "ZAN_CHEM_TRACE",
                                    "ZAN_CHEM_DEBUG",
                                    "ZAN_RT_DEBUG",
                                    "ZAN_MSW_DEBUG",
                                    "ZAN_DEBUG_AXES"};
    std::map<std::string, int> once;
    for (const char* name : expected) once[name] = 1;
    // Comparing whole maps catches three mistakes at once: a name that was never asked for, a name
    // not in the list, and a name asked for twice.
    EXPECT_EQ(env.lookups, once);
}

TEST(DeveloperOptions, DescribeListsExactlyTheSetSwitches) {
    FakeEnvironment env;
    // With nothing set there is nothing to report, even though the record is full of default
    // values.
    EXPECT_TRUE(env.read().describe().empty());

    // ZAN_UNKNOWN must not show up in the result: the reader asks for names it knows and does not
    // list the environment, so a mistyped variable goes unreported.
    env.values = {{"ZAN_LIN_TOL", "1e-4"}, {"ZAN_NOCHOP", ""}, {"ZAN_DT_CUT", "0.01"}, {"ZAN_UNKNOWN", "1"}};
    const std::vector<std::string> expected = {
        "developer option ZAN_DT_CUT = 0.01",  // the text as given, not the clamped value
        "developer option ZAN_LIN_TOL = 1e-4",
        "developer option ZAN_NOCHOP = ",
    };
    // Vectors compare element by element, so the order of the lines is part of the expectation. An
    // empty value still gets its line, ending in the space after the equals sign.
    EXPECT_EQ(env.read().describe(), expected);
}

TEST(DeveloperOptions, TheRealEnvironmentIsReadWhenAsked) {
    const char* previous = std::getenv("ZAN_BT_MAX");
    // Copied into a string before the first setenv, because changing the environment may
    // invalidate the pointer that getenv returned. The optional remembers whether the variable
    // existed at all.
    const std::optional<std::string> saved = previous ? std::optional<std::string>(previous) : std::nullopt;
    ::setenv("ZAN_BT_MAX", "9", 1);
    // Uses the platform look-up in place of the fake one, so this test covers the path from the
    // process environment to the record.
    const DeveloperOptions before = zan::readDeveloperOptions(zan::platform::environment);
    ::setenv("ZAN_BT_MAX", "2", 1);
    EXPECT_EQ(before.simulator.btMax, 9);  // a record never looks at the environment again
    // A second read sees the new value, which shows that the look-up does not cache the first
    // answer.
    EXPECT_EQ(zan::readDeveloperOptions(zan::platform::environment).simulator.btMax, 2);
    // Puts the variable back as it was, removing it if it did not exist, because the environment
    // belongs to the whole process and later tests would see the change. The expectations above
    // are non-fatal, so a failed one still reaches this step.
    if (saved)
        ::setenv("ZAN_BT_MAX", saved->c_str(), 1);
    else
        ::unsetenv("ZAN_BT_MAX");
}

TEST(DeveloperOptions, RealsIgnoreTheUserLocale) {
    // A null argument asks for the current locale without changing it. The result is copied
    // because later setlocale calls may overwrite the returned text.
    const std::string previous = std::setlocale(LC_ALL, nullptr);
    // Tries locales that use a decimal comma until one is installed. setlocale returns null and
    // changes nothing for a name it does not know, so on a machine with none of them the test runs
    // in the current locale and the same results are expected.
    for (const char* name : {"de_DE.UTF-8", "de_DE.utf8", "fr_FR.UTF-8", "nl_NL.UTF-8"})
        if (std::setlocale(LC_ALL, name)) break;
    FakeEnvironment env;
    // In a comma locale, strtod would stop at the point and read "2.5" as 2, and it would read
    // "0,5" as 0.5. The required reading is the opposite: 2.5 for the first, and 0 for the second,
    // since parsing ends at the comma.
    env.values = {{"ZAN_DT_GROWD", "2.5"}, {"ZAN_DT_CUT", "0,5"}};  // a decimal comma is not read as one
    const DeveloperOptions options = env.read();
    // Restored right after the read and before the expectations, so that neither their messages
    // nor later tests run under the changed locale.
    std::setlocale(LC_ALL, previous.c_str());
    EXPECT_EQ(options.simulator.dtGrowd, 2.5);
    // The leading 0 of "0,5" is raised to the lower clamp of 0.05; a result of 0.5 would mean the
    // comma had been taken as a decimal sign. The numbers are compared directly, without going
    // through text().
    EXPECT_EQ(options.simulator.dtCut, 0.05);
}

}  // namespace
