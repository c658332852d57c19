// Colour maps, palettes and lookup tables.
#include <gtest/gtest.h>
#include <vtkLookupTable.h>

#include "view/color_maps.hpp"
#include "view/scene.hpp"

namespace {

using post::Color;

// Lookup tables keep 8 bits per channel: their entries match to within one step of 1/255.
void expectColor(const Color& got, const Color& want, double tolerance = 1e-12) {
    // EXPECT rather than ASSERT, so one wrong channel does not hide the other two.
    for (int c = 0; c < 3; ++c) EXPECT_NEAR(got[c], want[c], tolerance) << "channel " << c;
}
// Half of one 8-bit step, about 0.00196: the most that rounding to the nearest of 256 levels can
// move a channel. The added 1e-12 absorbs floating-point error in the comparison.
constexpr double kByte = 0.5 / 255 + 1e-12;

TEST(ColorMaps, SamplesByLinearInterpolationBetweenControlPoints) {
    struct Case {
        const char* map;
        double at;
        Color want;
    };
    // Positions outside 0 to 1 take the nearest end colour: -3 gives the blue start of rainbow and
    // 7 its red end. Map names match whatever their letter case, hence both TURBO and Turbo.
    const Case cases[] = {
        {"rainbow", 0.375, {0, 1, 0.5}},
        {"rainbow", -3, {0, 0, 1}},
        {"rainbow", 7, {1, 0, 0}},
        {"gray", 0.25, {0.25, 0.25, 0.25}},
        {"TURBO", 0.05, {0.231, 0.2055, 0.532}},
        {"Turbo", 1, {0.48, 0.016, 0.011}},
        {"no-such-map", 0.375, {0, 1, 0.5}},  // unknown: rainbow
        {"jet", 0.118, {0, 0, 1}},            // between the two equal points at 0.11 and 0.125
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.map) + " at " + std::to_string(c.at));
        expectColor(post::sampleColorMap(c.map, c.at), c.want);
    }
    // The whole list is compared, order included, so a new map must also be entered here at its
    // alphabetical place.
    EXPECT_EQ(post::colorMapNames(), (std::vector<std::string>{"blues", "co2", "coolwarm", "gray", "inferno",
                                                               "jet", "plasma", "rainbow", "reds", "seismic",
                                                               "spectral", "terrain", "turbo", "viridis"}));
}

TEST(ColorMaps, LookupTablesCoverTheirRangeWidenedWhereDegenerate) {
    struct Case {
        double lo, hi;
        bool log;
        double wantLo, wantHi;
    };
    // A log axis cannot start at zero, so 0..50 begins at 0.005, four decades below its top. 2..5
    // spans less than a decade and grows to ten times its lower end, 20. The linear 3..3 opens by
    // a millionth of its value, while -4..9 is already usable and stays as given.
    const Case cases[] = {
        {0, 50, true, 0.005, 50},   {0, 0, true, 1e-30, 1e-29}, {2, 5, true, 2, 20},
        {3, 3, false, 3, 3.000003}, {0, 0, false, 0, 1},        {-4, 9, false, -4, 9},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.lo) + ".." + std::to_string(c.hi) + (c.log ? " log" : ""));
        const auto t = post::makeLookupTable("viridis", c.lo, c.hi, c.log, 0, false);
        const double* range = t->GetRange();
        EXPECT_NEAR(range[0], c.wantLo, 1e-12 * std::max(1.0, std::fabs(c.wantLo)));
        EXPECT_NEAR(range[1], c.wantHi, 1e-12 * std::max(1.0, std::fabs(c.wantHi)));
        EXPECT_EQ(t->GetScale(), c.log ? VTK_SCALE_LOG10 : VTK_SCALE_LINEAR);
    }
}

TEST(ColorMaps, LookupTableEntriesRunAlongTheMapAndReverse) {
    // GetTableValue returns a pointer to storage inside the table that the next call overwrites,
    // so the channels are copied out and the alpha is dropped.
    const auto entry = [](vtkLookupTable* t, vtkIdType i) {
        const double* v = t->GetTableValue(i);
        return Color{v[0], v[1], v[2]};
    };
    // A count of 0 asks for the default size, 256 entries.
    const auto forward = post::makeLookupTable("turbo", 0, 1, false, 0, false);
    ASSERT_EQ(forward->GetNumberOfTableValues(), 256);
    expectColor(entry(forward.get(), 0), post::sampleColorMap("turbo", 0), kByte);
    expectColor(entry(forward.get(), 255), post::sampleColorMap("turbo", 1), kByte);
    const auto reversed = post::makeLookupTable("turbo", 0, 1, false, 0, true);
    expectColor(entry(reversed.get(), 0), post::sampleColorMap("turbo", 1), kByte);
    expectColor(entry(reversed.get(), 255), post::sampleColorMap("turbo", 0), kByte);
    // A single entry has no place on a scale of i / (n - 1), which would divide by zero. It is
    // green here, neither the blue nor the red end.
    const auto one = post::makeLookupTable("rainbow", 0, 1, false, 1, false);
    ASSERT_EQ(one->GetNumberOfTableValues(), 1);
    expectColor(entry(one.get(), 0), {0, 1, 0}, kByte);
    // Entries include both ends of the map: entry 1 of 5 sits at 1 / 4, hence grey 0.25.
    const auto five = post::makeLookupTable("gray", 0, 1, false, 5, false);
    expectColor(entry(five.get(), 1), {0.25, 0.25, 0.25}, kByte);
    // NaN cells are grey; values outside the range take the end colours.
    const double* nan = forward->GetNanColor();
    expectColor({nan[0], nan[1], nan[2]}, {0.75, 0.75, 0.75}, kByte);
    double above[3];
    forward->GetColor(7.0, above);
    expectColor({above[0], above[1], above[2]}, entry(forward.get(), 255), kByte);
}

// Negative indices must wrap too. The C++ remainder of -1 is itself negative, so -1 has to be
// folded back to a valid palette entry.
TEST(ColorMaps, PaletteWrapsAndUnknownNamedColoursAreBlack) {
    expectColor(post::categoryColor(10), post::categoryColor(0));
    expectColor(post::categoryColor(-10), post::categoryColor(0));
    expectColor(post::categoryColor(13), post::categoryColor(3));
    expectColor(post::categoryColor(-1), {0.09, 0.745, 0.812});
    expectColor(post::namedColor("no such colour"), {0, 0, 0});
    expectColor(post::namedColor("red"), {1, 0, 0});
}

}  // namespace
