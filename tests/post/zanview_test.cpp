#include "post/zanview.hpp"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "post/format.hpp"
#include "post/sres_reader.hpp"
#include "post_fixtures.hpp"

namespace {

using post::testing::Fixture;
using post::testing::ScratchDir;

struct Outcome {
    int code;
    std::string out, err;
};

Outcome zanview(const std::vector<std::string>& args) {
    std::ostringstream out, err;
    const int code = post::zanviewMain(args, out, err);
    return {code, out.str(), err.str()};
}

Fixture summaryCase(int vectors) {
    Fixture f;
    for (int v = 0; v < vectors; ++v) {
        f.summaryNames.push_back("V" + std::to_string(v));
        f.summaryUnits.push_back("u");
    }
    f.summaryNames[0] = "FOPR";
    std::vector<double> row(static_cast<std::size_t>(vectors), 1234.5678);
    row[0] = std::numeric_limits<double>::quiet_NaN();
    f.summaryRows = {{0.0, row}, {2.5e6, row}};
    return f;
}

TEST(Zanview, UsageAndUnknownCommands) {
    const struct {
        std::vector<std::string> args;
        int code;
        const char* outStart;
    } cases[] = {
        {{}, 1, "zanview - reservoir simulation post-processing engine\n  zanview info     CASE\n"},
        {{"info"}, 1, "zanview - reservoir"},
        {{"convert", "x.sres.h5"}, 1, "unknown command or missing arguments\n"},
        {{"snapshot", "x.sres.h5", "SGAS", "1"}, 1, "unknown command or missing arguments\n"},
        {{"Info", "x.sres.h5"}, 1, "unknown command or missing arguments\n"},
    };
    for (const auto& c : cases) {
        const Outcome r = zanview(c.args);
        EXPECT_EQ(r.code, c.code);
        EXPECT_EQ(r.out.rfind(c.outStart, 0), 0u) << r.out;
    }
    post::setOpenRetryDelayMs(1);
    struct Refused {
        std::vector<std::string> args;
        const char* message;
    };
    for (const Refused& c :
         {Refused{{"run", "job.json"}, "not available in this build yet"},
          Refused{{"quick", "x.sres.h5"}, "not available in this build yet"},
          Refused{{"snapshot", "a.sres.h5", "SGAS", "1", "x.png"}, "not available in this build yet"},
          Refused{{"convert", "a.sres.h5", "out"}, "cannot open results file a.sres.h5"},
          Refused{{"info", "case.EGRID"}, "ECLIPSE case case: EGRID file not found"}}) {
        const Outcome r = zanview(c.args);
        EXPECT_EQ(r.code, 2) << c.args[0];
        EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
        EXPECT_EQ(r.err.rfind("ERROR: ", 0), 0u);
        EXPECT_EQ(r.out, "") << c.args[0];
    }
    post::setOpenRetryDelayMs(50);
}

TEST(Zanview, InfoOfACaseWithoutStepsAndFourVectors) {
    ScratchDir dir;
    Fixture f = summaryCase(4);
    f.statics = {{"PORO", {0.1, 0.2, 0.3, 0.4}}};
    f.wells = {{"P1", "PRODUCER", {0.5, 0.5, 1.0, 0.5, 0.5, -0.5}, {0, 3}}};
    f.write(dir.file("small.sres.h5"));
    const Outcome r = zanview({"info", dir.file("small.sres.h5")});
    EXPECT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(r.out,
              "case      : small\nformat    : SRES\nsimulator : fixture writer\n"
              "grid      : 2 x 2 x 1 (4 cells, 4 active)\n"
              "bounds    : x [0, 2]  y [0, 2]  z [-1, 0] m\n"
              "steps     : 0\nproperties:\n"
              "  PORO                static\n"
              "wells     : P1(PRODUCER, 2 conn)\n"
              "summary   : 4 vectors x 2 times\n"
              "  FOPR               u\t  V1                 u\t  V2                 u\n"
              "  V3                 u\t\n");
}

TEST(Zanview, SummaryCsvSelectsByPatternAndFormatsNumbers) {
    ScratchDir dir;
    summaryCase(3).write(dir.file("s.sres.h5"));
    const std::string csv = dir.file("s.csv");
    Outcome r = zanview({"summary", dir.file("s.sres.h5"), csv, "v*", "fopr", "F*", "nomatch"});
    EXPECT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(r.out, "written " + csv + " (4 vectors, 2 times)\n");
    EXPECT_EQ(post::testing::readText(csv),
              "time_d,V1,V2,FOPR,FOPR\n0,1234.6,1234.6,-,-\n2.5000e+06,1234.6,1234.6,-,-\n");
    r = zanview({"summary", dir.file("s.sres.h5"), csv, "nomatch"});
    EXPECT_EQ(r.out, "written " + csv + " (0 vectors, 2 times)\n");
    EXPECT_EQ(post::testing::readText(csv), "time_d\n0\n2.5000e+06\n");
    // A file that cannot be created is an error, not a success message.
    const std::string nowhere = dir.file("missing/folder/s.csv");
    r = zanview({"summary", dir.file("s.sres.h5"), nowhere});
    EXPECT_EQ(r.code, 2);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err.rfind("ERROR: cannot write " + nowhere, 0), 0u) << r.err;
    post::setOpenRetryDelayMs(1);
    r = zanview({"info", dir.file("absent.sres.h5")});
    post::setOpenRetryDelayMs(50);
    EXPECT_EQ(r.code, 2);
    EXPECT_EQ(r.err, "ERROR: cannot open results file " + dir.file("absent.sres.h5") +
                         ": No such file or directory\n");
}

TEST(Zanview, NumberAndTimeFormats) {
    const std::pair<double, const char*> numbers[] = {{0, "0"},
                                                      {-0.0005, "-5.0000e-04"},
                                                      {999999, "1e+06"},
                                                      {1e6, "1.0000e+06"},
                                                      {1234.5678, "1234.6"},
                                                      {0.0004, "4.0000e-04"},
                                                      {std::numeric_limits<double>::quiet_NaN(), "-"}};
    for (const auto& [x, text] : numbers) EXPECT_EQ(post::formatNumber(x), text) << x;
    const std::pair<double, const char*> times[] = {{3652.5, "10 y"}, {0.25, "6 h"},    {30, "30 d"},
                                                    {0, "0 d"},       {1095.75, "3 y"}, {1095.7, "1095.7 d"},
                                                    {-2, "-2 d"}};
    for (const auto& [d, text] : times) EXPECT_EQ(post::formatTime(d), text) << d;
}

}  // namespace
