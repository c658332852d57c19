// Checks of what a run spread over ranks gathers for its output, on the ranks mpirun starts (or alone,
// on one rank without MPI): lists of any length from every rank, the cell arrays of a hand-made 1-D
// partition in the whole grid's order and back, a failure on rank 0 stopping every rank, and the
// summary row of each rank's wells made the one-rank row on every rank. The run fails when any rank
// fails.
#include <gtest/gtest.h>
#include <hdf5.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <set>
#include <sstream>
#include <stdexcept>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "core/units.hpp"
#include "model/model_fixture.hpp"
#include "output/summary_tables.hpp"
#include "parallel/gather.hpp"
#include "parallel/rank_domain.hpp"
#include "parallel/ranks.hpp"
#include "sim/loop_bodies.hpp"
#include "sim/output_session.hpp"
#include "sim/restart_session.hpp"
#include "wells/well.hpp"

namespace par = zan::parallel;

namespace {

// A line of `cells` cells; rank r owns the cells c with c % R == r (every rank's cells far apart, so
// that the whole order is not the ranks' order), and reads its own cells' neighbours as ghosts.
par::RankDomain lineDomain(int cells) {
    par::RankDomain d;
    d.rank = par::rank();
    d.ranks = par::rankCount();
    d.wholeActiveCount = cells;
    d.wholeCellCount = cells;
    std::vector<std::int32_t> ghosts;
    for (int c = cells - 1; c >= 0; --c)  // own cells in falling order: the local order is the rank's
        if (c % d.ranks == d.rank) d.localToWhole.push_back(c);
    for (int c = 0; c < cells; ++c) {
        const bool mine = c % d.ranks == d.rank;
        const bool nextToMine =
            (c > 0 && (c - 1) % d.ranks == d.rank) || (c + 1 < cells && (c + 1) % d.ranks == d.rank);
        if (!mine && nextToMine) ghosts.push_back(c);
    }
    d.owned = static_cast<std::int32_t>(d.localToWhole.size());
    d.localToWhole.insert(d.localToWhole.end(), ghosts.begin(), ghosts.end());
    for (int r = 0; r < d.ranks; ++r) d.ownedPerRank.push_back((cells - r + d.ranks - 1) / d.ranks);
    return d;
}

double cellValue(std::int32_t cell, int b) {
    return 100.0 * cell + b + 0.25;
}

}  // namespace

TEST(Gather, ListsOfAnyLengthArriveInRankOrder) {
    const int n = par::rankCount(), r = par::rank();
    // Rank r gives r + 1 numbers r*10 + k; rank 1 gives none.
    std::vector<double> mine;
    if (r != 1)
        for (int k = 0; k <= r; ++k) mine.push_back(r * 10.0 + k);
    std::vector<std::int32_t> counts;
    const std::vector<double> all = par::allGather(mine, &counts);
    std::vector<double> expected;
    for (int q = 0; q < n; ++q)
        if (q != 1)
            for (int k = 0; k <= q; ++k) expected.push_back(q * 10.0 + k);
    EXPECT_EQ(all, expected);
    ASSERT_EQ(counts.size(), std::size_t(n));
    for (int q = 0; q < n; ++q) EXPECT_EQ(counts[q], q == 1 ? 0 : q + 1);
    const std::vector<double> atRoot = par::gatherToRoot(mine);
    EXPECT_EQ(atRoot, r == 0 ? expected : std::vector<double>{});

    // Texts, the empty one among them, keep their lengths and order.
    const std::vector<std::string> names = {"W" + std::to_string(r), "", std::string(r, 'x') + ",\n"};
    const std::vector<std::string> allNames = par::allGather(names);
    ASSERT_EQ(allNames.size(), 3u * n);
    for (int q = 0; q < n; ++q) {
        EXPECT_EQ(allNames[3 * q], "W" + std::to_string(q));
        EXPECT_EQ(allNames[3 * q + 1], "");
        EXPECT_EQ(allNames[3 * q + 2], std::string(q, 'x') + ",\n");
    }
    EXPECT_EQ(par::broadcastText(r == 0 ? "from rank 0" : "other"), "from rank 0");
}

