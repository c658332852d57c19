#pragma once
// The wellbore mixture that the back-flowing connections of a cross-flowing producer inject into
// their cells. The wellbore is fully mixed: whatever flows back into the reservoir is the mixture of
// what the producing connections deliver, taken from the current Newton iterate so that a converged
// step carries the mixture of its own rates rather than that of the step before.
#include <cstddef>
#include <vector>

#include "model/model.hpp"
#include "model/perforation_rates_impl.hpp"

namespace zan {

namespace welldetail {

// Refreshes every perforation's mixture (composition and density) of a standard producer with
// mixed cross-flow from the inflow of its producing connections at the current iterate. Once the
// upwind directions are frozen the mixture stays as it is, so the last iterations converge on fixed
// well terms; a well with no producing connection keeps the mixture it has.
template <int N>
void refreshCrossflowMixture(Model<N>& model, Well& well) {
    if (!well.crossflow || well.injector || !well.segments.empty() || well.perforations.empty()) return;
    if (model.upwindFrozen() || !wellFlows(well)) return;
    const int nc = model.layout().componentCount();
    const std::size_t ncs = static_cast<std::size_t>(nc);
    const double g = model.options.gravity;

    // What the producing connections deliver to the wellbore, per component.
    std::vector<double> inflow(ncs, 0.0);
    typename Model<N>::WellValue rates[N];
    for (const Perforation& perforation : well.perforations) {
        model.perforationRates(well, perforation, well.bhp, rates, true, nullptr);
        for (std::size_t c = 0; c < ncs; ++c)
            if (rates[c].value < 0.0) inflow[c] -= rates[c].value;
    }
    double total = 0.0;
    double kept = 0.0;
    for (int c = 0; c < nc; ++c) {
        total += inflow[static_cast<std::size_t>(c)];
        if (!processComponent(model.chem(), c)) kept += inflow[static_cast<std::size_t>(c)];
    }
    if (!(total > 0.0) || !(kept > 0.0)) return;

    // Its phase behaviour, without the process chemicals, at each connection's wellbore pressure.
    typename Model<N>::Value z[N];
    for (int c = 0; c < N; ++c) {
        const bool use = c < nc && !processComponent(model.chem(), c);
        z[c] = typename Model<N>::Value(use ? inflow[static_cast<std::size_t>(c)] / kept : 0.0);
    }
    for (Perforation& perforation : well.perforations) {
        const std::size_t a = perforatedCell(well, perforation, model.props.size());
        const double t =
            model.layout().energy < 0 ? model.cells[a].temperature : model.props[a].temperature.value;
        const typename Model<N>::Value p(well.bhp + connectionHead(well, perforation, g));
        PhaseProps<N> mixture;
        model.fluid->flash(model.cells[a].pvtRegion, p, z, typename Model<N>::Value(t), mixture);
        double volume = 0.0;
        for (std::size_t j = 0; j < 3; ++j)
            if (mixture.present[j]) volume += mixture.beta[j].value / mixture.rho[j].value;
        if (!(volume > 0.0)) continue;  // no phase split: the connection keeps the mixture it has
        perforation.backflow.assign(ncs, 0.0);
        for (std::size_t c = 0; c < ncs; ++c) perforation.backflow[c] = inflow[c] / total;
        perforation.backflowTotal = 1.0 / volume;
    }
}

}  // namespace welldetail

}  // namespace zan
