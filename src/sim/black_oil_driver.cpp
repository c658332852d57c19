// The parts of the black-oil run driver that do not depend on the number of equations per cell.
#include "sim/black_oil_driver.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "core/case_spec.hpp"
#include "core/physical_constants.hpp"
#include "core/platform.hpp"
#include "core/unknown_layout.hpp"
#include "fluids/black_oil_natural.hpp"
#include "grid/cell_static.hpp"
#include "grid/grid.hpp"
#include "init/case_cells.hpp"
#include "init/end_points.hpp"
#include "init/equilibration.hpp"
#include "init/hydrostatic_tables.hpp"
#include "init/hysteresis_setup.hpp"
#include "model/aquifer.hpp"
#include "model/chem_flood_setup.hpp"
#include "model/model_base.hpp"
#include "parallel/gather.hpp"
#include "parallel/rank_domain.hpp"
#include "parallel/ranks.hpp"
#include "sim/heat_loss_setup.hpp"
#include "sim/run_stats.hpp"

namespace zan {

namespace {

// Oil saturations at or below this count as no oil when the phase state is chosen.
constexpr double kNoOil = 1e-6;

}  // namespace

void spreadModelOverRanks(ModelBase& model, const parallel::RankDomain& domain) {
    using Reduction = void (*)(std::vector<double>&);
    model.setRankCells(domain.owned, static_cast<Reduction>(&parallel::sumInRankOrder),
                       static_cast<Reduction>(&parallel::maxOverRanks));
    model.setGhostRefresh(
        [](const void* context, std::vector<double>& values, int block) {
            static_cast<const parallel::RankDomain*>(context)->exchange.exchange(values, block);
        },
        &domain);
}

std::vector<std::string> blackOilComponents(const CaseSpec& caseSpec) {
    std::vector<std::string> names = blackOilExtraComponents(caseSpec);
    if (caseSpec.fluid.meor.enabled) names.resize(names.size() - static_cast<std::size_t>(kMeorEquations));
    return names;
}

std::vector<std::string> blackOilExtraComponents(const CaseSpec& caseSpec) {
    const UnknownLayout layout = blackOilUnknownLayout(caseSpec);
    return {layout.components.begin() + layout.phaseComponents, layout.components.end()};
}

ModelOptions baseModelOptions(const CaseSpec& caseSpec, const DeveloperOptions& developer) {
    ModelOptions o;
    o.gravity = kStandardGravity;
    o.porosityModel = caseSpec.grid.porosityModel;
    o.rockCompaction = caseSpec.grid.rockCompaction;
    o.upwindFreezeIteration = 6;
    o.dpRel = 0.3;
    o.dpMax = 1e8;
    o.dzMax = 0.2;
    o.dsMax = 0.2;
    o.wellTolerance = 1e-6;
    o.wellRateScale = 0.1;
    o.chop = !developer.driver.noChop;
    o.chopOvershoot = 0.05;
    o.diffusion = {0.0, 0.0, 0.0};
    o.gravityDrainage = GravityDrainage::Off;
    o.matrixHeights.clear();
    o.drainageDensities = {1000.0, 800.0};
    o.thermal = false;
    o.rockEnergyTables.clear();
    o.dTMax = 20.0;
    o.dhMax = 3e5;
    o.dsPredictedMax = 0.0;
    o.phaseChop = false;
    o.developer = developer.model;
    return o;
}

BlackOilModelSetup blackOilModelSetup(const CaseSpec& caseSpec, const Grid& grid,
                                      const DeveloperOptions& developer) {
    const GridSpec& gs = caseSpec.grid;
    BlackOilModelSetup setup;
    ModelOptions& o = setup.options;
    o = baseModelOptions(caseSpec, developer);
    o.gravityDrainage = gs.gravityDrainage;
    if (gs.gravityDrainage != GravityDrainage::Off) {
        if (caseSpec.fluid.modelKind != ModelFamily::OilWater)
            throw std::runtime_error("*GRAVDR: only oil-water (*MODEL *OILWATER) dual-porosity models");
        o.matrixHeights.assign(grid.connections.size(), 0.0);
        for (std::size_t k = 0; k < grid.connections.size(); ++k) {
            const CellConnection& c = grid.connections[k];
            if (c.kind != ConnectionKind::MatrixFracture) continue;
            o.matrixHeights[k] = gs.matrixHeight.at(caseCell(gs, grid, static_cast<std::size_t>(c.cell1)));
        }
        const PvtRegion& first = caseSpec.fluid.pvtRegions.at(0);
        o.drainageDensities = {first.waterDensity, first.oilDensity};
    }
    o.thermal = caseSpec.energyEquation;
    o.rockEnergyTables = caseSpec.rockEnthalpy;
    // *OILDIFF: the oil-phase diffusion of every PVT region, kept when any region has one.
    for (const PvtRegion& region : caseSpec.fluid.pvtRegions) o.oilDiffusion.push_back(region.oilDiffusion);
    if (std::none_of(o.oilDiffusion.begin(), o.oilDiffusion.end(),
                     [](const OilPhaseDiffusion& d) { return d.active(); }))
        o.oilDiffusion.clear();
    setup.lagCapillaryNumber = developer.driver.lagCapillaryNumber;
    return setup;
}

void userInitialState(const CaseSpec& caseSpec, const Grid& grid, const std::vector<CellStatic>& cells, int n,
                      bool gas, std::vector<double>& x, std::vector<std::uint8_t>& state) {
    equilibratedInitialState(userInputProfile(caseSpec, grid, cells, gas), n, gas, x, state);
}

void equilibratedInitialState(const EquilProfile& profile, int n, bool gas, std::vector<double>& x,
                              std::vector<std::uint8_t>& state) {
    const std::size_t count = profile.pressure.size();
    const auto stride = static_cast<std::size_t>(n);
    x.assign(count * stride, 0.0);
    state.assign(count, 0);
    const bool withRv = profile.rv.size() == count;
    for (std::size_t a = 0; a < count; ++a) {
        double* cell = x.data() + a * stride;
        cell[0] = profile.pressure[a];
        cell[1] = profile.sw.at(a);
        if (!gas || n < 3) continue;
        const double sg = profile.sg.at(a);
        const double so = profile.so.at(a);
        const double rv = withRv ? profile.rv[a] : 0.0;
        if (withRv && sg > 0.0 && so <= 0.0 && rv > 0.0) {
            state[a] = kUndersaturatedGas;
            cell[2] = rv;
        } else if (sg > 0.0 || so <= kNoOil) {
            state[a] = kThreePhase;
            cell[2] = sg;
        } else {
            state[a] = kUndersaturatedOil;
            cell[2] = profile.rs.at(a);
        }
    }
}

std::string fluidsInPlaceLine(const CaseSpec& caseSpec, const std::vector<double>& oilMasses,
                              const std::vector<double>& waterMasses, const std::vector<double>& gasMasses) {
    double oil = 0.0;
    double water = 0.0;
    double gas = 0.0;
    const UnitSystem& units = caseSpec.units;
    const auto& regions = caseSpec.fluid.pvtRegions;
    for (std::size_t r = 0; r < oilMasses.size(); ++r) oil += oilMasses[r] / regions.at(r).oilDensity;
    for (std::size_t r = 0; r < waterMasses.size(); ++r) water += waterMasses[r] / regions.at(r).waterDensity;
    for (std::size_t r = 0; r < gasMasses.size(); ++r) gas += gasMasses[r] / regions.at(r).gasDensity;
    oil /= units.liquidVolume;
    water /= units.liquidVolume;
    gas /= units.gasVolume;
    // LAB decks give volumes in cm3.
    const bool field = units.kind == UnitSystem::Field;
    const bool lab = units.kind == UnitSystem::Lab;
    const char* liquidUnit = field ? "bbl" : lab ? "cm3" : "m3";
    const char* gasUnit = field ? "scf" : lab ? "cm3" : "m3";
    std::string line = "initial oil in place " + platform::formatDouble(oil, "%.9g") + " (surface " +
                       liquidUnit + "), water " + platform::formatDouble(water, "%.9g");
    if (!gasMasses.empty())
        line += ", gas " + platform::formatDouble(gas, "%.9g") + " (surface " + gasUnit + ")";
    return line + "\n";
}

std::vector<FluidComponent> blackOilFluidComponents(const UnknownLayout& layout) {
    // Only water carries a molar mass in the black-oil fluid.
    std::vector<FluidComponent> components;
    for (const std::string& name : layout.components)
        components.push_back({name, name == "WATER" ? 0.018015 : 0.0});
    return components;
}

void installBlackOilModel(ModelBase& model, const CaseSpec& caseSpec, const Grid& grid,
                          const std::vector<CellStatic>& cells, const BlackOilModelSetup& setup,
                          bool vaporisedOil, const std::shared_ptr<chem::GeochemRuntime>& runtime) {
    const FluidSpec& fluidSpec = caseSpec.fluid;
    const UnknownLayout& layout = model.layout();
    const bool gas = layout.gas;

    // End points, then hysteresis on the scaled end points.
    model.setEndPoints(buildEndPoints(caseSpec, grid, cells));
    model.setHysteresis(buildHysteresis(caseSpec, grid, cells, model.endPoints()), caseSpec.hysteresis);

    // Vaporised oil has no energy formulation.
    if (vaporisedOil && caseSpec.energyEquation)
        throw std::runtime_error("*PVTG (vaporised oil) with *THERMAL is not supported");

    // Chemical flood: indices follow the phase-forming components.
    if (layout.chemical() || fluidSpec.geochem.enabled) {
        ChemFloodSetup chem(caseSpec, layout.phaseComponents, runtime);
        if (chem.polymerIndex != layout.polymer || chem.surfactantIndex != layout.surfactant ||
            chem.alkalineIndex != layout.alkaline || chem.meorIndex != layout.firstMeor)
            throw std::logic_error("chemical-flood record: equation indices differ from the model's layout");
        chem.implicitFlowMeasure = !setup.lagCapillaryNumber;
        model.setChemFlood(chem);
    }

    // Initial state from the user's arrays (*USER_INPUT) or by vertical equilibrium.
    const int n = model.layout().n;
    std::vector<double> x;
    std::vector<std::uint8_t> state;
    const EquilProfile profile = equilibrate(caseSpec, grid, cells, gas, &model.endPoints());
    equilibratedInitialState(profile, n, gas, x, state);
    // *SWINIT scaled the cells' capillary pressure: the run and its hysteresis go on from there.
    if (!profile.endPoints.empty()) {
        model.setEndPoints(profile.endPoints);
        model.setHysteresis(buildHysteresis(caseSpec, grid, cells, model.endPoints()), caseSpec.hysteresis);
    }
    model.setCellState(std::move(x), std::move(state));
}

void completeBlackOilModel(ModelBase& model, const CaseSpec& caseSpec, const Grid& grid,
                           const std::vector<CellStatic>& cells) {
    // MEOR initial values in every cell.
    const auto n = static_cast<std::size_t>(model.layout().n);
    if (model.chem().meorOn() && model.chem().meorIndex >= 0) {
        for (std::size_t c = 0; c < model.cells.size(); ++c)
            for (std::size_t k = 0; k < 6; ++k)
                model.setUnknown(c * n + static_cast<std::size_t>(model.chem().meorIndex) + k,
                                 caseSpec.fluid.meor.initial[k]);
    }

    // Heat-loss faces to the over- and underburden.
    setupHeatLoss(caseSpec, grid, cells, model);

    // First evaluation of every cell.
    model.updateCellProperties();

    // Analytic aquifers, from the evaluated initial cells.
    setupAquifers(caseSpec, grid, model);

    // Fluids in place.
    // Each PVT region's masses turn into surface volumes by its own stock-tank densities.
    // Every component counts in whichever phase it lies: oil in the liquid and vaporised in the gas,
    // gas free and dissolved in the oil.
    std::vector<double> oil, water, gas;
    for (std::size_t r = 0; r < caseSpec.fluid.pvtRegions.size(); ++r) {
        std::vector<double> masses = model.regionComponentMasses(static_cast<int>(r));
        model.sumOverRanks(masses);
        oil.push_back(masses.at(1));
        water.push_back(masses.at(0));
        if (model.layout().gas) gas.push_back(masses.at(2));
    }
    const std::string inPlace = fluidsInPlaceLine(caseSpec, oil, water, gas);
    std::fwrite(inPlace.data(), 1, inPlace.size(), stdout);
}

void printBlackOilReport(const ModelBase& model, const RunStats& stats, const RunOptions& options) {
    std::vector<std::string> names;
    for (const FluidComponent& component : model.fluidComponents()) names.push_back(component.name);
    printRunReport(stats, names, options);
}

std::vector<PvtRegion> copyPvtRegions(const CaseSpec& caseSpec) {
    return caseSpec.fluid.pvtRegions;
}

std::vector<SatTable> copySatTables(const CaseSpec& caseSpec) {
    return caseSpec.satTables;
}

}  // namespace zan
