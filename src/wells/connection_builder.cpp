/*
 * Turns the perforation lines of a well specification into the well's connections, each with a
 * cell, a depth, a connection factor and a flow area. buildConnections takes the lines in order,
 * finds the active cell, collects its size and rock through lineCell and picks one of five ways to
 * get the factor. A line in an inactive block, or one whose path or computed factor comes out
 * invalid, is skipped with a warning, while a wrong address throws. Grid, case and cell records
 * are only read; the well and the warning list grow.
 */
#include "wells/connection_builder.hpp"

#include <array>
#include <cmath>
#include <cstdio>
#include <stdexcept>

#include "core/case_spec.hpp"
#include "core/trajectory.hpp"
#include "core/well_spec.hpp"
#include "grid/cell_geometry.hpp"
#include "grid/cell_static.hpp"
#include "grid/grid.hpp"
#include "wells/segment_setup.hpp"
#include "wells/well.hpp"

namespace zan {

namespace {

constexpr double kTwoPi = 6.283185307179586;
constexpr double kPi = 3.14159265358979323846;
// A well radius this much above the grid's inner radius counts as larger.
constexpr double kRadiusTolerance = 1.000000001;

// Being noreturn, it can end a function that returns a value, as in tubeEndDirection. The text
// brings its own separator, such as ": ".
[[noreturn]] void fail(const Well& well, const std::string& text) {
    throw std::runtime_error("well '" + well.name + "'" + text);
}

std::string formatFixed(double value) {
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%f", value);
    return buffer;
}

// One-based "(I,J)" or "(I,J,K)" of a perforation line.
std::string blockText(const PerforationSpec& p, bool withLayer) {
    std::string s = std::string("(").append(std::to_string(p.i + 1)) + "," + std::to_string(p.j + 1);
    if (withLayer) s.append(",").append(std::to_string(p.k + 1));
    return s + ")";
}

// An empty array means the value was not given and yields the fallback. A filled array that is too
// short throws, since reading on would pass its end.
double cellValue(const std::vector<double>& values, std::size_t global, double fallback) {
    if (values.empty()) return fallback;
    if (global >= values.size()) throw std::runtime_error("well builder: rock array shorter than the grid");
    return values[global];
}

// Everything the connection rules read about the cell one line reaches.
struct LineCell {
    std::int32_t active = -1;
    std::size_t global = 0;  // global index of the block (the parent block of a hybrid sub-cell)
    PeacemanCell rock;
};

// Two indices are in play: extents and localRock go by active cell, the case arrays by global
// block. A hybrid sub-cell thus has its own extents, but takes the rock of its parent block when
// the case arrays are used.
LineCell lineCell(const CaseSpec& c, const Grid& grid, std::int32_t active, std::size_t global) {
    LineCell lc;
    lc.active = active;
    lc.global = global;
    const Vec3& e = grid.extents.at(static_cast<std::size_t>(active));
    lc.rock.dx = e[0];
    lc.rock.dy = e[1];
    lc.rock.dz = e[2];
    // A rank's local grid holds its cells' rock (the case's whole-grid arrays may be freed).
    if (!grid.localRock.empty()) {
        const std::array<double, 4>& rock = grid.localRock.at(static_cast<std::size_t>(active));
        lc.rock.kx = rock[0];
        lc.rock.ky = rock[1];
        lc.rock.kz = rock[2];
        lc.rock.ntg = rock[3];
        return lc;
    }
    lc.rock.kx = cellValue(c.grid.permI, global, 0.0);
    lc.rock.ky = cellValue(c.grid.permJ, global, 0.0);
    lc.rock.kz = cellValue(c.grid.permK, global, 0.0);
    lc.rock.ntg = cellValue(c.grid.netGross, global, 1.0);
    return lc;
}

// Direction of *PERF *TUBE-END connections, from all lines of the well: an axis along which the grid
// has more than one block and on whose first or last block every line lies.
std::int32_t tubeEndDirection(const Well& well, const WellSpec& spec,
                              const std::array<std::int32_t, 3>& dims) {
    std::array<bool, 3> candidate{};
    std::int32_t count = 0;
    for (int axis = 0; axis < 3; ++axis) {
        bool ok = dims[axis] > 1;
        for (const PerforationSpec& p : spec.perforations) {
            const std::int32_t index = axis == 0 ? p.i : axis == 1 ? p.j : p.k;
            ok = ok && (index == 0 || index == dims[axis] - 1);
        }
        candidate[axis] = ok;
        if (ok) ++count;
    }
    const std::string message =
        ": *PERF *TUBE-END needs completion blocks on the grid's exterior surface in one direction";
    if (count == 0) fail(well, message);
    if (count == 1) {
        for (std::int32_t axis = 0; axis < 3; ++axis)
            if (candidate[axis]) return axis;
    }
    if (spec.direction >= 0 && spec.direction < 3 && candidate[spec.direction]) return spec.direction;
    fail(well, message + " (several candidates: give *GEOMETRY with the direction)");
}

double tubeEndIndex(const PeacemanCell& r, std::int32_t axis, double multiplier) {
    double k = 0.0, area = 0.0, length = 0.0;
    if (axis == 0) {
        k = r.ntg * r.kx;
        area = r.dy * r.dz;
        length = r.dx;
    } else if (axis == 1) {
        k = r.ntg * r.ky;
        area = r.dx * r.dz;
        length = r.dy;
    } else {
        k = r.kz;
        area = r.dx * r.dy;
        length = r.dz;
    }
    return k * area / (0.5 * length) * multiplier;
}

// The mean of the four face corners, hence the weight 0.25; it also holds for a face that is not
// flat.
Vec3 faceCentre(const CellCorners& corners, int axis, int side) {
    const FacePoints f = faceCorners(corners, axis, side);
    Vec3 c{};
    for (const Vec3& p : f)
        for (int d = 0; d < 3; ++d) c[d] += 0.25 * p[d];
    return c;
}

// The first index is the column, the second the row, so that deviatedIndex can swap a whole column
// for Cramer's rule.
double det3(const std::array<Vec3, 3>& col) {
    return col[0][0] * (col[1][1] * col[2][2] - col[2][1] * col[1][2]) -
           col[1][0] * (col[0][1] * col[2][2] - col[2][1] * col[0][2]) +
           col[2][0] * (col[0][1] * col[1][2] - col[1][1] * col[0][2]);
}

// Connection factor of a *LAYERXYZ line through a possibly deviated cell; false when the connection has
// no factor (zero permeability or an equivalent radius not above rw).
bool deviatedIndex(const Well& well, const WellSpec& spec, const PerforationSpec& p,
                   const CellCorners& corners, const PeacemanCell& r, double& wi) {
    // Each axis joins the centres of two opposite faces, so a tilted or skewed cell is described
    // by its own directions.
    std::array<Vec3, 3> axes{};
    for (int a = 0; a < 3; ++a) {
        const Vec3 lo = faceCentre(corners, a, 0);
        const Vec3 hi = faceCentre(corners, a, 1);
        for (int d = 0; d < 3; ++d) axes[a][d] = hi[d] - lo[d];
    }
    const double det = det3(axes);
    // Written as a negated test so that a NaN determinant, from bad corners, fails as well. The
    // division below needs a determinant away from zero.
    if (!(std::fabs(det) >= 1e-30)) fail(well, ": degenerate cell for *LAYERXYZ");
    // Cramer's rule: the path in the cell's axes, the axes being the columns.
    Vec3 c{};
    for (int a = 0; a < 3; ++a) {
        std::array<Vec3, 3> m = axes;
        m[a] = {p.path[0], p.path[1], p.path[2]};
        c[a] = det3(m) / det;
    }
    const double norm = std::sqrt(c[0] * c[0] + c[1] * c[1] + c[2] * c[2]);
    if (!(norm > 0.0)) return false;
    for (double& v : c) v /= norm;
    const auto length = [](const Vec3& v) { return std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]); };
    const double lx = length(axes[0]), ly = length(axes[1]), lz = length(axes[2]);
    const double r0x = peacemanRadius(r.ky, r.kz, ly, lz);
    const double r0y = peacemanRadius(r.kx, r.kz, lx, lz);
    const double r0z = peacemanRadius(r.kx, r.ky, lx, ly);
    // Radius and permeability are blended from the three axis-aligned cases with the squared
    // direction components as weights. A path straight along the third axis has c = (0, 0, 1) and
    // leaves r0z and sqrt(kx * ky), the values of a vertical well.
    const double r0 = std::sqrt(c[0] * c[0] * r0x * r0x + c[1] * c[1] * r0y * r0y + c[2] * c[2] * r0z * r0z);
    const double kh =
        std::sqrt(c[0] * c[0] * r.ky * r.kz + c[1] * c[1] * r.kx * r.kz + c[2] * c[2] * r.kx * r.ky);
    // A skin negative enough to cancel the logarithm also ends here. The result is false and the
    // caller skips the line with a warning, whereas geometricIndex throws in that case.
    const double denominator = std::log(r0 / spec.radius) + spec.skin;
    if (!(kh > 0.0) || !(denominator > 0.0)) return false;
    wi = p.value * kTwoPi * spec.geometryFraction * kh * p.pathLength / denominator * p.lumpFactor;
    return true;
}

