// Analytic aquifers of a case: connected faces, resolved properties, constants and summary lines.
#include "init/aquifer_setup.hpp"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdio>
#include <map>
#include <numbers>
#include <stdexcept>
#include <string>
#include <tuple>
#include <vector>

#include "core/case_spec.hpp"
#include "core/physical_constants.hpp"
#include "core/unit_factors.hpp"
#include "grid/cell_geometry.hpp"
#include "grid/cell_static.hpp"
#include "grid/grid.hpp"
#include "init/case_cells.hpp"

namespace zan {

namespace {

// Turns the aquifer keywords of a case into finished plans by choosing the connected faces,
// averaging the connected cells, filling the properties the deck leaves open and computing the
// influx constants. A walk over the grid decides which faces are open; the resulting face list
// then drives the column thickness, the pore-volume averages and the connection fractions. In a
// run over ranks a rank sees just its own cells, so totals pass through the shared sum and maximum
// callbacks before they are tested or divided. The ranks therefore have to go through the same
// reductions in the same order, including a rank that holds no face of the aquifer.
constexpr double kPi = std::numbers::pi;
constexpr double kMilliDarcy = kSquareMetresPerMilliDarcy;

// `number` counts from 1 in deck order: the entry points pass n + 1 for element n, and planAquifer
// subtracts 1 again where it indexes a list by it.
[[noreturn]] void fail(std::size_t number, const std::string& text) {
    throw std::runtime_error("*AQUIFER " + std::to_string(number) + ": " + text);
}

// Position of an active cell's global cell on the grid.
struct CellPosition {
    std::int32_t i = 0;
    std::int32_t j = 0;
    std::int32_t k = 0;
};

// Answers questions about cells and faces from the deck arrays and the grid together. It keeps
// references to both, so they have to outlive the walk. Its methods are const, yet inactive() may
// still raise `unsure`, which makes the result of a selection depend on a flag the caller has to
// read afterwards.
class FaceWalk {
  public:
    // Without rank sums each active cell counts as owned. With them the owned cells are the active
    // indices below `ownedCells`, and higher indices are cells the rank sees but must not count,
    // or the sums over ranks would include them twice.
    FaceWalk(const CaseSpec& caseSpec, const Grid& grid, const AquiferRanks* rankSums)
        : spec(caseSpec.grid),
          g(grid),
          ranks(rankSums),
          ownCells(rankSums != nullptr ? static_cast<std::int32_t>(rankSums->ownedCells)
                                       : grid.activeCount()) {}

    // Whether an active cell is one of this rank's own (every cell on one rank).
    bool own(std::int32_t cell) const { return cell >= 0 && cell < ownCells; }

    // Adds the values over the ranks, element by element (nothing on one rank).
    void sum(std::vector<double>& values) const {
        // Over ranks this is a joint step: the vectors have to have the same length and element
        // order on each rank, so a rank without faces still calls it with zeros.
        if (ranks != nullptr) ranks->sums(values);
    }

    // The global index runs fastest along I, then J, then K. With nx = 10 and ny = 5, global 137
    // gives i = 7, j = 13 % 5 = 3 and k = 137 / 50 = 2.
    CellPosition position(std::int32_t cell) const {
        const auto global = g.activeCells.at(static_cast<std::size_t>(cell));
        return {global % g.nx, (global / g.nx) % g.ny, global / (g.nx * g.ny)};
    }

    // Inverse of the split in position(). It has no range check, so code that steps to a neighbour
    // asks onEdge() first; stepping past i = nx - 1 would land in the next row instead of outside
    // the grid.
    std::int32_t global(std::int32_t i, std::int32_t j, std::int32_t k) const {
        return i + g.nx * (j + g.ny * k);
    }

    // On ranks a cell off the rank and its ghosts is inactive where the deck's ACTNUM says so;
    // otherwise it may be an active cell of another rank without a connection here: `unsure`.
    bool inactive(std::int32_t global) const {
        const auto at = static_cast<std::size_t>(global);
        if (g.activeOf(global) >= 0) return false;
        // Two cases are certain: a walk without ranks, where a missing active index settles it,
        // and a deck entry of 0. An empty or too short ACTNUM array proves nothing, so such a cell
        // falls through to the doubtful case.
        if (ranks == nullptr || (at < spec.active.size() && spec.active[at] == 0)) return true;
        // The answer is still true so that the selection can finish. planAquifer later takes the
        // maximum of this flag over the ranks and refuses the aquifer if it is raised anywhere.
        unsure = true;
        return true;
    }

    // Whether the face of a cell at `at` on `axis` towards `side` lies on the grid's outer edge.
    bool onEdge(const CellPosition& at, std::int32_t axis, std::int32_t side) const {
        // A negative side means the low face and looks for index 0; otherwise the high face is
        // meant and the last index counts. With nx = 10, i = 9 is on the edge for side 1 but not
        // for side -1.
        const std::int32_t index = axis == 0 ? at.i : axis == 1 ? at.j : at.k;
        const std::int32_t count = axis == 0 ? g.nx : axis == 1 ? g.ny : g.nz;
        return side < 0 ? index == 0 : index == count - 1;
    }

