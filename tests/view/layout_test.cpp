// The arithmetic of the scene's annotations and the view options.
#include <gtest/gtest.h>

#include "view/scene_layout.hpp"
#include "view/view_options.hpp"

namespace {

TEST(ViewLayout, TimeLabelsInYearsDaysAndHours) {
    const std::pair<double, const char*> cases[] = {{0, "0 days"},        {0.5, "12 hours"},
                                                    {1, "1 days"},        {1095.7, "1095.7 days"},
                                                    {1095.75, "3 years"}, {-1, "-24 hours"}};
    for (const auto& [days, want] : cases) EXPECT_EQ(post::timeLabel(days), want) << days;
}

TEST(ViewLayout, NiceStepsAreOneTwoTwoAndAHalfOrFiveTimesAPowerOfTen) {
    const std::pair<double, double> cases[] = {{200, 200}, {0.75, 1}, {0.5, 0.5}, {130, 200},
                                               {2.2, 2.5}, {3.1, 5},  {7, 10},    {1e-3, 1e-3}};
    for (const auto& [w, want] : cases) EXPECT_DOUBLE_EQ(post::niceStep(w), want) << w;
}

TEST(ViewLayout, AxisLabelCountFollowsTheAxisLength) {
    // 0..1000 by 100: 10 steps; labels "1000" are 4 characters, h = 8 pixels at font 16.
    struct Case {
        double length, step;
        int want;
    };
    const Case cases[] = {
        {600, 100, 6},         // f = 5 needs 6 * 1.25 * 8 * 4 = 240 and 400 pixels
        {300, 100, 3},         // f = 5 fails the 80 px per label rule, f = 2 fits
        {100, 100, 2},         // f = 1 needs 80 pixels
        {79, 100, 0},          // nothing fits: the labels become blanks
        {600, 1000.0 / 7, 2},  // 7 steps: only f = 1 divides and is at most 6
    };
    for (const Case& c : cases)
        EXPECT_EQ(post::axisLabelCount(c.length, 0, 1000, c.step, 16, 1.0), c.want) << c.length << " px";
}

TEST(ViewLayout, TextSizesFollowTheFontAndTheTextScale) {
    struct Case {
        int font;
        double scale;
        post::TextSizes want;
    };
    const Case cases[] = {
        {16, 1.0, {16, 18, 13, 11, 8, 9.92}},
        {9, 1.0, {9, 10, 8, 9, 4, 5.58}},
        {16, 0.5, {8, 9, 8, 9, 4, 4.96}},
        {16, 1000.0 / 900, {17, 19, 14, 12, 8, 10.54}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("font " + std::to_string(c.font) + " scale " + std::to_string(c.scale));
        const post::TextSizes s = post::textSizes(c.font, c.scale);
        EXPECT_EQ(s.legend, c.want.legend);
        EXPECT_EQ(s.title, c.want.title);
        EXPECT_EQ(s.info, c.want.info);
        EXPECT_EQ(s.wellLabel, c.want.wellLabel);
        EXPECT_EQ(s.titleSeparation, c.want.titleSeparation);
        EXPECT_NEAR(s.axes, c.want.axes, 1e-12);
    }
}

TEST(ViewLayout, LegendLabelsAndTheirFormat) {
    EXPECT_EQ(post::legendLabelCount(false, 0, 0.3, 0), 6);
    EXPECT_EQ(post::legendLabelCount(true, 0, 1, 0), 6);
    EXPECT_EQ(post::legendLabelCount(true, 1.98e7, 2.02e7, 0), 3);
    EXPECT_EQ(post::legendLabelCount(false, 0, 1, 4), 5);
    EXPECT_EQ(post::legendLabelCount(false, 0, 1, 20), 11);
    struct Case {
        double lo, hi;
        int labels;
        bool log;
        const char* want;
    };
    const Case cases[] = {
        {0, 0.3, 6, false, "%.2f"},     {0, 250000, 6, false, "%.2e"}, {0, 1, 6, false, "%.1f"},
        {0, 50, 6, true, "%.3g"},       {0, 0, 6, false, "%.3g"},      {1.98e7, 2.02e7, 3, false, "%.3e"},
        {0.25, 0.75, 6, false, "%.2f"}, {0, 1e-4, 6, false, "%.2e"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(post::legendLabelFormat(c.lo, c.hi, c.labels, c.log), c.want) << c.lo << ".." << c.hi;
    EXPECT_EQ(post::breakLegendTitle("PRESSURE [bar]"), "PRESSURE\n[bar]");
    EXPECT_EQ(post::breakLegendTitle("SGAS"), "SGAS");
    EXPECT_EQ(post::breakLegendTitle("SGAS (fracture)"), "SGAS\n(fracture)");
}

TEST(ViewLayout, EvenThinningAndEvenImageSizes) {
    EXPECT_EQ(post::evenSample(10, 4), (std::vector<std::size_t>{0, 2, 5, 7}));
    EXPECT_EQ(post::evenSample(3, 300), (std::vector<std::size_t>{0, 1, 2}));
    EXPECT_EQ(post::evenSample(5, 0), (std::vector<std::size_t>{0}));
    EXPECT_TRUE(post::evenSample(0, 4).empty());
    EXPECT_EQ(post::evenSize(1281), 1280);
    EXPECT_EQ(post::evenSize(720), 720);
}

TEST(ViewOptions, DefaultsAndSliceLetters) {
    const post::ViewOptions o;
    EXPECT_EQ(o.property, "SGAS");
    EXPECT_EQ(o.step, -1);
    EXPECT_EQ(o.colormap, "turbo");
    EXPECT_EQ(o.rangeMode, "step");
    EXPECT_EQ(o.levels, 0);
    EXPECT_TRUE(o.mesh && o.grid && o.wells && o.axes && o.legend && o.texts && o.outline && o.hideIsolated);
    EXPECT_FALSE(o.streamlines || o.vectors || o.fit || o.log || o.reverse);
    EXPECT_EQ(o.wellLabels, 1);
    EXPECT_EQ(o.background, "gradient");
    EXPECT_EQ(o.camera, "auto");
    EXPECT_EQ(o.font, 16);
    EXPECT_EQ(o.lengthUnit, "m");
    struct Case {
        char dir;
        double pos;
        char kind;
        int layer;
    };
    const Case cases[] = {
        {'J', 2.6, 'J', 3}, {'k', 2.5, 'K', 3}, {'k', 2.4, 'K', 2}, {'Q', 7, 'Z', 7}, {'x', 1, 'X', 1}};
    for (const Case& c : cases) {
        const post::SliceSpec s{c.dir, c.pos};
        EXPECT_EQ(post::sliceKind(s), c.kind) << c.dir;
        EXPECT_EQ(post::sliceLayer(s), c.layer) << c.dir << c.pos;
    }
}

}  // namespace
