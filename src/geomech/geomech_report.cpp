// The geomechanics arrays of the results file and of the geomechanics cell table.
#include <cstddef>
#include <vector>

#include "core/report_catalog.hpp"
#include "core/units.hpp"
#include "geomech/geomech_solver.hpp"

namespace zan::geomech {

void GeomechSolver::addReportArrays(ReportArrayList& list) const {
    namespace r = report;
    const UnitSystem& u = list.units();
    const std::size_t n = volumetricStrain.size();
    auto add = [&](const ReportArraySpec& spec, auto value) {
        std::vector<double> values(n);
        for (std::size_t c = 0; c < n; ++c) values[c] = value(c);
        list.addValues(spec, std::move(values));
    };
    const ReportArraySpec* displacements[3] = {&r::kDisplacementX, &r::kDisplacementY, &r::kDisplacementZ};
    for (std::size_t d = 0; d < 3; ++d)
        add(*displacements[d], [&](std::size_t c) { return cellDisplacement[c][d] / u.length; });
    add(r::kVolumetricStrain, [&](std::size_t c) { return volumetricStrain[c]; });
    const ReportArraySpec* stresses[6] = {&r::kStressXX, &r::kStressYY, &r::kStressZZ,
                                          &r::kStressXY, &r::kStressYZ, &r::kStressZX};
    for (std::size_t d = 0; d < 6; ++d)
        add(*stresses[d], [&](std::size_t c) { return cellStress[c][d] / u.pressure; });
    if (spec.stressGradient > 0.0) add(r::kFailureIndex, [&](std::size_t c) { return failureIndex[c]; });
}

}  // namespace zan::geomech
