// The steam run driver's set-up: its environment switches, the cell-model options and the initial
// contents line.
#include "sim/steam_driver.hpp"

#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <string>

#include "grid/grid.hpp"
#include "model/model_options.hpp"

namespace {

using zan::SteamDriverSwitches;

// A lookup over a fixed environment that counts the reads of each name.
struct FakeEnvironment {
    std::map<std::string, std::string> values;
    std::map<std::string, int> reads;
    // The returned function holds a pointer to this object, so the environment must outlive it and
    // stay in place. A read is counted before the search, so names that are not set are counted
    // too.
    zan::EnvironmentLookup lookup() {
        return [this](const std::string& name) -> std::optional<std::string> {
            ++reads[name];
            const auto it = values.find(name);
            if (it == values.end()) return std::nullopt;
            return it->second;
        };
    }
};

TEST(SteamDriver, SwitchesAreReadOnceAndParsedLikeTheCRuntime) {
    FakeEnvironment natural{{{"ZAN_STEAM_NATURAL", ""}, {"ZAN_STEAM_STICKY", "7"}}, {}};
    const SteamDriverSwitches n = zan::readSteamDriverSwitches(natural.lookup());
    EXPECT_TRUE(n.natural);
    // The pressure-enthalpy settings are not read for the natural-variable fluid.
    EXPECT_EQ(natural.reads.count("ZAN_STEAM_STICKY"), 0u);
    // This name is not set here, but a read of it would still show up because misses are counted.
    EXPECT_EQ(natural.reads.count("ZAN_STEAM_CHOP_SG"), 0u);
    EXPECT_EQ(n.limiter.stickyCount, 255);

    FakeEnvironment ph{{{"ZAN_STEAM_STICKY", "many"},
                        {"ZAN_STEAM_CHOP_SG", "0.4"},
                        {"ZAN_STEAM_CHOP", "0"},
                        {"ZAN_CHOP_OVERSHOOT", "0.1x"},
                        {"ZAN_STEAM_DSPRED", "0.3"}},
                       {}};
    const SteamDriverSwitches s = zan::readSteamDriverSwitches(ph.lookup());
    EXPECT_FALSE(s.natural);
    // Text without a leading number gives 0, not the default of 255 that an unset name gives.
    EXPECT_EQ(s.limiter.stickyCount, 0);
    EXPECT_DOUBLE_EQ(s.limiter.chopSg, 0.4);
    // Being set is what counts: the value "0" still turns the chop on.
    EXPECT_TRUE(s.steamChop);
    // Parsing stops at the first character that does not fit, so "0.1x" gives 0.1.
    EXPECT_DOUBLE_EQ(s.chopOvershoot, 0.1);
    EXPECT_DOUBLE_EQ(s.dsPredicted, 0.3);
    // Only names that were looked up are in this map, so a switch that is never read passes
    // unnoticed here.
    for (const auto& [name, count] : ph.reads) EXPECT_EQ(count, 1) << name;

    FakeEnvironment empty;
    const SteamDriverSwitches d = zan::readSteamDriverSwitches(empty.lookup());
    EXPECT_EQ(d.limiter.stickyCount, 255);
    EXPECT_DOUBLE_EQ(d.limiter.chopSg, 0.2);
    EXPECT_FALSE(d.steamChop);
    EXPECT_DOUBLE_EQ(d.chopOvershoot, 0.05);
    EXPECT_DOUBLE_EQ(d.dsPredicted, 0.0);
}

TEST(SteamDriver, ModelOptionsCarryTheEnergyEquationAndTheSteamSwitches) {
    zan::CaseSpec c;
    c.fluid.modelKind = zan::ModelFamily::Steam;
    // The steam model is expected to be thermal even with the energy equation off in the case.
    c.energyEquation = false;
    zan::RunOptions options;
    // Set together with steamChop, this must not turn off either chop option.
    options.developer.driver.noChop = true;
    SteamDriverSwitches s;
    s.steamChop = true;
    // This and the next value differ from the defaults 0.05 and 0, so options that ignored the
    // switches would fail.
    s.chopOvershoot = 0.07;
    s.dsPredicted = 0.25;
    const zan::Grid grid;
    const zan::ModelOptions o = zan::steamModelOptions(c, grid, options, s);
    EXPECT_TRUE(o.thermal);
    EXPECT_TRUE(o.chop);
    EXPECT_TRUE(o.phaseChop);
    EXPECT_DOUBLE_EQ(o.chopOvershoot, 0.07);
    EXPECT_DOUBLE_EQ(o.dsPredictedMax, 0.25);
}

TEST(SteamDriver, InitialContentsLine) {
    // The match is exact, line end included: 0.0 prints as "0" and 2.5e12 as "2.5e+12".
    EXPECT_EQ(zan::steamInitialContentsLine(1234.5, 0.0, 2.5e12),
              "steam model (IAPWS-IF97 water/steam + dead oil): initial water 1234.5 kg, oil 0 kg, energy "
              "2.5e+12 J\n");
}

}  // namespace
