#include "view/color_maps.hpp"

#include <vtkLookupTable.h>
#include <vtkNamedColors.h>
#include <vtkNew.h>

#include <algorithm>
#include <cmath>
#include <map>

#include "post/result_case.hpp"
#include "view/scene.hpp"

namespace post {

namespace {

using ControlPoint = std::array<double, 4>;  // position, red, green, blue

const std::map<std::string, std::vector<ControlPoint>>& colorMaps() {
    static const std::map<std::string, std::vector<ControlPoint>> maps = {
        {"rainbow", {{0, 0, 0, 1}, {0.25, 0, 1, 1}, {0.5, 0, 1, 0}, {0.75, 1, 1, 0}, {1, 1, 0, 0}}},
        {"jet",
         {{0, 0, 0, 0.5},
          {0.11, 0, 0, 1},
          {0.125, 0, 0, 1},
          {0.34, 0, 0.86, 1},
          {0.35, 0, 0.9, 0.97},
          {0.64, 1, 1, 0},
          {0.65, 1, 0.96, 0},
          {0.89, 1, 0, 0},
          {1, 0.5, 0, 0}}},
        {"viridis",
         {{0, 0.267, 0.005, 0.329},
          {0.125, 0.283, 0.141, 0.458},
          {0.25, 0.254, 0.265, 0.53},
          {0.375, 0.207, 0.372, 0.553},
          {0.5, 0.164, 0.471, 0.558},
          {0.625, 0.128, 0.567, 0.551},
          {0.75, 0.135, 0.659, 0.518},
          {0.875, 0.478, 0.821, 0.318},
          {1, 0.993, 0.906, 0.144}}},
        {"plasma",
         {{0, 0.05, 0.03, 0.528},
          {0.125, 0.285, 0.012, 0.628},
          {0.25, 0.494, 0.012, 0.658},
          {0.375, 0.665, 0.139, 0.585},
          {0.5, 0.798, 0.28, 0.47},
          {0.625, 0.899, 0.412, 0.365},
          {0.75, 0.973, 0.585, 0.254},
          {0.875, 0.993, 0.785, 0.157},
          {1, 0.94, 0.975, 0.131}}},
        {"inferno",
         {{0, 0.001, 0, 0.014},
          {0.125, 0.122, 0.047, 0.283},
          {0.25, 0.341, 0.062, 0.429},
          {0.375, 0.55, 0.161, 0.406},
          {0.5, 0.735, 0.216, 0.33},
          {0.625, 0.891, 0.349, 0.197},
          {0.75, 0.978, 0.557, 0.035},
          {0.875, 0.976, 0.8, 0.231},
          {1, 0.988, 0.998, 0.645}}},
        {"turbo",
         {{0, 0.19, 0.072, 0.232},
          {0.1, 0.272, 0.339, 0.832},
          {0.2, 0.235, 0.605, 0.992},
          {0.3, 0.118, 0.848, 0.824},
          {0.4, 0.271, 0.978, 0.522},
          {0.5, 0.638, 0.992, 0.239},
          {0.6, 0.891, 0.868, 0.225},
          {0.7, 0.995, 0.646, 0.194},
          {0.8, 0.938, 0.382, 0.086},
          {0.9, 0.773, 0.162, 0.02},
          {1, 0.48, 0.016, 0.011}}},
        {"coolwarm",
         {{0, 0.23, 0.299, 0.754},
          {0.25, 0.552, 0.69, 0.996},
          {0.5, 0.865, 0.865, 0.865},
          {0.75, 0.957, 0.604, 0.482},
          {1, 0.706, 0.016, 0.15}}},
        {"seismic", {{0, 0, 0, 0.3}, {0.25, 0, 0, 1}, {0.5, 1, 1, 1}, {0.75, 1, 0, 0}, {1, 0.5, 0, 0}}},
        {"spectral",
         {{0, 0.62, 0.004, 0.259},
          {0.2, 0.957, 0.427, 0.263},
          {0.4, 0.996, 0.878, 0.545},
          {0.6, 0.902, 0.961, 0.596},
          {0.8, 0.4, 0.761, 0.647},
          {1, 0.369, 0.31, 0.635}}},
        {"blues", {{0, 0.969, 0.984, 1}, {0.5, 0.42, 0.682, 0.839}, {1, 0.031, 0.188, 0.42}}},
        {"reds", {{0, 1, 0.961, 0.941}, {0.5, 0.984, 0.416, 0.29}, {1, 0.404, 0, 0.051}}},
        {"gray", {{0, 0, 0, 0}, {1, 1, 1, 1}}},
        {"terrain",
         {{0, 0.2, 0.2, 0.6},
          {0.15, 0, 0.6, 1},
          {0.25, 0, 0.8, 0.4},
          {0.5, 1, 1, 0.6},
          {0.75, 0.5, 0.36, 0.33},
          {1, 1, 1, 1}}},
        {"co2",
         {{0, 1, 1, 1},
          {0.05, 0.85, 0.92, 1},
          {0.3, 0.35, 0.6, 0.95},
          {0.7, 0.1, 0.2, 0.7},
          {1, 0.05, 0.05, 0.3}}},
    };
    return maps;
}

std::string toLower(std::string s) {
    for (char& c : s)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return s;
}

}  // namespace

std::vector<std::string> colorMapNames() {
    std::vector<std::string> names;
    for (const auto& entry : colorMaps()) names.push_back(entry.first);
    return names;
}

Color sampleColorMap(const std::string& name, double position) {
    const auto& maps = colorMaps();
    auto it = maps.find(toLower(name));
    if (it == maps.end()) it = maps.find("rainbow");
    const std::vector<ControlPoint>& pts = it->second;
    const double x = std::clamp(position, 0.0, 1.0);
    if (pts.size() == 1) return {pts[0][1], pts[0][2], pts[0][3]};
    for (std::size_t i = 1; i < pts.size(); ++i) {
        if (pts[i][0] >= x) {
            const ControlPoint& a = pts[i - 1];
            const ControlPoint& b = pts[i];
            const double t = (x - a[0]) / std::max(1e-12, b[0] - a[0]);
            return {a[1] + t * (b[1] - a[1]), a[2] + t * (b[2] - a[2]), a[3] + t * (b[3] - a[3])};
        }
    }
    return {pts.back()[1], pts.back()[2], pts.back()[3]};
}

Color categoryColor(std::int32_t index) {
    static const Color palette[10] = {{0.122, 0.467, 0.706}, {1.0, 0.498, 0.055},   {0.173, 0.627, 0.173},
                                      {0.839, 0.153, 0.157}, {0.58, 0.404, 0.741},  {0.549, 0.337, 0.294},
                                      {0.89, 0.467, 0.761},  {0.498, 0.498, 0.498}, {0.737, 0.741, 0.133},
                                      {0.09, 0.745, 0.812}};
    return palette[((index % 10) + 10) % 10];
}

Color namedColor(const std::string& name) {
    vtkNew<vtkNamedColors> colours;
    if (!colours->ColorExists(name)) return {0, 0, 0};
    Color c{};
    colours->GetColorRGB(name, c.data());
    return c;
}

VtkRef<vtkLookupTable> makeLookupTable(const std::string& map, double low, double high, bool logarithmic,
                                       int colours, bool reversed) {
    auto table = VtkRef<vtkLookupTable>::adopt(vtkLookupTable::New());
    const int n = colours < 1 ? 256 : colours;
    table->SetNumberOfTableValues(n);
    if (logarithmic) {
        if (low > 0) {
            high = std::max(high, 10 * low);
        } else if (high > 0) {
            low = high * 1e-4;
            high = std::max(high, 10 * low);
        } else {
            low = 1e-30;
            high = std::max(high, 1e-29);
        }
        table->SetScaleToLog10();
    }
    if (!(high > low)) high = low == 0 ? low + 1 : low + std::fabs(low) * 1e-6;
    table->SetRange(low, high);
    for (int i = 0; i < n; ++i) {
        double at = 0.5;
        if (n > 1) {
            at = static_cast<double>(i) / (n - 1);
            if (reversed) at = 1 - at;
        }
        const Color c = sampleColorMap(map, at);
        table->SetTableValue(i, c[0], c[1], c[2], 1.0);
    }
    table->SetNanColor(0.75, 0.75, 0.75, 1.0);
    table->UseBelowRangeColorOff();
    table->UseAboveRangeColorOff();
    table->Build();
    return table;
}

}  // namespace post
