// Runs one zansim case with a given setting of the direct solver for every model and every system
// size (without options: the library's COLAMD with partial pivoting), so that whole runs (summary, Newton
// path and time) of two settings can be compared: the options below come first and the rest is zansim's
// command line (case file, then its options).
//
//   bench_direct_run [--ordering colamd|amd|cells|cells-colamd|cells-natural] [--pivot P]
//                    [--cell-rows] [--refine K] CASE.dat [zansim options...]
//
// bench/direct-settings.py runs it over a table of settings and checks each run against the plain one.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "sim/entry_point.hpp"
#include "solvers/direct_solver.hpp"

namespace {

bool parseOrdering(const std::string& name, zan::DirectSolver::Ordering& ordering) {
    using O = zan::DirectSolver::Ordering;
    const struct {
        const char* name;
        O ordering;
    } kNames[] = {{"colamd", O::ScalarColamd},
                  {"amd", O::ScalarAmd},
                  {"cells", O::Cells},
                  {"cells-colamd", O::CellsColamd},
                  {"cells-natural", O::CellsNatural}};
    for (const auto& n : kNames)
        if (name == n.name) {
            ordering = n.ordering;
            return true;
        }
    return false;
}

int usage() {
    std::fprintf(stderr,
                 "usage: bench_direct_run [--ordering colamd|amd|cells|cells-colamd|cells-natural] "
                 "[--pivot P] [--cell-rows] [--refine K] CASE.dat [zansim options...]\n");
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    zan::DirectSolver::Settings& settings = zan::DirectSolver::initialSettings();
    // The setting given holds at every size (the solver's own size rule is left out).
    settings.cellSettingsFrom = zan::DirectSolver::kNever;
    int i = 1;
    for (; i < argc && std::strncmp(argv[i], "--", 2) == 0; ++i) {
        const std::string option = argv[i];
        if (option == "--cell-rows") {
            settings.cellRowPivoting = true;
            continue;
        }
        if (i + 1 >= argc) return usage();
        const std::string value = argv[++i];
        char* end = nullptr;
        if (option == "--ordering") {
            if (!parseOrdering(value, settings.ordering)) return usage();
        } else if (option == "--pivot") {
            settings.pivotThreshold = std::strtod(value.c_str(), &end);
            if (end == value.c_str() || *end != '\0' || !(settings.pivotThreshold > 0.0) ||
                settings.pivotThreshold > 1.0)
                return usage();
        } else if (option == "--refine") {
            const long steps = std::strtol(value.c_str(), &end, 10);
            if (end == value.c_str() || *end != '\0' || steps < 0 || steps > 10) return usage();
            settings.refinementSteps = static_cast<int>(steps);
        } else {
            return usage();
        }
    }
    if (i >= argc) return usage();
    std::vector<char*> args{argv[0]};
    args.insert(args.end(), argv + i, argv + argc);
    args.push_back(nullptr);
    return zan::simulatorMain(static_cast<int>(args.size()) - 1, args.data());
}
