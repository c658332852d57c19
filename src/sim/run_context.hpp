#pragma once
// What the dispatcher hands a family's run driver: the case, the grid, the cell records, the run's
// options, the layout of the unknowns it worked out once and, for a *GEOCHEM case, the shared
// chemical system. Every run driver has the one signature `RunDriver`.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/unknown_layout.hpp"
#include "grid/cell_static.hpp"

namespace zan {

struct CaseSpec;
struct Grid;
struct RunOptions;
class ModelBase;

namespace chem {
struct GeochemRuntime;
}
namespace parallel {
struct RankDomain;
}

struct RunContext {
    const CaseSpec& caseSpec;
    const Grid& grid;
    std::vector<CellStatic> cells;  // a driver may take them over (the black-oil model keeps them)
    const RunOptions& options;
    UnknownLayout layout;
    std::shared_ptr<chem::GeochemRuntime> geochemistry;  // empty without *GEOCHEM
    // The rank's part of a run spread over ranks (the grid and cells above are its local ones);
    // null on a run of one rank.
    const parallel::RankDomain* domain = nullptr;
};

// Runs the case and returns the exit code, 0 after a completed run; throws std::runtime_error with
// the user message.
using RunDriver = int (*)(RunContext& run);

// Writes one line of the set-up report (such as the masses in place) to stdout as it stands.
void printSetupLine(const std::string& line);

// The last set-up steps of a cell model: its initial unknowns and phase states, the heat-loss faces
// (with `heatLoss`), the first evaluation of every cell and the case's analytic aquifers.
void startModel(ModelBase& model, const RunContext& run, std::vector<double> x,
                std::vector<std::uint8_t> state, bool heatLoss);

}  // namespace zan
