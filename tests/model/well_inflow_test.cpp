// Analytic checks of the inflow law on a one-cell well of the oil-water model: with the water at its
// connate saturation only the oil moves, so a producer's rate at a given BHP is the linear inflow
// q = -WI * lambda_o * rho_o * (p - bhp - H) and an injector's q = WI * lambda_T * rho_w * (bhp + H - p),
// with H the wellbore head from the reference depth to the connection. The BHP that meets a rate
// target is the inverse of that line. Also the edges of control switching: limits met exactly and
// violations inside the switching tolerance (1e-6, BHP in bar).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "model/well_terms_fixture.hpp"

namespace zan {
namespace well_inflow_test {

using modeltest::constraint;
using modeltest::WellCase;

constexpr double kConnateWater = 0.15;  // krw = 0, krow = 0.9 in the fixture's water-oil curves
constexpr double kOilRelPerm = 0.9;
constexpr double kHeadHeight = 12.0;        // m from the reference depth down to the connection
constexpr double kWellboreDensity = 700.0;  // kg/m3

WellControl control(WellControlType type, bool isMax, double target) {
    return WellControl{type, isMax, target, -1, 0};
}

// A producer or water injector through the top cell of column (0, 0) only, every cell at pressure p
// with connate water, the BHP at `bhp` and a head of kHeadHeight m of wellbore fluid.
struct OneCellWell {
    WellCase<2> c;

    OneCellWell(bool injector, double p, double bhp) : c({single(injector)}) {
        c.f.setUniform(p, kConnateWater);
        c.model().updateCellProperties();
        Well& w = well();
        w.bhp = bhp;
        w.density = kWellboreDensity;
        w.headsValid = false;
        w.refDepth = w.perforations[0].depth - kHeadHeight;
        w.sf = c.model().surfaceFactors();
    }

    static WellSpec single(bool injector) {
        WellSpec s = modeltest::wellSpec(injector ? "I1" : "P1", injector, 0, 0,
                                         {constraint(WellControlType::Bhp, !injector, injector ? 60e6 : 1e5)},
                                         2.5e-12);
        s.perforations.resize(1);
        return s;
    }

    Model<2>& model() { return c.model(); }
    Well& well() { return c.well(0); }
    const CellProps<2>& cell() {
        return model().props[static_cast<std::size_t>(well().perforations[0].cell)];
    }
    double head() { return kHeadHeight * kWellboreDensity * model().options.gravity; }
    double wi() { return well().perforations[0].wi; }

