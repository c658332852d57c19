/*
 * Turns ring widths, sector angles and layer thicknesses into corner arrays, then replaces the box
 * geometry of a built grid with cylindrical values. radialCorners produces the corners together
 * with the radii and angles, and Grid::buildRadial takes those same two arrays once cells, extents
 * and connections exist. There the centre radius of each ring is computed first, because centres,
 * radial transmissibilities and boundary factors all depend on it. Cells, connections and boundary
 * faces are then rewritten in turn, and a full circle is closed last.
 */
#include "grid/radial_grid.hpp"

#include <cmath>
#include <cstddef>
#include <stdexcept>
#include <string>

#include "core/grid_spec.hpp"

namespace zan {

namespace {

constexpr double kPi = 3.14159265358979323846;

// An empty array means the property was not given. Callers pass 1 for multipliers and 0 for
// permeabilities, so a missing permeability closes the connection.
double valueOr(const std::vector<double>& v, std::size_t g, double fallback) {
    return v.empty() ? fallback : v[g];
}

// Geometry of one radial cell: its ring, sector, angle and thickness.
struct RadialCell {
    std::size_t ring = 0;
    std::size_t sector = 0;
    // In radians.
    double dTheta = 0.0;
    double h = 0.0;
};

}  // namespace

// Averages ln r over the ring's area and takes the exponential. For radii 1 and 2: (4 ln 2 - 0) /
// 3 - 0.5 = 0.424, so the result is 1.528, slightly outside the midpoint. It needs 0 < r0 < r1, as
// equal radii divide by zero and a zero radius has no logarithm.
double radialCentreRadius(double r0, double r1) {
    const double a = r1 * r1;
    const double b = r0 * r0;
    return std::exp((a * std::log(r1) - b * std::log(r0)) / (a - b) - 0.5);
}

std::vector<double> radialRingRadii(const GridSpec& spec) {
    std::vector<double> r(static_cast<std::size_t>(spec.ni) + 1);
    r[0] = spec.innerRadius;
    // Running sum: an inner radius of 0.1 with widths 0.4 and 1 gives 0.1, 0.5, 1.5. The at() call
    // throws if the widths run short.
    for (std::int32_t i = 0; i < spec.ni; ++i) r[i + 1] = r[i] + spec.di.at(static_cast<std::size_t>(i));
    return r;
}

std::vector<double> radialSectorAngles(const GridSpec& spec, double lengthFactor) {
    std::vector<double> t(static_cast<std::size_t>(spec.nj) + 1);
    t[0] = 0.0;
    for (std::int32_t j = 0; j < spec.nj; ++j) {
        // Index j * ni is the first ring of sector j. The division undoes the length conversion:
        // 27.432 with a factor of 0.3048 is 90 degrees.
        const double degrees = spec.dj.at(static_cast<std::size_t>(j) * spec.ni) / lengthFactor;
        t[j + 1] = t[j] + degrees * kPi / 180.0;
    }
    return t;
}

RadialCorners radialCorners(const GridSpec& spec, double lengthFactor, double firstLayerTop) {
    const std::size_t ni = spec.ni, nj = spec.nj, nk = spec.nk;
    const std::size_t n = ni * nj * nk;
    // Checked before the helpers run, because the layer loop reads dk without a bounds check.
    if (spec.di.size() != n || spec.dj.size() != n || spec.dk.size() != n) {
        throw std::runtime_error("*GRID *RADIAL: *DI, *DJ and *DK need " + std::to_string(n) + " values");
    }
    RadialCorners out;
    if (n == 0) return out;
    out.radii = radialRingRadii(spec);
    out.angles = radialSectorAngles(spec, lengthFactor);
    // Written as a negated comparison so that a NaN angle is rejected too.
    if (!(out.angles[nj] <= kRadialMaxAngle)) {
        throw std::runtime_error("*GRID *RADIAL: sector angles (*DJ) exceed 360 degrees");
    }
    // The tolerance absorbs rounding from summing the sectors; buildRadial uses the flag to join
    // the last sector to the first.
    out.fullCircle = std::fabs(out.angles[nj] - 2.0 * kPi) < 1e-6;

    out.logical.resize(n);
    out.display.resize(n);
    std::vector<double> top(ni * nj, firstLayerTop);  // running top depth per column
    for (std::size_t k = 0; k < nk; ++k) {
        for (std::size_t j = 0; j < nj; ++j) {
            const double t0 = out.angles[j];
            const double t1 = out.angles[j + 1];
            // A wider sector would collapse, since at half a turn its two sides lie on one line
            // through the axis. Such cells show their logical corners instead.
            const bool drawable = (t1 - t0) < kRadialMaxDrawnSector;
            for (std::size_t i = 0; i < ni; ++i) {
                const std::size_t column = j * ni + i;
                const std::size_t g = k * ni * nj + column;
                const double zTop = top[column];
                const double zBottom = zTop + spec.dk[g];
                // Hands this cell's bottom to the cell below, which is why layers must be visited
                // in increasing k.
                top[column] = zBottom;
                CellCorners& lc = out.logical[g];
                CellCorners& dc = out.display[g];
                // The corner number is read as bits: 1 selects the outer radius, 2 the end angle,
                // 4 the bottom. Corner 5 is outer, start angle, bottom.
                for (int c = 0; c < 8; ++c) {
                    const double r = (c & 1) ? out.radii[i + 1] : out.radii[i];
                    const double theta = (c & 2) ? t1 : t0;
                    const double z = (c & 4) ? zBottom : zTop;
                    // The sector number stands in for the angle, which makes each logical cell a
                    // plain box; the true angles enter in buildRadial.
                    lc[c] = {r, static_cast<double>((c & 2) ? j + 1 : j), z};
                    dc[c] = drawable ? Vec3{r * std::cos(theta), r * std::sin(theta), z} : lc[c];
                }
            }
        }
    }
    return out;
}

void Grid::buildRadial(const std::vector<double>& radii, const std::vector<double>& angles,
                       const BuildInput& input, bool fullCircle) {
    const std::size_t ni = nx, nj = ny;
    if (radii.size() != ni + 1 || angles.size() != nj + 1)
        throw std::runtime_error("radial grid: face arrays");
    if (dualHalf > 0) throw std::runtime_error("radial grid: dual porosity not supported");
    // Logarithms of the ring boundaries are taken below, so the innermost one must be positive.
    if (!(radii[0] > 0.0)) throw std::runtime_error("radial grid: inner radius (*RW) must be > 0");

    ringRadii = radii;
    sectorAngles = angles;
    ringCentreRadius.resize(ni);
    for (std::size_t i = 0; i < ni; ++i) ringCentreRadius[i] = radialCentreRadius(radii[i], radii[i + 1]);

    // Splits the global index, in which rings run fastest: with 10 rings and 4 sectors, 57 is ring
    // 7, sector 1. Thickness comes from the third extent, which the cell loop writes back
    // unchanged, so this works before and after it.
    auto cellOf = [&](std::int32_t active) {
        const auto g = static_cast<std::size_t>(activeCells[active]);
        RadialCell rc;
        rc.ring = g % ni;
        rc.sector = (g / ni) % nj;
        rc.dTheta = angles[rc.sector + 1] - angles[rc.sector];
        rc.h = extents[active][2];
        return rc;
    };
    auto ringArea = [&](const RadialCell& c) {
        const double ro = radii[c.ring + 1], rin = radii[c.ring];
        return 0.5 * c.dTheta * (ro * ro - rin * rin);
    };
    // Angular flow at radius r covers r * dTheta / 2 from centre to side; summing h dr over that
    // path gives the logarithm.
    auto angularFactor = [&](const RadialCell& c) {
        return std::log(radii[c.ring + 1] / radii[c.ring]) * c.h / (c.dTheta / 2.0);
    };

    // Cells: exact cylindrical volume (times the volume multiplier), centre at the ring's centre radius
    // on the sector's bisector, extents along the radius, the arc and the thickness.
    for (std::size_t a = 0; a < activeCells.size(); ++a) {
        const RadialCell c = cellOf(static_cast<std::int32_t>(a));
        const auto g = static_cast<std::size_t>(activeCells[a]);
        const double rc = ringCentreRadius[c.ring];
        const double thetaMid = 0.5 * (angles[c.sector] + angles[c.sector + 1]);
        bulkVolume[a] = ringArea(c) * c.h * valueOr(input.volumeMultiplier, g, 1.0);
        // Only x and y are replaced; the depth of the centre stays from the earlier build.
        centres[a][0] = rc * std::cos(thetaMid);
        centres[a][1] = rc * std::sin(thetaMid);
        extents[a] = {radii[c.ring + 1] - radii[c.ring], c.dTheta * rc, c.h};
    }

    for (CellConnection& conn : connections) {
        // Connections that do not follow a grid axis keep the values they came with.
        if (!isAlongAxis(conn.kind)) continue;
        const RadialCell c1 = cellOf(conn.cell1);
        const RadialCell c2 = cellOf(conn.cell2);
        const auto g1 = static_cast<std::size_t>(activeCells[conn.cell1]);
        const auto g2 = static_cast<std::size_t>(activeCells[conn.cell2]);
        double f1 = 0.0, f2 = 0.0, k1 = 0.0, k2 = 0.0, area = 0.0, mult = 1.0;
        if (conn.kind == ConnectionKind::AlongI) {
            // Cell 1 must be the inner cell: its path runs from the centre radius out to its outer
            // face, and that of cell 2 from its inner face to its centre. A 90 degree ring from 1
            // to 2, 10 thick, gives 15.71 / ln(2 / 1.528) = 58.4.
            f1 = c1.dTheta * c1.h / std::fabs(std::log(radii[c1.ring + 1] / ringCentreRadius[c1.ring]));
            f2 = c2.dTheta * c2.h / std::fabs(std::log(radii[c2.ring] / ringCentreRadius[c2.ring]));
            k1 = valueOr(input.permI, g1, 0.0) * valueOr(input.netToGross, g1, 1.0);
            k2 = valueOr(input.permI, g2, 0.0) * valueOr(input.netToGross, g2, 1.0);
            area = c1.dTheta * radii[c1.ring + 1] * c1.h;
            mult = valueOr(input.transI, g1, 1.0);
        } else if (conn.kind == ConnectionKind::AlongJ) {
            f1 = angularFactor(c1);
            f2 = angularFactor(c2);
            k1 = valueOr(input.permJ, g1, 0.0) * valueOr(input.netToGross, g1, 1.0);
            k2 = valueOr(input.permJ, g2, 0.0) * valueOr(input.netToGross, g2, 1.0);
            area = (radii[c1.ring + 1] - radii[c1.ring]) * c1.h;
            mult = valueOr(input.transJ, g1, 1.0);
        } else {
            // Vertical flow crosses the whole ring area over half the thickness. Net-to-gross is
            // left out in this direction.
            f1 = ringArea(c1) / (c1.h / 2.0);
            f2 = ringArea(c2) / (c2.h / 2.0);
            k1 = valueOr(input.permK, g1, 0.0);
            k2 = valueOr(input.permK, g2, 0.0);
            area = ringArea(c1);
            mult = valueOr(input.transK, g1, 1.0);
        }
        const double a1 = f1 * k1;
        const double a2 = f2 * k2;
        // Two halves in series: 2 and 6 give 1.5. If either is not positive, the connection stays
        // in the list with zero transmissibility.
        conn.trans = (a1 > 0.0 && a2 > 0.0) ? mult / (1.0 / a1 + 1.0 / a2) : 0.0;
        conn.geomFactor1 = f1;
        conn.geomFactor2 = f2;
        conn.area = area;
    }

    // Boundary faces: the seam of a closed circle is interior; the others get cylindrical values.
    const bool closed = fullCircle && nj > 1;
    std::vector<BoundaryFace> faces;
    faces.reserve(boundaryFaces.size());
    for (const BoundaryFace& face : boundaryFaces) {
        const RadialCell c = cellOf(face.cell);
        // These two faces meet at angle zero once the circle is closed. A single sector keeps both
        // its side faces as boundaries.
        if (closed && face.axis == 1 &&
            ((face.side > 0 && c.sector == nj - 1) || (face.side < 0 && c.sector == 0))) {
            continue;
        }
        BoundaryFace f = face;
        if (face.axis == 0) {
            const double rf = face.side > 0 ? radii[c.ring + 1] : radii[c.ring];
            f.area = rf * c.dTheta * c.h;
            f.geomFactor = c.dTheta * c.h / std::fabs(std::log(rf / ringCentreRadius[c.ring]));
        } else if (face.axis == 1) {
            f.area = (radii[c.ring + 1] - radii[c.ring]) * c.h;
            f.geomFactor = angularFactor(c);
        } else {
            f.area = ringArea(c);
            f.geomFactor = f.area / (c.h / 2.0);
        }
        faces.push_back(f);
    }
    boundaryFaces = std::move(faces);

    // Close the circle: join the last sector to the first in every ring and layer (with two sectors
    // the build has already joined them).
    if (fullCircle && nj >= 3 && !input.permJ.empty()) {
        for (std::int32_t k = 0; k < nz; ++k) {
            for (std::size_t i = 0; i < ni; ++i) {
                // gA is the cell in the last sector and gB the one in the first, in the same ring
                // and layer.
                const std::size_t gA = (static_cast<std::size_t>(k) * nj + (nj - 1)) * ni + i;
                const std::size_t gB = static_cast<std::size_t>(k) * nj * ni + i;
                const std::int32_t aA = globalToActive[gA];
                const std::int32_t aB = globalToActive[gB];
                if (aA < 0 || aB < 0) continue;
                const RadialCell cA = cellOf(aA);
                const RadialCell cB = cellOf(aB);
                const double fA = angularFactor(cA);
                const double fB = angularFactor(cB);
                const double tA = fA * input.permJ[gA] * valueOr(input.netToGross, gA, 1.0);
                const double tB = fB * input.permJ[gB] * valueOr(input.netToGross, gB, 1.0);
                if (!(tA > 0.0 && tB > 0.0)) continue;
                const double t = 1.0 / (1.0 / tA + 1.0 / tB);
                // Extremely small halves can have infinite reciprocals, which makes t zero; no
                // seam connection is added then.
                if (!(t > 0.0)) continue;
                PlacedConnection conn;
                // The lower active index goes first, and the geometric factors below are swapped
                // to match.
                const bool aFirst = aA < aB;
                conn.cell1 = aFirst ? aA : aB;
                conn.cell2 = aFirst ? aB : aA;
                conn.kind = ConnectionKind::AlongJ;
                conn.trans = t;
                conn.area = (radii[i + 1] - radii[i]) * cA.h;
                // The seam lies at angle zero, on the x axis, hence y = 0.
                conn.centre = {0.5 * (radii[i] + radii[i + 1]), 0.0, centres[aA][2]};
                conn.geomFactor1 = aFirst ? fA : fB;
                conn.geomFactor2 = aFirst ? fB : fA;
                addConnection(conn);
            }
        }
    }
    // Runs after the last addConnection so that the seam connections are included.
    indexConnections();
}

}  // namespace zan
