#pragma once
// The black-oil fluid in natural variables, the fluid of black-oil and oil-water runs. A cell holds
// pressure, water saturation and, with gas, the variable of its phase state, then the
// concentrations of the chemical components in the water (kg per m3 of water at stock-tank
// density); with *THERMAL the last variable is the temperature.
//
// Phase states (one byte per cell, only with gas) and the meaning of x[2]:
//   0  water, oil and gas, oil and gas saturated        gas saturation Sg
//   1  no free gas (undersaturated oil)                  Rs of the oil
//   2  no oil (undersaturated gas, only with vaporised oil)  Rv of the gas
// Phase properties come from the embedded BlackOilFluid, which also answers `flash`. Per-cell upper
// limits of Rs and Rv (dissolution-rate limits) are replaced at every time step.
//
// Member bodies are in fluids/black_oil_natural_impl.hpp, instantiated for the black-oil equation
// counts.
#include <cstdint>
#include <vector>

#include "fluids/black_oil_fluid.hpp"

namespace zan {

// Phase states of a natural-variable black-oil cell.
enum BlackOilPhaseState : std::uint8_t {
    kThreePhase = 0,         // oil and gas saturated, x[2] = Sg
    kUndersaturatedOil = 1,  // no free gas, x[2] = Rs
    kUndersaturatedGas = 2   // no oil, x[2] = Rv
};

template <int N>
class BlackOilNatural : public FluidModel<N> {
  public:
    using Value = AD<N>;
    using Props = PhaseProps<N>;
    using SurfaceFactors = typename FluidModel<N>::SurfaceFactors;

    // Saturations at or below this oil saturation count as no oil in the phase switching.
    static constexpr double kMinOilSaturation = 1e-6;

    // Arguments as for BlackOilFluid<N>, whose construction errors it raises.
    BlackOilNatural(std::vector<FluidComponent> components, std::vector<PvtRegion> pvtRegions, bool hasGas,
                    int phaseFormingComponents);

    int numComponents() const override { return fluid.numComponents(); }
    const std::vector<FluidComponent>& components() const override { return fluid.components(); }
    bool hasPhase(int phase) const override { return fluid.hasPhase(phase); }
    void flash(int region, const Value& p, const Value z[N], const Value& t,
               Props& out) const noexcept override {
        fluid.flash(region, p, z, t, out);
    }
    void evaluate(int region, const double x[N], std::uint8_t state, const Value& t, Props& out,
                  Value sat[3]) const noexcept override;
    void evaluateCell(int cell, int region, const double x[N], std::uint8_t state, const Value& t, Props& out,
                      Value sat[3]) const noexcept override;
    std::uint8_t variableKind(std::uint8_t state, int index) const override;
    bool updatePhaseState(int region, double x[N], std::uint8_t& state, double eps) const noexcept override;
    bool updateCellPhaseState(int cell, int region, double x[N], std::uint8_t& state,
                              double eps) const noexcept override;
    bool usesPhaseStates() const override { return true; }
    void setDissolutionLimits(std::vector<double>&& rsLimits, std::vector<double>&& rvLimits) override;
    std::vector<SurfaceFactors> surfaceVolumeFactors(int region, const double* weights) const override {
        return fluid.surfaceVolumeFactors(region, weights);
    }
    void surfaceDensities(int region, double& oil, double& water, double& gasDensity) const override {
        fluid.surfaceDensities(region, oil, water, gasDensity);
    }

    // The evaluation behind `evaluate` and `evaluateCell`: rsLimit and rvLimit cap the saturated
    // Rs and Rv (+infinity for no limit).
    void evaluateLimited(int region, const double x[N], std::uint8_t state, const Value& t, Props& out,
                         Value sat[3], double rsLimit, double rvLimit) const noexcept;
    // The phase switching behind both update operations, with the caps of the saturated values.
    bool switchPhaseState(int region, double x[N], std::uint8_t& state, double eps, double rsLimit,
                          double rvLimit) const noexcept;

    BlackOilFluid<N> fluid;
    std::vector<PvtRegion> regions;  // read for the saturated curves and the phase properties
    bool gas = false;
    bool vaporisedOil = false;
    std::vector<double> rsMax;  // per-cell upper limit of Rs for the current step; empty: none
    std::vector<double> rvMax;  // per-cell upper limit of Rv; empty: none

  private:
    // The cell's limit in `limits`, +infinity without one.
    static double limitOf(const std::vector<double>& limits, int cell) noexcept;
};

}  // namespace zan
