#pragma once
// Parallel loops of the cell model over cells or connections, and the environment switches of the
// per-cell evaluation.
#include <exception>
#include <stdexcept>
#include <string>

namespace zan {

// Below this many items a model loop runs on the calling thread: opening a team costs more than the
// work (and oversubscribed machines make it far worse).
inline constexpr int kModelParallelMinItems = 512;

// Runs body(i) for i in [0, n) on the OpenMP team with a static even split (on the calling thread
// below kModelParallelMinItems items). An exception of the
// standard family thrown for one item is caught inside the loop (the other items still run); the
// message kept last is rethrown as std::runtime_error once the loop has finished.
template <class Body>
void parallelForItems(int n, Body&& body) {
    std::string error;
    bool failed = false;
#pragma omp parallel for schedule(static) if (n >= kModelParallelMinItems)
    for (int i = 0; i < n; ++i) {
        try {
            body(i);
        } catch (const std::exception& e) {
#pragma omp critical(zan_model_loop_error)
            {
                error = e.what();
                failed = true;
            }
        }
    }
    if (failed) throw std::runtime_error(error);
}

// ZAN_DUMP_CELL: the probe cell whose evaluations are printed (C integer conversion of the value, so
// text that is not a number selects cell 0); -1 when the variable is not set. Read once per run.
int dumpCellIndex();

// ZAN_NO_FREEZE present (any value): the freeze pass of the phase sets is off. Read once per run.
bool freezePassDisabled();

}  // namespace zan
