#pragma once
// The temperature-pressure ranges within which the water, steam and CO2 property formulas hold.
// The formulas themselves evaluate whatever they are given; the run checks each cell's state
// against these ranges once per accepted time step and stops at the first state outside.
#include <string>

namespace zan::thermo {

enum class PropertyRange {
    If97Liquid,  // IAPWS-IF97 region 1: 273.15-623.15 K, saturation pressure to 100 MPa
    If97Steam,   // IAPWS-IF97 region 2: 273.15-1073.15 K up to 100 MPa, below the region-3 boundary
    Co2Table     // the CO2 property table: 280-400 K, 1e5-1e8 Pa
};

// Empty when (T, p) lies inside the range; otherwise
// "T = <T> K, p = <p> Pa is outside <range description>".
std::string stateOutsideRange(PropertyRange range, double T, double p);

}  // namespace zan::thermo
