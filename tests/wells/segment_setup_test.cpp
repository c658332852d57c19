#include "wells/segment_setup.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "core/well_spec.hpp"
#include "support/error_of.hpp"
#include "wells/well.hpp"

namespace zan {
namespace {

SegmentSpec segment(std::int32_t number, std::int32_t outlet, double length, double area = 0.0) {
    SegmentSpec s;
    s.number = number;
    s.outlet = outlet;
    s.length = length;
    s.depth = 2000.0 + length / 10.0;
    s.diameter = 0.1;
    s.roughness = 1e-5;
    s.area = area;
    return s;
}

Well segmented(const std::vector<SegmentSpec>& segments) {
    WellSpec spec;
    spec.name = "MSW";
    spec.segments = segments;
    Well w;
    w.name = "MSW";
    setupSegments(w, spec);
    return w;
}

TEST(SegmentSetup, SegmentsLinkToTheirOutlets) {
    const Well w =
        segmented({segment(1, 0, 100), segment(2, 1, 250, 0.02), segment(3, 2, 250), segment(4, 1, 400)});
    struct Row {
        std::int32_t outlet;
        std::vector<std::int32_t> inlets;
        double L, area, tvd;
    };
    const double pipe = 3.14159265358979323846 * 0.1 * 0.1 / 4.0;
    const std::vector<Row> rows = {
        {-1, {1, 3}, 0.0, pipe, 2010},  // top segment
        {0, {2}, 150.0, 0.02, 2025},    // given area
        {1, {}, 1e-6, pipe, 2025},      // same coordinate as its outlet: the shortest length
        {0, {}, 300.0, pipe, 2040},     // second branch on the top segment
    };
    ASSERT_EQ(w.segments.size(), rows.size());
    for (std::size_t s = 0; s < rows.size(); ++s) {
        const WellSegment& g = w.segments[s];
        EXPECT_EQ(g.outlet, rows[s].outlet) << s;
        EXPECT_EQ(g.inlets, rows[s].inlets) << s;
        EXPECT_DOUBLE_EQ(g.L, rows[s].L) << s;
        EXPECT_DOUBLE_EQ(g.area, rows[s].area) << s;
        EXPECT_DOUBLE_EQ(g.tvd, rows[s].tvd) << s;
        EXPECT_DOUBLE_EQ(g.D, 0.1) << s;
    }

    // A repeated number names its last definition for later outlets.
    const Well twice =
        segmented({segment(1, 0, 0), segment(2, 1, 50), segment(2, 1, 80), segment(3, 2, 100)});
    EXPECT_EQ(twice.segments[3].outlet, 2);
    EXPECT_DOUBLE_EQ(twice.segments[3].L, 20.0);
    EXPECT_EQ(testing::messageOf([] {
                  segmented({segment(1, 0, 0), segment(2, 7, 10)});
              }),
              "well 'MSW': outlet segment 7 missing");
}

TEST(SegmentSetup, ConnectionsFindTheirSegment) {
    const Well w = segmented({segment(1, 0, 0), segment(2, 1, 50)});
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case {
        const char* name;
        std::int32_t segment;
        double depth;
        std::int32_t seg;
        double perfDepth;
        std::string error;
    };
    const std::vector<Case> cases = {
        {"given connection depth", 2, 2012.5, 1, 2012.5, ""},
        {"no depth: the cell's", 1, nan, 0, 2030.0, ""},
        {"no segment", 0, nan, 0, 0.0, "well 'MSW': connection (2,3,4) has no segment (COMPSEGS)"},
        {"undefined segment", 5, nan, 0, 0.0, "well 'MSW': segment 5 not defined"},
    };
    for (const Case& c : cases) {
        PerforationSpec line;
        line.i = 1;
        line.j = 2;
        line.k = 3;
        line.segment = c.segment;
        line.segmentValue = c.depth;
        Perforation p;
        EXPECT_EQ(testing::messageOf([&] { placeOnSegment(w, line, 2030.0, p); }), c.error) << c.name;
        if (!c.error.empty()) continue;
        EXPECT_EQ(p.seg, c.seg) << c.name;
        EXPECT_DOUBLE_EQ(p.perfDepth, c.perfDepth) << c.name;
    }
    // A standard well leaves every connection off the segments.
    Well standard;
    Perforation p;
    placeOnSegment(standard, PerforationSpec{}, 2030.0, p);
    EXPECT_EQ(p.seg, -1);
    EXPECT_EQ(p.perfDepth, 0.0);
}

}  // namespace
}  // namespace zan
