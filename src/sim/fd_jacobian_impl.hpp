#pragma once
// The typed side of the finite-difference Jacobian check and the driver member that runs it and
// ends the program.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "model/model.hpp"
#include "sim/fd_jacobian.hpp"
#include "sim/simulator.hpp"
#include "solvers/block_system.hpp"

namespace zan {

template <int N>
FdJacobianReport compareJacobian(Model<N>& model, double dt, std::int32_t cells, bool unfrozen,
                                 double stepFactor) {
    BlockPattern<N> reference;
    BlockPattern<N> perturbed;
    model.buildPattern(reference);
    model.buildPattern(perturbed);
    FdJacobianAssembly assembly;
    assembly.variables = N;
    assembly.assembleReference = [&](std::vector<double>& residual) {
        model.assemble(dt, reference, residual);
    };
    assembly.assemblePerturbed = [&](std::vector<double>& residual) {
        model.assemble(dt, perturbed, residual);
    };
    assembly.rowPtr = &reference.rowPtr;
    assembly.colIdx = &reference.colIdx;
    assembly.values = &reference.values;
    return compareJacobian(model, assembly, cells, unfrozen, stepFactor);
}

template <int N>
void Simulator<N>::checkJacobian(double dt, std::int32_t cells) {
    const DiagnosticSwitches& d = developer.diagnostics;
    const FdJacobianReport report =
        compareJacobian<N>(*model, dt, cells, d.fdJacobianUnfrozen, d.fdJacobianStep);
    std::fputs(formatFdJacobianReport(report).c_str(), stdout);
    std::fflush(stdout);
    std::exit(report.pass() ? 0 : 3);
}

}  // namespace zan
