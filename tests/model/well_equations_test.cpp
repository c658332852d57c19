// Well equations in the Newton system: elimination of the bottom-hole pressures against a dense solve
// of cells and well unknowns together, the well rows and perforation terms against central
// differences, the equations of BHP, rate and inactive wells, the restart of a well that does not
// flow, reported well rates, tubing-head-pressure control through VFP tables, and the wellbore
// densities and connection heads of standard wells.
#include <gtest/gtest.h>

#include <Eigen/Dense>

#include <algorithm>
#include <array>
#include <cmath>
#include <string>
#include <vector>

#include "model/block_position.hpp"
#include "model/well_terms_fixture.hpp"
#include "support/error_of.hpp"
#include "support/same_bits.hpp"
#include "support/units.hpp"

namespace zan {
namespace well_equations_test {

using modeltest::constraint;
using modeltest::injectorSpec;
using modeltest::producerSpec;
using modeltest::WellCase;

using testing::kDay;
constexpr double kG = 9.80665;

// The assembled system of the model (cells, connections and wells).
template <int N>
void assembleSystem(Model<N>& m, BlockPattern<N>& pattern, std::vector<double>& residual) {
    m.assemble(kDay, pattern, residual);
}

// Moves the cells off the saved time level so that the accumulation terms take part.
template <int N>
void moveOffTimeLevel(Model<N>& m) {
    for (std::size_t c = 0; c < m.cells.size(); ++c) m.setUnknown(c * N, m.primaryVariables()[c * N] + 2.5e4);
}

template <int N>
Eigen::MatrixXd denseCells(const BlockPattern<N>& p, int extra) {
    const int n = p.rows * N;
    Eigen::MatrixXd a = Eigen::MatrixXd::Zero(n + extra, n + extra);
    for (int i = 0; i < p.rows; ++i)
        for (int q = p.rowPtr[static_cast<std::size_t>(i)]; q < p.rowPtr[static_cast<std::size_t>(i) + 1];
             ++q) {
            const int j = p.colIdx[static_cast<std::size_t>(q)];
            for (int r = 0; r < N; ++r)
                for (int v = 0; v < N; ++v) a(i * N + r, j * N + v) = p.block(q)[r * N + v];
        }
    return a;
}

// Solves a system after scaling every row and column by its largest entry: the cells mix pressures
// (1e7 Pa) with saturations, so the unscaled matrix is badly equilibrated.
inline Eigen::VectorXd solveScaled(const Eigen::MatrixXd& a, const Eigen::VectorXd& b) {
    const Eigen::VectorXd rows = a.cwiseAbs().rowwise().maxCoeff().cwiseInverse();
    const Eigen::MatrixXd ar = rows.asDiagonal() * a;
    const Eigen::VectorXd cols = ar.cwiseAbs().colwise().maxCoeff().transpose().cwiseInverse();
    const Eigen::MatrixXd s = ar * cols.asDiagonal();
    const Eigen::VectorXd y = s.fullPivLu().solve(rows.asDiagonal() * b);
    return cols.asDiagonal() * y;
}

struct Updates {
    std::vector<double> cells;
    std::vector<double> wells;
};

// Newton update of cells and wells from one dense system that carries the well unknowns.
template <int N>
Updates fullSystemUpdate(Model<N>& m, BlockPattern<N>& pattern) {
    m.setWellElimination(false);
    std::vector<double> residual;
    assembleSystem(m, pattern, residual);
    m.setWellElimination(true);
    const int n = pattern.rows * N;
    const int nw = static_cast<int>(m.wells.size());
    Eigen::MatrixXd a = denseCells(pattern, nw);
    Eigen::VectorXd b = Eigen::VectorXd::Zero(n + nw);
    for (int r = 0; r < n; ++r) b(r) = residual[static_cast<std::size_t>(r)];
    for (int w = 0; w < nw; ++w) {
        const WellEquation& e = m.wellEquations().at(static_cast<std::size_t>(w));
        const int row = n + w;
        a(row, row) = e.diagonal;
        b(row) = e.residual;
        if (!e.active) continue;
        const auto& perforations = m.wells[static_cast<std::size_t>(w)].perforations;
        for (std::size_t k = 0; k < perforations.size(); ++k) {
            const int cell = perforations[k].cell;
            for (int v = 0; v < N; ++v) {
                a(cell * N + v, row) += e.cellBhp[k * N + static_cast<std::size_t>(v)];
                a(row, cell * N + v) += e.wellCell[k * N + static_cast<std::size_t>(v)];
            }
        }
        for (const auto& [cell, z] : e.pressureTerms) a(row, cell * N) += z;
    }
    const Eigen::VectorXd x = solveScaled(a, b);
    Updates u;
    u.cells.assign(x.data(), x.data() + n);
    u.wells.assign(x.data() + n, x.data() + n + nw);
    return u;
}

// Newton update of the reduced system, with the BHP changes recovered after the solve.
template <int N>
Updates eliminatedUpdate(Model<N>& m, BlockPattern<N>& pattern) {
    std::vector<double> residual;
    assembleSystem(m, pattern, residual);
    const int n = pattern.rows * N;
    Eigen::VectorXd b(n);
    for (int r = 0; r < n; ++r) b(r) = residual[static_cast<std::size_t>(r)];
    const Eigen::VectorXd x = solveScaled(denseCells(pattern, 0), b);
    Updates u;
    u.cells.assign(x.data(), x.data() + n);
    m.recoverWellUpdates(u.cells, u.wells);
    return u;
}

// Largest difference relative to the largest entry of the same variable over the cells (pressures
// and saturations have different sizes), and of the wells' BHP changes.
template <int N>
double largestRelativeDifference(const Updates& a, const Updates& b) {
    double worst = 0.0;
    for (int v = 0; v < N; ++v) {
        double scale = 0.0, error = 0.0;
        for (std::size_t i = static_cast<std::size_t>(v); i < a.cells.size(); i += N) {
            scale = std::max(scale, std::fabs(b.cells[i]));
            error = std::max(error, std::fabs(a.cells[i] - b.cells[i]));
        }
        if (scale > 0.0) worst = std::max(worst, error / scale);
    }
    double scale = 0.0, error = 0.0;
    for (std::size_t w = 0; w < a.wells.size(); ++w) {
        scale = std::max(scale, std::fabs(b.wells[w]));
        error = std::max(error, std::fabs(a.wells[w] - b.wells[w]));
    }
    if (scale > 0.0) worst = std::max(worst, error / scale);
    return worst;
}

// A second assembly into a pattern whose values hold other numbers gives the system of the first: the
// cell pass writes or clears every block of its rows, also a block that only a well couples (two
// perforated cells without a connection between them).
TEST(WellEquation, AssemblyRewritesEveryBlockOfAUsedPattern) {
    WellSpec spread = producerSpec({constraint(WellControlType::Bhp, false, 20e6)});
    spread.perforations.back().i = 2;
    spread.perforations.back().j = 1;
    WellCase<3> c({spread});
    Model<3>& m = c.model();
    const int top = m.wells.front().perforations.front().cell;
    const int bottom = m.wells.front().perforations.back().cell;
    for (const CellConnection& k : c.f.grid.connections)
        ASSERT_FALSE((k.cell1 == top && k.cell2 == bottom) || (k.cell1 == bottom && k.cell2 == top));
    ASSERT_GE(blockPosition(c.pattern, top, bottom), 0) << "the well couples the two cells";
    moveOffTimeLevel(m);
    std::vector<double> first;
    std::vector<double> second;
    m.assemble(kDay, c.pattern, first);
    const std::vector<double> values = c.pattern.values;
    std::fill(c.pattern.values.begin(), c.pattern.values.end(), 7.0);
    m.assemble(kDay, c.pattern, second);
    ASSERT_EQ(first.size(), second.size());
    for (std::size_t i = 0; i < first.size(); ++i) EXPECT_TRUE(testing::sameBits(first[i], second[i])) << i;
    ASSERT_EQ(values.size(), c.pattern.values.size());
    for (std::size_t i = 0; i < values.size(); ++i)
        EXPECT_TRUE(testing::sameBits(values[i], c.pattern.values[i])) << "value " << i;
}

TEST(WellEquation, EliminationGivesTheUpdateOfTheFullSystem) {
    struct Case {
        const char* what;
        WellControlType producerControl;
        WellControlType injectorControl;
    };
    const std::vector<Case> cases{
        {"oil rate and water rate", WellControlType::Sto, WellControlType::Stw},
        {"liquid rate and bottom-hole pressure", WellControlType::Stl, WellControlType::Bhp},
        {"gas rate and reservoir-volume rate", WellControlType::Stg, WellControlType::Bhf},
        {"bottom-hole pressure and mass rate", WellControlType::Bhp, WellControlType::Mass},
        {"reservoir-volume rate and liquid rate", WellControlType::Bhf, WellControlType::Stl},
    };
    const modeltest::SingleThread single;
    for (const Case& k : cases) {
        // Targets 20 % away from the rates at the starting BHPs, so that the well rows have residuals.
        WellCase<3> c({producerSpec({constraint(WellControlType::Bhp, false, 20e6)}),
                       injectorSpec({constraint(WellControlType::Bhp, true, 40e6)})});
        Model<3>& m = c.model();
        const WellControlType types[2] = {k.producerControl, k.injectorControl};
        for (std::size_t w = 0; w < 2; ++w) {
            Well& well = c.well(w);
            const double bhp = well.bhp;
            const double target = types[w] == WellControlType::Bhp
                                      ? bhp + (well.injector ? -3e5 : 3e5)
                                      : 0.8 * m.controlledQuantity(well, types[w], bhp);
            well.controls.front() = WellControl{types[w], well.injector, target, -1, 0};
        }
        moveOffTimeLevel(m);
        const Updates full = fullSystemUpdate(m, c.pattern);
        for (std::size_t w = 0; w < 2; ++w) ASSERT_TRUE(m.wellEquations()[w].active) << k.what;
        const Updates eliminated = eliminatedUpdate(m, c.pattern);
        EXPECT_LT(largestRelativeDifference<3>(eliminated, full), 1e-10) << k.what;
        for (double dw : full.wells) EXPECT_GT(std::fabs(dw), 0.0) << k.what;
    }
}

TEST(WellEquation, EliminationOfOilWaterAndTracerModels) {
    const modeltest::SingleThread single;
    WellCase<2> ow({producerSpec({constraint(WellControlType::Stl, false, 1e-3)}),
                    injectorSpec({constraint(WellControlType::Stw, true, 1e-3)})});
    moveOffTimeLevel(ow.model());
    const Updates fullOw = fullSystemUpdate(ow.model(), ow.pattern);
    EXPECT_LT(largestRelativeDifference<2>(eliminatedUpdate(ow.model(), ow.pattern), fullOw), 1e-10);

    WellCase<4> tracer({producerSpec({constraint(WellControlType::Mass, false, 1.0)}),
                        injectorSpec({constraint(WellControlType::Stw, true, 1e-3)})});
    moveOffTimeLevel(tracer.model());
    const Updates fullTracer = fullSystemUpdate(tracer.model(), tracer.pattern);
    EXPECT_LT(largestRelativeDifference<4>(eliminatedUpdate(tracer.model(), tracer.pattern), fullTracer),
              1e-10);
}

// Largest column-wise relative error of a well's rows (cellBhp, wellCell, diagonal) against central
// differences of the assembled residuals in the perforated cells' variables and the BHP.
template <int N>
double wellRowError(WellCase<N>& c, std::size_t w) {
    Model<N>& m = c.model();
    m.setWellElimination(false);
    std::vector<double> residual;
    assembleSystem(m, c.pattern, residual);
    const WellEquation e = m.wellEquations().at(w);
    Well& well = m.wells.at(w);
    double worst = 0.0;
    auto compare = [&](const std::vector<double>& ad, const std::vector<double>& fd) {
        double scale = 0.0, error = 0.0;
        for (std::size_t i = 0; i < ad.size(); ++i) {
            scale = std::max({scale, std::fabs(ad[i]), std::fabs(fd[i])});
            error = std::max(error, std::fabs(ad[i] - fd[i]));
        }
        if (scale > 0.0) worst = std::max(worst, error / scale);
    };

    // BHP column: the perforated cells' residuals and the well residual.
    const double bhp = well.bhp;
    const double h = 1e-6 * bhp;
    std::vector<double> plus, minus;
    well.bhp = bhp + h;
    assembleSystem(m, c.pattern, plus);
    const double wellPlus = m.wellEquations()[w].residual;
    well.bhp = bhp - h;
    assembleSystem(m, c.pattern, minus);
    const double wellMinus = m.wellEquations()[w].residual;
    well.bhp = bhp;
    std::vector<double> ad, fd;
    for (std::size_t k = 0; k < well.perforations.size(); ++k) {
        const std::size_t cell = static_cast<std::size_t>(well.perforations[k].cell);
        for (int r = 0; r < N; ++r) {
            ad.push_back(e.cellBhp[k * N + static_cast<std::size_t>(r)]);
            fd.push_back((plus[cell * N + r] - minus[cell * N + r]) / (2.0 * h));
        }
    }
    compare(ad, fd);
    compare({e.diagonal}, {(wellPlus - wellMinus) / (2.0 * h)});

    // Cell columns of the well row, one variable at a time, compared as changes of the residual over
    // each variable's step against the largest such change (the BHP's included, so that a row without
    // cell terms is checked too).
    std::vector<double> adEffect, fdEffect;
    for (std::size_t k = 0; k < well.perforations.size(); ++k) {
        const std::size_t cell = static_cast<std::size_t>(well.perforations[k].cell);
        for (int v = 0; v < N; ++v) {
            const std::size_t at = cell * N + static_cast<std::size_t>(v);
            const double x0 = m.primaryVariables()[at];
            const double hx = modeltest::fdStep(x0);
            m.setUnknown(at, x0 + hx);
            assembleSystem(m, c.pattern, plus);
            const double rp = m.wellEquations()[w].residual;
            m.setUnknown(at, x0 - hx);
            assembleSystem(m, c.pattern, minus);
            const double rm = m.wellEquations()[w].residual;
            m.setUnknown(at, x0);
            adEffect.push_back(e.wellCell[k * N + static_cast<std::size_t>(v)] * hx);
            fdEffect.push_back(0.5 * (rp - rm));
        }
    }
    double scale = std::fabs(e.diagonal) * h;
    double error = 0.0;
    for (std::size_t i = 0; i < adEffect.size(); ++i) {
        scale = std::max({scale, std::fabs(adEffect[i]), std::fabs(fdEffect[i])});
        error = std::max(error, std::fabs(adEffect[i] - fdEffect[i]));
    }
    worst = std::max(worst, error / scale);
    assembleSystem(m, c.pattern, residual);
    m.setWellElimination(true);
    return worst;
}

TEST(WellEquation, WellRowsMatchCentralDifferences) {
    const modeltest::SingleThread single;
    for (WellControlType type : {WellControlType::Bhp, WellControlType::Sto, WellControlType::Stg,
                                 WellControlType::Stl, WellControlType::Bhf, WellControlType::Mass}) {
        WellCase<3> c(
            {producerSpec({constraint(type, false, 1e-3)}),
             injectorSpec({constraint(
                 type == WellControlType::Bhp ? WellControlType::Bhp : WellControlType::Stw, true, 1e-3)})});
        for (Well& w : c.model().wells)
            if (type == WellControlType::Bhp) w.controls.front().target = w.bhp;
        EXPECT_LT(wellRowError(c, 0), 1e-6) << "producer, control type " << static_cast<int>(type);
        EXPECT_LT(wellRowError(c, 1), 1e-6) << "injector, control type " << static_cast<int>(type);
    }
}

TEST(WellEquation, CellBlocksWithPerforationTermsMatchCentralDifferences) {
    // With the BHPs held (no elimination) the cell blocks carry the perforation terms of the cells.
    WellCase<3> c({producerSpec({constraint(WellControlType::Sto, false, 1e-3)}),
                   injectorSpec({constraint(WellControlType::Stw, true, 1e-3)})});
    Model<3>& m = c.model();
    moveOffTimeLevel(m);
    m.setWellElimination(false);
    const modeltest::SingleThread single;
    double outside = 0.0;
    EXPECT_LT(modeltest::assemblyJacobianError(m, kDay, &outside), 1e-6);
    EXPECT_EQ(outside, 0.0);
}

TEST(WellEquation, BhpControlRowAndPerforationTerms) {
    WellCase<3> c({producerSpec({constraint(WellControlType::Bhp, false, 23e6)})});
    Model<3>& m = c.model();
    m.setWellElimination(false);
    std::vector<double> withWell, without;
    assembleSystem(m, c.pattern, withWell);
    const WellEquation e = m.wellEquations().at(0);
    EXPECT_TRUE(e.active);
    EXPECT_EQ(e.diagonal, 1.0);
    EXPECT_DOUBLE_EQ(e.residual, c.well(0).bhp - 23e6);
    EXPECT_TRUE(std::all_of(e.wellCell.begin(), e.wellCell.end(), [](double v) { return v == 0.0; }));
    EXPECT_TRUE(e.pressureTerms.empty());

    // The cells receive minus the perforation rates, the other cells nothing.
    const Well well = c.well(0);
    m.wells.clear();
    assembleSystem(m, c.pattern, without);
    EXPECT_TRUE(m.wellEquations().empty());
    for (int cell = 0; cell < c.cells(); ++cell) {
        std::array<double, 3> expected{};
        for (std::size_t k = 0; k < well.perforations.size(); ++k) {
            if (well.perforations[k].cell != cell) continue;
            std::array<AD<4>, 3> q;
            m.perforationRates(well, well.perforations[k], well.bhp, q.data(), true, nullptr);
            for (int r = 0; r < 3; ++r) expected[r] = -q[r].value;
        }
        for (int r = 0; r < 3; ++r) {
            const std::size_t i = static_cast<std::size_t>(cell) * 3 + r;
            EXPECT_NEAR(withWell[i] - without[i], expected[r], 1e-9 * std::fabs(expected[r]) + 1e-12)
                << "cell " << cell << " equation " << r;
        }
    }
}

TEST(WellEquation, InactiveWellsAddNothing) {
    struct Case {
        const char* what;
        void (*change)(Well&);
    };
    const std::vector<Case> cases{
        {"shut well", [](Well& w) { w.open = false; }},
        {"zero group share", [](Well& w) { w.zeroGroupTarget = true; }},
        {"no perforations", [](Well& w) { w.perforations.clear(); }},
    };
    for (const Case& k : cases) {
        WellCase<3> c({producerSpec({constraint(WellControlType::Sto, false, 1e-3)}),
                       injectorSpec({constraint(WellControlType::Stw, true, 1e-3)})});
        Model<3>& m = c.model();
        k.change(c.well(0));
        std::vector<double> residual, reference;
        assembleSystem(m, c.pattern, residual);
        const WellEquation e = m.wellEquations().at(0);
        EXPECT_FALSE(e.active) << k.what;
        EXPECT_EQ(e.diagonal, 1.0) << k.what;
        EXPECT_EQ(e.residual, 0.0) << k.what;
        EXPECT_TRUE(e.cellBhp.empty() && e.wellCell.empty() && e.pressureTerms.empty()) << k.what;
        std::vector<double> delta(residual.size(), 1e3), wellDelta;
        m.recoverWellUpdates(delta, wellDelta);
        EXPECT_EQ(wellDelta.at(0), 0.0) << k.what;
        EXPECT_NE(wellDelta.at(1), 0.0) << k.what;

        m.wells.erase(m.wells.begin());
        assembleSystem(m, c.pattern, reference);
        for (std::size_t i = 0; i < residual.size(); ++i)
            EXPECT_EQ(residual[i], reference[i]) << k.what << " " << i;
    }
}

TEST(WellEquation, RateControlResidualIsTheReportedRateMinusTheTarget) {
    WellCase<3> c({producerSpec({constraint(WellControlType::Sto, false, 2e-3)}),
                   injectorSpec({constraint(WellControlType::Stw, true, 5e-3)})});
    Model<3>& m = c.model();
    std::vector<double> residual;
    assembleSystem(m, c.pattern, residual);
    m.computeWellRates();
    const Well& producer = c.well(0);
    const Well& injector = c.well(1);
    EXPECT_GT(producer.qo, 0.0);
    EXPECT_GT(injector.qw, 0.0);
    EXPECT_NEAR(m.wellEquations()[0].residual, producer.qo - 2e-3, 1e-12);
    EXPECT_NEAR(m.wellEquations()[1].residual, injector.qw - 5e-3, 1e-12);
    // The reported rates: the component sums with the well's sign and the surface factors.
    double qo = 0.0, mass = 0.0;
    for (std::size_t comp = 0; comp < 3; ++comp) {
        qo -= producer.qComp[comp] * m.surfaceFactors()[comp].oil;
        mass -= producer.qComp[comp];
    }
    EXPECT_DOUBLE_EQ(producer.qo, qo);
    EXPECT_DOUBLE_EQ(producer.qMass, mass);
    EXPECT_GT(producer.qres, 0.0);
    EXPECT_EQ(producer.qPolymer, 0.0);
    ASSERT_EQ(producer.qComp.size(), 3u);

    // A shut well reports nothing.
    Well& shut = c.well(1);
    shut.open = false;
    shut.qPolymer = 1.0;
    m.computeWellRates();
    EXPECT_EQ(shut.qw, 0.0);
    EXPECT_EQ(shut.qMass, 0.0);
    EXPECT_EQ(shut.qPolymer, 0.0);
    EXPECT_EQ(shut.qComp, std::vector<double>(3, 0.0));
}

// A rate-controlled producer whose top cell loses its free gas in one update: the cell turns
// undersaturated and its third variable becomes a dissolution ratio. The BHP follows the solved
// correction of the gas saturation its well row was taken in, not the difference between the old
// saturation and the new dissolution ratio (which took the BHP to the update's pressure limit).
TEST(WellEquation, WellUpdateThroughACellThatSwitchesItsPhaseState) {
    const modeltest::SingleThread single;
    WellCase<3> c({producerSpec({constraint(WellControlType::Sto, false, 2e-3)})});
    Model<3>& m = c.model();
    m.options.dsMax = 1.0;
    std::vector<double> residual;
    assembleSystem(m, c.pattern, residual);
    ASSERT_TRUE(m.wellEquations()[0].active);
    Well& w = c.well(0);
    const std::size_t top = static_cast<std::size_t>(w.perforations[0].cell);
    ASSERT_EQ(m.phaseStates()[top], kThreePhase);
    const double sg = m.primaryVariables()[top * 3 + 2];
    std::vector<double> delta(m.primaryVariables().size(), 0.0);
    delta[top * 3 + 2] = sg + 0.02;  // the gas saturation to -0.02
    std::vector<double> solved;
    m.recoverWellUpdates(delta, solved);
    ASSERT_GT(std::fabs(solved[0]), 0.0);
    const double bhp = w.bhp;
    double dp = 0.0, dz = 0.0;
    m.applyUpdate(delta, dp, dz);
    ASSERT_NE(m.phaseStates()[top], kThreePhase);
    ASSERT_EQ(m.newtonTrack().switchedCount, 1);
    EXPECT_NEAR(bhp - w.bhp, solved[0], 1e-9 * std::fabs(solved[0]));
}

TEST(WellEquation, RestartOfAWellThatDoesNotFlow) {
    WellCase<3> c({producerSpec({constraint(WellControlType::Sto, false, 2e-3)})});
    Model<3>& m = c.model();
    Well& w = c.well(0);
    double highest = 0.0;
    for (const Perforation& p : w.perforations)
        highest = std::max(highest, m.props[static_cast<std::size_t>(p.cell)].phasePressure[1].value);
    w.bhp = highest + 1e6;  // every connection would flow back: blocked, the well carries nothing
    const double q0 = m.controlledQuantity(w, WellControlType::Sto, w.bhp);
    const double q1 = m.controlledQuantity(w, WellControlType::Sto, w.bhp + 1e5);
    const double expected = w.bhp + (2e-3 - q0) / ((q1 - q0) / 1e5);
    std::vector<double> residual;
    assembleSystem(m, c.pattern, residual);
    EXPECT_NEAR(w.bhp, expected, 1e-6 * expected);
    EXPECT_LT(w.bhp, highest);
    EXPECT_NE(m.wellEquations()[0].diagonal, 1.0);  // the well flows again and responds to its BHP

    // A well with no open connection cannot respond: its BHP change is held at zero.
    for (Perforation& p : w.perforations) p.open = false;
    const double held = w.bhp;
    assembleSystem(m, c.pattern, residual);
    const WellEquation& e = m.wellEquations()[0];
    EXPECT_EQ(w.bhp, held);
    EXPECT_TRUE(e.active);
    EXPECT_EQ(e.diagonal, 1.0);
    EXPECT_EQ(e.residual, 0.0);
    EXPECT_TRUE(std::all_of(e.wellCell.begin(), e.wellCell.end(), [](double v) { return v == 0.0; }));
}

// Wells whose perforations lie in two PVT regions with their own stock-tank densities: each
// perforation's masses become surface volumes by its cell's region, in the control equation and in
// the reported rates; with equal densities the model keeps one factor list.
TEST(WellEquation, EachPerforationConvertsByItsCellsRegion) {
    modeltest::CaseOptions o = modeltest::ModelFixture<3>::defaultOptions();
    o.secondRegionBelow = true;
    WellCase<3> c({producerSpec({constraint(WellControlType::Sto, false, 2e-3)}),
                   injectorSpec({constraint(WellControlType::Stw, true, 5e-3)})},
                  o);
    Model<3>& m = c.model();
    ASSERT_EQ(m.regionSurfaceFactors().size(), 2u);
    std::vector<double> residual;
    assembleSystem(m, c.pattern, residual);
    m.computeWellRates();

    const auto& regions = c.f.spec.fluid.pvtRegions;
    for (std::size_t w = 0; w < 2; ++w) {
        Well& well = c.well(w);
        const double s = well.injector ? 1.0 : -1.0;
        double oil = 0.0, water = 0.0;
        std::vector<int> seen;
        for (Perforation& p : well.perforations) {
            Model<3>::WellValue rates[3];
            m.perforationRates(well, p, well.bhp, rates, true);
            const int region = m.cells[static_cast<std::size_t>(p.cell)].pvtRegion;
            seen.push_back(region);
            oil += s * rates[1].value / regions[static_cast<std::size_t>(region)].oilDensity;
            water += s * rates[0].value / regions[static_cast<std::size_t>(region)].waterDensity;
        }
        EXPECT_EQ(seen, (std::vector<int>{0, 1})) << well.name;
        EXPECT_NEAR(well.qo, oil, 1e-12 * std::fabs(oil) + 1e-15) << well.name;
        EXPECT_NEAR(well.qw, water, 1e-12 * std::fabs(water) + 1e-15) << well.name;
    }
    EXPECT_GT(c.well(0).qo, 0.0);
    EXPECT_GT(c.well(1).qw, 0.0);
    EXPECT_NEAR(m.wellEquations()[0].residual, c.well(0).qo - 2e-3, 1e-12);
    EXPECT_NEAR(m.wellEquations()[1].residual, c.well(1).qw - 5e-3, 1e-12);
    // The controlled quantity of the BHP search uses the same conversion.
    EXPECT_NEAR(m.controlledRate(c.well(0), 0, c.well(0).bhp), c.well(0).qo, 1e-12);

    modeltest::CaseOptions same = o;
    same.sameDensities = true;
    WellCase<3> one({producerSpec({constraint(WellControlType::Sto, false, 2e-3)})}, same);
    EXPECT_TRUE(one.model().regionSurfaceFactors().empty());
}

TEST(WellEquation, MissingTablesAndCouplingsAreReported) {
    WellCase<3> thp({producerSpec({constraint(WellControlType::Bhp, false, 20e6)})});
    thp.well(0).controls.front().type = WellControlType::Thp;
    std::vector<double> residual;
    EXPECT_EQ(testing::messageOf([&] { assembleSystem(thp.model(), thp.pattern, residual); }),
              "well 'P1': tubing-head pressure control without a VFP table");

    // Wells added after the pattern was built need couplings the pattern does not hold.
    WellCase<3> late({});
    std::vector<std::string> warnings;
    buildWells(late.model().wells, late.f.spec, late.model().layout(),
               {modeltest::wellSpec("D1", false, 0, 0, {constraint(WellControlType::Bhp, false, 20e6)}),
                modeltest::wellSpec("D2", false, 2, 1, {constraint(WellControlType::Bhp, false, 20e6)})},
               late.f.grid, late.f.cells, warnings);
    late.model().wells[0].perforations.push_back(late.model().wells[1].perforations[0]);
    for (Well& w : late.model().wells) w.bhp = 20e6;
    EXPECT_THROW(assembleSystem(late.model(), late.pattern, residual), std::logic_error);
}

// Puts a well on a THP target through its own VFP table.
template <int N>
void onThp(Model<N>& m, Well& w, double target, VfpTable table) {
    w.vfpTable = static_cast<std::int32_t>(m.vfpTables.size());
    m.vfpTables.push_back(std::move(table));
    w.controls.front() = WellControl{WellControlType::Thp, false, target, -1, 0};
}

TEST(WellEquationThp, ProducerConvergesToTheTableBhpAtTheLinearInflowRate) {
    // BHP at a datum 500 m above the reference: 8 MPa + 2e8 Pa s/m3 times the oil rate + 1.5 THP.
    constexpr double a = 8e6, b = 2e8, c = 1.5, thp = 3e6, datum = 1502.0;
    WellCase<2> k({producerSpec({constraint(WellControlType::Bhp, false, 20e6)})});
    Model<2>& m = k.model();
    Well& w = k.well(0);
    w.topDensity = 720.0;  // the datum correction's density; the connection heads keep 650
    onThp(m, w, thp,
          modeltest::vfpTable(false, 0, {1e-3, 5e-2}, {1e6, 5e6}, datum,
                              [&](double q, double t, double, double) { return a + b * q + c * t; }));
    for (int it = 0; it < 20; ++it) {
        std::vector<double> residual;
        assembleSystem(m, k.pattern, residual);
        const WellEquation& e = m.wellEquations()[0];
        if (std::fabs(e.residual) < 1e-3) break;
        w.bhp -= e.residual / e.diagonal;
    }

    // By hand: q = sum of J (p - head - BHP) with J the oil mobility over the formation volume factor,
    // and BHP = a + b q + c THP + rho g (reference - datum depth).
    const double oilFactor = m.surfaceFactors()[1].oil;
    double sumJ = 0.0, sumJp = 0.0;
    for (const Perforation& p : w.perforations) {
        const auto& cell = m.props[static_cast<std::size_t>(p.cell)];
        const double j = p.wi * cell.mobility[1].value * cell.phaseProps.rho[1].value * oilFactor;
        sumJ += j;
        sumJp += j * (cell.phasePressure[1].value - 650.0 * kG * (p.depth - w.refDepth));
    }
    const double bhp = (a + c * thp + 720.0 * kG * (w.refDepth - datum) + b * sumJp) / (1.0 + b * sumJ);
    const double rate = sumJp - sumJ * bhp;
    ASSERT_GT(rate, 1e-3);
    EXPECT_NEAR(w.bhp, bhp, 1e-6 * bhp);
    m.computeWellRates();
    EXPECT_NEAR(w.qo, rate, 1e-6 * rate);
    EXPECT_NEAR(w.thp, thp, 1e-6 * thp);  // WTHP = target
}

TEST(WellEquationThp, WellRowsAndEliminationMatchDifferencesAndTheFullSystem) {
    // Curved tables: a producer on liquid rate, water cut and GOR, an injector on water rate.
    const auto producing = [](double q, double t, double wct, double gor) {
        return 6e6 + 1.5e8 * q + 4e9 * q * q + 1.2 * t + 2e6 * wct + 3e3 * gor;
    };
    const auto injecting = [](double q, double t, double, double) {
        return 3e7 + t - 5e7 * q - 1e10 * q * q;
    };
    const modeltest::SingleThread single;
    WellCase<3> c({producerSpec({constraint(WellControlType::Bhp, false, 20e6)}),
                   injectorSpec({constraint(WellControlType::Bhp, true, 40e6)})});
    Model<3>& m = c.model();
    onThp(m, c.well(0), 2.5e6,
          modeltest::vfpTable(false, 1, {1e-4, 1e-2, 5e-2}, {1e6, 4e6}, 1800.0, producing, {0.0, 0.5, 1.0},
                              {0.0, 200.0, 2000.0}));
    onThp(m, c.well(1), 4e6, modeltest::vfpTable(true, 3, {1e-4, 1e-2, 5e-2}, {1e6, 8e6}, 1900.0, injecting));
    c.well(1).topDensity = 1000.0;
    EXPECT_LT(wellRowError(c, 0), 1e-6);
    EXPECT_LT(wellRowError(c, 1), 1e-6);
    moveOffTimeLevel(m);
    const Updates full = fullSystemUpdate(m, c.pattern);
    EXPECT_LT(largestRelativeDifference<3>(eliminatedUpdate(m, c.pattern), full), 1e-10);
    for (double dw : full.wells) EXPECT_GT(std::fabs(dw), 0.0);
}

TEST(WellEquationThp, TubingHeadPressureFromTheBhp) {
    // Tables over liquid rate and THP with a water-cut term; P is the BHP at the datum (1800 m), the
    // rates are (oil, water) with remembered water cut 0.25.
    struct Case {
        const char* what;
        std::vector<double> thp;
        double (*bhp)(double, double, double, double);
        double p;
        double oil, water;
        double expected;
    };
    const auto rising = [](double, double t, double, double) { return 1e7 + t; };
    const std::vector<Case> cases{
        {"a single THP value is the THP", {2e6}, +rising, 3e7, 1e-2, 0.0, 2e6},
        {"inside the table", {1e6, 2e6, 4e6}, +rising, 1.3e7, 1e-2, 0.0, 3e6},
        {"below the first THP's BHP: the first interval extrapolates",
         {1e6, 2e6, 4e6},
         +rising,
         1.05e7,
         1e-2,
         0.0,
         0.5e6},
        {"above the last THP's BHP: the last interval extrapolates",
         {1e6, 2e6, 4e6},
         +rising,
         1.5e7,
         1e-2,
         0.0,
         5e6},
        {"equal BHPs on the interval give its first THP",
         {1e6, 2e6},
         [](double, double, double, double) { return 1e7; },
         1e7,
         1e-2,
         0.0,
         1e6},
        {"water cut of the rates",
         {1e6, 2e6},
         [](double, double t, double w, double) { return 1e7 + t + 4e6 * w; },
         1.3e7,
         5e-3,
         5e-3,
         1e6},
        {"below the first flow value: the remembered water cut",
         {1e6, 2e6},
         [](double, double t, double w, double) { return 1e7 + t + 4e6 * w; },
         1.2e7,
         1e-4,
         1e-4,
         1e6},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        WellCase<3> c({producerSpec({constraint(WellControlType::Bhp, false, 20e6)})});
        Model<3>& m = c.model();
        Well& w = c.well(0);
        onThp(m, w, 1e6, modeltest::vfpTable(false, 1, {1e-3, 1e-2}, k.thp, 1800.0, k.bhp, {0.0, 1.0}));
        w.wfr = 0.25;
        w.bhp = k.p + 650.0 * kG * (w.refDepth - 1800.0);
        EXPECT_NEAR(m.wellThp(w, k.oil, k.water, 0.0), k.expected, 1e-6 * k.expected);
    }
}

TEST(WellEquationThp, ReportedThpAndRememberedFractions) {
    WellCase<3> c({producerSpec({constraint(WellControlType::Bhp, false, 20e6)})});
    Model<3>& m = c.model();
    Well& w = c.well(0);
    onThp(m, w, 1e6,
          modeltest::vfpTable(false, 1, {1e-5, 1e-2}, {1e6, 3e6}, 1800.0,
                              [](double q, double t, double, double) { return 5e6 + 1e8 * q + t; }));
    w.controls.front() = WellControl{WellControlType::Bhp, false, 20e6, -1, 0};
    m.computeWellRates();
    ASSERT_GT(w.qo + w.qw, 1e-5);
    EXPECT_NEAR(w.thp, m.wellThp(w, w.qo, w.qw, w.qg), 1e-9 * w.thp);
    EXPECT_NEAR(w.wfr, w.qw / (w.qo + w.qw), 1e-12);
    EXPECT_NEAR(w.gfr, w.qg / w.qo, 1e-9 * w.gfr);
    // A well that no longer flows keeps the fractions of its last flowing rates.
    const double wct = w.wfr;
    for (Perforation& p : w.perforations) p.open = false;
    m.computeWellRates();
    EXPECT_EQ(w.qo, 0.0);
    EXPECT_EQ(w.wfr, wct);
}

TEST(WellEquationThp, InjectionTableWithALiquidFlowHasNoRateDerivatives) {
    WellCase<3> c({injectorSpec({constraint(WellControlType::Bhp, true, 40e6)})});
    Model<3>& m = c.model();
    onThp(m, c.well(0), 4e6,
          modeltest::vfpTable(true, 1, {1e-4, 5e-2}, {1e6, 8e6}, 1900.0,
                              [](double q, double t, double, double) { return 3e7 + t - 5e7 * q; }));
    std::vector<double> residual;
    assembleSystem(m, c.pattern, residual);
    const WellEquation& e = m.wellEquations()[0];
    EXPECT_EQ(e.diagonal, 1.0);
    EXPECT_TRUE(std::all_of(e.wellCell.begin(), e.wellCell.end(), [](double v) { return v == 0.0; }));
}

// Value of block (row, column) of a pattern, or null when the pattern lacks it.
template <int N>
const double* findBlock(const BlockPattern<N>& p, int row, int column) {
    for (int q = p.rowPtr[static_cast<std::size_t>(row)]; q < p.rowPtr[static_cast<std::size_t>(row) + 1];
         ++q)
        if (p.colIdx[static_cast<std::size_t>(q)] == column) return p.block(q);
    return nullptr;
}

TEST(WellEquation, VelocityCouplingEntersTheWellRowsAndTheElimination) {
    // Oil-water with a surfactant (component 2), whose capillary numbers follow the flow measure.
    modeltest::CaseOptions o;
    o.gas = false;
    o.chemicals = 1;
    WellCase<3> c({producerSpec({constraint(WellControlType::Sto, false, 1e-3)}),
                   injectorSpec({constraint(WellControlType::Stw, true, 1e-3)})},
                  o);
    Model<3>& m = c.model();
    const int n = c.cells();
    // The cell system without wells, as the assembly leaves it before the well terms.
    const std::vector<Well> wells = m.wells;
    m.wells.clear();
    moveOffTimeLevel(m);
    BlockPattern<3> cellsOnly;
    m.buildPattern(cellsOnly);
    std::vector<double> cellResidual;
    assembleSystem(m, cellsOnly, cellResidual);
    m.wells = wells;

    // The surfactant set up, with flow-measure sensitivities of every cell's mobilities and of the
    // flow measures set by hand.
    ChemFloodSetup surfactant;
    surfactant.surfactant = modeltest::validSurfactant();
    surfactant.surfactantIndex = 2;
    for (CellStatic& cell : m.cells) cell.surfactantRegion = 0;
    m.setChemFlood(surfactant);
    BlockPattern<3> coupled;
    m.buildPattern(coupled);
    modeltest::ModelStateAccess::dVelocitySelf(m).resize(static_cast<std::size_t>(n));
    modeltest::ModelStateAccess::dVelocityNeighbour(m).resize(m.grid.cellConnections.size());
    for (int i = 0; i < n; ++i) {
        modeltest::ModelStateAccess::dVelocitySelf(m)[static_cast<std::size_t>(i)] = 2e-7 * (1 + i % 3);
        m.props[static_cast<std::size_t>(i)].processToWrite().mobilityVelocitySensitivity = {
            3e-3, 5e-3 * (1 + i % 2), 1e-3};
    }
    for (std::size_t e = 0; e < modeltest::ModelStateAccess::dVelocityNeighbour(m).size(); ++e)
        modeltest::ModelStateAccess::dVelocityNeighbour(m)[e] = -1e-7 * (1 + e % 4);
    auto start = [&](BlockPattern<3>& p) {
        std::fill(p.values.begin(), p.values.end(), 0.0);
        for (int i = 0; i < n; ++i)
            for (int q = p.rowPtr[static_cast<std::size_t>(i)]; q < p.rowPtr[static_cast<std::size_t>(i) + 1];
                 ++q)
                if (const double* b = findBlock(cellsOnly, i, p.colIdx[static_cast<std::size_t>(q)]))
                    std::copy_n(b, 9, p.block(q));
    };

    // Hand value of the producer's sensitivity: out_c = -sum_j d_j WI rho_j dp x_cj.
    const Well& producer = m.wells[0];
    const Perforation& perf = producer.perforations[0];
    const CellProps<3>& r = m.props[static_cast<std::size_t>(perf.cell)];
    const double dp = r.phasePressure[1].value - producer.bhp;  // the reference connection: no head
    std::array<double, 3> expected{}, sensitivity{};
    for (int j = 0; j < 3; ++j)
        if (r.phaseProps.present[j])
            for (int comp = 0; comp < 3; ++comp)
                expected[comp] -= r.process().mobilityVelocitySensitivity[j] * perf.wi *
                                  r.phaseProps.rho[j].value * dp * r.phaseProps.x[j][comp].value;
    m.perforationRateSensitivity(producer, perf, producer.bhp, sensitivity.data());
    for (int comp = 0; comp < 3; ++comp)
        EXPECT_NEAR(sensitivity[comp], expected[comp], 1e-12 * std::fabs(expected[comp]));

    // Full system (cells and well unknowns) against the eliminated one.
    BlockPattern<3> full = coupled;
    start(full);
    std::vector<double> residual = cellResidual;
    m.setWellElimination(false);
    m.assembleWells(full, residual);
    const int nw = 2;
    Eigen::MatrixXd a = denseCells(full, nw);
    Eigen::VectorXd b = Eigen::VectorXd::Zero(n * 3 + nw);
    for (int i = 0; i < n * 3; ++i) b(i) = residual[static_cast<std::size_t>(i)];
    for (int w = 0; w < nw; ++w) {
        const WellEquation& e = m.wellEquations()[static_cast<std::size_t>(w)];
        ASSERT_FALSE(e.pressureTerms.empty()) << w;
        const int row = n * 3 + w;
        a(row, row) = e.diagonal;
        b(row) = e.residual;
        for (std::size_t k = 0; k < m.wells[static_cast<std::size_t>(w)].perforations.size(); ++k) {
            const int cell = m.wells[static_cast<std::size_t>(w)].perforations[k].cell;
            for (int v = 0; v < 3; ++v) {
                a(cell * 3 + v, row) += e.cellBhp[k * 3 + static_cast<std::size_t>(v)];
                a(row, cell * 3 + v) += e.wellCell[k * 3 + static_cast<std::size_t>(v)];
            }
        }
        for (const auto& [cell, z] : e.pressureTerms) a(row, cell * 3) += z;
    }
    const Eigen::VectorXd x = solveScaled(a, b);
    Updates reference;
    reference.cells.assign(x.data(), x.data() + n * 3);
    reference.wells.assign(x.data() + n * 3, x.data() + n * 3 + nw);

    BlockPattern<3> reduced = coupled;
    start(reduced);
    residual = cellResidual;
    m.setWellElimination(true);
    m.assembleWells(reduced, residual);
    Eigen::VectorXd br(n * 3);
    for (int i = 0; i < n * 3; ++i) br(i) = residual[static_cast<std::size_t>(i)];
    const Eigen::VectorXd xr = solveScaled(denseCells(reduced, 0), br);
    Updates eliminated;
    eliminated.cells.assign(xr.data(), xr.data() + n * 3);
    m.recoverWellUpdates(eliminated.cells, eliminated.wells);
    EXPECT_LT(largestRelativeDifference<3>(eliminated, reference), 1e-10);
}

TEST(WellEquationHeads, WellboreDensities) {
    WellCase<3> c({producerSpec({constraint(WellControlType::Bhp, false, 20e6)}),
                   injectorSpec({constraint(WellControlType::Bhp, true, 40e6)})});
    Model<3>& m = c.model();
    Well& producer = c.well(0);
    const Well& injector = c.well(1);
    m.updateWellboreDensities();
    EXPECT_DOUBLE_EQ(injector.density,
                     m.injectedStreamDensity(injector, injector.perforations[0].cell).value);

    // A flowing producer: the phase densities weighted by their inflow (heads from before the update).
    Well fresh = producer;
    fresh.density = 650.0;
    fresh.headsValid = false;
    double weighted = 0.0, total = 0.0;
    for (const Perforation& p : fresh.perforations) {
        const CellProps<3>& r = m.props[static_cast<std::size_t>(p.cell)];
        const double d = r.phasePressure[1].value - fresh.bhp - (p.depth - fresh.refDepth) * 650.0 * kG;
        for (int j = 0; j < 3; ++j) {
            if (!r.phaseProps.present[j]) continue;
            const double weight = p.wi * r.mobility[j].value * d;
            weighted += weight * r.phaseProps.rho[j].value;
            total += weight;
        }
    }
    m.wells = {fresh};
    m.updateWellboreDensities();
    EXPECT_NEAR(m.wells[0].density, weighted / total, 1e-12 * weighted / total);

    // No drawdown anywhere: the mean fluid density of the perforated cells.
    m.wells[0].bhp = 40e6;
    m.updateWellboreDensities();
    double mean = 0.0;
    for (const Perforation& p : fresh.perforations)
        mean += m.props[static_cast<std::size_t>(p.cell)].fluidDensity.value;
    EXPECT_NEAR(m.wells[0].density, mean / 2.0, 1e-12 * mean);
}

TEST(WellEquationHeads, HeadsIntegrateTheMixtureDownTheWellbore) {
    WellCase<3> c({injectorSpec({constraint(WellControlType::Bhp, true, 40e6)})});
    Model<3>& m = c.model();
    Well& w = c.well(0);
    w.refDepth = w.perforations[0].depth - 10.0;
    const double bhp = w.bhp;
    const double p0 = bhp + (w.perforations[0].depth - w.refDepth) * w.density * kG;
    const double p1 = bhp + (w.perforations[1].depth - w.refDepth) * w.density * kG;
    auto waterDensity = [&](double p, int cell) {
        PhaseProps<3> s;
        AD<3> z[3] = {AD<3>(1.0), AD<3>(0.0), AD<3>(0.0)};
        m.fluid->flash(0, AD<3>(p), z, AD<3>(m.cells[static_cast<std::size_t>(cell)].temperature), s);
        return s.rho[0].value;
    };
    // Water flows down past both connections: each segment holds water at its mean pressure.
    const double rho0 = waterDensity(0.5 * (bhp + p0), w.perforations[0].cell);
    const double rho1 = waterDensity(0.5 * (p0 + p1), w.perforations[1].cell);
    m.wellConnectionHeads(w);
    EXPECT_TRUE(w.headsValid);
    EXPECT_DOUBLE_EQ(w.topDensity, rho0);
    EXPECT_NEAR(w.perforations[0].dpHead, kG * rho0 * 10.0, 1e-9);
    EXPECT_NEAR(w.perforations[1].dpHead, kG * rho0 * 10.0 + kG * rho1 * 4.0, 1e-9);

    // A connection with nothing flowing at or below it holds the mixture above it.
    w.headsValid = false;
    w.perforations[1].open = false;
    m.wellConnectionHeads(w);
    const double rhoShut = waterDensity(0.5 * (p0 + p1), w.perforations[1].cell);
    EXPECT_NEAR(w.perforations[1].dpHead - w.perforations[0].dpHead, kG * rhoShut * 4.0, 1e-9);
}

TEST(WellEquationHeads, ConnectionsAtOneDepthKeepTheirOrder) {
    WellSpec spec = modeltest::wellSpec("L1", false, 0, 0, {constraint(WellControlType::Bhp, false, 20e6)});
    spec.perforations[1].k = 0;
    spec.perforations[1].i = 1;  // both connections in the top layer
    WellCase<3> c({spec});
    Well& w = c.well(0);
    ASSERT_EQ(w.perforations[0].depth, w.perforations[1].depth);
    w.refDepth = w.perforations[0].depth - 5.0;
    c.model().wellConnectionHeads(w);
    EXPECT_GT(w.perforations[0].dpHead, 0.0);
    EXPECT_EQ(w.perforations[1].dpHead, w.perforations[0].dpHead);  // a zero-length segment adds no head
    EXPECT_NEAR(w.perforations[0].dpHead, kG * w.topDensity * 5.0, 1e-9);
}

}  // namespace well_equations_test
}  // namespace zan
