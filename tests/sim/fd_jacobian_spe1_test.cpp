// The assembled Jacobian of the SPE1 example against finite differences, through the simulator's own
// check: with ZAN_FDJAC set, zansim compares every cell's columns at the chosen step and Newton
// iteration, prints the verdict line and ends with exit code 0 on a pass and 3 on a failure.
#include <gtest/gtest.h>

#include <stdlib.h>

#include <filesystem>
#include <string>
#include <vector>

#include "sim/run_program.hpp"
#include "support/paths.hpp"

namespace fd_jacobian_spe1_test {

namespace fs = std::filesystem;
using zan::testing::runProgram;

const std::string kSpe1Deck = zan::testing::spe1ExampleDeck();

struct FdJacobianCase {
    const char* what;
    std::vector<std::string> environment;
};

// A scratch folder made with mkdtemp, removed with its contents when the test ends, pass or fail.
struct ScratchFolder {
    fs::path path;
    ScratchFolder() {
        char name[] = "/tmp/zan_fdjac_XXXXXX";
        if (mkdtemp(name)) path = name;
    }
    ~ScratchFolder() {
        if (!path.empty()) fs::remove_all(path);
    }
};

// The line of standard output that starts with `prefix`, empty when there is none.
std::string lineStartingWith(const std::string& out, const std::string& prefix) {
    const std::string text = "\n" + out;
    const std::size_t at = text.find("\n" + prefix);
    if (at == std::string::npos) return {};
    return text.substr(at + 1, text.find('\n', at + 1) - at - 1);
}

TEST(FdJacobianSpe1, AssemblyMatchesFiniteDifferences) {
    const std::vector<FdJacobianCase> cases = {
        {"first Newton iteration of the first step", {"ZAN_FDJAC=0,1,300"}},
        {"second iteration of the first step", {"ZAN_FDJAC=0,2,300"}},
        // By step 20 (about 120 days) free gas has spread through the top layer and the producer runs
        // at its oil rate with gas breakthrough near.
        {"step 20, free gas spread", {"ZAN_FDJAC=20,2,300"}},
        {"step 20 with upwind directions free", {"ZAN_FDJAC=20,2,300", "ZAN_FDJAC_UNFROZEN=1"}},
    };
    const ScratchFolder scratch;
    ASSERT_FALSE(scratch.path.empty());
    const fs::path& folder = scratch.path;
    for (const FdJacobianCase& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<std::string> environment = c.environment;
        environment.push_back("OMP_NUM_THREADS=1");
        const auto r = runProgram(
            ZANSIM_PROGRAM, {kSpe1Deck, "--out", (folder / "spe1").string(), "--tend", "400"}, environment);
        const std::string verdict = lineStartingWith(r.out, "FDJAC ");
        ASSERT_FALSE(verdict.empty()) << "no FDJAC line; standard output:\n"
                                      << r.out << "standard error:\n"
                                      << r.err;
        EXPECT_EQ(r.exitCode, 0) << r.out;
        EXPECT_NE(verdict.find("FDJAC 300 cells x 3 variables (900 columns)"), std::string::npos) << verdict;
        EXPECT_NE(verdict.find(", 0 columns > 1e-5,"), std::string::npos) << verdict;
        EXPECT_EQ(verdict.substr(verdict.size() - 8), " -> PASS") << verdict;
    }
}

TEST(FdJacobianSpe1, RunsNormallyWhenTheStepIsNeverReached) {
    // A check asked for after the end of a shortened run leaves the run and its exit code alone.
    const ScratchFolder scratch;
    ASSERT_FALSE(scratch.path.empty());
    const fs::path& folder = scratch.path;
    const auto r =
        runProgram(ZANSIM_PROGRAM, {kSpe1Deck, "--out", (folder / "spe1").string(), "--tend", "31"},
                   {"ZAN_FDJAC=5000,1,300", "OMP_NUM_THREADS=1"});
    EXPECT_EQ(r.exitCode, 0) << r.out << r.err;
    EXPECT_EQ(lineStartingWith(r.out, "FDJAC "), "") << r.out;
    EXPECT_NE(r.out.find("mass balance"), std::string::npos) << r.out;
}

}  // namespace fd_jacobian_spe1_test
