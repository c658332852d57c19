// The K-value thermal run driver's switches, cell-model options and in-place line.
#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "core/case_spec.hpp"
#include "sim/kv_driver.hpp"
#include "sim/run_options.hpp"

namespace {

// The returned lookup holds its own copy of the map, so it stays usable after the argument is
// gone. A name absent from the map gives nullopt, while one mapped to "" gives an empty string;
// the switches tested below depend on that difference.
zan::EnvironmentLookup environment(std::map<std::string, std::string> values) {
    return [values](const std::string& name) -> std::optional<std::string> {
        const auto it = values.find(name);
        if (it == values.end()) return std::nullopt;
        return it->second;
    };
}

TEST(KvDriver, SwitchesAndOptions) {
    struct Case {
        std::map<std::string, std::string> env;
        double dsPredicted;
        bool chop;
        double overshoot;
        double dTPredicted;
        bool enthalpyOnly;
        double vanishShare;
    };
    // The first row fixes the defaults. Flags go by presence, so ZAN_KV_CHOP set to "0" still
    // expects true, whereas numeric switches go by value: ZAN_KV_VANISH "0" expects 0.0, not the
    // default 0.1. Text that is no number, "abc", expects 0.0 and not the default 0.05.
    const std::vector<Case> cases = {
        {{}, 0.05, false, 0.05, 20.0, false, 0.1},
        {{{"ZAN_KV_CHOP", "0"},
          {"ZAN_KV_ENTHALPY", ""},
          {"ZAN_KV_VANISH", "0"},
          {"ZAN_KV_SCALE_PRESSURE", ""}},
         0.05,
         true,
         0.05,
         20.0,
         true,
         0.0},
        {{{"ZAN_KV_CHOP", ""}, {"ZAN_KV_DSPRED", "0.3"}, {"ZAN_KV_DTPRED", "4"}},
         0.3,
         true,
         0.05,
         4.0,
         false,
         0.1},
        {{{"ZAN_KV_DSPRED", "abc"}, {"ZAN_CHOP_OVERSHOOT", "0"}, {"ZAN_KV_DTPRED", "0"}},
         0.0,
         false,
         0.0,
         0.0,
         false,
         0.1},
    };
    zan::CaseSpec caseSpec;
    zan::RunOptions options;
    options.developer.driver.noChop = true;  // not read by this driver
    for (const Case& c : cases) {
        const zan::KvDriverSwitches s = zan::readKvDriverSwitches(environment(c.env));
        EXPECT_EQ(s.dsPredicted, c.dsPredicted);
        EXPECT_EQ(s.phaseStateChop, c.chop);
        EXPECT_EQ(s.chopOvershoot, c.overshoot);
        EXPECT_EQ(s.dTPredicted, c.dTPredicted);
        EXPECT_EQ(s.enthalpyOnly, c.enthalpyOnly);
        EXPECT_EQ(s.vanishShare, c.vanishShare);
        // This switch has no column in the table, so the expectation comes from the row's own map:
        // only the second row sets it, to "".
        EXPECT_EQ(s.limitsScalePressure, c.env.count("ZAN_KV_SCALE_PRESSURE") == 1);
        const zan::ModelOptions o = zan::kvModelOptions(caseSpec, options, s);
        EXPECT_TRUE(o.thermal);
        // Stays true although noChop was set above.
        EXPECT_TRUE(o.chop);
        EXPECT_EQ(o.dsPredictedMax, c.dsPredicted);
        EXPECT_EQ(o.phaseChop, c.chop);
        EXPECT_EQ(o.chopOvershoot, c.overshoot);
        EXPECT_EQ(o.dTPredictedMax, c.dTPredicted);
        EXPECT_EQ(o.fractionVanishShare, c.vanishShare);
        EXPECT_EQ(o.predictedLimitsScalePressure, s.limitsScalePressure);
        EXPECT_EQ(o.dpRel, 0.3);
        // The fixed limits must not follow the predicted ones: with ZAN_KV_DTPRED at "4",
        // dTPredictedMax is 4 while dTMax is still 20.
        EXPECT_EQ(o.dTMax, 20.0);
        EXPECT_EQ(o.dhMax, 3e5);
    }
}

TEST(KvDriver, InPlaceLine) {
    // The figures run one longer than the names: a mass in kg for each component in order, then
    // the energy in J.
    EXPECT_EQ(zan::kvInPlaceLine({"WATER", "OIL"}, {1.5, 0.0, -2e10}),
              "K-value thermal model (2 components): WATER 1.5 kg OIL 0 kg energy -2e+10 J\n");
    // Without active cells every figure is 0.
    EXPECT_EQ(zan::kvInPlaceLine({"WATER", "OIL"}, {0.0, 0.0, 0.0}),
              "K-value thermal model (2 components): WATER 0 kg OIL 0 kg energy 0 J\n");
}

}  // namespace
