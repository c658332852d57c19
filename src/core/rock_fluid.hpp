#pragma once
// Rock-fluid evaluation of a cell: the unscaled, *KRTEMP and end-point-scaled forms (hysteresis is in
// hysteresis.hpp). SatView::relPerm gives krw, kro, krg, pcow and pcog from the scaled curves.
#include "core/end_point_scaling.hpp"
#include "core/sat_functions.hpp"
