#pragma once
// The cell arrays that the model's add-ons report at a report time.
#include <vector>

namespace zan {

class GeomechanicsAddOn;
class ReportArrayList;
struct CellStatic;

// The porosity and permeability factor of the step (the next step's where set) from the cells'
// reference porosity: GCPORO and GCKFAC; nothing without porosity multipliers.
void addReportArrays(const GeomechanicsAddOn& addOn, const std::vector<CellStatic>& cells,
                     ReportArrayList& list);

}  // namespace zan