    // Every cell beyond the face up to the grid edge is inactive (true at once on the edge).
    bool openBeyond(CellPosition at, std::int32_t axis, std::int32_t side) const {
        // The edge test comes before each step, so the index stays inside the grid. For nx = 6, i
        // = 3 and side 1 the cells i = 4 and i = 5 are tested, then the loop ends. `at` is a copy,
        // so the caller's position does not move.
        while (!onEdge(at, axis, side)) {
            (axis == 0 ? at.i : axis == 1 ? at.j : at.k) += side;
            if (!inactive(global(at.i, at.j, at.k))) return false;
        }
        return true;
    }

    // Every cell below is inactive and, with a DK array, has no positive thickness.
    bool openBelow(const CellPosition& at) const {
        // K grows downwards here. In the last layer the loop has no pass and the face counts as
        // open.
        for (std::int32_t k = at.k + 1; k < g.nz; ++k) {
            const std::int32_t cell = global(at.i, at.j, k);
            if (!inactive(cell)) return false;
            // An inactive cell that still has thickness in DK closes the column; without a DK
            // array activity alone decides.
            if (!spec.dk.empty() && spec.dk.at(static_cast<std::size_t>(cell)) > 0.0) return false;
        }
        return true;
    }

    // Applies the location keyword to one candidate face. It covers the unsigned *REGION boxes
    // only; signed ones bring their own faces through signedBoxFaces().
    bool takes(const AquiferSpec& aquifer, const BoundaryFace& face) const {
        // The negated comparison turns away a NaN area as well as zero and negative ones.
        if (!(face.area > 0.0)) return false;
        const CellPosition at = position(face.cell);
        const bool lateral = face.axis < 2;
        switch (aquifer.connection) {
            case AquiferAttachment::Boundary:
                return lateral && onEdge(at, face.axis, face.side);
            case AquiferAttachment::ResBnd:
                return lateral && openBeyond(at, face.axis, face.side);
            case AquiferAttachment::Bottom:
                return face.axis == 2 && face.side > 0 && openBelow(at);
            case AquiferAttachment::Region:
                // Unsigned boxes reach faces on the grid's outer edge only, vertical ones
                // included, since `lateral` is not asked for here.
                if (!onEdge(at, face.axis, face.side)) return false;
                for (const AquiferRegion& box : aquifer.regions) {
                    if (box.side != 0) continue;
                    // A box without a face direction accepts each axis. The first box that matches
                    // ends the search, so overlapping unsigned boxes still take a face once.
                    const bool direction = box.face == AquiferRegion::kNoFace || box.face == face.axis;
                    if (direction && at.i >= box.i1 && at.i <= box.i2 && at.j >= box.j1 && at.j <= box.j2 &&
                        at.k >= box.k1 && at.k <= box.k2)
                        return true;
                }
                return false;
        }
        return false;
    }

