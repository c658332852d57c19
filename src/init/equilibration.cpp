// Black-oil equilibration driver: splits the active cells by *EQLTYPE, equilibrates each region with
// its own reference data and gathers the cells into one profile; *USER_INPUT states pass through.
#include "init/equilibration.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

#include "core/case_spec.hpp"
#include "core/team_arrays.hpp"
#include "grid/cell_static.hpp"
#include "grid/grid.hpp"
#include "init/case_cells.hpp"
#include "init/hydrostatic_tables.hpp"
#include "init/initial_saturations.hpp"

namespace zan {

namespace {

// A user array's value at position `at` (caseCell) for global cell g; a missing value fails naming
// the keyword and the block.
double userValue(const std::vector<double>& values, std::size_t at, std::size_t g, const char* keyword) {
    if (at >= values.size())
        throw std::runtime_error(std::string("*USER_INPUT: ") + keyword + " has no value for block " +
                                 std::to_string(g + 1));
    return values[at];
}

}  // namespace

InitSpec regionRecord(const InitSpec& own, const InitSpec& r) {
    InitSpec copy = own;
    copy.regions.clear();  // the region call reads only the record itself
    copy.refPressure = r.refPressure;
    copy.refDepth = r.refDepth;
    copy.wocDepth = r.wocDepth;
    copy.gocDepth = r.gocDepth;
    copy.datumPhase = r.datumPhase;
    copy.rsAtContact = r.rsAtContact;
    copy.rvAtContact = r.rvAtContact;
    copy.rsvd = r.rsvd;
    copy.pbvd = r.pbvd;
    copy.rvvd = r.rvvd;
    return copy;
}

void EquilProfile::resize(std::size_t cells) {
    // Fresh pages of a large grid's arrays are mapped on the team.
    fillOnFreshPages(state, 3 * cells, 0.0);
    for (std::vector<double>* v : {&sw, &so, &sg, &pressure, &rs, &rv}) fillOnFreshPages(*v, cells, 0.0);
}

void EquilProfile::copyCell(const EquilProfile& from, std::size_t a) {
    for (std::size_t k = 0; k < 3; ++k) state[3 * a + k] = from.state[3 * a + k];
    sw[a] = from.sw[a];
    so[a] = from.so[a];
    sg[a] = from.sg[a];
    pressure[a] = from.pressure[a];
    rs[a] = from.rs[a];
    rv[a] = from.rv[a];
    if (from.endPoints.empty()) return;
    if (endPoints.size() != sw.size()) endPoints.resize(sw.size());
    endPoints[a] = from.endPoints.at(a);
}

EquilProfile userInputProfile(const CaseSpec& caseSpec, const Grid& grid,
                              const std::vector<CellStatic>& cells, bool gas) {
    const InitSpec& init = caseSpec.init;
    if (init.pressure.empty() || init.sw.empty()) throw std::runtime_error("*USER_INPUT needs *PRES and *SW");
    const std::size_t n = grid.activeCells.size();
    EquilProfile out;
    out.resize(n);
    for (std::size_t a = 0; a < n; ++a) {
        const std::size_t g = static_cast<std::size_t>(grid.activeCells[a]);
        const std::size_t at = caseCell(caseSpec.grid, grid, a);
        const double p = userValue(init.pressure, at, g, "*PRES");
        // A cell the arrays leave at 0 (a cell inactive where a restart state came from) has no state.
        if (!(p > 0.0))
            throw std::runtime_error("*USER_INPUT: *PRES of active block " + std::to_string(g + 1) +
                                     " is not above zero");
        const double sw = userValue(init.sw, at, g, "*SW");
        const double so = init.so.empty() ? 1.0 - sw : userValue(init.so, at, g, "*SO");
        // Written as the valid ranges so that a NaN entry is refused too.
        if (!(sw >= 0.0 && sw <= 1.0 && so >= 0.0 && sw + so <= 1.000000001))
            throw std::runtime_error("*USER_INPUT: invalid saturations in block " + std::to_string(g + 1));
        if (!gas) {
            if (std::fabs(sw + so - 1.0) > 1e-9)
                throw std::runtime_error("*USER_INPUT: S_w + S_o must be 1 in an oil-water model");
            // Pressure and water saturation are the whole state; the fluid tables are not read.
            out.setCell(a, {p, 0.0, 0.0}, p, sw, so, 0.0, 0.0, 0.0);
            continue;
        }
        const double sg = init.sg.empty() ? std::max(0.0, 1.0 - sw - so) : userValue(init.sg, at, g, "*SG");

        const std::int32_t region = cells.at(a).pvtRegion;
        const PvtRegion& pvt = caseSpec.fluid.pvtRegions.at(static_cast<std::size_t>(region));
        checkEquilibrationPvt(pvt, gas, region);
        const bool wetGas = !pvt.wetGas.pressure.empty();
        double rs = 0.0, rv = 0.0;
        if (!init.rs.empty()) {
            // Oil next to free gas is saturated; undersaturated oil keeps its given ratio.
            rs = sg > 0.0 ? saturatedRs(pvt, p)
                          : std::min(userValue(init.rs, at, g, "*RS"), saturatedRs(pvt, p));
        } else {
            const double pb = init.bubblePoint.empty() ? -1.0 : userValue(init.bubblePoint, at, g, "*PB");
            rs = (sg > 0.0 || pb < 0.0) ? saturatedRs(pvt, p) : saturatedRs(pvt, std::min(pb, p));
        }
        if (wetGas && sg > 0.0)
            rv = init.rv.empty() || so > 0.0
                     ? saturatedRv(pvt, p)
                     : std::min(userValue(init.rv, at, g, "*RV"), saturatedRv(pvt, p));

        const std::array<double, 3> state = overallState(pvt, gas, wetGas, p, sw, so, sg, rs, rv);
        out.setCell(a, state, p, sw, so, sg, rs, rv);
    }
    return out;
}

EquilProfile equilibrate(const CaseSpec& caseSpec, const Grid& grid, const std::vector<CellStatic>& cells,
                         bool gas, const std::vector<EndPoints>* endPoints) {
    if (caseSpec.init.method == InitMethod::UserInput) return userInputProfile(caseSpec, grid, cells, gas);

    // The grid description holds *EQLTYPE minus 1; the region number here is the deck's value.
    const std::vector<std::int32_t>& eqlType = caseSpec.grid.equilRegion;
    if (eqlType.empty()) {
        // Without *EQLTYPE every cell takes the case's own record: *EQUILREG data alone would
        // otherwise start the run from a datum pressure of 0.
        if (!caseSpec.init.regions.empty() && !(caseSpec.init.refPressure > 0.0))
            throw std::runtime_error(
                "*EQUILREG data without *EQLTYPE: every cell takes the case's own equilibration record, "
                "which has no *REFPRES (give *EQLTYPE, or the data before the first *EQUILREG)");
        return equilibrateRegion(caseSpec, grid, cells, gas, endPoints, nullptr, nullptr, 0);
    }

    const std::size_t n = grid.activeCells.size();
    const std::int64_t regionCount = static_cast<std::int64_t>(caseSpec.init.regions.size());
    std::vector<std::int64_t> regionOf(n);
    std::vector<std::int64_t> used;
    for (std::size_t a = 0; a < n; ++a) {
        regionOf[a] = static_cast<std::int64_t>(eqlType.at(caseCell(caseSpec.grid, grid, a))) + 1;
        if (regionOf[a] >= kOwnEquilibrationRegion && regionOf[a] <= regionCount) used.push_back(regionOf[a]);
    }
    // Regions without cells are skipped; the others run in increasing region number.
    std::sort(used.begin(), used.end());
    used.erase(std::unique(used.begin(), used.end()), used.end());

    EquilProfile out;
    out.resize(n);
    std::vector<std::uint8_t> covered(n, 0);
    for (const std::int64_t j : used) {
        std::vector<std::uint8_t> mask(n, 0);
        std::size_t first = n;
        for (std::size_t a = 0; a < n; ++a) {
            if (regionOf[a] != j) continue;
            mask[a] = 1;
            first = std::min(first, a);
        }
        const std::int32_t pvtRegion = cells.at(first).pvtRegion;
        EquilProfile part;
        if (j == kOwnEquilibrationRegion) {
            part = equilibrateRegion(caseSpec, grid, cells, gas, endPoints, &caseSpec.init, &mask, pvtRegion);
        } else {
            const InitSpec record =
                regionRecord(caseSpec.init, caseSpec.init.regions[static_cast<std::size_t>(j - 1)]);
            part = equilibrateRegion(caseSpec, grid, cells, gas, endPoints, &record, &mask, pvtRegion);
        }
        for (std::size_t a = 0; a < n; ++a) {
            if (mask[a] == 0) continue;
            out.copyCell(part, a);
            covered[a] = 1;
        }
    }

    for (std::size_t a = 0; a < n; ++a) {
        if (covered[a] != 0) continue;
        throw std::runtime_error("*EQLTYPE: cell " + std::to_string(grid.activeCells[a] + 1) +
                                 " refers to an equilibration region without data (*EQUILREG)");
    }
    return out;
}

}  // namespace zan
