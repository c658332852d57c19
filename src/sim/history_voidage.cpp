// History producers held at the reservoir voidage of their observed rates (WCONHIST RESV), as OPM Flow
// holds them: at the start of each time step the field's average pressure, Rs and Rv give the factors
// that count the well's own surface rates, and its target is the voidage of the observed rates at
// that pressure with Rs and Rv no larger than the observed gas-oil and oil-gas ratios. Group voidage
// replacement counts its producers by the same field factors.
#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <vector>

#include "model/model_base.hpp"
#include "parallel/gather.hpp"
#include "parallel/ranks.hpp"
#include "sim/simulator.hpp"
#include "wells/well.hpp"

namespace zan {

namespace {

// NaN factors (a phase the fluid lacks) count nothing.
std::array<double, 3> finite(std::array<double, 3> factors) {
    for (double& f : factors)
        if (!std::isfinite(f)) f = 0.0;
    return factors;
}

}  // namespace

void SimulatorBase::historyVoidageRule() {
    ModelBase& m = *model;
    bool any = false;
    for (const Well& w : m.wells) any = any || w.historyVoidageRates[0] >= 0.0;
    // Group voidage replacement counts its producers at the same field factors.
    const bool groups = wellRules.groupControls.replacesVoidage();
    // The field's factors are taken over every rank: each takes part when one rank's wells need them.
    if (ranked()) any = !parallel::allRanks(!any);
    if (!any && !groups) return;
    // The field's factors first, then each history producer's with its observed ratios as caps.
    constexpr double kNoCap = std::numeric_limits<double>::infinity();
    std::vector<std::array<double, 2>> caps = {{kNoCap, kNoCap}};
    for (const Well& w : m.wells) {
        const std::array<double, 3>& q = w.historyVoidageRates;  // water, oil, gas
        if (q[0] >= 0.0)
            caps.push_back({q[1] > 0.0 ? q[2] / q[1] : kNoCap, q[2] > 0.0 ? q[1] / q[2] : kNoCap});
    }
    const std::vector<std::array<double, 3>> factors = m.averageVoidageFactors(caps);
    if (groups) {
        std::array<double, 3> field = finite(factors[0]);
        // Each rank flashes in its own first cell: every rank takes rank 0's, so that all share one target.
        if (ranked()) {
            const std::vector<double> all =
                parallel::allGather(std::vector<double>(field.begin(), field.end()));
            std::copy_n(all.begin(), field.size(), field.begin());
        }
        wellRules.groupControls.voidageFactors = field;
    }
    std::size_t next = 1;
    for (Well& w : m.wells) {
        const std::array<double, 3>& q = w.historyVoidageRates;
        if (q[0] < 0.0) continue;
        w.voidageFactors = finite(factors[0]);
        const std::array<double, 3> observed = finite(factors[next++]);
        double target = 0.0;
        for (std::size_t j = 0; j < 3; ++j) target += observed[j] * q[j];
        for (WellControl& c : w.controls)
            if (c.type == WellControlType::Bhf && c.group < 0) c.target = target;
    }
}

}  // namespace zan
