// Copies, moves and destruction of the case record, its grid and its initialisation, compiled once
// here rather than in every unit that copies or destroys one (the fluid and well records have theirs
// in fluid_spec.cpp and well_spec.cpp, so the three compile in parallel).
#include "core/case_spec.hpp"

#include "core/grid_spec.hpp"
#include "core/init_spec.hpp"

namespace zan {

CaseSpec::CaseSpec(const CaseSpec&) = default;
CaseSpec::CaseSpec(CaseSpec&&) noexcept = default;
CaseSpec& CaseSpec::operator=(const CaseSpec&) = default;
CaseSpec& CaseSpec::operator=(CaseSpec&&) noexcept = default;
CaseSpec::~CaseSpec() = default;

GridSpec::GridSpec(const GridSpec&) = default;
GridSpec::GridSpec(GridSpec&&) noexcept = default;
GridSpec& GridSpec::operator=(const GridSpec&) = default;
GridSpec& GridSpec::operator=(GridSpec&&) noexcept = default;
GridSpec::~GridSpec() = default;

InitSpec::InitSpec(const InitSpec&) = default;
InitSpec::InitSpec(InitSpec&&) noexcept = default;
InitSpec& InitSpec::operator=(const InitSpec&) = default;
InitSpec& InitSpec::operator=(InitSpec&&) noexcept = default;
InitSpec::~InitSpec() = default;

}  // namespace zan