// Geometric index of a *PERF *GEO / *GEOA line: the radial-inflow index on the axis of a radial grid or
// in the innermost ring of a hybrid refinement, Peaceman's index otherwise.
double geometricIndex(Well& well, const WellSpec& spec, const PerforationSpec& p, const Grid& grid,
                      const LineCell& lc, std::vector<std::string>& warnings) {
    const PeacemanCell& r = lc.rock;
    const double ff = p.value;
    const double m = p.lumpFactor;
    const double rw = spec.radius;
    const double s = spec.skin;
    const bool alongK = spec.direction == 2;
    const auto active = static_cast<std::size_t>(lc.active);

    // Two ring radii are the least that bound the innermost ring, whose inner and outer radius are
    // both needed below.
    if (alongK && grid.ringRadii.size() >= 2) {
        if (p.i == 0) {
            const double gridRw = grid.ringRadii[0];
            // The radius is capped at the grid's inner one, where the cell begins. The warning is
            // given only while the well has no connection yet, which keeps it from being repeated
            // along a long column.
            const double rwEff = std::fmin(rw, gridRw);
            if (rw > gridRw * kRadiusTolerance && well.perforations.empty())
                warnings.push_back("well '" + well.name + "': well radius " + formatFixed(rw) +
                                   " m exceeds the radial grid's inner radius *RW " + formatFixed(gridRw) +
                                   " m; *RW used");
            const auto sector = static_cast<std::size_t>(p.j);
            // The list holds sector boundaries, one more than there are sectors, so the entry
            // after this sector must exist.
            if (sector + 1 >= grid.sectorAngles.size())
                throw std::runtime_error("well builder: radial sector out of range");
            // The sector's angle stands where a full circle would have 2 pi. With an outer radius
            // of 1, rwEff 0.1 and no skin, ln(10) = 2.303; a quarter sector gives 1.571 / 2.303 =
            // 0.682 times kx * dz * ntg, and four of them add up to the full circle.
            const double dTheta = grid.sectorAngles[sector + 1] - grid.sectorAngles[sector];
            const double denominator = std::log(grid.ringRadii[1] / rwEff) + s;
            if (!(denominator > 0.0)) fail(well, ": radial inflow index not positive (skin too negative)");
            return dTheta * r.kx * r.dz * r.ntg * ff * m / denominator;
        }
        warnings.push_back(
            "well '" + well.name +
            "': perforation off the axis of a radial grid uses the Peaceman index of the wedge cell");
    } else if (alongK && active < grid.hybridRing.size() && grid.hybridRing[active] == 0 &&
               active < grid.hybridOuterRadius.size() && grid.hybridOuterRadius[active] > 0.0) {
        // A refinement of one ring has no outer radius of its own (the cell fills the block) and falls
        // through to Peaceman's index of the block.
        const double hybridRw = grid.hybridWellRadius.at(active);
        const double rwEff = std::fmin(rw, hybridRw);
        if (rw > hybridRw * kRadiusTolerance && well.perforations.empty())
            warnings.push_back("well '" + well.name +
                               "': well radius exceeds the hybrid grid's *RW; *RW used");
        // The same radial formula as above, but over the full circle and scaled by the geometry
        // fraction. The size tests in the condition come before the indexing because these arrays
        // may be shorter than the list of cells.
        const double denominator = std::log(grid.hybridOuterRadius[active] / rwEff) + s;
        if (!(denominator > 0.0)) fail(well, ": radial inflow index not positive (skin too negative)");
        return spec.geometryFraction * kTwoPi * r.kx * r.dz * r.ntg * ff * m / denominator;
    }
    return peacemanWellIndex(r, spec.direction, rw, s, spec.geometryFraction, ff * m);
}

