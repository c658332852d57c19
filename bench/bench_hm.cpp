// The history-match proxy: Gaussian-process fits (two likelihood searches) at 40 and 280 training
// points, and Sobol indices of a proxy mean over 10 parameters with 4096 base samples.
#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "hm/gaussian_process.hpp"
#include "hm/uncertainty.hpp"

namespace {

using zan::hm::GaussianProcess;
using zan::hm::Rng;

// A smooth log10-objective-like surface of d unit coordinates.
double surface(const std::vector<double>& u) {
    double f = 0.0;
    for (std::size_t i = 0; i < u.size(); ++i) f += (1.0 + 0.3 * i) * (u[i] - 0.4) * (u[i] - 0.4);
    return std::log10(1e-3 + f) + 0.2 * std::sin(5 * u[0]);
}

void trainingSet(int n, int d, Rng& rng, std::vector<std::vector<double>>& x, std::vector<double>& y) {
    x.assign(static_cast<std::size_t>(n), std::vector<double>(static_cast<std::size_t>(d)));
    y.clear();
    for (auto& p : x) {
        for (double& c : p) c = rng.uniform();
        y.push_back(surface(p));
    }
}

void BM_GaussianProcessFit(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    Rng data(1);
    std::vector<std::vector<double>> x;
    std::vector<double> y;
    trainingSet(n, 4, data, x, y);
    for (auto _ : state) {
        Rng rng(2);
        GaussianProcess gp;
        gp.fit(x, y, rng);
        benchmark::DoNotOptimize(gp.nll);
    }
    state.SetLabel("4 parameters");
}
BENCHMARK(BM_GaussianProcessFit)->Arg(40)->Arg(280)->Unit(benchmark::kMillisecond);

void BM_SobolOfProxyMean(benchmark::State& state) {
    Rng data(3);
    std::vector<std::vector<double>> x;
    std::vector<double> y;
    trainingSet(60, 10, data, x, y);
    GaussianProcess gp;
    Rng fit(4);
    gp.fit(x, y, fit);
    for (auto _ : state) {
        Rng rng(5);
        const zan::hm::SobolResult r = zan::hm::sobolIndices(
            [&](const std::vector<double>& p) { return gp.predictMean(p); }, 10, 4096, rng);
        benchmark::DoNotOptimize(r.first.data());
    }
    state.SetItemsProcessed(state.iterations() * 4096 * 12);
    state.SetLabel("10 parameters, 4096 samples, 60 training points");
}
BENCHMARK(BM_SobolOfProxyMean)->Unit(benchmark::kMillisecond);

}  // namespace
