// Environment switches of the per-cell evaluation, read once per run.
#include "model/cell_loop.hpp"

#include <cstdlib>

namespace zan {

int dumpCellIndex() {
    static const int cell = [] {
        const char* value = std::getenv("ZAN_DUMP_CELL");
        return value ? std::atoi(value) : -1;
    }();
    return cell;
}

bool freezePassDisabled() {
    static const bool off = std::getenv("ZAN_NO_FREEZE") != nullptr;
    return off;
}

}  // namespace zan