TEST(Gather, SumsInRankOrderAreTheSameOnEveryRank) {
    const int n = par::rankCount(), r = par::rank();
    // 0.1 * (r + 1) in rank order: the sum a run of one rank would add up in that order.
    std::vector<double> v = {0.1 * (r + 1), 1e16 * (r == 0 ? 1.0 : 0.0) + 1.0};
    par::sumInRankOrder(v);
    double expected = 0.0, big = 0.0;
    for (int q = 0; q < n; ++q) {
        expected += 0.1 * (q + 1);
        big += 1e16 * (q == 0 ? 1.0 : 0.0) + 1.0;
    }
    EXPECT_EQ(v[0], expected);
    EXPECT_EQ(v[1], big);
    EXPECT_EQ(par::maxOverRanks(v[0]), par::minOverRanks(v[0]));
    if (n < 2) return;
    std::vector<double> uneven(static_cast<std::size_t>(r + 1), 1.0);
    EXPECT_THROW(par::sumInRankOrder(uneven), std::invalid_argument);
}

TEST(Gather, CellArraysOfEveryRankInTheWholeOrderAndBack) {
    for (int cells : {1, 7, 40}) {
        SCOPED_TRACE(cells);
        const par::RankDomain d = lineDomain(cells);
        for (int block : {1, 3}) {
            SCOPED_TRACE(block);
            // Own cells' values, then ghosts' (which the gather must not take) as garbage.
            std::vector<double> local;
            for (std::size_t k = 0; k < d.localToWhole.size(); ++k)
                for (int b = 0; b < block; ++b)
                    local.push_back(k < std::size_t(d.owned) ? cellValue(d.localToWhole[k], b) : -1.0);
            const std::vector<double> whole = par::gatherCells(local, block, d);
            std::vector<double> oneRank;
            for (int c = 0; c < cells; ++c)
                for (int b = 0; b < block; ++b) oneRank.push_back(cellValue(c, b));
            EXPECT_EQ(whole, d.rank == 0 ? oneRank : std::vector<double>{});

            // Rank 0's whole array back to every rank, own cells and ghosts alike.
            const std::vector<double> back =
                par::scatterCells(d.rank == 0 ? oneRank : std::vector<double>{}, block, d);
            std::vector<double> expected;
            for (std::int32_t c : d.localToWhole)
                for (int b = 0; b < block; ++b) expected.push_back(cellValue(c, b));
            EXPECT_EQ(back, expected);
        }
    }
}

TEST(Gather, EveryRankRefusesCellsThatDoNotCoverTheGridOnce) {
    // The last rank also claims cell 0 (owned twice; at one rank, owned twice by that rank).
    par::RankDomain twice = lineDomain(9);
    if (twice.rank == twice.ranks - 1) {
        twice.localToWhole.insert(twice.localToWhole.begin(), 0);
        ++twice.owned;
    }
    const std::vector<double> values(twice.localToWhole.size(), 1.0);
    try {
        par::gatherCells(values, 1, twice);
        ADD_FAILURE() << "accepted on rank " << par::rank();
    } catch (const std::invalid_argument& e) {
        EXPECT_NE(std::string(e.what()).find("active cell 0 is owned twice"), std::string::npos) << e.what();
    }
    // A rank whose array misses its own cells stops every rank too.
    const par::RankDomain d = lineDomain(9);
    std::vector<double> shortOnLast(d.localToWhole.size(), 1.0);
    if (d.rank == d.ranks - 1) shortOnLast.resize(std::size_t(d.owned) - 1);
    EXPECT_THROW(par::gatherCells(shortOnLast, 1, d), std::invalid_argument);
    // Rank 0's whole array of the wrong length.
    EXPECT_THROW(par::scatterCells(std::vector<double>(d.rank == 0 ? 8 : 0, 1.0), 1, d),
                 std::invalid_argument);
    // After the refusals the ranks still gather in step.
    std::vector<double> good;
    for (std::int32_t k = 0; k < d.owned; ++k) good.push_back(d.localToWhole[k]);
    const std::vector<double> whole = par::gatherCells(good, 1, d);
    if (d.rank == 0) {
        ASSERT_EQ(whole.size(), 9u);
        for (int c = 0; c < 9; ++c) EXPECT_EQ(whole[c], c);
    }
}

