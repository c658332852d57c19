// The ranges of the water, steam and CO2 property formulas: states just inside pass, states
// outside get the message that names the state and the range.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "fluids/property_ranges.hpp"

namespace zan::thermo {
namespace {

TEST(PropertyRanges, StatesOutsideAreNamedWithTheirRange) {
    const std::string liquid =
        " is outside the range of the liquid-water formula (IAPWS-IF97 region 1: 273.15-623.15 K, up to 100 "
        "MPa; "
        "regions 3 and 5 are not supported yet)";
    const std::string steam =
        " is outside the range of the steam formula (IAPWS-IF97 region 2: 273.15-1073.15 K, up to 100 MPa "
        "and "
        "below the region-3 boundary; regions 3 and 5 are not supported yet)";
    const std::string co2 = " is outside the CO2 property table (280-400 K, 100000-1e+08 Pa)";
    struct Case {
        PropertyRange range;
        double T;
        double p;
        std::string message;  // empty: inside
    };
    const std::vector<Case> cases = {
        {PropertyRange::If97Liquid, 623.15, 20e6, ""},
        {PropertyRange::If97Liquid, 273.15, 100e6, ""},
        {PropertyRange::If97Liquid, 623.16, 20e6, "T = 623.16 K, p = 2e+07 Pa" + liquid},
        {PropertyRange::If97Liquid, 700.0, 30e6, "T = 700 K, p = 3e+07 Pa" + liquid},
        {PropertyRange::If97Liquid, 300.0, 100.1e6, "T = 300 K, p = 1.001e+08 Pa" + liquid},
        {PropertyRange::If97Liquid, 270.0, 1e6, "T = 270 K, p = 1e+06 Pa" + liquid},
        {PropertyRange::If97Steam, 1073.15, 50e6, ""},
        {PropertyRange::If97Steam, 473.15, 1e6, ""},
        // 700 K: the region-3 boundary lies at 30.48 MPa.
        {PropertyRange::If97Steam, 700.0, 30e6, ""},
        {PropertyRange::If97Steam, 700.0, 31e6, "T = 700 K, p = 3.1e+07 Pa" + steam},
        {PropertyRange::If97Steam, 1073.16, 1e6, "T = 1073.16 K, p = 1e+06 Pa" + steam},
        {PropertyRange::If97Steam, 1200.0, 1e5, "T = 1200 K, p = 100000 Pa" + steam},
        {PropertyRange::Co2Table, 280.0, 1e5, ""},
        {PropertyRange::Co2Table, 400.0, 1e8, ""},
        {PropertyRange::Co2Table, 275.0, 1e7, "T = 275 K, p = 1e+07 Pa" + co2},
        {PropertyRange::Co2Table, 400.5, 1e7, "T = 400.5 K, p = 1e+07 Pa" + co2},
        {PropertyRange::Co2Table, 330.0, 5e4, "T = 330 K, p = 50000 Pa" + co2},
        {PropertyRange::Co2Table, 330.0, 1.2e8, "T = 330 K, p = 1.2e+08 Pa" + co2},
        {PropertyRange::Co2Table, std::numeric_limits<double>::quiet_NaN(), 1e7,
         "T = nan K, p = 1e+07 Pa is outside every property range (not finite)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.T) + " K " + std::to_string(c.p) + " Pa");
        EXPECT_EQ(stateOutsideRange(c.range, c.T, c.p), c.message);
    }
}

}  // namespace
}  // namespace zan::thermo
