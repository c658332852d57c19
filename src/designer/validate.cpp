// Consistency rules of a designer model, each with the section that the user fixes it in.
#include "designer/builder_model.hpp"
#include "designer/statements.hpp"

namespace studio {

namespace {

std::string num(double v) {
    return shortestNumberText(v);
}

}  // namespace

std::vector<BuilderModel::Issue> BuilderModel::validate() const {
    std::vector<Issue> issues;
    auto add = [&](int section, std::string message) { issues.push_back({section, 2, std::move(message)}); };
    const std::pair<const char*, const std::vector<double>*> sizes[] = {
        {"DI", &grid.di}, {"DJ", &grid.dj}, {"DK", &grid.dk}};
    const int counts[] = {grid.nx, grid.ny, grid.nz};
    for (int a = 0; a < 3; ++a)
        if (static_cast<long long>(sizes[a].second->size()) != counts[a])
            add(1, std::string("*") + sizes[a].first + " holds " + std::to_string(sizes[a].second->size()) +
                       " cell sizes for " + std::to_string(counts[a]) + " cells");
    if (isCubicEos() && !fluid.bin.empty()) {
        const std::size_t n = fluid.comps.size(), need = n * (n - (n > 0 ? 1 : 0)) / 2;
        if (fluid.bin.size() != need)
            add(2, "*BIN holds " + std::to_string(fluid.bin.size()) + " interaction coefficients; " +
                       std::to_string(n) + " components need " + std::to_string(need));
    }
    for (std::size_t r = 1; r < fluid.pvt.size(); ++r)
        if (!fluid.pvt[r].empty() && !fluid.pvt[r - 1].empty() && !(fluid.pvt[r][0] > fluid.pvt[r - 1][0]))
            add(2, "*PVT row " + std::to_string(r + 1) + ": pressure " + num(fluid.pvt[r][0]) +
                       " does not increase over the row before (" + num(fluid.pvt[r - 1][0]) + ")");
    for (std::size_t r = 0; r < rockFluid.sat.size(); ++r)
        if (rockFluid.sat[r].corey && rockFluid.sat[r].swc + rockFluid.sat[r].sorw >= 1)
            add(3, "saturation region " + std::to_string(r + 1) + ": swc + sorw is " +
                       num(rockFluid.sat[r].swc + rockFluid.sat[r].sorw) +
                       ", no mobile oil is left (must be below 1)");
    for (const Well& w : schedule.wells)
        for (const Perforation& p : w.perfs)
            if (p.i < 1 || p.i > grid.nx || p.j < 1 || p.j > grid.ny || p.k1 < 1 || p.k2 > grid.nz ||
                p.k2 < p.k1)
                add(6, "well " + w.name + ": perforation " + std::to_string(p.i) + " " + std::to_string(p.j) +
                           " " + std::to_string(p.k1) + ":" + std::to_string(p.k2) + " lies outside the " +
                           std::to_string(grid.nx) + " x " + std::to_string(grid.ny) + " x " +
                           std::to_string(grid.nz) + " grid");
    // A schedule in the forms needs something to simulate, as the simulator's reader does.
    if (raw[6].empty() && schedule.periods.empty())
        add(6, "the schedule has no period: nothing to simulate (add a period on the Schedule page)");
    if (raw[6].empty() && schedule.wells.empty())
        issues.push_back(
            {6, 1, "the model has no well: nothing is produced or injected (add one on the Wells page)"});
    for (std::size_t p = 0; p < schedule.periods.size(); ++p) {
        const double before = p == 0 ? 0.0 : schedule.periods[p - 1].tEnd;
        if (!(schedule.periods[p].tEnd > before))
            add(6, "period " + std::to_string(p + 1) + " ends at day " + num(schedule.periods[p].tEnd) +
                       ", not after " + (p == 0 ? std::string("the start") : "day " + num(before)));
    }
    return issues;
}

}  // namespace studio
