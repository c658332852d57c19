// Assembly of the Newton system: the analytic Jacobian against central differences of the assembled
// residual, conservation of the connection terms on a closed grid, a column at capillary-gravity
// equilibrium, the accumulation term, and heat loss and heaters.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <numeric>
#include <stdexcept>
#include <vector>

#include "grid/build_grid.hpp"
#include "model/assembly_heat_terms.hpp"
#include "model/assembly_states.hpp"
#include "model/connection_flux.hpp"
#include "model/model_add_ons.hpp"
#include "model/model_fixture.hpp"
#include "solvers/block_system.hpp"
#include "support/same_bits.hpp"
#include "support/units.hpp"

namespace zan {
namespace {

using modeltest::CaseOptions;
using modeltest::ModelFixture;

using testing::kDay;

template <int N>
void expectJacobianMatches(ModelFixture<N>& f, const char* what) {
    const modeltest::SingleThread single;
    modeltest::setMixedStates(f);
    f.model->saveTimeLevel();
    // Move away from the saved level so that the accumulation terms are not zero.
    for (std::size_t c = 0; c < static_cast<std::size_t>(f.cellCount()); ++c)
        f.model->setUnknown(c * N, f.model->primaryVariables()[c * N] + 2.5e4);
    double outside = 0.0;
    EXPECT_LT(modeltest::assemblyJacobianError(*f.model, 3.0 * kDay, &outside), 1e-6) << what;
    EXPECT_EQ(outside, 0.0) << what << ": couplings outside the block pattern";
}

TEST(Assembly, JacobianMatchesCentralDifferencesOilWater) {
    ModelFixture<2> f;
    expectJacobianMatches(f, "oil-water");
}

TEST(Assembly, JacobianMatchesCentralDifferencesInEveryPhaseState) {
    CaseOptions o;
    o.wetGas = true;
    o.chemicals = 0;
    ModelFixture<3> f(o);
    expectJacobianMatches(f, "black oil: three-phase, undersaturated oil and undersaturated gas cells");
}

TEST(Assembly, JacobianMatchesWithATracerAndDiffusion) {
    ModelFixture<4> f;
    f.model->options.diffusion = {2e-5, 1e-5, 0.0};  // large enough to weigh in the derivative columns
    expectJacobianMatches(f, "black oil with a diffusing tracer");
}

TEST(Assembly, RepeatedConnectionsBetweenTwoCellsAddUpInTheirBlock) {
    // A non-neighbour connection doubling a regular one: both write the same off-diagonal blocks.
    ModelFixture<3> f;
    CellConnection extra = f.grid.connections[0];
    extra.kind = ConnectionKind::NonNeighbour;
    extra.trans *= 0.7;
    f.grid.connections.push_back(extra);
    f.grid.indexConnections();
    BlockPattern<3> pattern;
    f.model->buildPattern(pattern);
    const int a = extra.cell1;
    EXPECT_EQ(pattern.rowPtr[static_cast<std::size_t>(a) + 1] - pattern.rowPtr[static_cast<std::size_t>(a)],
              f.grid.cellConnectionStart[static_cast<std::size_t>(a) + 1] -
                  f.grid.cellConnectionStart[static_cast<std::size_t>(a)]);  // one block for two connections
    expectJacobianMatches(f, "repeated connection");
}

TEST(Assembly, ConnectionOfACellWithItselfAddsIntoItsDiagonalBlock) {
    // A hand-made connection joining a cell to itself: both its derivative halves go into the one
    // diagonal block, where they cancel.
    ModelFixture<3> f;
    CellConnection self = f.grid.connections[0];
    self.cell2 = self.cell1;
    f.grid.connections.push_back(self);
    f.grid.indexConnections();
    expectJacobianMatches(f, "connection of a cell with itself");
}

template <int N>
void expectConnectionTermsCancel(ModelFixture<N>& f) {
    modeltest::setMixedStates(f);
    Model<N>& m = *f.model;
    m.saveTimeLevel();  // accumulation minus its saved value is exactly zero: only fluxes remain
    BlockPattern<N> pattern;
    m.buildPattern(pattern);
    std::vector<double> residual;
    m.assemble(kDay, pattern, residual);
    for (int c = 0; c < N; ++c) {
        double sum = 0.0;
        double magnitude = 0.0;
        for (int i = 0; i < f.cellCount(); ++i) {
            const double r = residual[static_cast<std::size_t>(i) * N + static_cast<std::size_t>(c)];
            sum += r;
            magnitude += std::fabs(r);
        }
        ASSERT_GT(magnitude, 0.0) << "equation " << c << " carries no flux";
        EXPECT_LE(std::fabs(sum), 1e-12 * magnitude) << "equation " << c;
    }
    // The same holds for the derivatives: every block column's flux parts sum to zero, so the column
    // sums equal the accumulation derivatives alone, PV/dt times d(accumulation)/dx.
    const int n = f.cellCount();
    std::vector<double> columnSum(static_cast<std::size_t>(n) * N * N, 0.0);
    for (int i = 0; i < n; ++i) {
        for (int p = pattern.rowPtr[static_cast<std::size_t>(i)];
             p < pattern.rowPtr[static_cast<std::size_t>(i) + 1]; ++p) {
            const std::size_t j = static_cast<std::size_t>(pattern.colIdx[static_cast<std::size_t>(p)]);
            for (int q = 0; q < N * N; ++q)
                columnSum[j * N * N + static_cast<std::size_t>(q)] += pattern.block(p)[q];
        }
    }
    for (int j = 0; j < n; ++j) {
        const double scale = m.cells[static_cast<std::size_t>(j)].poreVolume / kDay;
        const CellProps<N>& p = m.props[static_cast<std::size_t>(j)];
        for (int r = 0; r < N; ++r)
            for (int v = 0; v < N; ++v) {
                const double expected =
                    scale * p.accumulation[static_cast<std::size_t>(r)].d[static_cast<std::size_t>(v)];
                const double got =
                    columnSum[static_cast<std::size_t>(j) * N * N + static_cast<std::size_t>(r * N + v)];
                EXPECT_NEAR(got, expected, 1e-9 * (std::fabs(expected) + 1e-12))
                    << "column " << j << " entry " << r << v;
            }
    }
}

TEST(Assembly, ConnectionTermsCancelOnAClosedGrid) {
    ModelFixture<2> water;
    expectConnectionTermsCancel(water);
    CaseOptions o;
    o.wetGas = true;
    o.chemicals = 1;
    ModelFixture<4> blackOil(o);
    expectConnectionTermsCancel(blackOil);
}

// The connection pass reads the cells from compact copies, kept while the cell records are those
// they were copied from: its face records must equal the fluxes evaluated from the cell records
// themselves at every assembly, whether the unknowns moved, stayed, or the records were evaluated
// again outside an assembly.
TEST(Assembly, FaceRecordsEqualTheFluxesOfTheCellRecords) {
    CaseOptions o;
    o.wetGas = true;
    o.chemicals = 1;
    ModelFixture<4> f(o);
    modeltest::setMixedStates(f);
    Model<4>& m = *f.model;
    m.saveTimeLevel();
    BlockPattern<4> pattern;
    m.buildPattern(pattern);
    std::vector<double> residual;
    struct Step {
        const char* what;
        double shift;        // added to every cell's pressure before the assembly
        bool evaluateFirst;  // the records evaluated at the new unknowns before the assembly
        bool kept;           // the assembly keeps the evaluation (and the copies may be kept)
    };
    const Step steps[] = {{"first assembly", 0.0, false, true},
                          {"same unknowns", 0.0, false, true},
                          {"pressures moved", 2e4, false, false},
                          {"evaluated before the assembly", -3e4, true, true},
                          {"same unknowns again", 0.0, false, true}};
    for (const Step& step : steps) {
        for (int c = 0; c < f.cellCount(); ++c)
            m.setUnknown(static_cast<std::size_t>(c) * 4,
                         m.primaryVariables()[static_cast<std::size_t>(c) * 4] + step.shift);
        if (step.evaluateFirst) m.updateCellProperties();
        const std::uint64_t evaluations = m.propsGeneration;
        m.assemble(kDay, pattern, residual);
        EXPECT_EQ(m.propsGeneration == evaluations, step.kept) << step.what;
        ASSERT_EQ(m.faceFluxes.size(), f.grid.connections.size());
        for (std::size_t k = 0; k < f.grid.connections.size(); ++k) {
            ConnectionFlux<4> flux;
            m.connectionFlux(static_cast<int>(k), flux, nullptr, nullptr);
            const ConnectionFlux<4>& face = m.faceFluxes[k];
            for (int r = 0; r < 4; ++r) {
                ASSERT_EQ(face.value(r), flux.value(r)) << step.what << ", connection " << k << " row " << r;
                for (int v = 0; v < 4; ++v) {
                    ASSERT_EQ(face.firstCell(r)[v], flux.firstCell(r)[v])
                        << step.what << ", connection " << k;
                    ASSERT_EQ(face.secondCell(r)[v], flux.secondCell(r)[v])
                        << step.what << ", connection " << k;
                }
            }
        }
    }
}

TEST(Assembly, ThreadCountDoesNotChangeTheSystem) {
    // 600 cells: both assembly loops run on the thread team.
    modeltest::BlockModel<3> big(12, 10, 5, 4.0, true);
    CaseOptions o;
    o.wetGas = false;
    modeltest::setMixedStates(*big.model, o);
    Model<3>& m = *big.model;
    m.saveTimeLevel();
    for (std::size_t c = 0; c < static_cast<std::size_t>(big.grid.activeCount()); ++c)
        m.setUnknown(c * 3, m.primaryVariables()[c * 3] - 1e4);
    BlockPattern<3> teamPattern, onePattern;
    m.buildPattern(teamPattern);
    std::vector<double> teamResidual, oneResidual;
    m.assemble(kDay, teamPattern, teamResidual);
    {
        const modeltest::SingleThread single;
        m.buildPattern(onePattern);  // the connection records are formed again, on one thread
        m.assemble(kDay, onePattern, oneResidual);
    }
    EXPECT_EQ(teamResidual, oneResidual);
    EXPECT_EQ(teamPattern.values, onePattern.values);
}

// Equal doubles bit for bit (a -0 for a +0 or another NaN counts as a difference).
bool sameVectorBits(const std::vector<double>& a, const std::vector<double>& b) {
    return std::equal(a.begin(), a.end(), b.begin(), b.end(),
                      [](double x, double y) { return testing::sameBits(x, y); });
}

// The first assembly of a time step is at the unknowns the last one converged on: it keeps the
// connection records of that assembly (the evaluation kept too) and decides the upwind directions
// again, as the new Newton solve cleared them. Its system and directions must be those of a model
// that forms every record afresh, with the directions frozen or not.
TEST(Assembly, KeptConnectionRecordsGiveTheSystemOfAFullPass) {
    CaseOptions o;
    o.wetGas = false;
    for (const bool frozen : {false, true}) {
        modeltest::BlockModel<3> kept(12, 10, 5, 4.0, true);
        modeltest::BlockModel<3> fresh(12, 10, 5, 4.0, true);
        BlockPattern<3> keptPattern, freshPattern;
        for (auto* b : {&kept, &fresh}) {
            modeltest::setMixedStates(*b->model, o);
            b->model->saveTimeLevel();
            for (std::size_t c = 0; c < static_cast<std::size_t>(b->grid.activeCount()); ++c)
                b->model->setUnknown(c * 3,
                                     b->model->primaryVariables()[c * 3] - 1e4 * static_cast<double>(c % 5));
        }
        kept.model->buildPattern(keptPattern);
        fresh.model->buildPattern(freshPattern);
        std::vector<double> keptResidual, freshResidual;

        Model<3>& k = *kept.model;
        k.startNewtonSolve();
        k.assemble(kDay, keptPattern, keptResidual);
        const std::uint64_t evaluations = k.propsGeneration;
        k.startNewtonSolve();
        k.setUpwindFrozen(frozen);
        k.assemble(2.0 * kDay, keptPattern, keptResidual);
        ASSERT_EQ(k.propsGeneration, evaluations) << "the evaluation is kept";
        // A pass under frozen directions would not vouch for its records: these were kept.
        if (frozen) {
            EXPECT_EQ(k.faceFluxesGeneration, evaluations);
        }

        Model<3>& f = *fresh.model;
        f.startNewtonSolve();
        f.setUpwindFrozen(frozen);
        f.assemble(2.0 * kDay, freshPattern, freshResidual);
        EXPECT_TRUE(sameVectorBits(keptResidual, freshResidual)) << "frozen " << frozen;
        EXPECT_TRUE(sameVectorBits(keptPattern.values, freshPattern.values)) << "frozen " << frozen;
        EXPECT_EQ(k.upwindDirections(), f.upwindDirections()) << "frozen " << frozen;
    }
}

// Records formed under frozen directions, or before the pattern was built again (the connections may
// have changed), are formed again at the same unknowns.
TEST(Assembly, ConnectionRecordsAreFormedAgainAfterFrozenPassesAndNewPatterns) {
    ModelFixture<3> f;
    modeltest::setMixedStates(f);
    Model<3>& m = *f.model;
    m.saveTimeLevel();
    BlockPattern<3> pattern;
    m.buildPattern(pattern);
    std::vector<double> residual;
    m.startNewtonSolve();
    m.setUpwindFrozen(true);
    m.assemble(kDay, pattern, residual);
    EXPECT_EQ(m.faceFluxesGeneration, 0u) << "frozen directions";
    m.setUpwindFrozen(false);
    m.assemble(kDay, pattern, residual);
    EXPECT_EQ(m.faceFluxesGeneration, m.propsGeneration);

    for (CellConnection& c : f.grid.connections) c.trans *= 2.0;
    m.buildPattern(pattern);
    std::vector<double> doubled;
    m.assemble(kDay, pattern, doubled);
    ASSERT_EQ(m.faceFluxes.size(), f.grid.connections.size());
    for (std::size_t k = 0; k < f.grid.connections.size(); ++k) {
        ConnectionFlux<3> flux;
        m.connectionFlux(static_cast<int>(k), flux, nullptr, nullptr);
        for (int r = 0; r < 3; ++r) ASSERT_EQ(m.faceFluxes[k].value(r), flux.value(r)) << "connection " << k;
    }
    EXPECT_FALSE(sameVectorBits(residual, doubled));
}

TEST(Assembly, AccumulationTermAndItsDerivatives) {
    ModelFixture<3> f;
    modeltest::setMixedStates(f);
    Model<3>& m = *f.model;
    m.saveTimeLevel();
    const std::vector<double> saved = m.timeLevel().accOld;
    // Isolated cells: no connections contribute.
    for (CellConnection& c : f.grid.connections) c.trans = 0.0;
    for (std::size_t c = 0; c < static_cast<std::size_t>(f.cellCount()); ++c)
        m.setUnknown(c * 3 + 1, m.primaryVariables()[c * 3 + 1] + 0.01);
    BlockPattern<3> pattern;
    m.buildPattern(pattern);
    std::vector<double> residual;
    const double dt = 2.0 * kDay;
    m.assemble(dt, pattern, residual);
    for (std::size_t i = 0; i < static_cast<std::size_t>(f.cellCount()); ++i) {
        const double scale = m.cells[i].poreVolume / dt;
        const double* diagonal = pattern.block(pattern.diagPos[i]);
        for (std::size_t c = 0; c < 3; ++c) {
            const AD<3>& acc = m.props[i].accumulation[c];
            EXPECT_DOUBLE_EQ(residual[i * 3 + c], scale * (acc.value - saved[i * 3 + c]));
            for (std::size_t v = 0; v < 3; ++v) EXPECT_DOUBLE_EQ(diagonal[c * 3 + v], scale * acc.d[v]);
        }
    }
}

// A 2 x 2 x 4 block of 1 m layers: every layer has one state, the layers in capillary-gravity
// equilibrium (oil and water potentials constant down the column).
template <int N>
struct EquilibriumColumn : modeltest::BlockModel<N> {
    static constexpr int kLayers = 4;
    using modeltest::BlockModel<N>::grid;
    using modeltest::BlockModel<N>::model;

