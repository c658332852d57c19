#pragma once
// The fourteen named colour maps, a ten-colour palette for categories and named colours. The
// lookup tables made from a map live in the scene (scene.hpp).
#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace post {

using Color = std::array<double, 3>;  // red, green, blue in [0, 1]

// The map names in ascending byte order.
std::vector<std::string> colorMapNames();
// The colour of a map (name in any letter case; unknown names use "rainbow") at a position,
// clamped to [0, 1], by linear interpolation between its control points.
Color sampleColorMap(const std::string& name, double position);
// Palette entry index modulo 10 (negative indices wrap: -1 gives entry 9).
Color categoryColor(std::int32_t index);
// A colour known to VTK's named colours; black for any other name.
Color namedColor(const std::string& name);

}  // namespace post
