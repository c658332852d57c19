// Rock-fluid evaluation per cell at N = 3: unscaled, *KRTEMP, end-point-scaled and hysteresis forms.
#include <benchmark/benchmark.h>

#include <vector>

#include "core/hysteresis_impl.hpp"
#include "core/rock_fluid_impl.hpp"

namespace {

using zan::AD;
constexpr int kN = 3;
constexpr int kCells = 1024;

zan::SatTable benchTable(zan::OilModel oilModel) {
    zan::SatTable t;
    std::vector<double> sw, krw, krow, pcow, sg, krg, krog, pcog;
    for (int i = 0; i <= 20; ++i) {
        const double s = 0.2 + 0.6 * i / 20.0, n = (s - 0.2) / 0.6;
        sw.push_back(s);
        krw.push_back(0.5 * n * n);
        krow.push_back(0.8 * (1 - n) * (1 - n));
        pcow.push_back(2e4 * (1 - n));
        const double g = 0.6 * i / 20.0, m = g / 0.6;
        sg.push_back(g);
        krg.push_back(0.6 * m * m);
        krog.push_back(0.8 * (1 - m) * (1 - m));
        pcog.push_back(3e3 * m);
    }
    t.setSwt(sw, krw, krow, pcow);
    t.setSgt(sg, krg, krog, pcog);
    t.oilModel = oilModel;
    return t;
}

// Per-cell saturations with derivatives in slots 0 (Sw) and 1 (Sg).
struct States {
    std::vector<AD<kN>> sw, sg;
    States() {
        for (int c = 0; c < kCells; ++c) {
            sw.emplace_back(0.25 + 0.5 * ((c * 37) % kCells) / kCells, 0);
            sg.emplace_back(0.02 + 0.3 * ((c * 53) % kCells) / kCells, 1);
        }
    }
};

template <class F>
void runCells(benchmark::State& state, F&& eval) {
    const States s;
    AD<kN> out[5];
    for (auto _ : state) {
        for (int c = 0; c < kCells; ++c) {
            eval(s.sw[c], s.sg[c], out);
            benchmark::DoNotOptimize(out);
        }
    }
    state.SetItemsProcessed(state.iterations() * kCells);
    state.counters["ns/cell"] = benchmark::Counter(static_cast<double>(state.iterations() * kCells),
                                                   benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void BM_Unscaled(benchmark::State& state) {
    const zan::SatTable t = benchTable(static_cast<zan::OilModel>(state.range(0)));
    runCells(state, [&](const AD<kN>& sw, const AD<kN>& sg, AD<kN>* o) {
        t.relPerm(sw, sg, o[0], o[1], o[2], o[3], o[4]);
    });
}
BENCHMARK(BM_Unscaled)->Arg(0)->Arg(1)->Arg(2);

void BM_KrTemp(benchmark::State& state) {
    zan::SatTable t = benchTable(zan::OilModel::Stone2);
    t.krTempT = {300, 350, 400};
    t.krTempEnd[zan::kEpSwcrit] = {0.2, 0.22, 0.25};
    t.krTempEnd[zan::kEpKrocw] = {0.8, 0.75, 0.7};
    const AD<kN> temp(340.0, 2);
    runCells(state, [&](const AD<kN>& sw, const AD<kN>& sg, AD<kN>* o) {
        t.relPermKrTemp(temp, sw, sg, o[0], o[1], o[2], o[3], o[4]);
    });
}
BENCHMARK(BM_KrTemp);

void BM_Scaled(benchmark::State& state) {
    const zan::SatTable t = benchTable(static_cast<zan::OilModel>(state.range(0)));
    zan::EndPoints e = zan::EndPoints::ofTable(t);
    e[zan::EndPoints::kSwcr] = 0.25;
    e[zan::EndPoints::kKrw] = 0.6;
    runCells(state, [&](const AD<kN>& sw, const AD<kN>& sg, AD<kN>* o) {
        zan::SatView::relPerm(t, e, sw, sg, o[0], o[1], o[2], o[3], o[4]);
    });
}
BENCHMARK(BM_Scaled)->Arg(0)->Arg(1)->Arg(2);

void BM_Hysteresis(benchmark::State& state) {
    const zan::SatTable t = benchTable(zan::OilModel::Stone2);
    zan::HysteresisOptions opts;
    opts.mode = static_cast<std::int32_t>(state.range(0));
    opts.pcMode = 0;
    zan::HysteresisState h;
    h.drainage = zan::EndPoints::ofTable(t);
    h.imbibition = h.drainage;
    h.imbibition[zan::EndPoints::kSowcr] += 0.1;
    const zan::SatView woD{&t, h.drainage, true}, woI{&t, h.imbibition, true};
    const zan::SatView goD{&t, h.drainage, false}, goI{&t, h.imbibition, false};
    zan::HysteresisState::initPair(h.waterOil, opts, woD, woI);
    zan::HysteresisState::initPair(h.gasOil, opts, goD, goI);
    h.updateReversal(opts, t, t, 0.45, 0.45, 0.1);
    runCells(state, [&](const AD<kN>& sw, const AD<kN>& sg, AD<kN>* o) {
        zan::relPermHysteresis(opts, t, t, h, sw, sg, o[0], o[1], o[2], o[3], o[4]);
    });
}
BENCHMARK(BM_Hysteresis)->Arg(0)->Arg(2)->Arg(4);

}  // namespace