    explicit EquilibriumColumn(bool gas) : modeltest::BlockModel<N>(2, 2, kLayers, 1.0, gas) {}

    // Cells of one layer, in active order.
    std::vector<int> layer(int k) const {
        std::vector<int> cells;
        for (int c = 0; c < grid.activeCount(); ++c)
            if (grid.activeCells[static_cast<std::size_t>(c)] / (grid.nx * grid.ny) == k) cells.push_back(c);
        return cells;
    }

    void setLayer(int k, double p, double sw, double third, std::uint8_t s) {
        modeltest::editCellState(*model, [&](std::vector<double>& x, std::vector<std::uint8_t>& state) {
            for (int c : layer(k)) {
                double* xc = &x[static_cast<std::size_t>(c) * N];
                xc[0] = p;
                xc[1] = sw;
                if constexpr (N >= 3) xc[2] = third;
                state[static_cast<std::size_t>(c)] = s;
            }
        });
    }

    // Layer by layer from the top: the oil pressure follows the mean oil density, the water pressure the
    // mean water density, and the water saturation the capillary pressure between the two.
    void equilibrate(double pTop, double swTop, double third, std::uint8_t s) {
        model->setCellState(std::vector<double>(static_cast<std::size_t>(grid.activeCount()) * N, 0.0),
                            std::vector<std::uint8_t>(static_cast<std::size_t>(grid.activeCount()), s));
        setLayer(0, pTop, swTop, third, s);
        const double g = model->options.gravity;
        CellProps<N> above, below;
        for (int k = 1; k < kLayers; ++k) {
            const int a = layer(k - 1).front();
            const int b = layer(k).front();
            model->evaluateCell(a, &model->primaryVariables()[static_cast<std::size_t>(a) * N], above);
            const double dz = model->cells[static_cast<std::size_t>(b)].depth -
                              model->cells[static_cast<std::size_t>(a)].depth;
            double xb[N] = {};
            for (int v = 0; v < N; ++v)
                xb[v] =
                    model->primaryVariables()[static_cast<std::size_t>(a) * N + static_cast<std::size_t>(v)];
            for (int it = 0; it < 60; ++it) {
                model->evaluateCell(b, xb, below);
                xb[0] = above.phasePressure[1].value +
                        0.5 * (above.phaseProps.rho[1].value + below.phaseProps.rho[1].value) * g * dz;
                const double waterTarget =
                    above.phasePressure[0].value +
                    0.5 * (above.phaseProps.rho[0].value + below.phaseProps.rho[0].value) * g * dz;
                // Water saturation whose capillary pressure p - pw matches, by bisection (pcow falls with
                // Sw).
                double lo = 0.16, hi = 0.79;
                for (int bis = 0; bis < 200; ++bis) {
                    xb[1] = 0.5 * (lo + hi);
                    model->evaluateCell(b, xb, below);
                    (below.phasePressure[0].value < waterTarget ? lo : hi) = xb[1];
                }
                model->evaluateCell(b, xb, below);
            }
            setLayer(k, xb[0], xb[1], third, s);
        }
    }
};

template <int N>
void expectColumnAtRest(EquilibriumColumn<N>& col, double pTop, double swTop, double third, std::uint8_t s) {
    col.equilibrate(pTop, swTop, third, s);
    Model<N>& m = *col.model;
    m.saveTimeLevel();
    BlockPattern<N> pattern;
    m.buildPattern(pattern);
    std::vector<double> residual;
    m.assemble(kDay, pattern, residual);
    // Scale: the flux a vertical connection carries under one metre of oil head.
    double head = 0.0;
    for (const CellConnection& c : col.grid.connections) {
        const CellProps<N>& p = m.props[static_cast<std::size_t>(c.cell1)];
        head = std::max(head, c.trans * p.phaseProps.rho[1].value * p.mobility[1].value *
                                  p.phaseProps.rho[1].value * m.options.gravity);
    }
    ASSERT_GT(head, 0.0);
    // Both phases flow between the layers, so a zero residual needs both potentials balanced.
    const int top = col.layer(0).front();
    const int bottom = col.layer(EquilibriumColumn<N>::kLayers - 1).front();
    EXPECT_GT(m.props[static_cast<std::size_t>(top)].mobility[0].value, 0.0);
    EXPECT_GT(m.primaryVariables()[static_cast<std::size_t>(bottom) * N + 1],
              m.primaryVariables()[static_cast<std::size_t>(top) * N + 1] + 0.02);
    for (std::size_t q = 0; q < residual.size(); ++q)
        EXPECT_LE(std::fabs(residual[q]), 1e-9 * head) << "entry " << q;
}

TEST(Assembly, ColumnAtCapillaryGravityEquilibriumHasZeroResidual) {
    EquilibriumColumn<2> water(false);
    expectColumnAtRest(water, 20e6, 0.3, 0.0, 0);
    EquilibriumColumn<3> oil(true);
    expectColumnAtRest(oil, 25e6, 0.3, 110.0, kUndersaturatedOil);
}

TEST(Assembly, HeatersByTheirControlFlags) {
    const AD<3> t(360.0, 2);  // cell temperature, the third variable
    struct Case {
        const char* name;
        Heater heater;
        double heat, dHeat;  // expected rate into the cell and its temperature derivative
    };
    const std::vector<Case> cases = {
        {"constant rate only", {0, 500.0, 0.0, 0.0, false, false}, 500.0, 0.0},
        {"transfer below the set point", {0, 100.0, 20.0, 380.0, false, false}, 500.0, -20.0},
        {"U > 0 above the set point: the constant rate only",
         {0, 100.0, 20.0, 340.0, false, false},
         100.0,
         0.0},
        {"cooling above the set point", {0, 0.0, -10.0, 350.0, false, false}, -100.0, -10.0},
        {"U < 0 below the set point: the constant rate only", {0, 7.0, -10.0, 370.0, false, false}, 7.0, 0.0},
        {"auto-heater capped at its rate", {0, 300.0, 20.0, 380.0, true, false}, 300.0, 0.0},
        {"auto-heater below its rate", {0, 500.0, 20.0, 380.0, true, false}, 400.0, -20.0},
        {"auto-heater above the set point with a positive rate: nothing",
         {0, 300.0, 20.0, 340.0, true, false},
         0.0,
         0.0},
        {"auto-cooler floored at its rate", {0, -50.0, -10.0, 350.0, false, true}, -50.0, 0.0},
        {"auto-cooler above its rate", {0, -500.0, -10.0, 350.0, false, true}, -100.0, -10.0},
    };
    for (const Case& c : cases) {
        const AD<3> r = heaterRate<3>(c.heater, t);
        EXPECT_DOUBLE_EQ(r.value, c.heat) << c.name;
        EXPECT_DOUBLE_EQ(r.d[2], c.dHeat) << c.name;
        EXPECT_EQ(r.d[0], 0.0) << c.name;
    }
}

// Three cells of a thermal model with three unknowns, the temperature the third; cell 1 carries a
// temperature that also depends on the pressure.
class ThermalCells final : public AddOnContext, public CellTermSink {
  public:
    explicit ThermalCells(int energy) : energy_(energy) {}
    std::size_t cellCount() const override { return t.size(); }
    int unknowns() const override { return 3; }
    int energyEquation() const override { return energy_; }
    double cellValue(CellQuantity, int, std::size_t cell) const override { return t.at(cell).value; }
    void gather(CellQuantity, int, std::vector<double>& out) const override {
        out.clear();
        for (const AD<3>& v : t) out.push_back(v.value);
    }
    double temperature(std::size_t cell, double* derivatives) const override {
        for (int v = 0; v < 3; ++v) derivatives[v] = t[cell].d[static_cast<std::size_t>(v)];
        return t[cell].value;
    }
    void add(std::size_t cell, int equation, double value, const double* derivatives) override {
        residual[cell * 3 + static_cast<std::size_t>(equation)] += value;
        for (int v = 0; v < 3; ++v)
            diagonal[cell * 9 + static_cast<std::size_t>(equation * 3 + v)] += derivatives[v];
    }

