#pragma once
// Construction of the cell model and the installers of end points and hysteresis states.
#include <stdexcept>
#include <utility>
#include <vector>

#include "grid/grid.hpp"
#include "init/hysteresis_setup.hpp"
#include "model/model.hpp"

namespace zan {

template <int N>
Model<N>::Model(const Grid& gridIn, std::shared_ptr<FluidModel<N>> fluidIn, std::vector<SatTable> tables,
                std::vector<CellStatic> cellRecords, const ModelOptions& optionsIn)
    : grid(gridIn),
      fluid(std::move(fluidIn)),
      satTables(std::move(tables)),
      cells(std::move(cellRecords)),
      options(optionsIn) {
    nComponents = fluid->numComponents();
    absentPhaseProps = fluid->absentPhaseProperties(0);
    energyEquation = options.thermal ? nComponents : -1;
    if (nComponents + (options.thermal ? 1 : 0) != N)
        throw std::runtime_error("Model<N>: N must equal the number of components (+1 with *THERMAL)");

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
void Model<N>::setEndPoints(std::vector<EndPoints> points) {
    if (!points.empty() && points.size() != cells.size()) throw std::runtime_error("setEndPoints: size");
    endPoints = std::move(points);
}

template <int N>
void Model<N>::setHysteresis(std::vector<HysteresisState> states,
                             const HysteresisOptions& hysteresisOptions) {
    hystOptions = hysteresisOptions;
    if (!states.empty() && states.size() != cells.size()) throw std::runtime_error("setHysteresis: size");
    hyst = std::move(states);
    // Checked look-ups of the drainage and imbibition table sets of every cell.
    initialiseHysteresis(hystOptions, satTables, cells, hyst);
}

}  // namespace zan
