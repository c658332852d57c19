// The Jacobian check's trigger, perturbation factor and report text.
#include "sim/fd_jacobian.hpp"

#include <cstdio>
#include <cstdlib>

#include "core/platform.hpp"
#include "sim/simulator_options.hpp"

namespace zan {

FdJacobianTrigger parseFdJacobianTrigger(const char* text)
{
    FdJacobianTrigger t;
    if (!text) return t;
    t.set = true;
    int step = t.step;
    int iteration = t.iteration;
    int cells = t.cells;
    // Fields that are missing keep their defaults.
    std::sscanf(text, "%d,%d,%d", &step, &iteration, &cells);
    t.step = step;
    t.iteration = iteration;
    t.cells = cells;
    return t;
}

FdJacobianTrigger fdJacobianTrigger()
{
    const auto value = platform::environment("ZAN_FDJAC");
    return parseFdJacobianTrigger(value ? value->c_str() : nullptr);
}

double fdJacobianStepFactor()
{
    static const double factor = [] {
        const auto value = platform::environment("ZAN_FDJAC_H");
        return value ? leadingReal(*value) : 1.0;
    }();
    return factor;
}

std::string formatFdJacobianReport(const FdJacobianReport& r)
{
    std::string out;
    char line[512];
    std::snprintf(line, sizeof line,
                  "FDJAC %d cells x %d variables (%ld columns): max scaled error %.3e, %ld columns > 1e-5, "
                  "%ld one-sided (kink) entries%s -> %s\n",
                  r.sampledCells, r.variables, static_cast<long>(r.columns), r.maxError(),
                  static_cast<long>(r.failedColumns), static_cast<long>(r.oneSidedEntries),
                  r.upstreamFrozen ? ", upstream frozen" : "", r.pass() ? "PASS" : "FAIL");
    out += line;
    for (const FdJacobianEntry& e : r.worst) {
        std::snprintf(line, sizeof line,
                      "  err %.3e  column cell %d var %d (x %.6g)  row cell %d eq %d  AD %.8e  FD %.8e (fwd %.8e bwd "
                      "%.8e)\n",
                      e.error, e.columnCell, e.columnVariable, e.value, e.rowCell, e.rowEquation, e.assembled,
                      e.central, e.forward, e.backward);
        out += line;
    }
    return out;
}

}  // namespace zan
