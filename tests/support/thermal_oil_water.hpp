#pragma once
// The fluids of the thermal black-oil test decks, SI units, from *MODEL to the relative
// permeabilities: a dead oil of 2 cP (850 kg/m3 at the surface, Bo 1.0067 at 10000 kPa) and water of
// 0.5 cP (Bw 1 at 10000 kPa), constant specific heats (oil 2, water 4.18 kJ/(kg K)), no thermal
// expansion, and water and oil relative permeabilities from a connate water saturation of 0.2.
namespace zan::testing {

inline constexpr const char* kThermalOilWaterFluids = R"(*MODEL *OILWATER
*THERMAL
*PVT
    5000   0    1.0100   80    2.0   0.015
    20000  0    1.0000   230   2.0   0.021
*DENSITY *OIL 850
*DENSITY *WATER 1000
*REFPW 10000
*BWI 1.0
*CW 4.5E-7
*VWI 0.5
*CVW 0.0
*SPECHEAT
**  T    oil  water  gas
    0    2.0  4.18   1.0
    300  2.0  4.18   1.0
*ROCKFLUID
*RPT 1
*SWT
    0.20  0.0   1.0  0
    0.50  0.09  0.18 0
    1.00  0.60  0.0  0
)";

}  // namespace zan::testing
