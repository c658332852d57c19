// Copies, moves and destruction of the well and report-step records, compiled once here.
#include "core/well_spec.hpp"

#include "core/report_step.hpp"

namespace zan {

WellSpec::WellSpec(const WellSpec&) = default;
WellSpec::WellSpec(WellSpec&&) noexcept = default;
WellSpec& WellSpec::operator=(const WellSpec&) = default;
WellSpec& WellSpec::operator=(WellSpec&&) noexcept = default;
WellSpec::~WellSpec() = default;

ReportStep::ReportStep(const ReportStep&) = default;
ReportStep::ReportStep(ReportStep&&) noexcept = default;
ReportStep& ReportStep::operator=(const ReportStep&) = default;
ReportStep& ReportStep::operator=(ReportStep&&) noexcept = default;
ReportStep::~ReportStep() = default;

}  // namespace zan
