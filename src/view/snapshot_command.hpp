#pragma once
// `zanview snapshot CASE PROPERTY STEP OUT.png [options]`: one offscreen 3-D picture of a result case.
#include <cstdint>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "core/developer_options.hpp"
#include "view/view_options.hpp"

namespace post {

// The engine's defaults for a 3-D view (those of a default ViewOptions record).
ViewOptions defaultViewOptions();

// The view options and picture size of a snapshot command line (arguments after the command
// word: CASE PROPERTY STEP OUT.png options...), for a case with the given length unit and
// automatic z scale. Throws OptionError for a number not written whole.
struct SnapshotRequest {
    ViewOptions options;
    std::int32_t width = 1600, height = 1000;
    std::string continuumWord;  // the value of --continuum=, resolved once the case is known
};
SnapshotRequest parseSnapshotArguments(const std::vector<std::string>& args, const std::string& lengthUnit,
                                       double autoZScale);

// Runs the whole command (args[0] is "snapshot"): prints "written OUT.png"; throws on an error
// (no X display, unknown property, picture not written). `developer`: the program's switches.
void runSnapshotCommand(const std::vector<std::string>& args, std::ostream& out,
                        const zan::ViewSwitches& developer);
// The snapshot command as zanview's command line runs it, with the program's developer switches.
std::function<void(const std::vector<std::string>&, std::ostream&)> snapshotCommand(
    const zan::ViewSwitches& developer);

}  // namespace post
