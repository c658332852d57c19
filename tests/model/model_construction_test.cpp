// Cell model construction and installers, the block-sparse layout, time levels and amounts in place.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "fluids/black_oil_fluid.hpp"
#include "init/hysteresis_setup.hpp"
#include "model/connection_flux.hpp"
#include "model/model.hpp"
#include "model/model_fixture.hpp"
#include "solvers/block_system.hpp"
#include "support/error_of.hpp"

namespace zan {
namespace {

using modeltest::CaseOptions;
using modeltest::ModelFixture;
using modeltest::ProbeFluid;

constexpr double kInf = std::numeric_limits<double>::infinity();

using zan::testing::messageOf;

// A grid of n active cells without geometry, with the given connections.
Grid cellsOnly(int n, const std::vector<std::pair<int, int>>& pairs = {}) {
    Grid g;
    g.nx = n;
    g.ny = g.nz = 1;
    for (int c = 0; c < n; ++c) {
        // All cells are active, so global and active numbers are the same.
        g.activeCells.push_back(c);
        g.globalToActive.push_back(c);
        g.centres.push_back({10.0 * c, 0.0, 0.0});
    }
    for (const auto& [a, b] : pairs) {
        CellConnection cc;
        cc.cell1 = a;
        cc.cell2 = b;
        cc.trans = 1e-12;
        cc.area = 1.0;
        g.connections.push_back(cc);
    }
    // This builds the per-cell connection lists that buildPattern and the velocity weights walk
    // through. It must follow the last added connection, or the lists would miss some.
    g.indexConnections();
    return g;
}

Perforation perforationAt(int cell) {
    Perforation p;
    p.cell = cell;
    return p;
}

// ---- construction ---------------------------------------------------------------------------------

TEST(ModelConstruction, ChecksEquationCountThenCellRecords) {
    ModelFixture<2> base;  // 12 cells, oil-water
    const ModelOptions isothermal;
    ModelOptions thermal;
    thermal.thermal = true;
    // Eleven records for twelve cells, the smallest mismatch the constructor has to notice.
    std::vector<CellStatic> shortCells(base.cells.begin(), base.cells.end() - 1);
    const std::string nMessage = "Model<N>: N must equal the number of components (+1 with *THERMAL)";
    const std::string sizeMessage = "Model: cell data size mismatch";

    struct Case {
        const char* name;
        // Each build runs inside messageOf, which gives the text of the exception or an empty
        // string when nothing is thrown. An empty expected message therefore means that
        // construction succeeds.
        std::function<void()> build;
        std::string message;
    };
    const std::vector<Case> cases = {
        {"nine components in Model<10>",
         [&] {
             // Three phases' components and six chemicals make nine, one short of N = 10 without
             // the energy equation.
             auto fluid = modeltest::blackOilFluid<10>(base.spec, true, 6);
             Model<10> m(base.grid, fluid, base.spec.satTables, base.cells, isothermal);
         },
         nMessage},
        {"nine components with *THERMAL in Model<10>",
         [&] {
             auto fluid = modeltest::blackOilFluid<10>(base.spec, true, 6);
             Model<10> m(base.grid, fluid, base.spec.satTables, base.cells, thermal);
             // The nine components take slots 0 to 8 and the energy takes the last one, so 9 + 1
             // fills N exactly. These checks run only if the constructor did not throw.
             EXPECT_EQ(m.layout().energy, 9);
             EXPECT_EQ(m.layout().componentCount(), 9);
         },
         ""},
        {"two components with *THERMAL in Model<2>",
         [&] { Model<2> m(base.grid, base.fluid, base.spec.satTables, base.cells, thermal); }, nMessage},
        {"one cell record short",
         [&] { Model<2> m(base.grid, base.fluid, base.spec.satTables, shortCells, isothermal); },
         sizeMessage},
        {"N checked before the cell records",
         [&] { Model<2> m(base.grid, base.fluid, base.spec.satTables, shortCells, thermal); }, nMessage},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // In the last case both checks would fail, as 2 + 1 components do not match N = 2 and a
        // record is missing. The message tells which check came first.
        EXPECT_EQ(messageOf(c.build), c.message);
    }
}

TEST(ModelConstruction, InitialisesMembersAndHandsCellDataToTheFluid) {
    auto probe = std::make_shared<ProbeFluid<2>>();
    ModelFixture<2> f(ModelFixture<2>::defaultOptions(), probe);
    const Model<2>& m = *f.model;
    const std::size_t n = 12;

    EXPECT_EQ(m.layout().componentCount(), 2);
    EXPECT_EQ(m.layout().energy, -1);
    // The phase states are sized and zeroed by the constructor, while the unknowns, properties,
    // end points and hysteresis records stay empty until something fills them.
    EXPECT_EQ(m.phaseStates(), std::vector<std::uint8_t>(n, 0));
    // Comparing addresses shows that the model refers to the caller's grid and does not copy it.
    // The grid must therefore outlive the model and must not be a temporary.
    EXPECT_EQ(&m.grid, &f.grid);
    EXPECT_EQ(m.cells.size(), n);
    // Positive infinity stands for an unlimited dissolution rate;
    // BeginStepHandsDissolutionLimitsToTheFluid shows that nothing is then sent to the fluid.
    EXPECT_TRUE(std::isinf(m.dissolutionRates().drsdt) && m.dissolutionRates().drsdt > 0);
    EXPECT_TRUE(std::isinf(m.dissolutionRates().drvdt) && m.dissolutionRates().drvdt > 0);
    EXPECT_TRUE(m.chem().implicitFlowMeasure);
    EXPECT_TRUE(m.wellsEliminated());
    EXPECT_FALSE(m.upwindFrozen() || m.dissolutionRates().freeGasOnly);
    EXPECT_EQ(m.hystOptions().mode, -1);
    EXPECT_EQ(m.hystOptions().pcMode, -1);
    EXPECT_DOUBLE_EQ(m.hystOptions().pcCurvature, 0.1);
    EXPECT_DOUBLE_EQ(m.hystOptions().trapping, 0.1);
    EXPECT_EQ(m.chem().polymerIndex, -1);
    EXPECT_TRUE(m.primaryVariables().empty() && m.props.empty() && m.endPoints().empty() && m.hyst().empty());

    EXPECT_EQ(probe->resizedTo, 12);
    EXPECT_EQ(probe->temperatureCalls, 1);
    ASSERT_EQ(probe->temperatures.size(), n);
    for (std::size_t c = 0; c < n; ++c) EXPECT_EQ(probe->temperatures[c], f.cells[c].temperature);

    // A grid without active cells: the fluid still receives its (empty) temperature list.
    auto empty = std::make_shared<ProbeFluid<2>>();
    const Grid none;
    Model<2> m0(none, empty, {}, {}, ModelOptions{});
    EXPECT_EQ(empty->temperatureCalls, 1);
    EXPECT_TRUE(empty->temperatures.empty());
    EXPECT_EQ(empty->resizedTo, 0);
}

TEST(ModelConstruction, InstallersCheckSizesAndInitialiseHysteresis) {
    ModelFixture<3> f;
    Model<3>& m = *f.model;
    const std::size_t n = 12;

    // One entry too few is refused, whereas an empty list is accepted below and removes the
    // installed end points.
    EXPECT_EQ(messageOf([&] { m.setEndPoints(std::vector<EndPoints>(n - 1)); }), "setEndPoints: size");
    m.setEndPoints(std::vector<EndPoints>(n, EndPoints::ofTable(f.spec.satTables[0])));
    EXPECT_EQ(m.endPoints().size(), n);
    m.setEndPoints({});
    EXPECT_TRUE(m.endPoints().empty());

    HysteresisOptions opts;
    opts.mode = 2;
    opts.pcMode = 0;
    opts.trapping = 0.3;
    m.setHysteresis({}, opts);  // empty is accepted, the options are copied
    EXPECT_TRUE(m.hyst().empty());
    EXPECT_EQ(m.hystOptions().mode, 2);
    EXPECT_DOUBLE_EQ(m.hystOptions().trapping, 0.3);

    HysteresisOptions other = opts;
    other.mode = 3;
    EXPECT_EQ(messageOf([&] { m.setHysteresis(std::vector<HysteresisState>(n + 1), other); }),
              "setHysteresis: size");
    EXPECT_EQ(m.hystOptions().mode, 3);  // copied before the size check

    HysteresisState s;
    s.drainage = EndPoints::ofTable(f.spec.satTables[0]);
    s.imbibition = s.drainage;
    s.imbibition[EndPoints::kSowcr] = 0.3;
    m.setHysteresis(std::vector<HysteresisState>(n, s), opts);
    HysteresisState expected = s;
    // Drainage and imbibition both use table set 0 here, so the expected record comes from passing
    // that set twice, with the same options the model was given.
    initialiseHysteresis(opts, f.spec.satTables[0], f.spec.satTables[0], expected);
    ASSERT_EQ(m.hyst().size(), n);
    // Guards the comparison below: if this constant were 0, records that had never been
    // initialised could match it as well.
    EXPECT_NE(expected.waterOil.landNw, 0.0);
    for (const HysteresisState& h : m.hyst()) {
        EXPECT_DOUBLE_EQ(h.waterOil.landNw, expected.waterOil.landNw);
        EXPECT_DOUBLE_EQ(h.gasOil.krnwMax, expected.gasOil.krnwMax);
    }

    // The installer looks up the imbibition table set of each record and must refuse an index
    // outside the list. Only the presence of a message is checked, not its wording.
    s.imbibitionTable = 4;  // no such table set
    EXPECT_NE(messageOf([&] { m.setHysteresis(std::vector<HysteresisState>(n, s), opts); }), "");
}

// ---- block layout -----------------------------------------------------------------------------------

// Columns of every row of a pattern.
template <int N>
std::vector<std::vector<int>> rowsOf(const BlockPattern<N>& p) {
    // The columns are kept in stored order, so comparing these rows with sorted lists also checks
    // that the columns of a row ascend and do not repeat.
    std::vector<std::vector<int>> rows(static_cast<std::size_t>(p.rows));
    for (int r = 0; r < p.rows; ++r)
        for (int q = p.rowPtr[r]; q < p.rowPtr[r + 1]; ++q) rows[r].push_back(p.colIdx[q]);
    return rows;
}

TEST(ModelConstruction, PatternOfHandMadeGrids) {
    struct Case {
        const char* name;
        int cells;
        std::vector<std::pair<int, int>> connections;
        std::vector<std::vector<int>> wells;  // perforated cells per well
        std::vector<std::vector<int>> rows;
    };
    // In the last case row 1 joins its neighbour 0 from the connection with 3 and 5 from the first
    // well. Rows 3 and 5 get the well's cells only, and the second well adds nothing to row 4.
    const std::vector<Case> cases = {
        {"no connections, no wells", 3, {}, {}, {{0}, {1}, {2}}},
        {"repeated non-neighbour connections give one block",
         3,
         {{0, 2}, {2, 0}, {0, 2}},
         {},
         {{0, 2}, {1}, {0, 2}}},
        {"a well with one perforation adds nothing", 3, {{0, 1}}, {{2}}, {{0, 1}, {0, 1}, {2}}},
        {"perforated cells of one well are coupled all with all",
         6,
         {{0, 1}},
         {{1, 3, 5}, {4}},
         {{0, 1}, {0, 1, 3, 5}, {2}, {1, 3, 5}, {4}, {1, 3, 5}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Grid g = cellsOnly(c.cells, c.connections);
        // One default cell record per cell satisfies the constructor's size check. No tables are
        // given, because the pattern depends only on connections, wells and the installed options.
        Model<2> m(g, std::make_shared<ProbeFluid<2>>(), {},
                   std::vector<CellStatic>(static_cast<std::size_t>(c.cells)), ModelOptions{});
        for (const auto& perforated : c.wells) {
            Well w;
            for (int cell : perforated) w.perforations.push_back(perforationAt(cell));
            m.wells.push_back(w);
        }
        BlockPattern<2> p;
        // Stale values of the wrong length show that buildPattern resizes the storage and clears
        // it. Each block of a two-equation model takes 2 * 2 = 4 numbers.
        p.values.assign(3, 7.0);
        m.buildPattern(p);
        EXPECT_EQ(p.rows, c.cells);
        EXPECT_EQ(rowsOf(p), c.rows);
        for (int r = 0; r < p.rows; ++r) {
            // Each row needs a diagonal block even when the cell has no connection, as cell 1 in
            // the second case.
            ASSERT_GE(p.diagPos[r], 0);
            EXPECT_EQ(p.colIdx[p.diagPos[r]], r);
        }
        // Without any coupling a row is just its diagonal block, so that block is also where the
        // row starts.
        if (c.connections.empty() && c.wells.empty()) {
            for (int r = 0; r < p.rows; ++r) EXPECT_EQ(p.diagPos[r], p.rowPtr[r]);
        }
        EXPECT_EQ(p.values, std::vector<double>(static_cast<std::size_t>(p.blocks()) * 4, 0.0));
        EXPECT_EQ(m.faceWork().connections, c.connections.size());
        // Each entry of a cell's connection list: the block (the cell, the other cell) of its row,
        // complemented when the cell is the connection's second.
        ASSERT_EQ(m.faceWork().entryBlock.size(), g.cellConnections.size());
        for (int r = 0; r < p.rows; ++r) {
            for (std::int32_t e = g.cellConnectionStart[r]; e < g.cellConnectionStart[r + 1]; ++e) {
                const auto& [first, second] = c.connections[static_cast<std::size_t>(g.cellConnections[e])];
                const std::int32_t block = m.faceWork().entryBlock[e];
                // The sign tells which side of the connection the cell is on. For the connection
                // (0, 2) the entry of cell 0 is a plain position and the entry of cell 2 a
                // negative one.
                EXPECT_EQ(block >= 0, r == first);
                // The bitwise complement also works for position 0, since ~0 = -1, whereas a minus
                // sign would make the two sides look the same there.
                const std::int32_t position = block >= 0 ? block : ~block;
                EXPECT_GE(position, p.rowPtr[r]);
                EXPECT_LT(position, p.rowPtr[r + 1]);
                // Repeated connections between the same two cells all lead to one block, where
                // their derivatives can be added up.
                EXPECT_EQ(p.colIdx[position], r == first ? second : first);
            }
        }
        // One direction per phase and connection, where 0 means not yet fixed. Building a pattern
        // starts them afresh.
        EXPECT_EQ(m.upwindDirections(), std::vector<std::int8_t>(3 * c.connections.size(), 0));
    }
}

TEST(ModelConstruction, PatternOfTheSmallGridAndTwoRings) {
    ModelFixture<2> f;
    Model<2>& m = *f.model;
    const Grid& g = f.grid;
    ASSERT_EQ(g.activeCount(), 12);
    ASSERT_EQ(g.connections.size(), 20u);  // 3x2x2: 8 along i, 6 along j, 6 along k

    // Neighbour sets from the connection list, and two rings of them.
    std::vector<std::set<int>> ring1(12), ring2(12);
    // A cell belongs to its own ring because the diagonal block is always present.
    for (int c = 0; c < 12; ++c) ring1[c].insert(c);
    for (const CellConnection& cc : g.connections) {
        ring1[cc.cell1].insert(cc.cell2);
        ring1[cc.cell2].insert(cc.cell1);
    }
    // The second ring joins the neighbour sets of all cells in the first. Cell 0 has the first
    // ring {0, 1, 3, 6}, and its second ring adds 2, 4, 7 and 9.
    for (int c = 0; c < 12; ++c)
        for (int k : ring1[c]) ring2[c].insert(ring1[k].begin(), ring1[k].end());
    // std::set iterates in ascending order, the same order in which the pattern stores its
    // columns.
    auto asRows = [](const std::vector<std::set<int>>& sets) {
        std::vector<std::vector<int>> rows;
        for (const auto& s : sets) rows.emplace_back(s.begin(), s.end());
        return rows;
    };

    // Fluxes of every connection fix upwind directions (uniform state: the first cell, +1).
    f.setUniform(20e6, 0.4);
    BlockPattern<2> p;
    // The pattern comes first because buildPattern sizes the list of upwind directions that
    // connectionFlux fills.
    m.buildPattern(p);
    const auto fixDirections = [&] {
        m.updateCellProperties();
        ConnectionFlux<2> flux;
        for (int k = 0; k < 20; ++k) {
            // The same flux object serves all 20 connections, so it is cleared before each one.
            flux.clear();
            m.connectionFlux(k, flux, nullptr, nullptr);
        }
        ASSERT_EQ(m.upwindDirections().size(), 60u);
        // Confirms that a direction really was fixed; otherwise the checks for zeros after the
        // rebuild and after startNewtonSolve would prove nothing.
        ASSERT_EQ(m.upwindDirections()[0], 1);
    };
    fixDirections();
    m.buildPattern(p);
    EXPECT_EQ(rowsOf(p), asRows(ring1));
    EXPECT_EQ(m.upwindDirections(), std::vector<std::int8_t>(60, 0));
    // The start of a Newton solve clears directions fixed by an earlier solve, keeping their number.
    fixDirections();
    m.startNewtonSolve();
    EXPECT_EQ(m.upwindDirections(), std::vector<std::int8_t>(60, 0));

    // Surface factors of region 0 for an even mixture of the components.
    const double even[2] = {0.5, 0.5};
    const auto expected = f.fluid->surfaceVolumeFactors(0, even);
    ASSERT_EQ(m.surfaceFactors().size(), 2u);
    for (std::size_t c = 0; c < 2; ++c) {
        EXPECT_DOUBLE_EQ(m.surfaceFactors()[c].water, expected[c][0]);
        EXPECT_DOUBLE_EQ(m.surfaceFactors()[c].oil, expected[c][1]);
        EXPECT_DOUBLE_EQ(m.surfaceFactors()[c].gas, expected[c][2]);
    }

    // Surfactant (component 2 of an oil-water model on the same grid) with implicit velocity terms:
    // two rings, and a perforated cell also holds the neighbours of every perforated cell of its well.
    CaseOptions o;
    o.gas = false;
    o.chemicals = 1;
    ModelFixture<3> s(o);
    ChemFloodSetup surfactant;
    surfactant.surfactant = modeltest::validSurfactant();
    surfactant.surfactantIndex = 2;
    for (CellStatic& c : s.model->cells) c.surfactantRegion = 0;
    s.model->setChemFlood(surfactant);
    BlockPattern<3> sp;
    s.model->buildPattern(sp);
    // The velocity of a neighbour depends on the pressures of that neighbour's own neighbours, so
    // a flux that uses it reaches two cells away.
    EXPECT_EQ(rowsOf(sp), asRows(ring2));
    Well w;
    // Cells 0 and 11 are opposite corners of the grid, so their second rings are incomplete and
    // the extra blocks of the well are visible.
    w.perforations = {perforationAt(0), perforationAt(11)};
    s.model->wells = {w};
    s.model->buildPattern(sp);
    // Row 0 gains {5, 8, 10, 11}, the first ring of cell 11, and row 11 gains {0, 1, 3, 6}. Both
    // rows then hold all twelve cells, while the other rows are unchanged.
    auto withWell = ring2;
    for (int a : {0, 11})
        for (int b : {0, 11}) withWell[a].insert(ring1[b].begin(), ring1[b].end());
    EXPECT_EQ(rowsOf(sp), asRows(withWell));
    // The well has to go, or its coupling of cells 0 and 11 would remain beside the single ring
    // expected next.
    s.model->wells.clear();
    // Flow measures that lag an iteration couple one ring.
    surfactant.implicitFlowMeasure = false;
    s.model->setChemFlood(surfactant);
    s.model->buildPattern(sp);
    EXPECT_EQ(rowsOf(sp), asRows(ring1));
}

TEST(ModelConstruction, VelocityWeightsAndCoupling) {
    ModelFixture<2> f;
    Model<2>& m = *f.model;
    const Grid& g = f.grid;
    using Access = modeltest::ModelStateAccess;
    Access::computeFlowMeasureWeights(m);
    const std::vector<double>& weights = Access::faceVelocityWeights(m);
    ASSERT_EQ(weights.size(), g.cellConnections.size());
    // In a regular Cartesian grid each axis sums two half-widths per cell, so a face along an axis
    // carries half of it: weight 0.5 / A^2.
    for (int c = 0; c < g.activeCount(); ++c)
        for (int e = g.cellConnectionStart[c]; e < g.cellConnectionStart[c + 1]; ++e) {
            // The weights run parallel to the grid's per-cell connection list, so a connection
            // appears twice, once for each of its cells, and may have two different weights.
            const CellConnection& cc = g.connections[g.cellConnections[e]];
            // An area of 2 gives 0.5 / 4 = 0.125. The half also holds for a cell at the edge,
            // which has a neighbour on one side only. The tolerance is scaled to stay relative.
            EXPECT_NEAR(weights[e], 0.5 / (cc.area * cc.area), 1e-12 / (cc.area * cc.area));
        }

    // No incident connections, no weights; a connection without face area gets 0.
    Grid lone = cellsOnly(3, {{0, 1}});
    lone.connections[0].area = 0.0;
    Model<2> m2(lone, std::make_shared<ProbeFluid<2>>(), {}, std::vector<CellStatic>(3), ModelOptions{});
    Access::computeFlowMeasureWeights(m2);
    // The two entries are the single connection as seen from cells 0 and 1; cell 2 contributes
    // none. A zero area must not be divided by.
    EXPECT_EQ(Access::faceVelocityWeights(m2), std::vector<double>(2, 0.0));

    // Flow-measure derivatives land in the pressure column of the row's blocks.
    BlockPattern<2> p;
    m.buildPattern(p);
    // There is one derivative per cell for its own pressure and one per entry of the connection
    // list for the neighbour's pressure. Only the entries of cell 4 are set, so nothing else can
    // contribute.
    modeltest::ModelStateAccess::dVelocitySelf(m).assign(12, 0.0);
    modeltest::ModelStateAccess::dVelocityNeighbour(m).assign(g.cellConnections.size(), 0.0);
    const int cell = 4;
    modeltest::ModelStateAccess::dVelocitySelf(m)[cell] = 3.0;
    for (int e = g.cellConnectionStart[cell]; e < g.cellConnectionStart[cell + 1]; ++e)
        modeltest::ModelStateAccess::dVelocityNeighbour(m)[e] = 10.0 + e;
    const double dR[2] = {2.0, -1.0};
    // The chain rule is applied here: dR holds the derivative of each equation with respect to the
    // velocity, and the stored values hold that of the velocity with respect to the pressures.
    m.addVelocityCoupling(p, cell, cell, dR);
    const double* self = p.block(p.diagPos[cell]);
    // Blocks are stored row by row, so entries 0 and 2 form the pressure column: 2 * 3 = 6 and -1
    // * 3 = -3. Entries 1 and 3 belong to the other unknown and stay 0.
    EXPECT_DOUBLE_EQ(self[0], 6.0);
    EXPECT_DOUBLE_EQ(self[2], -3.0);
    EXPECT_DOUBLE_EQ(self[1], 0.0);
    EXPECT_DOUBLE_EQ(self[3], 0.0);
    for (int e = g.cellConnectionStart[cell]; e < g.cellConnectionStart[cell + 1]; ++e) {
        const CellConnection& cc = g.connections[g.cellConnections[e]];
        const int other = cc.cell1 == cell ? cc.cell2 : cc.cell1;
        int pos = -1;
        for (int q = p.rowPtr[cell]; q < p.rowPtr[cell + 1]; ++q)
            if (p.colIdx[q] == other) pos = q;
        // The index must be valid before p.block(pos) is read, hence the assertion that ends the
        // test.
        ASSERT_GE(pos, 0);
        EXPECT_DOUBLE_EQ(p.block(pos)[0], 2.0 * (10.0 + e));
        EXPECT_DOUBLE_EQ(p.block(pos)[2], -(10.0 + e));
    }
}

// ---- time levels ------------------------------------------------------------------------------------

TEST(ModelConstructionTimeLevels, SaveTimeLevelStoresTheStartOfTheStep) {
    ModelFixture<3> f;
    Model<3>& m = *f.model;
    f.setUniform(240e5, 0.3, 0.2, kThreePhase);
    // The third unknown changes its meaning with the phase state: for an undersaturated cell it is
    // the dissolved gas ratio, 90 here, and for a three-phase cell the gas saturation.
    f.setCell(5, 230e5, 0.35, 90.0, kUndersaturatedOil);
    Well w;
    w.bhp = 180e5;
    m.wells = {w, w};
    m.wells[1].bhp = 300e5;
    m.setDissolutionRates({1e-5, std::numeric_limits<double>::infinity(), false, {}});
    // An update that makes the gas of cell 0 disappear leaves that cell marked as switched.
    f.setCell(0, 240e5, 0.3, 0.05, kThreePhase);
    m.updateCellProperties();
    std::vector<double> delta(m.primaryVariables().size(), 0.0);
    // The update is subtracted from the unknowns. Gas saturation 0.05 in cell 0 minus 0.1 would be
    // negative, so the gas phase disappears and the cell changes its state.
    delta[2] = 0.1;
    double dp = 0.0, dz = 0.0;
    m.applyUpdate(delta, dp, dz);
    // Establishes that there is a mark to clear; the check after saveTimeLevel would otherwise
    // pass without any effect.
    ASSERT_EQ(m.newtonTrack().switched.at(0), 1);

    m.saveTimeLevel();
    ASSERT_EQ(m.props.size(), 12u);
    // The unknowns are compared after the phase switch of cell 0, so the stored level is the
    // current iterate and not the state first set.
    EXPECT_EQ(m.timeLevel().xOld, m.primaryVariables());
    EXPECT_EQ(m.timeLevel().stateOld, m.phaseStates());
    EXPECT_EQ(m.newtonTrack().switched, std::vector<std::uint8_t>(12, 0));
    EXPECT_EQ(m.timeLevel().bhpOld, (std::vector<double>{180e5, 300e5}));
    // Three amounts for each of the twelve cells, stored cell by cell as 3 * c + j.
    ASSERT_EQ(m.timeLevel().accOld.size(), 36u);
    ASSERT_EQ(m.timeLevel().rsRef.size(), 12u);
    ASSERT_EQ(m.timeLevel().rvRef.size(), 12u);
    for (int c = 0; c < 12; ++c) {
        for (int j = 0; j < 3; ++j)
            EXPECT_EQ(m.timeLevel().accOld[3 * c + j], m.props[c].accumulation[j].value);
        // The dissolved gas ratio at the start of the step is what beginStep later adds the
        // permitted rise to, so it has to be taken from the evaluated properties.
        EXPECT_EQ(m.timeLevel().rsRef[c], m.props[c].phaseProps.rs);
    }
    EXPECT_DOUBLE_EQ(m.timeLevel().rsRef[5], 90.0);
    // -1 marks that no phase code has been recorded yet for the new step.
    EXPECT_EQ(m.newtonTrack().lastPhaseCode, std::vector<std::int32_t>(12, -1));

    // The saved level does not follow later changes of the iterate.
    m.setUnknown(0, m.primaryVariables()[0] + 1e5);
    EXPECT_NE(m.timeLevel().xOld[0], m.primaryVariables()[0]);
    // A failed step goes back to it: unknowns, phase states and the wells' BHPs.
    const std::vector<std::uint8_t> savedState = m.phaseStates();
    // Unknowns, phase states and well pressure are all disturbed before the restore. Restoring the
    // unknowns without the states would misread the third unknown of a cell.
    modeltest::editCellState(
        m, [](std::vector<double>&, std::vector<std::uint8_t>& state) { state[1] = kUndersaturatedOil; });
    m.wells[1].bhp = 1e5;
    m.restoreTimeLevel();
    EXPECT_EQ(m.primaryVariables(), m.timeLevel().xOld);
    EXPECT_EQ(m.phaseStates(), savedState);
    EXPECT_EQ(m.wells[0].bhp, 180e5);
    EXPECT_EQ(m.wells[1].bhp, 300e5);
}

TEST(ModelConstructionTimeLevels, HistoriesOnlyGrowAndHysteresisFollowsReversals) {
    ModelFixture<3> f;
    Model<3>& m = *f.model;
    f.setUniform(240e5, 0.3, 0.2, kThreePhase);
    HysteresisOptions opts;
    opts.mode = 2;
    HysteresisState s;
    s.drainage = EndPoints::ofTable(f.spec.satTables[0]);
    s.imbibition = s.drainage;
    m.setHysteresis(std::vector<HysteresisState>(12, s), opts);
    // One list per component with one value per cell. The first starts at 0.05 in all cells,
    // between the two amounts assigned below, so both a rise and a fall are tried.
    m.chemHistories().adsCompHist = {std::vector<double>(12, 0.05), std::vector<double>(12, 0.0)};

    m.updateCellProperties();
    // These amounts are written after the evaluation and go straight into the cell records; cell 3
    // then gets smaller ones.
    for (auto& r : m.props) r.processToWrite().adsorbed = {0.1, 0.02};
    m.props[3].processToWrite().adsorbed = {0.01, 0.0};
    m.saveTimeLevel();  // the evaluation leaves the STARS-type amounts alone
    // The history keeps the larger of old and new: 0.1 replaces 0.05 in cell 0, while in cell 3
    // the new 0.01 leaves 0.05 in place.
    EXPECT_DOUBLE_EQ(m.chemHistories().adsCompHist[0][0], 0.1);
    EXPECT_DOUBLE_EQ(m.chemHistories().adsCompHist[0][3], 0.05);
    EXPECT_DOUBLE_EQ(m.chemHistories().adsCompHist[1][0], 0.02);
    // Water-oil turning point at 1 - So after the first saved level.
    const double so = m.props[0].saturation[1].value;
    // With Sw 0.3 and gas 0.2 the oil saturation is 0.5, so the turning point is 0.5 and not the
    // water saturation. Gas counts together with water on this curve.
    EXPECT_DOUBLE_EQ(m.hyst()[0].waterOil.turningSat, 1.0 - so);
}

TEST(ModelConstructionTimeLevels, BeginStepHandsDissolutionLimitsToTheFluid) {
    auto probe = std::make_shared<ProbeFluid<2>>();
    ModelFixture<2> f(ModelFixture<2>::defaultOptions(), probe);
    Model<2>& m = *f.model;
    f.setUniform(200e5, 0.4);
    m.updateCellProperties();
    // Sets the references by hand, Rs 50 and Rv 1e-4 in all cells, in place of a saved level.
    m.restoreDissolutionReferences(std::vector<double>(12, 50.0), std::vector<double>(12, 1e-4));
    // The two gas saturations straddle the limit for free gas: 1e-7 exactly does not count, and
    // 1.1e-7 does. They are written after the evaluation, and beginStep uses them as they stand.
    m.props[1].saturation[2].value = 1e-7;
    m.props[2].saturation[2].value = 1.1e-7;

    struct Case {
        const char* name;
        double drsdt, drvdt;
        bool freeGasOnly;
        int calls;  // calls of setDissolutionLimits so far
        std::size_t rsSize, rvSize;
    };
    // The cases share one model and must stay in this order, because the call count accumulates.
    // The fourth case sends a clearing call only because the third had set limits, and the fifth
    // has nothing left to clear.
    const std::vector<Case> cases = {
        {"both unlimited and never set: nothing", kInf, kInf, false, 0, 0, 0},
        {"Rs limited only", 1e-4, kInf, false, 1, 12, 0},
        {"both limited, free-gas cells only", 1e-4, 2e-9, true, 2, 12, 12},
        {"back to unlimited: cleared once", kInf, kInf, false, 3, 0, 0},
        {"still unlimited: nothing more", kInf, kInf, false, 3, 0, 0},
    };
    const double dt = 1000.0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        m.setDissolutionRates({c.drsdt, c.drvdt, c.freeGasOnly, {}});
        m.beginStep(dt);
        EXPECT_EQ(probe->limitCalls, c.calls);
        EXPECT_EQ(probe->rsMax.size(), c.rsSize);
        EXPECT_EQ(probe->rvMax.size(), c.rvSize);
        EXPECT_EQ(m.timeLevel().dissolutionLimitsSet, std::isfinite(c.drsdt) || std::isfinite(c.drvdt));
        if (c.rsSize == 12) {
            // The limit is the reference plus rate times step: 50 + 1e-4 * 1000 = 50.1. With the
            // free-gas option, cells without free gas get infinity, which means no limit.
            EXPECT_DOUBLE_EQ(probe->rsMax[0], c.freeGasOnly ? kInf : 50.0 + c.drsdt * dt);
            EXPECT_DOUBLE_EQ(probe->rsMax[1], c.freeGasOnly ? kInf : 50.1);
            EXPECT_DOUBLE_EQ(probe->rsMax[2], 50.1);
        }
        if (c.rvSize == 12) {
            // The Rv limit of cell 7 is finite although the cell has no free gas, so the free-gas
            // option restricts the Rs limit alone.
            EXPECT_DOUBLE_EQ(probe->rvMax[7], 1e-4 + 2e-6);
        }
    }
}

TEST(ModelConstructionTimeLevels, WellSurfaceFactorsFollowTheWellsMixture) {
    auto probe = std::make_shared<ProbeFluid<2>>();
    ModelFixture<2> f(ModelFixture<2>::defaultOptions(), probe);
    Model<2>& m = *f.model;
    f.setUniform(200e5, 0.4);

    Well injector;
    injector.injector = true;
    // After the negative entry is set to 0 the weights are 0 / 2 and 2 / 2, so the second
    // component takes the whole mixture.
    injector.injection = {-0.5, 2.0};  // negative fractions count as 0
    Well producer;
    // The weights are the component shares of the total rate: 3 / 4 and 1 / 4. Counting the third
    // entry would spoil both.
    producer.qComp = {-3.0, -1.0, 99.0};  // the energy entry is not a component
    Well idle;
    // A well without rates has no mixture to work with and keeps the factors it had, here
    // recognisable by the value 9.
    idle.sf = {{9.0, 9.0, 9.0}};
    Well zeroRates;
    // Rates that add up to 0 cannot be normalised, so this well also keeps its earlier factors
    // instead of dividing by zero.
    zeroRates.qComp = {0.0, 0.0};
    zeroRates.sf = {{8.0, 8.0, 8.0}};
    m.wells = {injector, producer, idle, zeroRates};
    m.saveTimeLevel();

    // The probe's factors put the mixture weights in the water slot.
    ASSERT_EQ(m.wells[0].sf.size(), 2u);
    EXPECT_DOUBLE_EQ(m.wells[0].sf[0].water, 0.0);
    EXPECT_DOUBLE_EQ(m.wells[0].sf[1].water, 1.0);
    ASSERT_EQ(m.wells[1].sf.size(), 2u);
    EXPECT_DOUBLE_EQ(m.wells[1].sf[0].water, 0.75);
    EXPECT_DOUBLE_EQ(m.wells[1].sf[1].water, 0.25);
    EXPECT_DOUBLE_EQ(m.wells[1].sf[1].oil, 2.0);
    EXPECT_EQ(m.wells[2].sf.size(), 1u);
    EXPECT_DOUBLE_EQ(m.wells[2].sf[0].water, 9.0);
    EXPECT_DOUBLE_EQ(m.wells[3].sf[0].water, 8.0);

    // A fluid with phase states leaves the wells' factors alone.
    probe->phaseStates = true;
    m.wells = {producer};
    m.saveTimeLevel();
    EXPECT_TRUE(m.wells[0].sf.empty());
}

TEST(ModelConstructionTimeLevels, ComponentMassesOfTheSmallGrid) {
    ModelFixture<2> f;  // oil-water, SPE1 water and oil
    Model<2>& m = *f.model;
    const double p = 260e5;
    const double sw = 0.35;
    f.setUniform(p, sw);
    m.updateCellProperties();
    const std::vector<double> masses = m.componentMasses();
    ASSERT_EQ(masses.size(), 2u);

    // By hand: pore volume x linear rock factor x S_j rho_j, water from the SPE1 *PVTW record.
    const double pref = testing::kSpe1Pvtw[0] * testing::kPsi;
    // The density follows the second-order expansion 1 + x + x^2 / 2, where x is compressibility
    // times pressure difference, divided by the formation volume factor at the reference pressure.
    // The record is in psi, so pressure is multiplied by kPsi and compressibility divided by it.
    const double xw = testing::kSpe1Pvtw[2] / testing::kPsi * (p - pref);
    const double rhoW =
        testing::kSpe1Density[1] * testing::kLbPerFt3 * (1.0 + xw + 0.5 * xw * xw) / testing::kSpe1Pvtw[1];
    // 1 + 5e-10 * 60e5 = 1.003, so leaving out the rock factor would be far outside the tolerance.
    const double factor = 1.0 + 5e-10 * (p - 200e5);
    double water = 0.0;
    double oil = 0.0;
    for (int c = 0; c < 12; ++c) {
        water += f.cells[c].poreVolume * factor * sw * rhoW;
        // The oil density comes from the model itself. This sum therefore checks the volumes and
        // saturations, and only the water mass is independent of the fluid's evaluation.
        oil += f.cells[c].poreVolume * factor * (1.0 - sw) * m.props[c].phaseProps.rho[1].value;
    }
    EXPECT_NEAR(masses[0], water, 1e-12 * water);
    EXPECT_NEAR(masses[1], oil, 1e-12 * oil);

    // A thermal model reports the energy in place as one more entry.
    ModelOptions thermal;
    thermal.thermal = true;
    Model<3> mt(f.grid, modeltest::blackOilFluid<3>(f.spec, false, 0), f.spec.satTables, f.cells, thermal);
    // No state has been set in this model, so the totals are 0. The length of 3 shows the
    // additional energy entry.
    EXPECT_EQ(mt.componentMasses(), std::vector<double>(3, 0.0));
}

TEST(ModelConstructionTimeLevels, AcceptStepAdvancesHeatLoss) {
    ModelFixture<2> base;
    ModelOptions thermal;
    thermal.thermal = true;
    Model<3> m(base.grid, modeltest::blackOilFluid<3>(base.spec, false, 0), base.spec.satTables, base.cells,
               thermal);
    // The records are filled by hand because no state is set; the heat loss needs only the cell
    // temperatures from them.
    m.props.resize(12);
    for (auto& r : m.props) r.temperature = AD<3>(350.0);

    Model<3>::HeatLossFace face;
    face.cell = 2;
    face.area = 300.0;
    face.conductivity = 2.0;
    face.diffusivity = 1e-6;
    face.initialTemperature = 350.0;
    // A face begins to lose heat once its cell is more than 0.5 above the initial temperature;
    // until then its start time stays at -1.
    face.startThreshold = 0.5;
    m.heatLoss().faces = {face};

    m.acceptStep(100.0);  // below the threshold: nothing starts
    EXPECT_DOUBLE_EQ(m.heatLoss().rate, 0.0);
    EXPECT_DOUBLE_EQ(m.heatLoss().faces[0].startTime, -1.0);
    EXPECT_DOUBLE_EQ(m.heatLoss().clock, 100.0);

    m.props[2].temperature = AD<3>(360.0);
    m.acceptStep(100.0);  // exceeds it: the clock starts at the end of this step, no heat lost yet
    EXPECT_DOUBLE_EQ(m.heatLoss().rate, 0.0);
    EXPECT_DOUBLE_EQ(m.heatLoss().faces[0].startTime, 200.0);
    EXPECT_DOUBLE_EQ(m.heatLoss().clock, 200.0);

    const double dt = 500.0;
    m.acceptStep(dt);
    const double theta = 10.0;
    // The penetration depth is half the root of diffusivity times the time since the start, here
    // 500 s: 0.5 * sqrt(5e-4) = 0.01118. Using the model clock of 700 instead would make it too
    // large.
    const double d = 0.5 * std::sqrt(1e-6 * (700.0 - 200.0));
    const double gg = 1e-6 * dt;
    // The temperature in the surrounding rock is fitted as (theta + p z + q z^2) exp(-z / d). The
    // earlier rise and integral are still 0 for this face, so their terms are missing here. With
    // these numbers p is about 479 and q about 12857.
    const double pp = (theta * gg / d - d * d * d * theta / gg) / (3.0 * d * d + gg);
    const double q = (2.0 * pp * d - theta + d * d * theta / gg) / (2.0 * d * d);
    // Conductivity times area times the temperature slope at the face: 2 * 300 * (894.4 - 479.2),
    // about 2.49e5.
    EXPECT_NEAR(m.heatLoss().rate, 2.0 * 300.0 * (theta / d - pp), 1e-9 * std::fabs(m.heatLoss().rate));
    EXPECT_DOUBLE_EQ(m.heatLoss().faces[0].previousRise, theta);
    // This is the fitted profile integrated over the depth. It is stored together with the rise
    // because the next step's fit starts from both.
    EXPECT_NEAR(m.heatLoss().faces[0].previousIntegral, theta * d + pp * d * d + 2.0 * q * d * d * d, 1e-12);
    EXPECT_DOUBLE_EQ(m.heatLoss().clock, 700.0);

    // An isothermal model only advances the clock.
    ModelFixture<2> iso;
    Model<2>::HeatLossFace isoFace;
    isoFace.cell = 2;
    iso.model->heatLoss().faces = {isoFace};
    // The face is installed, but this model has no evaluated cell properties. The step must not
    // reach for the temperature of cell 2.
    iso.model->acceptStep(50.0);
    EXPECT_DOUBLE_EQ(iso.model->heatLoss().clock, 50.0);
    EXPECT_DOUBLE_EQ(iso.model->heatLoss().rate, 0.0);

    // Aquifer connections that did not come from the aquifer set-up are never advanced silently.
    iso.model->aquifers().connections.resize(1);
    EXPECT_EQ(messageOf([&] { iso.model->acceptStep(50.0); }),
              "aquifer connections without the cell model's aquifer terms");
}

// A process of a later family: it sees every step and appends its records after the model's own.
struct RecordingAddOn final : ModelAddOn {
    // The log belongs to the test, while the model owns the add-on. The hooks write through this
    // pointer, so the log must exist whenever they are called.
    std::vector<std::string>* log;
    explicit RecordingAddOn(std::vector<std::string>* l) : log(l) {}
    void saveTimeLevel(const AddOnContext& m) override {
        log->push_back("save " + std::to_string(m.cellCount()) + " " + std::to_string(m.unknowns()));
    }
    void beginStep(const AddOnContext&, double dt) override { log->push_back("begin " + std::to_string(dt)); }
    void acceptStep(const AddOnContext& m, double dt) override {
        log->push_back("accept " + std::to_string(dt) + " T " +
                       std::to_string(m.cellValue(CellQuantity::Temperature, 0, 1)));
    }
    void writeRestart(RestartRecordWriter& out) const override { out.doubles("tracer.hist", {1.0, 2.0}); }
    void report(std::vector<AddOnReport>& values) const override { values.push_back({"tracer", 4.0}); }
};

// Keeps the record names in the order written and drops the contents, which is enough to compare
// the order of the restart records.
struct NameWriter final : RestartRecordWriter {
    std::vector<std::string> names;
    void doubles(const std::string& name, const std::vector<double>&) override { names.push_back(name); }
    void elements(const std::string& name, std::uint64_t, const std::vector<std::uint8_t>&) override {
        names.push_back(name);
    }
};

TEST(ModelAddOns, FixedRecordOrderThenInstalledAddOnsAndTheirHooks) {
    ModelFixture<2> f;
    Model<2>& m = *f.model;
    std::vector<std::string> log;
    // Ownership passes to the model, so the test keeps no pointer and observes the add-on through
    // the log.
    m.installAddOn(std::make_unique<RecordingAddOn>(&log));
    // Replacing the heat-loss add-on keeps its place among the records.
    m.installHeatLoss(std::make_unique<HeatLossAddOn>(std::vector<HeatLossFace>(1)));
    EXPECT_EQ(m.heatLoss().faces.size(), 1u);

    NameWriter writer;
    for (const auto& addOn : m.addOns()) addOn->writeRestart(writer);
    // The order is part of the expected result: the model's own records come first, and the added
    // one follows although it was installed before the heat-loss replacement.
    EXPECT_EQ(writer.names,
              (std::vector<std::string>{
                  "model.adsHist", "model.surfAdsHist", "model.alkHist", "model.heatLoss", "model.hlTime",
                  "model.hlRate", "model.gmA", "model.gmB", "model.poroFac", "model.permFac",
                  "model.poroNext", "model.permNext", "model.meorVel", "model.meorPHist", "tracer.hist"}));

    // setCellState gives the model its sizes, after which the unknowns can be set one by one:
    // pressure at 2 * c and water saturation at 2 * c + 1.
    m.setCellState(std::vector<double>(12 * 2, 0.0), std::vector<std::uint8_t>(12, 0));
    for (std::size_t c = 0; c < 12; ++c) {
        m.setUnknown(2 * c, 2e7);
        m.setUnknown(2 * c + 1, 0.3);
    }
    // The hooks follow the course of a time step: save the start, begin, accept. The log has to
    // show the same order with one entry per call.
    m.saveTimeLevel();
    m.beginStep(5.0);
    m.acceptStep(5.0);
    ASSERT_EQ(log.size(), 3u);
    EXPECT_EQ(log[0], "save 12 2");
    // rfind with position 0 tests for a prefix, so the trailing zeros that std::to_string adds to
    // 5 do not matter.
    EXPECT_EQ(log[1].rfind("begin 5", 0), 0u);
    EXPECT_EQ(log[2].rfind("accept 5", 0), 0u);
    const std::vector<AddOnReport> report = m.addOnReport();
    // The model's own add-ons supply the first value, and the installed one comes after it.
    ASSERT_EQ(report.size(), 2u);
    EXPECT_EQ(report[1].name, "tracer");
    // The replacement heat-loss add-on received acceptStep too, since its clock moved on by the
    // step of 5.
    EXPECT_EQ(m.heatLoss().clock, 5.0);
    EXPECT_EQ(messageOf([&] { m.installAddOn(nullptr); }), "installAddOn: no add-on");
}

}  // namespace
}  // namespace zan
