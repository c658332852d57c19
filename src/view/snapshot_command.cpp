/*
 * Turns one command line into an offscreen picture. The arguments are parsed into a
 * SnapshotRequest twice: first with a placeholder unit and scale, so that a malformed number stops
 * the command before the case is read, then with the length unit and z scale of the opened case.
 * The run then checks step and size, settles the continuum, applies the options to a SceneView and
 * writes the PNG. Errors leave as exceptions, and the "written" line is printed only after the
 * snapshot succeeded.
 */
#include "view/snapshot_command.hpp"

#include <algorithm>
#include <cstdio>
#include <iostream>
#include <stdexcept>

#include "post/output_file.hpp"
#include "post/zanview.hpp"
#include "view/scene_view.hpp"

namespace post {

namespace {

// `rest` is written only on a match, so one string can serve the whole chain of tests in
// parseSnapshotArguments. An argument that ends at the prefix still matches and gives an empty
// rest.
bool startsWith(const std::string& s, const char* prefix, std::string& rest) {
    const std::string p(prefix);
    if (s.compare(0, p.size(), p) != 0) return false;
    rest = s.substr(p.size());
    return true;
}

}  // namespace

ViewOptions defaultViewOptions() {
    return ViewOptions{};
}

// Positions are fixed: 1 case, 2 property, 3 step, 4 output, options from 5 on. Options are read
// left to right, so a repeated one overrides the earlier value, while --ijk, --slice and --filter
// each add another entry.
SnapshotRequest parseSnapshotArguments(const std::vector<std::string>& args, const std::string& lengthUnit,
                                       double autoZScale) {
    SnapshotRequest r;
    ViewOptions& o = r.options;
    o = defaultViewOptions();
    o.property = args.at(2);
    o.lengthUnit = lengthUnit;
    o.step = optionInteger("STEP", args.at(3));
    // A default record scales the colours to "step"; a snapshot starts from "all" until --range,
    // --min or --max changes it.
    o.rangeMode = "all";
    o.zscale = autoZScale;
    for (std::size_t a = 5; a < args.size(); ++a) {
        const std::string& arg = args[a];
        std::string v;
        if (startsWith(arg, "--camera=", v)) {
            o.camera = v;
        } else if (startsWith(arg, "--zscale=", v)) {
            o.zscale = optionNumber(arg, v);
        } else if (startsWith(arg, "--opacity=", v)) {
            // Clamped instead of refused: 0 becomes 0.05 and 3 becomes 1.0.
            o.opacity = std::clamp(optionNumber(arg, v), 0.05, 1.0);
        } else if (startsWith(arg, "--colormap=", v)) {
            o.colormap = v;
        } else if (arg == "--log") {
            o.log = true;
        } else if (arg == "--nomesh") {
            o.mesh = false;
        } else if (arg == "--nogrid") {
            o.grid = false;
        } else if (startsWith(arg, "--title=", v)) {
            o.title = v;
        } else if (startsWith(arg, "--continuum=", v)) {
            r.continuumWord = v;
        } else if (startsWith(arg, "--range=", v)) {
            o.rangeMode = v;
        } else if (startsWith(arg, "--background=", v)) {
            o.background = v;
        } else if (startsWith(arg, "--azimuth=", v)) {
            o.azimuth = optionNumber(arg, v);
        } else if (startsWith(arg, "--elevation=", v)) {
            o.elevation = optionNumber(arg, v);
        } else if (startsWith(arg, "--zoom=", v)) {
            o.zoom = optionNumber(arg, v);
        } else if (startsWith(arg, "--size=", v)) {
            // "800" gives 800x800, "1600x900" gives width 1600 and height 900. The limits are
            // checked later, in runSnapshotCommand.
            const std::size_t x = v.find('x');
            if (x == std::string::npos) {
                r.width = r.height = optionInteger(arg, v);
            } else {
                r.width = optionInteger(arg, v.substr(0, x));
                r.height = optionInteger(arg, v.substr(x + 1));
            }
        } else if (startsWith(arg, "--min=", v)) {
            // One bound is enough to switch to a fixed range; the other keeps its value from the
            // record. --min=0.2 alone gives 0.2..1.0. A --range= further right replaces the mode
            // again.
            o.rangeMin = optionNumber(arg, v);
            o.rangeMode = "fixed";
        } else if (startsWith(arg, "--max=", v)) {
            o.rangeMax = optionNumber(arg, v);
            o.rangeMode = "fixed";
        } else if (arg == "--noaxes") {
            o.axes = false;
        } else if (arg == "--nooutline") {
            o.outline = false;
        } else if (arg == "--notitle") {
            o.texts = false;
        } else if (arg == "--nobar") {
            o.legend = false;
        } else if (arg == "--nowells") {
            o.wells = false;
        } else if (arg == "--fit") {
            o.fit = true;
        } else if (startsWith(arg, "--ijk=", v)) {
            CellFilter::Box box;
            box.i1 = box.j1 = box.k1 = 1;
            box.i2 = box.j2 = box.k2 = 1073741824;
            // Bounds left out keep their defaults; a bound that is given is a whole number.
            std::int32_t* bounds[6] = {&box.i1, &box.i2, &box.j1, &box.j2, &box.k1, &box.k2};
            std::size_t at = 0;
            // Fields end in turn at ':' (lower bound) and ',' (upper bound). "2:5,:,3:3" gives I
            // 2..5, all of J and K 3..3; "2:5" stops after two fields and leaves J and K open. The
            // test at <= v.size() admits a trailing separator, after which the last field is
            // empty.
            for (int b = 0; b < 6 && at <= v.size(); ++b) {
                const std::size_t stop = v.find(b % 2 == 0 ? ':' : ',', at);
                const std::string field =
                    v.substr(at, stop == std::string::npos ? std::string::npos : stop - at);
                if (!field.empty()) *bounds[b] = optionInteger(arg, field);
                if (stop == std::string::npos) break;
                at = stop + 1;
            }
            o.filter.boxes.push_back(box);
        } else if (startsWith(arg, "--slice=", v)) {
            SliceSpec s;
            // Only the first character names the direction; the position is what follows the first
            // colon, as in "I:5".
            s.dir = v.empty() ? 'K' : v[0];
            const std::size_t colon = v.find(':');
            s.pos = optionNumber(arg, colon == std::string::npos ? std::string() : v.substr(colon + 1));
            o.slices.push_back(s);
        } else if (startsWith(arg, "--filter=", v)) {
            CellFilter::Range range;
            const std::size_t c1 = v.find(':');
            // "SGAS:0.1:0.8" has its colons at 4 and 8, so the lower bound is the 3 characters
            // from 5. Without a second colon c2 is npos, the length becomes huge and substr takes
            // the rest of the text.
            const std::size_t c2 = c1 == std::string::npos ? std::string::npos : v.find(':', c1 + 1);
            range.property = v.substr(0, c1);
            range.lo =
                optionNumber(arg, c1 == std::string::npos ? std::string() : v.substr(c1 + 1, c2 - c1 - 1));
            range.hi = optionNumber(arg, c2 == std::string::npos ? std::string() : v.substr(c2 + 1));
            o.filter.ranges.push_back(range);
        }
    }
    return r;
}

void runSnapshotCommand(const std::vector<std::string>& args, std::ostream& out,
                        const zan::ViewSwitches& developer) {
    // VTK aborts the program when its render window finds no X server: ask first.
    if (!offscreenDisplayAvailable())
        throw std::runtime_error("no X display for offscreen rendering (run under xvfb-run)");
    const std::string& outPath = args.at(4);
    // The command line is checked before the case is read.
    parseSnapshotArguments(args, "", 1.0);
    auto rc = ResultCase::open(args.at(1), "");
    // Options given by the user win over the case's values here too, as these are set before the
    // option loop.
    SnapshotRequest r = parseSnapshotArguments(args, rc->lengthUnit, rc->autoZScale());
    refuseOutputOverInputs(outPath, rc->inputFiles());
    warnIncomplete(*rc, std::cerr);
    // A step the file does not hold is refused (a negative one counts from the end); a file without
    // report steps has step 0 only.
    const int count = std::max(rc->stepCount(), 1);
    // With 10 steps -10..9 passes and 10 is refused. With no report steps count is 1, so -1 and 0
    // pass.
    if (r.options.step < -count || r.options.step >= count)
        throw std::runtime_error("report step " + std::to_string(r.options.step) + " is outside the " +
                                 std::to_string(rc->stepCount()) + " steps of " + args.at(1) + ": 0.." +
                                 std::to_string(count - 1) + ", or -" + std::to_string(count) +
                                 "..-1 from the end");
    if (r.width < 1 || r.height < 1 || r.width > 16384 || r.height > 16384)
        throw std::runtime_error("picture size " + std::to_string(r.width) + "x" + std::to_string(r.height) +
                                 " is outside 1..16384 pixels");
    const std::string& w = r.continuumWord;
    // Any other word, or none, leaves the choice to defaultContinuum, which needs the opened case
    // and the final property name.
    r.options.continuum = w == "matrix"     ? 1
                          : w == "fracture" ? 2
                          : w == "both"     ? 0
                                            : defaultContinuum(*rc, r.options.property);
    SceneView view(rc, developer);
    // Applied before the output folder is made, so that rejected options throw without leaving a
    // new folder behind.
    view.apply(r.options);
    makeOutputFolder(outPath);
    if (!view.snapshot(outPath, r.width, r.height)) throw std::runtime_error("cannot write " + outPath);
    out << "written " << outPath << "\n";
}

std::function<void(const std::vector<std::string>&, std::ostream&)> snapshotCommand(
    const zan::ViewSwitches& developer) {
    // The switches are captured by copy, so the returned function stays valid after the caller's
    // object is gone.
    return [developer](const std::vector<std::string>& args, std::ostream& out) {
        runSnapshotCommand(args, out, developer);
    };
}

}  // namespace post
