// The coupling of the flow to the geomechanics of a *GEOMECH case: set-up, pore-volume law and the
// coupled time step.
#include "sim/geomech_coupling.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "core/geomech_spec.hpp"
#include "geomech/geomech_solver.hpp"
#include "grid/cell_static.hpp"
#include "grid/grid.hpp"
#include "model/model_add_ons.hpp"
#include "model/model_base.hpp"
#include "output/report_arrays.hpp"

namespace zan {

namespace {

// The pressure (first unknown) of every cell of the current state.
std::vector<double> cellPressures(const ModelBase& m) {
    const std::size_t n = static_cast<std::size_t>(m.layout().n);
    const std::vector<double>& x = m.primaryVariables();
    std::vector<double> p(m.cells.size(), 0.0);
    for (std::size_t c = 0; c < p.size() && c * n < x.size(); ++c) p[c] = x[c * n];
    return p;
}

// The state the run starts from under a sudden top load is undrained: the fluid cannot leave the
// cells in no time, so its pressure rises and the rock settles only by what the fluid lets it.
// Each cell holds its fluid mass: alpha eps + s dp + phi0 c_f dp = 0 per bulk volume, with c_f
// the fluid's compressibility at the initial state; the fixed-stress iteration solves it with the
// mechanics. The mechanics results (the t = 0 report) become that undrained response; the flow
// takes the load up in its first step as before.
void undrainedStart(ModelBase& m, geomech::GeomechSolver& mech, const geomech::GeomechSpec& spec,
                    std::uint32_t& mechSolves) {
    const std::size_t n = m.cells.size();
    const std::size_t nu = static_cast<std::size_t>(m.layout().n);
    if (m.evaluatedCells() < n || m.primaryVariables().size() < n * nu) return;

    // c_f per cell from the fluid's mass per pore volume at a slightly higher pressure.
    const std::vector<double> x = m.primaryVariables();
    const std::vector<std::uint8_t> states = m.phaseStates();
    const std::vector<double> cache = m.saveFluidCache();
    std::vector<double> density(n), step(n), compressibility(n, 0.0);
    std::vector<double> raised = x;
    for (std::size_t c = 0; c < n; ++c) {
        density[c] = m.cellFluidDensity(c);
        step[c] = 1e-6 * std::max(1e5, std::fabs(x[c * nu]));
        raised[c * nu] += step[c];
    }
    m.setCellState(raised, states);
    m.updateCellProperties();
    for (std::size_t c = 0; c < n; ++c)
        if (density[c] > 0.0)
            compressibility[c] = std::max(0.0, (m.cellFluidDensity(c) - density[c]) / (step[c] * density[c]));
    m.setCellState(x, states);
    m.loadFluidCache(cache);
    m.updateCellProperties();

    const int limit = std::max(1, static_cast<int>(spec.couplingMaxIterations));
    std::vector<double> dp(n, 0.0);
    int iterations = 0;
    double change = 0.0;
    for (int i = 1; i <= limit; ++i) {
        change = 0.0;
        for (std::size_t c = 0; c < n; ++c) {
            const double r = m.cells[c].bulkToPore;
            const double alpha = mech.biot[c];
            const double l = alpha * alpha / mech.bulkModulus[c];
            const double storage = (r > 0.0 ? compressibility[c] / r : 0.0) + mech.grainStorage[c];
            const double next = (l * dp[c] - alpha * mech.volumetricStrain[c]) / (storage + l);
            change = std::max(change, r * l * std::fabs(next - dp[c]));
            dp[c] = next;
        }
        mech.solve(dp);
        ++mechSolves;
        iterations = i;
        if (change < spec.couplingTolerance) break;
    }
    std::printf(
        "  undrained start under the top load: %d fixed-stress iteration(s), pore-volume change %.3e, "
        "subsidence %.6g m\n",
        iterations, change, mech.surfaceSubsidence);
}

}  // namespace

GeomechanicsCoupling::GeomechanicsCoupling() = default;
GeomechanicsCoupling::~GeomechanicsCoupling() = default;

void GeomechanicsCoupling::fixedStressTerms(ModelBase& model, const std::vector<double>& strain,
                                            const std::vector<double>& pressure) {
    const geomech::GeomechSolver& g = *geomech;
    const std::size_t n = model.cells.size();
    GeomechanicsAddOn& terms = model.geomechanics();
    terms.gmA.assign(n, 1.0);
    terms.gmB.assign(n, 0.0);
    for (std::size_t c = 0; c < n; ++c) {
        const double r = model.cells[c].bulkToPore;
        const double alpha = g.biot[c];
        const double l = alpha * alpha / g.bulkModulus[c];
        const double s = g.grainStorage[c];
        terms.gmB[c] = (l + s) * r;
        terms.gmA[c] = 1.0 + r * (alpha * strain[c] - l * pressure[c] - s * geomechRefPressure[c]);
    }
}

void GeomechanicsCoupling::printGeomechBanner(ModelBase& model, const geomech::GeomechSpec& spec,
                                              RunStats& stats) {
    // A resumed run sets the mechanics up before reading its restart file.
    if (!spec.enabled || geomechActive) return;
    const std::size_t n = model.cells.size();
    std::vector<double> bulkToPore(n);
    std::vector<double> depth(n);
    for (std::size_t c = 0; c < n; ++c) {
        bulkToPore[c] = model.cells[c].bulkToPore;
        depth[c] = model.cells[c].depth;
    }
    geomechRefPressure = cellPressures(model);
    geomech = std::make_unique<geomech::GeomechSolver>();
    geomech->setup(spec, model.grid, bulkToPore, depth, geomechRefPressure);
    geomechStrain.assign(n, 0.0);
    geomechActive = true;

    const char* mode = spec.couplingMode == geomech::GeomechCoupling::Iterative ? "iterative fixed-stress"
                       : spec.couplingMode == geomech::GeomechCoupling::Loose
                           ? "loose (one fixed-stress pass per step)"
                           : "one-way (flow keeps the rock compressibility)";
    std::printf("%s, coupling %s\n", geomech->summary().c_str(), mode);
    if (spec.couplingMode != geomech::GeomechCoupling::OneWay) {
        if (std::any_of(model.cells.begin(), model.cells.end(),
                        [](const CellStatic& c) { return c.rockCompressibility != 0.0; }))
            std::printf(
                "  warning: *GEOMECH replaces the rock compressibility *CPOR by the poroelastic pore-volume "
                "law\n");
        fixedStressTerms(model, geomechStrain, geomechRefPressure);
        // The starting masses follow the pore-volume law that replaces the rock compressibility.
        model.updateCellProperties();
        stats.massStart = model.componentMasses();
    }
    // The response to the boundary loads alone; a top load's strain is left for the first step to
    // take up in the pore volumes.
    geomech->solve(std::vector<double>(n, 0.0));
    ++mechSolves;
    if (spec.topLoad == 0.0)
        geomechStrain = geomech->volumetricStrain;
    else if (spec.couplingMode != geomech::GeomechCoupling::OneWay)
        undrainedStart(model, *geomech, spec, mechSolves);
}

bool GeomechanicsCoupling::step(ModelBase& model, const geomech::GeomechSpec& spec, const CoupledFlow& flow,
                                double dt, std::int32_t verbose) {
    if (!geomechActive) return flow.newton(dt);
    const std::size_t n = model.cells.size();
    auto pressureChange = [&](const std::vector<double>& p) {
        std::vector<double> dp(n);
        for (std::size_t c = 0; c < n; ++c) dp[c] = p[c] - geomechRefPressure[c];
        return dp;
    };

    if (spec.couplingMode == geomech::GeomechCoupling::OneWay) {
        const bool ok = flow.newton(dt);
        if (ok) {
            geomech->solve(pressureChange(cellPressures(model)));
            ++mechSolves;
            fsIterations = 1;
        }
        return ok;
    }

    const bool iterated = spec.couplingMode == geomech::GeomechCoupling::Iterative;
    const int limit = iterated ? std::max(1, static_cast<int>(spec.couplingMaxIterations)) : 1;
    std::vector<double> strain = geomechStrain;
    std::vector<double> pressure = cellPressures(model);
    for (int i = 1;; ++i) {
        fixedStressTerms(model, strain, pressure);
        if (!flow.newton(dt)) return false;
        const std::vector<double> p = cellPressures(model);
        geomech->solve(pressureChange(p));
        ++mechSolves;
        const std::vector<double>& strainNew = geomech->volumetricStrain;
        double mismatch = 0.0;
        for (std::size_t c = 0; c < n; ++c) {
            const double alpha = geomech->biot[c];
            const double l = alpha * alpha / geomech->bulkModulus[c];
            mismatch =
                std::max(mismatch, model.cells[c].bulkToPore * std::fabs(alpha * (strainNew[c] - strain[c]) -
                                                                         l * (p[c] - pressure[c])));
        }
        if (verbose > 1)
            std::printf("    fixed-stress iteration %d: pore-volume mismatch %.3e\n", i, mismatch);
        strain = strainNew;
        pressure = p;
        fsIterations = i;
        if (mismatch < spec.couplingTolerance) break;
        if (i >= limit) {
            if (iterated) ++fsLimitSteps;
            break;
        }
        flow.restoreTimeLevel();
    }
    geomechStrain = geomech->volumetricStrain;
    return true;
}

void GeomechanicsCoupling::addReportArrays(ReportArrayList& list) const {
    if (geomechActive) geomech->addReportArrays(list);
}

}  // namespace zan
