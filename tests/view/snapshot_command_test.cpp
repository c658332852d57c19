// The `zanview snapshot` command line: options, picture size and its failures.
#include <gtest/gtest.h>

#include <cstdlib>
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
    std::vector<std::string> args = {"snapshot", "case.sres.h5", "PRESSURE", "3x", "out.png"};
    args.insert(args.end(), options.begin(), options.end());
    return parseSnapshotArguments(args, "ft", 7);
}

TEST(SnapshotCommand, DefaultsAndOptions) {
    const SnapshotRequest d = parse({});
    EXPECT_EQ(d.width, 1600);
    EXPECT_EQ(d.height, 1000);
    EXPECT_EQ(d.options.property, "PRESSURE");
    EXPECT_EQ(d.options.step, 3);  // leading integer of "3x"
    EXPECT_EQ(d.options.rangeMode, "all");
    EXPECT_EQ(d.options.zscale, 7);
    EXPECT_EQ(d.options.lengthUnit, "ft");

    EXPECT_EQ(parse({"--size=800"}).width, 800);
    EXPECT_EQ(parse({"--size=800"}).height, 800);
    EXPECT_EQ(parse({"--size=640x480"}).height, 480);
    EXPECT_EQ(errorOf([] { parse({"--size=800x"}); }), "stoi");
    EXPECT_EQ(errorOf([] { parse({"--zoom=fast"}); }), "stod");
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
    const Outcome unwritable = zanview(
        {"snapshot", dir.file("case.sres.h5"), "SGAS", "-1", dir.file("no/out.png"), "--size=400x300"});
    EXPECT_EQ(unwritable.code, 2);
    EXPECT_EQ(unwritable.err, "ERROR: cannot write " + dir.file("no/out.png") + "\n");
    const Outcome unknown = zanview({"snapshot", dir.file("case.sres.h5"), "SOIL", "-1", png});
    EXPECT_EQ(unknown.code, 2);
    EXPECT_EQ(unknown.err, "ERROR: property 'SOIL' not found\n");
    const Outcome badSize = zanview({"snapshot", dir.file("case.sres.h5"), "SGAS", "-1", png, "--size=800x"});
    EXPECT_EQ(badSize.err, "ERROR: stoi\n");
}

}  // namespace
