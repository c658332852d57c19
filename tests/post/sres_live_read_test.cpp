// A results file read again and again while a run's writer adds report steps to it: every read
// opens the file and finds whole steps and summary rows with the values written, at any moment of
// the writer, its writer thread's updates included.
#include <gtest/gtest.h>

#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <exception>
#include <memory>
#include <string>
#include <vector>

#include "post/post_fixtures.hpp"
#include "post/result_case.hpp"
#include "post/sres_reader.hpp"

namespace sres_live_read_test {

using post::testing::Fixture;
using post::testing::ScratchDir;

constexpr int kReads = 600;
constexpr int kMostSteps = 20000;
constexpr int kCells = 24 * 24 * 4;

// The value of a step's array in cell c: each step and cell its own, so a read of another step's
// chunk or of a half-written one shows.
float valueOf(int step, int cell, int array) {
    return static_cast<float>(step) + static_cast<float>(cell) * 1e-3f + static_cast<float>(array) * 0.25f;
}

// The first image of a run's file, stored by this process (its thread team packs the grid).
void startRun(zan::SresWriter& w, const std::string& path) {
    Fixture f;
    f.nx = 24;
    f.ny = 24;
    f.nz = 4;
    f.statics = {{"PORO", std::vector<double>(kCells, 0.2)}};
    w.setRunFile(true);
    f.write(w, path);
    w.setSummaryColumns({"FOPR", "FWPR"}, {"m3/d", "m3/d"});
}

// The rest of the run in a forked child, on the writer thread alone (no thread team after a fork):
// per round a step of three arrays, a summary row and now and then a new well, until the parent
// closes `stop` (or kMostSteps); then the run's final mark. Says on `ready` once the first step is
// in the file.
[[noreturn]] void continueRun(zan::SresWriter& w, int ready, int stop) {
    try {
        w.setBackground(true);
        for (int step = 0; step < kMostSteps; ++step) {
            std::vector<zan::StepArray> arrays;
            for (int a = 0; a < 3; ++a) {
                zan::StepArray array{std::string("ARRAY") + char('A' + a), "bar", std::vector<float>(kCells)};
                for (int c = 0; c < kCells; ++c) array.values[c] = valueOf(step, c, a);
                arrays.push_back(std::move(array));
            }
            w.writeStepArrays(step, arrays, {});
            w.appendSummaryRow(step, {double(step), 2.0 * step});
            w.flushSummary();
            if (step % 40 == 0)
                w.writeWells("W" + std::to_string(step), "PRODUCER", {0.5, 0.5, 1.0, 0.5, 0.5, -0.5}, {0});
            if (step == 0) {
                w.waitForQueue();
                if (::write(ready, "r", 1) != 1) _exit(3);
            }
            pollfd p{stop, POLLIN, 0};
            if (poll(&p, 1, 0) > 0) break;  // the parent closed its end
        }
        w.markComplete();
        _exit(0);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "writer: %s\n", e.what());
        _exit(2);
    }
}

// What one read finds wrong: empty when the file opens and holds whole steps and rows as written.
std::string readOnce(const std::string& path) {
    const std::shared_ptr<post::ResultCase> rc = post::ResultCase::open(path);
    const std::size_t steps = rc->stepTimes.size();
    if (steps == 0) return "no steps";
    for (std::size_t i = 0; i < steps; ++i)
        if (rc->stepTimes[i] != static_cast<double>(i))
            return "step " + std::to_string(i) + " has another time";
    const post::Summary& s = rc->summary;
    if (s.names.size() != 2 || s.times.size() < steps - 1 || s.data.size() != 2 * s.times.size())
        return "summary of " + std::to_string(s.times.size()) + " rows for " + std::to_string(steps) +
               " steps";
    for (std::size_t r = 0; r < s.times.size(); ++r)
        if (s.times[r] != double(r) || s.data[2 * r] != double(r) || s.data[2 * r + 1] != 2.0 * r)
            return "summary row " + std::to_string(r) + " differs";
    const int last = static_cast<int>(steps) - 1;
    const std::vector<double> values = rc->reader->readArray("ARRAYC", false, last);
    if (values.size() != kCells) return "step " + std::to_string(last) + ": ARRAYC is not whole";
    for (int c = 0; c < kCells; ++c)
        if (values[c] != valueOf(last, c, 2)) return "step " + std::to_string(last) + ": ARRAYC differs";
    return {};
}

TEST(SresLiveRead, EveryReadDuringARunFindsTheLastWholeUpdate) {
    ScratchDir dir;
    const std::string path = dir.file("live.sres.h5");
    zan::SresWriter writer;
    startRun(writer, path);
    int ready[2], stop[2];
    ASSERT_EQ(pipe(ready), 0);
    ASSERT_EQ(pipe(stop), 0);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        close(ready[0]);
        close(stop[1]);
        continueRun(writer, ready[1], stop[0]);
    }
    close(ready[1]);
    close(stop[0]);
    char byte = 0;
    ASSERT_EQ(read(ready[0], &byte, 1), 1) << "the writer ended before its first step";
    close(ready[0]);

    post::setOpenRetryDelayMs(1);
    int failures = 0;
    std::string first;
    for (int i = 0; i < kReads; ++i) {
        std::string fault;
        try {
            fault = readOnce(path);
        } catch (const std::exception& e) {
            fault = e.what();
        }
        if (fault.empty()) continue;
        if (failures++ == 0) first = fault;
    }
    close(stop[1]);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    post::setOpenRetryDelayMs(50);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "writer status " << status;
    EXPECT_EQ(failures, 0) << failures << " of " << kReads << " reads failed; the first: " << first;

    // The ended run's file reads whole and marked complete.
    EXPECT_EQ(readOnce(path), "");
    EXPECT_FALSE(post::ResultCase::open(path)->runIncomplete);
}

}  // namespace sres_live_read_test
