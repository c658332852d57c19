#pragma once
// The coupling of the flow to the linear-elastic rock of a *GEOMECH case: the mechanics set up before
// the first step (with the undrained start under a top load), the pore-volume law A + B p of every
// cell from the strain and pressure of the last pass, and the time step wrapped in the one-way, loose
// or iterative fixed-stress coupling.
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "sim/run_stats.hpp"

namespace zan {

class ModelBase;
class ReportArrayList;
namespace geomech {
struct GeomechSolver;
struct GeomechSpec;
}  // namespace geomech

// The flow side of a coupled step: one Newton solve of a step of length dt, and the return to the
// saved time level before the coupling repeats a pass.
struct CoupledFlow {
    std::function<bool(double)> newton;
    std::function<void()> restoreTimeLevel;
};

class GeomechanicsCoupling {
  public:
    GeomechanicsCoupling();
    ~GeomechanicsCoupling();
    GeomechanicsCoupling(const GeomechanicsCoupling&) = delete;
    GeomechanicsCoupling& operator=(const GeomechanicsCoupling&) = delete;

    // Sets the mechanics up over the model's cells and pressures and prints the coupling mode; with
    // a two-way coupling the pore-volume law replaces the rock compressibility and the starting
    // masses of `stats` follow it. Nothing without *GEOMECH or when already set up (a resumed run).
    void printGeomechBanner(ModelBase& model, const geomech::GeomechSpec& spec, RunStats& stats);
    // One time step of length dt: the Newton solve of `flow`, wrapped in the coupling when active.
    bool step(ModelBase& model, const geomech::GeomechSpec& spec, const CoupledFlow& flow, double dt,
              std::int32_t verbose);
    // Pore-volume terms A and B of every cell from the strain and pressure of the last coupling.
    void fixedStressTerms(ModelBase& model, const std::vector<double>& strain,
                          const std::vector<double>& pressure);
    // The mechanics' per-cell arrays of the last solve; nothing when not active.
    void addReportArrays(ReportArrayList& list) const;

    // The rock model, whether it is set up, the reference pressures, the strain the flow has taken
    // up, and the counters: mechanics solves, steps accepted at the iteration limit, passes of the
    // last step.
    std::unique_ptr<geomech::GeomechSolver> geomech;
    bool geomechActive = false;
    std::vector<double> geomechRefPressure;
    std::vector<double> geomechStrain;
    std::uint32_t mechSolves = 0;
    std::uint32_t fsLimitSteps = 0;
    std::int32_t fsIterations = 0;
};

}  // namespace zan
