// Well trajectories of the *RUN section: *TRAJECTORY reads a well's path from a trajectory file, and
// *PERF *TRAJ perforates the blocks that the path crosses over measured-depth intervals, one
// perforation per block with the lengths of the path inside it.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <limits>
#include <string>
#include <vector>

#include "core/grid_spec.hpp"
#include "core/number_text.hpp"
#include "core/trajectory.hpp"
#include "core/trajectory_file.hpp"
#include "core/unit_factors.hpp"
#include "core/well_spec.hpp"
#include "deck/deck_paths.hpp"
#include "deck/grid_views.hpp"
#include "deck/reader.hpp"
#include "deck/run_control_keywords.hpp"
#include "deck/run_wells.hpp"

namespace zan::deckread {

namespace {

constexpr double kDefaultTrajectoryRadius = 0.1524;  // m, without *GEOMETRY

// *TRAJECTORY well 'file' [*MAP | *GRID] [*UNIT *M | *FT] [*HEAD x y datum]
void readTrajectory(Reader& r, const std::string&) {
    const std::string well = wellNameOf(r.next());
    const std::uint64_t fileToken = r.cursor;
    const Token file = r.next();
    TrajectoryFileOptions options;
    options.unitFactor = r.units.length;
    while (onLine(r, file.line) && r.atKeyword()) {
        const std::string word = keywordOf(r.tokens[r.cursor]);
        ++r.cursor;
        if (word == "MAP") {
            options.mapCoordinates = true;
        } else if (word == "GRID") {
            options.mapCoordinates = false;
        } else if (word == "UNIT") {
            const std::string unit = r.atEnd() ? "" : keywordOf(r.tokens[r.cursor]);
            if (unit != "M" && unit != "FT") r.fail("*TRAJECTORY *UNIT expects *M or *FT");
            options.unitFactor = unit == "M" ? 1.0 : kMetresPerFoot;
            ++r.cursor;
        } else if (word == "HEAD") {
            options.headX = r.readNumber();
            options.headY = r.readNumber();
            options.headDatum = r.readNumber();
            options.headGiven = true;
        } else {
            --r.cursor;
            r.fail("*TRAJECTORY: unknown option *" + word);
        }
    }
    const GridSpec& g = r.caseSpec.grid;
    const MapAxes axes{g.hasMapAxes, g.mapAxes};
    std::vector<WellTrajectory> found;
    try {
        found = readTrajectoryFile(resolvePath(r, file), well, options, &axes);
    } catch (const std::exception& e) {
        failAt(r, fileToken, std::string("*TRAJECTORY: ") + e.what());
    }
    if (found.empty()) failAt(r, fileToken, "*TRAJECTORY: " + resolvePath(r, file) + ": no trajectory data");
    const WellTrajectory* chosen = &found.front();
    for (const WellTrajectory& t : found)
        if (t.name == well) chosen = &t;
    if (found.size() > 1 && chosen->name != well)
        warnAt(r, fileToken,
               "*TRAJECTORY " + quotedExcerpt(well) + ": file has several wells, the first is used");
    WellTrajectory stored = *chosen;
    stored.name = well;
    r.runScratch.trajectories[well] = std::move(stored);
}

}  // namespace

// *PERF *TRAJ well, then lines md1 md2 [*RW r] [*SKIN s] [*OPEN | *CLOSED].
void readTrajectoryPerforations(Reader& r, std::uint64_t trajToken) {
    const std::vector<std::string> names = readWellList(r);
    if (names.size() != 1) r.fail("*PERF *TRAJ takes one well");
    const std::string& name = names.front();
    WellSpec& well = findWell(r, name);
    const auto path = r.runScratch.trajectories.find(name);
    if (path == r.runScratch.trajectories.end())
        r.fail("*PERF *TRAJ " + quotedExcerpt(name) + ": no *TRAJECTORY given for the well");
    const std::vector<CellCorners>& corners = gridCorners(r);
    const GridSpec& grid = r.caseSpec.grid;
    const WellGeometry& geometry = r.runControls.geometry;
    well.perforationMode = kPerfGeometric;
    well.perforations.clear();

    while (!r.atEnd() && !r.atKeyword() && r.atNumber()) {
        const std::uint64_t lineStart = r.cursor;
        const std::int32_t line = r.tokens[r.cursor].line;
        const double md1 = r.readNumber() * r.units.length;
        const double md2 = r.readNumber() * r.units.length;
        bool open = true;
        double radius = geometry.given ? geometry.radius : kDefaultTrajectoryRadius;
        double skin = geometry.given ? geometry.skin : 0.0;
        while (onLine(r, line) && r.atKeyword()) {
            const std::string word = keywordOf(r.tokens[r.cursor]);
            ++r.cursor;
            if (word == "RW") {
                radius = r.readNumber() * r.units.length;
            } else if (word == "SKIN") {
                skin = r.readNumber();
            } else if (word == "OPEN" || word == "CLOSED") {
                open = word == "OPEN";
            } else {
                --r.cursor;
                r.fail("*PERF *TRAJ: unknown option *" + word);
            }
        }
        if (!(md2 > md1)) failAt(r, lineStart, "*PERF *TRAJ: the interval needs md2 > md1");
        const std::vector<TrajectoryCell> pieces =
            intersectTrajectory(grid.ni, grid.nj, grid.nk, corners, path->second.points, md1, md2);
        if (pieces.empty())
            warnAt(r, lineStart, "*PERF *TRAJ " + quotedExcerpt(name) + ": interval does not cross the grid");
        mergeTrajectoryPieces(
            grid.ni, grid.nj, pieces, well.perforations,
            [&](const PerforationSpec& p, std::int32_t i, std::int32_t j, std::int32_t k) {
                return p.i == i && p.j == j && p.k == k && p.open == open && p.skin == skin &&
                       p.radius == radius;
            },
            [](PerforationSpec& p, const TrajectoryCell& piece) {
                for (std::size_t d = 0; d < 3; ++d) p.trajectoryLengths[d] += piece.axisLengths[d];
                p.trajectoryInterval[1] = piece.mdOut;
            },
            [&](std::int32_t i, std::int32_t j, std::int32_t k, const TrajectoryCell& piece) {
                PerforationSpec p;
                p.i = i;
                p.j = j;
                p.k = k;
                p.open = open;
                p.computedFactor = true;
                p.radius = radius;
                p.skin = skin;
                p.fromTrajectory = true;
                p.trajectoryLengths = piece.axisLengths;
                p.trajectoryInterval = {piece.mdIn, piece.mdOut};
                return p;
            });
        well.radius = radius;
    }
    if (well.perforations.empty())
        failAt(r, trajToken,
               "*PERF *TRAJ " + quotedExcerpt(name) + ": no completion (give md1 md2 lines inside the grid)");
    r.runScratch.currentWells = {name};
}

void addTrajectoryKeywords(KeywordTable& table) {
    table.emplace("TRAJECTORY", readTrajectory);
}

}  // namespace zan::deckread
