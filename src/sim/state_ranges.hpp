#pragma once
// The check of every cell's state against the ranges of the water, steam and CO2 property
// formulas its model evaluates (IAPWS-IF97 regions 1 and 2, the CO2 property table).
#include <string>

namespace zan {

struct CaseSpec;
class ModelBase;

// Throws std::runtime_error naming the first cell whose state lies outside a range its model's
// formulas need, with `when` ("at the start", "at t = 12.5 d") in the message. Models that use
// none of these formulas pass at once.
void checkCellStateRanges(const ModelBase& model, const CaseSpec& caseSpec, const std::string& when);

}  // namespace zan
