// zangeo compare: an imported model against the EGRID/INIT pair an ECLIPSE or OPM Flow run wrote for
// it (activity, pore volumes, neighbour and non-neighbour transmissibilities), and the match
// statistics that diff uses as well.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "geo/ecl_binary.hpp"
#include "grid/geo_model_grid.hpp"
#include "tools/geo_command.hpp"
#include "tools/geo_pairs.hpp"
#include "tools/text_file.hpp"

namespace zan::geo {

void MatchStats::add(double ours, double ref, double threshold) {
    const double d = std::abs(ours - ref);
    if (ours > threshold && ref > threshold) {
        ++matched;
        relErrors.push_back(d / std::max(ours, ref));
    } else if (ours > threshold) {
        ++onlyOurs;
    } else if (ref > threshold) {
        ++onlyRef;
    }
    sumAbsDiff += d;
    sumAbsRef += std::abs(ref);
}

void MatchStats::print(const std::string& name) {
    std::sort(relErrors.begin(), relErrors.end());
    const std::size_t n = relErrors.size();
    double p50 = 0.0, p90 = 0.0, p99 = 0.0, max = 0.0, share = 0.0;
    if (n > 0) {
        const auto at = [&](double p) {
            const auto position = static_cast<std::size_t>(double(n - 1) * p);
            return relErrors[std::min(position, n - 1)];
        };
        p50 = at(0.5);
        p90 = at(0.9);
        p99 = at(0.99);
        max = relErrors.back();
        const auto within =
            std::count_if(relErrors.begin(), relErrors.end(), [](double e) { return e <= 0.01; });
        share = 100.0 * double(within) / double(n);
    }
    const double ratio = sumAbsRef > 0.0 ? sumAbsDiff / sumAbsRef : 0.0;
    std::printf(
        "%-6s matched %7d  only-ref %5d  only-ours %5d | rel.err p50 %.2e p90 %.2e p99 %.2e max %.2e | "
        "<=1%%: %5.1f%% | sum|d|/sum(ref) %.3e\n",
        name.c_str(), matched, onlyRef, onlyOurs, p50, p90, p99, max, share, ratio);
}

std::string cellLabel(std::int64_t global, std::int32_t ni, std::int32_t nj) {
    char text[64];
    std::snprintf(text, sizeof text, "(%lld,%lld,%lld)", static_cast<long long>(global % ni + 1),
                  static_cast<long long>((global / ni) % nj + 1),
                  static_cast<long long>(global / (std::int64_t(ni) * nj) + 1));
    return text;
}

namespace {

// One difference above 5 %: its relative value and its report text.
using Difference = std::pair<double, std::string>;

std::string fixed(double v) {
    char text[64];
    std::snprintf(text, sizeof text, "%f", v);
    return text;
}

// The label without its parentheses, as CSV fields "i,j,k".
std::string csvCell(std::int64_t g, std::int32_t ni, std::int32_t nj) {
    const std::string label = cellLabel(g, ni, nj);
    return label.substr(1, label.size() - 2);
}

}  // namespace

int compareWithReference(const std::string& modelPath, const std::string& ref, const std::string& csvPath) {
    const GeoModel model = loadGeoModel(modelPath);
    Grid grid;
    std::vector<double> ourPv;
    const GridImportStats stats = buildGridFromModel(model, grid, &ourPv);
    std::fputs(importSummary(model, stats).c_str(), stdout);

    const ReferenceModel r = readReferenceModel(ref);
    if (r.nx != model.ni || r.ny != model.nj || r.nz != model.nk) {
        std::printf("dimension mismatch: model %d x %d x %d, reference %d x %d x %d\n", model.ni, model.nj,
                    model.nk, r.nx, r.ny, r.nz);
        return 2;
    }
    const std::int32_t ni = model.ni, nj = model.nj;
    const std::int64_t nij = std::int64_t(ni) * nj;
    const std::int64_t n = nij * model.nk;
    if (ourPv.size() != std::size_t(n) || !referenceSized(r, std::size_t(n)))
        throw std::runtime_error("reference " + ref + ": array sizes do not match its dimensions");
    const double t = 1.0 / transmissibilityFactor(r.unitSystem);
    const double h = r.unitSystem == "FIELD" ? 6.289810770432105 : r.unitSystem == "LAB" ? 1e6 : 1.0;
    std::printf("\nReference: %s (%s)\n", ref.c_str(), r.unitSystem.c_str());

    const auto oursActive = [&](std::int64_t g) { return grid.globalToActive[g] >= 0; };
    const auto refActive = [&](std::int64_t g) { return r.actnum[g] > 0; };

    // Activity.
    int both = 0, onlyOurs = 0, onlyRef = 0;
    std::vector<std::int64_t> oursExamples, refExamples;
    for (std::int64_t g = 0; g < n; ++g) {
        if (oursActive(g) && refActive(g)) {
            ++both;
        } else if (refActive(g)) {
            ++onlyRef;
            if (refExamples.size() < 8) refExamples.push_back(g);
        } else if (oursActive(g)) {
            ++onlyOurs;
            if (oursExamples.size() < 8) oursExamples.push_back(g);
        }
    }
    std::printf("Active cells: both %d, only ours %d, only reference %d\n", both, onlyOurs, onlyRef);
    if (!oursExamples.empty()) {
        std::printf("  only ours e.g.:");
        for (std::int64_t g : oursExamples)
            std::printf(" %s pv=%.4g", cellLabel(g, ni, nj).c_str(), h * ourPv[g]);
        std::printf("\n");
    }
    if (!refExamples.empty()) {
        std::printf("  only ref  e.g.:");
        for (std::int64_t g : refExamples)
            std::printf(" %s pv=%.4g/%.4g", cellLabel(g, ni, nj).c_str(), h * ourPv[g], h * r.porv[g]);
        std::printf("\n");
    }

    // Pore volume: each model's total over its own active cells, so that cells active on one side
    // only show in the difference, then cell by cell over the cells active in both.
    double totalOurs = 0.0, totalRef = 0.0, vo = 0.0, vr = 0.0;
    MatchStats porv;
    for (std::int64_t g = 0; g < n; ++g) {
        if (oursActive(g)) totalOurs += ourPv[g];
        if (refActive(g)) totalRef += r.porv[g];
        if (!oursActive(g) || !refActive(g)) continue;
        vo += ourPv[g];
        vr += r.porv[g];
        porv.add(ourPv[g], r.porv[g], 0.0);
    }
    const char* pvUnit = r.unitSystem == "FIELD" ? "rb" : r.unitSystem == "LAB" ? "rcm3" : "rm3";
    std::printf(
        "Pore volume: ours %.8g (%d active cells), reference %.8g (%d active cells) (%s), difference "
        "%.3e relative\n",
        h * totalOurs, both + onlyOurs, h * totalRef, both + onlyRef, pvUnit,
        (totalOurs - totalRef) / totalRef);
    std::printf(
        "Pore volume of the %d cells active in both: ours %.8g, reference %.8g, difference %.3e "
        "relative\n",
        both, h * vo, h * vr, (vo - vr) / vr);
    porv.print("PORV");

    // Our connections by direction, the rest by cell pair.
    const NeighbourTrans ours = classifyConnections(grid, ni, nj, model.nk);

    std::optional<tools::OutputFile> csvFile;
    if (!csvPath.empty()) {
        csvFile.emplace(csvPath);
        csvFile->stream() << "kind,i1,j1,k1,i2,j2,k2,ours,reference\n";
    }
    const auto csvLine = [&](const std::string& kind, std::int64_t a, std::int64_t b, double o,
                             const std::string& refText) {
        if (csvFile)
            csvFile->stream() << kind << ',' << csvCell(a, ni, nj) << ',' << csvCell(b, ni, nj) << ',' << o
                              << ',' << refText << '\n';
    };
    const auto number = [](double v) {
        std::ostringstream s;
        s << v;
        return s.str();
    };

    const double presence = 1e-6 / t;
    std::vector<Difference> differences;
    const std::vector<double>* refArrays[3] = {&r.tranX, &r.tranY, &r.tranZ};
    const char* names[3] = {"TRANX", "TRANY", "TRANZ"};
    for (int d = 0; d < 3; ++d) {
        MatchStats stats;
        for (std::int64_t g = 0; g < n; ++g) {
            if (!oursActive(g) || !refActive(g)) continue;
            std::int64_t a = -1;
            if (d == 0 && (g % ni) + 1 < ni) a = g + 1;
            if (d == 1 && ((g / ni) % nj) + 1 < nj) a = g + ni;
            if (d == 2)
                for (std::int64_t below = g + nij; below < n && a < 0; below += nij)
                    if (refActive(below)) a = below;
            if (a < 0) continue;
            const double o = ours.along[d][g];
            const double rv = (*refArrays[d])[g];
            stats.add(o, rv, presence);
            csvLine(names[d], g, a, o * t, number(rv * t));
            const double rel = std::abs(o - rv) / std::max({presence, o, rv});
            if (rel > 0.05)
                differences.emplace_back(rel, std::string(names[d]) + " " + cellLabel(g, ni, nj) + " ours " +
                                                  fixed(o * t) + " ref " + fixed(rv * t));
        }
        stats.print(names[d]);
    }

    // Non-neighbour connections.
    PairTrans refPairs;
    for (std::size_t p = 0; p < r.nnc1.size(); ++p) refPairs[pairKey(r.nnc1[p], r.nnc2[p])] += r.tranNnc[p];
    MatchStats nnc;
    int refVertical = 0, oursVertical = 0;
    const auto label2 = [&](std::uint64_t key) {
        return cellLabel(keyFirst(key), ni, nj) + "-" + cellLabel(keySecond(key), ni, nj);
    };
    for (const auto& [key, rv] : refPairs) {
        const auto it = ours.pairs.find(key);
        const double o = it == ours.pairs.end() ? 0.0 : it->second;
        nnc.add(o, rv, presence);
        if ((keySecond(key) - keyFirst(key)) % nij == 0) ++refVertical;
        csvLine("NNC", keyFirst(key), keySecond(key), o * t, number(rv * t));
        const double rel = std::abs(o - rv) / std::max({presence, o, rv});
        if (rel > 0.05)
            differences.emplace_back(
                rel, "NNC " + label2(key) + " ours " + fixed(o * t) + " ref " + fixed(rv * t));
    }
    for (const auto& [key, o] : ours.pairs) {
        if ((keySecond(key) - keyFirst(key)) % nij == 0) ++oursVertical;
        if (refPairs.count(key) != 0) continue;
        nnc.add(o, 0.0, presence);
        csvLine("NNC", keyFirst(key), keySecond(key), o * t, "0");
        if (o > presence)
            differences.emplace_back(1.0, "NNC " + label2(key) + " ours " + fixed(o * t) + " ref 0");
    }
    nnc.print("NNC");
    std::printf("NNC lists: reference %zu (vertical/pinch %d), ours %zu (vertical/pinch %d)\n",
                refPairs.size(), refVertical, ours.pairs.size(), oursVertical);
    if (csvFile) csvFile->close();

    if (!differences.empty()) {
        std::sort(differences.begin(), differences.end(),
                  [](const Difference& a, const Difference& b) { return a.first > b.first; });
        std::printf("Largest differences (%zu connections > 5%%):\n", differences.size());
        for (std::size_t e = 0; e < differences.size() && e < 15; ++e)
            std::printf("  %6.1f%%  %s\n", 100.0 * differences[e].first, differences[e].second.c_str());
    }
    std::printf("(transmissibilities in %s)\n", r.unitSystem == "FIELD"    ? "cP rb/day/psi"
                                                : r.unitSystem == "METRIC" ? "cP rm3/day/bar"
                                                                           : "reference units");
    return 0;
}

}  // namespace zan::geo