    // Volume-rate coefficient WI * lambda of the moving phase(s) and the density of the stream.
    double mobility() {
        const CellProps<2>& r = cell();
        return well().injector ? r.mobility[kWaterPhase].value + r.mobility[kOilPhase].value
                               : r.mobility[kOilPhase].value;
    }
    double density() {
        const CellProps<2>& r = cell();
        if (!well().injector) return r.phaseProps.rho[kOilPhase].value;
        // Pure water flashed at the cell's pressure and initial temperature.
        PhaseProps<2> s;
        const AD<2> z[2] = {AD<2>(1.0), AD<2>(0.0)};
        const std::size_t a = static_cast<std::size_t>(well().perforations[0].cell);
        model().fluid->flash(model().cells[a].pvtRegion, AD<2>(r.phasePressure[kOilPhase].value), z,
                             AD<2>(model().cells[a].temperature), s);
        return s.rho[kWaterPhase].value;
    }
    // Drawdown in the well's own direction (positive when it flows normally).
    double drawdown(double bhp) {
        const double p = cell().phasePressure[kOilPhase].value;
        return well().injector ? bhp + head() - p : p - bhp - head();
    }
    // Signed mass rate of the flowing component (water for the injector, oil for the producer).
    double analyticMassRate(double bhp) {
        const double s = well().injector ? 1.0 : -1.0;
        return s * wi() * mobility() * density() * drawdown(bhp);
    }
};

struct InflowCase {
    const char* what;
    bool injector;
    double p;    // cell pressure, Pa
    double bhp;  // Pa at the reference depth
};

const std::vector<InflowCase>& inflowCases() {
    static const std::vector<InflowCase> cases{
        {"producer, 1.5 MPa drawdown", false, 20e6, 18.5e6},
        {"producer, small drawdown", false, 20e6, 19.8e6},
        {"producer at high pressure", false, 32e6, 27e6},
        {"injector, 2 MPa above the cell", true, 20e6, 22e6},
        {"injector, small excess", true, 25e6, 25.3e6},
        {"injector at low pressure", true, 12e6, 15e6},
    };
    return cases;
}

bool near(double a, double b, double rel) {
    return std::fabs(a - b) <= rel * std::max(std::fabs(a), std::fabs(b));
}

TEST(WellInflow, OneCellRatesFollowTheLinearInflowLaw) {
    for (const InflowCase& k : inflowCases()) {
        OneCellWell o(k.injector, k.p, k.bhp);
        Model<2>& m = o.model();
        Well& w = o.well();
        const CellProps<2>& r = o.cell();
        // One mobile phase: no water mobility at connate water, oil mobility kro / mu_o.
        ASSERT_EQ(r.mobility[kWaterPhase].value, 0.0) << k.what;
        ASSERT_TRUE(near(r.mobility[kOilPhase].value, kOilRelPerm / r.phaseProps.mu[kOilPhase].value, 1e-12))
            << k.what;
        ASSERT_EQ(r.process().permeabilityFactor.value, 1.0) << k.what;
        ASSERT_GT(o.drawdown(k.bhp), 0.0) << k.what;

        const int flowing = k.injector ? 0 : 1;  // component index of the moving fluid
        const int other = 1 - flowing;
        const double q = o.analyticMassRate(k.bhp);
        const double reservoirRate = o.wi() * o.mobility() * o.drawdown(k.bhp);

        Model<2>::WellValue rates[2];
        m.perforationRates(w, w.perforations[0], k.bhp, rates, true);
        EXPECT_TRUE(near(rates[flowing].value, q, 1e-10))
            << k.what << ": " << rates[flowing].value << " vs " << q;
        EXPECT_EQ(rates[other].value, 0.0) << k.what;
        // The BHP derivative of the line: WI * lambda * rho, positive for both kinds of well.
        EXPECT_TRUE(near(rates[flowing].d[2], o.wi() * o.mobility() * o.density(), 1e-10)) << k.what;

        m.computeWellRates();
        ASSERT_EQ(w.qComp.size(), 2u) << k.what;
        EXPECT_TRUE(near(w.qComp[static_cast<std::size_t>(flowing)], q, 1e-10)) << k.what;
        EXPECT_TRUE(near(w.qMass, std::fabs(q), 1e-10)) << k.what << ": reported positive";
        EXPECT_TRUE(near(w.qres, reservoirRate, 1e-10)) << k.what;
        const SurfaceFactors& f = m.surfaceFactors()[static_cast<std::size_t>(flowing)];
        if (k.injector) {
            EXPECT_TRUE(near(w.qw, f.water * q, 1e-10)) << k.what;
            EXPECT_EQ(w.qo, 0.0) << k.what;
        } else {
            EXPECT_TRUE(near(w.qo, f.oil * -q, 1e-10)) << k.what;
            EXPECT_EQ(w.qw, 0.0) << k.what;
        }
    }
}

TEST(WellInflow, BhpForRateIsTheAnalyticInverse) {
    struct Target {
        WellControlType type;
        bool injector;  // the case applies to this kind of well
    };
    const std::vector<Target> targets{{WellControlType::Mass, false}, {WellControlType::Sto, false},
                                      {WellControlType::Bhf, false},  {WellControlType::Mass, true},
                                      {WellControlType::Stw, true},   {WellControlType::Bhf, true}};
    for (const InflowCase& k : inflowCases()) {
        for (const Target& t : targets) {
            if (t.injector != k.injector) continue;
            // Start away from the answer so that the solve has to move.
            const double start = k.injector ? k.p + 0.6e6 : k.p - 0.7e6;
            OneCellWell o(k.injector, k.p, start);
            Model<2>& m = o.model();
            // The target is the analytic quantity at the case's BHP: bhp = p -/+ H +/- t / (WI lambda c).
            const double mass = std::fabs(o.analyticMassRate(k.bhp));
            const int flowing = k.injector ? 0 : 1;
            const SurfaceFactors& f = m.surfaceFactors()[static_cast<std::size_t>(flowing)];
            double perDrawdown = o.wi() * o.mobility();  // target per Pa of drawdown
            if (t.type == WellControlType::Mass) perDrawdown *= o.density();
            if (t.type == WellControlType::Sto) perDrawdown *= o.density() * f.oil;
            if (t.type == WellControlType::Stw) perDrawdown *= o.density() * f.water;
            const double target = t.type == WellControlType::Bhf ? o.wi() * o.mobility() * o.drawdown(k.bhp)
                                  : t.type == WellControlType::Mass ? mass
                                                                    : perDrawdown * o.drawdown(k.bhp);
            const double p = o.cell().phasePressure[kOilPhase].value;
            const double expected =
                k.injector ? p - o.head() + target / perDrawdown : p - o.head() - target / perDrawdown;
            ASSERT_TRUE(near(expected, k.bhp, 1e-12)) << k.what;

            const double b = m.bhpForRate(o.well(), control(t.type, true, target));
            ASSERT_TRUE(std::isfinite(b)) << k.what << ", type " << static_cast<int>(t.type);
            EXPECT_TRUE(near(b, expected, 1e-10))
                << k.what << ", type " << static_cast<int>(t.type) << ": " << b << " vs " << expected;
            EXPECT_TRUE(near(m.controlledQuantity(o.well(), t.type, b), target, 1e-10))
                << k.what << ", type " << static_cast<int>(t.type);
        }
    }
}

// Switching on the one-cell well in mode 0 unless stated: the limits are placed relative to the
// well's current BHP b and its controlled rate q of the given type.
struct EdgeCase {
    const char* what;
    bool injector;
    std::vector<WellControl> (*controls)(double b, double q);
    WellControlType rateType;
    int mode;
    bool switched;
    std::int32_t control;  // active control afterwards
    int bhpRule;           // 0 unchanged, 1 the new control's target, 2 the BHP that meets the new rate
};

TEST(WellInflow, ControlSwitchingAtAndWithinTheLimits) {
    const std::vector<EdgeCase> cases{
        {"producer BHP exactly at its minimum: a tie is no violation", false,
         [](double b, double q) {
             return std::vector<WellControl>{control(WellControlType::Sto, true, q),
                                             control(WellControlType::Bhp, false, b)};
         },
         WellControlType::Sto, 0, false, 0, 0},
        {"producer BHP 0.05 Pa below its minimum: inside 1e-6 bar", false,
         [](double b, double q) {
             return std::vector<WellControl>{control(WellControlType::Sto, true, q),
                                             control(WellControlType::Bhp, false, b + 0.05)};
         },
         WellControlType::Sto, 0, false, 0, 0},
        {"producer BHP 0.2 Pa below its minimum: switches to the BHP target", false,
         [](double b, double q) {
             return std::vector<WellControl>{control(WellControlType::Sto, true, q),
                                             control(WellControlType::Bhp, false, b + 0.2)};
         },
         WellControlType::Sto, 0, true, 1, 1},
        {"producer rate exactly at its maximum", false,
         [](double b, double q) {
             return std::vector<WellControl>{control(WellControlType::Bhp, false, b),
                                             control(WellControlType::Sto, true, q)};
         },
         WellControlType::Sto, 0, false, 0, 0},
        {"producer rate 0.5e-6 above its maximum: inside the tolerance", false,
         [](double b, double q) {
             return std::vector<WellControl>{control(WellControlType::Bhp, false, b),
                                             control(WellControlType::Sto, true, q / (1.0 + 0.5e-6))};
         },
         WellControlType::Sto, 0, false, 0, 0},
        {"producer rate exactly at a minimum", false,
         [](double b, double q) {
             return std::vector<WellControl>{control(WellControlType::Bhp, false, b),
                                             control(WellControlType::Bhf, false, q)};
         },
         WellControlType::Bhf, 0, false, 0, 0},
        {"producer rate 2e-6 below a minimum: switches; the BHP that meets it lies below the BHP minimum and "
         "is held at it",
         false,
         [](double b, double q) {
             return std::vector<WellControl>{control(WellControlType::Bhp, false, b),
                                             control(WellControlType::Bhf, false, q * (1.0 + 2e-6))};
         },
         WellControlType::Bhf, 0, true, 1, 0},
        {"mode 1: the BHP that meets a rate minimum lies below the BHP minimum and is held at it", false,
         [](double b, double q) {
             return std::vector<WellControl>{control(WellControlType::Bhp, false, b),
                                             control(WellControlType::Mass, false, q * 1.2)};
         },
         WellControlType::Mass, 1, true, 1, 0},
        {"mode 1: a producer rate above its maximum, the higher BHP that meets it", false,
         [](double b, double q) {
             return std::vector<WellControl>{control(WellControlType::Bhp, false, b),
                                             control(WellControlType::Sto, true, q / 1.3)};
         },
         WellControlType::Sto, 1, true, 1, 2},
        {"injector BHP exactly at its maximum", true,
         [](double b, double q) {
             return std::vector<WellControl>{control(WellControlType::Stw, true, q),
                                             control(WellControlType::Bhp, true, b)};
         },
         WellControlType::Stw, 0, false, 0, 0},
        {"injector BHP 0.05 Pa above its maximum: inside 1e-6 bar", true,
         [](double b, double q) {
             return std::vector<WellControl>{control(WellControlType::Stw, true, q),
                                             control(WellControlType::Bhp, true, b - 0.05)};
         },
         WellControlType::Stw, 0, false, 0, 0},
        {"injector BHP 0.2 Pa above its maximum: switches to the BHP target", true,
         [](double b, double q) {
             return std::vector<WellControl>{control(WellControlType::Stw, true, q),
                                             control(WellControlType::Bhp, true, b - 0.2)};
         },
         WellControlType::Stw, 0, true, 1, 1},
        {"injector rate exactly at its maximum", true,
         [](double b, double q) {
             return std::vector<WellControl>{control(WellControlType::Bhp, true, b),
                                             control(WellControlType::Stw, true, q)};
         },
         WellControlType::Stw, 1, false, 0, 0},
        {"injector rate 2e-6 above its maximum in mode 1: the BHP that meets it, below the maximum", true,
         [](double b, double q) {
             return std::vector<WellControl>{control(WellControlType::Bhp, true, b),
                                             control(WellControlType::Stw, true, q / (1.0 + 2e-6))};
         },
         WellControlType::Stw, 1, true, 1, 2},
        {"equal BHP and rate violations: the earlier control wins", false,
         [](double b, double q) {
             // 1 bar below the BHP minimum and the rate 100 % above its maximum: both violations 1.
             return std::vector<WellControl>{control(WellControlType::Mass, true, 2.0 * q),
                                             control(WellControlType::Bhp, false, b + 1e5),
                                             control(WellControlType::Bhf, true, 0.5 * q)};
         },
         WellControlType::Bhf, 0, true, 1, 1},
    };
    for (const EdgeCase& k : cases) {
        const double p = 22e6;
        OneCellWell o(k.injector, p, k.injector ? p + 2e6 : p - 1.5e6);
        Model<2>& m = o.model();
        Well& w = o.well();
        const double b = w.bhp;
        const double q = m.controlledQuantity(w, k.rateType, b);
        ASSERT_GT(q, 0.0) << k.what;
        w.controls = k.controls(b, q);
        w.ctl = 0;
        w.switchCount.clear();
        m.setWellSwitchMode(k.mode);

        EXPECT_EQ(m.switchWellControls(false), k.switched) << k.what;
        EXPECT_EQ(w.ctl, k.control) << k.what;
        const WellControl& now = w.controls[static_cast<std::size_t>(w.ctl)];
        if (k.bhpRule == 0) {
            EXPECT_EQ(w.bhp, b) << k.what;
        } else if (k.bhpRule == 1) {
            EXPECT_EQ(w.bhp, now.target) << k.what;
        } else {
            EXPECT_NE(w.bhp, b) << k.what;
            if (k.injector) {
                EXPECT_LT(w.bhp, b) << k.what << ": less injection needs a lower BHP";
            } else {
                EXPECT_GT(w.bhp, b) << k.what << ": less production needs a higher BHP";
            }
            EXPECT_TRUE(near(m.controlledQuantity(w, now.type, w.bhp), now.target, 1e-8)) << k.what;
        }
        EXPECT_EQ(w.switches, k.switched ? 1 : 0) << k.what;
    }
}

}  // namespace well_inflow_test
}  // namespace zan
