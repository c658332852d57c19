// The native deck reader on a deck that is mostly numbers: the SPE1 deck on 10 x N/50 x 5 blocks
// with its porosity written as N numbers, all on one line or one per line, read whole (tokens,
// sections and the end-of-deck checks). Run one case at a time under /usr/bin/time -v for the peak
// memory (maximum resident set) that the case adds, e.g.
//     /usr/bin/time -v build/bin/bench_deck_reader --benchmark_filter='ReadDeck/10000000/0/'
// The counter bytes_per_number is the growth of the peak resident set over the read, per number.
#include <sys/resource.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>

#include <benchmark/benchmark.h>

#include "load/case_loader.hpp"

namespace {

std::string spe1Deck() {
    std::ifstream in(std::string(ZAN_SOURCE_FOLDER) + "/examples/spe1/spe1.dat");
    std::stringstream text;
    text << in.rdbuf();
    if (!in) throw std::runtime_error("examples/spe1/spe1.dat not readable");
    return text.str();
}

void replaceOnce(std::string& text, const std::string& from, const std::string& to) {
    const std::size_t at = text.find(from);
    if (at == std::string::npos) throw std::runtime_error("spe1.dat no longer holds " + from);
    text.replace(at, from.size(), to);
}

// The deck with `numbers` porosity values (a multiple of 50), written to a new temporary file.
std::string writeDeck(std::int64_t numbers, bool oneLine) {
    std::string deck = spe1Deck();
    const std::int64_t columns = numbers / 5;
    replaceOnce(deck, "*GRID *CART 10 10 3", "*GRID *CART 10 " + std::to_string(columns / 10) + " 5");
    replaceOnce(deck, "*DTOP 100*8325", "*DTOP " + std::to_string(columns) + "*8325");
    replaceOnce(deck, "*DK *KVAR 20 30 50", "*DK *KVAR 20 30 50 10 10");
    replaceOnce(deck, "*PERMI *KVAR 500 50 200", "*PERMI *KVAR 500 50 200 200 200");
    replaceOnce(deck, "*PERMK *KVAR 500 50 200", "*PERMK *KVAR 500 50 200 200 200");
    std::string values = "*POR *ALL\n";
    values.reserve(static_cast<std::size_t>(numbers) * 7 + 16);
    char number[16];
    for (std::int64_t i = 0; i < numbers; ++i) {
        std::snprintf(number, sizeof number, "%.4f", 0.1 + static_cast<double>(i % 2000) / 10000.0);
        values += number;
        values += oneLine ? ' ' : '\n';
    }
    values += '\n';
    replaceOnce(deck, "*POR *CON 0.3\n", values);
    char path[] = "/tmp/zan_bench_deckXXXXXX";
    const int fd = mkstemp(path);
    if (fd < 0) throw std::runtime_error("mkstemp failed");
    close(fd);
    std::ofstream out(path);
    out << deck;
    out.close();
    if (!out) throw std::runtime_error("cannot write the bench deck");
    return path;
}

long peakKiB() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

// Arguments: the number of porosity values and 1 for one line, 0 for one value per line.
void ReadDeck(benchmark::State& state) {
    const std::int64_t numbers = state.range(0);
    const std::string path = writeDeck(numbers, state.range(1) != 0);
    const long before = peakKiB();
    for (auto _ : state) {
        zan::CaseSpec spec = zan::deckread::readDeck(path);
        benchmark::DoNotOptimize(spec);
    }
    std::remove(path.c_str());
    state.counters["bytes_per_number"] =
        static_cast<double>(peakKiB() - before) * 1024.0 / static_cast<double>(numbers);
}
BENCHMARK(ReadDeck)
    ->Args({1000000, 0})
    ->Args({1000000, 1})
    ->Args({10000000, 0})
    ->Args({10000000, 1})
    ->Iterations(1)
    ->Unit(benchmark::kSecond);

}  // namespace
