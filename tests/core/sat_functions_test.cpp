// Saturation functions of a table set: unscaled evaluation with the three oil models, *KRTEMP end points,
// the miscible blend, and derivatives against central differences.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <random>
#include <vector>

#include "core/fd_check.hpp"
#include "core/sat_functions_impl.hpp"
#include "support/same_bits.hpp"

namespace zan {
namespace {

// Swcon 0.2, Swcrit 0.2, Sorw 0.2, krocw 0.8; Sgcon 0, Sgcrit 0, krog vanishes at Sg 0.6.
SatTable smallSet(bool gas, OilModel oilModel) {
    SatTable t;
    t.setSwt({0.2, 0.5, 0.8}, {0, 0.2, 0.5}, {0.8, 0.3, 0}, {2e4, 1e4, 0});
    if (gas) t.setSgt({0.0, 0.3, 0.6}, {0, 0.2, 0.6}, {0.8, 0.2, 0}, {0, 1e3, 3e3});
    t.oilModel = oilModel;
    return t;
}

struct Rf {
    AD<2> krw, kro, krg, pcow, pcog;
};

Rf unscaled(const SatTable& t, double sw, double sg) {
    Rf r;
    t.relPerm(AD<2>(sw, 0), AD<2>(sg, 1), r.krw, r.kro, r.krg, r.pcow, r.pcog);
    return r;
}

TEST(SatFunc, TwoPhaseCurvesAtHandComputedPoint) {
    const Rf r = unscaled(smallSet(true, OilModel::Stone2), 0.35, 0.15);
    EXPECT_NEAR(r.krw.value, 0.1, 1e-14);
    EXPECT_NEAR(r.krw.d[0], 0.2 / 0.3, 1e-12);
    EXPECT_EQ(r.krw.d[1], 0.0);
    EXPECT_NEAR(r.pcow.value, 1.5e4, 1e-9);
    EXPECT_NEAR(r.pcow.d[0], -1e4 / 0.3, 1e-8);
    EXPECT_NEAR(r.krg.value, 0.1, 1e-14);
    EXPECT_NEAR(r.krg.d[1], 0.2 / 0.3, 1e-12);
    EXPECT_EQ(r.krg.d[0], 0.0);
    EXPECT_NEAR(r.pcog.value, 500.0, 1e-10);
}

TEST(Stone, OilModelsAtHandComputedPoint) {
    struct Case {
        const char* name;
        OilModel model;
        double sw, sg, kro;
    };
    // At Sw 0.35, Sg 0.15: krw 0.1, krow 0.55, krg 0.1, krog 0.5; krow(0.5) 0.3, krog(0.3) 0.2.
    const std::vector<Case> cases = {
        {"STONE2", OilModel::Stone2, 0.35, 0.15,
         0.8 * ((0.55 / 0.8 + 0.1) * (0.5 / 0.8 + 0.1) - 0.2)},                                  // 0.29675
        {"STONE1", OilModel::Stone1, 0.35, 0.15, 0.625 / (0.8125 * 0.8125) * 0.55 * 0.5 / 0.8},  // 0.325444
        {"ECLDEFAULT", OilModel::EclDefault, 0.35, 0.15, (0.15 * 0.3 + 0.15 * 0.2) / 0.3},       // 0.25
        {"unknown model behaves as STONE2", static_cast<OilModel>(7), 0.35, 0.15, 0.29675},
        {"STONE2 below zero is cut", OilModel::Stone2, 0.75, 0.2, 0.0},
        {"STONE1 at connate water uses F = 1", OilModel::Stone1, 0.2, 0.3, 0.8 * 0.2 / 0.8},
        {"ECLDEFAULT at d = 0 is the mean", OilModel::EclDefault, 0.2, 0.0, 0.8},
        {"ECLDEFAULT at d = 5e-6 is the mean", OilModel::EclDefault, 0.2 + 2e-6, 3e-6,
         0.5 * ((0.8 - 5e-6 / 0.6) + (0.8 - 5e-6 * 2.0))},
        {"ECLDEFAULT at d = 7.5e-6 blends half-way", OilModel::EclDefault, 0.2 + 2.5e-6, 5e-6,
         0.5 * ((2.5e-6 * (0.8 - 7.5e-6 / 0.6) + 5e-6 * (0.8 - 7.5e-6 * 2.0)) / 7.5e-6) +
             0.5 * 0.5 * ((0.8 - 7.5e-6 / 0.6) + (0.8 - 7.5e-6 * 2.0))},
    };
    for (const Case& c : cases) {
        const Rf r = unscaled(smallSet(true, c.model), c.sw, c.sg);
        EXPECT_NEAR(r.kro.value, c.kro, 1e-10) << c.name;
        if (c.kro == 0.0) {
            EXPECT_EQ(r.kro.d, (std::array<double, 2>{0.0, 0.0})) << c.name;
        }
    }
}

TEST(SatFunc, WithoutGasCurvesKroIsKrowForEveryModel) {
    for (OilModel model : {OilModel::Stone2, OilModel::EclDefault, OilModel::Stone1}) {
        const Rf r = unscaled(smallSet(false, model), 0.35, 0.15);
        EXPECT_NEAR(r.kro.value, 0.55, 1e-14) << static_cast<int>(model);
        EXPECT_NEAR(r.kro.d[0], -0.5 / 0.3, 1e-12) << static_cast<int>(model);
        EXPECT_EQ(r.krg.value, 0.0);
        EXPECT_EQ(r.pcog.value, 0.0);
        EXPECT_EQ(r.krg.d, (std::array<double, 2>{0.0, 0.0}));
        EXPECT_EQ(r.pcog.d, (std::array<double, 2>{0.0, 0.0}));
    }
}

TEST(Stone, Stone1StaysWithinZeroAndOne) {
    const AD<2> sw(0.3, 0), sg(0.2, 1);
    // krow * krog / krocw far above 1 with F close to 1: clamped to the constant 1.
    const AD<2> high =
        stone1KroAD(AD<2>(0.2 + 1e-9, 0), AD<2>(0.0, 1), AD<2>(0.9, 0), AD<2>(0.9, 1), 0.2, 0.5);
    EXPECT_EQ(high.value, 1.0);
    EXPECT_EQ(high.d, (std::array<double, 2>{0.0, 0.0}));
    // Sw* + Sg* above 1 with each below 1: F < 0, clamped to the constant 0.
    const AD<2> low = stone1KroAD(AD<2>(0.68, 0), AD<2>(0.48, 1), AD<2>(0.1, 0), AD<2>(0.1, 1), 0.2, 0.8);
    EXPECT_EQ(low.value, 0.0);
    EXPECT_EQ(low.d, (std::array<double, 2>{0.0, 0.0}));
    // Sg* >= 1 uses F = 1.
    const AD<2> f1 = stone1KroAD(sw, AD<2>(0.8, 1), AD<2>(0.4), AD<2>(0.5), 0.2, 0.8);
    EXPECT_NEAR(f1.value, 0.4 * 0.5 / 0.8, 1e-15);
}

TEST(SatFunc, KrTempAtTableEndPointsReproducesUnscaled) {
    for (OilModel model : {OilModel::Stone2, OilModel::Stone1}) {
        SatTable t = smallSet(true, model);
        t.krTempT = {300, 400};
        for (std::uint32_t i = 0; i < kSatEndPointCount; ++i) t.krTempEnd[i] = {t.endPoint(i), t.endPoint(i)};
        for (double sw : {0.25, 0.4, 0.6, 0.75}) {
            for (double sg : {0.0, 0.1, 0.3}) {
                const Rf a = unscaled(t, sw, sg);
                Rf b;
                t.relPermKrTemp(AD<2>(350.0), AD<2>(sw, 0), AD<2>(sg, 1), b.krw, b.kro, b.krg, b.pcow,
                                b.pcog);
                EXPECT_NEAR(a.krw.value, b.krw.value, 1e-13);
                EXPECT_NEAR(a.kro.value, b.kro.value, 1e-13)
                    << static_cast<int>(model) << " " << sw << " " << sg;
                EXPECT_NEAR(a.krg.value, b.krg.value, 1e-13);
                EXPECT_NEAR(a.pcow.value, b.pcow.value, 1e-8);
                EXPECT_NEAR(a.pcog.value, b.pcog.value, 1e-9);
                EXPECT_NEAR(a.kro.d[0], b.kro.d[0], 1e-10);
            }
        }
    }
}

TEST(SatFunc, KrTempInterpolatesEndPointsAndHoldsBeyondTheRows) {
    SatTable t = smallSet(false, OilModel::Stone2);
    t.krTempT = {300, 400};
    t.krTempEnd[kEpSwcrit] = {0.2, 0.3};
    struct Case {
        double temp, krw, dkrwdT;
    };
    // At 350 K Swcrit(T) = 0.25: Sw 0.47 maps to 0.2 + 0.22 * 0.6 / 0.55 = 0.44, krw 0.16.
    // Above the last row Swcrit(T) = 0.3: Sw 0.47 maps to 0.2 + 0.17 * 0.6 / 0.5 = 0.404.
    const double slope = (0.2 / 0.3) * 0.001 * (0.6 / 0.55) * (-1.0 + 0.22 / 0.55);
    const std::vector<Case> cases = {
        {250.0, 0.2 * 0.27 / 0.3, 0.0}, {350.0, 0.16, slope}, {450.0, 0.2 * 0.204 / 0.3, 0.0}};
    for (const Case& c : cases) {
        AD<2> krw, kro, krg, pcow, pcog;
        t.relPermKrTemp(AD<2>(c.temp, 1), AD<2>(0.47, 0), AD<2>(0.0), krw, kro, krg, pcow, pcog);
        EXPECT_NEAR(krw.value, c.krw, 1e-12) << c.temp;
        EXPECT_NEAR(krw.d[1], c.dkrwdT, 1e-12) << c.temp;
    }
}

TEST(SatFunc, MiscibleBlend) {
    const SatTable im = smallSet(false, OilModel::Stone2);
    SatTable mis;
    mis.setSwt({0.0, 1.0}, {0.0, 1.0}, {1.0, 0.0}, {});
    struct Case {
        double w, sw, krw, krow;
    };
    const std::vector<Case> cases = {
        {0.0, 0.35, 0.1, 0.55},   // the immiscible curves
        {1.0, 0.35, 0.35, 0.65},  // the miscible curves at their own end points
        {0.5, 0.5, 0.5 * 0.2 + 0.5 * 0.5, 0.5 * 0.3 + 0.5 * 0.5},
    };
    for (const Case& c : cases) {
        AD<2> krw, krow;
        im.interpolateMiscible(mis, AD<2>(c.w, 1), AD<2>(c.sw, 0), krw, krow);
        EXPECT_NEAR(krw.value, c.krw, 1e-14) << c.w;
        EXPECT_NEAR(krow.value, c.krow, 1e-14) << c.w;
    }
}

// Kernel inputs built from the M variables so that every input moves with several slots.
template <int M>
struct Inputs {
    AD<M> sw, sg, t, w;
};
template <int M>
Inputs<M> inputsOf(const std::array<AD<M>, M>& v) {
    Inputs<M> in{v[0], v[M > 1 ? 1 : 0] * (M > 1 ? 1.0 : 0.5), AD<M>(350.0), AD<M>(0.4)};
    if constexpr (M > 2) {
        in.t = 300.0 + 100.0 * v[2];
        in.w = v[2];
        in.sw = in.sw + 0.01 * v[M - 1];
    }
    return in;
}

template <int M>
void checkKernelFamily(std::mt19937& rng) {
    SatTable krTemp = smallSet(true, OilModel::Stone2);
    krTemp.krTempT = {300, 350, 400};
    krTemp.krTempEnd[kEpSwcrit] = {0.2, 0.24, 0.3};
    krTemp.krTempEnd[kEpSwcon] = {0.2, 0.18, 0.15};
    krTemp.krTempEnd[kEpKrocw] = {0.8, 0.75, 0.7};
    krTemp.krTempEnd[kEpSgcrit] = {0.0, 0.05, 0.1};
    krTemp.krTempEnd[kEpPcgend] = {3e3, 2.5e3, 2e3};
    SatTable miscible;
    miscible.setSwt({0.0, 0.5, 1.0}, {0.0, 0.4, 1.0}, {1.0, 0.3, 0.0}, {});
    struct Kernel {
        const char* name;
        std::array<AD<M>, 5> (*eval)(const Inputs<M>&, const SatTable&, const SatTable&);
    };
    const std::vector<Kernel> kernels = {
        {"relPerm",
         [](const Inputs<M>& in, const SatTable& t, const SatTable&) {
             std::array<AD<M>, 5> o;
             t.relPerm(in.sw, in.sg, o[0], o[1], o[2], o[3], o[4]);
             return o;
         }},
        {"relPermKrTemp",
         [](const Inputs<M>& in, const SatTable& t, const SatTable&) {
             std::array<AD<M>, 5> o;
             t.relPermKrTemp(in.t, in.sw, in.sg, o[0], o[1], o[2], o[3], o[4]);
             return o;
         }},
        {"interpolateMiscible",
         [](const Inputs<M>& in, const SatTable& t, const SatTable& mis) {
             std::array<AD<M>, 5> o{};
             t.interpolateMiscible(mis, in.w, in.sw, o[0], o[1]);
             return o;
         }},
        {"stone1KroAD",
         [](const Inputs<M>& in, const SatTable& t, const SatTable&) {
             std::array<AD<M>, 5> o{};
             o[0] = stone1KroAD(in.sw, in.sg, t.krow.eval(in.sw), t.krog.eval(in.sg), 0.2, 0.8);
             return o;
         }},
    };
    std::array<double, M> lo{}, hi{};
    lo.fill(0.25);
    hi.fill(0.7);
    if constexpr (M > 1) {
        lo[1] = 0.02;
        hi[1] = 0.3;
    }
    for (const Kernel& k : kernels) {
        for (OilModel model : {OilModel::Stone2, OilModel::EclDefault, OilModel::Stone1}) {
            krTemp.oilModel = model;
            for (int rep = 0; rep < 20; ++rep) {
                const std::array<double, M> x = fdcheck::randomPoint<M>(rng, lo, hi);
                EXPECT_TRUE(fdcheck::checkDerivatives<M>(
                    [&](const std::array<AD<M>, M>& v) { return k.eval(inputsOf<M>(v), krTemp, miscible); },
                    x))
                    << k.name << " model " << static_cast<int>(model) << " M " << M;
            }
        }
    }
}

// The curves of one saturation share their table search; the results stay those of one search per
// curve, bit for bit, for the three oil models, for columns of one abscissa and of different ones,
// at break points, without gas (Sg a constant 0) and with it, whatever places the searches of the
// cells before left (the sets are gone through forwards, then backwards).
TEST(SatFunc, SharedSearchesGiveTheBitsOfOneSearchPerCurve) {
    // The former evaluation: one Table::eval per curve.
    auto reference = [](const SatTable& t, const AD<3>& sw, const AD<3>& sg, AD<3> out[5]) {
        const AD<3> krw = t.krw.eval(sw), pcow = t.pcow.eval(sw), krow = t.krow.eval(sw);
        AD<3> krg(0.0), pcog(0.0), kro = krow;
        if (t.hasGasTable) {
            krg = t.krg.eval(sg);
            pcog = t.pcog.eval(sg);
            if (t.oilModel == OilModel::Stone1) {
                kro = satfn::stone1(sw, sg, krow, t.krog.eval(sg), AD<3>(t.swConnate), AD<3>(t.krowConnate));
            } else if (t.oilModel == OilModel::EclDefault) {
                kro = satfn::weightedKro(sw, sg, t.swConnate, t.krow.eval(sw + sg),
                                         t.krog.eval(sg + sw - t.swConnate));
            } else {
                kro = satfn::stone2(krow, t.krog.eval(sg), krw, krg, AD<3>(t.krowConnate));
            }
        }
        out[0] = krw, out[1] = kro, out[2] = krg, out[3] = pcow, out[4] = pcog;
    };
    std::vector<SatTable> sets;
    for (const OilModel m : {OilModel::Stone2, OilModel::Stone1, OilModel::EclDefault}) {
        SatTable shared;
        shared.setSwt({0.15, 0.2, 0.35, 0.5, 0.65, 0.8, 0.9}, {0, 0.01, 0.1, 0.2, 0.35, 0.5, 0.7},
                      {0.9, 0.8, 0.55, 0.3, 0.1, 0, 0}, {4e4, 2e4, 1e4, 5e3, 1e3, 0, -1e3});
        shared.setSgt({0.0, 0.05, 0.3, 0.6, 0.85}, {0, 0, 0.2, 0.6, 0.9}, {0.9, 0.7, 0.2, 0, 0},
                      {0, 10, 1e3, 3e3, 4e3});
        shared.oilModel = m;
        sets.push_back(shared);
        // Columns on abscissae of their own, one of them extrapolated.
        SatTable own = shared;
        own.pcow.x = {0.1, 0.3, 0.6, 0.95};
        own.pcow.y = {3e4, 1e4, 2e3, 0};
        own.pcow.extrapolate = 1;
        own.krow.x = {0.15, 0.4, 0.9};
        own.krow.y = {0.9, 0.4, 0};
        own.krog.x = {0.0, 0.5, 0.85};
        own.krog.y = {0.9, 0.1, 0};
        own.pcog.x = {0.02, 0.4};
        own.pcog.y = {5, 2e3};
        sets.push_back(own);
    }
    SatTable noGas;
    noGas.setSwt({0.2, 0.5, 0.8}, {0, 0.2, 0.5}, {0.8, 0.3, 0}, {});
    sets.push_back(noGas);

    std::vector<double> sws = {-0.0, 0.0, 0.1, 0.15, 0.2, 0.27, 0.35, 0.5, 0.65, 0.8, 0.9, 1.0, 1.2};
    std::vector<double> sgs = {0.05, 0.1, 0.3, 0.45, 0.6, 0.85, 0.9, -0.01};
    std::vector<const SatTable*> order;
    for (const SatTable& t : sets) order.push_back(&t);
    for (auto it = sets.rbegin(); it != sets.rend(); ++it) order.push_back(&*it);
    for (const SatTable* set : order) {
        const SatTable& t = *set;
        for (const double w : sws) {
            for (int form = 0; form < 3 + static_cast<int>(sgs.size()); ++form) {
                const AD<3> sw(w, 1);
                // Sg a constant 0, an unknown at 0, or an unknown at one of the listed values.
                const AD<3> sg = form == 0   ? AD<3>(0.0)
                                 : form == 1 ? AD<3>(0.0, 2)
                                 : form == 2 ? AD<3>(-0.0, 2)
                                             : AD<3>(sgs[static_cast<std::size_t>(form - 3)], 2);
                AD<3> want[5], got[5];
                reference(t, sw, sg, want);
                t.relPerm(sw, sg, got[0], got[1], got[2], got[3], got[4]);
                for (int q = 0; q < 5; ++q)
                    EXPECT_TRUE(zan::testing::sameBits(got[q], want[q]))
                        << "model " << static_cast<int>(t.oilModel) << " sw " << w << " sg " << sg.value
                        << " form " << form << " quantity " << q;
                // A cell's own starting places, whatever they hold, give the same bits.
                for (const std::int32_t guess : {-2, -1, 0, 1, 3, 5, 6, 7, 1000}) {
                    SatPlaces places{guess, guess, guess};
                    t.relPerm(sw, sg, got[0], got[1], got[2], got[3], got[4], places);
                    for (int q = 0; q < 5; ++q)
                        EXPECT_TRUE(zan::testing::sameBits(got[q], want[q]))
                            << "guess " << guess << " sw " << w << " form " << form << " quantity " << q;
                }
            }
        }
    }
}

TEST(SatFunc, DerivativesMatchCentralDifferences) {
    std::mt19937 rng(20240611);
    checkKernelFamily<1>(rng);
    checkKernelFamily<3>(rng);
    checkKernelFamily<6>(rng);
}

}  // namespace
}  // namespace zan
