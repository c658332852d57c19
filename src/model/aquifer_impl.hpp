#pragma once
// The aquifer terms on values with N derivatives: the influx of a connection at its cell's water
// pressure, the water it carries (the fluid's pure water flowing in, the cell's water flowing out),
// its assembly into the cell rows and the history advance after an accepted step.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <memory>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "model/aquifer.hpp"
#include "model/model.hpp"
#include "solvers/block_system.hpp"

namespace zan {

namespace aquiferdetail {

// Water carried by one connection: total mass, energy and per-component mass rates into the cell.
template <int N>
struct Inflow {
    AD<N> mass{};
    AD<N> energy{};
    std::array<AD<N>, N> component{};
};

template <int N>
class ModelAquiferTerms final : public AquiferTerms {
  public:
    using Value = AD<N>;

    explicit ModelAquiferTerms(const Model<N>& model) : m(model) {}

    AquiferWater water(std::int32_t cell, double pressure, double temperature) const override {
        const int region = m.cells.at(static_cast<std::size_t>(cell)).pvtRegion;
        PhaseProps<N> at;
        PhaseProps<N> above;
        const double dp = std::max(1.0, 1e-6 * pressure);
        pureWater(region, Value(pressure), temperature, at);
        if (!at.present[0])
            throw std::runtime_error(
                "*AQUIFER: component 1 does not form a water phase at the aquifer conditions (*AQFRCOMP is "
                "not "
                "supported)");
        pureWater(region, Value(pressure + dp), temperature, above);
        const double rho = at.rho[0].value;
        double oil = 0.0, surfaceWater = 0.0, gas = 0.0;
        m.fluid->surfaceDensities(region, oil, surfaceWater, gas);
        return {rho, at.mu[0].value, (std::log(above.rho[0].value) - std::log(rho)) / dp, surfaceWater};
    }

    std::pair<double, double> cellConditions(std::int32_t cell) const override {
        const CellProps<N>& p = m.props.at(static_cast<std::size_t>(cell));
        return {p.phasePressure[0].value, p.temperature.value};
    }

    // Volumetric influx (m3/s into the cell) of connection c at the cell's water pressure p.
    Value influx(const AquiferAddOn& a, const AquiferConnection& c, const Value& p, double dt) const {
        const auto index = static_cast<std::size_t>(c.aquifer);
        const Aquifer& aquifer = a.aquifers.at(index);
        const AquiferInfluxLaw law = aquiferInfluxLaw(aquifer, index + 1, c, a.time, dt);
        Value q = law.constant - law.slope * p;
        if (!aquifer.leak && q.value < 0.0) q = Value(0.0);
        return q;
    }

    // The water connection c carries in a step of length dt.
    Inflow<N> flux(const AquiferAddOn& a, const AquiferConnection& c, double dt) const {
        const auto cell = static_cast<std::size_t>(c.cell);
        if (cell >= m.props.size()) throw std::runtime_error("aquifer: connection cell out of range");
        const CellProps<N>& record = m.props[cell];
        const Value& p = record.phasePressure[0];
        const Value q = influx(a, c, p, dt);
        // A constant-flux aquifer's law gives the mass rate itself.
        const bool massRate = a.aquifers.at(static_cast<std::size_t>(c.aquifer)).method == 2;
        Inflow<N> out;
        if (q.value >= 0.0) {
            // The aquifer's own water at the cell's pressure and the aquifer temperature.
            PhaseProps<N> w;
            pureWater(m.cells[cell].pvtRegion, p, c.temperature, w);
            const std::size_t j = w.present[0] ? 0 : 2;
            out.mass = massRate ? q : q * w.rho[j];
            out.component[0] = out.mass;
            out.energy = out.mass * (w.h()[j] + p / w.rho[j]);
        } else {
            // The cell's water flows out into the aquifer.
            const PhaseProps<N>& cellFluid = record.phaseProps;
            if (!cellFluid.present[0]) return out;
            out.mass = massRate ? q : q * cellFluid.rho[0];
            const int nc = m.layout().componentCount();
            for (int k = 0; k < nc; ++k)
                out.component[static_cast<std::size_t>(k)] =
                    out.mass * cellFluid.x[0][static_cast<std::size_t>(k)];
            out.energy = out.mass * (cellFluid.h()[0] + p / cellFluid.rho[0]);
        }
        if (m.layout().energy < 0) out.energy = Value(0.0);
        return out;
    }

