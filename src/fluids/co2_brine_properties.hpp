#pragma once
// Property correlations of the two phases of the CO2-storage fluid: pure-water and brine density,
// the density of brine holding dissolved CO2, brine viscosity and enthalpy, and viscosity and energy
// of the CO2-rich phase (whose density and enthalpy come from the CO2 table). T in K, p in Pa.
#include "core/ad.hpp"
#include "core/fluid_spec.hpp"
#include "fluids/phase_props.hpp"

namespace zan::thermo {

struct Co2Table;

// Density of pure water, kg/m3 (a molar-volume polynomial in T and p).
template <int N>
AD<N> pureWaterDensity(const AD<N>& t, const AD<N>& p);
double pureWaterDensity(double t, double p);

// Batzle-Wang brine density of NaCl mass fraction w from the pure-water density rhoW.
template <int N>
AD<N> brineDensity(const AD<N>& t, const AD<N>& p, double w, const AD<N>& rhoW);
double brineDensity(double t, double p, double w, double rhoW);

// Density of brine of mass fraction w holding the CO2 mole fraction x.
template <int N>
AD<N> aqueousDensity(double w, const AD<N>& t, const AD<N>& p, const AD<N>& x);

// Specific enthalpy of the aqueous phase of CO2 mass fraction X, J/kg (0 for fresh water at the standard
// temperature).
template <int N>
AD<N> brineEnthalpy(const Co2BrineRegion& region, const AD<N>& t, const AD<N>& p, const AD<N>& co2Fraction);

// Viscosity of the CO2-rich phase, Pa s (Fenghour-Wakeham-Vesovic without the critical enhancement).
template <int N>
AD<N> co2Viscosity(const Co2Table& table, const AD<N>& t, const AD<N>& p);

// Specific internal energy of the CO2-rich phase holding the brine mass fraction Y, J/kg.
template <int N>
AD<N> co2PhaseEnergy(const Co2BrineRegion& region, const AD<N>& t, const AD<N>& p,
                     const AD<N>& brineFraction);

// The aqueous entries of `props` (density, viscosity, energy when thermal, composition [1 - X, X]).
template <int N>
void brineProperties(bool thermal, const Co2BrineRegion& region, const AD<N>& t, const AD<N>& p,
                     const AD<N>& co2Fraction, PhaseProps<N>& props);

}  // namespace zan::thermo
