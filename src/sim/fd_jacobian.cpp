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
// The smallest step of a refined difference: the first component's fraction, 1 minus the others' sum,
// moves in steps of its rounding (2.2e-16), which must stay below 1e-6 of the step.
constexpr double kSmallestStep = 1e-9;

// A column whose one-sided differences disagree at its step (a kink of the residual within the step:
// a table node, a switch) is differenced again at these fractions of the step, on its sides.
constexpr double kKinkSteps[] = {1e-2, 1e-4};

// The sides a difference of step h takes within the room of its variable.
struct Sides {
    bool up = false;
    bool down = false;
};
inline Sides sidesWithin(double h, const FdJacobianRoom& room) {
    return {room.up >= h, room.down >= h};
}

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
    using fdjacdetail::kSmallestStep;
    using fdjacdetail::kTolerance;
    constexpr double kFree = std::numeric_limits<double>::infinity();
    constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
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
        // The ranges of the sampled columns at the reference state, before any column moves a cell's
        // properties.
        std::vector<FdJacobianRoom> rooms;
        for (std::int32_t c = 0; c < n; c += stride)
            for (int v = 0; v < blockSize; ++v)
                rooms.push_back(assembly.room ? assembly.room(static_cast<std::size_t>(c) * blockSize +
                                                              static_cast<std::size_t>(v))
                                              : FdJacobianRoom{kFree, kFree, kFree});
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
                const double h0 = 1e-6 * factor * std::max(v == 0 ? 1e5 : 1e-3, std::fabs(x0));
                const FdJacobianRoom& room =
                    rooms[static_cast<std::size_t>(report.sampledCells - 1) * blockSize +
                          static_cast<std::size_t>(v)];
                // The scale the residual may bend on: the distance to a bound the variable is not at, or
                // a trace phase's saturation. At a bound the difference into the range is the tangent.
                double near = room.trace;
                for (const double d : {room.down, room.up})
                    if (d > 0.0) near = std::min(near, d);

                // The differences of step h on the sides that stay within the range; their entries go
                // to `found`, the column's largest error is returned.
                std::vector<FdJacobianEntry> found;
                std::int64_t kinks = 0;
                double split = 0.0;  // largest scaled gap between the two one-sided differences
                const auto compare = [&](double h, fdjacdetail::Sides sides) {
                    found.clear();
                    kinks = 0;
                    split = 0.0;
                    moved = true;
                    if (sides.up) {
                        model.setUnknown(at, x0 + h);
                        assembly.assemblePerturbed(rPlus);
                    }
                    if (sides.down) {
                        model.setUnknown(at, x0 - h);
                        assembly.assemblePerturbed(rMinus);
                    }
                    model.setUnknown(at, x0);
                    moved = false;
                    const bool both = sides.up && sides.down;
                    double columnError = 0.0;
                    for (const std::int32_t u : rows) {
                        const std::int32_t pos = fdjacdetail::blockPosition(rowPtr, colIdx, u, c);
                        if (pos < 0) continue;
                        const double* entries = block(pos);
                        for (int e = 0; e < blockSize; ++e) {
                            const std::size_t r =
                                static_cast<std::size_t>(u) * blockSize + static_cast<std::size_t>(e);
                            const double a = entries[e * blockSize + v];
                            const double forward = sides.up ? (rPlus[r] - r0[r]) / h : kNaN;
                            const double backward = sides.down ? (r0[r] - rMinus[r]) / h : kNaN;
                            const double central = both       ? (rPlus[r] - rMinus[r]) / (2.0 * h)
                                                   : sides.up ? forward
                                                              : backward;
                            const double w = (v == 0 ? 1e5 : 1.0) / scale[r];
                            const double errC = std::fabs(central - a) * w;
                            // With both sides in the range a kink at the state lets either one-sided
                            // difference stand for the derivative.
                            double err = both ? std::min({errC, std::fabs(forward - a) * w,
                                                          std::fabs(backward - a) * w})
                                              : errC;
                            // A derivative or difference that is not finite is the worst possible mismatch.
                            if (!std::isfinite(err) || !std::isfinite(a))
                                err = std::numeric_limits<double>::infinity();
                            if (both && errC > kTolerance && err <= kTolerance) ++kinks;
                            if (both) split = std::max(split, std::fabs(forward - backward) * w);
                            found.push_back({err, c, v, u, e, a, central, forward, backward, x0});
                            columnError = std::max(columnError, err);
                        }
                    }
                    return columnError;
                };

                // A step that would leave the variable's valid range is not taken: the residual there is
                // an extension, not the function whose tangent the assembly holds.
                const fdjacdetail::Sides nominal = fdjacdetail::sidesWithin(h0, room);
                double columnError = std::numeric_limits<double>::infinity();
                if (nominal.up || nominal.down) columnError = compare(h0, nominal);
                bool oneSide = !(nominal.up && nominal.down);
                // Within 1000 steps of a bound or of a trace phase's saturation the residual may bend on
                // that scale (a trace of 1e-15 of water holds the surfactant's concentration in it): a
                // column that disagrees there is differenced again with 1e-3 of it, on the sides within
                // the range. It is left uncompared when that step is below the rounding of the
                // fractions, or when no step fits the range.
                if (columnError > kTolerance && nominal.up && nominal.down && split > kTolerance &&
                    !(near < 1e3 * h0)) {
                    // Both sides in the range and apart: the residual bends within the step. A kink
                    // at the state leaves one side's difference exact once the step is below the
                    // distance to the next one.
                    // The step that agrees best stands (a smaller one may be lost in the rounding).
                    ++report.kinkColumns;
                    std::vector<FdJacobianEntry> best = found;
                    std::int64_t bestKinks = kinks;
                    for (const double f : fdjacdetail::kKinkSteps) {
                        if (!(columnError > kTolerance)) break;
                        const double e = compare(f * h0, nominal);
                        if (!(e < columnError)) continue;
                        columnError = e;
                        best = found;
                        bestKinks = kinks;
                    }
                    found.swap(best);
                    kinks = bestKinks;
                } else if (columnError > kTolerance && near < 1e3 * h0) {
                    const double h = 1e-3 * near;
                    const fdjacdetail::Sides refined = fdjacdetail::sidesWithin(h, room);
                    if (!(h >= kSmallestStep * factor) || !(refined.up || refined.down)) {
                        ++report.unresolvedColumns;
                        continue;
                    }
                    columnError = compare(h, refined);
                    oneSide = !(refined.up && refined.down);
                } else if (!(nominal.up || nominal.down)) {
                    ++report.unresolvedColumns;
                    continue;
                }
                if (oneSide) ++report.boundedColumns;
                report.oneSidedEntries += kinks;
                for (const FdJacobianEntry& entry : found) fdjacdetail::keep(report.worst, entry);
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
                  "%ld one-sided (kink) entries",
                  r.sampledCells, r.variables, static_cast<long>(r.columns), r.maxError(),
                  static_cast<long>(r.failedColumns), static_cast<long>(r.oneSidedEntries));
    out += line;
    if (r.boundedColumns > 0) {
        std::snprintf(line, sizeof line, ", %ld columns at a bound (one side)",
                      static_cast<long>(r.boundedColumns));
        out += line;
    }
    if (r.kinkColumns > 0) {
        std::snprintf(line, sizeof line, ", %ld columns with a kink within the step (differenced again)",
                      static_cast<long>(r.kinkColumns));
        out += line;
    }
    if (r.unresolvedColumns > 0) {
        std::snprintf(line, sizeof line, ", %ld columns at a trace too small to difference (not compared)",
                      static_cast<long>(r.unresolvedColumns));
        out += line;
    }
    out += r.upstreamFrozen ? ", upstream frozen" : "";
    out += r.pass() ? " -> PASS\n" : " -> FAIL\n";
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