TEST(Gather, AFailureOnRankZeroStopsEveryRank) {
    int ran = 0;
    try {
        par::onRankZero([&] {
            ++ran;
            throw std::runtime_error("cannot write run_summary.csv: No space left on device");
        });
        ADD_FAILURE() << "no failure on rank " << par::rank();
    } catch (const std::runtime_error& e) {
        EXPECT_EQ(std::string(e.what()), "cannot write run_summary.csv: No space left on device");
    }
    EXPECT_EQ(ran, par::rank() == 0 ? 1 : 0);
    EXPECT_NO_THROW(par::onRankZero([] {}));
}

namespace {

// The wells of the case's one-rank row: name, kind, values that tell the fields apart, segments and
// component rates of different lengths.
zan::TableWell tableWell(int i) {
    zan::TableWell w;
    w.name = "W" + std::to_string(i);
    w.injector = i % 3 == 2;
    w.open = i != 4;
    w.thpControlled = i % 2 == 1;
    double* fields[] = {&w.onTime,     &w.efficiency, &w.bhp,         &w.thp,           &w.qo,
                        &w.qw,         &w.qg,         &w.cumOil,      &w.cumWater,      &w.cumGas,
                        &w.qPolymer,   &w.cumPolymer, &w.qSurfactant, &w.cumSurfactant, &w.qAlkaline,
                        &w.cumAlkaline};
    for (std::size_t k = 0; k < std::size(fields); ++k) *fields[k] = 1000.0 * i + k + 0.5;
    for (int s = 0; s < i % 3; ++s) w.segmentPressures.emplace_back(s + 1, 2e7 + i * 100 + s);
    for (int c = 0; c < i % 4; ++c) w.qComp.push_back(-0.125 * (i + c));
    return w;
}

void expectSameWell(const zan::TableWell& a, const zan::TableWell& b) {
    EXPECT_EQ(a.name, b.name);
    EXPECT_EQ(a.injector, b.injector);
    EXPECT_EQ(a.open, b.open);
    EXPECT_EQ(a.thpControlled, b.thpControlled);
    const double zan::TableWell::*fields[] = {&zan::TableWell::onTime,      &zan::TableWell::efficiency,
                                              &zan::TableWell::bhp,         &zan::TableWell::thp,
                                              &zan::TableWell::qo,          &zan::TableWell::qw,
                                              &zan::TableWell::qg,          &zan::TableWell::cumOil,
                                              &zan::TableWell::cumWater,    &zan::TableWell::cumGas,
                                              &zan::TableWell::qPolymer,    &zan::TableWell::cumPolymer,
                                              &zan::TableWell::qSurfactant, &zan::TableWell::cumSurfactant,
                                              &zan::TableWell::qAlkaline,   &zan::TableWell::cumAlkaline};
    for (const auto field : fields) EXPECT_EQ(a.*field, b.*field) << a.name;
    EXPECT_EQ(a.segmentPressures, b.segmentPressures) << a.name;
    EXPECT_EQ(a.qComp, b.qComp) << a.name;
}

}  // namespace