    void acceptStep(AquiferAddOn& a, double dt) const override {
        std::fill(a.inflow.begin(), a.inflow.end(), 0.0);
        const auto nc = static_cast<std::size_t>(m.layout().componentCount());
        const bool thermal = m.layout().energy >= 0;
        std::vector<double> sharedInflux(a.aquifers.size(), 0.0);  // m3/s of each shared aquifer
        for (AquiferConnection& c : a.connections) {
            const Inflow<N> f = flux(a, c, dt);
            const double p = m.props[static_cast<std::size_t>(c.cell)].phasePressure[0].value;
            const double q = influx(a, c, Value(p), dt).value;
            for (std::size_t k = 0; k < nc && k < a.inflow.size(); ++k)
                a.inflow[k] += dt * f.component[k].value;
            if (thermal && a.inflow.size() > nc) a.inflow.back() += dt * f.energy.value;
            c.lastRate = q;
            c.cumulativeMass += dt * f.mass.value;
            c.cumulativeEnergy += dt * f.energy.value;
            const Aquifer& aquifer = a.aquifers.at(static_cast<std::size_t>(c.aquifer));
            if (aquifer.method == 1) c.startPressure = p;
            if (aquifer.shared)
                sharedInflux.at(static_cast<std::size_t>(c.aquifer)) += q;
            else if (aquifer.method == 1)
                c.aquiferPressure -= dt * q / (aquifer.Wc * c.fraction);
            else
                c.cumulativeVolume += dt * q;
        }
        // A shared aquifer's connections may lie on several ranks.
        if (std::any_of(a.aquifers.begin(), a.aquifers.end(), [](const Aquifer& x) { return x.shared; }))
            m.sumOverRanks(sharedInflux);
        for (AquiferConnection& c : a.connections) {
            const auto index = static_cast<std::size_t>(c.aquifer);
            const Aquifer& aquifer = a.aquifers.at(index);
            if (!aquifer.shared) continue;
            if (aquifer.method == 1)
                c.aquiferPressure -= dt * sharedInflux[index] / aquifer.Wc;
            else
                c.cumulativeVolume += dt * c.fraction * sharedInflux[index];
        }
        a.time += dt;
    }

  private:
    void pureWater(int region, const Value& p, double temperature, PhaseProps<N>& out) const {
        std::array<Value, N> z{};
        z[0] = Value(1.0);
        m.fluid->flash(region, p, z.data(), Value(temperature), out);
    }

    const Model<N>& m;
};

}  // namespace aquiferdetail

template <int N>
std::unique_ptr<AquiferTerms> Model<N>::makeAquiferTerms() const {
    return std::make_unique<aquiferdetail::ModelAquiferTerms<N>>(*this);
}

template <int N>
void assembleAquifers(const Model<N>& model, double dt, BlockPattern<N>& jacobian,
                      std::vector<double>& residual) {
    const AquiferAddOn& a = model.aquifers();
    if (a.connections.empty()) return;
    const aquiferdetail::ModelAquiferTerms<N> terms(model);
    const int nc = model.layout().componentCount();
    const int e = model.layout().energy;
    for (const AquiferConnection& c : a.connections) {
        const aquiferdetail::Inflow<N> f = terms.flux(a, c, dt);
        const auto cell = static_cast<std::size_t>(c.cell);
        double* diagonal = jacobian.block(jacobian.diagPos.at(cell));
        const auto subtract = [&](int row, const AD<N>& v) {
            residual[cell * N + static_cast<std::size_t>(row)] -= v.value;
            for (int k = 0; k < N; ++k) diagonal[row * N + k] -= v.d[static_cast<std::size_t>(k)];
        };
        for (int k = 0; k < nc; ++k) subtract(k, f.component[static_cast<std::size_t>(k)]);
        if (e >= 0) subtract(e, f.energy);
    }
}

}  // namespace zan
