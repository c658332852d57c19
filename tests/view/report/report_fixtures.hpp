#pragma once
// Small result cases and job files for the job runner and report tests.
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "post/post_fixtures.hpp"
#include "view/report/job.hpp"

namespace post::testing {

// A 2 x 2 x 3 box with SWAT and SGAS at the given step times; with `wells`, an injector whose
// first connection is the cell (1, 2, 3) and a producer.
inline Fixture reportFixture(const std::vector<double>& times, bool wells = true) {
    Fixture f;
    f.nx = 2;
    f.ny = 2;
    f.nz = 3;
    for (std::size_t s = 0; s < times.size(); ++s) {
        const double sw = 0.2 + 0.1 * static_cast<double>(s);
        f.steps.push_back({times[s],
                           {stepArray("SWAT", std::vector<double>(12, sw)),
                            stepArray("SGAS", std::vector<double>(12, 0.1))}});
    }
    if (wells) {
        f.wells.push_back({"INJ", "INJECTOR", {}, {2 * 2 * 2 + 2, 0}});
        f.wells.push_back({"PROD", "PRODUCER", {}, {3}});
    }
    return f;
}

inline void writeFile(const std::string& path, const std::string& text) {
    std::ofstream out(path, std::ios::binary);
    out << text;
}

// Runs a job file; the console text goes to `console`.
inline int runJobText(const ScratchDir& dir, const std::string& jobText, std::string& console,
                      const std::string& jobName = "job.json") {
    const std::string path = dir.file(jobName);
    writeFile(path, jobText);
    std::ostringstream out;
    try {
        const int code = runJobFile(path, out);
        console = out.str();
        return code;
    } catch (...) {
        console = out.str();
        throw;
    }
}

}  // namespace post::testing