// Connection factor of a trajectory or imported completion from the cell's corners and the line's own
// radius, skin and given values, times its multiplier; false when the cell gives no factor.
bool computedIndex(const PerforationSpec& p, const CellCorners& corners, const PeacemanCell& r, double& wi) {
    // Radius, skin and direction come from the line itself here, not from the well specification
    // as in geometricIndex.
    ConnectionFactorInput in;
    in.kx = r.kx;
    in.ky = r.ky;
    in.kz = r.kz;
    in.netToGross = r.ntg;
    in.rw = p.radius;
    in.skin = p.skin;
    in.givenCF = p.optionalValues[0];
    in.givenKh = p.optionalValues[1];
    in.givenR0 = p.optionalValues[2];
    in.direction = p.direction;
    // Only a trajectory line carries its own lengths along the cell axes. The pointer refers into
    // `p`, which outlives the call.
    in.axisLengths = p.fromTrajectory ? &p.trajectoryLengths : nullptr;
    const ConnectionFactor f = segmentConnectionFactor(corners, in);
    if (!f.valid) return false;
    wi = f.cf * p.lumpFactor;
    return true;
}

// Side area of a cylinder around the well whose radius is the geometric mean of rw and re, the
// radius of a circle as large as the cell's cross-section. A vertical well with rw = 0.1 in a 100
// x 100 x 5 cell with ntg = 1 has re = 56.4, a mean radius of 2.375 and an area of about 74.6.
double flowArea(const PeacemanCell& r, std::int32_t direction, double rw) {
    double area = r.dx * r.dy;
    double h = r.ntg * r.dz;
    if (direction == 0) {
        area = r.dy * r.dz;
        h = r.dx;
    } else if (direction == 1) {
        area = r.dx * r.dz;
        h = r.dy;
    }
    const double re = std::sqrt(area / kPi);
    return kTwoPi * std::sqrt(rw * re) * h;
}

}  // namespace

