#pragma once
// The arithmetic of the scene's annotations, free of VTK: tick steps and label counts of the axes,
// text sizes, legend number formats and the even thinning of arrows and streamline seeds.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace post {

// 1, 2, 2.5 or 5 times a power of ten, the smallest at or above `width` (> 0).
double niceStep(double width);
// Decimals that show steps of `s`: ceil(-log10(s)) within 0..4, or 2 when s is not positive.
int labelPrecision(double s);
// Tick labels an axis of `lengthPx` pixels from `low` to `high` with tick `step` can carry: f + 1
// for the first divisor count f <= 6 of the step count whose labels fit, 0 when none fits.
int axisLabelCount(double lengthPx, double low, double high, double step, int font, double textScale);

// Font sizes of the scene's texts for a base font and a text scale.
struct TextSizes {
    int legend = 0;           // legend titles and labels
    int title = 0;            // title line
    int info = 0;             // grid summary line
    int wellLabel = 0;        // well name labels
    int titleSeparation = 0;  // pixels between the legend title and its bar
    double axes = 0.0;        // screen size of the cube axes' texts
};
TextSizes textSizes(int font, double textScale);

// Number of legend labels and their printf format for a colour range.
int legendLabelCount(bool constant, double lo, double hi, int levels);
std::string legendLabelFormat(double lo, double hi, int labels, bool log);
// True when the printf format shows the value as a negative zero ("-0.000", "-0"): a value
// within half a shown digit below zero.
bool showsNegativeZero(double value, const std::string& format);
// A legend title longer than 12 characters broken before its " [" (else its " (").
std::string breakLegendTitle(const std::string& title);

// Positions floor(k * count / n), k = 0 .. n - 1, with n = min(count, max(1, wanted)): an even
// thinning of `count` candidates.
std::vector<std::size_t> evenSample(std::size_t count, std::int64_t wanted);

// The themes with light text on a dark background.
inline bool darkTheme(const std::string& background) {
    return background == "dark" || background == "presentation";
}

// An image size made even by dropping an odd unit toward zero.
inline int evenSize(int size) {
    return size - size % 2;
}

}  // namespace post
