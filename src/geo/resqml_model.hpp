#pragma once
// The RESQML 2.0 import: an IJK grid of an EPC package, with its cell properties, activity and
// fault connection sets, into a geological model in SI units.
#include <string>

#include "geo/geo_model.hpp"

namespace zan::geo {

// Reads the grid titled `gridTitle` (the first grid by UUID when empty) of the EPC package at `path`
// into `model`, which the caller has initialised; on failure the model is partly filled.
void readResqmlModel(const std::string& path, GeoModel& model, const std::string& gridTitle);

// A model read from a RESQML package must carry what a simulation run cannot do without, as a
// native deck must: porosity (or pore volume) and the I, J and K permeabilities. Throws
// "<package>: no <what> property (<ARRAY>) ..." naming every one that is missing; models read from
// other files pass unchecked.
void requireResqmlRunProperties(const GeoModel& model);

}  // namespace zan::geo