// Uses the two permeabilities and cell sizes across the well and the cell length along it; any
// direction but 0 and 1 counts as vertical, the one case where net-to-gross shortens the length.
// Zero permeability across the well returns 0 and does not throw, so buildConnections keeps such a
// connection with a zero factor.
double peacemanWellIndex(const PeacemanCell& cell, std::int32_t direction, double rw, double skin,
                         double wellFraction, double factor) {
    double ka = cell.kx, kb = cell.ky, la = cell.dx, lb = cell.dy, h = cell.ntg * cell.dz;
    if (direction == 0) {
        ka = cell.ky;
        kb = cell.kz;
        la = cell.dy;
        lb = cell.dz;
        h = cell.dx;
    } else if (direction == 1) {
        ka = cell.kx;
        kb = cell.kz;
        la = cell.dx;
        lb = cell.dz;
        h = cell.dy;
    }
    if (!(ka > 0.0) || !(kb > 0.0)) return 0.0;
    const double r0 = peacemanRadius(ka, kb, la, lb);
    // A radius above r0 is cut to r0, which makes the logarithm 0 and leaves the skin alone in the
    // denominator. With r0 = 0.4 and rw = 0.5, a skin of 2 gives 2, while a skin of 0 throws.
    const double denominator = std::log(r0 / std::fmin(r0, rw)) + skin;
    if (!(denominator > 0.0)) throw std::runtime_error("well index: ln(r0/rw) + skin <= 0");
    return kTwoPi * wellFraction * factor * std::sqrt(ka * kb) * h / denominator;
}

