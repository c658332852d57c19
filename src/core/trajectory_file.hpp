#pragma once
// Well-trajectory files of well-planning and geological tools: blocks of positions under "WELLNAME:"
// lines, a table of positions under a header, or a directional survey (measured depth, inclination,
// azimuth) turned into positions by the minimum-curvature method. Lengths come back in metres, map
// coordinates moved into the grid's frame, each path sorted by measured depth.
#include <array>
#include <string>
#include <vector>

#include "core/trajectory.hpp"

namespace zan {

struct WellTrajectory {
    std::string name;
    Trajectory points;
};

// The grid's map axes (MAPAXES: a point on the grid's Y axis, the origin, a point on its X axis).
struct MapAxes {
    bool given = false;
    std::array<double, 6> values{};  // X1 Y1 X0 Y0 X2 Y2

    // Map coordinates of a point to its coordinates along the grid's (possibly skewed) axes; nothing
    // happens without axes or with degenerate ones.
    void toGrid(double& x, double& y) const;
};

struct TrajectoryFileOptions {
    double unitFactor = 1.0;     // metres per file length unit
    bool mapCoordinates = true;  // x and y are map coordinates (false: grid coordinates)
    double headX = 0.0;          // well head and survey datum depth, file units
    double headY = 0.0;
    double headDatum = 0.0;
    bool headGiven = false;
};

// The trajectories of the file at `path`, in file order, each with at least two points. Without a
// name in the file a path is named `wellName`. `mapAxes` may be null. Throws runtime errors naming
// the file (and the line for a bad row).
std::vector<WellTrajectory> readTrajectoryFile(const std::string& path, const std::string& wellName,
                                               const TrajectoryFileOptions& options, const MapAxes* mapAxes);

}  // namespace zan
