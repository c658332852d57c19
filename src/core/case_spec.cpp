// Copies, moves and destruction of the case record and its large parts, compiled once here rather
// than in every unit that copies or destroys one.
#include "core/case_spec.hpp"

#include "core/fluid_spec.hpp"
#include "core/grid_spec.hpp"
#include "core/init_spec.hpp"
#include "core/report_step.hpp"
#include "core/well_spec.hpp"

namespace zan {

CaseSpec::CaseSpec(const CaseSpec&) = default;
CaseSpec::CaseSpec(CaseSpec&&) noexcept = default;
CaseSpec& CaseSpec::operator=(const CaseSpec&) = default;
CaseSpec& CaseSpec::operator=(CaseSpec&&) noexcept = default;
CaseSpec::~CaseSpec() = default;

FluidSpec::FluidSpec(const FluidSpec&) = default;
FluidSpec::FluidSpec(FluidSpec&&) noexcept = default;
FluidSpec& FluidSpec::operator=(const FluidSpec&) = default;
FluidSpec& FluidSpec::operator=(FluidSpec&&) noexcept = default;
FluidSpec::~FluidSpec() = default;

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

ReportStep::ReportStep(const ReportStep&) = default;
ReportStep::ReportStep(ReportStep&&) noexcept = default;
ReportStep& ReportStep::operator=(const ReportStep&) = default;
ReportStep& ReportStep::operator=(ReportStep&&) noexcept = default;
ReportStep::~ReportStep() = default;

WellSpec::WellSpec(const WellSpec&) = default;
WellSpec::WellSpec(WellSpec&&) noexcept = default;
WellSpec& WellSpec::operator=(const WellSpec&) = default;
WellSpec& WellSpec::operator=(WellSpec&&) noexcept = default;
WellSpec::~WellSpec() = default;

}  // namespace zan
