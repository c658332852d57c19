// zangeo diff: whether two static models describe the same reservoir model (geometry corner by
// corner, activity, rock arrays, the built grids and, on request, every transmissibility).
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <set>
#include <string>
#include <unordered_set>
#include <utility>
#include <vector>

#include "geo/ecl_binary.hpp"
#include "grid/geo_model_grid.hpp"
#include "tools/geo_command.hpp"
#include "tools/geo_pairs.hpp"

namespace zan::geo {

namespace {

// Whether a cell is active by the model's ACTNUM (every cell when it has none).
bool activeIn(const std::vector<std::int32_t>* actnum, std::size_t g) {
    return actnum == nullptr || g >= actnum->size() || (*actnum)[g] != 0;
}

bool decidesVerdict(const std::string& name) {
    return name == "PORO" || name.rfind("PERM", 0) == 0 || name == "NTG";
}

// Relative pore-volume difference of the two grids up to which they count as the same, as for the
// rock arrays.
constexpr double kSameTolerance = 1e-6;

// Whether a verdict array that only one model has means what the other model's absence means: NTG
// absent is 1 everywhere; porosity and permeability have no such value.
bool holdsAbsentValue(const std::string& name, const std::vector<double>& values,
                      const std::vector<std::int32_t>* actnum) {
    if (name != "NTG") return false;
    for (std::size_t g = 0; g < values.size(); ++g)
        if (activeIn(actnum, g) && !(std::abs(values[g] - 1.0) < kSameTolerance)) return false;
    return true;
}

// The transmissibility comparison; true when it finds no difference that matters.
bool sameTransmissibilities(const Grid& ga, const Grid& gb) {
    PairTrans sumB;
    for (const CellConnection& c : gb.connections)
        if (c.kind != ConnectionKind::MatrixFracture)
            sumB[pairKey(gb.activeCells[c.cell1], gb.activeCells[c.cell2])] += c.trans;
    const auto activeInGrid = [](const Grid& g, std::int64_t cell) {
        return cell >= 0 && std::size_t(cell) < g.globalToActive.size() && g.globalToActive[cell] >= 0;
    };

    MatchStats stats;
    std::unordered_set<std::uint64_t> met;
    std::vector<double> larger;
    std::vector<std::pair<double, double>> pairs;  // (relative difference, larger transmissibility)
    std::vector<std::pair<double, std::string>> entries;
    int onlyA = 0, onlyB = 0;
    constexpr double kTiny = 1e-20;
    for (const CellConnection& c : ga.connections) {
        if (c.kind == ConnectionKind::MatrixFracture) continue;
        const std::int64_t g1 = ga.activeCells[c.cell1], g2 = ga.activeCells[c.cell2];
        if (!activeInGrid(gb, g1) || !activeInGrid(gb, g2)) continue;
        const std::uint64_t key = pairKey(g1, g2);
        met.insert(key);
        const double ta = c.trans;
        const auto it = sumB.find(key);
        const double tb = it == sumB.end() ? 0.0 : it->second;
        if (it == sumB.end()) {
            if (ta > 0.0) ++onlyA;
            if (ta > kTiny) ++stats.onlyOurs;
        } else if (ta > kTiny && tb > kTiny) {
            ++stats.matched;
            stats.relErrors.push_back(std::abs(ta - tb) / std::max(ta, tb));
        } else if (ta > kTiny) {
            ++stats.onlyOurs;
        } else if (tb > kTiny) {
            ++stats.onlyRef;
        }
        stats.sumAbsDiff += std::abs(ta - tb);
        stats.sumAbsRef += std::abs(tb);
        larger.push_back(std::max(ta, tb));
        const double r = std::abs(ta - tb) / std::max({1e-30, ta, tb});
        pairs.emplace_back(r, std::max(ta, tb));
        if (r > 1e-4) {
            char text[128];
            std::snprintf(text, sizeof text, "%lld-%lld A %.6e B %.6e", static_cast<long long>(g1),
                          static_cast<long long>(g2), ta, tb);
            entries.emplace_back(r, text);
        }
    }
    for (const auto& [key, tb] : sumB) {
        if (met.count(key) != 0 || !activeInGrid(ga, keyFirst(key)) || !activeInGrid(ga, keySecond(key)))
            continue;
        if (tb > 0.0) ++onlyB;
        stats.add(0.0, tb, kTiny);
    }
    std::printf("transmissibilities (cells active in both): ");
    stats.print("T");
    std::printf("  connections only in A %d, only in B %d (T > 0)\n", onlyA, onlyB);
    if (!entries.empty()) {
        std::sort(entries.begin(), entries.end(),
                  [](const auto& a, const auto& b) { return a.first > b.first; });
        for (std::size_t e = 0; e < entries.size() && e < 8; ++e)
            std::printf("    %.2e  %s\n", entries[e].first, entries[e].second.c_str());
    }
    double median = 0.0;
    if (!larger.empty()) {
        const auto middle = larger.begin() + std::ptrdiff_t(larger.size() / 2);
        std::nth_element(larger.begin(), middle, larger.end());
        median = *middle;
    }
    const auto significant = std::count_if(pairs.begin(), pairs.end(), [&](const auto& p) {
        return p.first > 1e-3 && p.second > 1e-3 * median;
    });
    std::printf(
        "  connections above 1e-3 x median T with relative difference > 1e-3: %d; only-A/only-B: %d/%d\n",
        int(significant), onlyA, onlyB);
    return significant == 0 && onlyA == 0 && onlyB == 0;
}

}  // namespace

int diffModels(const std::string& pathA, const std::string& pathB, bool trans) {
    const GeoModel a = loadGeoModel(pathA);
    const GeoModel b = loadGeoModel(pathB);
    std::printf("A: %s\nB: %s\n", pathA.c_str(), pathB.c_str());
    for (const std::string& note : b.notes) std::printf("  B note: %s\n", note.c_str());
    if (a.ni != b.ni || a.nj != b.nj || a.nk != b.nk) {
        std::printf("dimensions differ: %dx%dx%d vs %dx%dx%d\n", a.ni, a.nj, a.nk, b.ni, b.nj, b.nk);
        return 2;
    }

    // Geometry and activity.
    const std::vector<CellCorners> ca = modelCorners(a), cb = modelCorners(b);
    const std::vector<std::int32_t>* actA = a.findIntArray("ACTNUM");
    const std::vector<std::int32_t>* actB = b.findIntArray("ACTNUM");
    const std::size_t cells = std::min(ca.size(), cb.size());
    double allMax = 0.0, activeMax = 0.0;
    int activityDiffers = 0;
    for (std::size_t g = 0; g < cells; ++g) {
        const bool inA = activeIn(actA, g);
        if (inA != activeIn(actB, g)) ++activityDiffers;
        for (int corner = 0; corner < 8; ++corner) {
            const Vec3& p = ca[g][corner];
            const Vec3& q = cb[g][corner];
            const double d = std::sqrt((p[0] - q[0]) * (p[0] - q[0]) + (p[1] - q[1]) * (p[1] - q[1]) +
                                       (p[2] - q[2]) * (p[2] - q[2]));
            if (!std::isfinite(d)) continue;
            allMax = std::max(allMax, d);
            if (inA) activeMax = std::max(activeMax, d);
        }
    }
    std::printf("corner points: max |dA-B| %.3e m (active cells %.3e m); ACTNUM differs in %d cells\n",
                allMax, activeMax, activityDiffers);
    bool same = activityDiffers == 0 && activeMax < 0.001;

    // Real arrays of either model, in name order. A verdict array that only one model has makes
    // them differ: the other model has no such rock.
    std::set<std::string> realNames, intNames;
    for (const auto& entry : a.arrays) realNames.insert(entry.first);
    for (const auto& entry : b.arrays) realNames.insert(entry.first);
    for (const std::string& name : realNames) {
        const std::vector<double>* va = a.findArray(name);
        const std::vector<double>* vb = b.findArray(name);
        if (va == nullptr || vb == nullptr) {
            std::printf("  %-8s only in %s\n", name.c_str(), va != nullptr ? "A" : "B");
            if (decidesVerdict(name) &&
                !holdsAbsentValue(name, va != nullptr ? *va : *vb, va != nullptr ? actA : actB))
                same = false;
            continue;
        }
        double largest = 0.0;
        for (std::size_t g = 0; g < va->size() && g < vb->size(); ++g) {
            if (actA != nullptr && !activeIn(actA, g)) continue;
            const double x = (*va)[g], y = (*vb)[g];
            const double rel = std::abs(x - y) / std::max({1e-300, std::abs(x), std::abs(y)});
            if (std::isfinite(rel)) largest = std::max(largest, rel);
        }
        std::printf("  %-8s max rel diff %.3e\n", name.c_str(), largest);
        if (decidesVerdict(name) && !(largest < kSameTolerance)) same = false;
    }
    // Integer arrays other than ACTNUM: reported only.
    for (const auto& entry : a.intArrays) intNames.insert(entry.first);
    for (const auto& entry : b.intArrays) intNames.insert(entry.first);
    for (const std::string& name : intNames) {
        if (name == "ACTNUM") continue;
        const std::vector<std::int32_t>* va = a.findIntArray(name);
        const std::vector<std::int32_t>* vb = b.findIntArray(name);
        if (va == nullptr || vb == nullptr) {
            std::printf("  %-8s only in %s\n", name.c_str(), va != nullptr ? "A" : "B");
            continue;
        }
        int differ = 0;
        for (std::size_t g = 0; g < std::max(va->size(), vb->size()); ++g)
            if (g >= va->size() || g >= vb->size() || (*va)[g] != (*vb)[g]) ++differ;
        std::printf("  %-8s %d cells differ\n", name.c_str(), differ);
    }

    // Grids.
    Grid ga, gb;
    const GridImportStats sa = buildGridFromModel(a, ga);
    const GridImportStats sb = buildGridFromModel(b, gb);
    std::printf("active cells %d / %d, pore volume %.10g / %.10g m3 (rel %.2e), fault/overlap NNC %d / %d\n",
                sa.active, sb.active, sa.poreVolume, sb.poreVolume,
                (sb.poreVolume - sa.poreVolume) / sa.poreVolume, sa.nncFault, sb.nncFault);
    // Models whose grids hold other cells or other pore volumes do not describe the same reservoir,
    // whatever their arrays say (an EGRID without its INIT has geometry and no pore volume).
    const double poreVolumeDiffers = std::abs(sb.poreVolume - sa.poreVolume) /
                                     std::max({1e-300, std::abs(sa.poreVolume), std::abs(sb.poreVolume)});
    if (sa.active != sb.active || !(poreVolumeDiffers <= kSameTolerance)) same = false;

    if (trans && !sameTransmissibilities(ga, gb)) same = false;
    std::printf("%s\n", !same   ? "MODELS DIFFER"
                        : trans ? "SAME MODEL (geometry, ACTNUM, PORO/PERM/NTG, transmissibilities)"
                                : "SAME MODEL (geometry, ACTNUM, PORO/PERM/NTG)");
    return same ? 0 : 1;
}

}  // namespace zan::geo
