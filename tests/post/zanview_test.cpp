#include "post/zanview.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "post/ecl_writer.hpp"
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

// `--help` or `-h`, alone or after a command word, prints the usage and succeeds (it was taken for
// a missing argument, exit 1, or for a case file).
TEST(Zanview, HelpPrintsTheUsage) {
    const std::vector<std::string> requests[] = {{"--help"},
                                                 {"-h"},
                                                 {"info", "--help"},
                                                 {"summary", "-h"},
                                                 {"convert", "--help"},
                                                 {"convert", "case.sres.h5", "out", "-h"},
                                                 {"snapshot", "--help"},
                                                 {"run", "-h"},
                                                 {"quick", "--help"}};
    for (const auto& args : requests) {
        const Outcome r = zanview(args);
        EXPECT_EQ(r.code, 0) << args[0];
        EXPECT_EQ(r.out, post::usageText()) << args[0];
        EXPECT_EQ(r.err, "") << args[0];
    }
}

// No command writes over a file it reads: the results file, or any file of an ECLIPSE case (a
// conversion onto a case's own base name replaced its restart file by a poorer one). Each is
// refused before anything is written, naming both, and every input keeps its bytes.
TEST(Zanview, AnOutputThatIsAnInputIsRefused) {
    ScratchDir dir;
    Fixture f = summaryCase(2);
    f.statics = {{"PORO", {0.1, 0.2, 0.3, 0.4}}};
    f.steps = {{0.0, {post::testing::stepArray("PRESSURE", {100, 200, 300, 400}, "bar")}}};
    const std::string results = dir.file("case.sres.h5");
    f.write(results);
    // An ECLIPSE case of the same run, written by this suite's writer.
    ASSERT_EQ(zanview({"convert", results, dir.file("RUN")}).code, 0);
    std::ofstream(dir.file("RUN.DATA")) << "RUNSPEC\n";
    std::filesystem::create_directory(dir.file("sub"));
    const struct {
        std::vector<std::string> args;
        std::string output, input;  // named in the message
    } rows[] = {
        {{"summary", results, results}, results, results},
        {{"summary", results, dir.file("sub/../case.sres.h5")}, dir.file("sub/../case.sres.h5"), results},
        {{"summary", dir.file("RUN.EGRID"), dir.file("RUN.UNSMRY")},
         dir.file("RUN.UNSMRY"),
         dir.file("RUN.UNSMRY")},
        {{"summary", dir.file("RUN.EGRID"), dir.file("RUN.DATA")},
         dir.file("RUN.DATA"),
         dir.file("RUN.DATA")},
        {{"convert", dir.file("RUN.EGRID"), dir.file("RUN")}, dir.file("RUN.EGRID"), dir.file("RUN.EGRID")},
        {{"convert", dir.file("RUN.UNRST"), dir.file("sub/../RUN")},
         dir.file("sub/../RUN.EGRID"),
         dir.file("RUN.EGRID")},
    };
    std::vector<std::string> files;
    for (const auto& entry : std::filesystem::directory_iterator(dir.path()))
        if (entry.is_regular_file()) files.push_back(entry.path().string());
    std::vector<std::string> before;
    for (const std::string& file : files) before.push_back(post::testing::readText(file));
    for (const auto& row : rows) {
        const Outcome r = zanview(row.args);
        EXPECT_EQ(r.code, 2) << row.args[2];
        EXPECT_EQ(r.out, "") << row.args[2];
        EXPECT_EQ(r.err, "ERROR: " + row.output + ": is an input of this command (" + row.input +
                             "); choose another output\n")
            << row.args[2];
        for (std::size_t k = 0; k < files.size(); ++k)
            EXPECT_EQ(post::testing::readText(files[k]), before[k]) << files[k] << " after " << row.args[2];
        std::size_t count = 0;
        for (const auto& entry : std::filesystem::directory_iterator(dir.path()))
            count += entry.is_regular_file();
        EXPECT_EQ(count, files.size()) << row.args[2];
    }
    // A converted copy beside the case, into a folder that does not exist yet, is written.
    const Outcome r = zanview({"convert", dir.file("RUN.EGRID"), dir.file("new/deeper/COPY")});
    EXPECT_EQ(r.code, 0) << r.err;
    for (const std::string& file : post::ecl::eclipseCaseFiles(dir.file("new/deeper/COPY")))
        EXPECT_TRUE(std::filesystem::is_regular_file(file)) << file;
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
    const std::string nowhere = dir.file("s.csv/folder/s.csv");
    r = zanview({"summary", dir.file("s.sres.h5"), nowhere});
    EXPECT_EQ(r.code, 2);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err.rfind("ERROR: cannot write " + nowhere, 0), 0u) << r.err;
    // A missing folder is made, as `run`, `quick` and `snapshot` make theirs.
    const std::string deeper = dir.file("missing/folder/s.csv");
    r = zanview({"summary", dir.file("s.sres.h5"), deeper});
    EXPECT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(post::testing::readText(deeper),
              "time_d,FOPR,V1,V2\n0,-,1234.6,1234.6\n2.5000e+06,-,1234.6,1234.6\n");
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
