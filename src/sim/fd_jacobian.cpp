// The finite-difference Jacobian check, compiled once for every block size, and its report text.
#include "sim/fd_jacobian.hpp"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdio>
#include <limits>

#include "grid/grid.hpp"
#include "model/model_base.hpp"

namespace zan {

namespace fdjacdetail {

constexpr double kTolerance = 1e-5;
constexpr std::size_t kKept = 8;

// Keeps the entries with the largest errors, largest first.
inline void keep(std::vector<FdJacobianEntry>& list, const FdJacobianEntry& e) {
    if (list.size() >= kKept && !(e.error > list.back().error)) return;
    if (list.size() >= kKept) list.pop_back();
    const auto at =
        std::find_if(list.begin(), list.end(), [&](const FdJacobianEntry& k) { return e.error > k.error; });
    list.insert(at, e);
}

// Position of block (row, column) of the reference pattern, -1 when the row does not hold it.
inline std::int32_t blockPosition(const std::vector<std::int32_t>& rowPtr,
                                  const std::vector<std::int32_t>& colIdx, std::int32_t row,
                                  std::int32_t column) {
    if (row < 0 || static_cast<std::size_t>(row) + 1 >= rowPtr.size()) return -1;
    const auto first = colIdx.begin() + rowPtr[static_cast<std::size_t>(row)];
    const auto last = colIdx.begin() + rowPtr[static_cast<std::size_t>(row) + 1];
    const auto it = std::lower_bound(first, last, column);
    if (it == last || *it != column) return -1;
    return static_cast<std::int32_t>(it - colIdx.begin());
}

}  // namespace fdjacdetail

FdJacobianReport compareJacobian(ModelBase& model, const FdJacobianAssembly& assembly, std::int32_t cells,
                                 bool unfrozen, double stepFactor) {
    using fdjacdetail::kTolerance;
    const Grid& grid = model.grid;
    const std::int32_t n = grid.activeCount();
    const int blockSize = assembly.variables;
    const std::vector<std::int32_t>& rowPtr = *assembly.rowPtr;
    const std::vector<std::int32_t>& colIdx = *assembly.colIdx;
    const auto block = [&](std::int32_t pos) {
        return assembly.values->data() +
               static_cast<std::size_t>(pos) * static_cast<std::size_t>(blockSize * blockSize);
    };
    const bool eliminate = model.wellsEliminated();
    const bool freeze = model.upwindFrozen();
    model.setWellElimination(false);

    FdJacobianReport report;
    report.variables = blockSize;
    report.upstreamFrozen = !unfrozen;
    std::vector<double> r0;
    std::vector<double> rPlus;
    std::vector<double> rMinus;
    std::size_t at = 0;  // the variable being moved
    double x0 = 0.0;     // its value
    bool moved = false;
    try {
        assembly.assembleReference(r0);
        model.setUpwindFrozen(!unfrozen);

        // Row scales: pressure derivatives count per 1e5 Pa.
        std::vector<double> scale(static_cast<std::size_t>(n) * blockSize, 1e-300);
        for (std::int32_t i = 0; i < n; ++i) {
            for (std::int32_t p = rowPtr[static_cast<std::size_t>(i)];
                 p < rowPtr[static_cast<std::size_t>(i) + 1]; ++p) {
                const double* b = block(p);
                for (int e = 0; e < blockSize; ++e) {
                    double& s = scale[static_cast<std::size_t>(i) * blockSize + static_cast<std::size_t>(e)];
                    s = std::max(s, 1e5 * std::fabs(b[e * blockSize]));
                    for (int v = 1; v < blockSize; ++v) s = std::max(s, std::fabs(b[e * blockSize + v]));
                }
            }
        }

        const std::int32_t stride = std::max(1, n / std::max(1, cells));
        const double factor = stepFactor;
        std::vector<std::int32_t> rows;
        for (std::int32_t c = 0; c < n; c += stride) {
            ++report.sampledCells;
            rows.assign(1, c);
            for (std::int32_t q = grid.cellConnectionStart[static_cast<std::size_t>(c)];
                 q < grid.cellConnectionStart[static_cast<std::size_t>(c) + 1]; ++q) {
                const CellConnection& cc = grid.connections[static_cast<std::size_t>(
                    grid.cellConnections[static_cast<std::size_t>(q)])];
                const std::int32_t other = cc.cell1 == c ? cc.cell2 : cc.cell1;
                if (std::find(rows.begin(), rows.end(), other) == rows.end()) rows.push_back(other);
            }
            for (int v = 0; v < blockSize; ++v) {
                ++report.columns;
                at = static_cast<std::size_t>(c) * blockSize + static_cast<std::size_t>(v);
                x0 = model.primaryVariables()[at];
                const double h = 1e-6 * factor * std::max(v == 0 ? 1e5 : 1e-3, std::fabs(x0));
                moved = true;
                model.setUnknown(at, x0 + h);
                assembly.assemblePerturbed(rPlus);
                model.setUnknown(at, x0 - h);
                assembly.assemblePerturbed(rMinus);
                model.setUnknown(at, x0);
                moved = false;

                double columnError = 0.0;
                for (const std::int32_t u : rows) {
                    const std::int32_t pos = fdjacdetail::blockPosition(rowPtr, colIdx, u, c);
                    if (pos < 0) continue;
                    const double* entries = block(pos);
                    for (int e = 0; e < blockSize; ++e) {
                        const std::size_t r =
                            static_cast<std::size_t>(u) * blockSize + static_cast<std::size_t>(e);
                        const double a = entries[e * blockSize + v];
                        const double central = (rPlus[r] - rMinus[r]) / (2.0 * h);
                        const double forward = (rPlus[r] - r0[r]) / h;
                        const double backward = (r0[r] - rMinus[r]) / h;
                        const double w = (v == 0 ? 1e5 : 1.0) / scale[r];
                        const double errC = std::fabs(central - a) * w;
                        const double errF = std::fabs(forward - a) * w;
                        const double errB = std::fabs(backward - a) * w;
                        double err = std::min({errC, errF, errB});
                        // A derivative or difference that is not finite is the worst possible mismatch.
                        if (!std::isfinite(err) || !std::isfinite(a))
                            err = std::numeric_limits<double>::infinity();
                        if (errC > kTolerance && err <= kTolerance) ++report.oneSidedEntries;
                        fdjacdetail::keep(report.worst, {err, c, v, u, e, a, central, forward, backward, x0});
                        columnError = std::max(columnError, err);
                    }
                }
                if (columnError > kTolerance) ++report.failedColumns;
            }
        }
    } catch (...) {
        if (moved) model.setUnknown(at, x0);
        model.setUpwindFrozen(freeze);
        model.setWellElimination(eliminate);
        throw;
    }
    model.setUpwindFrozen(freeze);
    model.setWellElimination(eliminate);
    return report;
}

std::string formatFdJacobianReport(const FdJacobianReport& r) {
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
        std::snprintf(
            line, sizeof line,
            "  err %.3e  column cell %d var %d (x %.6g)  row cell %d eq %d  AD %.8e  FD %.8e (fwd %.8e bwd "
            "%.8e)\n",
            e.error, e.columnCell, e.columnVariable, e.value, e.rowCell, e.rowEquation, e.assembled,
            e.central, e.forward, e.backward);
        out += line;
    }
    return out;
}

}  // namespace zan