TEST(WholeTableRow, EachRanksWellsAndSumsMakeTheOneRankRowOnEveryRank) {
    const int n = par::rankCount(), r = par::rank();
    const int wells = 7;
    // The case's order names W6 first; W9 is held by a rank but not in the case's order (last).
    const std::vector<std::string> order = {"W6", "W0", "W1", "W2", "W3", "W4", "W5"};
    zan::TableRow oneRank;
    for (const std::string& name : order) oneRank.wells.push_back(tableWell(std::stoi(name.substr(1))));
    oneRank.wells.push_back(tableWell(9));

    // Rank r holds the wells i with i % R == r, in its own (falling) order, and the sums of its cells
    // and groups: integers, so that any order of addition gives the same sums.
    // A run of one rank holds them in the case's order already and keeps the row as it is.
    zan::TableRow mine;
    for (int i = wells - 1; i >= 0; --i)
        if (i % n == r) mine.wells.push_back(tableWell(i));
    if (r == n - 1) mine.wells.push_back(tableWell(9));
    if (n == 1) mine.wells = oneRank.wells;
    zan::FieldPressureSums sums{2.0 * (r + 1), 2.0 * (r + 1) * 3e7, 4.0, 4.0 * 2e7};
    for (int g = 0; g < 3; ++g) {
        if (g == 1) {
            mine.groups.emplace_back();  // a group the group controls do not know
            continue;
        }
        zan::WellSums s;
        s.producedOilRate = g + 1.0;
        s.injectedGas = 10.0 * (r + 1);
        mine.groups.emplace_back(s);
    }
    zan::wholeTableRow(mine, sums, order);

    ASSERT_EQ(mine.wells.size(), oneRank.wells.size());
    for (std::size_t i = 0; i < oneRank.wells.size(); ++i) expectSameWell(mine.wells[i], oneRank.wells[i]);
    // Every rank's hydrocarbon volume 2 (r + 1) at 3e7 Pa: the field pressure is 3e7 at any count.
    EXPECT_DOUBLE_EQ(mine.fieldPressure, 3e7);
    ASSERT_EQ(mine.groups.size(), 3u);
    EXPECT_FALSE(mine.groups[1].has_value());
    for (int g : {0, 2}) {
        ASSERT_TRUE(mine.groups[g].has_value());
        EXPECT_EQ(mine.groups[g]->producedOilRate, n * (g + 1.0));
        EXPECT_EQ(mine.groups[g]->injectedGas, 10.0 * n * (n + 1) / 2);
        EXPECT_EQ(mine.groups[g]->producedWater, 0.0);
    }
    // Without hydrocarbons the pore-volume weighted pressure.
    zan::TableRow dry;
    zan::wholeTableRow(dry, zan::FieldPressureSums{0.0, 0.0, 4.0, 4.0 * 2e7}, order);
    EXPECT_DOUBLE_EQ(dry.fieldPressure, 2e7);
    EXPECT_TRUE(dry.wells.empty());
}

