#pragma once
// The black-oil fluid in mass-fraction variables: water, oil and (optionally) gas components with
// dissolved gas in the oil (Rs), optionally vaporised oil in the gas (Rv), water PVT about a
// reference point, optional temperature dependence, and chemical or tracer components that travel
// with the water. Its flash splits an overall composition into phases; cells evaluated through this
// class use the base-class mass-fraction evaluation.
//
// Member bodies are in fluids/black_oil_fluid_impl.hpp, instantiated for the black-oil equation
// counts; include the header alone to use the fluid.
#include <cstddef>
#include <vector>

#include "core/fluid_spec.hpp"
#include "fluids/fluid_model.hpp"

namespace zan {

namespace blackoil {

// Checks the construction rules of a black-oil fluid with `components` components built for
// `maxComponents` equations and returns whether it carries vaporised oil. Throws std::runtime_error
// with the user-facing message on the first rule broken.
bool checkConstruction(std::size_t components, int maxComponents, const std::vector<PvtRegion>& regions,
                       bool gas, int phaseComponents);

}  // namespace blackoil

template <int N>
class BlackOilFluid : public FluidModel<N> {
  public:
    using Value = AD<N>;
    using Props = PhaseProps<N>;
    using SurfaceFactors = typename FluidModel<N>::SurfaceFactors;

    // Component indices of the phase-forming components.
    static constexpr int kWater = 0;
    static constexpr int kOil = 1;
    static constexpr int kGas = 2;

    // `components` starts with "WATER", "OIL" and, with gas, "GAS"; `phaseFormingComponents` is 3
    // with gas and 2 without. Throws std::runtime_error on an unusable set-up.
    BlackOilFluid(std::vector<FluidComponent> components, std::vector<PvtRegion> pvtRegions, bool hasGas,
                  int phaseFormingComponents);

    int numComponents() const override { return static_cast<int>(componentList.size()); }
    const std::vector<FluidComponent>& components() const override { return componentList; }
    bool hasPhase(int phase) const override;
    void flash(int region, const Value& p, const Value z[N], const Value& t,
               Props& out) const noexcept override;
    std::vector<SurfaceFactors> surfaceVolumeFactors(int region, const double* weights) const override;
    void surfaceDensities(int region, double& oil, double& water, double& gas) const override;

    std::vector<PvtRegion> regions;  // one record per PVT region
    bool gas = false;                // the case has a gas phase and a "GAS" component
    bool vaporisedOil = false;       // with gas, the regions carry wet-gas (*PVTG) tables
    int phaseComponents = 2;         // components from this index on are chemical or tracer components
    std::vector<FluidComponent> componentList;
};

}  // namespace zan
