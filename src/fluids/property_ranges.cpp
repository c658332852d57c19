// Validity ranges of IAPWS-IF97 regions 1 and 2 (regions 3 and 5 are not built) and of the CO2
// property table.
#include "fluids/property_ranges.hpp"

#include <cmath>
#include <cstdio>

#include "fluids/co2_table.hpp"

namespace zan::thermo {

namespace {

// Boundary between regions 2 and 3 (IF97 equation 5), Pa, for 623.15 K <= T <= 863.15 K.
double region23Pressure(double T) {
    return 1e6 * (0.34805185628969e3 + T * (-0.11671859879975e1 + T * 0.10192970039326e-2));
}

std::string outside(double T, double p, const char* range) {
    char text[320];
    std::snprintf(text, sizeof text, "T = %.6g K, p = %.6g Pa is outside %s", T, p, range);
    return text;
}

}  // namespace

std::string stateOutsideRange(PropertyRange range, double T, double p) {
    if (!std::isfinite(T) || !std::isfinite(p)) return outside(T, p, "every property range (not finite)");
    switch (range) {
        case PropertyRange::If97Liquid:
            // Below the saturation pressure the liquid is superheated; the formula still holds
            // there closely, and two-phase cells sit at the saturation line itself.
            if (T < 273.15 || T > 623.15 || p <= 0.0 || p > 100e6)
                return outside(T, p,
                               "the range of the liquid-water formula (IAPWS-IF97 region 1: 273.15-623.15 K, "
                               "up to 100 MPa; regions 3 and 5 are not supported yet)");
            return "";
        case PropertyRange::If97Steam:
            if (T < 273.15 || T > 1073.15 || p <= 0.0 || p > 100e6 ||
                (T >= 623.15 && T <= 863.15 && p > region23Pressure(T)))
                return outside(T, p,
                               "the range of the steam formula (IAPWS-IF97 region 2: 273.15-1073.15 K, up to "
                               "100 MPa and below the region-3 boundary; regions 3 and 5 are not supported "
                               "yet)");
            return "";
        case PropertyRange::Co2Table: {
            const Co2Table grid;
            if (T >= grid.tMin && T <= grid.tMax && p >= grid.pMin && p <= grid.pMax) return "";
            char range[160];
            std::snprintf(range, sizeof range, "the CO2 property table (%g-%g K, %g-%g Pa)", grid.tMin,
                          grid.tMax, grid.pMin, grid.pMax);
            return outside(T, p, range);
        }
    }
    return "";
}

}  // namespace zan::thermo