namespace {

// A restart buffer as the records writers append it, for the cells `cells` (whole active indices, in
// the buffer's order) and the wells `held` of {P: cells 0 and R, I: the last cell, Q: cell 1}, each
// perforated cell written by `index` (its position in the buffer's cells), and the aquifer
// connections on its first `owned` cells.
struct LineWell {
    std::string name;
    std::vector<std::int32_t> cells;
};

std::vector<LineWell> lineWells(int cells) {
    const int ranks = par::rankCount();  // P's two cells on rank 0
    return {{"P", {0, ranks}}, {"I", {cells - 1}}, {"Q", {1}}};
}

// The analytic aquifers' connections of the line, (aquifer, whole cell) in the one-rank order: cell 3
// has two connections to aquifer 0, told apart by their values.
constexpr std::pair<std::int32_t, std::int32_t> kLineAquifers[] = {{0, 1}, {0, 3}, {0, 3}, {1, 0}, {1, 2}};

zan::RestartBuffer lineRestart(const std::vector<std::int32_t>& cells, const std::vector<std::string>& held,
                               int wholeCells, std::size_t owned = SIZE_MAX) {
    const auto index = [&](std::int32_t c) {
        for (std::size_t k = 0; k < cells.size(); ++k)
            if (cells[k] == c) return static_cast<double>(k);
        return -1.0;
    };
    zan::RestartBuffer b;
    zan::appendRestartText(b, "case.title", "line");
    zan::appendRestartDoubles(b, "sim.t", {86400.0});
    std::vector<double> rsRef, x;
    std::vector<std::uint8_t> state;
    struct Turn {  // an element without padding, so that its bytes are all written
        double a, b;
        std::int32_t c, d;
    };
    std::vector<Turn> hyst;
    for (std::int32_t c : cells) {
        x.insert(x.end(), {2e7 + c, 0.1 * c});
        state.push_back(static_cast<std::uint8_t>(c % 3));
        hyst.push_back({0.5 + c, -1.0 * c, c * 7, -c});
        rsRef.push_back(100.0 + c);
    }
    zan::appendRestartDoubles(b, "sim.rsRef", rsRef);
    zan::appendRestartInts(b, "model.N", {2});
    zan::appendRestartInts(b, "model.cells", {static_cast<std::int64_t>(cells.size())});
    zan::appendRestartDoubles(b, "model.x", x);
    zan::appendRestartRecord(b, "model.state", zan::kRestartBytes, state.data(), state.size());
    zan::appendRestartDoubles(b, "fluid.cache", {});
    zan::appendRestartElements(b, "model.hyst", hyst);
    std::string names;
    std::vector<LineWell> wells;
    for (const LineWell& w : lineWells(wholeCells))
        if (std::find(held.begin(), held.end(), w.name) != held.end()) {
            names += w.name + "\n";
            wells.push_back(w);
        }
    zan::appendRestartText(b, "wells.names", names);
    for (std::size_t i = 0; i < wells.size(); ++i) {
        const std::string at = "well." + std::to_string(i) + ".";
        zan::appendRestartDoubles(b, at + "state", {1.0, double(wells[i].name[0]), 3e7});
        zan::appendRestartDoubles(b, at + "qComp", {});
        std::vector<double> perfs;
        for (std::int32_t c : wells[i].cells) perfs.insert(perfs.end(), {index(c), 1e3 * c});
        zan::appendRestartDoubles(b, at + "perfs", perfs);
    }
    // The well rules' records, each well's on the rank that holds it, by well name as the rules
    // write them from their maps.
    std::map<std::string, std::string> settings;
    std::map<std::string, std::vector<double>> tests;
    for (const LineWell& w : wells) {
        settings[w.name] = "settings of " + w.name;
        tests[w.name] = {double(w.name[0])};
    }
    std::string shutKeys;
    for (const auto& [name, text] : settings) shutKeys += name + "\n" + text + "\n";
    zan::appendRestartText(b, "sim.ruleShutKeys", shutKeys);
    zan::appendRestartMap(b, "sim.ruleTests", tests);
    zan::appendRestartText(b, "act.firings", "");
    // The connections on this buffer's own cells (the first `owned`), as a model writes them: none
    // without connections.
    struct Connection {
        std::int32_t cell, aquifer;
        double values[9];
    };
    std::vector<Connection> connections;
    for (std::size_t n = 0; n < std::size(kLineAquifers); ++n) {
        const auto [aquifer, c] = kLineAquifers[n];
        const double k = index(c);
        if (k < 0.0 || k >= static_cast<double>(std::min(owned, cells.size()))) continue;
        Connection a{static_cast<std::int32_t>(k), aquifer, {}};
        for (int v = 0; v < 9; ++v) a.values[v] = 1e5 * c + 10.0 * static_cast<double>(n) + v;
        connections.push_back(a);
    }
    if (!connections.empty()) {
        zan::appendRestartElements(b, "model.aquifer", connections);
        zan::appendRestartDoubles(b, "model.aqTime", {86400.0 * 3});
    }
    return b;
}

}  // namespace

