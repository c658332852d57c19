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
        {"DI", &di}, {"DJ", &dj}, {"DK", &dk}};
    const int counts[] = {nx, ny, nz};
    for (int a = 0; a < 3; ++a)
        if (static_cast<long long>(sizes[a].second->size()) != counts[a])
            add(1, std::string("*") + sizes[a].first + " holds " + std::to_string(sizes[a].second->size()) +
                       " cell sizes for " + std::to_string(counts[a]) + " cells");
    if (isCubicEos() && !bin.empty()) {
        const std::size_t n = comps.size(), need = n * (n - (n > 0 ? 1 : 0)) / 2;
        if (bin.size() != need)
            add(2, "*BIN holds " + std::to_string(bin.size()) + " interaction coefficients; " +
                       std::to_string(n) + " components need " + std::to_string(need));
    }
    for (std::size_t r = 1; r < pvt.size(); ++r)
        if (!pvt[r].empty() && !pvt[r - 1].empty() && !(pvt[r][0] > pvt[r - 1][0]))
            add(2, "*PVT row " + std::to_string(r + 1) + ": pressure " + num(pvt[r][0]) +
                       " does not increase over the row before (" + num(pvt[r - 1][0]) + ")");
    for (std::size_t r = 0; r < sat.size(); ++r)
        if (sat[r].corey && sat[r].swc + sat[r].sorw >= 1)
            add(3, "saturation region " + std::to_string(r + 1) + ": swc + sorw is " +
                       num(sat[r].swc + sat[r].sorw) + ", no mobile oil is left (must be below 1)");
    for (const Well& w : wells)
        for (const Perforation& p : w.perfs)
            if (p.i < 1 || p.i > nx || p.j < 1 || p.j > ny || p.k1 < 1 || p.k2 > nz || p.k2 < p.k1)
                add(6, "well " + w.name + ": perforation " + std::to_string(p.i) + " " + std::to_string(p.j) +
                           " " + std::to_string(p.k1) + ":" + std::to_string(p.k2) + " lies outside the " +
                           std::to_string(nx) + " x " + std::to_string(ny) + " x " + std::to_string(nz) +
                           " grid");
    // A schedule in the forms needs something to simulate, as the simulator's reader does.
    if (raw[6].empty() && periods.empty())
        add(6, "the schedule has no period: nothing to simulate (add a period on the Schedule page)");
    if (raw[6].empty() && wells.empty())
        issues.push_back(
            {6, 1, "the model has no well: nothing is produced or injected (add one on the Wells page)"});
    for (std::size_t p = 0; p < periods.size(); ++p) {
        const double before = p == 0 ? 0.0 : periods[p - 1].tEnd;
        if (!(periods[p].tEnd > before))
            add(6, "period " + std::to_string(p + 1) + " ends at day " + num(periods[p].tEnd) +
                       ", not after " + (p == 0 ? std::string("the start") : "day " + num(before)));
    }
    return issues;
}

}  // namespace studio
