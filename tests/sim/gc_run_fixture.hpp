#pragma once
// A scratch-folder fixture that runs zansim on a geochemistry deck with csv cell files on one thread,
// and names the run's outputs.
#include <cstdio>
#include <string>
#include <vector>

#include "sim/run_program.hpp"
#include "support/scratch_folder.hpp"

namespace zan::testing {

class GeochemRunTest : public ScratchFolderTest {
  protected:
    ProgramResult run(const std::string& deckText, const std::string& name,
                      std::vector<std::string> extra = {}, std::vector<std::string> environment = {}) {
        const std::string deck = file(name + ".dat", deckText);
        std::vector<std::string> args = {deck, "--out", prefix(name), "--cells", "csv", "--threads", "1"};
        args.insert(args.end(), extra.begin(), extra.end());
        environment.push_back("OMP_NUM_THREADS=1");
        return runProgram(ZANSIM_PROGRAM, args, environment);
    }
    std::string prefix(const std::string& name) const { return (folder_ / name).string(); }
    std::string cells(int report, const std::string& name) const {
        char suffix[32];
        std::snprintf(suffix, sizeof suffix, "_cells_%04d.csv", report);
        return prefix(name) + suffix;
    }
    // The verdict line of a run with ZAN_FDJAC set, empty when it printed none.
    static std::string fdJacobianVerdict(const ProgramResult& r) {
        const std::size_t line = r.out.find("FDJAC ");
        if (line == std::string::npos) return {};
        return r.out.substr(line, r.out.find('\n', line) - line);
    }
};

}  // namespace zan::testing
