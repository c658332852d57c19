// End-of-deck checks on values no reservoir has: negative permeability, porosity, cell sizes or
// pressures. Each failure is located at the keyword that gave the value.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/platform.hpp"
#include "core/team_arrays.hpp"
#include "core/thread_range.hpp"
#include "deck/reader.hpp"
#include "deck/value_ranges.hpp"

namespace zan::deckread {

namespace {

// Grid arrays that must not be negative, with the factor that took them from deck units to SI.
struct NonNegativeArray {
    const char* name;
    double UnitSystem::*factor;  // null: no unit
    bool ranged;                 // checked against its row of the value ranges too
};

constexpr NonNegativeArray kGridArrays[] = {
    {"POR", nullptr, true},
    {"PERMI", &UnitSystem::permeability, true},
    {"PERMJ", &UnitSystem::permeability, true},
    {"PERMK", &UnitSystem::permeability, true},
    {"DI", &UnitSystem::length, true},
    {"DJ", &UnitSystem::length, true},
    {"DK", &UnitSystem::length, true},
};

constexpr const char* kContinuumSuffixes[] = {"", "#M", "#F"};

// "(i, j, k)", 1-based, of cell `index` of an array of one continuum; `layersReversed` when the
// array is held in internal layer order and the deck numbers layers upwards.
std::string cellText(const GridSpec& g, std::size_t index, bool layersReversed) {
    const std::size_t ni = static_cast<std::size_t>(g.ni);
    const std::size_t nj = static_cast<std::size_t>(g.nj);
    const std::size_t nk = static_cast<std::size_t>(g.nk);
    if (ni == 0 || nj == 0 || nk == 0) return "(cell " + std::to_string(index + 1) + ")";
    const std::size_t cells = ni * nj * nk;
    std::size_t c = index % cells;
    const std::size_t i = c % ni;
    c /= ni;
    const std::size_t j = c % nj;
    std::size_t k = c / nj;
    if (layersReversed) k = nk - 1 - k;
    return "(" + std::to_string(i + 1) + ", " + std::to_string(j + 1) + ", " + std::to_string(k + 1) + ")";
}

// The index of the first value v of `values` for which bad(v) holds, else values.size(); long arrays
// are searched on the team, each chunk for its own first.
template <class Bad>
std::size_t firstWhere(const std::vector<double>& values, Bad bad) {
    const int chunks = teamChunks(values.size());
    std::vector<std::size_t> first(static_cast<std::size_t>(chunks), values.size());
    forEachChunk(values.size(), chunks, [&](int chunk, std::size_t begin, std::size_t end) {
        for (std::size_t n = begin; n < end; ++n)
            if (bad(values[n])) {
                first[static_cast<std::size_t>(chunk)] = n;
                return;
            }
    });
    return *std::min_element(first.begin(), first.end());
}

// The first negative value of `values` fails as "*NAME must not be negative: v in cell (i, j, k)",
// v in deck units, located at the token `at`.
void requireNonNegative(Reader& r, const std::string& key, const std::vector<double>& values, double factor,
                        bool layersReversed, std::uint64_t at) {
    for (std::size_t n = firstWhere(values, [](double v) { return v < 0.0; }); n < values.size(); ++n) {
        if (!(values[n] < 0.0)) continue;
        const std::string name = key.substr(0, key.find('#'));
        r.failAtKeyword(at, "*" + name +
                                " must not be negative: " + platform::formatDouble(values[n] / factor, "%g") +
                                " in cell " + cellText(r.caseSpec.grid, n, layersReversed));
    }
}

// The first value of `values` outside the row of `keyword` fails with its cell, located at `at`.
void requireInRange(Reader& r, std::string_view keyword, const std::vector<double>& values, double factor,
                    std::uint64_t at) {
    const ValueRange& row = valueRange(keyword);
    const std::size_t first = firstWhere(values, [&row](double v) { return !withinRange(row, v); });
    for (std::size_t n = first; n < values.size(); ++n) {
        if (withinRange(row, values[n])) continue;
        r.failAtKeyword(at,
                        "*" + std::string(keyword) + ": " +
                            outOfRangeMessage(row,
                                              "value " + platform::formatDouble(values[n] / factor, "%g") +
                                                  " in cell " + cellText(r.caseSpec.grid, n, false),
                                              factor));
    }
}

// Where the keyword that gave the array `key` stands; the last token when it is not known.
std::uint64_t arrayToken(const Reader& r, const std::string& key) {
    const auto it = r.arrayKeywordTokens.find(key);
    return it == r.arrayKeywordTokens.end() ? r.tokens.size() : it->second;
}

}  // namespace

void Reader::checkDeckValues() {
    for (const NonNegativeArray& array : kGridArrays) {
        for (const char* suffix : kContinuumSuffixes) {
            const std::string key = std::string(array.name) + suffix;
            const auto it = cellArrays.find(key);
            if (it == cellArrays.end()) continue;
            const double factor = array.factor == nullptr ? 1.0 : units.*array.factor;
            requireNonNegative(*this, key, it->second, factor, false, arrayToken(*this, key));
            if (array.ranged) requireInRange(*this, array.name, it->second, factor, arrayToken(*this, key));
        }
    }
    for (const char* suffix : kContinuumSuffixes) {
        const std::string key = std::string("THCONR") + suffix;
        const auto it = cellArrays.find(key);
        if (it != cellArrays.end())
            requireInRange(*this, "THCONR", it->second, thermalConductivityFactor(units),
                           arrayToken(*this, key));
    }

    // The elastic arrays of the geomechanics section: a modulus of 0 or 1e-300 leaves the stiffness
    // singular, a ratio outside (-1, 0.5) has no element.
    for (const char* name : {"GMELASTMOD", "GMPOISSON", "GMBIOT"}) {
        const auto it = cellArrays.find(name);
        if (it != cellArrays.end())
            requireInRange(*this, name, it->second,
                           std::string_view(name) == "GMELASTMOD" ? units.pressure : 1.0,
                           arrayToken(*this, name));
    }

    // Initial pressures are held in internal layer order.
    const bool reversed = caseSpec.grid.kdirUp;
    if (!caseSpec.init.pressure.empty())
        requireNonNegative(*this, "PRES", caseSpec.init.pressure, units.pressure, reversed,
                           arrayToken(*this, "PRES"));
    for (const char* suffix : kContinuumSuffixes) {
        const std::string key = std::string("PRES") + suffix;
        const auto it = initialArrays.find(key);
        if (it != initialArrays.end())
            requireNonNegative(*this, key, it->second, units.pressure, reversed, arrayToken(*this, key));
    }

    for (const auto& [region, at] : initialScratch.refPressureTokens) {
        const InitSpec& init =
            region == 0 ? caseSpec.init : caseSpec.init.regions.at(static_cast<std::size_t>(region) - 1);
        if (init.refPressure < 0.0)
            failAtKeyword(at, "*REFPRES must not be negative, found " + tokens.at(at + 1).raw);
    }
}

}  // namespace zan::deckread