TEST(RankRestart, EveryRanksRecordsMakeTheOneRankRecordsAndBack) {
    for (int cells : {5, 13}) {
        SCOPED_TRACE(cells);
        par::RankDomain d = lineDomain(cells);
        for (const LineWell& w : lineWells(cells))
            if (w.cells[0] % d.ranks == d.rank) d.wells.push_back(w.name);
        std::vector<std::int32_t> all;
        for (int c = 0; c < cells; ++c) all.push_back(c);
        const zan::RestartBuffer oneRank = lineRestart(all, {"P", "I", "Q"}, cells);
        // This rank's wells in the case's order, as a rank's model holds them.
        std::vector<std::string> held;
        for (const char* name : {"P", "I", "Q"})
            if (std::find(d.wells.begin(), d.wells.end(), name) != d.wells.end()) held.push_back(name);
        const zan::RestartBuffer mine =
            lineRestart(d.localToWhole, held, cells, static_cast<std::size_t>(d.owned));

        const zan::RestartBuffer whole = zan::wholeRestartBuffer(mine, d, {"P", "I", "Q"});
        EXPECT_TRUE(whole == (d.rank == 0 ? oneRank : zan::RestartBuffer{}))
            << "the gathered records differ on rank " << d.rank;
        const zan::RestartBuffer back =
            zan::rankRestartBuffer(d.rank == 0 ? oneRank : zan::RestartBuffer{}, d);
        EXPECT_TRUE(back == mine) << "the handed-out records differ on rank " << d.rank;
    }
}

TEST(RankRestart, EveryRankRefusesRecordsItCannotTurn) {
    par::RankDomain d = lineDomain(6);
    std::vector<std::string> held;
    for (const LineWell& w : lineWells(6))
        if (w.cells[0] % d.ranks == d.rank) held.push_back(w.name);
    d.wells = held;
    zan::RestartBuffer mine = lineRestart(d.localToWhole, held, 6);
    // The last rank's unknowns lack one value: not a whole number per cell.
    if (d.rank == d.ranks - 1) {
        zan::RestartBuffer cut;
        zan::appendRestartDoubles(cut, "model.x", std::vector<double>(2 * d.localToWhole.size() - 1, 0.0));
        mine = cut;
    }
    try {
        zan::wholeRestartBuffer(mine, d, {});
        ADD_FAILURE() << "accepted on rank " << d.rank;
    } catch (const std::runtime_error& e) {
        EXPECT_NE(std::string(e.what()).find("restart records over ranks"), std::string::npos) << e.what();
    }
    // A buffer cut off inside a record, on rank 0 only.
    zan::RestartBuffer broken = lineRestart({0, 1, 2, 3, 4, 5}, {"P", "I", "Q"}, 6);
    broken.resize(broken.size() - 3);
    EXPECT_THROW(zan::rankRestartBuffer(d.rank == 0 ? broken : zan::RestartBuffer{}, d), std::runtime_error);
}

