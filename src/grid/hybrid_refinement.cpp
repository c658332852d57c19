/*
 * Replaces chosen active cells of a built grid by a centre cell and rings of four sectors around a
 * well, and provides lookups on the result. Grid::refineHybrid turns each request into a Block,
 * renumbers the cells, rewrites connections and boundary faces in local lists, and moves these
 * into the grid at the end, so its input checks throw before the grid is altered. Sub-cells of a
 * block are numbered without gaps, centre first, then ring by ring. hybridSubCell repeats that
 * numbering, and hybridRingCells cuts the sub-cells into eight-point pieces from the ring data
 * stored here.
 */
#include "grid/hybrid_refinement.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <cstdio>
#include <stdexcept>
#include <string>

#include "core/grid_spec.hpp"
#include "grid/radial_grid.hpp"

namespace zan {

namespace {

constexpr double kPi = 3.14159265358979323846;

// An empty list means that the property was not given; otherwise g is a global cell index.
double valueOr(const std::vector<double>& v, std::size_t g, double fallback) {
    return v.empty() ? fallback : v[g];
}

// Messages count blocks from 1, so global index 0 is reported as block 1.
std::string blockLabel(std::int32_t global) {
    return std::to_string(global + 1);
}

// Working geometry of one refined block.
struct Block {
    std::int32_t oldActive = 0;  // active index before refinement
    std::int32_t global = 0;
    std::int32_t rings = 0;  // nr: centre cell plus nr-1 rings of four sectors
    double rw = 0.0;
    double dx = 0.0, dy = 0.0, dz = 0.0;
    double perm = 0.0;          // block permeability (PERMI times net-to-gross)
    double volumeFactor = 1.0;  // bulk volume over dx dy dz
    Vec3 centre{};
    std::vector<double> r;           // nr radii: rw, R1, ... rL
    std::vector<double> rho;         // nr-1 centre radii of the inner rings (rho[0]: centre cell)
    std::array<double, 4> theta{};   // sector angles
    std::array<double, 4> outerR{};  // equivalent outer radius per sector
    std::array<double, 4> rhoOut{};  // centre radius of the outermost ring per sector
    std::int32_t first = 0;          // new active index of the centre cell

    // Inner radius of the outermost ring. Outside it that ring reaches to the straight sides of
    // the block.
    double rL() const { return r.back(); }
    // Four rings give 1 + 4 * 3 = 13 sub-cells.
    std::int32_t subCount() const { return 1 + 4 * (rings - 1); }
    // Ring 2, sector 3 is sub-cell 1 + 4 + 3 = 8. Ring 0 ignores the sector because the centre
    // cell is undivided, which lets the radial connections call this for four sectors alike.
    static std::int32_t subIndex(std::int32_t ring, std::int32_t sector) {
        return ring == 0 ? 0 : 1 + 4 * (ring - 1) + sector;
    }
    // Together with sectorOf this inverts subIndex: sub-cell 8 gives ring 1 + 7 / 4 = 2 and sector
    // 7 % 4 = 3.
    std::int32_t ringOf(std::int32_t sub) const { return sub == 0 ? 0 : 1 + (sub - 1) / 4; }
    std::int32_t sectorOf(std::int32_t sub) const { return sub == 0 ? 0 : (sub - 1) % 4; }

