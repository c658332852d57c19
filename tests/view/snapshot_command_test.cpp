// The `zanview snapshot` command line: options, picture size and its failures.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <sstream>

#include "post/zanview.hpp"
#include "view/snapshot_command.hpp"
#include "view_fixtures.hpp"

namespace {

using post::parseSnapshotArguments;
using post::SnapshotRequest;
using post::testing::boxWith;
using post::testing::errorOf;
using post::testing::filled;
using post::testing::openFixture;
using post::testing::ScratchDir;
using post::testing::stepArray;

SnapshotRequest parse(std::vector<std::string> options) {
    std::vector<std::string> args = {"snapshot", "case.sres.h5", "PRESSURE", "3", "out.png"};
    args.insert(args.end(), options.begin(), options.end());
    return parseSnapshotArguments(args, "ft", 7);
}

TEST(SnapshotCommand, DefaultsAndOptions) {
    const SnapshotRequest d = parse({});
    EXPECT_EQ(d.width, 1600);
    EXPECT_EQ(d.height, 1000);
    EXPECT_EQ(d.options.property, "PRESSURE");
    EXPECT_EQ(d.options.step, 3);
    EXPECT_EQ(d.options.rangeMode, "all");
    EXPECT_EQ(d.options.zscale, 7);
    EXPECT_EQ(d.options.lengthUnit, "ft");

    EXPECT_EQ(parse({"--size=800"}).width, 800);
    EXPECT_EQ(parse({"--size=800"}).height, 800);
    EXPECT_EQ(parse({"--size=640x480"}).height, 480);
    EXPECT_EQ(parse({"--opacity=3"}).options.opacity, 1.0);
    EXPECT_EQ(parse({"--opacity=0"}).options.opacity, 0.05);

    const post::CellFilter::Box box = parse({"--ijk=2:5"}).options.filter.boxes.at(0);
    EXPECT_EQ(box.i1, 2);
    EXPECT_EQ(box.i2, 5);
    EXPECT_EQ(box.j1, 1);
    EXPECT_EQ(box.j2, 1073741824);
    EXPECT_EQ(box.k2, 1073741824);
    EXPECT_FALSE(box.exclude);

    const SnapshotRequest fixed = parse({"--min=0"});
    EXPECT_EQ(fixed.options.rangeMode, "fixed");
    EXPECT_EQ(fixed.options.rangeMin, 0.0);
    EXPECT_EQ(fixed.options.rangeMax, 1.0);

    const SnapshotRequest many =
        parse({"--camera=top", "--slice=K:2", "--slice=x:150.5", "--filter=SGAS:0.1:0.9", "--notitle",
               "--nobar", "--nowells", "--noaxes", "--log", "--unknown"});
    EXPECT_EQ(many.options.camera, "top");
    ASSERT_EQ(many.options.slices.size(), 2u);
    EXPECT_EQ(many.options.slices[0].dir, 'K');
    EXPECT_EQ(many.options.slices[0].pos, 2.0);
    EXPECT_EQ(many.options.slices[1].dir, 'x');
    EXPECT_EQ(many.options.slices[1].pos, 150.5);
    ASSERT_EQ(many.options.filter.ranges.size(), 1u);
    EXPECT_EQ(many.options.filter.ranges[0].property, "SGAS");
    EXPECT_EQ(many.options.filter.ranges[0].hi, 0.9);
    EXPECT_FALSE(many.options.texts || many.options.legend || many.options.wells || many.options.axes);
    EXPECT_TRUE(many.options.log);
}

// Runs zanview with the snapshot command built in; returns exit code, output and errors.
struct Outcome {
    int code;
    std::string out, err;
};
Outcome zanview(const std::vector<std::string>& args) {
    std::ostringstream out, err;
    const int code = post::zanviewMain(args, out, err, post::snapshotCommand({}));
    return {code, out.str(), err.str()};
}

TEST(SnapshotCommand, WithoutADisplayItEndsBeforeRendering) {
    const char* display = std::getenv("DISPLAY");
    const std::string saved = display ? display : "";
    ::unsetenv("DISPLAY");
    const Outcome r = zanview({"snapshot", "missing.sres.h5", "SGAS", "-1", "out.png"});
    if (display) ::setenv("DISPLAY", saved.c_str(), 1);
    EXPECT_EQ(r.code, 2);
    EXPECT_EQ(r.err, "ERROR: no X display for offscreen rendering (run under xvfb-run)\n");
    EXPECT_EQ(r.out, "");
}

TEST(SnapshotCommand, WritesThePictureOrFailsWithExitTwo) {
    ZAN_REQUIRE_DISPLAY();
    ScratchDir dir;
    openFixture(boxWith(4, 3, 2, 10, {stepArray("SGAS", filled(24, 0.4))}), dir);
    const std::string png = dir.file("out.png");
    const Outcome ok = zanview({"snapshot", dir.file("case.sres.h5"), "SGAS", "-1", png, "--size=400x300"});
    EXPECT_EQ(ok.code, 0) << ok.err;
    EXPECT_EQ(ok.out, "written " + png + "\n");
    // A folder that cannot be made (a file stands in its place); a missing one is made.
    const Outcome unwritable = zanview(
        {"snapshot", dir.file("case.sres.h5"), "SGAS", "-1", dir.file("out.png/out.png"), "--size=400x300"});
    EXPECT_EQ(unwritable.code, 2);
    EXPECT_EQ(unwritable.err.rfind("ERROR: cannot write " + dir.file("out.png/out.png") +
                                       ": cannot create the folder " + dir.file("out.png") + ": ",
                                   0),
              0u)
        << unwritable.err;
    const Outcome made = zanview(
        {"snapshot", dir.file("case.sres.h5"), "SGAS", "-1", dir.file("no/out.png"), "--size=400x300"});
    EXPECT_EQ(made.code, 0) << made.err;
    EXPECT_TRUE(std::filesystem::is_regular_file(dir.file("no/out.png")));
    // The picture never replaces the case it shows.
    const std::string before = post::testing::readText(dir.file("case.sres.h5"));
    const Outcome over =
        zanview({"snapshot", dir.file("case.sres.h5"), "SGAS", "-1", dir.file("case.sres.h5")});
    EXPECT_EQ(over.code, 2);
    EXPECT_EQ(over.err, "ERROR: " + dir.file("case.sres.h5") + ": is an input of this command (" +
                            dir.file("case.sres.h5") + "); choose another output\n");
    EXPECT_EQ(post::testing::readText(dir.file("case.sres.h5")), before);
    const Outcome unknown = zanview({"snapshot", dir.file("case.sres.h5"), "SOIL", "-1", png});
    EXPECT_EQ(unknown.code, 2);
    EXPECT_EQ(unknown.err, "ERROR: property 'SOIL' not found\n");
}

// A value that is not a number, in STEP or in any numeric option, is an error of the command line
// (exit 1) naming the option; it used to be read as its leading number or as 0.
TEST(SnapshotCommand, NumbersNotWrittenWholeAreOptionErrors) {
    const struct {
        const char* step;
        const char* option;
        const char* message;
    } rows[] = {
        {"3x", "--size=400", "option STEP: '3x' is not a whole number"},
        {"last", "--size=400", "option STEP: 'last' is not a whole number"},
        {"1", "--size=800x", "option --size=800x: '' is not a whole number"},
        {"1", "--size=8e2x600.5", "option --size=8e2x600.5: '600.5' is not a whole number"},
        {"1", "--zoom=fast", "option --zoom=fast: 'fast' is not a number"},
        {"1", "--zscale=5x", "option --zscale=5x: '5x' is not a number"},
        {"1", "--min=nan", "option --min=nan: 'nan' is not a number"},
        {"1", "--slice=K:", "option --slice=K:: '' is not a number"},
        {"1", "--filter=SGAS:0.1:high", "option --filter=SGAS:0.1:high: 'high' is not a number"},
        {"1", "--ijk=2:x", "option --ijk=2:x: 'x' is not a whole number"},
    };
    for (const auto& row : rows) {
        std::string error;
        try {
            parseSnapshotArguments({"snapshot", "case.sres.h5", "SGAS", row.step, "out.png", row.option}, "m",
                                   1);
        } catch (const post::OptionError& e) {
            error = e.what();
        }
        EXPECT_EQ(error, row.message) << row.step << " " << row.option;
        // Through the command line: exit 1 before the case is read (it does not exist here).
        const Outcome r = zanview({"snapshot", "missing.sres.h5", "SGAS", row.step, "out.png", row.option});
        if (r.err.find("no X display") != std::string::npos) continue;
        EXPECT_EQ(r.code, 1) << row.option;
        EXPECT_EQ(r.err, std::string("ERROR: ") + row.message + "\n");
    }
}

// A step the file does not hold was drawn as the last one without a word (exit 0): it is refused
// with the file's range; -1 and the other steps from the end stay.
TEST(SnapshotCommand, AStepOutsideTheFileIsRefusedWithTheRange) {
    ZAN_REQUIRE_DISPLAY();
    ScratchDir dir;
    openFixture(boxWith(4, 3, 2, 10, {stepArray("SGAS", filled(24, 0.4))}), dir);
    const std::string file = dir.file("case.sres.h5");
    const std::string png = dir.file("out.png");
    const int steps = post::ResultCase::open(file)->stepCount();
    ASSERT_GE(steps, 1);
    const std::string range =
        "0.." + std::to_string(steps - 1) + ", or -" + std::to_string(steps) + "..-1 from the end";
    const struct {
        std::string step;
        int code;
        std::string err;
    } rows[] = {
        {"999", 2,
         "ERROR: report step 999 is outside the " + std::to_string(steps) + " steps of " + file + ": " +
             range + "\n"},
        {std::to_string(steps), 2,
         "ERROR: report step " + std::to_string(steps) + " is outside the " + std::to_string(steps) +
             " steps of " + file + ": " + range + "\n"},
        {std::to_string(-steps - 1), 2,
         "ERROR: report step " + std::to_string(-steps - 1) + " is outside the " + std::to_string(steps) +
             " steps of " + file + ": " + range + "\n"},
        {"0", 0, ""},
        {"-1", 0, ""},
    };
    for (const auto& row : rows) {
        std::filesystem::remove(png);
        const Outcome r = zanview({"snapshot", file, "SGAS", row.step, png, "--size=200x150"});
        EXPECT_EQ(r.code, row.code) << row.step;
        EXPECT_EQ(r.err, row.err) << row.step;
        EXPECT_EQ(std::filesystem::exists(png), row.code == 0) << row.step;
    }
}

}  // namespace