std::size_t buildConnections(Well& well, const WellSpec& spec, const CaseSpec& c, const Grid& grid,
                             const std::vector<CellStatic>& cells, std::vector<std::string>& warnings) {
    // The cell records are read by active index below, so both lists must have the same length.
    if (cells.size() != grid.activeCells.size())
        throw std::runtime_error("well builder: cell records do not match the grid's active cells");
    const bool dual = c.grid.dualMode != DualMode::Single;
    // In a dual case this is the layer count of one continuum, so p.k is checked against half of
    // the stack and not the whole.
    const std::int32_t layers = dual ? (grid.dualHalf > 0 ? grid.dualHalf : c.grid.nk) : grid.nz;
    const std::array<std::int32_t, 3> dims{grid.nx, grid.ny, layers};
    const bool tubeEnd = spec.perforationMode == kPerfTubeEnd;
    std::int32_t tubeAxis = -1;
    std::size_t reference = 0;

    std::int32_t position = 0;
    for (const PerforationSpec& p : spec.perforations) {
        ++position;
        // Indices come from the deck; a block outside the grid would index past the cell arrays.
        if (p.i < 0 || p.i >= dims[0] || p.j < 0 || p.j >= dims[1] || p.k < 0 || p.k >= dims[2])
            fail(well, ": perforation " + blockText(p, true) + " lies outside the grid");
        // Dual cases connect the well to the second half of the layers: with 10 layers per
        // continuum, k = 2 becomes layer 12.
        const std::int32_t layer = dual ? p.k + layers : p.k;
        const auto global = (static_cast<std::size_t>(layer) * grid.ny + p.j) * grid.nx + p.i;
        std::int32_t active = grid.activeOf(static_cast<std::int64_t>(global));
        if (active < 0) {
            warnings.push_back("well '" + well.name + "': perforation in inactive block " +
                               blockText(p, false) + " skipped");
            continue;
        }
        if (p.ring >= 0) {
            // Only `active` moves to the sub-cell; `global` stays with the parent block, which
            // lineCell and cornersAt go by.
            active = grid.hybridSubCell(static_cast<std::int32_t>(global), p.ring,
                                        static_cast<unsigned int>(p.sector));
            if (active < 0)
                fail(well, ": refined address / " + std::to_string(p.ring + 1) + " " +
                               std::to_string(p.sector + 1) + " 1 at " + blockText(p, false) +
                               " is not a block of a *HYBRID refinement");
        } else if (static_cast<std::size_t>(active) < grid.hybridRing.size() &&
                   grid.hybridRing[active] >= 0) {
            warnings.push_back("well '" + well.name +
                               "': perforation in a *HYBRID refined block without a refined addrress: the "
                               "innermost ring is used");
        }
        const LineCell lc = lineCell(c, grid, active, global);

        Perforation perf;
        perf.cell = active;
        perf.depth = cells[static_cast<std::size_t>(active)].depth;
        placeOnSegment(well, p, perf.depth, perf);
        perf.open = p.open;
        perf.completion = p.completion > 0 ? p.completion : position;

        // The first case that fits wins: a path or a computed factor on the line takes precedence
        // over the well's perforation mode, and the geometric index is what remains.
        if (p.hasPath) {
            if (!deviatedIndex(well, spec, p, cornersAt(grid, static_cast<std::int64_t>(global)), lc.rock,
                               perf.wi)) {
                warnings.push_back("well '" + well.name + "': *LAYERXYZ connection " + blockText(p, true) +
                                   " has zero permeability or re <= rw and is skipped");
                continue;
            }
        } else if (p.fromTrajectory || p.computedFactor) {
            if (!computedIndex(p, cornersAt(grid, static_cast<std::int64_t>(global)), lc.rock, perf.wi)) {
                warnings.push_back("well '" + well.name + "': connection " + blockText(p, true) +
                                   " has zero permeability and is skipped");
                continue;
            }
        } else if (spec.perforationMode == kPerfWellIndex) {
            perf.wi = p.value * p.lumpFactor;
        } else if (tubeEnd) {
            // Worked out once, at the first line that needs it, from all lines of the
            // specification, so every tube-end connection of the well uses the same axis.
            if (tubeAxis < 0) tubeAxis = tubeEndDirection(well, spec, dims);
            perf.wi = tubeEndIndex(lc.rock, tubeAxis, p.lumpFactor);
        } else {
            perf.wi = geometricIndex(well, spec, p, grid, lc, warnings);
        }
        perf.flowArea = flowArea(lc.rock, spec.direction, spec.radius);
        // The size before push_back is the index this connection is about to get, so skipped lines
        // do not shift it. If several lines are marked, the last one kept wins; if none is, the
        // result stays 0.
        if (p.refLayer) reference = well.perforations.size();
        well.perforations.push_back(std::move(perf));
    }
    return reference;
}

}  // namespace zan