    std::vector<AD<3>> t{AD<3>(350.0, 2), AD<3>(370.0, 2), AD<3>(340.0, 2)};
    std::vector<double> residual = std::vector<double>(9, 0.5);
    std::vector<double> diagonal = std::vector<double>(27, 0.25);

  private:
    int energy_;
};

TEST(Assembly, HeaterAddOnTakesTheRateOutOfTheEnergyResidual) {
    const std::vector<Heater> heaters = {{1, 100.0, 20.0, 380.0, false, false},
                                         {2, 300.0, 20.0, 380.0, true, false},
                                         {1, -50.0, -10.0, 350.0, false, true}};
    ThermalCells cells(2);
    cells.t[1].d[0] = 1e-6;
    const HeaterAddOn addOn(heaters);
    ASSERT_TRUE(addOn.hasCellTerms());
    addOn.addCellTerms(cells, kDay, cells);
    // The same terms as subtracting each heater's rate, with all its derivatives, in heater order.
    std::vector<double> residual(9, 0.5);
    std::vector<double> diagonal(27, 0.25);
    double total = 0.0;
    for (const Heater& h : heaters) {
        const auto cell = static_cast<std::size_t>(h.cell);
        const AD<3> rate = heaterRate<3>(h, cells.t[cell]);
        residual[cell * 3 + 2] -= rate.value;
        for (std::size_t v = 0; v < 3; ++v) diagonal[cell * 9 + 6 + v] -= rate.d[v];
        total += rate.value;
    }
    EXPECT_EQ(cells.residual, residual);
    EXPECT_EQ(cells.diagonal, diagonal);

    // The accepted step's rate is the report value; without heaters nothing is reported.
    HeaterAddOn accepted(heaters);
    accepted.acceptStep(cells, kDay);
    EXPECT_EQ(accepted.rate(), total);
    std::vector<AddOnReport> report;
    accepted.report(report);
    ASSERT_EQ(report.size(), 1u);
    EXPECT_EQ(report[0].name, "heater rate");
    EXPECT_EQ(report[0].value, total);
    report.clear();
    HeaterAddOn().report(report);
    EXPECT_TRUE(report.empty());
    EXPECT_FALSE(HeaterAddOn().hasCellTerms());

    // An isothermal model has no energy equation to heat; a heater outside the cells is refused.
    ThermalCells isothermal(-1);
    addOn.addCellTerms(isothermal, kDay, isothermal);
    EXPECT_EQ(isothermal.residual, std::vector<double>(9, 0.5));
    const HeaterAddOn outside({{3, 1.0, 0.0, 300.0, false, false}});
    EXPECT_THROW(outside.addCellTerms(cells, kDay, cells), std::runtime_error);
}

TEST(Assembly, HeatLossFollowsTheSemiAnalyticProfile) {
    using Face = Model<3>::HeatLossFace;
    const Face face{0, 400.0, 2.0, 1e-6, 340.0, 15.0, 3e3, 0.5, 10.0 * kDay};
    const double clock = 30.0 * kDay;
    const double dt = 2.0 * kDay;
    const auto loss = [&](double t) { return heatLossRate<3>(face, AD<3>(t, 2), clock, dt); };
    // theta / d - p with d = sqrt(alpha (t - t_on)) / 2 and the profile coefficient p of the step.
    const double alpha = face.diffusivity;
    const double d = 0.5 * std::sqrt(alpha * (clock + dt - face.startTime));
    const double theta = 360.0 - 340.0;
    const double g = alpha * dt;
    const double p = (theta * g / d + face.previousIntegral - (theta - face.previousRise) * d * d * d / g) /
                     (3.0 * d * d + g);
    const double expected = face.area * face.conductivity * (theta / d - p);
    EXPECT_NEAR(loss(360.0).value, expected, 1e-12 * std::fabs(expected));
    // The derivative against a central difference in the temperature.
    const double h = 1e-4;
    const double fd = (loss(360.0 + h).value - loss(360.0 - h).value) / (2.0 * h);
    EXPECT_NEAR(loss(360.0).d[2], fd, 1e-8 * std::fabs(fd));
    // A face that has just started (no history) loses heat in proportion to its temperature rise.
    Face fresh = face;
    fresh.previousIntegral = fresh.previousRise = 0.0;
    fresh.startTime = clock;
    const double r1 = heatLossRate<3>(fresh, AD<3>(350.0), clock, dt).value;
    const double r2 = heatLossRate<3>(fresh, AD<3>(360.0), clock, dt).value;
    EXPECT_GT(r1, 0.0);
    EXPECT_NEAR(r2, 2.0 * r1, 1e-12 * r2);
}

TEST(Assembly, RefusesAModelWithoutPatternOrSavedLevel) {
    ModelFixture<2> f;
    modeltest::setMixedStates(f);
    BlockPattern<2> pattern;
    std::vector<double> residual;
    f.model->updateCellProperties();
    EXPECT_THROW(f.model->assemble(kDay, pattern, residual), std::logic_error);
    f.model->buildPattern(pattern);
    EXPECT_THROW(f.model->assemble(kDay, pattern, residual), std::logic_error);
    f.model->saveTimeLevel();
    EXPECT_NO_THROW(f.model->assemble(kDay, pattern, residual));
}

}  // namespace
}  // namespace zan
