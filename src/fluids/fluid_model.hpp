#pragma once
// The abstract fluid of the simulator: every fluid family derives from FluidModel<N>, and the cell
// model, the well and aquifer code, initialisation and output reach a fluid only through these
// virtual operations. All property work is done on AD<N> values, so every result carries its
// derivatives with respect to the cell's N primary variables (variable 0 is always the pressure).
//
// Phase order everywhere: 0 water (aqueous), 1 oil, 2 gas. Component order of the black-oil family:
// "WATER", "OIL", "GAS" (with gas), then the chemical and tracer components.
//
// Property operations are const and may run concurrently for different cells; the non-const ones
// change per-cell memory of the fluid and are called from one thread outside the parallel loops.
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "core/ad.hpp"
#include "fluids/phase_props.hpp"

namespace zan {

// One entry of a fluid's component list.
struct FluidComponent {
    std::string name;
    double molarMass = 0.0;  // kg/mol; 0 where the fluid does not use it
};

// Kinds of primary variables (result of `variableKind`); the Newton update bounds the changes of
// each variable by its kind.
enum VariableKind : std::uint8_t {
    kVariablePressure = 0,
    kVariableSaturation = 1,
    kVariableMassFraction = 2,
    kVariableDissolutionRatio = 3,  // the natural variable of a phase absent in this state: Rs, Rv, ...
    kVariableConcentration = 4,     // chemical components, salt
    kVariableEnergy = 5             // temperature or enthalpy
};

// Phase indices of the property records and saturation arrays.
enum PhaseIndex : int { kWaterPhase = 0, kOilPhase = 1, kGasPhase = 2 };

template <int N>
class FluidModel {
  public:
    using Value = AD<N>;
    using Props = PhaseProps<N>;
    // Surface volume per unit mass of one component in the [water, oil, gas] surface phases, m3/kg.
    using SurfaceFactors = std::array<double, 3>;

    virtual ~FluidModel() = default;

    // Size of the component list, 1 <= nc <= N.
    virtual int numComponents() const = 0;
    virtual const std::vector<FluidComponent>& components() const = 0;
    // Whether the fluid can form the phase (kWaterPhase, kOilPhase, kGasPhase).
    virtual bool hasPhase(int phase) const = 0;

    // Phase split of a mixture of overall mass fractions z (first nc entries used) at pressure p and
    // temperature t, complete without any per-cell state.
    virtual void flash(int region, const Value& p, const Value z[N], const Value& t, Props& out) const = 0;

    // Cell-free evaluation of primary variables x. The base form reads x as pressure and the overall
    // mass fractions z_1 .. z_nc-1 (z_0 = 1 minus their sum), flashes, and derives the saturations
    // from the phase volumes beta_j / rho_j; the phase-state byte plays no part.
    virtual void evaluate(int region, const double x[N], std::uint8_t state, const Value& t, Props& out,
                          Value sat[3]) const;

    virtual void resizeCache(int cells) {}
    virtual std::vector<double> saveCache() const { return {}; }
    virtual void loadCache(const std::vector<double>& cache) {}
    // One initial temperature (K) per cell, from the cells' static records.
    virtual void setCellTemperatures(const std::vector<double>& temperatures) {}
    // Holds the cell's phase state fixed during its evaluation; state -1 releases it.
    virtual void freezeCellState(int cell, int state) {}
    virtual void resetCache() {}

    // The evaluation the cell model uses for its cells; the base form ignores the cell.
    virtual void evaluateCell(int cell, int region, const double x[N], std::uint8_t state, const Value& t,
                              Props& out, Value sat[3]) const {
        evaluate(region, x, state, t, out, sat);
    }

    virtual std::uint8_t variableKind(std::uint8_t state, int index) const {
        return index == 0 ? kVariablePressure : kVariableMassFraction;
    }
    // Switches the phase state and rewrites x in place; true when the state changed.
    virtual bool updatePhaseState(int region, double x[N], std::uint8_t& state, double eps) const {
        return false;
    }
    virtual bool updateCellPhaseState(int cell, int region, double x[N], std::uint8_t& state,
                                      double eps) const {
        return updatePhaseState(region, x, state, eps);
    }
    // True when the cell's primary variables follow its phase state.
    virtual bool usesPhaseStates() const { return false; }
    // True when the properties of absent phases are meaningful for flux averaging.
    virtual bool absentPhaseProperties(int) const { return false; }
    // The relative-permeability weight f and capillary-pressure factor g from the oil-gas
    // interfacial tension; false (outputs untouched) when the fluid does not compute them.
    virtual bool interfacialTension(const Props& props, Value& f, Value& g) const { return false; }
    // Per-cell maxima of Rs and Rv for the current step; empty vectors mean no limit. A fluid
    // without dissolution limits takes the vectors over and drops them.
    virtual void setDissolutionLimits(std::vector<double>&& rsMax, std::vector<double>&& rvMax) {
        const std::vector<double> droppedRs(std::move(rsMax)), droppedRv(std::move(rvMax));
    }
    // True when the energy variable does not hold the temperature in this phase state.
    virtual bool temperatureDerived(std::uint8_t state) const { return false; }
    virtual Value temperature(int region, const double x[N], std::uint8_t state) const { return Value(0.0); }
    virtual void initialState(int region, double x[N], std::uint8_t& state) const {}
    virtual bool hasSteam() const { return false; }
    // Specific enthalpy (J/kg) of an injected stream given by temperature (K) and steam quality.
    virtual double injectionEnthalpy(int region, double temperature, double quality) const { return 0.0; }
    virtual void injectionProperties(int region, const Value& p, double enthalpy, Props& out) const {}
    // One triple per component; `weights` (nc entries, may be null) names the mixture.
    virtual std::vector<SurfaceFactors> surfaceVolumeFactors(int region, const double* weights) const = 0;
    // Stock-tank densities, kg/m3.
    virtual void surfaceDensities(int region, double& oil, double& water, double& gas) const = 0;
};

// Saturations from the phase mass fractions and densities of a filled record: S_j = v_j / sum v,
// v_j = beta_j / rho_j for a present phase and 0 for an absent one. With no phase volume at all the
// saturations are 0 rather than NaN.
template <int N>
inline void saturationsFromPhaseMasses(const PhaseProps<N>& props, AD<N> sat[3]) noexcept {
    AD<N> v[3];
    AD<N> total(0.0);
    for (int j = 0; j < 3; ++j) {
        if (props.present[static_cast<std::size_t>(j)]) {
            v[j] = props.beta[static_cast<std::size_t>(j)] / props.rho[static_cast<std::size_t>(j)];
            total += v[j];
        }
    }
    if (total.value == 0.0) {
        for (int j = 0; j < 3; ++j) sat[j] = AD<N>(0.0);
        return;
    }
    const AD<N> inv = 1.0 / total;
    for (int j = 0; j < 3; ++j) sat[j] = v[j] * inv;
}

template <int N>
void FluidModel<N>::evaluate(int region, const double x[N], std::uint8_t state, const Value& t, Props& out,
                             Value sat[3]) const {
    const Value p(x[0], 0);
    Value z[N];
    const int nc = numComponents();
    if (nc < 2) {
        z[0] = Value(1.0);
    } else {
        Value rest(0.0);
        for (int c = 1; c < nc && c < N; ++c) {
            z[c] = Value(x[c], c);
            rest += z[c];
        }
        z[0] = 1.0 - rest;
    }
    flash(region, p, z, t, out);
    saturationsFromPhaseMasses(out, sat);
}

}  // namespace zan
