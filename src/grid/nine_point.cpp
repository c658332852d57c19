// *NINEPOINT: every 2 x 2 block of cells in the chosen plane gets two diagonal connections, and
// its four orthogonal connections give up part of their transmissibility to them.

#include <algorithm>
#include <array>
#include <cmath>

#include "grid/grid.hpp"
#include "grid/vec3.hpp"

namespace zan {

namespace {

// Star-to-diagonal weight of one block: starts at 4/3 and is capped so that no orthogonal half loses
// more than two thirds of itself.
double blockWeight(const std::array<double, 4>& t, const std::array<double, 4>& half) {
    // Cell pairs in the order of the orthogonal connections ab, cd, ac, bd. The entries of half
    // follow the same order, and redistribute uses an identical table, so the two must change
    // together.
    static constexpr int kPairs[4][2] = {{0, 1}, {2, 3}, {0, 2}, {1, 3}};
    const double sum = t[0] + t[1] + t[2] + t[3];
    double w = 4.0 / 3.0;
    for (int q = 0; q < 4; ++q) {
        const double tp = t[kPairs[q][0]], tq = t[kPairs[q][1]];
        // A pair with no positive value would divide by zero; it puts no limit on the weight.
        if (!(tp + tq > 0.0) || !(sum > 0.0)) continue;
        // r is what redistribute takes from half q at weight 1: tp*tq/(tp+tq) goes out and
        // tp*tq/sum comes back. With four values of 0.5, r = 0.25 * 1 / 2 = 0.125. The loss grows
        // linearly with the weight, so one division gives the cap.
        const double r = (tp * tq / (tp + tq)) * (sum - tp - tq) / sum;
        // For a half of 0.5 and r = 0.125 the cap is 2.67, so 4/3 stands. A half of zero brings
        // the weight to zero, and the block then gets no diagonals and leaves its halves as they
        // were.
        if (r > 0.0) w = std::min(w, (2.0 / 3.0) * half[q] / r);
    }
    return w;
}

// New orthogonal halves of one block and its two diagonals (a-d, b-c) from weighted cell values.
void redistribute(const std::array<double, 4>& tw, double sumW, const std::array<double, 4>& half,
                  std::array<double, 4>& newHalf, double& diagAD, double& diagBC) {
    static constexpr int kPairs[4][2] = {{0, 1}, {2, 3}, {0, 2}, {1, 3}};
    for (int q = 0; q < 4; ++q) {
        const double tp = tw[kPairs[q][0]], tq = tw[kPairs[q][1]];
        // The pair's direct series value is replaced by its share of a star joining all four
        // cells. With every tw = 2/3 and half = 0.5 this gives 0.5 - 1/3 + (4/9)/(8/3) = 1/3, and
        // each diagonal becomes 1/6.
        double h = half[q];
        if (tp + tq > 0.0) h -= tp * tq / (tp + tq);
        if (sumW > 0.0) h += tp * tq / sumW;
        newHalf[q] = h;
    }
    diagAD = sumW > 0.0 ? tw[0] * tw[3] / sumW : 0.0;
    diagBC = sumW > 0.0 ? tw[1] * tw[2] / sumW : 0.0;
}

// Two half-cell factors in series, without permeability: 2 and 2 give 1. A factor that is not
// positive makes the result 0, which callers test before dividing by it.
double harmonicFactor(const CellConnection& c) {
    if (!(c.geomFactor1 > 0.0) || !(c.geomFactor2 > 0.0)) return 0.0;
    return c.geomFactor1 * c.geomFactor2 / (c.geomFactor1 + c.geomFactor2);
}

}  // namespace

// faceConnections holds three entries per global cell, one per axis, each an index into
// connections or negative for none. The block loop only reads connections and collects changes on
// the side, so every block sees the unmodified values and the order of the blocks does not matter.
void Grid::addNinePoint(const BuildInput& input, const std::vector<std::int32_t>& faceConnections) {
    if (input.ninePoint != NinePoint::IJ && input.ninePoint != NinePoint::IK) return;
    // The table must cover every global cell; a mismatched one cannot be read safely.
    const std::size_t cells = static_cast<std::size_t>(nx) * static_cast<std::size_t>(ny) * nz;
    if (faceConnections.size() != 3 * cells || globalToActive.size() != cells) return;
    const bool planeIJ = input.ninePoint == NinePoint::IJ;
    const int mAxis = planeIJ ? 1 : 2;
    const int thirdAxis = planeIJ ? 2 : 1;
    const std::int32_t nm = planeIJ ? ny : nz;
    const std::int32_t nt = planeIJ ? nz : ny;

    // Only connections present at this point are reduced; the side arrays share their indices.
    const std::size_t existing = connections.size();
    std::vector<double> addedTrans(existing, 0.0);
    std::vector<double> addedGeom(existing, 0.0);
    std::vector<std::int32_t> blocks(existing, 0);
    std::vector<PlacedConnection> diagonals;

    // Global index with i running fastest. m walks the second axis of the plane and t the stack of
    // planes: j and k for IJ, k and j for IK.
    auto global = [&](std::int32_t i, std::int32_t m, std::int32_t t) {
        const std::int32_t j = planeIJ ? m : t;
        const std::int32_t k = planeIJ ? t : m;
        return static_cast<std::size_t>(i) +
               static_cast<std::size_t>(nx) * (j + static_cast<std::size_t>(ny) * k);
    };
    auto valueOr = [](const std::vector<double>& v, std::size_t g, double absent) {
        return v.empty() ? absent : v[g];
    };

    for (std::int32_t t = 0; t < nt; ++t) {
        for (std::int32_t m = 0; m + 1 < nm; ++m) {
            for (std::int32_t i = 0; i + 1 < nx; ++i) {
                // Cells a, b, c, d = (i, m), (i+1, m), (i, m+1), (i+1, m+1).
                const std::array<std::size_t, 4> g = {global(i, m, t), global(i + 1, m, t),
                                                      global(i, m + 1, t), global(i + 1, m + 1, t)};
                std::array<std::int32_t, 4> act;
                bool complete = true;
                for (int p = 0; p < 4; ++p) {
                    act[p] = globalToActive[g[p]];
                    complete = complete && act[p] >= 0;
                }
                // With an inactive cell in the block, its orthogonal connections keep these halves
                // in full.
                if (!complete) continue;
                // Orthogonal connections ab, cd, ac, bd.
                const std::array<std::int32_t, 4> conn = {
                    faceConnections[3 * g[0]], faceConnections[3 * g[2]], faceConnections[3 * g[0] + mAxis],
                    faceConnections[3 * g[1] + mAxis]};
                if (std::any_of(conn.begin(), conn.end(), [](std::int32_t c) { return c < 0; })) continue;

                std::array<double, 4> tCell{}, eCell{};
                for (int p = 0; p < 4; ++p) {
                    const Vec3& ext = extents[static_cast<std::size_t>(act[p])];
                    const double h1 = 0.5 * ext[0], h2 = 0.5 * ext[static_cast<std::size_t>(mAxis)];
                    const double s3 = ext[static_cast<std::size_t>(thirdAxis)];
                    double k1 = valueOr(input.permI, g[p], 0.0);
                    double k2 = valueOr(planeIJ ? input.permJ : input.permK, g[p], 0.0);
                    // Net-to-gross reduces horizontal permeability only, so in the IK plane k2,
                    // the vertical one, stays unscaled.
                    if (!input.netToGross.empty()) {
                        k1 *= input.netToGross[g[p]];
                        if (planeIJ) k2 *= input.netToGross[g[p]];
                    }
                    // Series average of the two permeabilities weighted by the half lengths: h1 =
                    // h2 with 100 and 50 gives 66.7. If either permeability is zero, the cell
                    // contributes nothing to the diagonals.
                    const double denom = h2 * k1 + h1 * k2;
                    const double kd = denom > 0.0 ? (h1 + h2) * k1 * k2 / denom : 0.0;
                    // Geometry part of the cell value: for a square cell it is half the extent s3
                    // across the plane.
                    const double shape =
                        (h1 + h2 > 0.0 && h1 * h1 + h2 * h2 > 0.0) ? h1 * h2 / (h1 * h1 + h2 * h2) * s3 : 0.0;
                    tCell[p] = kd * shape;
                    eCell[p] = shape;
                }
                std::array<double, 4> halfT{}, halfG{};
                for (int q = 0; q < 4; ++q) {
                    const CellConnection& c = connections[static_cast<std::size_t>(conn[q])];
                    halfT[q] = 0.5 * c.trans;
                    halfG[q] = 0.5 * harmonicFactor(c);
                }

                // Flow and pure geometry get separate weights, since permeability contrasts can
                // cap one and not the other.
                const double wT = blockWeight(tCell, halfT);
                const double wG = blockWeight(eCell, halfG);
                std::array<double, 4> tw{}, ew{};
                for (int p = 0; p < 4; ++p) {
                    tw[p] = wT * tCell[p];
                    ew[p] = wG * eCell[p];
                }
                const double sumT = wT * (tCell[0] + tCell[1] + tCell[2] + tCell[3]);
                const double sumG = wG * (eCell[0] + eCell[1] + eCell[2] + eCell[3]);
                std::array<double, 4> newT{}, newG{};
                double dAD = 0.0, dBC = 0.0, eAD = 0.0, eBC = 0.0;
                redistribute(tw, sumT, halfT, newT, dAD, dBC);
                redistribute(ew, sumG, halfG, newG, eAD, eBC);

                for (int q = 0; q < 4; ++q) {
                    const std::size_t c = static_cast<std::size_t>(conn[q]);
                    addedTrans[c] += newT[q];
                    const double full = harmonicFactor(connections[c]);
                    // Kept as a fraction of the present series factor, so that one number can
                    // later scale both half factors.
                    if (full > 0.0) addedGeom[c] += newG[q] / full;
                    ++blocks[c];
                }

                // Diagonals a -> d, then c -> b.
                const int from[2] = {0, 2};
                const int to[2] = {3, 1};
                const double dTrans[2] = {dAD, dBC};
                const double dGeom[2] = {eAD, eBC};
                for (int s = 0; s < 2; ++s) {
                    const std::size_t gFirst = g[static_cast<std::size_t>(from[s])];
                    // Eight factors per global cell; entries 6 and 7 belong to the two diagonals
                    // and are read at the cell where the diagonal starts, a or c.
                    const double f = input.areaFactors.empty() ? 1.0 : input.areaFactors[8 * gFirst + 6 + s];
                    const double trans = dTrans[s] * f;
                    const double geom = input.nineConduction ? 2.0 * dGeom[s] * f : 0.0;
                    // A diagonal without flow is still kept when conduction is on and its
                    // geometric factor is positive.
                    if (!(trans > 0.0) && !(input.nineConduction && geom > 0.0)) continue;
                    const std::int32_t c1 = act[static_cast<std::size_t>(from[s])];
                    const std::int32_t c2 = act[static_cast<std::size_t>(to[s])];
                    const Vec3& ext = extents[static_cast<std::size_t>(c1)];
                    const double hi = 0.5 * ext[0], hm = 0.5 * ext[static_cast<std::size_t>(mAxis)];
                    PlacedConnection d;
                    d.cell1 = c1;
                    d.cell2 = c2;
                    d.kind = ConnectionKind::NonNeighbour;
                    d.trans = trans;
                    // The extent across the plane times half the cell's diagonal, from the
                    // starting cell: a 100 x 100 x 10 cell gives 10 * 70.7 = 707.
                    d.area = ext[static_cast<std::size_t>(thirdAxis)] * std::sqrt(hi * hi + hm * hm);
                    d.centre = vec::scale(vec::add(centres[static_cast<std::size_t>(c1)],
                                                   centres[static_cast<std::size_t>(c2)]),
                                          0.5);
                    // Both sides carry twice the diagonal's value because harmonicFactor of two
                    // equal factors returns half of one.
                    d.geomFactor1 = geom;
                    d.geomFactor2 = geom;
                    diagonals.push_back(d);
                }
            }
        }
    }

    // An interior connection belongs to two blocks and becomes the sum of its two new halves; one on
    // the edge of the plane keeps its untouched half.
    for (std::size_t c = 0; c < existing; ++c) {
        if (blocks[c] == 0) continue;
        CellConnection& conn = connections[c];
        // Share of the old value that no block replaced: 0.5 for one block, 0 for two. An old
        // value of 1 with new halves of 1/3 ends as 0.833 on the edge and 0.667 inside.
        const double r0 = (2.0 - blocks[c]) / 2.0;
        const double tNew = r0 * conn.trans + addedTrans[c];
        if (conn.trans > 0.0) {
            // Area shrinks in step with transmissibility, so the ratio has to be taken before
            // conn.trans is overwritten. A negative ratio counts as zero.
            const double ratio = tNew / conn.trans;
            conn.area *= ratio > 0.0 ? ratio : 0.0;
        }
        conn.trans = tNew;
        if (input.nineConduction) {
            // Scaling both factors alike scales their series value by the same amount.
            const double scale = r0 + addedGeom[c];
            conn.geomFactor1 *= scale;
            conn.geomFactor2 *= scale;
        }
    }
    // Added only after the reduction loop, so the diagonals themselves are never reduced.
    for (const PlacedConnection& d : diagonals) addConnection(d);
    nonNeighbourCount += static_cast<std::int32_t>(diagonals.size());
}

}  // namespace zan
