// Multi-segment wells in the cell model: a one-segment well against the standard well, hydrostatic
// heads without flow, the friction drop along a horizontal well against the hand sum for uniform
// inflow (production and injection), head sensitivities against finite differences of the segment
// evaluation (with the mixture densities that follow the inflows), every well entry of the assembled
// Jacobian against differences of assemblies that solve the heads again (saturation columns and a
// back-flowing layer included), and a failed head solve.
#include <gtest/gtest.h>

#include <Eigen/Dense>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "core/well_spec.hpp"
#include "model/assembly_states.hpp"
#include "model/block_position.hpp"
#include "model/model_fixture.hpp"
#include "model/well_terms_fixture.hpp"
#include "solvers/block_system.hpp"
#include "wells/well_builder.hpp"

namespace zan {
namespace {

using modeltest::BlockModel;

constexpr double kG = 9.80665;
constexpr double kPi = 3.14159265358979323846;
constexpr double kDt = 86400.0;

WellConstraint control(WellControlType kind, double value) {
    WellConstraint c;
    c.kind = kind;
    c.value = value;
    return c;
}

// A well through cells (i, 0, k) given as {i, k}, each on the segment number given with it (0: none).
WellSpec wellThrough(bool injector, const std::vector<std::array<int, 3>>& cells, WellConstraint target) {
    WellSpec w;
    w.name = injector ? "I" : "P";
    w.typed = true;
    w.injector = injector;
    w.perforationMode = kPerfWellIndex;
    for (const auto& [i, k, segment] : cells) {
        PerforationSpec p;
        p.i = i;
        p.k = k;
        p.value = 1e-12;
        p.segment = segment;
        w.perforations.push_back(p);
    }
    w.constraints = {target};
    if (injector) w.injectedFluid = "WATER";
    return w;
}

SegmentSpec segment(std::int32_t number, std::int32_t outlet, double length, double depth, double diameter,
                    double area = 0.0) {
    SegmentSpec s;
    s.number = number;
    s.outlet = outlet;
    s.length = length;
    s.depth = depth;
    s.diameter = diameter;
    s.roughness = 1e-4 * diameter;
    s.area = area;
    return s;
}

// Oil-water cells of 20 x 15 x dz m (tops at 2000 m) along I and down K, with the wells of `definitions`.
struct SegmentCase {
    BlockModel<2> b;
    BlockPattern<2> pattern;

    SegmentCase(int ni, int nk, double dz) : b(ni, 1, nk, dz, false) {}
    Model<2>& model() { return *b.model; }
    Well& well() { return model().wells.front(); }

    // Cell c at pressure p0 + dp c and water saturation sw0 + dsw c.
    void setCells(double p0, double dp, double sw0, double dsw) {
        const std::size_t n = model().cells.size();
        std::vector<double> x(2 * n);
        for (std::size_t c = 0; c < n; ++c) {
            x[2 * c] = p0 + dp * static_cast<double>(c);
            x[2 * c + 1] = sw0 + dsw * static_cast<double>(c);
        }
        model().setCellState(std::move(x), std::vector<std::uint8_t>(n, 0));
    }

    void build(const WellSpec& definition, double bhp) {
        std::vector<std::string> warnings;
        buildWells(model().wells, b.spec, model().layout(), {definition}, b.grid, model().cells, warnings);
        model().buildPattern(pattern);
        model().saveTimeLevel();
        model().updateCellProperties();
        well().bhp = bhp;
        well().density = 800.0;
    }

