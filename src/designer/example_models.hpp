#pragma once
// The designer's built-in example models, one per kind of process the simulator runs.
#include <string>
#include <vector>

#include "designer/builder_model.hpp"

namespace studio {

// The names of the 11 examples in menu order.
std::vector<std::string> exampleNames();
// The example whose name begins like `name`; any other name gives the waterflood example.
BuilderModel exampleModel(const std::string& name);

}  // namespace studio
