// Job files of `zanview run`: the input is the text of job.json. It is parsed as the job reader
// parses it, its output folder and case paths are pointed at a scratch folder and a small results
// file, and the job is run without an X display (pictures are refused, everything else runs). Each
// run must either succeed or throw std::runtime_error.
#include <hdf5.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "fuzz/fuzz_support.hpp"
#include "output/sres_writer.hpp"
#include "post/sres_reader.hpp"
#include "view/report/items.hpp"
#include "view/report/job.hpp"

namespace {

// A 2 x 1 x 1 case with two steps, a well and a summary.
void writeCase(const std::string& path) {
    zan::SresWriter w;
    std::vector<double> points;
    std::vector<std::int32_t> corners;
    for (int i = 0; i < 2; ++i)
        for (int m = 0; m < 8; ++m) {
            corners.push_back(static_cast<std::int32_t>(points.size() / 3));
            points.insert(points.end(), {double(i + (m % 4 == 1 || m % 4 == 2)), double(m % 4 >= 2),
                                         double(m < 4 ? -1 : 0)});
        }
    w.create(path, "fuzz", "fuzz", 2, 1, 1, points, corners, {1, 1, 1, 2, 1, 1}, {1, 1});
    w.writeStatic("PORO", "", {0.25, 0.2});
    w.writeStatic("PERMX", "mD", {100.0, 10.0});
    w.writeStatic("FIPNUM", "", {1.0, 2.0});
    w.finishImage();
    w.writeWells("P", "producer", {0.5, 0.5, 0, 0.5, 0.5, -1}, {0});
    w.writeStepArrays(0.0, {{"SWAT", "", {0.2f, 0.3f}}, {"SGAS", "", {0.0f, 0.1f}}}, {});
    w.writeStepArrays(10.0, {{"SWAT", "", {0.3f, 0.4f}}, {"SGAS", "", {0.05f, 0.2f}}}, {});
    w.setSummaryColumns({"FOPR", "WBHP:P"}, {"SM3/DAY", "BARSA"});
    w.appendSummaryRow(0.0, {0.0, 0.0});
    w.appendSummaryRow(10.0, {5.0, 200.0});
    w.flushSummary();
}

// Every case path becomes the scratch case and the output folder a fixed folder inside the scratch
// folder: the job's own paths never reach the file system.
void confine(post::Json& job) {
    if (!job.is_object()) return;
    job["output"] = "out";
    if (!job.contains("cases")) return;
    post::Json& cases = job["cases"];
    if (cases.is_object()) {
        for (auto& [name, path] : cases.items())
            if (path.is_string()) path = "case.sres.h5";
    } else if (cases.is_array()) {
        for (post::Json& entry : cases)
            if (entry.is_array() && entry.size() >= 2 && entry[1].is_string()) entry[1] = "case.sres.h5";
    }
    if (job.contains("items") && job["items"].is_array())
        for (post::Json& item : job["items"])
            if (item.is_object() && item.contains("observed")) item["observed"] = "observed.csv";
}

void runJob(const std::string& text) {
    post::JobContext ctx;
    ctx.jobFile = "job.json";
    ctx.job = post::parseJobText(text, ctx.jobFile);
    confine(ctx.job);
    ctx.baseFolder = zan::fuzz::scratchFolder();
    std::error_code ignored;
    std::filesystem::remove_all(ctx.baseFolder + "/out", ignored);
    std::ostringstream console;
    post::runJob(ctx, console);
}

void writeSeeds(const std::string& dir) {
    // The job files of the examples and tests, when run from the source folder.
    for (const char* folder : {"examples", "tests/view/report", "tests/fixtures"}) {
        std::error_code ec;
        for (auto it = std::filesystem::recursive_directory_iterator(folder, ec);
             !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec)) {
            if (!it->is_regular_file() || it->path().extension() != ".json") continue;
            std::FILE* f = std::fopen(it->path().c_str(), "rb");
            std::vector<std::uint8_t> bytes;
            for (int c; f && (c = std::fgetc(f)) != EOF;) bytes.push_back(static_cast<std::uint8_t>(c));
            if (f) std::fclose(f);
            std::string name = it->path().string();
            for (char& c : name)
                if (c == '/') c = '_';
            zan::fuzz::writeSeed(dir, name, bytes);
        }
    }
    const char* const jobs[] = {
        R"({"title": "t", "output": "o", "cases": {"c": "c.sres.h5"}, "defaults": {"width": 400},
            "derived": [{"name": "SO", "expr": "1 - SWAT - SGAS"}],
            "items": [{"type": "text", "section": "S", "text": "<i>x</i>"},
                      {"type": "stats", "properties": ["PORO", "PERMX"], "regions": "FIPNUM", "weight": "PORO",
                       "filter": {"ijk": [[1, 1, 1, 1, 1, 1]], "property": [["SWAT", 0.1, 0.5]]}},
                      {"type": "plot", "vectors": ["FOPR", "WBHP:*"], "observed": "o.csv"},
                      {"type": "view3d", "property": "SGAS", "steps": "every2"},
                      {"type": "export", "format": "csv", "properties": ["PORO"], "step": -1},
                      {"type": "export", "format": "grdecl", "properties": ["SWAT"], "steps": [0, 1]},
                      {"type": "histogram", "property": "PERMX", "bins": 3, "log": true},
                      {"type": "crossplot", "x": "PORO", "y": "PERMX"},
                      {"type": "cellplot", "cells": [[1, 1, 1]], "property": "SWAT"},
                      {"type": "plume", "steps": "all"},
                      {"type": "map", "property": "SGAS", "agg": "MAX"}]})",
        R"({"cases": [["a", "a.sres.h5"], ["b", "b.sres.h5"]], "default_case": "b", "items": [
            {"type": "section", "property": "SWAT", "dir": "J", "index": 1},
            {"type": "welllog", "well": "P", "properties": ["SWAT"]}, {"type": "movie", "steps": "all"}]})",
    };
    // The default job of `zanview quick` for the scratch case.
    const std::string casePath = zan::fuzz::scratchFolder() + "/case.sres.h5";
    writeCase(casePath);
    const std::string quick =
        post::quickJob(*post::ResultCase::open(casePath, ""), "case.sres.h5", "out").dump(2);
    zan::fuzz::writeSeed(dir, "quick_job", std::vector<std::uint8_t>(quick.begin(), quick.end()));
    int k = 0;
    for (const char* job : jobs) {
        const std::string text(job);
        zan::fuzz::writeSeed(dir, "job_" + std::to_string(k++),
                             std::vector<std::uint8_t>(text.begin(), text.end()));
    }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    zan::fuzz::writeSeedsWhenAsked(writeSeeds);
    H5Eset_auto2(H5E_DEFAULT, nullptr, nullptr);
    post::setOpenRetryDelayMs(0);
    // Pictures are refused without a display; the rest of every item runs.
    unsetenv("DISPLAY");
    writeCase(zan::fuzz::scratchFolder() + "/case.sres.h5");
    const std::string observed = "time,FOPR,WBHP:P\n0,1,2\n10,3,4\n";
    zan::fuzz::writeBytes(zan::fuzz::scratchFolder() + "/observed.csv",
                          reinterpret_cast<const std::uint8_t*>(observed.data()), observed.size());
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    zan::fuzz::expectSuccessOrError([&] { runJob(text); });
    return 0;
}
