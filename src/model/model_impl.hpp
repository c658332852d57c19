#pragma once
// Construction of the cell model.
#include <algorithm>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "grid/grid.hpp"
#include "model/model.hpp"

namespace zan {

namespace detail {

// The black-oil layout of a fluid's components; the phase-forming ones are water, oil and gas when
// the fluid has a gas phase.
template <int N>
UnknownLayout fluidLayout(const FluidModel<N>& fluid, bool thermal) {
    std::vector<std::string> names;
    for (const FluidComponent& component : fluid.components()) names.push_back(component.name);
    const int phaseForming = std::min(fluid.hasPhase(kGasPhase) ? 3 : 2, static_cast<int>(names.size()));
    return blackOilLayout(std::move(names), phaseForming, thermal);
}

}  // namespace detail

template <int N>
Model<N>::Model(const Grid& gridIn, std::shared_ptr<FluidModel<N>> fluidIn, std::vector<SatTable> tables,
                std::vector<CellStatic> cellRecords, const ModelOptions& optionsIn)
    : Model(gridIn, fluidIn, std::move(tables), std::move(cellRecords), optionsIn,
            detail::fluidLayout(*fluidIn, optionsIn.thermal)) {}

template <int N>
Model<N>::Model(const Grid& gridIn, std::shared_ptr<FluidModel<N>> fluidIn, std::vector<SatTable> tables,
                std::vector<CellStatic> cellRecords, const ModelOptions& optionsIn, UnknownLayout layoutIn)
    : ModelBase(gridIn, std::move(layoutIn), std::move(tables), std::move(cellRecords), optionsIn),
      fluid(std::move(fluidIn)) {
    absentPhaseProps = fluid->absentPhaseProperties(0);
    if (fluid->numComponents() + (options.thermal ? 1 : 0) != N)
        throw std::runtime_error("Model<N>: N must equal the number of components (+1 with *THERMAL)");
    if (layout().n != N || layout().thermal != options.thermal || nComponents != fluid->numComponents())
        throw std::runtime_error(
            "Model<N>: the layout of the unknowns does not match the fluid and the options");

    const int n = grid.activeCount();
    state.assign(static_cast<std::size_t>(n), 0);
    if (cells.size() != static_cast<std::size_t>(n))
        throw std::runtime_error("Model: cell data size mismatch");

    fluid->resizeCache(n);
    std::vector<double> temperatures;
    temperatures.reserve(cells.size());
    for (const CellStatic& cs : cells) temperatures.push_back(cs.temperature);
    fluid->setCellTemperatures(temperatures);
}

template <int N>
Model<N>::~Model() = default;

}  // namespace zan
