#pragma once
// The typed side of the finite-difference Jacobian check and the driver member that runs it and
// ends the program.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <limits>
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
    // The first component's mass fraction, 1 minus the sum of the others (summed in the order the
    // fluid sums them), bounds a step up of every other one. Below 0 the fluids carry a component's
    // amount on as a trial's extension, so a fraction's own 0 bounds no step. A fraction's step moves
    // the amount of every present phase.
    assembly.room = [&model](std::size_t at) {
        constexpr double kFree = std::numeric_limits<double>::infinity();
        const std::size_t cell = at / N;
        const int v = static_cast<int>(at % N);
        const std::vector<std::uint8_t>& states = model.phaseStates();
        const std::uint8_t s = cell < states.size() ? states[cell] : 0;
        if (v == 0 || model.fluid->variableKind(s, v) != kVariableMassFraction)
            return FdJacobianRoom{kFree, kFree, kFree};
        const double* xc = model.primaryVariables().data() + cell * N;
        double rest = 0.0;
        for (int u = 1; u < N; ++u)
            if (model.fluid->variableKind(s, u) == kVariableMassFraction) rest += xc[u];
        double trace = kFree;
        if (cell < model.props.size()) {
            const auto& r = model.props[cell];
            for (std::size_t j = 0; j < 3; ++j)
                if (r.phaseProps.present[j] && r.saturation[j].value > 0.0)
                    trace = std::min(trace, r.saturation[j].value);
        }
        return FdJacobianRoom{kFree, 1.0 - rest, trace};
    };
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
