// Importing a generated native deck of 100 x 100 x 100 cells whose porosity, three permeabilities,
// initial pressure and water saturation are given cell by cell (*ALL) into the Model Designer's
// model, reproduction check included; reports the time and the process's peak resident memory.
// bench/make-designer-deck.py writes the same deck to a file.

#include <benchmark/benchmark.h>

#include <sys/resource.h>

#include <cstdio>
#include <stdexcept>
#include <string>
#include <vector>

#include "designer/deck_import.hpp"

namespace {

constexpr int kNi = 100, kNj = 100, kNk = 100;

// n cell values cycling through `modulus` steps above `base`, twelve to a line.
std::string cellValues(int n, double base, double step, int modulus) {
    std::string out;
    char buf[64];
    for (int k = 0; k < n; ++k) {
        std::snprintf(buf, sizeof buf, "%.6g", base + step * (k % modulus));
        out += k == 0 ? "  " : k % 12 == 0 ? "\n  " : " ";
        out += buf;
    }
    return out + "\n";
}

std::string benchDeck() {
    const int n = kNi * kNj * kNk;
    std::string d = "** Designer import benchmark\n*TITLE1 'designer import benchmark'\n*INUNIT *METRIC\n";
    d += "*GRID *CART " + std::to_string(kNi) + " " + std::to_string(kNj) + " " + std::to_string(kNk) + "\n";
    d += "*KDIR *DOWN\n*DI *CON 10\n*DJ *CON 10\n*DK *CON 2\n*DEPTH *TOP 1 1 1 1000\n";
    d += "*POR *ALL\n" + cellValues(n, 0.2, 0.001, 97);
    d += "*PERMI *ALL\n" + cellValues(n, 100, 1, 89);
    d += "*PERMJ *ALL\n" + cellValues(n, 100, 1, 83);
    d += "*PERMK *ALL\n" + cellValues(n, 10, 0.5, 79);
    d += "*MODEL *OILWATER\n*PVT *BG\n  50 0 1.02 0.025 1 0.014\n  300 0 1 0.0045 1 0.024\n";
    d += "*DENSITY *OIL 800\n*DENSITY *WATER 1000\n*REFPW 100\n*BWI 1\n*CW 4.5e-05\n*VWI 0.5\n*CVW 0\n";
    d += "*ROCKFLUID\n*RPT 1\n*SWT\n  0.2 0 1 0\n  0.8 0.5 0 0\n*INITIAL\n*USER_INPUT\n";
    d += "*PRES *ALL\n" + cellValues(n, 200, 0.25, 101);
    d += "*SW *ALL\n" + cellValues(n, 0.2, 0.002, 53);
    d += "*NUMERICAL\n*DTMAX 30\n*RUN\n*DATE 2025 1 1\n";
    d += "*WELL 'INJ'\n*INJECTOR 'INJ'\n*INCOMP *WATER\n*OPERATE *MAX *STW 100\n*OPERATE *MAX *BHP 300\n";
    d += "*GEOMETRY *K 0.1 0.249 1 0\n*PERF *GEO 'INJ'\n  1 1 1 1\n";
    d += "*WELL 'PROD'\n*PRODUCER 'PROD'\n*OPERATE *MIN *BHP 50\n";
    d += "*GEOMETRY *K 0.1 0.249 1 0\n*PERF *GEO 'PROD'\n  " + std::to_string(kNi) + " " +
         std::to_string(kNj) + " 1 1\n*TIME 365\n*STOP\n";
    return d;
}

void BM_ImportDesignerDeck(benchmark::State& state) {
    std::string text = benchDeck();
    std::string note;
    for (auto _ : state) {
        studio::BuilderModel model;
        std::vector<std::string> notes;
        std::string error;
        if (!studio::importDeck(text, "/tmp/designer_bench.dat", model, notes, error))
            throw std::runtime_error(error);
        note = notes.front();
        benchmark::DoNotOptimize(model.grid.por.values.data());
    }
    text.clear();
    text.shrink_to_fit();
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    state.counters["peak_MiB"] = static_cast<double>(usage.ru_maxrss) / 1024.0;
    state.SetLabel(note.substr(0, note.find(';')));
}
BENCHMARK(BM_ImportDesignerDeck)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