namespace {

std::string wholeFileText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// The output of three reports of the 12-cell fixture, written by `session` from arrays of `cells`
// (whole active indices, own cells first) and the wells perforating them.
void writeFixtureRun(zan::OutputSession& session, const std::string& prefix, const zan::CaseSpec& spec,
                     const zan::Grid& grid, const std::vector<zan::CellStatic>& cellRecords,
                     const std::vector<std::int32_t>& cells) {
    session.openSummary(prefix, spec, zan::TableOptions{}, true, grid, cellRecords);
    const auto index = [&](std::int32_t c) {
        for (std::size_t k = 0; k < cells.size(); ++k)
            if (cells[k] == c) return static_cast<std::int32_t>(k);
        return std::int32_t(-1);
    };
    // P1 on cells 0 and R (rank 0's), I1 on the last cell, each held where its cells are.
    std::vector<zan::Well> wells;
    for (auto [name, first, second] : {std::tuple{"P1", 0, par::rankCount()}, std::tuple{"I1", 11, 11}}) {
        if (index(first) < 0 || index(first) >= static_cast<std::int32_t>(cells.size())) continue;
        if (session.domain && first % session.domain->ranks != session.domain->rank) continue;
        zan::Well w;
        w.name = name;
        w.injector = name[0] == 'I';
        for (std::int32_t c : {first, second}) {
            zan::Perforation p;
            p.cell = index(c);
            w.perforations.push_back(p);
        }
        wells.push_back(w);
    }
    session.trackWells(wells, grid, spec.units);
    for (int d = 0; d < 3; ++d) {
        zan::TableRow row;
        row.time = d * zan::kSecondsPerDay;
        row.fieldPressure = (100.0 + d) * 1e5;
        row.componentNames = {"OIL", "WATER"};
        row.componentMasses = {1.0 + d, 2.0};
        session.writeSummaryRow(row, row.time);
        session.writeSideTables(row);
        std::vector<zan::ReportArray> arrays(2);
        arrays[0] = {"PRESSURE", "BARSA", {}};
        arrays[1] = {"SWAT", "", {}};
        for (std::int32_t c : cells) {
            arrays[0].values.push_back(100.0 + d + 0.5 * c);
            arrays[1].values.push_back(0.01 * c + 0.1 * d);
        }
        session.writeSresStep(row.time, grid, arrays);
    }
    session.close();
}

// Every dataset of an HDF5 file by path, as the bytes of its native type (variable-length texts as
// their characters): two results files hold the same data when these are equal, whatever order and
// layout their writer thread gave the blocks.
std::map<std::string, std::string> datasetBytes(const std::string& path) {
    std::map<std::string, std::string> out;
    const hid_t file = H5Fopen(path.c_str(), H5F_ACC_RDONLY, H5P_DEFAULT);
    if (file < 0) return out;
    std::vector<std::string> names;
    H5Lvisit(
        file, H5_INDEX_NAME, H5_ITER_INC,
        [](hid_t, const char* name, const H5L_info_t*, void* data) -> herr_t {
            static_cast<std::vector<std::string>*>(data)->push_back(name);
            return 0;
        },
        &names);
    for (const std::string& name : names) {
        const hid_t object = H5Oopen(file, name.c_str(), H5P_DEFAULT);
        if (object < 0) continue;
        if (H5Iget_type(object) == H5I_DATASET) {
            const hid_t fileType = H5Dget_type(object);
            const hid_t type = H5Tget_native_type(fileType, H5T_DIR_ASCEND);
            const hid_t space = H5Dget_space(object);
            const auto points = static_cast<std::size_t>(H5Sget_simple_extent_npoints(space));
            std::string bytes;
            if (H5Tget_class(fileType) == H5T_STRING && H5Tis_variable_str(fileType) > 0) {
                std::vector<char*> texts(points, nullptr);
                H5Dread(object, type, H5S_ALL, H5S_ALL, H5P_DEFAULT, texts.data());
                for (char* t : texts) bytes += std::string(t ? t : "") + '\0';
                H5Dvlen_reclaim(type, space, H5P_DEFAULT, texts.data());
            } else {
                bytes.resize(points * H5Tget_size(type));
                H5Dread(object, type, H5S_ALL, H5S_ALL, H5P_DEFAULT, bytes.data());
            }
            out[name] = bytes;
            H5Sclose(space);
            H5Tclose(type);
            H5Tclose(fileType);
        } else {
            out[name] = "(group)";
        }
        H5Oclose(object);
    }
    H5Fclose(file);
    return out;
}

}  // namespace

