#pragma once
// The layout of the HDF5 results file (".sres.h5"), shared by its writer and its readers: the root
// attributes, the groups and datasets, and the attributes of steps, arrays, wells and the summary.
//
//   /                 attributes format ("SRES"), title, simulator, version (1.0); a run's file also
//                     has run ("running" from its creation, "complete" once the run has ended) and,
//                     when complete, end (the last time, days)
//   /grid             dims (3), points (8 per cell, x y z), cells (8 point indices), ijk, actnum
//   /static/NAME      one value per grid cell, attribute unit
//   /lgr              points, cells, parent (grid cell shown), static/NAME: the display cells
//   /wells/WELL       attribute type ("INJECTOR" or "PRODUCER"), path (x y z), cells
//   /steps            time (one per step); NNNNNN groups with attribute time, one dataset per
//                     array (attribute unit) and lgr/NAME for the display cells
//   /summary          time, data (rows of one value per column), attributes names and units
//                     (one line per column)
#include <cstdint>
#include <cstdio>
#include <string>

namespace zan::sres {

// Root attributes and the value of "format".
inline constexpr const char* kFormatAttribute = "format";
inline constexpr const char* kFormat = "SRES";
inline constexpr const char* kTitleAttribute = "title";
inline constexpr const char* kSimulatorAttribute = "simulator";
inline constexpr const char* kVersionAttribute = "version";
inline constexpr double kVersion = 1.0;

// The run's state: "running" while a run writes the file, "complete" when it ended, with the end
// time in days. Files of older writers and deck previews have neither attribute.
inline constexpr const char* kRunAttribute = "run";
inline constexpr const char* kRunning = "running";
inline constexpr const char* kComplete = "complete";
inline constexpr const char* kEndAttribute = "end";
// The run's event lines (the schedule actions fired), one a line; absent when there were none.
inline constexpr const char* kLogAttribute = "log";

// The unit attribute of every cell array.
inline constexpr const char* kUnitAttribute = "unit";

// Grid geometry.
inline constexpr const char* kGrid = "grid";
inline constexpr const char* kDims = "dims";
inline constexpr const char* kPoints = "points";
inline constexpr const char* kCells = "cells";
inline constexpr const char* kIjk = "ijk";
inline constexpr const char* kActnum = "actnum";

// Static arrays, and the display cells of hybrid refinement (points, cells, their static arrays).
inline constexpr const char* kStatic = "static";
inline constexpr const char* kLgr = "lgr";
inline constexpr const char* kParent = "parent";

// Wells: one group per well with its type, track and perforated cells.
inline constexpr const char* kWells = "wells";
inline constexpr const char* kWellType = "type";
inline constexpr const char* kInjector = "INJECTOR";
inline constexpr const char* kProducer = "PRODUCER";
inline constexpr const char* kPath = "path";

// Report steps: the time list and one group per step with its time attribute.
inline constexpr const char* kSteps = "steps";
inline constexpr const char* kTime = "time";

// The summary table.
inline constexpr const char* kSummary = "summary";
inline constexpr const char* kData = "data";
inline constexpr const char* kNames = "names";
inline constexpr const char* kUnits = "units";

// "a/b": a dataset or group inside a group.
inline std::string path(const std::string& group, const std::string& name) {
    return group + "/" + name;
}

// The group name of report step `index`: six digits ("000012").
inline std::string stepName(std::int64_t index) {
    char name[32];
    std::snprintf(name, sizeof name, "%06lld", static_cast<long long>(index));
    return name;
}

}  // namespace zan::sres
