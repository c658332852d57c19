#pragma once
// Finite-difference check of the assembled Jacobian: for a sample of cells, every variable is moved
// up and down and the residual differences are compared with the derivatives of the assembly, row by
// row scaled so that pressure derivatives count per 1e5 Pa. The developer options' trigger
// (`FdJacobianTrigger`) selects where the time-stepping driver runs it; the driver then ends the
// program with the verdict.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "core/developer_options.hpp"

namespace zan {

template <int N>
class Model;
class ModelBase;

// One compared Jacobian entry.
struct FdJacobianEntry {
    double error = 0.0;  // smallest of the scaled central, forward and backward errors
    std::int32_t columnCell = 0;
    std::int32_t columnVariable = 0;
    std::int32_t rowCell = 0;
    std::int32_t rowEquation = 0;
    double assembled = 0.0;  // derivative from the assembly
    double central = 0.0;
    double forward = 0.0;
    double backward = 0.0;
    double value = 0.0;  // the column variable's value
};

struct FdJacobianReport {
    std::int32_t sampledCells = 0;
    std::int32_t variables = 0;        // N
    std::int64_t columns = 0;          // N per sampled cell
    std::int64_t failedColumns = 0;    // columns whose largest error is above 1e-5
    std::int64_t oneSidedEntries = 0;  // central difference off, a one-sided difference within 1e-5
    // Columns whose step leaves the variable's valid range on one side: differenced on the other.
    std::int64_t boundedColumns = 0;
    // Columns with no room for a step on either side (a trace within rounding of a bound): not compared.
    std::int64_t unresolvedColumns = 0;
    // Columns whose one-sided differences disagree at the nominal step: differenced again at 1e-2 and
    // 1e-4 of it until one side agrees.
    std::int64_t kinkColumns = 0;
    bool upstreamFrozen = true;
    std::vector<FdJacobianEntry> worst;  // at most 8, largest error first

    double maxError() const { return worst.empty() ? 0.0 : worst.front().error; }
    bool pass() const { return maxError() < 1e-5; }
};

// Compares the assembly at the model's current state with central, forward and backward differences
// for about `cells` sampled cells. Switches the model's well elimination off and its upstream freeze
// on (off when `unfrozen`) for the comparison and restores both; the state is restored after each
// column. `stepFactor` scales the perturbation sizes. Throws what the assembly throws.
template <int N>
FdJacobianReport compareJacobian(Model<N>& model, double dt, std::int32_t cells, bool unfrozen,
                                 double stepFactor = 1.0);

// The valid range around one unknown, as the model states it.
struct FdJacobianRoom {
    double down = 0.0;   // how far it may fall
    double up = 0.0;     // how far it may rise
    double trace = 0.0;  // saturation of the smallest present phase (above 0) its step moves
};

// The typed side of the check for one block size: assemblies at the model's current unknowns into
// the reference Jacobian (whose arrays stay valid from then on) or into scratch blocks.
struct FdJacobianAssembly {
    int variables = 0;  // N, the unknowns per cell
    std::function<void(std::vector<double>& residual)> assembleReference;
    std::function<void(std::vector<double>& residual)> assemblePerturbed;
    const std::vector<std::int32_t>* rowPtr = nullptr;  // the reference pattern's arrays
    const std::vector<std::int32_t>* colIdx = nullptr;
    const std::vector<double>* values = nullptr;
    // How far unknown `at` may move down and up and stay in its valid range, and the saturation of
    // the smallest phase its step moves; null or infinite: no bound. Read at the reference state.
    std::function<FdJacobianRoom(std::size_t at)> room;
};

// The comparison of compareJacobian, compiled once for every N.
FdJacobianReport compareJacobian(ModelBase& model, const FdJacobianAssembly& assembly, std::int32_t cells,
                                 bool unfrozen, double stepFactor);

// The report lines: the summary line with the verdict, then one line per kept entry.
std::string formatFdJacobianReport(const FdJacobianReport& report);

}  // namespace zan