    const GridSpec& spec;
    const Grid& g;
    const AquiferRanks* ranks;
    std::int32_t ownCells;
    // Mutable because the const query inactive() raises it. It says that at least one answer since
    // the last reset rested on a cell this rank cannot judge.
    mutable bool unsure = false;
};

// The grid lists lateral boundary faces on its outer edge only; *RESBND also reaches the lateral
// faces of active cells towards inactive neighbours (cells outside hybrid refinements).
std::vector<BoundaryFace> innerLateralFaces(const FaceWalk& walk) {
    const Grid& g = walk.g;
    std::vector<BoundaryFace> faces;
    for (std::int32_t cell = 0; cell < walk.ownCells; ++cell) {
        // A ring number of 0 or more marks a cell inside a hybrid refinement; -1 marks one
        // outside.
        if (!g.hybridRing.empty() && g.hybridRing.at(static_cast<std::size_t>(cell)) >= 0) continue;
        const CellPosition at = walk.position(cell);
        for (std::int32_t axis = 0; axis < 2; ++axis) {
            for (const std::int32_t side : {-1, 1}) {
                // Edge faces are already in the grid's boundary list, so adding them here would
                // connect them twice and double their weight.
                if (walk.onEdge(at, axis, side)) continue;
                CellPosition next = at;
                (axis == 0 ? next.i : next.j) += side;
                // Only the direct neighbour is tested here. takenFaces() passes the result through
                // takes(), whose openBeyond() follows the row on to the edge.
                if (!walk.inactive(walk.global(next.i, next.j, next.k))) continue;
                const auto global =
                    static_cast<std::size_t>(g.activeCells.at(static_cast<std::size_t>(cell)));
                BoundaryFace f;
                f.cell = cell;
                f.axis = axis;
                f.side = side;
                f.area =
                    cellFace(cornersAt(g, static_cast<std::int64_t>(global)), axis, side > 0 ? 1 : 0).area;
                faces.push_back(f);
            }
        }
    }
    return faces;
}

// The faces of the signed *REGION boxes, with each face's influx weight appended to `weights`:
// every active cell of a box gives its face on the box's side when the neighbour there is outside
// the grid or inactive, or active with *INTERNAL.
std::vector<BoundaryFace> signedBoxFaces(std::size_t number, const FaceWalk& walk, const AquiferSpec& spec,
                                         std::vector<double>& weights) {
    const Grid& g = walk.g;
    std::vector<BoundaryFace> faces;
    for (const AquiferRegion& box : spec.regions) {
        // A side of 0 marks an unsigned box, which takes() has handled. Because this test comes
        // first, a refined grid is refused only when a signed box is present.
        if (box.side == 0) continue;
        if (!g.hybridRing.empty())
            fail(number, "signed faces on a grid with *REFINE *HYBRID are not supported yet");
        // The box bounds are inclusive and zero-based. Each signed box adds its own entries, so a
        // face covered by two of them appears twice, each time with that box's weight.
        for (std::int32_t k = box.k1; k <= box.k2; ++k)
            for (std::int32_t j = box.j1; j <= box.j2; ++j)
                for (std::int32_t i = box.i1; i <= box.i2; ++i) {
                    const std::int32_t global = walk.global(i, j, k);
                    const std::int32_t cell = g.activeOf(global);
                    // Also drops inactive cells, whose active index is negative.
                    if (!walk.own(cell)) continue;
                    const CellPosition at{i, j, k};
                    // A face on the edge is open without a look at its neighbour, and the
                    // neighbour index is formed only when there is one. *INTERNAL skips the test
                    // altogether, so the face is taken even between two active cells.
                    if (!walk.onEdge(at, box.face, box.side) && !box.internal) {
                        CellPosition next = at;
                        (box.face == 0 ? next.i : box.face == 1 ? next.j : next.k) += box.side;
                        if (!walk.inactive(walk.global(next.i, next.j, next.k))) continue;
                    }
                    BoundaryFace f;
                    f.cell = cell;
                    f.axis = box.face;
                    f.side = box.side;
                    f.area = cellFace(cornersAt(g, global), box.face, box.side > 0 ? 1 : 0).area;
                    faces.push_back(f);
                    // A negative coefficient stands for "not given" and falls back on the face
                    // area; a given one replaces the area instead of scaling it. For an area of
                    // 250 and a multiplier of 2, -1 gives 500, 30 gives 60 and 0 gives 0. This
                    // push has to stay paired with the one above, as the two lists are read by the
                    // same index.
                    weights.push_back((box.coefficient < 0.0 ? f.area : box.coefficient) * box.multiplier);
                }
    }
    return faces;
}

// An array the deck does not give reads as 0. The average then becomes 0 too, and planAquifer
// rejects it where the aquifer's constants need a positive value.
double cellValue(const std::vector<double>& values, std::int32_t global) {
    return values.empty() ? 0.0 : values.at(static_cast<std::size_t>(global));
}

// Ring below 1 (outside refinements or an innermost ring).
bool outerOrInnermost(const Grid& grid, std::int32_t cell) {
    // Leaving out rings 1 and up keeps a refined block from adding the same layer's thickness once
    // per ring.
    return grid.hybridRing.empty() || grid.hybridRing.at(static_cast<std::size_t>(cell)) < 1;
}

// Column thickness over ranks: the sums of columnThickness on dense (i, j) tables added over the
// ranks (a grid over ranks has no hybrid refinements).
std::vector<double> rankedColumnThickness(const FaceWalk& walk, const std::vector<AquiferFace>& faces,
                                          bool bottom) {
    const Grid& grid = walk.g;
    // Dense tables instead of a map give each rank the same length and element order, which the
    // element-by-element sum relies on.
    const auto columns = static_cast<std::size_t>(grid.nx) * static_cast<std::size_t>(grid.ny);
    const auto column = [&](const CellPosition& at) {
        return static_cast<std::size_t>(at.j) * static_cast<std::size_t>(grid.nx) +
               static_cast<std::size_t>(at.i);
    };
    // Four lateral tables (axis I or J, side - or +), then the bottom's whole columns.
    const auto lateral = [&](const AquiferFace& f) {
        // The table number is 2 * axis plus 1 for the high side. With nx = 4 and ny = 3 a table
        // has 12 entries, so a high J face at i = 2, j = 1 goes to 3 * 12 + 6 = 42.
        return static_cast<std::size_t>(2 * f.axis + (f.side > 0 ? 1 : 0)) * columns +
               column(walk.position(f.cell));
    };
    const auto dz = [&](std::int32_t cell) { return grid.extents.at(static_cast<std::size_t>(cell))[2]; };
    std::vector<double> sums(5 * columns, 0.0);
    for (const AquiferFace& f : faces)
        if (f.axis < 2) sums[lateral(f)] += dz(f.cell);
    // For a bottom aquifer the whole column counts, not just the cells with a taken face, so the
    // loop runs over the owned cells. Ghosts stay out because their owner adds them.
    if (bottom)
        for (std::int32_t cell = 0; cell < walk.ownCells; ++cell)
            if (outerOrInnermost(grid, cell)) sums[4 * columns + column(walk.position(cell))] += dz(cell);
    // A column may be split between ranks; its thickness is complete only after this sum, so
    // nothing may be read from the tables earlier.
    walk.sum(sums);
    std::vector<double> out;
    out.reserve(faces.size());
    for (const AquiferFace& f : faces) {
        const double bottomColumn = bottom ? sums[4 * columns + column(walk.position(f.cell))] : 0.0;
        out.push_back(f.axis < 2 ? sums[lateral(f)] : bottomColumn);
    }
    return out;
}

// Thickness of the column of every taken face (see planAquifers).
std::vector<double> columnThickness(const FaceWalk& walk, const std::vector<AquiferFace>& faces,
                                    bool bottom) {
    // The map-based sums below see this process's cells alone, so a run over ranks takes the dense
    // tables instead. Both return one thickness per face, in the order of `faces`.
    if (walk.ranks != nullptr) return rankedColumnThickness(walk, faces, bottom);
    const Grid& grid = walk.g;
    const auto dz = [&](std::int32_t cell) { return grid.extents.at(static_cast<std::size_t>(cell))[2]; };
    const auto key = [&](const AquiferFace& f) {
        const CellPosition at = walk.position(f.cell);
        std::int32_t refinement = -1;
        if (!grid.hybridRing.empty() && grid.hybridRing.at(static_cast<std::size_t>(f.cell)) >= 0)
            refinement = grid.hybridSector.at(static_cast<std::size_t>(f.cell));
        return std::make_tuple(at.i, at.j, f.axis, f.side, refinement);
    };
    std::map<std::tuple<std::int32_t, std::int32_t, std::int32_t, std::int32_t, std::int32_t>, double>
        lateral;
    // Only layers with a taken face add up. If two of three 5 m layers connect on a side, both
    // faces get 10 m, not 15 m.
    for (const AquiferFace& f : faces)
        if (f.axis < 2) lateral[key(f)] += dz(f.cell);
    std::map<std::pair<std::int32_t, std::int32_t>, double> columns;
    if (bottom) {
        for (std::int32_t cell = 0; cell < grid.activeCount(); ++cell) {
            if (!outerOrInnermost(grid, cell)) continue;
            const CellPosition at = walk.position(cell);
            columns[{at.i, at.j}] += dz(cell);
        }
    }
    std::vector<double> out;
    out.reserve(faces.size());
    for (const AquiferFace& f : faces) {
        if (f.axis < 2) {
            // The key exists already, because the first loop entered each lateral face; the lookup
            // adds no entry.
            out.push_back(lateral[key(f)]);
        } else if (bottom) {
            const CellPosition at = walk.position(f.cell);
            out.push_back(columns[{at.i, at.j}]);
        } else {
            // A vertical face outside the bottom location, as a *REGION box can select, has no
            // column of its own and enters the average with 0.
            out.push_back(0.0);
        }
    }
    return out;
}

// The switch names each location and leaves through the final return for *BOUNDARY, so there is a
// word to print on every path.
const char* locationWord(AquiferAttachment location) {
    switch (location) {
        case AquiferAttachment::Bottom:
            return "BOTTOM";
        case AquiferAttachment::ResBnd:
            return "RESBND";
        case AquiferAttachment::Region:
            return "REGION";
        case AquiferAttachment::Boundary:
            break;
    }
    return "BOUNDARY";
}

// The line of one aquifer: its resolved properties, then the constants of its own method. A
// Fetkovich aquifer gives its productivity index, its capacity (and the initial water volume it
// stands for), the pore-volume average of the connected cells' set-up pressures, from which every
// connection's aquifer pressure starts, and its time constant Wc / J.
// "N connections", over ranks with the most that one rank holds.
std::string connectionWords(const AquiferPlan& a) {
    std::string words = std::to_string(a.connectionCount) + " connections";
    if (a.rankShare > 0) words += " (at most " + std::to_string(a.rankShare) + " on one rank)";
    return words;
}

// Converts the SI values of the plan to the printed units. A line that does not fit its buffer
// raises std::logic_error instead of being printed cut off.
std::string summaryLine(std::size_t number, const AquiferPlan& a, double initialPressure) {
    char line[768];
    const bool fetkovich = a.method == AquiferMethod::Fetkovich;
    // A constant-flux aquifer returns early, as it is described by its area and rate and has no
    // influx constants to show.
    if (a.method == AquiferMethod::ConstantFlux) {
        char text[256];
        const int n = std::snprintf(text, sizeof text,
                                    "aquifer %zu (%s, constant flux): %s, contact area %.6g m2, "
                                    "flux %.6g m3/d of surface water\n",
                                    number, locationWord(a.location), connectionWords(a).c_str(), a.area,
                                    a.surfaceFlux * kSecondsPerDay);
        // snprintf returns the length it wanted to write, so a value equal to the buffer size
        // already means that the last character was lost to the terminator.
        if (n < 0 || static_cast<std::size_t>(n) >= sizeof text)
            throw std::logic_error("aquifer summary line too long");
        return text;
    }
    int used =
        std::snprintf(line, sizeof line,
                      "aquifer %zu (%s, %s): %s, contact area %.6g m2, h %.6g m, phi %.4g, k %.6g mD, "
                      "r0 %.6g m, angle %.4g, R-ratio %.4g, mu %.6g cP, c %.6g 1/kPa, ",
                      number, locationWord(a.location), fetkovich ? "Fetkovich" : "Carter-Tracy",
                      connectionWords(a).c_str(), a.area, a.thickness, a.porosity,
                      a.permeability / kMilliDarcy, a.radius, a.angle, a.radiusRatio,
                      a.viscosity / kPascalSecondsPerCentipoise, a.compressibility * kPascalsPerKilopascal);
    if (used < 0 || static_cast<std::size_t>(used) >= sizeof line)
        throw std::logic_error("aquifer summary line too long");
    // The second part starts on the terminating null of the first, which joins the two into one
    // string. The check above leaves at least one byte of room.
    const auto rest = static_cast<std::size_t>(used);
    // Values per pascal are multiplied by 1000 and rates per second by 86400: a J of 1e-9 m3/(Pa
    // s) prints as 0.0864 m3/(kPa d). Wc over the compressibility gives back the water volume.
    if (fetkovich)
        used = std::snprintf(line + rest, sizeof line - rest,
                             "J %.6g m3/(kPa d), Wc %.6g m3/kPa, initial water %.6g m3, "
                             "initial pressure %.6g kPa, Wc/J %.6g d\n",
                             a.J * kPascalsPerKilopascal * kSecondsPerDay, a.Wc * kPascalsPerKilopascal,
                             a.Wc / a.compressibility, initialPressure / kPascalsPerKilopascal,
                             a.Wc / a.J / kSecondsPerDay);
    else
        used = std::snprintf(line + rest, sizeof line - rest, "U %.6g m3/kPa, tau %.6g d\n",
                             a.U * kPascalsPerKilopascal, a.tau / kSecondsPerDay);
    if (used < 0 || static_cast<std::size_t>(used) >= sizeof line - rest)
        throw std::logic_error("aquifer summary line too long");
    return line;
}

// The water of the connected cells' one PVT region, from a rank that holds connected cells.
AquiferWater rankedWater(std::size_t number, const AquiferRanks& ranks, const std::vector<CellStatic>& cells,
                         const std::vector<AquiferFace>& faces, const AquiferWaterFunction& water,
                         double pressure, double temperature) {
    constexpr double kNone = -1e300;            // below any value, for the ranks without connected cells
    std::vector<double> regions{kNone, kNone};  // largest region, minus the smallest
    // Only a maximum over ranks is available, so the smallest region is found as the maximum of
    // the negated numbers. Regions 2 and 3 give {3, -2}, and 3 differs from 2, so the run is
    // refused; region 2 alone gives {2, -2} and passes.
    for (const AquiferFace& f : faces) {
        const double region = cells.at(static_cast<std::size_t>(f.cell)).pvtRegion;
        regions[0] = std::max(regions[0], region);
        regions[1] = std::max(regions[1], -region);
    }
    ranks.maxima(regions);
    if (regions[0] != -regions[1])
        fail(number,
             "a run on several ranks is not supported yet for connected cells in several PVT regions");
    // Ranks with faces evaluate the same region at the same averaged conditions, so the maximum
    // picks their common value over the filler of ranks that hold none. The water function is not
    // called on a rank without a face, which has no cell to pass.
    std::vector<double> values(4, kNone);
    if (!faces.empty()) {
        const AquiferWater w = water(faces.front().cell, pressure, temperature);
        values = {w.density, w.viscosity, w.compressibility, w.surfaceDensity};
    }
    ranks.maxima(values);
    return {values[0], values[1], values[2], values[3]};
}

// The faces the location keyword selects among the walk's own cells: those of the grid's boundary
// faces in their order, then (*RESBND) the lateral faces towards inactive neighbours, then the faces
// of the signed *REGION boxes.
std::vector<AquiferFace> takenFaces(std::size_t number, const AquiferSpec& spec, const FaceWalk& walk) {
    // Without a signed box the weight of a face is its area. The order of the list is kept up to
    // the plan, and the column thickness is matched to it by index.
    std::vector<AquiferFace> faces;
    const auto take = [&faces](const BoundaryFace& f, double weight) {
        faces.push_back({f.cell, f.axis, f.side, f.area, weight});
    };
    for (const BoundaryFace& f : walk.g.boundaryFaces)
        if (walk.own(f.cell) && walk.takes(spec, f)) take(f, f.area);
    // These faces never repeat the ones above, since innerLateralFaces() leaves out the grid edge.
    if (spec.connection == AquiferAttachment::ResBnd)
        for (const BoundaryFace& f : innerLateralFaces(walk))
            if (walk.takes(spec, f)) take(f, f.area);
    std::vector<double> weights;
    const std::vector<BoundaryFace> boxed = signedBoxFaces(number, walk, spec, weights);
    for (std::size_t n = 0; n < boxed.size(); ++n) take(boxed[n], weights[n]);
    return faces;
}

// Works in a fixed order, because later steps read earlier results: the thickness is settled
// before the radius, the properties before the constants, and the constants before the summary.
// Tests on totals come after the reduction, so the ranks see the same number and fail together.
AquiferPlan planAquifer(std::size_t number, const AquiferSpec& spec, const FaceWalk& walk,
                        const CaseSpec& caseSpec, const std::vector<CellStatic>& cells,
                        const std::vector<double>& pressure, const std::vector<double>& temperature,
                        const AquiferWaterFunction& water) {
    const Grid& grid = walk.g;
    const GridSpec& gs = caseSpec.grid;
    const bool bottom = spec.connection == AquiferAttachment::Bottom;

    // 1. The faces the location keyword selects; over ranks, those rank 0 found on the whole grid
    // when it gave them.
    const bool given = walk.ranks != nullptr && gs.rankAquiferFaces.size() == gs.aquifers.size();
    // Rank 0's lists are used only when there is one per aquifer; otherwise the rank selects its
    // own faces and may meet cells it cannot judge.
    const std::vector<AquiferFace> faces =
        given ? gs.rankAquiferFaces.at(number - 1) : takenFaces(number, spec, walk);
    // A connection on a cell of another rank would be counted again in the sums, so a given list
    // is checked before it is used.
    for (const AquiferFace& f : faces)
        if (!walk.own(f.cell)) fail(number, "a connection outside this rank's own cells");
    // The maximum over flags of 0 and 1 tells whether any rank was unsure; the second element
    // becomes the largest connection count on one rank.
    std::vector<double> share{walk.unsure ? 1.0 : 0.0, static_cast<double>(faces.size())};
    if (walk.ranks != nullptr) {
        walk.ranks->maxima(share);
        walk.unsure = false;
        if (share[0] > 0.0)
            fail(number,
                 "a run on several ranks is not supported yet for a connection beside a cell of another rank "
                 "that ACTNUM does not make inactive");
    }
    // Weight and area are summed apart. The weights fix how the influx is shared out, while the
    // area sets the default thickness, radius and angle; they differ as soon as a coefficient or a
    // multiplier is given.
    double weightSum = 0.0;
    for (const AquiferFace& f : faces) weightSum += f.weight;
    double area = 0.0;
    for (const AquiferFace& f : faces) area += f.area;
    std::vector<double> totals{static_cast<double>(faces.size()), weightSum, area};
    walk.sum(totals);
    weightSum = totals[1];
    // Tested on the total, as a single rank may well hold no connection.
    if (!(totals[0] > 0.0)) fail(number, "no aquifer connection found (check the location keyword)");
    if (!(weightSum > 0.0)) fail(number, "the influx coefficients of the connections sum to zero");

    // 2. Contact area and column thickness of every face.
    AquiferPlan a;
    a.location = spec.connection;
    a.method = spec.method;
    a.leak = spec.leak;
    a.shared = spec.shared;
    a.connectionCount = static_cast<std::size_t>(totals[0]);
    if (walk.ranks != nullptr) a.rankShare = static_cast<std::size_t>(share[1]);
    a.area = totals[2];
    const std::vector<double> column = columnThickness(walk, faces, bottom);

    // 3. Pore-volume averages over the faces.
    double volume = 0.0, hBar = 0.0, phiBar = 0.0, kBar = 0.0, pBar = 0.0, tBar = 0.0;
    // The sum runs over faces, not cells, so a cell with two taken faces counts twice. With pore
    // volumes of 100 (two faces) and 200 (one face) both cells weigh the same.
    for (std::size_t n = 0; n < faces.size(); ++n) {
        const AquiferFace& f = faces[n];
        const auto c = static_cast<std::size_t>(f.cell);
        // Deck arrays are read at the index caseCell() gives, whereas cells, pressure and
        // temperature go by the active index; the two must not be mixed.
        const auto at = static_cast<std::int32_t>(caseCell(gs, grid, c));
        const double v = cells.at(c).poreVolume;
        // Permeability is taken along the face's normal, the direction in which the water enters.
        const std::vector<double>& perm = f.axis == 0 ? gs.permI : f.axis == 1 ? gs.permJ : gs.permK;
        volume += v;
        hBar += v * column[n];
        phiBar += v * cellValue(gs.porosity, at);
        kBar += v * cellValue(perm, at);
        pBar += v * pressure.at(c);
        tBar += v * temperature.at(c);
    }
    // The raw sums are added over the ranks and divided afterwards. Averaging the ranks' averages
    // would give a rank with little pore volume too much weight.
    std::vector<double> averages{volume, hBar, phiBar, kBar, pBar, tBar};
    walk.sum(averages);
    volume = averages[0];
    hBar = averages[1];
    phiBar = averages[2];
    kBar = averages[3];
    pBar = averages[4];
    tBar = averages[5];
    if (!(volume > 0.0)) fail(number, "the connected blocks have no pore volume");
    hBar /= volume;
    phiBar /= volume;
    kBar /= volume;
    pBar /= volume;
    tBar /= volume;

    // 4.-5. Properties the deck leaves open.
    const double rootArea = std::sqrt(a.area);
    // A deck value above zero wins, and 0 or less means "not given". The same rule holds for the
    // properties below.
    a.thickness = spec.thickness > 0.0 ? spec.thickness : bottom ? rootArea : hBar;
    a.porosity = spec.porosity > 0.0 ? spec.porosity : phiBar;
    a.permeability = spec.permeability > 0.0 ? spec.permeability : kBar;
    // By default a lateral aquifer gets the radius whose full cylinder wall has the contact area:
    // 62832 m2 at 10 m thickness gives about 1000 m. *REGION uses the radius of a disc of that
    // area. The lateral form divides by the resolved thickness, so a thickness from the deck
    // changes the radius too.
    if (spec.radius > 0.0)
        a.radius = spec.radius;
    else if (bottom)
        a.radius = std::sqrt(hBar * rootArea / kPi);
    else if (spec.connection == AquiferAttachment::Region)
        a.radius = std::sqrt(a.area / kPi);
    else
        a.radius = a.area / (2.0 * kPi * a.thickness);
    // The angle is a fraction of a full circle. For a bottom aquifer it grows with the width of
    // the contact against the column and stays below 0.5; equal lengths give atan(1) / pi = 0.25.
    a.angle = spec.angle > 0.0 ? spec.angle : bottom ? std::atan(rootArea / hBar) / kPi : 1.0;
    a.radiusRatio = spec.radiusRatio > 0.0 ? spec.radiusRatio : 100.0;

    // 6. Water of the first connected cell's region at the average conditions.
    const AquiferWater w = walk.ranks != nullptr
                               ? rankedWater(number, *walk.ranks, cells, faces, water, pBar, tBar)
                               : water(faces.front().cell, pBar, tBar);
    a.viscosity = spec.viscosity > 0.0 ? spec.viscosity : w.viscosity;
    // A compressibility from the deck is taken as the total, so the rock's share is added only to
    // the water's own value.
    a.compressibility =
        spec.compressibility > 0.0 ? spec.compressibility : gs.rockCompressibility + w.compressibility;

    // 7.-8. Constants.
    const bool tank = a.method == AquiferMethod::Fetkovich && spec.tankVolume > 0.0;
    const bool flux = a.method == AquiferMethod::ConstantFlux;
    // A tank and a constant flux skip the geometry tests: the tank replaces J and Wc further down,
    // and the flux is set from its own rate. The compressibility has to be positive for each
    // method.
    if (!(a.compressibility > 0.0) ||
        (!tank && !flux &&
         (!(a.permeability > 0.0) || !(a.porosity > 0.0) || !(a.radius > 0.0) || !(a.thickness > 0.0))))
        fail(number, "zero permeability, porosity, compressibility, radius or thickness");
    // The Fetkovich productivity index divides by ln R - 0.75, which must stay positive.
    if (a.method == AquiferMethod::Fetkovich && !tank && !(std::log(a.radiusRatio) > 0.75)) {
        char text[160];
        std::snprintf(
            text, sizeof text,
            "Fetkovich R-ratio %.6g is at or below exp(0.75) = 2.117 (ln R - 0.75 must be positive)",
            a.radiusRatio);
        fail(number, text);
    }
    // Turns the fraction of a circle into radians.
    const double theta = 2.0 * kPi * a.angle;
    const double r2 = a.radius * a.radius;
    const double R = a.radiusRatio;
    // With an angle of 0.5, porosity 0.2, compressibility 1e-9 1/Pa, thickness 10 m and radius
    // 1000 m, U is about 6.28e-3 m3/Pa.
    a.U = theta * a.porosity * a.compressibility * a.thickness * r2;
    // With the same values, a viscosity of 1e-3 Pa s and a permeability of 1e-13 m2, tau is 2e6 s,
    // or about 23 days.
    a.tau = a.porosity * a.viscosity * a.compressibility * r2 / a.permeability;
    a.J = theta * a.permeability * a.thickness / (a.viscosity * (std::log(R) - 0.75));
    // Pore volume of the ring between r0 and R * r0, cut to the angle's share and multiplied by
    // the compressibility. R = 10 with the values above gives about 0.311 m3/Pa.
    a.Wc = kPi * (R * R - 1.0) * r2 * a.thickness * a.porosity * a.angle * a.compressibility;
    if (spec.surfaceHistory) {
        if (!(w.surfaceDensity > 0.0))
            fail(number, "*AQHISTORY *SURFACE needs the surface density of the water");
        // Reservoir density over surface density: 980 over 1000 kg/m3 gives a factor of 0.98.
        a.historyScale = w.density / w.surfaceDensity;
    }
    if (flux) {
        // The flux is given in surface water per unit of influx coefficient.
        if (!(w.surfaceDensity > 0.0)) fail(number, "*AQFLUX needs the surface density of the water");
        // The weight sum is already that of the whole aquifer, so this is its full rate; a
        // connection's part follows from its fraction.
        a.surfaceFlux = spec.fluxPerArea * weightSum;
        a.flux = a.surfaceFlux * w.surfaceDensity;
    }
    if (tank) {
        // The tank's water is given at surface conditions: its reservoir volume is Bw times that.
        if (!(w.surfaceDensity > 0.0)) fail(number, "*AQTANK needs the surface density of the water");
        // Overwrites the values computed from the geometry, so it has to stay after those
        // formulas. With 1000 kg/m3 at the surface and 980 in the reservoir, a tank of 1e6 m3
        // holds about 1.0204e6 m3 at reservoir conditions.
        a.J = spec.productivityIndex;
        a.Wc = spec.tankVolume * w.surfaceDensity / w.density * a.compressibility;
    }
    a.td = spec.influenceTimes;
    a.pd = spec.influencePressures;
    double aquiferVolume = 0.0, aquiferBar = 0.0;
    for (std::size_t n = 0; n < faces.size(); ++n) {
        const AquiferFace& f = faces[n];
        const auto c = static_cast<std::size_t>(f.cell);
        // The head uses one density, that of the water at the average conditions. A cell 10 m
        // below the datum starts about 98 kPa higher at 1000 kg/m3; above the datum the term is
        // negative.
        const double start =
            spec.initialPressure > 0.0
                ? spec.initialPressure + w.density * kStandardGravity * (cells.at(c).depth - spec.datumDepth)
                : pressure.at(c);
        // Divided by the sum over the ranks, so the fractions add up to 1 over the whole aquifer
        // and not on each rank.
        a.faces.push_back({f.cell, f.weight / weightSum, pressure.at(c), temperature.at(c), start});
        aquiferVolume += cells.at(c).poreVolume;
        aquiferBar += cells.at(c).poreVolume * start;
    }
    std::vector<double> start{aquiferVolume, aquiferBar};
    walk.sum(start);
    // The divisor is the same pore-volume total that was found positive above. The call comes last
    // because the line prints the final constants.
    a.summary = summaryLine(number, a, start[1] / start[0]);
    return a;
}

}  // namespace

// Runs the walk without ranks, so each active cell is owned, no reduction takes place and no
// answer is left in doubt.
std::vector<std::vector<AquiferFace>> wholeGridAquiferFaces(const CaseSpec& caseSpec, const Grid& grid) {
    std::vector<std::vector<AquiferFace>> faces;
    const std::vector<AquiferSpec>& specs = caseSpec.grid.aquifers;
    if (specs.empty()) return faces;
    if (caseSpec.grid.dualMode != DualMode::Single)
        throw std::runtime_error("*AQUIFER with dual porosity is not supported");
    const FaceWalk walk(caseSpec, grid, nullptr);
    for (std::size_t n = 0; n < specs.size(); ++n) faces.push_back(takenFaces(n + 1, specs[n], walk));
    return faces;
}

// One walk serves the aquifers in turn. A case without aquifers returns before the dual-porosity
// test, so that combination is refused only when an aquifer is present.
std::vector<AquiferPlan> planAquifers(const CaseSpec& caseSpec, const Grid& grid,
                                      const std::vector<CellStatic>& cells,
                                      const std::vector<double>& pressure,
                                      const std::vector<double>& temperature,
                                      const AquiferWaterFunction& water, const AquiferRanks* ranks) {
    std::vector<AquiferPlan> plans;
    const std::vector<AquiferSpec>& specs = caseSpec.grid.aquifers;
    if (specs.empty()) return plans;
    if (caseSpec.grid.dualMode != DualMode::Single)
        throw std::runtime_error("*AQUIFER with dual porosity is not supported");
    const FaceWalk walk(caseSpec, grid, ranks);
    for (std::size_t n = 0; n < specs.size(); ++n) {
        plans.push_back(planAquifer(n + 1, specs[n], walk, caseSpec, cells, pressure, temperature, water));
        const std::string& line = plans.back().summary;
        // A short write is treated as a failure, so a full or closed output stops the set-up
        // instead of losing the line.
        if (std::fwrite(line.data(), 1, line.size(), stdout) != line.size())
            throw std::runtime_error("cannot write the aquifer summary to standard output");
    }
    return plans;
}

}  // namespace zan
