#pragma once
// The STARS-type component fluid: N user-defined components over water, oil and gas. K-values
// relative to each component's home phase come from the gas-liquid correlation and liquid-liquid
// tables; a convex three-phase Rachford-Rice minimisation splits the feed. Liquid densities follow
// an exponential pressure-temperature law with ideal mixing, liquid viscosities a logarithmic rule
// with optional mixing functions, and the gas is ideal. Isothermal; no per-cell memory.
#include <array>
#include <vector>

#include "core/fluid_spec.hpp"
#include "fluids/fluid_model.hpp"

namespace zan {

template <int N>
class StarsChemFluid final : public FluidModel<N> {
  public:
    using Value = AD<N>;
    using Props = PhaseProps<N>;
    using SurfaceFactors = typename FluidModel<N>::SurfaceFactors;

    // The result of one split: phase mole fractions, home-phase mole fractions t_i and the K-value
    // triples; the mole fraction of component i in phase j is t_i K_ij.
    struct SplitResult {
        std::array<Value, 3> beta{};
        std::array<Value, N> t{};
        std::array<std::array<Value, 3>, N> K{};
        std::array<bool, 3> present{};
    };

    // Throws std::runtime_error for a component count other than N, a molar mass not above 0, a
    // solid component or missing viscosity data.
    explicit StarsChemFluid(const StarsChemSpec& spec);

    int numComponents() const override { return N; }
    const std::vector<FluidComponent>& components() const override { return components_; }
    bool hasPhase(int /*phase*/) const override { return true; }
    void flash(int region, const Value& p, const Value z[N], const Value& t, Props& out) const override;
    bool updatePhaseState(int region, double x[N], std::uint8_t& state, double eps) const override;
    std::vector<SurfaceFactors> surfaceVolumeFactors(int region, const double* weights) const override;
    void surfaceDensities(int region, double& oil, double& water, double& gas) const override;

    const StarsChemSpec& spec() const noexcept { return spec_; }

    // K-value triples of all components for overall mole fractions z.
    void kValues(const Value& p, const Value& T, const Value z[N],
                 std::array<std::array<Value, 3>, N>& K) const;
    // One K-value table of a record at (T, p).
    Value kValueFromTable(const Value& T, const StarsKvTable& record, const Value& p,
                          std::size_t table) const;
    // Split of overall mole fractions z at (p, T).
    void split(const Value& p, const Value& T, const Value z[N], SplitResult& result) const;
    // Liquid molar density of component i, mol/m3.
    Value componentDensity(int i, const Value& p, const Value& T) const;
    // Liquid viscosity of component i with viscosity set `set`, Pa s.
    Value componentViscosity(int set, int i, const Value& p, const Value& T) const;
    // Viscosity of the water (0) or oil (1) phase with mole fractions x.
    Value phaseViscosity(int set, int phase, const Value x[N], const Value& p, const Value& T) const;
    // Fills props from a split; w are the feed mass fractions.
    void phaseProperties(int region, const Value& p, const Value& T, const SplitResult& s, Props& props,
                         const Value w[N]) const;

  private:
    Value viscosityFromTable(int i, const Value& T, const StarsViscosityTable& table, const Value& p) const;
    Value waterViscosityAt(const Value& p, const Value& T) const;
    const StarsViscosityType& viscositySet(int set) const;

    StarsChemSpec spec_;
    std::vector<FluidComponent> components_;
};

}  // namespace zan
