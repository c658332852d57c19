// The content of the results file that is built from the case, the grid and the model state: the
// geometry and static arrays, the well tracks, the step arrays, and the summary-row text helpers.
#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <utility>

#include "core/case_spec.hpp"
#include "core/platform.hpp"
#include "core/team_pages.hpp"
#include "core/unit_factors.hpp"
#include "grid/cell_static.hpp"
#include "grid/grid.hpp"
#include "grid/grid_threads.hpp"
#include "grid/hybrid_refinement.hpp"
#include "output/sres_layout.hpp"
#include "output/sres_writer.hpp"

namespace zan {

namespace {

// The file's corner order: the deeper face, then the shallower one, each in the cycle
// (i-, j-), (i+, j-), (i+, j+), (i-, j+).
constexpr int kFileCornerOrder[8] = {4, 5, 7, 6, 0, 1, 3, 2};
constexpr double kMilliDarcy = kSquareMetresPerMilliDarcy;
constexpr int kDisplaySegmentsPerQuarter = 4;

// Deck-unit point with the third axis pointing up.
void appendPoint(std::vector<double>& out, const Vec3& p, double length) {
    out.push_back(p[0] / length);
    out.push_back(p[1] / length);
    out.push_back(-p[2] / length);
}

// The 24 point values and 8 point numbers of the cell at `index`, written at `points` and `cells`.
void placeHexahedron(double* points, std::int32_t* cells, const CellCorners& corners, std::size_t index,
                     double length) {
    for (int p = 0; p < 8; ++p) {
        const Vec3& q = corners[kFileCornerOrder[p]];
        points[3 * p] = q[0] / length;
        points[3 * p + 1] = q[1] / length;
        points[3 * p + 2] = -q[2] / length;
        cells[p] = static_cast<std::int32_t>(8 * index + p);
    }
}

void appendHexahedron(std::vector<double>& points, std::vector<std::int32_t>& cells,
                      const CellCorners& corners, std::size_t index, double length) {
    const std::size_t p = points.size(), q = cells.size();
    points.resize(p + 24);
    cells.resize(q + 8);
    placeHexahedron(&points[p], &cells[q], corners, index, length);
}

bool isHybrid(const Grid& grid) {
    return !grid.hybridParents.empty();
}

// A fresh list of n values whose pages the team takes (the serial clearing of mapped pages is
// cheap; their faults are not).
template <class T>
std::vector<T> freshValues(std::size_t n) {
    std::vector<T> out;
    reserveOnTeam(out, n, kReportTeamMinBytes);
    out.resize(n);
    return out;
}

std::vector<float> toFloats(const std::vector<double>& values) {
    std::vector<float> out = freshValues<float>(values.size());
    forEachChunk(values.size(), gridChunks(values.size()), [&](int, std::size_t begin, std::size_t end) {
        for (std::size_t k = begin; k < end; ++k) out[k] = static_cast<float>(values[k]);
    });
    return out;
}

void checkActiveValues(const Grid& grid, const std::vector<double>& values) {
    const std::size_t active = grid.activeCells.size();
    if (values.size() != active)
        throw std::runtime_error("results file: a cell array holds " + std::to_string(values.size()) +
                                 " values for " + std::to_string(active) + " active cells");
}

std::size_t globalCellOf(const Grid& grid, std::size_t a, std::size_t cells) {
    const std::int32_t g = grid.activeCells[a];
    if (g < 0 || static_cast<std::size_t>(g) >= cells)
        throw std::runtime_error("results file: active cell outside the grid");
    return static_cast<std::size_t>(g);
}

// The active cells' values at their grid cells as T, 0 elsewhere, for a grid whose active cells map
// to distinct grid cells: the team writes them in any order.
template <class T>
std::vector<T> scatterToGrid(const Grid& grid, const std::vector<double>& values) {
    const std::size_t active = grid.activeCells.size();
    const auto cells = static_cast<std::size_t>(grid.cellCount());
    std::vector<T> out = freshValues<T>(cells);
    forEachChunk(active, gridChunks(active), [&](int, std::size_t begin, std::size_t end) {
        for (std::size_t a = begin; a < end; ++a)
            out[globalCellOf(grid, a, cells)] = static_cast<T>(values[a]);
    });
    return out;
}

// A step array's stored values: activeToGridValues as floats, without the double grid list where
// active cells map to distinct grid cells.
std::vector<float> gridFloats(const Grid& grid, const std::vector<double>& values) {
    checkActiveValues(grid, values);
    if (isHybrid(grid)) return toFloats(activeToGridValues(grid, values));
    return scatterToGrid<float>(grid, values);
}

}  // namespace

std::vector<double> activeToGridValues(const Grid& grid, const std::vector<double>& values) {
    checkActiveValues(grid, values);
    if (!isHybrid(grid)) return scatterToGrid<double>(grid, values);
    const std::size_t active = grid.activeCells.size();
    const auto cells = static_cast<std::size_t>(grid.cellCount());
    std::vector<double> out(cells, 0.0);
    if (grid.bulkVolume.size() != active) throw std::runtime_error("results file: bulk volumes missing");
    std::vector<double> weight(cells, 0.0);
    for (std::size_t a = 0; a < active; ++a) {
        const std::size_t g = globalCellOf(grid, a, cells);
        out[g] += grid.bulkVolume[a] * values[a];
        weight[g] += grid.bulkVolume[a];
    }
    for (std::size_t g = 0; g < cells; ++g) out[g] = weight[g] > 0.0 ? out[g] / weight[g] : 0.0;
    return out;
}

namespace {

// The first image of the results file: geometry, display cells and static arrays.
SresFirstImage gatherSresImage(const CaseSpec& caseSpec, const Grid& grid,
                               const std::vector<CellStatic>& cells, std::vector<std::int32_t>& lgrCells) {
    const UnitSystem& units = caseSpec.units;
    const double length = units.length;
    const auto c = static_cast<std::size_t>(
        std::max<std::int64_t>(0, static_cast<std::int64_t>(grid.nx) * grid.ny * grid.nz));
    if (grid.corners.size() != c || grid.globalToActive.size() != c)
        throw std::runtime_error("results file: the grid does not hold nx*ny*nz cells");
    if (cells.size() != grid.activeCells.size() || grid.centres.size() != grid.activeCells.size())
        throw std::runtime_error("results file: cell records do not match the active cells");

    // Each cell's entries have their own places, so the team fills them in any order.
    SresFirstImage image;
    std::vector<double>& points = image.points;
    std::vector<std::int32_t>& cellPoints = image.cells;
    std::vector<std::int32_t>& ijk = image.ijk;
    std::vector<std::int32_t>& actnum = image.actnum;
    reserveOnTeam(points, 24 * c);
    reserveOnTeam(cellPoints, 8 * c);
    points.resize(24 * c);
    cellPoints.resize(8 * c);
    ijk.resize(3 * c);
    actnum.resize(c);
    const std::size_t nx = static_cast<std::size_t>(grid.nx), ny = static_cast<std::size_t>(grid.ny);
    forEachChunk(c, gridChunks(c), [&](int, std::size_t begin, std::size_t end) {
        for (std::size_t g = begin; g < end; ++g) {
            placeHexahedron(&points[24 * g], &cellPoints[8 * g], grid.corners[g], g, length);
            ijk[3 * g] = static_cast<std::int32_t>(g % nx + 1);
            ijk[3 * g + 1] = static_cast<std::int32_t>((g / nx) % ny + 1);
            ijk[3 * g + 2] = static_cast<std::int32_t>(g / (nx * ny) + 1);
            actnum[g] = grid.globalToActive[g] >= 0 ? 1 : 0;
        }
    });
    image.title = caseSpec.title.empty() ? "Zan Suite case" : caseSpec.title;
    image.simulator = "Zan Suite zansim";
    image.nx = grid.nx;
    image.ny = grid.ny;
    image.nz = grid.nz;

    lgrCells.clear();
    if (isHybrid(grid)) {
        const std::vector<RingCell> rings = hybridRingCells(grid, kDisplaySegmentsPerQuarter);
        std::vector<double>& lgrPoints = image.lgrPoints;
        std::vector<std::int32_t>& lgrCellPoints = image.lgrCells;
        std::vector<std::int32_t>& parent = image.lgrParent;
        for (std::size_t i = 0; i < rings.size(); ++i) {
            const std::int32_t a = rings[i].cell;
            if (a < 0 || a >= grid.activeCount())
                throw std::runtime_error("results file: display cell outside the grid");
            appendHexahedron(lgrPoints, lgrCellPoints, rings[i].points, i, length);
            parent.push_back(grid.activeCells[static_cast<std::size_t>(a)]);
            lgrCells.push_back(a);
        }
    }

    namespace r = report;
    const std::size_t active = cells.size();
    auto perCell = [&](auto value) {
        std::vector<double> v(active);
        forEachChunk(active, gridChunks(active), [&](int, std::size_t begin, std::size_t end) {
            for (std::size_t a = begin; a < end; ++a) v[a] = value(a);
        });
        return v;
    };
    // The arrays are gathered first, so that their chunks are packed in one pass.
    std::vector<StaticArray>& statics = image.statics;
    auto addMapped = [&](const ReportArraySpec& spec, const std::vector<double>& values) {
        StaticArray a{
            std::string(spec.name), unitLabel(spec.dimension, units), activeToGridValues(grid, values), {}};
        if (!lgrCells.empty()) {
            a.display.reserve(lgrCells.size());
            for (const std::int32_t cell : lgrCells)
                a.display.push_back(values[static_cast<std::size_t>(cell)]);
        }
        statics.push_back(std::move(a));
    };
    addMapped(r::kDepth, perCell([&](std::size_t a) { return grid.centres[a][2] / length; }));
    addMapped(r::kPoreVolume,
              perCell([&](std::size_t a) { return cells[a].poreVolume / units.liquidVolume; }));
    addMapped(r::kPorosity, perCell([&](std::size_t a) { return cells[a].porosity; }));
    addMapped(r::kBulkVolume, perCell([&](std::size_t a) {
                  return cells[a].poreVolume * cells[a].bulkToPore / units.liquidVolume;
              }));
    addMapped(r::kSatnum, perCell([&](std::size_t a) { return cells[a].rockType + 1.0; }));
    addMapped(r::kPvtnum, perCell([&](std::size_t a) { return cells[a].pvtRegion + 1.0; }));

    const std::pair<const ReportArraySpec*, const std::vector<double>*> perms[] = {
        {&r::kPermX, &caseSpec.grid.permI},
        {&r::kPermY, &caseSpec.grid.permJ},
        {&r::kPermZ, &caseSpec.grid.permK}};
    for (const auto& entry : perms) {
        const ReportArraySpec* spec = entry.first;
        const std::vector<double>& perm = *entry.second;
        if (perm.size() != c) continue;
        std::vector<double> md(c);
        forEachChunk(c, gridChunks(c), [&](int, std::size_t begin, std::size_t end) {
            for (std::size_t g = begin; g < end; ++g) md[g] = perm[g] / kMilliDarcy;
        });
        statics.push_back({std::string(spec->name), unitLabel(spec->dimension, units), std::move(md), {}});
    }
    return image;
}

}  // namespace

void writeSresStatic(SresWriter& writer, const std::string& path, const CaseSpec& caseSpec, const Grid& grid,
                     const std::vector<CellStatic>& cells) {
    // A failure before the image is stored leaves no file and a writer without a path.
    SresFirstImage image;
    try {
        image = gatherSresImage(caseSpec, grid, cells, writer.lgrCells_);
    } catch (...) {
        writer.dropImage();
        throw;
    }
    writer.storeFirstImage(path, std::move(image));
}

void writeSresActiveStatic(SresWriter& writer, const ReportArraySpec& spec, const UnitSystem& units,
                           const Grid& grid, const std::vector<double>& values) {
    if (writer.path().empty()) return;
    if (values.size() != grid.activeCells.size())
        throw std::runtime_error("static array " + std::string(spec.name) + " holds " +
                                 std::to_string(values.size()) + " values for " +
                                 std::to_string(grid.activeCells.size()) + " active cells");
    StaticArray a{
        std::string(spec.name), unitLabel(spec.dimension, units), activeToGridValues(grid, values), {}};
    for (const std::int32_t cell : writer.lgrCells())
        a.display.push_back(values[static_cast<std::size_t>(cell)]);
    writer.writeStatics({a});
}

void SresWriter::writeWellTracks(const SresWell& well, const Grid& grid, const UnitSystem& units) {
    if (path_.empty() || well.perforationCells.empty()) return;
    std::vector<double> track;
    std::vector<std::int32_t> cells;
    track.resize(3);  // head point, filled below
    for (const std::int32_t a : well.perforationCells) {
        if (a < 0 || a >= grid.activeCount() || static_cast<std::size_t>(a) >= grid.centres.size())
            throw std::runtime_error("results file: a perforation of well " + well.name +
                                     " is outside the grid");
        appendPoint(track, grid.centres[static_cast<std::size_t>(a)], units.length);
        cells.push_back(grid.activeCells[static_cast<std::size_t>(a)]);
    }
    // The track starts above the first perforation, by 5 % of its depth and at least 0.05 units.
    const double z0 = track[5];
    track[0] = track[3];
    track[1] = track[4];
    track[2] = z0 + 0.05 * std::max(std::fabs(z0), 1.0);
    writeWells(well.name, well.injector ? sres::kInjector : sres::kProducer, track, cells);
}

void SresWriter::writeStep(double timeDays, const Grid& grid, const CellReportState& state,
                           const UnitSystem& units, const std::vector<ReportArray>& extra) {
    if (path_.empty()) return;
    std::vector<ReportArray> arrays = reportArrays(state, units);
    arrays.insert(arrays.end(), extra.begin(), extra.end());
    writeStep(timeDays, grid, arrays);
}

void SresWriter::writeStep(double timeDays, const Grid& grid, const std::vector<ReportArray>& arrays) {
    if (path_.empty()) return;
    std::vector<StepArray> gridArrays, displayArrays;
    gridArrays.reserve(arrays.size());
    for (const ReportArray& a : arrays) {
        gridArrays.push_back({a.name, a.unit, gridFloats(grid, a.values)});
        if (lgrCells_.empty()) continue;
        std::vector<float> display;
        display.reserve(lgrCells_.size());
        for (const std::int32_t cell : lgrCells_) {
            if (cell < 0 || static_cast<std::size_t>(cell) >= a.values.size())
                throw std::runtime_error("results file: display cell outside the grid");
            display.push_back(static_cast<float>(a.values[static_cast<std::size_t>(cell)]));
        }
        displayArrays.push_back({a.name, a.unit, std::move(display)});
    }
    writeOwnedStep(timeDays, std::move(gridArrays), std::move(displayArrays));
}

std::vector<std::string> splitCommaFields(const std::string& text) {
    std::vector<std::string> fields(1);
    for (const char ch : text) {
        if (ch == ',') {
            fields.emplace_back();
        } else if (ch != '\n' && ch != '\r') {
            fields.back() += ch;
        }
    }
    return fields;
}

std::vector<double> summaryRowValues(const std::string& row) {
    const std::vector<std::string> fields = splitCommaFields(row);
    std::vector<double> values;
    values.reserve(fields.size() - 1);
    for (std::size_t i = 1; i < fields.size(); ++i) {
        double v = 0.0;
        if (fields[i].empty() || platform::parseDoubleClassic(fields[i], v) == 0) v = 0.0;
        values.push_back(v);
    }
    return values;
}

}  // namespace zan
