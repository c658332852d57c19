// The report page and the text helpers every item shares.
#include "view/report/report.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <limits>

#include "post/post_fixtures.hpp"

namespace post {
namespace {

using testing::errorOf;
using testing::readText;
using testing::ScratchDir;

TEST(ReportText, FileNamesNumbersAndTimes) {
    struct Prefix {
        const char* stem;
        int number;
        const char* suffix;
        const char* expected;
    };
    for (const Prefix& c :
         std::initializer_list<Prefix>{{"Case 1/PRESSURE", 7, ".csv", "07_Case_1_PRESSURE.csv"},
                                       {"", 7, ".png", "07_.png"},
                                       {"map_SGAS top", 3, ".png", "03_map_SGAS_top.png"},
                                       {"a-b_c\xc3\xa9", 100, ".svg", "100_a-b_c__.svg"}})
        EXPECT_EQ(itemFilePrefix(c.stem, c.number, c.suffix), c.expected) << c.stem;

    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Number {
        double x;
        const char* expected;
    };
    for (const Number& c : std::initializer_list<Number>{{0.0, "0"},
                                                         {-0.0005, "-5.0000e-04"},
                                                         {999999.0, "1e+06"},
                                                         {1e6, "1.0000e+06"},
                                                         {1234.5678, "1234.6"},
                                                         {0.0004, "4.0000e-04"},
                                                         {nan, "-"}})
        EXPECT_EQ(formatNumber(c.x), c.expected) << c.x;
    for (const Number& c : std::initializer_list<Number>{{1095.75, "3 y"},
                                                         {1095.7, "1095.7 d"},
                                                         {-2.0, "-2 d"},
                                                         {3652.5, "10 y"},
                                                         {0.25, "6 h"},
                                                         {0.0, "0 d"}})
        EXPECT_EQ(formatTime(c.x), c.expected) << c.x;

    EXPECT_EQ(timeAxisLabel("years"), "Time [years]");
    EXPECT_EQ(timeAxisLabel("h"), "Time [hours]");
    EXPECT_EQ(timeAxisLabel("Y"), "Time [days]");
    EXPECT_DOUBLE_EQ(timeUnitFactor("y"), 1.0 / 365.25);
    EXPECT_DOUBLE_EQ(timeUnitFactor("hours"), 24.0);
    EXPECT_DOUBLE_EQ(timeUnitFactor("days"), 1.0);
}

TEST(ReportPage, NumbersSectionsTablesAndFigures) {
    Report r;
    r.title = "A < B";
    r.section("Case overview");
    r.table({"Name", "Value"}, {{"x"}, {"y", "2"}}, "a < b & c 'q'", "");
    r.gallery({{"01_a.png", "a"}, {"01_b.png", "b"}, {"01_c.png", "c"}}, "three");
    r.figure("02_d.png", "next");
    r.section("Results");
    r.table({"h"}, {}, "linked", "03_t.csv");
    EXPECT_EQ(r.figures, 2);
    EXPECT_EQ(r.tables, 2);

    const std::string page = r.html();
    EXPECT_NE(page.find("<title>A &lt; B</title>"), std::string::npos);
    EXPECT_NE(page.find("<nav><a href='#s1'>Case overview</a><a href='#s2'>Results</a></nav>"),
              std::string::npos);
    // A short row stays short; the caption is escaped but keeps its quotes; no CSV link.
    EXPECT_NE(
        page.find("<b>Table 1.</b> a &lt; b &amp; c 'q'</div><table><thead><tr><th>Name</th><th>Value</th>"
                  "</tr></thead><tbody><tr><td>x</td></tr><tr><td>y</td><td>2</td></tr>"),
        std::string::npos);
    EXPECT_NE(page.find("<b>Figure 1.</b> three"), std::string::npos);
    EXPECT_NE(
        page.find(
            "<a href='02_d.png'><img src='02_d.png' loading='lazy'></a><figcaption><b>Figure 2.</b> next"),
        std::string::npos);
    EXPECT_NE(page.find("<b>Table 2.</b> linked &nbsp;<a href='03_t.csv'>[CSV]</a>"), std::string::npos);
    EXPECT_EQ(page.find("[CSV]"), page.rfind("[CSV]"));
    EXPECT_EQ(page.substr(page.size() - 8), "</html>\n");
}

TEST(ReportPage, WriteStoresThePageOrFails) {
    ScratchDir dir;
    Report r;
    r.title = "t";
    r.output = dir.path().string();
    r.paragraph("<i>x</i>");
    r.write();
    EXPECT_EQ(readText(dir.file("report.html")), r.html());

    // A folder in the place of the page: the job cannot claim a report it did not write.
    std::filesystem::create_directories(dir.file("blocked/report.html"));
    r.output = dir.file("blocked");
    EXPECT_EQ(errorOf([&] { r.write(); }),
              "cannot write " + dir.file("blocked") + "/report.html: Is a directory");
}

}  // namespace
}  // namespace post
