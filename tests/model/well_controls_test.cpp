// Control switching of wells as a table of cases (rate and BHP limits, modes, allowances, ties), the
// BHP that meets a rate target, whether a well can flow at a THP, well potentials, and the quantities group
// allocation reads of the model (average pressure, reservoir-volume rates, injection volume factors, field
// compressibility).
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "model/well_group_allocation.hpp"
#include "model/well_terms_fixture.hpp"

namespace zan {
namespace well_controls_test {

using modeltest::constraint;
using modeltest::injectorSpec;
using modeltest::producerSpec;
using modeltest::WellCase;

// Controls of a switching case, with the producer's surface oil rate q at its starting BHP b and its
// first cell pressure p at hand.
struct Rates {
    double q = 0.0;
    double b = 0.0;
    double p = 0.0;
};

struct SwitchCase {
    const char* what;
    std::vector<WellControl> (*controls)(const Rates&);
    int mode;
    bool onConverged;
    void (*prepare)(Well&);
    bool switched;
    std::int32_t control;  // active control afterwards
    int bhpRule;           // 0 unchanged, 1 the new control's target, 2 the BHP that meets the new rate
};

WellControl control(WellControlType type, bool isMax, double target) {
    return WellControl{type, isMax, target, -1, 0};
}

void nothing(Well&) {}

TEST(WellControl, SwitchingBetweenRateAndBhp) {
    const std::vector<SwitchCase> cases{
        {"a single control is never switched",
         [](const Rates& r) {
             return std::vector<WellControl>{control(WellControlType::Sto, true, 0.5 * r.q)};
         },
         0, false, nothing, false, 0, 0},
        {"rate control, BHP below its minimum: switches to BHP at the target",
         [](const Rates& r) {
             return std::vector<WellControl>{control(WellControlType::Sto, true, r.q),
                                             control(WellControlType::Bhp, false, r.b + 2e5)};
         },
         0, false, nothing, true, 1, 1},
        {"rate control, BHP above its minimum: stays",
         [](const Rates& r) {
             return std::vector<WellControl>{control(WellControlType::Sto, true, r.q),
                                             control(WellControlType::Bhp, false, r.b - 2e5)};
         },
         0, false, nothing, false, 0, 0},
        {"BHP control producing 10 % above the rate limit: the BHP that meets the rate",
         [](const Rates& r) {
             return std::vector<WellControl>{control(WellControlType::Bhp, false, r.b),
                                             control(WellControlType::Sto, true, r.q / 1.1)};
         },
         0, false, nothing, true, 1, 2},
        {"the same in mode 1: the BHP that meets the rate",
         [](const Rates& r) {
             return std::vector<WellControl>{control(WellControlType::Bhp, false, r.b),
                                             control(WellControlType::Sto, true, r.q / 1.1)};
         },
         1, false, nothing, true, 1, 2},
        {"mode 1 on a converged iterate",
         [](const Rates& r) {
             return std::vector<WellControl>{control(WellControlType::Bhp, false, r.b),
                                             control(WellControlType::Sto, true, r.q / 1.1)};
         },
         1, true, nothing, true, 1, 2},
        {"mode 0 never switches on a converged iterate",
         [](const Rates& r) {
             return std::vector<WellControl>{control(WellControlType::Bhp, false, r.b),
                                             control(WellControlType::Sto, true, r.q / 1.1)};
         },
         0, true, nothing, false, 0, 0},
        {"a relative violation below 1e-6 does not switch",
         [](const Rates& r) {
             return std::vector<WellControl>{control(WellControlType::Bhp, false, r.b),
                                             control(WellControlType::Sto, true, r.q / (1.0 + 0.9e-6))};
         },
         0, false, nothing, false, 0, 0},
        {"a relative violation above 1e-6 switches",
         [](const Rates& r) {
             return std::vector<WellControl>{control(WellControlType::Bhp, false, r.b),
                                             control(WellControlType::Sto, true, r.q / (1.0 + 1.1e-6))};
         },
         0, false, nothing, true, 1, 2},
        {"the largest violation wins",
         [](const Rates& r) {
             return std::vector<WellControl>{control(WellControlType::Bhp, false, r.b),
                                             control(WellControlType::Sto, true, r.q / 1.1),
                                             control(WellControlType::Sto, true, r.q / 1.2)};
         },
         0, false, nothing, true, 2, 2},
        {"equal violations: the earlier control wins",
         [](const Rates& r) {
             return std::vector<WellControl>{control(WellControlType::Bhp, false, r.b),
                                             control(WellControlType::Sto, true, r.q / 1.1),
                                             control(WellControlType::Stw, true, r.q / 1.1)};
         },
         0, false,
         [](Well& w) {
             // Water factors equal to the oil factors make the STW quantity the STO quantity.
             for (SurfaceFactors& f : w.sf) f.water = f.oil;
         },
         true, 1, 2},
        {"mode 0: a control left three times is kept",
         [](const Rates& r) {
             return std::vector<WellControl>{control(WellControlType::Bhp, false, r.b),
                                             control(WellControlType::Sto, true, r.q / 1.1)};
         },
         0, false,
         [](Well& w) {
             w.switchCount = {3, 0};
         },
         false, 0, 0},
        {"mode 1: two switches in the iterations are the most",
         [](const Rates& r) {
             return std::vector<WellControl>{control(WellControlType::Bhp, false, r.b),
                                             control(WellControlType::Sto, true, r.q / 1.1)};
         },
         1, false, [](Well& w) { w.switches = 2; }, false, 0, 0},
        {"mode 1: two switches on converged iterates are the most",
         [](const Rates& r) {
             return std::vector<WellControl>{control(WellControlType::Bhp, false, r.b),
                                             control(WellControlType::Sto, true, r.q / 1.1)};
         },
         1, true, [](Well& w) { w.convergedSwitches = 2; }, false, 0, 0},
        {"a well with a zero group share is not switched",
         [](const Rates& r) {
             return std::vector<WellControl>{control(WellControlType::Bhp, false, r.b),
                                             control(WellControlType::Sto, true, r.q / 1.1)};
         },
         0, false, [](Well& w) { w.zeroGroupTarget = true; }, false, 0, 0},
        {"a group entry without its share (1e30) is no limit",
         [](const Rates& r) {
             WellControl group = control(WellControlType::Sto, false, kNoControlTarget);
             group.group = 0;
             return std::vector<WellControl>{control(WellControlType::Bhp, false, r.b), group};
         },
         0, false, nothing, false, 0, 0},
    };
    for (const SwitchCase& k : cases) {
        WellCase<3> c({producerSpec({constraint(WellControlType::Bhp, false, 20e6)})});
        Model<3>& m = c.model();
        Well& w = c.well(0);
        w.sf = m.surfaceFactors();  // the well's own factors, one per component
        Rates r;
        r.b = w.bhp;
        r.p = m.props[static_cast<std::size_t>(w.perforations[0].cell)].phasePressure[1].value;
        r.q = m.controlledQuantity(w, WellControlType::Sto, w.bhp);
        ASSERT_GT(r.q, 0.0);
        k.prepare(w);
        w.controls = k.controls(r);
        w.ctl = 0;
        m.setWellSwitchMode(k.mode);
        const std::vector<std::int32_t> countsBefore = w.switchCount;

        const bool switched = m.switchWellControls(k.onConverged);
        EXPECT_EQ(switched, k.switched) << k.what;
        EXPECT_EQ(w.ctl, k.control) << k.what;
        const WellControl& now = w.controls[static_cast<std::size_t>(w.ctl)];
        if (k.bhpRule == 0) {
            EXPECT_EQ(w.bhp, r.b) << k.what;
        } else if (k.bhpRule == 1) {
            EXPECT_EQ(w.bhp, now.target) << k.what;
        } else {
            EXPECT_NE(w.bhp, r.b) << k.what;
            EXPECT_GE(w.bhp, r.b) << k.what << ": the BHP minimum holds";
            EXPECT_NEAR(m.controlledQuantity(w, now.type, w.bhp), now.target, 1e-7 * now.target) << k.what;
        }
        if (switched) {
            ASSERT_EQ(w.switchCount.size(), w.controls.size()) << k.what;
            EXPECT_EQ(w.switchCount[0], (countsBefore.empty() ? 0 : countsBefore[0]) + 1) << k.what;
            EXPECT_EQ(k.onConverged ? w.convergedSwitches : w.switches, 1) << k.what;
        }
    }
}

TEST(WellControl, BhpForRateMeetsTheTargetOrReportsNone) {
    WellCase<3> c({producerSpec({constraint(WellControlType::Bhp, false, 20e6)}),
                   injectorSpec({constraint(WellControlType::Bhp, true, 40e6)})});
    Model<3>& m = c.model();
    struct Case {
        std::size_t well;
        WellControlType type;
        double factor;  // target over the rate at the starting BHP
    };
    for (const Case& k : std::vector<Case>{{0, WellControlType::Sto, 0.5},
                                           {0, WellControlType::Stl, 1.7},
                                           {0, WellControlType::Bhf, 0.3},
                                           {1, WellControlType::Stw, 0.4},
                                           {1, WellControlType::Mass, 2.5}}) {
        Well& w = c.well(k.well);
        const double target = k.factor * m.controlledQuantity(w, k.type, w.bhp);
        w.controls.push_back(control(k.type, true, target));
        const double b = m.bhpForRate(w, w.controls.back());
        ASSERT_TRUE(std::isfinite(b)) << static_cast<int>(k.type);
        EXPECT_NEAR(m.controlledRate(w, static_cast<int>(w.controls.size()) - 1, b), target,
                    1e-8 * std::fabs(target))
            << static_cast<int>(k.type);
        w.controls.pop_back();
    }
    // A target beyond what the well delivers anywhere in [1e4, 1e9] Pa.
    const Well& producer = c.well(0);
    EXPECT_TRUE(std::isnan(m.bhpForRate(producer, control(WellControlType::Sto, true, 1e3))));
    EXPECT_TRUE(std::isnan(m.controlledRate(producer, 5, producer.bhp)));
}

// A producer through a layer at 25 MPa and one at 15 MPa on a small oil rate: the BHP that meets the
// rate lies between the layers, where the assembled well equation carries nothing back into the
// lower layer. The assembled-rate solve meets the target with that connection closed; the solve that
// lets the connection flow back gives a BHP at which the assembled rate misses the target.
TEST(WellControl, TheAssembledRateSolveMeetsTheTargetWithBackflowBlocked) {
    WellCase<3> c({producerSpec({constraint(WellControlType::Bhp, false, 1e6)})});
    Model<3>& m = c.model();
    Well& w = c.well(0);
    const std::size_t top = static_cast<std::size_t>(w.perforations.at(0).cell);
    const std::size_t bottom = static_cast<std::size_t>(w.perforations.at(1).cell);
    m.setUnknown(top * 3, 25e6);
    m.setUnknown(bottom * 3, 15e6);
    m.updateCellProperties();
    w.bhp = 24e6;
    const double target = m.controlledQuantity(w, WellControlType::Sto, 20e6, true);
    ASSERT_GT(target, 0.0);
    w.controls.push_back(control(WellControlType::Sto, true, target));

    const double assembled = m.bhpForAssembledRate(w, w.controls.back());
    ASSERT_TRUE(std::isfinite(assembled));
    EXPECT_NEAR(assembled, 20e6, 1.0);
    EXPECT_NEAR(m.controlledQuantity(w, WellControlType::Sto, assembled, true), target, 1e-8 * target);
    // At that BHP the lower connection would flow back.
    EXPECT_GT(assembled, 15e6 + 1e6);

    const double reversible = m.bhpForRate(w, w.controls.back());
    ASSERT_TRUE(std::isfinite(reversible));
    EXPECT_GT(std::fabs(m.controlledQuantity(w, WellControlType::Sto, reversible, true) - target),
              0.01 * target);
}

TEST(WellControl, CanOperateAtThpWhereTheTableBhpMeetsTheInflow) {
    // Producer table: 8 MPa + 2e8 Pa s/m3 times the oil rate + 1.5 THP at a datum 500 m up; injector
    // tables fall with the water rate from 30 MPa (or 10 MPa) + THP.
    const auto producing = [](double q, double t, double, double) { return 8e6 + 2e8 * q + 1.5 * t; };
    const auto injecting = [](double q, double t, double, double) { return 3e7 + t - 5e7 * q; };
    const auto weak = [](double q, double t, double, double) { return 1e7 + t - 5e7 * q; };
    struct Case {
        const char* what;
        bool injector;
        bool withTable;
        double thp;
        double (*bhp)(double, double, double, double);
        bool shut;  // every perforation shut
        bool expected;
    };
    const std::vector<Case> cases{
        {"producer, a low THP", false, true, 3e6, +producing, false, true},
        {"producer, a THP above the reservoir's reach", false, true, 15e6, +producing, false, false},
        {"producer without a table", false, false, 15e6, +producing, false, true},
        {"producer without an open perforation", false, true, 15e6, +producing, true, true},
        {"injector, a table above the cell pressures", true, true, 1e6, +injecting, false, true},
        {"injector, every sampled BHP above the table", true, true, 1e6, +weak, false, false},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        WellCase<2> c({producerSpec({constraint(WellControlType::Bhp, false, 1e6)}),
                       injectorSpec({constraint(WellControlType::Bhp, true, 45e6)})});
        Model<2>& m = c.model();
        Well& w = c.well(k.injector ? 1 : 0);
        if (k.withTable) {
            m.vfpTables.push_back(
                modeltest::vfpTable(k.injector, k.injector ? 3 : 0, {1e-3, 5e-2}, {1e6, 5e6}, 1502.0, k.bhp));
            w.vfpTable = 0;
        }
        w.topDensity = 720.0;
        for (Perforation& p : w.perforations) p.open = !k.shut;
        EXPECT_EQ(m.canOperateAtThp(w, k.thp), k.expected);
    }
}

TEST(WellControl, AThpLimitSwitchesByTheTableThpOfTheCurrentRates) {
    // A producer on BHP with a THP minimum: it switches once the table's THP at its rates drops 1 bar
    // below the limit, and keeps its BHP; 1 bar above, it stays.
    for (const double below : {1e5, -1e5}) {
        WellCase<2> c({producerSpec({constraint(WellControlType::Bhp, false, 1e6)})});
        Model<2>& m = c.model();
        Well& w = c.well(0);
        m.vfpTables.push_back(
            modeltest::vfpTable(false, 0, {1e-3, 5e-2}, {1e6, 5e6}, 1502.0,
                                [](double q, double t, double, double) { return 8e6 + 2e8 * q + t; }));
        w.vfpTable = 0;
        w.controls.front().target = w.bhp;
        m.computeWellRates();
        w.controls.push_back(control(WellControlType::Thp, false, w.thp + below));
        const double bhp = w.bhp;
        EXPECT_EQ(m.switchWellControls(false), below > 0.0);
        EXPECT_EQ(w.ctl, below > 0.0 ? 1 : 0);
        EXPECT_EQ(w.bhp, bhp);
    }
}

TEST(WellControl, AnInjectorAboveItsThpLimitSwitchesOnlyWhereALowerRateMeetsIt) {
    // A water injector on its rate target, 5 bar above its THP maximum. A table whose BHP falls with
    // the rate (friction) is met at a lower rate: the well switches to THP. One whose BHP rises with the
    // rate (as a gas injector's VFPINJ table may) is met only at higher rates: the rate control holds.
    for (const double slope : {-5.0, 5.0}) {
        SCOPED_TRACE(slope < 0.0 ? "table BHP falls with the rate" : "table BHP rises with the rate");
        WellCase<2> c({injectorSpec(
            {constraint(WellControlType::Stw, true, 1.0), constraint(WellControlType::Bhp, true, 45e6)})});
        Model<2>& m = c.model();
        Well& w = c.well(0);
        const double b0 = w.bhp;
        const double q0 = m.controlledQuantity(w, WellControlType::Stw, b0);
        const double inflow = (q0 - m.controlledQuantity(w, WellControlType::Stw, b0 - 1e5)) / 1e5;
        ASSERT_GT(q0, 0.0);
        ASSERT_GT(inflow, 0.0);
        w.controls[0].target = q0;
        // THP 1 MPa at the current rate and BHP; the table's BHP moves by `slope` times the inflow's
        // pressure per unit rate.
        const double k = slope / inflow;
        m.vfpTables.push_back(modeltest::vfpTable(
            true, 3, {0.5 * q0, 2.0 * q0}, {0.5e6, 1.5e6}, w.refDepth,
            [&](double q, double t, double, double) { return b0 + (t - 1e6) + k * (q - q0); }));
        w.vfpTable = 0;
        m.computeWellRates();
        ASSERT_NEAR(w.thp, 1e6, 1.0);
        w.controls.push_back(control(WellControlType::Thp, true, 0.5e6));
        EXPECT_EQ(m.switchWellControls(false), slope < 0.0);
        EXPECT_EQ(w.ctl, slope < 0.0 ? 2 : 0);
        EXPECT_EQ(w.bhp, b0);
    }
}

TEST(WellControl, PotentialsAtTheLimitingBhp) {
    WellCase<3> c({producerSpec({constraint(WellControlType::Sto, true, 1e-3)}),
                   injectorSpec({constraint(WellControlType::Stw, true, 1e-3)})});
    Model<3>& m = c.model();
    Well& producer = c.well(0);
    Well& injector = c.well(1);
    // A producer without a BHP minimum: at one atmosphere.
    const auto atAtmosphere = m.wellPotential(producer);
    EXPECT_NEAR(atAtmosphere[0], m.controlledQuantity(producer, WellControlType::Sto, 101325.0), 1e-12);
    EXPECT_NEAR(atAtmosphere[1], m.controlledQuantity(producer, WellControlType::Stw, 101325.0), 1e-12);
    EXPECT_NEAR(atAtmosphere[3], m.controlledQuantity(producer, WellControlType::Bhf, 101325.0), 1e-12);
    // With minima the last own one counts; a group entry does not.
    producer.controls.push_back(control(WellControlType::Bhp, false, 15e6));
    producer.controls.push_back(control(WellControlType::Bhp, false, 18e6));
    WellControl group = control(WellControlType::Bhp, false, 5e6);
    group.group = 0;
    producer.controls.push_back(group);
    const auto limited = m.wellPotential(producer);
    EXPECT_NEAR(limited[0], m.controlledQuantity(producer, WellControlType::Sto, 18e6), 1e-12);
    EXPECT_LT(limited[0], atAtmosphere[0]);
    EXPECT_GE(limited[2], 0.0);

    // An injector without a BHP maximum reports its current rates.
    injector.qo = 1.0;
    injector.qw = 2.0;
    injector.qg = 3.0;
    injector.qres = 4.0;
    EXPECT_EQ(m.wellPotential(injector), (std::array<double, 4>{1.0, 2.0, 3.0, 4.0}));
    injector.controls.push_back(control(WellControlType::Bhp, true, 35e6));
    const auto injection = m.wellPotential(injector);
    EXPECT_NEAR(injection[1], m.controlledQuantity(injector, WellControlType::Stw, 35e6), 1e-12);
    EXPECT_EQ(injection[0], 0.0);
}

// Table BHP 8 MPa + 2e8 Pa s/m3 times the oil rate + THP. A THP minimum that the BHP limit's rates fall
// below sets the potential: the rates at the BHP whose rates meet it through the table (a gas injector's
// tubing limited its guide rate in OPM Flow 2022.10, not its BHP limit). A limit below leaves the
// BHP-limited potential; one the cells cannot reach gives none.
TEST(WellControl, PotentialsStopAtATubingHeadLimitMetFirst) {
    WellCase<2> c({producerSpec({constraint(WellControlType::Bhp, false, 1e6)})});
    Model<2>& m = c.model();
    Well& w = c.well(0);
    m.vfpTables.push_back(
        modeltest::vfpTable(false, 0, {1e-3, 5e-2}, {1e6, 5e6}, 1502.0,
                            [](double q, double t, double, double) { return 8e6 + 2e8 * q + t; }));
    w.vfpTable = 0;
    const auto atBhp = m.wellPotential(w);
    ASSERT_GT(atBhp[0], 0.0);
    Well probe = w;
    probe.bhp = 1e6;
    const double thpAtLimit = m.wellThp(probe, atBhp[0], atBhp[1], atBhp[2]);

    w.controls.push_back(control(WellControlType::Thp, false, thpAtLimit - 1e5));
    EXPECT_EQ(m.wellPotential(w), atBhp);

    const double limit = thpAtLimit + 2e6;
    w.controls.back().target = limit;
    const auto atThp = m.wellPotential(w);
    EXPECT_GT(atThp[0], 0.0);
    EXPECT_LT(atThp[0], atBhp[0]);
    probe.bhp = m.bhpForRate(w, control(WellControlType::Sto, true, atThp[0]));
    EXPECT_NEAR(m.wellThp(probe, atThp[0], atThp[1], atThp[2]), limit, 1e3);

    w.controls.back().target = 1e9;
    EXPECT_EQ(m.wellPotential(w), (std::array<double, 4>{0.0, 0.0, 0.0, 0.0}));
}

TEST(WellControl, AveragePressureAndFieldCompressibility) {
    WellCase<3> c({});
    Model<3>& m = c.model();
    double w = 0.0, wp = 0.0;
    for (std::size_t i = 0; i < m.cells.size(); ++i) {
        const CellProps<3>& r = m.props[i];
        const double hc = (r.saturation[1].value + r.saturation[2].value) * m.cells[i].poreVolume *
                          r.poreVolumeFactor.value;
        w += hc;
        wp += hc * r.phasePressure[1].value;
    }
    EXPECT_NEAR(m.averagePressure(), wp / w, 1e-9);

    // Water only: the hydrocarbon pore volume is zero, so the pore volume weighs.
    WellCase<2> water({});
    Model<2>& mw = water.model();
    double v = 0.0, vp = 0.0;
    for (std::size_t i = 0; i < mw.cells.size(); ++i) {
        mw.setUnknown(i * 2, 20e6 + 1e5 * static_cast<double>(i));
        mw.setUnknown(i * 2 + 1, 1.0);
    }
    mw.updateCellProperties();
    for (std::size_t i = 0; i < mw.cells.size(); ++i) {
        const double pv = mw.cells[i].poreVolume * mw.props[i].poreVolumeFactor.value;
        v += pv;
        vp += pv * mw.primaryVariables()[i * 2];
    }
    EXPECT_NEAR(mw.averagePressure(), vp / v, 1e-9);

    // Compressibility: the pressure derivative of pore volume plus each phase's density change at
    // fixed saturations, by central differences of the cell records.
    const double c0 = m.fieldCompressibility();
    double fd = 0.0;
    for (std::size_t i = 0; i < m.cells.size(); ++i) {
        const double p0 = m.primaryVariables()[i * 3];
        const double h = 10.0;
        CellProps<3> plus, minus;
        double xp[3] = {p0 + h, m.primaryVariables()[i * 3 + 1], m.primaryVariables()[i * 3 + 2]};
        double xm[3] = {p0 - h, m.primaryVariables()[i * 3 + 1], m.primaryVariables()[i * 3 + 2]};
        m.evaluateCell(static_cast<int>(i), xp, plus);
        m.evaluateCell(static_cast<int>(i), xm, minus);
        const CellProps<3>& r = m.props[i];
        double ci = (plus.poreVolumeFactor.value - minus.poreVolumeFactor.value) / (2.0 * h);
        for (int j = 0; j < 3; ++j)
            if (r.phaseProps.present[j])
                ci += r.poreVolumeFactor.value * r.saturation[j].value *
                      (std::log(plus.phaseProps.rho[j].value) - std::log(minus.phaseProps.rho[j].value)) /
                      (2.0 * h);
        fd += m.cells[i].poreVolume * ci;
    }
    EXPECT_GT(c0, 0.0);
    EXPECT_NEAR(c0, fd, 1e-6 * c0);
}

TEST(WellControl, ReservoirRatesAndInjectionVolumeFactorsForGroups) {
    WellCase<3> c({producerSpec({constraint(WellControlType::Sto, true, 1e-3)}),
                   injectorSpec({constraint(WellControlType::Stw, true, 1e-3)})});
    Model<3>& m = c.model();
    m.computeWellRates();
    Well& producer = c.well(0);
    Well& injector = c.well(1);
    ModelGroupAllocation group(m);
    EXPECT_EQ(&group.allocationWells(), &m.wells);
    EXPECT_EQ(group.averagePressure(), m.averagePressure());
    EXPECT_EQ(group.groupVolumeTotals(), m.fieldCompressibility());

    // Water injection: reservoir volume per surface volume of water is Bw at the pressure.
    const double p = 26e6;
    PhaseProps<3> s;
    AD<3> z[3] = {AD<3>(1.0), AD<3>(0.0), AD<3>(0.0)};
    m.fluid->flash(0, AD<3>(p), z, AD<3>(injector.injTemperature), s);
    double oil = 0.0, waterSurface = 0.0, gas = 0.0;
    m.fluid->surfaceDensities(0, oil, waterSurface, gas);
    const double bw = waterSurface / s.rho[0].value;
    EXPECT_NEAR(group.groupWeightedRate(injector, p, 0), bw, 1e-9 * bw);
    EXPECT_NEAR(m.wellReservoirRate(injector, p), injector.qComp[0] / s.rho[0].value, 1e-12);
    EXPECT_EQ(m.injectionVolumeFactor(injector, p, 2), 1.0);  // a water stream has no surface gas
    injector.injection.clear();
    EXPECT_EQ(m.injectionVolumeFactor(injector, p, 0), 1.0);

    // A producer's reservoir rate: its produced mass at the pressure, positive; a shut well none.
    const double produced = group.wellPhaseRates(producer, p);
    EXPECT_GT(produced, 0.0);
    double mass = 0.0;
    for (double q : producer.qComp) mass -= q;
    EXPECT_NEAR(produced,
                mass * m.streamSpecificVolume(
                           producer, {-producer.qComp[0], -producer.qComp[1], -producer.qComp[2]}, p),
                1e-12 * produced);
    producer.open = false;
    EXPECT_EQ(m.wellReservoirRate(producer, p), 0.0);
}

}  // namespace well_controls_test
}  // namespace zan
