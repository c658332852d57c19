#pragma once
// What one 3-D result view shows: property, step, colouring, shown cells, overlays, theme and
// camera. A default record shows SGAS at the last step in "turbo" with everything but the flow
// layers on.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/report_catalog.hpp"
#include "post/analysis.hpp"
#include "post/result_case.hpp"

namespace post {

// A slice: 'I', 'J' or 'K' (either case) shows the grid layer whose 1-based index is `pos`
// rounded; 'X', 'Y' cut a plane across the grid at that coordinate; any other letter cuts at z.
struct SliceSpec {
    char dir = 'K';
    double pos = 1.0;
};

// Contour surfaces of one property (empty: the view's property) at the given values.
struct ContourSpec {
    std::string property;
    std::vector<double> values;
    std::string color;  // colour name; empty picks one
    double opacity = 0.55;
};

// The property a view or report item shows when it names none: the gas saturation.
inline constexpr std::string_view kDefaultProperty = zan::report::kGasSaturation.name;

struct ViewOptions {
    std::string property = std::string(kDefaultProperty);
    std::int32_t step = -1;  // negative counts from the last step
    std::string colormap = "turbo";
    bool reverse = false;
    std::string rangeMode = "step";  // "step", "all" or "fixed"
    double rangeMin = 0.0;
    double rangeMax = 1.0;
    bool log = false;
    std::int32_t levels = 0;  // below 1: continuous table of 256 colours
    double zscale = 1.0;
    bool mesh = true;
    double opacity = 1.0;
    bool grid = true;
    CellFilter filter;
    std::vector<SliceSpec> slices;
    std::vector<ContourSpec> contours;
    bool streamlines = false;
    char streamPhase = 'G';  // 'W' water, anything else gas
    std::int32_t streamSeeds = 300;
    double streamMinSpeed = 0.0;
    std::string streamColormap = "plasma";
    double streamTube = 0.0;  // 0 or less draws plain lines
    bool vectors = false;
    char vectorPhase = 'G';
    std::int32_t vectorMax = 4000;
    double vectorScale = 0.0;  // 0 or less: from the mean cell size
    bool wells = true;
    bool axes = true;
    bool legend = true;
    bool texts = true;
    bool outline = true;
    bool fit = false;
    bool hideIsolated = true;
    std::int32_t wellLabels = 1;  // 0 none, 1 only with few wells, 2 all
    std::string background = "gradient";
    std::string title;
    std::string camera = "auto";
    double azimuth = 0.0;
    double elevation = 0.0;
    double zoom = 1.0;
    std::int32_t font = 16;
    std::string lengthUnit = "m";
    std::int32_t continuum = 0;  // 0 both, 1 matrix, 2 fracture
};

// The continuum shown when the user named none: 0 for a single-porosity case, else 1 (matrix) for
// a static property and 2 (fracture) for any other.
std::int32_t defaultContinuum(const ResultCase& rc, const std::string& property);

// The 1-based layer a slice of kind I, J or K selects: `pos` rounded, halves away from zero.
std::int32_t sliceLayer(const SliceSpec& slice);
// The slice letter upper-cased, with every letter but I, J, K, X and Y turned into 'Z'.
char sliceKind(const SliceSpec& slice);

// A simulation time in days as shown in the title line: years from three years on, days from one
// day on (and for 0), hours below.
std::string timeLabel(double days);

}  // namespace post