TEST(OutputSessionOverRanks, RankZeroWritesTheFilesOfARunOfOneRank) {
    zan::modeltest::ModelFixture<2> f;
    f.spec.units = zan::unitSystemOfKind(zan::UnitSystem::SI);
    ASSERT_EQ(f.grid.activeCount(), 12);
    std::string folder;
    if (par::rank() == 0) {
        std::string pattern = (std::filesystem::temp_directory_path() / "zan-output-ranks-XXXXXX").string();
        // A failed mkdtemp still reaches the broadcast (as an empty name), so no rank waits for it.
        if (mkdtemp(pattern.data()) != nullptr) folder = pattern;
    }
    folder = par::broadcastText(folder);
    ASSERT_FALSE(folder.empty()) << "no temporary folder could be made";
    std::vector<std::int32_t> all;
    for (int c = 0; c < 12; ++c) all.push_back(c);
    if (par::rank() == 0) {
        zan::OutputSession one;
        writeFixtureRun(one, folder + "/one", f.spec, f.grid, f.cells, all);
    }
    par::RankDomain d = lineDomain(12);
    d.wholeGrid = d.rank == 0 ? &f.grid : nullptr;
    d.wholeCells = d.rank == 0 ? &f.cells : nullptr;
    zan::OutputSession ranks;
    ranks.domain = &d;
    writeFixtureRun(ranks, folder + "/ranks", f.spec, f.grid, f.cells, d.localToWhole);
    EXPECT_EQ(ranks.resultsOpen(), true);
    EXPECT_EQ(ranks.sresOpen, d.rank == 0);
    if (d.rank == 0) {
        for (const char* file : {"_summary.csv", "_masses.csv", "_wellcomp.csv"}) {
            const std::string a = wholeFileText(folder + "/one" + file),
                              b = wholeFileText(folder + "/ranks" + file);
            EXPECT_FALSE(a.empty()) << file;
            EXPECT_TRUE(a == b) << file << " differs";
        }
        const std::map<std::string, std::string> one = datasetBytes(folder + "/one.sres.h5");
        const std::map<std::string, std::string> ranksFile = datasetBytes(folder + "/ranks.sres.h5");
        EXPECT_GT(one.size(), 10u);
        for (const auto& [name, bytes] : one) {
            const auto other = ranksFile.find(name);
            if (other == ranksFile.end())
                ADD_FAILURE() << name << " is missing";
            else
                EXPECT_TRUE(other->second == bytes) << name << " differs";
        }
        EXPECT_EQ(one.size(), ranksFile.size());
        EXPECT_EQ(ranks.trackedWells, (std::set<std::string>{"I1", "P1"}));
    } else {
        // The other ranks write nothing.
        EXPECT_TRUE(ranks.trackedWells.empty());
    }
    par::sumOverRanks(0.0);  // rank 0 compares before the folder goes
    if (d.rank == 0 && !testing::Test::HasFailure()) std::filesystem::remove_all(folder);
}

// The pressure change a large model's step control holds at, the change exceeded in 3 % of the pore
// volume, over the cells each rank owns (dealt out by c % R): the value of one process holding every
// cell, to the bit, at any rank count.
TEST(StepChangeOverRanks, TheShareOfThePoreVolumeIsTheSameOnAnyRankCount) {
    const int ranks = par::rankCount();
    const int me = par::rank();
    std::vector<std::pair<double, double>> whole, mine;
    std::uint64_t state = 777;
    for (int c = 0; c < 30011; ++c) {
        state = state * 6364136223846793005ULL + 1442695040888963407ULL;
        const double u = static_cast<double>(state >> 11) / 9007199254740992.0;
        const std::pair<double, double> cell{c % 13 == 0 ? 120.0 : 400.0 * u * u, 0.5 + (c % 17) * 0.25};
        whole.push_back(cell);
        if (c % ranks == me) mine.push_back(cell);
    }
    const double alone = zan::simloop::valueExceededInFraction(whole, 0.03);
    const double overRanks = zan::simloop::valueExceededInFraction(
        mine, 0.03, [](std::int64_t v) { return par::sumOverRanks(v); },
        [](double v) { return par::maxOverRanks(v); });
    EXPECT_EQ(overRanks, alone) << "rank " << me << " of " << ranks;
    EXPECT_GT(alone, 0.0);
    EXPECT_LT(alone, 400.0);
}