    // Connection factors that give a total mass rate of about `rate` (kg/s) at drawdown `dp`.
    void setRate(double rate, double dp) {
        const CellProps<2>& cell = model().props.front();
        const double wi = rate / static_cast<double>(well().perforations.size()) /
                          (cell.mobility[1].value * cell.phaseProps.rho[1].value * dp);
        for (Perforation& p : well().perforations) p.wi = wi;
    }
};

double relativeGap(double a, double b) {
    return std::fabs(a - b) / std::max({std::fabs(a), std::fabs(b), 1e-300});
}

TEST(MswWells, OneSegmentAtTheReferenceDepthIsTheStandardWell) {
    // Three connections at one depth, in cells of different pressure and water saturation.
    const double depth = 2002.0;
    struct Row {
        const char* name;
        WellConstraint target;
    };
    const Row rows[] = {
        {"BHP control", control(WellControlType::Bhp, 230e5)},
        {"liquid rate control", control(WellControlType::Stl, 4e-4)},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        SegmentCase standard(3, 1, 4.0), segmented(3, 1, 4.0);
        WellSpec plain = wellThrough(false, {{{0, 0, 0}, {1, 0, 0}, {2, 0, 0}}}, row.target);
        WellSpec withSegment = wellThrough(false, {{{0, 0, 1}, {1, 0, 1}, {2, 0, 1}}}, row.target);
        withSegment.segments = {segment(1, 0, 0.0, depth, 0.1)};
        for (SegmentCase* c : {&standard, &segmented}) {
            c->setCells(250e5, 1e5, 0.35, 0.05);
            c->build(c == &standard ? plain : withSegment, 240e5);
        }
        std::vector<double> r0, r1;
        for (int iteration = 0; iteration < 6; ++iteration) {
            for (SegmentCase* c : {&standard, &segmented}) c->model().updateWellboreDensities();
            standard.model().assemble(kDt, standard.pattern, r0);
            segmented.model().assemble(kDt, segmented.pattern, r1);
            ASSERT_EQ(r0.size(), r1.size());
            for (std::size_t k = 0; k < r0.size(); ++k) EXPECT_LE(relativeGap(r0[k], r1[k]), 1e-8) << k;
            const std::vector<double>& a0 = standard.pattern.values;
            const std::vector<double>& a1 = segmented.pattern.values;
            ASSERT_EQ(a0.size(), a1.size());
            for (std::size_t k = 0; k < a0.size(); ++k) EXPECT_LE(relativeGap(a0[k], a1[k]), 1e-8) << k;
            // The BHP alone follows its equation (cells held).
            for (SegmentCase* c : {&standard, &segmented}) {
                const WellEquation& e = c->model().wellEquations().front();
                c->well().bhp -= e.residual / e.diagonal;
            }
        }
        for (SegmentCase* c : {&standard, &segmented}) c->model().computeWellRates();
        EXPECT_LE(relativeGap(standard.well().bhp, segmented.well().bhp), 1e-8);
        EXPECT_LE(relativeGap(standard.well().qo, segmented.well().qo), 1e-8);
        EXPECT_LE(relativeGap(standard.well().qw, segmented.well().qw), 1e-8);
        EXPECT_GT(standard.well().qo, 0.0);
    }
}

TEST(MswWells, WithoutFlowTheHeadsAreHydrostatic) {
    // A vertical well with one segment per layer; its BHP stops all flow (back-flow is blocked).
    struct Row {
        const char* name;
        bool injector;
        double bhp;
        double tolerance;  // relative
    };
    const Row rows[] = {
        {"producer above the cell pressures: the first connection's cell fluid", false, 300e5, 1e-12},
        {"injector below the cell pressures: the injected water", true, 245e5, 2e-3},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        SegmentCase c(1, 4, 10.0);
        c.setCells(250e5, 1e5, 0.3, 0.1);
        WellSpec w = wellThrough(row.injector, {{{0, 0, 1}, {0, 1, 2}, {0, 2, 3}, {0, 3, 4}}},
                                 control(WellControlType::Bhp, row.bhp));
        for (int k = 0; k < 4; ++k) w.segments.push_back(segment(k + 1, k, 10.0 * k, 2005.0 + 10.0 * k, 0.1));
        c.build(w, row.bhp);
        c.model().updateWellboreDensities();
        c.model().updateWellboreDensities();
        const Well& well = c.well();
        const int first = well.perforations.front().cell;
        const double rho = row.injector ? c.model().injectedStreamDensity(well, first).value
                                        : c.model().props[static_cast<std::size_t>(first)].fluidDensity.value;
        for (std::size_t k = 0; k < 4; ++k) {
            const double expected = rho * kG * 10.0 * static_cast<double>(k);
            EXPECT_NEAR(well.perforations[k].dpHead, expected, row.tolerance * rho * kG * 30.0) << k;
            EXPECT_EQ(well.segments[k].dpF, 0.0);
            EXPECT_EQ(well.segments[k].dpA, 0.0);
        }
        EXPECT_TRUE(well.headsValid);
    }
}

TEST(MswWells, HorizontalFrictionDropFollowsTheHandSumForUniformInflow) {
    // Ten connections 20 m apart on a 0.04 m tubing without acceleration; the drawdown (10 MPa) is far
    // above the friction drop, so the inflow is nearly uniform and segment k from the toe carries
    // k W / 10. Injection reverses the flow and the sign of the drop.
    struct Row {
        const char* name;
        bool injector;
        double bhp;
        int phase;  // of the wellbore fluid in the cells
    };
    const Row rows[] = {
        {"producer", false, 150e5, 1},
        {"injector", true, 350e5, 0},
    };
    const double depth = 2002.0, diameter = 0.04, area = kPi * diameter * diameter / 4.0, length = 20.0;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        SegmentCase c(10, 1, 4.0);
        c.setCells(250e5, 0.0, 0.15, 0.0);  // water at its connate saturation: oil flows alone
        std::vector<std::array<int, 3>> cells;
        for (int i = 0; i < 10; ++i) cells.push_back({i, 0, i + 2});
        WellSpec w = wellThrough(row.injector, cells, control(WellControlType::Bhp, row.bhp));
        w.segments.push_back(segment(1, 0, 0.0, depth, diameter));
        for (int k = 2; k <= 11; ++k)
            w.segments.push_back(segment(k, k - 1, length * (k - 1), depth, diameter));
        w.pressureDropComponents = "HF-";
        c.build(w, row.bhp);
        c.setRate(2.0, 1e7);
        for (int k = 0; k < 3; ++k) c.model().updateWellboreDensities();
        c.model().computeWellRates();
        const Well& well = c.well();
        const double total = well.qMass;
        ASSERT_GT(total, 0.5);

        const CellProps<2>& cell = c.model().props.front();
        const double rho = cell.phaseProps.rho[static_cast<std::size_t>(row.phase)].value;
        const double mu = cell.phaseProps.mu[static_cast<std::size_t>(row.phase)].value;
        double hand = 0.0;
        for (int k = 1; k <= 10; ++k) {
            const double rate = total * k / 10.0;
            const double re = diameter * rate / (area * mu);
            ASSERT_GT(re, 4000.0);
            const double x = -3.6 * std::log10(6.9 / re + std::pow(1e-4 / 3.7, 10.0 / 9.0));
            const double fanning = 1.0 / (x * x);
            hand += 2.0 * fanning * length * rate * rate / (area * area * diameter * rho);
        }
        const double drop = well.segments.back().p - well.segments.front().p;
        const double sign = row.injector ? -1.0 : 1.0;
        EXPECT_NEAR(drop, sign * hand, 0.02 * hand);
        EXPECT_LT(hand, 1e-2 * 1e7);  // the drawdown is far above the friction
        EXPECT_DOUBLE_EQ(well.segments.front().p, well.bhp);
    }
}

// A branched producer: connections on the top segment, on 2, on 3 (below 2) and on 5 (below the
// narrower 4, a second branch on 2), with friction and acceleration.
struct BranchedCase : SegmentCase {
    BranchedCase() : SegmentCase(4, 1, 4.0) {
        setCells(250.37e5, 2.11e5, 0.15, 0.0);  // pressures off the PVT table rows
        WellSpec w = wellThrough(false, {{{0, 0, 1}, {1, 0, 2}, {2, 0, 3}, {3, 0, 5}}},
                                 control(WellControlType::Bhp, 150e5));
        w.segments = {segment(1, 0, 0.0, 2001.0, 0.04), segment(2, 1, 20.0, 2002.0, 0.04),
                      segment(3, 2, 40.0, 2002.5, 0.04), segment(4, 2, 40.0, 2001.5, 0.04, 8e-4),
                      segment(5, 4, 60.0, 2002.0, 0.04)};
        build(w, 150e5);
        setRate(3.0, 1e7);
        for (int k = 0; k < 3; ++k) model().updateWellboreDensities();
    }
};

// A vertical producer through oil over water at a bar's drawdown (the segment numbers on the
// cells' layers): a head change moves the water inflow and with it the mixture density of the column
// above, so that the heads follow the rates through the densities as much as through the friction.
struct ColumnCase : SegmentCase {
    ColumnCase(double dp, double bhp, double sw) : SegmentCase(1, 6, 10.0) {
        setCells(250e5, dp, sw, 0.15);
        std::vector<std::array<int, 3>> cells;
        for (int k = 0; k < 6; ++k) cells.push_back({0, k, k + 1});
        WellSpec w = wellThrough(false, cells, control(WellControlType::Bhp, bhp));
        for (int k = 0; k < 6; ++k) w.segments.push_back(segment(k + 1, k, 10.0 * k, 2005.0 + 10.0 * k, 0.1));
        build(w, bhp);
        setRate(5.0, 1e5);
        model().updateWellboreDensities();
    }
};

// The head sensitivities of the well equations against the segment system S(heads, BHP, cells) around
// the solved state, whose fixed point moves by dh = (I - dS/dh)^-1 (dS/dBHP dBHP + dS/dx dx): on the
// branched producer (friction and acceleration) and on the oil-over-water column (mixture densities).
TEST(MswWells, HeadSensitivitiesAreFiniteDifferencesOfTheSegmentSystem) {
    struct Row {
        const char* name;
        bool column;
        double cellTolerance;  // of the largest cell response
    };
    const Row rows[] = {{"branched producer", false, 1e-6}, {"oil over water column", true, 1e-6}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        BranchedCase branched;
        ColumnCase column(0.9e5, 249.0e5, 0.3);
        Model<2>& m = row.column ? column.model() : branched.model();
        const Well base = row.column ? column.well() : branched.well();
        const std::size_t n = base.perforations.size();
        using WellValue = Model<2>::WellValue;
        std::vector<std::array<WellValue, 2>> rates(n);
        for (std::size_t i = 0; i < n; ++i)
            m.perforationRates(base, base.perforations[i], base.bhp, rates[i].data(), true, nullptr);
        std::vector<double> rateByCell, rateByBhp, byCellTerms, byBhpTerms;
        m.mswWellEquations(base, rates, rateByCell, rateByBhp, byCellTerms, byBhpTerms);

        auto system = [&](auto edit) {
            Well w = base;
            edit(w);
            return m.mswSegmentSystem(w);
        };
        Eigen::MatrixXd jh(n, n), jx(n, n);
        Eigen::VectorXd jb(n);
        const double dh = 10.0, dp = 100.0;
        for (std::size_t j = 0; j < n; ++j) {
            const auto up = system([&](Well& w) { w.perforations[j].dpHead += dh; });
            const auto down = system([&](Well& w) { w.perforations[j].dpHead -= dh; });
            for (std::size_t i = 0; i < n; ++i)
                jh(static_cast<Eigen::Index>(i), static_cast<Eigen::Index>(j)) =
                    (up[i] - down[i]) / (2.0 * dh);
        }
        {
            const auto up = system([&](Well& w) { w.bhp += dh; });
            const auto down = system([&](Well& w) { w.bhp -= dh; });
            for (std::size_t i = 0; i < n; ++i)
                jb(static_cast<Eigen::Index>(i)) = (up[i] - down[i]) / (2.0 * dh);
        }
        for (std::size_t k = 0; k < n; ++k) {
            const std::size_t at = static_cast<std::size_t>(base.perforations[k].cell) * 2;
            const double p = m.primaryVariables()[at];
            std::vector<double> side[2];
            for (int s = 0; s < 2; ++s) {
                m.setUnknown(at, p + (s == 0 ? dp : -dp));
                m.updateCellProperties();
                side[s] = system([](Well&) {});
            }
            m.setUnknown(at, p);
            m.updateCellProperties();
            for (std::size_t i = 0; i < n; ++i)
                jx(static_cast<Eigen::Index>(i), static_cast<Eigen::Index>(k)) =
                    (side[0][i] - side[1][i]) / (2.0 * dp);
        }
        const Eigen::MatrixXd a = Eigen::MatrixXd::Identity(n, n) - jh;
        const Eigen::VectorXd byBhp = a.fullPivLu().solve(jb);
        const Eigen::MatrixXd byCell = a.fullPivLu().solve(jx);

        const double bhpScale = byBhp.cwiseAbs().maxCoeff();
        const double cellScale = byCell.cwiseAbs().maxCoeff();
        ASSERT_GT(bhpScale, 1e-5);  // the heads do move with the rates
        for (std::size_t i = 0; i < n; ++i) {
            for (std::size_t k = 0; k < n; ++k)
                EXPECT_NEAR(byCellTerms[i * n * 2 + k * 2],
                            byCell(static_cast<Eigen::Index>(i), static_cast<Eigen::Index>(k)),
                            row.cellTolerance * cellScale)
                    << i << "," << k;
            EXPECT_NEAR(byBhpTerms[i], byBhp(static_cast<Eigen::Index>(i)), 1e-6 * bhpScale) << i;
        }
    }
}

TEST(MswWells, WellRowsFollowTheResolvedHeads) {
    // The branched producer on a liquid-rate and on a THP target (a table linear in the oil rate and
    // the THP, datum at the reference depth): the well row, its diagonal and the cells' BHP column
    // against central differences of assemblies, each of which solves the heads again.
    struct Row {
        const char* name;
        WellControl control;
    };
    const Row rows[] = {
        {"liquid rate", WellControl{WellControlType::Stl, false, 2e-3, -1, 0}},
        {"tubing-head pressure", WellControl{WellControlType::Thp, false, 5e6, -1, 0}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        BranchedCase c;
        Model<2>& m = c.model();
        Well& well = c.well();
        well.controls = {row.control};
        well.ctl = 0;
        if (row.control.type == WellControlType::Thp) {
            m.vfpTables = {
                modeltest::vfpTable(false, 0, {0.0, 1e-2}, {1e6, 1e7}, well.refDepth,
                                    [](double q, double t, double, double) { return t + 5e9 * q; })};
            well.vfpTable = 0;
        }
        m.setWellElimination(false);
        std::vector<double> r;
        m.assemble(kDt, c.pattern, r);
        const WellEquation e = m.wellEquations().front();
        const std::size_t n = well.perforations.size();

        auto assembled = [&](std::vector<double>& cells) {
            m.assemble(kDt, c.pattern, cells);
            return m.wellEquations().front().residual;
        };
        const double h = 100.0;
        std::vector<double> up, down;
        const double bhp = well.bhp;
        well.bhp = bhp + h;
        const double wellUp = assembled(up);
        well.bhp = bhp - h;
        const double wellDown = assembled(down);
        well.bhp = bhp;
        const double diagonal = (wellUp - wellDown) / (2.0 * h);
        EXPECT_NEAR(e.diagonal, diagonal, 1e-5 * std::fabs(diagonal));
        for (std::size_t i = 0; i < n; ++i) {
            const std::size_t row0 = static_cast<std::size_t>(well.perforations[i].cell) * 2;
            for (std::size_t q = 0; q < 2; ++q) {
                const double fd = (up[row0 + q] - down[row0 + q]) / (2.0 * h);
                EXPECT_NEAR(e.cellBhp[i * 2 + q], fd, 1e-5 * std::fabs(fd) + 1e-20) << i << " eq " << q;
            }
        }
        double scale = 0.0;
        std::vector<double> byCell(n);
        for (std::size_t k = 0; k < n; ++k) {
            const std::size_t at = static_cast<std::size_t>(well.perforations[k].cell) * 2;
            const double p = m.primaryVariables()[at];
            m.setUnknown(at, p + h);
            const double plus = assembled(up);
            m.setUnknown(at, p - h);
            const double minus = assembled(down);
            m.setUnknown(at, p);
            byCell[k] = (plus - minus) / (2.0 * h);
            scale = std::max(scale, std::fabs(byCell[k]));
        }
        // The head terms make up about a percent of the row; the differences see the re-solved heads
        // only to within their tolerance.
        for (std::size_t k = 0; k < n; ++k) EXPECT_NEAR(e.wellCell[k * 2], byCell[k], 1e-4 * scale) << k;
    }
}

// Central differences of assemblies against the assembled well terms of the model's first well: its
// row (cell columns and diagonal), the cells' BHP column and the blocks of the perforated cells' rows
// in the perforated cells' columns. Each assembly starts from the same well state and solves the
// heads again, so the differences hold every way a cell or the BHP moves the heads and the mixtures.
// Each entry within `tolerance` of the largest entry of its column.
template <int N>
void expectWellTermsFollowDifferences(Model<N>& m, BlockPattern<N>& pattern, double tolerance) {
    m.setWellElimination(false);
    Well& well = m.wells.front();
    const Well saved = well;
    std::vector<double> r;
    m.assemble(kDt, pattern, r);
    const WellEquation e = m.wellEquations().front();
    const std::vector<double> values = pattern.values;
    const std::size_t n = well.perforations.size();
    struct Side {
        std::vector<double> cells;
        double well = 0.0;
    };
    auto assembled = [&](double bhp) {
        Side s;
        well = saved;
        well.bhp = bhp;
        m.assemble(kDt, pattern, s.cells);
        s.well = m.wellEquations().front().residual;
        return s;
    };
    // Differences of the perforated cells' rows between two assemblies, and the largest of them.
    auto cellRows = [&](const Side& up, const Side& down, double h, double& scale) {
        std::vector<double> fd(n * N);
        scale = 0.0;
        for (std::size_t i = 0; i < n; ++i)
            for (int q = 0; q < N; ++q) {
                const std::size_t at = static_cast<std::size_t>(well.perforations[i].cell) * N + q;
                fd[i * N + q] = (up.cells[at] - down.cells[at]) / (2.0 * h);
                scale = std::max(scale, std::fabs(fd[i * N + q]));
            }
        return fd;
    };
    // The BHP column.
    {
        const double h = 100.0;
        const Side up = assembled(saved.bhp + h), down = assembled(saved.bhp - h);
        const double diagonal = (up.well - down.well) / (2.0 * h);
        EXPECT_NEAR(e.diagonal, diagonal, tolerance * std::fabs(diagonal)) << "diagonal";
        double scale = 0.0;
        const std::vector<double> fd = cellRows(up, down, h, scale);
        for (std::size_t k = 0; k < n * N; ++k)
            EXPECT_NEAR(e.cellBhp[k], fd[k], tolerance * scale) << "cellBhp " << k;
    }
    // The columns of each perforated cell's unknowns.
    std::vector<double> wellRow(n * N);
    for (std::size_t k = 0; k < n; ++k)
        for (int x = 0; x < N; ++x) {
            const std::size_t at = static_cast<std::size_t>(well.perforations[k].cell) * N + x;
            const double v = m.primaryVariables()[at];
            const double h = x == 0 ? 100.0 : 1e-5;
            m.setUnknown(at, v + h);
            const Side up = assembled(saved.bhp);
            m.setUnknown(at, v - h);
            const Side down = assembled(saved.bhp);
            m.setUnknown(at, v);
            wellRow[k * N + x] = (up.well - down.well) / (2.0 * h);
            double scale = 0.0;
            const std::vector<double> fd = cellRows(up, down, h, scale);
            for (std::size_t i = 0; i < n; ++i) {
                const std::int32_t position =
                    blockPosition(pattern, well.perforations[i].cell, well.perforations[k].cell);
                ASSERT_GE(position, 0);
                const double* block = values.data() + static_cast<std::size_t>(position) * N * N;
                for (int q = 0; q < N; ++q)
                    EXPECT_NEAR(block[q * N + x], fd[i * N + q], tolerance * scale)
                        << "block of connections " << i << ", " << k << " eq " << q << " unknown " << x;
            }
        }
    for (int x = 0; x < N; ++x) {
        double scale = 0.0;
        for (std::size_t k = 0; k < n; ++k) scale = std::max(scale, std::fabs(wellRow[k * N + x]));
        for (std::size_t k = 0; k < n; ++k)
            EXPECT_NEAR(e.wellCell[k * N + x], wellRow[k * N + x], tolerance * scale)
                << "well row, connection " << k << " unknown " << x;
    }
    well = saved;
}

// A vertical black-oil producer through three layers, one segment each: gas-rich on top, a depleted
// layer in the middle that takes in the wellbore's mixture, and oil below.
struct CrossflowColumnCase {
    BlockModel<3> b{1, 1, 3, 10.0, true};
    BlockPattern<3> pattern;
    Model<3>& model() { return *b.model; }
    Well& well() { return model().wells.front(); }

    // A water injector instead: its top layer lies above the wellbore and produces into it, the
    // layers below take the water mixed with that inflow.
    explicit CrossflowColumnCase(WellConstraint target, bool injector = false) {
        const std::array<std::array<double, 3>, 3> cells = {
            {{250.0e5, 0.21, 0.55}, {249.6e5, 0.27, 0.12}, {252.0e5, 0.22, 0.07}}};
        const std::array<std::array<double, 3>, 3> injectorCells = {
            {{252.5e5, 0.21, 0.55}, {249.6e5, 0.27, 0.12}, {249.9e5, 0.22, 0.07}}};
        std::vector<double> x;
        for (const auto& c : injector ? injectorCells : cells) x.insert(x.end(), c.begin(), c.end());
        model().setCellState(std::move(x), std::vector<std::uint8_t>(3, 0));
        WellSpec w = wellThrough(injector, {{{0, 0, 1}, {0, 1, 2}, {0, 2, 3}}}, target);
        w.fullyMixedCrossflow = true;
        for (int k = 0; k < 3; ++k) w.segments.push_back(segment(k + 1, k, 10.0 * k, 2005.0 + 10.0 * k, 0.1));
        std::vector<std::string> warnings;
        buildWells(model().wells, b.spec, model().layout(), {w}, b.grid, model().cells, warnings);
        model().buildPattern(pattern);
        model().saveTimeLevel();
        model().updateCellProperties();
        well().bhp = injector ? 250.2e5 : 249.7e5;
        well().density = 500.0;
        for (Perforation& p : well().perforations) p.wi = 2e-11;
        for (int k = 0; k < 3; ++k) model().updateWellboreDensities();
    }
};

TEST(MswWells, WellTermsFollowDifferencesOfAssembliesThatSolveTheHeadsAgain) {
    struct Row {
        const char* name;
        int kind;  // 0 branched producer, 1 oil over water, 2 black oil with a back-flowing layer
        WellConstraint target;
    };
    const Row rows[] = {
        {"branched producer, liquid rate", 0, control(WellControlType::Stl, 2e-3)},
        {"oil over water, liquid rate", 1, control(WellControlType::Stl, 2e-3)},
        {"oil over water, BHP", 1, control(WellControlType::Bhp, 249.0e5)},
        {"back-flowing layer, oil rate", 2, control(WellControlType::Sto, 1e-3)},
        {"back-flowing layer, reservoir voidage", 2, control(WellControlType::Bhf, 5e-3)},
        {"injector with a producing layer, water rate", 3, control(WellControlType::Stw, 1e-3)},
        {"injector with a producing layer, BHP", 3, control(WellControlType::Bhp, 250.2e5)},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        if (row.kind == 3) {
            CrossflowColumnCase c(row.target, true);
            Well& w = c.well();
            // The gas-rich top layer produces into the wellbore; the others take in water that carries
            // its gas.
            Model<3>::WellValue q[3];
            for (std::size_t k = 0; k < 3; ++k) {
                c.model().perforationRates(w, w.perforations[k], w.bhp, q, true, nullptr);
                const double total = q[0].value + q[1].value + q[2].value;
                EXPECT_EQ(total > 0.0, k > 0) << k << " " << total;
                if (k > 0) {
                    EXPECT_GT(q[2].value, 0.0) << "gas into layer " << k;
                }
            }
            expectWellTermsFollowDifferences(c.model(), c.pattern, 2e-3);
            continue;
        }
        if (row.kind == 2) {
            CrossflowColumnCase c(row.target);
            Well& w = c.well();
            if (row.target.kind == WellControlType::Bhf) {
                w.historyVoidageRates = {0.0, 1e-3, 0.1};
                w.voidageFactors = {1.02, 1.3, 0.005};
            }
            // The middle layer takes in, the others produce.
            Model<3>::WellValue q[3];
            for (std::size_t k = 0; k < 3; ++k) {
                c.model().perforationRates(w, w.perforations[k], w.bhp, q, true, nullptr);
                const double total = q[0].value + q[1].value + q[2].value;
                EXPECT_EQ(total > 0.0, k == 1) << k << " " << total;
            }
            // The differences see the segment flashes at the pressures of the evaluation before.
            expectWellTermsFollowDifferences(c.model(), c.pattern, 2e-3);
            continue;
        }
        if (row.kind == 0) {
            BranchedCase c;
            // Water above its connate saturation, so that the saturation columns are smooth.
            c.setCells(250.37e5, 2.11e5, 0.2, 0.0);
            c.model().updateCellProperties();
            for (int k = 0; k < 3; ++k) c.model().updateWellboreDensities();
            c.well().controls = {WellControl{row.target.kind, false, row.target.value, -1, 0}};
            c.well().ctl = 0;
            expectWellTermsFollowDifferences(c.model(), c.pattern, 1e-4);
            continue;
        }
        ColumnCase c(0.9e5, 249.0e5, 0.3);
        c.well().controls = {WellControl{row.target.kind, false, row.target.value, -1, 0}};
        c.well().ctl = 0;
        expectWellTermsFollowDifferences(c.model(), c.pattern, 5e-4);
    }
}

// A vertical producer through oil over water with a small drawdown: a head change moves the water
// inflow and with it the mixture density of the column above, which moves the heads back. The heads
// settle where they meet the segment evaluation, and a second solve from there keeps them. Where a
// connection sits at the edge of flowing (its inflow fills the stagnant segments below with its water,
// which stops it), no heads meet the evaluation: the solve says so and never reports them settled.
TEST(MswWells, HeadsOfAVerticalOilOverWaterColumnSettle) {
    struct Row {
        const char* name;
        double dp;   // cell pressure step per layer
        double bhp;  // the top cell is at 250 bar
        double sw;   // water saturation of the top cell, 0.15 more in each layer below
        bool settles;
    };
    const Row rows[] = {
        {"0.05 bar drawdown at the top", 0.9e5, 249.95e5, 0.3, true},
        {"0.05 bar drawdown, steeper cell pressures", 0.95e5, 249.95e5, 0.3, true},
        {"0.05 bar drawdown, dry top layer", 0.95e5, 249.95e5, 0.15, true},
        {"a connection at the edge of flowing", 0.85e5, 249.8e5, 0.3, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        ColumnCase c(row.dp, row.bhp, row.sw);
        Well& well = c.well();
        Well probe = well;
        const std::vector<double> implied = c.model().mswSegmentSystem(probe);
        double mismatch = 0.0;
        for (std::size_t k = 0; k < well.perforations.size(); ++k)
            mismatch = std::max(mismatch, std::fabs(implied[k] - well.perforations[k].dpHead));
        if (!row.settles) {
            EXPECT_GT(mismatch, 100.0);
            EXPECT_GT(well.headChange, 100.0);
            continue;
        }
        EXPECT_LT(mismatch, 1.0);
        c.model().computeWellRates();
        EXPECT_GT(well.qw, 0.0);
        EXPECT_GT(well.qo, 0.0);
        c.model().solveMultisegmentWell(well, true);
        EXPECT_LE(well.headChange, 100.0);
    }
}

TEST(MswWells, AFailedHeadSolveKeepsTheLastFiniteHeads) {
    BranchedCase c;
    struct Row {
        const char* name;
        double wi;
    };
    const Row rows[] = {
        {"not-a-number connection factor", std::numeric_limits<double>::quiet_NaN()},
        {"infinite connection factor", std::numeric_limits<double>::infinity()},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        Well w = c.well();
        w.perforations[2].wi = row.wi;
        c.model().solveMultisegmentWell(w, true);
        for (std::size_t k = 0; k < w.perforations.size(); ++k) {
            EXPECT_TRUE(std::isfinite(w.perforations[k].dpHead)) << k;
            EXPECT_EQ(w.perforations[k].dpHead, c.well().perforations[k].dpHead) << k;
        }
        // Heads that were not solved never count as settled.
        EXPECT_FALSE(w.headChange <= 100.0);
    }
}

}  // namespace
}  // namespace zan