    // Horizontal area of a sub-cell. The centre cell is a full annulus outside the well bore,
    // inner rings are annulus sectors, and an outermost sector is the quarter of the block between
    // two diagonals less the circular sector within rL. For dx = dy = 100 and rL = 40 the last is
    // 2500 - 1256.6 = 1243.4. Over a block the areas add up to dx * dy minus the well bore.
    double planeArea(std::int32_t sub) const {
        const std::int32_t ring = ringOf(sub), s = sectorOf(sub);
        if (ring == 0) return kPi * (r[1] * r[1] - r[0] * r[0]);
        if (ring < rings - 1) return theta[s] * (r[ring + 1] * r[ring + 1] - r[ring] * r[ring]) / 2.0;
        return dx * dy / 4.0 - theta[s] * rL() * rL() / 2.0;
    }
    // The outermost ring is kept apart because its centre radius depends on the sector, and rho
    // has no entry for it.
    double centreRadius(std::int32_t sub) const {
        const std::int32_t ring = ringOf(sub);
        return ring < rings - 1 ? rho[ring] : rhoOut[sectorOf(sub)];
    }
    // Sectors 0, 1, 2 and 3 point along +x, +y, -x and -y. The centre cell sits on the block
    // centre itself, not at its radius rho[0].
    Vec3 subCentre(std::int32_t sub) const {
        if (sub == 0) return centre;
        const double phi = sectorOf(sub) * kPi / 2.0;
        const double rc = centreRadius(sub);
        return {centre[0] + rc * std::cos(phi), centre[1] + rc * std::sin(phi), centre[2]};
    }
    // Radial thickness, width across the flow, and height. For an outermost sector the thickness
    // runs from rL to the block side and the width is that whole side; odd sectors face y, so dx
    // and dy change places.
    Vec3 subExtents(std::int32_t sub) const {
        const std::int32_t ring = ringOf(sub), s = sectorOf(sub);
        if (ring == 0) return {r[1] - r[0], 2.0 * kPi * rho[0], dz};
        if (ring < rings - 1) return {r[ring + 1] - r[ring], rho[ring] * theta[s], dz};
        return s % 2 == 0 ? Vec3{dx / 2.0 - rL(), dy, dz} : Vec3{dy / 2.0 - rL(), dx, dz};
    }
    // Geometric factor of the outermost-ring sector that takes over a lateral face of the block.
    double lateralFactor(std::int32_t axis) const {
        // Face area over half the distance from rL to the side: with dx = dy = 100, dz = 10 and rL
        // = 40 it is 1000 / 5 = 200. It stays positive because refineHybrid demands an rL below
        // half the shorter side.
        return axis == 0 ? dy * dz / (0.5 * (dx / 2.0 - rL())) : dx * dz / (0.5 * (dy / 2.0 - rL()));
    }
    // Sub-cell that takes over the block's face on (axis, side).
    std::int32_t lateralSub(std::int32_t axis, std::int32_t side) const {
        // A side that is not above zero means the low face, so the 0 of boundary faces and the -1
        // used for connections both work.
        const std::int32_t sector = axis == 0 ? (side > 0 ? 0 : 2) : (side > 0 ? 1 : 3);
        return subIndex(rings - 1, sector);
    }
};

}  // namespace

// Expects a grid whose cells, connections and boundary faces are already in place, and the input
// lists by global cell. Old active indices stay in use through the whole function; newIndex
// translates them as each result is written.
void Grid::refineHybrid(const std::vector<RefineSpec>& refinements, const BuildInput& input) {
    if (refinements.empty()) return;
    if (dualHalf >= 1 || !ringCentreRadius.empty()) {
        throw std::runtime_error("*REFINE *HYBRID: not available with dual porosity or *GRID *RADIAL");
    }
    if (input.ninePoint != NinePoint::Off) {
        throw std::runtime_error("*REFINE *HYBRID cannot be combined with *NINEPOINT (STARS rule)");
    }
    // A non-empty hybridRing marks a refined grid, so the refinements have to arrive in a single
    // call.
    if (!hybridRing.empty()) throw std::runtime_error("*REFINE *HYBRID applied twice");

    const auto activeCount = static_cast<std::int32_t>(activeCells.size());
    const std::int32_t cellTotal = nx * ny * nz;
    // Position in blocks by old active index, or -1 for a cell that stays whole.
    std::vector<std::int32_t> blockOf(activeCells.size(), -1);
    std::vector<Block> blocks;

    for (const RefineSpec& spec : refinements) {
        if (spec.sectors != 4) {
            throw std::runtime_error("*REFINE *HYBRID: only 4 angular divisions are supported (ntheta = " +
                                     std::to_string(spec.sectors) + ")");
        }
        // Two rings are the smallest case: the centre cell and the outermost ring. The radius r[1]
        // and the exponent 1 / (nr - 1) below need at least that.
        if (spec.rings < 2) throw std::runtime_error("*REFINE *HYBRID: nr must be at least 2");
        if (!(spec.wellRadius > 0.0)) throw std::runtime_error("*REFINE *HYBRID needs *RW > 0");
        const std::int32_t nr = spec.rings;

        for (const std::int32_t g : spec.cells) {
            if (g < 0 || g >= cellTotal) {
                throw std::runtime_error("*REFINE *HYBRID: block " + blockLabel(g) + " is outside the grid");
            }
            const std::int32_t a = globalToActive[g];
            // Inactive blocks are passed over silently, before the checks on geometry and
            // permeability.
            if (a < 0) continue;
            const std::string label = blockLabel(g);
            if (blockOf[a] >= 0)
                throw std::runtime_error("*REFINE *HYBRID: block " + label + " refined twice");

            Block b;
            b.oldActive = a;
            b.global = g;
            b.rings = nr;
            b.rw = spec.wellRadius;
            b.dx = extents[a][0];
            b.dy = extents[a][1];
            b.dz = extents[a][2];
            b.centre = centres[a];
            // The limits are reciprocal, so swapping dx and dy does not change the verdict: 100 by
            // 80 gives 1.25 and is still accepted. The negated form also rejects a NaN ratio.
            const double ratio = b.dx / b.dy;
            if (!(ratio <= 1.25 && ratio >= 0.8)) {
                throw std::runtime_error("*REFINE *HYBRID: block " + label +
                                         " is not within a factor 1.25 of square (STARS isotropic case)");
            }
            if (!input.permI.empty() || !input.permJ.empty()) {
                const double ki = valueOr(input.permI, g, 0.0);
                const double kj = valueOr(input.permJ, g, 0.0);
                // The tolerance is relative: at a permeability of 100 a difference up to 0.0001
                // passes. If one of the two lists is absent its value counts as 0, so a positive
                // value in the other one fails the test.
                if (std::fabs(ki - kj) > 1e-6 * std::max(ki, kj)) {
                    throw std::runtime_error(
                        "*REFINE *HYBRID: block " + label +
                        " has PERMI != PERMJ - the anisotropic (elliptical) hybrid grid is "
                        "not implemented");
                }
            }
            // Without permI this is 0, and the connections inside the block then get zero
            // transmissibility but keep their geometric factors.
            b.perm = valueOr(input.permI, g, 0.0) * valueOr(input.netToGross, g, 1.0);

            // re is the radius of a circle with the block's area. By default r1 = re / (nr + 1),
            // and the growth is chosen so that one further radius would land on re. For a 100 x
            // 100 block with nr = 4: re = 56.42, r1 = 11.28, growth = 1.71, and the radii after rw
            // are 11.28, 19.3 and 33.0.
            const double re = std::sqrt(b.dx * b.dy / kPi);
            const double r1 = spec.alphaI > 0.0 ? spec.alphaI * b.rw : re / (nr + 1);
            if (!(r1 > b.rw)) throw std::runtime_error("*REFINE *HYBRID: *ALPHAI must exceed 1 (R1 > rw)");
            const double growth = spec.alpha > 0.0 ? spec.alpha : std::pow(re / r1, 1.0 / (nr - 1));
            if (!(growth > 1.0)) {
                throw std::runtime_error("*REFINE *HYBRID: ring growth factor (*ALPHA) must exceed 1");
            }
            b.r.resize(static_cast<std::size_t>(nr));
            b.r[0] = b.rw;
            b.r[1] = r1;
            for (std::int32_t i = 2; i < nr; ++i) b.r[i] = r1 * std::pow(growth, i - 1);
            // The largest circle must lie strictly within the block, as the outermost thickness
            // and lateralFactor divide by or measure the gap between rL and the sides.
            if (!(b.rL() < 0.5 * std::min(b.dx, b.dy))) {
                char radius[64];
                std::snprintf(radius, sizeof radius, "%f", b.rL());
                throw std::runtime_error("*REFINE *HYBRID: block " + label + ": ring radius " + radius +
                                         " m reaches the block boundary (reduce *ALPHAI / *ALPHA or nr)");
            }
            // Carries volume multipliers and departures from a rectangular box over to the
            // sub-cells: a stored volume of 90,000 in a 100 x 100 x 10 box gives 0.9.
            b.volumeFactor = bulkVolume[a] / (b.dx * b.dy * b.dz);
            b.rho.resize(static_cast<std::size_t>(nr - 1));
            for (std::int32_t i = 0; i + 1 < nr; ++i) b.rho[i] = radialCentreRadius(b.r[i], b.r[i + 1]);
            // Angle under which a side is seen from the block centre, between the two diagonals.
            // Sectors 0 and 2 face the sides of length dy. The four angles add up to a full turn,
            // and each is a right angle in a square block.
            b.theta[0] = b.theta[2] = 2.0 * std::atan(b.dy / b.dx);
            b.theta[1] = b.theta[3] = 2.0 * std::atan(b.dx / b.dy);
            for (int s = 0; s < 4; ++s) {
                // Radius at which a circular sector of this angle has a quarter of the block's
                // area, from theta * R * R / 2 = dx * dy / 4. For a 100 x 100 block it is 56.42.
                b.outerR[s] = std::sqrt(b.dx * b.dy / (2.0 * b.theta[s]));
                b.rhoOut[s] = radialCentreRadius(b.rL(), b.outerR[s]);
            }
            blockOf[a] = static_cast<std::int32_t>(blocks.size());
            blocks.push_back(std::move(b));
        }
    }
    // Every requested block was inactive, so the grid stays as it was and hybridRing stays empty.
    if (blocks.empty()) return;

    // New cells in the former active order; a refined block expands into its sub-cells in place.
    std::vector<std::int32_t> newIndex(activeCells.size());
    std::vector<std::int32_t> cells2;
    std::vector<double> volume2;
    std::vector<Vec3> centres2, extents2;
    std::vector<std::int32_t> ring2, sector2;
    std::vector<double> wellRadius2, centreRadius2, innerRadius2, outerRadius2;
    for (std::int32_t a = 0; a < activeCount; ++a) {
        // With three cells of which the second is refined into 5 sub-cells, newIndex is {0, 1, 6}
        // and the new grid has 7 cells. For a refined cell the entry is its centre cell.
        newIndex[a] = static_cast<std::int32_t>(cells2.size());
        if (blockOf[a] < 0) {
            cells2.push_back(activeCells[a]);
            volume2.push_back(bulkVolume[a]);
            centres2.push_back(centres[a]);
            extents2.push_back(extents[a]);
            // Ring and sector -1 mark an unrefined cell. The other lists get a filler, since each
            // of them must keep one entry per new cell.
            ring2.push_back(-1);
            sector2.push_back(-1);
            wellRadius2.push_back(0.0);
            centreRadius2.push_back(0.0);
            innerRadius2.push_back(0.0);
            outerRadius2.push_back(0.0);
            continue;
        }
        Block& b = blocks[blockOf[a]];
        b.first = newIndex[a];
        for (std::int32_t sub = 0; sub < b.subCount(); ++sub) {
            const std::int32_t ring = b.ringOf(sub);
            // Sub-cells share the global index of their block, so activeCells holds repeated
            // values from here on.
            cells2.push_back(b.global);
            volume2.push_back(b.planeArea(sub) * b.dz * b.volumeFactor);
            centres2.push_back(b.subCentre(sub));
            extents2.push_back(b.subExtents(sub));
            ring2.push_back(ring);
            sector2.push_back(b.sectorOf(sub));
            wellRadius2.push_back(b.rw);
            centreRadius2.push_back(b.centreRadius(sub));
            innerRadius2.push_back(b.r[ring]);
            // The outermost ring has no single outer radius; -1 tells hybridRingCells to follow
            // the block sides.
            outerRadius2.push_back(ring < b.rings - 1 ? b.r[ring + 1] : -1.0);
        }
    }
    std::vector<HybridParent> parents;
    parents.reserve(blocks.size());
    for (const Block& b : blocks) parents.push_back({b.global, b.first, b.rings});
    std::sort(parents.begin(), parents.end(),
              [](const HybridParent& x, const HybridParent& y) { return x.firstSubCell < y.firstSubCell; });

    // Share of the full block area. The shares of one block add up to slightly less than 1, as the
    // well bore is left out.
    auto fraction = [](const Block& b, std::int32_t sub) { return b.planeArea(sub) / (b.dx * b.dy); };
    // Moves a point by the horizontal offset of the sub-cell from the block centre and keeps its
    // depth.
    auto shifted = [](const Block& b, std::int32_t sub, const Vec3& p) {
        const Vec3 c = b.subCentre(sub);
        return Vec3{p[0] + c[0] - b.centre[0], p[1] + c[1] - b.centre[1], p[2]};
    };

    std::vector<PlacedConnection> conns;
    conns.reserve(connections.size() + blocks.size() * 16);
    for (std::size_t k = 0; k < connections.size(); ++k) {
        const PlacedConnection conn = placedConnection(k);
        const std::int32_t b1 = blockOf[conn.cell1];
        const std::int32_t b2 = blockOf[conn.cell2];
        // This case comes before the check on the kind, so non-neighbour connections between
        // unrefined cells are kept.
        if (b1 < 0 && b2 < 0) {
            PlacedConnection c = conn;
            c.cell1 = newIndex[conn.cell1];
            c.cell2 = newIndex[conn.cell2];
            conns.push_back(c);
            continue;
        }
        if (!isAlongAxis(conn.kind)) {
            throw std::runtime_error(
                "*REFINE *HYBRID: a refined block has a non-neighbour / fault connection (not supported)");
        }
        if (conn.kind == ConnectionKind::AlongK) {
            // Vertical: one connection per sub-cell, scaled by the sub-cell's share of the block's plane.
            const Block& scaleBlock = blocks[b1 >= 0 ? b1 : b2];
            if (b1 >= 0 && b2 >= 0) {
                // Sub-cells of two stacked blocks are paired by number, which fits only if their
                // rings coincide. The same comparison makes it immaterial which of the two blocks
                // supplies the shares.
                const Block& x = blocks[b1];
                const Block& y = blocks[b2];
                if (x.rings != y.rings || std::fabs(x.rL() - y.rL()) > 1e-9 * x.rL() ||
                    std::fabs(x.rw - y.rw) > 1e-12 || std::fabs(x.dx - y.dx) > 1e-9 * x.dx ||
                    std::fabs(x.dy - y.dy) > 1e-9 * x.dy) {
                    throw std::runtime_error(
                        "*REFINE *HYBRID: vertically adjacent hybrid blocks must have the same rings (nr, "
                        "*RW, "
                        "*ALPHAI, block size)");
                }
            }
            for (std::int32_t sub = 0; sub < scaleBlock.subCount(); ++sub) {
                const double f = fraction(scaleBlock, sub);
                PlacedConnection c = conn;
                // If one side is unrefined, each sub-cell of the other connects to that same cell;
                // a block of two rings then yields five connections in place of one.
                c.cell1 = b1 >= 0 ? blocks[b1].first + sub : newIndex[conn.cell1];
                c.cell2 = b2 >= 0 ? blocks[b2].first + sub : newIndex[conn.cell2];
                // Transmissibility and geometric factors shrink by the same share, so a multiplier
                // contained in the transmissibility is preserved.
                c.trans *= f;
                c.area *= f;
                c.geomFactor1 *= f;
                c.geomFactor2 *= f;
                c.centre = shifted(scaleBlock, sub, conn.centre);
                conns.push_back(c);
            }
            continue;
        }
        // Lateral: the outermost-ring sector facing the neighbour takes over the block's face; the
        // part of the transmissibility beyond the geometry (multipliers) carries over.
        const auto g1 = static_cast<std::size_t>(activeCells[conn.cell1]);
        // activeCells still has the old numbering here, as it is replaced only after the loops.
        const auto g2 = static_cast<std::size_t>(activeCells[conn.cell2]);
        const std::vector<double>& perm = conn.kind == ConnectionKind::AlongI ? input.permI : input.permJ;
        const double k1 = perm.empty() ? 0.0 : perm[g1] * valueOr(input.netToGross, g1, 1.0);
        const double k2 = perm.empty() ? 0.0 : perm[g2] * valueOr(input.netToGross, g2, 1.0);
        const double h1 = k1 * conn.geomFactor1;
        const double h2 = k2 * conn.geomFactor2;
        // The multiplier below is recovered by dividing by both half transmissibilities, so a
        // connection with a zero one is left out. An empty permeability list has the same effect.
        if (!(h1 > 0.0) || !(h2 > 0.0) || !(conn.trans > 0.0)) continue;
        // Inverts trans = multiplier / (1/h1 + 1/h2). With h1 = h2 = 200 and trans = 50 the
        // multiplier is 50 * 0.01 = 0.5.
        const double multiplier = conn.trans * (1.0 / h1 + 1.0 / h2);
        PlacedConnection c = conn;
        if (b1 >= 0) {
            const Block& b = blocks[b1];
            // cell1 lies on the low side of the connection, so its high face is the shared one;
            // for cell2 it is the low face.
            c.cell1 = b.first + b.lateralSub(axisOf(conn.kind), +1);
            c.geomFactor1 = b.lateralFactor(axisOf(conn.kind));
        } else {
            c.cell1 = newIndex[conn.cell1];
        }
        if (b2 >= 0) {
            const Block& b = blocks[b2];
            c.cell2 = b.first + b.lateralSub(axisOf(conn.kind), -1);
            c.geomFactor2 = b.lateralFactor(axisOf(conn.kind));
        } else {
            c.cell2 = newIndex[conn.cell2];
        }
        // The series formula again with the new factors. Continuing the example, if the first half
        // grows to 400 the result is 0.5 / (1/400 + 1/200) = 66.7.
        c.trans = multiplier / (1.0 / (k1 * c.geomFactor1) + 1.0 / (k2 * c.geomFactor2));
        conns.push_back(c);
    }

    // Connections inside each block: radial ones between rings, then angular ones between sectors.
    for (const Block& b : blocks) {
        const std::int32_t nr = b.rings;
        for (std::int32_t i = 0; i + 1 < nr; ++i) {
            const double rOut = b.r[i + 1];
            for (std::int32_t s = 0; s < 4; ++s) {
                // The next ring's centre radius depends on the sector once that ring is the
                // outermost. With nr = 2 this already holds for the first step.
                const double rhoNext = (i + 1 < nr - 1) ? b.rho[i + 1] : b.rhoOut[s];
                // Factors for radial flow through a sector: from the inner centre radius to the
                // shared circle, then from there to the outer centre radius. They act in series in
                // the transmissibility below.
                const double gin = b.theta[s] * b.dz / std::log(rOut / b.rho[i]);
                const double gout = b.theta[s] * b.dz / std::log(rhoNext / rOut);
                const double phi = s * kPi / 2.0;
                PlacedConnection c;
                // For i = 0 this is the centre cell for each sector, so it gets four connections
                // whose angles together make the full circle.
                c.cell1 = b.first + Block::subIndex(i, s);
                c.cell2 = b.first + Block::subIndex(i + 1, s);
                c.kind = ConnectionKind::AlongI;
                c.trans = b.perm > 0.0 ? b.perm / (1.0 / gin + 1.0 / gout) : 0.0;
                c.area = b.theta[s] * rOut * b.dz;
                c.centre = {b.centre[0] + rOut * std::cos(phi), b.centre[1] + rOut * std::sin(phi),
                            b.centre[2]};
                c.geomFactor1 = gin;
                c.geomFactor2 = gout;
                conns.push_back(c);
            }
        }
        // Starts at ring 1, because the centre cell has no sectors to connect.
        for (std::int32_t j = 1; j < nr; ++j) {
            const bool outermost = j == nr - 1;
            for (std::int32_t s = 0; s < 4; ++s) {
                // Sector 3 wraps to sector 0 and closes the ring. Its cell1 is then larger than
                // its cell2, which the swap further down puts right.
                const std::int32_t t = (s + 1) % 4;
                double ga, gb, ro;
                if (!outermost) {
                    // Factor for flow around the ring, from the middle of a sector to its edge,
                    // hence half the angle. The logarithm comes from summing dr / r across the
                    // ring.
                    const double lr = std::log(b.r[j + 1] / b.r[j]);
                    ga = b.dz * lr / (b.theta[s] / 2.0);
                    gb = b.dz * lr / (b.theta[t] / 2.0);
                    ro = b.r[j + 1];
                } else {
                    // The outermost ring ends at straight sides, so the equivalent radius of each
                    // sector stands in for its outer radius, and the mean of the two is used for
                    // area and centre.
                    ga = b.dz * std::log(b.outerR[s] / b.rL()) / (b.theta[s] / 2.0);
                    gb = b.dz * std::log(b.outerR[t] / b.rL()) / (b.theta[t] / 2.0);
                    ro = 0.5 * (b.outerR[s] + b.outerR[t]);
                }
                const double rMid = 0.5 * (b.r[j] + ro);
                const double phi = s * kPi / 2.0 + kPi / 4.0;
                PlacedConnection c;
                c.cell1 = b.first + Block::subIndex(j, s);
                c.cell2 = b.first + Block::subIndex(j, t);
                c.kind = ConnectionKind::AlongJ;
                c.trans = b.perm > 0.0 ? b.perm / (1.0 / ga + 1.0 / gb) : 0.0;
                c.area = (ro - b.r[j]) * b.dz;
                c.centre = {b.centre[0] + rMid * std::cos(phi), b.centre[1] + rMid * std::sin(phi),
                            b.centre[2]};
                c.geomFactor1 = ga;
                c.geomFactor2 = gb;
                conns.push_back(c);
            }
        }
    }
    // Puts the lower cell number first. The geometric factors belong to their cells and must be
    // swapped along; the transmissibility is the same in both directions.
    for (PlacedConnection& c : conns) {
        if (c.cell2 < c.cell1) {
            std::swap(c.cell1, c.cell2);
            std::swap(c.geomFactor1, c.geomFactor2);
        }
    }

    std::vector<BoundaryFace> faces;
    faces.reserve(boundaryFaces.size() + blocks.size() * 16);
    for (const BoundaryFace& face : boundaryFaces) {
        const std::int32_t bi = blockOf[face.cell];
        if (bi < 0) {
            BoundaryFace f = face;
            f.cell = newIndex[face.cell];
            faces.push_back(f);
            continue;
        }
        const Block& b = blocks[bi];
        // Top and bottom faces are divided among the sub-cells by area share, just like the
        // vertical connections.
        if (face.axis == 2) {
            for (std::int32_t sub = 0; sub < b.subCount(); ++sub) {
                const double frac = fraction(b, sub);
                BoundaryFace f = face;
                f.cell = b.first + sub;
                f.area *= frac;
                f.geomFactor *= frac;
                f.centre = shifted(b, sub, face.centre);
                faces.push_back(f);
            }
        } else {
            // A side face goes undivided to the sector that spans it, so area and centre are kept
            // and only the geometric factor is replaced.
            BoundaryFace f = face;
            f.cell = b.first + b.lateralSub(face.axis, face.side);
            f.geomFactor = b.lateralFactor(face.axis);
            faces.push_back(f);
        }
    }

    // A refined block's global cell now points to its centre cell. Inactive cells keep their -1.
    for (std::int32_t& a : globalToActive) {
        if (a >= 0) a = newIndex[a];
    }
    activeCells = std::move(cells2);
    bulkVolume = std::move(volume2);
    centres = std::move(centres2);
    extents = std::move(extents2);
    setConnections(conns);
    boundaryFaces = std::move(faces);
    hybridRing = std::move(ring2);
    hybridSector = std::move(sector2);
    hybridWellRadius = std::move(wellRadius2);
    hybridCentreRadius = std::move(centreRadius2);
    hybridInnerRadius = std::move(innerRadius2);
    hybridOuterRadius = std::move(outerRadius2);
    hybridParents = std::move(parents);
    // Must come after activeCells and the connections have been replaced, since the index is sized
    // by the one and filled from the other.
    indexConnections();
}

// Finds a sub-cell by the block's global index. The formula has to agree with Block::subIndex:
// with firstSubCell = 10, ring 2 and sector 1 give 10 + 4 + 1 + 1 = 16. Ring 0 ignores the sector;
// an unrefined block or a ring or sector out of range gives -1.
std::int32_t Grid::hybridSubCell(std::int32_t cell, std::int32_t ring, unsigned int sector) const {
    for (const HybridParent& p : hybridParents) {
        if (p.cell != cell) continue;
        if (ring < 0 || ring >= p.rings) return -1;
        if (ring == 0) return p.firstSubCell;
        if (sector > 3) return -1;
        return p.firstSubCell + 4 * (ring - 1) + 1 + static_cast<std::int32_t>(sector);
    }
    return -1;
}

// Cuts each refined sub-cell into wedge-shaped pieces with eight corner points. With 4 segments
// per quarter, the centre cell gives 16 pieces and a sector 4. Unrefined cells give none, and ring
// arrays that do not match the cell count give an empty result instead of an error.
std::vector<RingCell> hybridRingCells(const Grid& grid, int segmentsPerQuarter) {
    std::vector<RingCell> out;
    const std::size_t n = grid.activeCells.size();
    if (grid.hybridRing.empty() || grid.hybridInnerRadius.size() != grid.hybridRing.size() || n == 0)
        return out;
    if (grid.hybridRing.size() != n || grid.hybridOuterRadius.size() != n || grid.hybridSector.size() != n) {
        return out;
    }
    // Values below 1 count as 1, which keeps the divisions by count valid.
    const int segments = std::max(segmentsPerQuarter, 1);

    auto horizontalLength = [](const Vec3& p, const Vec3& q) { return std::hypot(q[0] - p[0], q[1] - p[1]); };
    for (std::size_t a = 0; a < n; ++a) {
        const std::int32_t ring = grid.hybridRing[a];
        if (ring < 0) continue;
        const CellCorners& c = grid.corners.at(static_cast<std::size_t>(grid.activeCells[a]));
        // Mean horizontal edge lengths of the block, taken from its first four corners: lenA along
        // corners 0 to 1, lenB along corners 0 to 2.
        const double lenA = 0.5 * (horizontalLength(c[0], c[1]) + horizontalLength(c[2], c[3]));
        const double lenB = 0.5 * (horizontalLength(c[1], c[3]) + horizontalLength(c[0], c[2]));
        const std::int32_t sector = grid.hybridSector[a];

        double start, span;
        int count;
        if (ring == 0) {
            // Starts at -45 degrees, where sector 0 of a square block begins, so the pieces of the
            // centre cell line up with those of the ring around it.
            start = -kPi / 4.0;
            span = 2.0 * kPi;
            count = 4 * segments;
        } else {
            // Half the sector angle, the counterpart of theta in refineHybrid but derived from the
            // corner lengths.
            const double half = (sector % 2 == 1) ? std::atan(lenA / lenB) : std::atan(lenB / lenA);
            start = sector * kPi / 2.0 - half;
            span = 2.0 * half;
            count = segments;
        }
        const double inner = grid.hybridInnerRadius[a];
        const double outerGiven = grid.hybridOuterRadius[a];
        // Outer radius in direction phi. Without a stored radius it is the distance to the nearer
        // block side: for a 100 x 100 block 50 at 0 degrees and 70.7 at 45 degrees. The huge value
        // stands for a side parallel to the ray and avoids a division by zero.
        auto outerAt = [&](double phi) {
            if (outerGiven > 0.0) return outerGiven;
            const double s = std::fabs(std::sin(phi));
            const double co = std::fabs(std::cos(phi));
            const double toSide = s <= 1e-12 ? 1e300 : 0.5 * lenB / s;
            const double toEnd = co <= 1e-12 ? 1e300 : 0.5 * lenA / co;
            return std::min(toSide, toEnd);
        };
        // Point at radius r and angle phi on a horizontal face of the block (corner offset 0 or 4).
        auto onFace = [&](int base, double r, double phi) {
            // Position across the block from 0 to 1 with the centre at 0.5; the clamp keeps
            // rounding from placing a point outside.
            const double u = std::clamp(0.5 + r * std::cos(phi) / lenA, 0.0, 1.0);
            const double v = std::clamp(0.5 + r * std::sin(phi) / lenB, 0.0, 1.0);
            // Bilinear weights in corner order. For u = 1 and v = 0.5 they are 0, 0.5, 0, 0.5, the
            // middle of the edge between corners 1 and 3, so the points follow tilted or skewed
            // faces.
            const double w[4] = {(1 - u) * (1 - v), u * (1 - v), (1 - u) * v, u * v};
            Vec3 p{0.0, 0.0, 0.0};
            for (int m = 0; m < 4; ++m) {
                for (int d = 0; d < 3; ++d) p[d] += w[m] * c[base + m][d];
            }
            return p;
        };
        for (int s = 0; s < count; ++s) {
            // The end angle of a piece uses the same formula as the start of the next, so
            // neighbouring pieces meet.
            const double phi0 = start + span * s / count;
            const double phi1 = start + span * (s + 1) / count;
            RingCell cell;
            // This is the active index of the sub-cell, not the global one.
            cell.cell = static_cast<std::int32_t>(a);
            for (int face = 0; face < 2; ++face) {
                // Points 0 to 3 lie on one horizontal face and 4 to 7 on the other; within a face
                // the radius varies first, then the angle.
                const int base = 4 * face;
                cell.points[base + 0] = onFace(base, inner, phi0);
                cell.points[base + 1] = onFace(base, outerAt(phi0), phi0);
                cell.points[base + 2] = onFace(base, inner, phi1);
                cell.points[base + 3] = onFace(base, outerAt(phi1), phi1);
            }
            out.push_back(cell);
        }
    }
    return out;
}

}  // namespace zan
