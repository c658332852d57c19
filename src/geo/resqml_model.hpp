#pragma once
// The RESQML 2.0 import: an IJK grid of an EPC package, with its cell properties, activity and
// fault connection sets, into a geological model in SI units.
#include <string>

#include "geo/geo_model.hpp"

namespace zan::geo {

// Reads the grid titled `gridTitle` (the first grid by UUID when empty) of the EPC package at `path`
// into `model`, which the caller has initialised; on failure the model is partly filled.
void readResqmlModel(const std::string& path, GeoModel& model, const std::string& gridTitle);

}  // namespace zan::geo
