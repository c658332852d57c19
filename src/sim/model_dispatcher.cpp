#include "sim/model_dispatcher.hpp"

#include <stdexcept>

namespace zan {

int dispatchModel(const CaseSpec& /*caseSpec*/, const Grid& /*grid*/, const std::vector<CellStatic>& /*cells*/,
                  const RunOptions& /*options*/) {
    throw std::runtime_error(
        "this build reads the case and builds its grid, but cannot run it yet: the model run drivers are "
        "not included");
}

}  // namespace zan
