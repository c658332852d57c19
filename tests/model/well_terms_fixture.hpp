#pragma once
// Wells on the small cell-model case for the well tests: a producer through both layers of column
// (0, 0) and a water injector through both layers of column (2, 1) of the 3 x 2 x 2 grid, built by the
// wells builder from hand-written definitions, over mixed cell states (free gas in the top layer,
// undersaturated oil below).
//
//   modeltest::WellCase<3> c({modeltest::producerSpec(...), modeltest::injectorSpec(...)});
//   c.model().assembleWells(c.pattern, residual);
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "core/vfp_table.hpp"
#include "core/well_spec.hpp"
#include "model/assembly_states.hpp"
#include "model/model_fixture.hpp"
#include "solvers/block_system.hpp"
#include "wells/well_builder.hpp"

namespace zan::modeltest {

inline WellConstraint constraint(WellControlType kind, bool isMax, double value) {
    WellConstraint c;
    c.kind = kind;
    c.isMax = isMax;
    c.value = value;
    return c;
}

// A well through both layers of column (i, j), connection factors given as well indices (m3).
inline WellSpec wellSpec(const std::string& name, bool injector, int i, int j,
                         std::vector<WellConstraint> constraints, double wiTop = 2e-12,
                         double wiBottom = 3e-12) {
    WellSpec w;
    w.name = name;
    w.typed = true;
    w.injector = injector;
    w.perforationMode = kPerfWellIndex;
    for (int k = 0; k < 2; ++k) {
        PerforationSpec p;
        p.i = i;
        p.j = j;
        p.k = k;
        p.value = k == 0 ? wiTop : wiBottom;
        w.perforations.push_back(p);
    }
    w.constraints = std::move(constraints);
    if (injector) w.injectedFluid = "WATER";
    return w;
}

inline WellSpec producerSpec(std::vector<WellConstraint> constraints) {
    return wellSpec("P1", false, 0, 0, std::move(constraints));
}

inline WellSpec injectorSpec(std::vector<WellConstraint> constraints, const std::string& fluid = "WATER") {
    WellSpec w = wellSpec("I1", true, 2, 1, std::move(constraints));
    w.injectedFluid = fluid;
    return w;
}

// A VFP table over the given axes (one artificial-lift value) whose BHP at every point is
// bhp(flow, thp, wfr, gfr); an injection table reads only the flow and THP axes.
template <class Bhp>
VfpTable vfpTable(bool injector, int flowType, std::vector<double> flo, std::vector<double> thp,
                  double datumDepth, Bhp bhp, std::vector<double> wfr = {0.0},
                  std::vector<double> gfr = {0.0}) {
    VfpTable t;
    t.tableNumber = 1;
    t.injector = injector;
    t.datumDepth = datumDepth;
    t.flowRateType = flowType;
    t.waterFractionType = 1;  // WCT
    t.gasFractionType = 0;    // GOR
    t.flo = std::move(flo);
    t.thp = std::move(thp);
    if (!injector) {
        t.wfr = std::move(wfr);
        t.gfr = std::move(gfr);
        t.alq = {0.0};
    }
    const std::vector<double> one{0.0};
    const std::vector<double>& ws = injector ? one : t.wfr;
    const std::vector<double>& gs = injector ? one : t.gfr;
    for (double p : t.thp)
        for (double w : ws)
            for (double g : gs)
                for (double q : t.flo) t.bhp.push_back(bhp(q, p, w, g));
    t.validate();
    return t;
}

// The fixture's model in mixed states (thermal models at 340 K and up) with the given wells, a pattern that
// holds their couplings, the saved time level and evaluated cells. Producers start 1.5 MPa below, injectors 2
// MPa above the pressure of their first cell; wellbore densities are 650 kg/m3.
template <int N>
struct WellCase {
    ModelFixture<N> f;
    BlockPattern<N> pattern;

    explicit WellCase(const std::vector<WellSpec>& definitions,
                      CaseOptions o = ModelFixture<N>::defaultOptions(),
                      const ModelOptions* options = nullptr)
        : f(o, nullptr, options) {
        setMixedStates(f);
        // Thermal models: the temperature is the last variable.
        if (model().layout().energy >= 0)
            for (int c = 0; c < cells(); ++c)
                model().setUnknown(
                    static_cast<std::size_t>(c) * N + static_cast<std::size_t>(model().layout().energy),
                    340.0 + static_cast<double>(c));
        std::vector<std::string> warnings;
        buildWells(model().wells, f.spec, model().layout(), definitions, f.grid, f.cells, warnings);
        for (Well& w : model().wells) {
            const double p =
                model().primaryVariables()[static_cast<std::size_t>(w.perforations.front().cell) * N];
            w.bhp = w.injector ? p + 2e6 : p - 1.5e6;
            w.density = 650.0;
        }
        model().buildPattern(pattern);
        model().saveTimeLevel();
        model().updateCellProperties();
    }

    Model<N>& model() { return *f.model; }
    Well& well(std::size_t w) { return model().wells.at(w); }
    int cells() const { return f.cellCount(); }
};

}  // namespace zan::modeltest
