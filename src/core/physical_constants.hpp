#pragma once
// The physical constants of the suite, each written once: standard gravity, which also defines the
// pound-force of unit_factors.hpp, and the molar gas constant of the thermal and STARS-type fluids.
namespace zan {

// Standard acceleration of gravity (exact by definition), m/s2.
inline constexpr double kStandardGravity = 9.80665;
// The molar gas constant, the exact SI value 8.314462618 153 24 J/(mol K). The cubic equation of state
// keeps its own 10-digit value (`thermo::kEosGasConstant`), on which its stored answers rest.
inline constexpr double kGasConstant = 8.31446261815324;

}  // namespace zan
