#pragma once
// The cell model as its add-ons see it: cell values of the evaluated cells, and the sink of their
// cell terms into the residual and the diagonal blocks of an assembly.
#include <algorithm>
#include <cstddef>
#include <stdexcept>
#include <vector>

#include "model/model.hpp"
#include "model/model_add_on.hpp"
#include "model/stars_cells_impl.hpp"
#include "solvers/block_system.hpp"

namespace zan::detail {

template <int N>
class AddOnView final : public AddOnContext {
  public:
    explicit AddOnView(const Model<N>& model) : m(model) {}
    std::size_t cellCount() const override { return m.props.size(); }
    int unknowns() const override { return N; }
    int energyEquation() const override { return m.layout().energy; }
    std::size_t ownedCells() const override { return std::min(m.ownedCells(), m.props.size()); }
    void sumOverRanks(std::vector<double>& values) const override { m.sumOverRanks(values); }

    double cellValue(CellQuantity quantity, int index, std::size_t cell) const override {
        if (quantity == CellQuantity::Unknown)
            return m.primaryVariables().at(cell * N + static_cast<std::size_t>(index));
        if (quantity == CellQuantity::SourceMass) {
            const CellStatic& cs = m.cells.at(cell);
            double mass =
                cs.poreVolume * m.props.at(cell).process().source.at(static_cast<std::size_t>(index)).value;
            // STARS-type reactions enter the assembly on their own, not through the cell's sources.
            const auto& stars = m.chem().stars;
            if (stars && !stars->reactions.empty() &&
                static_cast<std::size_t>(index) < stars->molarMasses.size()) {
                std::vector<AD<N>> gains;
                starscell::cellReactionGains<N>(*stars, m.props[cell], cs.poreVolume * cs.bulkToPore,
                                                cs.porosity, gains);
                mass += gains[static_cast<std::size_t>(index)].value;
            }
            return mass;
        }
        return valueOf(m.props.at(cell), quantity, index);
    }

    void gather(CellQuantity quantity, int index, std::vector<double>& out) const override {
        const std::size_t n = m.props.size();
        if (quantity == CellQuantity::Unknown) {
            const std::size_t cells = std::min(n, m.primaryVariables().size() / N);
            out.resize(cells);
            for (std::size_t c = 0; c < cells; ++c)
                out[c] = m.primaryVariables()[c * N + static_cast<std::size_t>(index)];
            return;
        }
        out.resize(n);
        if (quantity == CellQuantity::SourceMass) {
            for (std::size_t c = 0; c < n; ++c) out[c] = cellValue(quantity, index, c);
            return;
        }
        for (std::size_t c = 0; c < n; ++c) out[c] = valueOf(m.props[c], quantity, index);
    }

  private:
    static double valueOf(const CellProps<N>& p, CellQuantity quantity, int index) {
        switch (quantity) {
            case CellQuantity::Temperature:
                return p.temperature.value;
            case CellQuantity::AdsorbedPolymer:
                return p.process().adsorbedPolymer;
            case CellQuantity::AdsorbedSurfactant:
                return p.process().adsorbedSurfactant;
            case CellQuantity::MeorProduct:
                return p.process().meorProduct;
            case CellQuantity::Adsorbed:
                return p.process().adsorbed.at(static_cast<std::size_t>(index));
            case CellQuantity::Unknown:
            case CellQuantity::SourceMass:
                break;
        }
        throw std::logic_error("add-on view: no such cell value");
    }

    const Model<N>& m;
};

template <int N>
class AssemblySink final : public CellTermSink {
  public:
    AssemblySink(const Model<N>& model, BlockPattern<N>& jacobian, std::vector<double>& residual)
        : m(model), jac(jacobian), res(residual) {}

    double temperature(std::size_t cell, double* derivatives) const override {
        const AD<N>& t = m.props[cell].temperature;
        for (int v = 0; v < N; ++v) derivatives[v] = t.d[static_cast<std::size_t>(v)];
        return t.value;
    }

    void add(std::size_t cell, int equation, double value, const double* derivatives) override {
        res[cell * N + static_cast<std::size_t>(equation)] += value;
        double* diagonal = jac.block(jac.diagPos[cell]);
        for (int v = 0; v < N; ++v) diagonal[equation * N + v] += derivatives[v];
    }

  private:
    const Model<N>& m;
    BlockPattern<N>& jac;
    std::vector<double>& res;
};

}  // namespace zan::detail
