// The run drivers' developer switches come from the run's DeveloperOptions, never from the
// environment the driver happens to run in.
#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "core/case_spec.hpp"
#include "core/developer_options.hpp"
#include "sim/black_oil_driver.hpp"
#include "sim/compositional_driver.hpp"
#include "sim/run_options.hpp"

namespace {

zan::DeveloperOptions optionsFrom(const std::map<std::string, std::string>& values) {
    return zan::readDeveloperOptions([&values](const std::string& name) -> std::optional<std::string> {
        const auto it = values.find(name);
        if (it == values.end()) return std::nullopt;
        return it->second;
    });
}

TEST(DriverSwitches, CompositionalChopOvershootIsReadOnceAtStartUp) {
    zan::CaseSpec caseSpec;
    caseSpec.fluid.modelKind = zan::ModelFamily::Compositional;
    const double own = zan::baseModelOptions(caseSpec, zan::DeveloperOptions{}).chopOvershoot;
    struct Case {
        std::map<std::string, std::string> env;
        double overshoot;
    };
    const std::vector<Case> cases = {
        {{}, own},
        {{{"ZAN_CHOP_OVERSHOOT", "0.3"}}, 0.3},
        {{{"ZAN_CHOP_OVERSHOOT", "0"}}, 0.0},
        {{{"ZAN_CHOP_OVERSHOOT", "no number"}}, 0.0},
    };
    // The process environment says otherwise; the driver must not look at it.
    ::setenv("ZAN_CHOP_OVERSHOOT", "0.7", 1);
    for (const Case& c : cases) {
        zan::RunOptions options;
        options.developer = optionsFrom(c.env);
        EXPECT_EQ(zan::compositionalModelOptions(caseSpec, options).chopOvershoot, c.overshoot)
            << (c.env.empty() ? "unset" : c.env.begin()->second);
    }
    ::unsetenv("ZAN_CHOP_OVERSHOOT");
}

}  // namespace
