// Summary line of the geomechanics solver and its results as restart words.
#include <cmath>
#include <cstdio>

#include "geomech/geomech_solver.hpp"

namespace zan {

bool WordCursor::read(std::vector<double>& v, std::size_t n) {
    if (position > words.size() || words.size() - position < n) return false;
    const auto first = words.begin() + static_cast<std::ptrdiff_t>(position);
    v.assign(first, first + static_cast<std::ptrdiff_t>(n));
    position += n;
    return true;
}

}  // namespace zan

namespace zan::geomech {
namespace {

// A stored count: finite, integral and no larger than the words left, else refused.
bool readCount(WordCursor& cursor, std::size_t& count) {
    if (cursor.position >= cursor.words.size()) return false;
    const double w = cursor.words[cursor.position];
    const double left = static_cast<double>(cursor.words.size() - cursor.position - 1);
    if (!std::isfinite(w) || w < 0.0 || w != std::floor(w) || w > left) return false;
    count = static_cast<std::size_t>(w);
    ++cursor.position;
    return true;
}

template <std::size_t N>
bool readRows(WordCursor& cursor, std::vector<std::array<double, N>>& rows) {
    std::vector<double> flat;
    if (!cursor.read(flat, N * rows.size())) return false;
    for (std::size_t r = 0; r < rows.size(); ++r)
        for (std::size_t k = 0; k < N; ++k) rows[r][k] = flat[N * r + k];
    return true;
}

}  // namespace

std::string GeomechSolver::summary() const {
    char text[256];
    std::snprintf(text, sizeof text, "geomechanics: %d nodes, %d elements (%d reservoir cells), %s solver",
                  static_cast<int>(nodes.size()), static_cast<int>(elements.size()),
                  static_cast<int>(volumetricStrain.size()),
                  iterative ? "CG + incomplete Cholesky" : "sparse LDLT");
    return text;
}

std::vector<double> GeomechSolver::packState() const {
    std::vector<double> words;
    words.reserve(5 + displacement.size() + lastPressureChange.size() + 11 * volumetricStrain.size());
    words.push_back(static_cast<double>(displacement.size()));
    words.insert(words.end(), displacement.begin(), displacement.end());
    words.push_back(static_cast<double>(volumetricStrain.size()));
    words.insert(words.end(), volumetricStrain.begin(), volumetricStrain.end());
    words.push_back(static_cast<double>(lastPressureChange.size()));
    words.insert(words.end(), lastPressureChange.begin(), lastPressureChange.end());
    for (const auto& d : cellDisplacement) words.insert(words.end(), d.begin(), d.end());
    for (const auto& s : cellStress) words.insert(words.end(), s.begin(), s.end());
    words.insert(words.end(), failureIndex.begin(), failureIndex.end());
    words.push_back(surfaceSubsidence);
    words.push_back(reservoirSubsidence);
    return words;
}

bool GeomechSolver::restoreState(const std::vector<double>& words) {
    WordCursor cursor{words, 0};
    std::size_t nd = 0;
    if (!readCount(cursor, nd) || nd != displacement.size() || !cursor.read(displacement, nd)) return false;
    std::size_t nc = 0;
    if (!readCount(cursor, nc) || nc != volumetricStrain.size() || !cursor.read(volumetricStrain, nc))
        return false;
    std::size_t np = 0;
    if (!readCount(cursor, np) || !cursor.read(lastPressureChange, np)) return false;
    if (!readRows(cursor, cellDisplacement) || !readRows(cursor, cellStress) ||
        !cursor.read(failureIndex, failureIndex.size()))
        return false;
    if (words.size() - cursor.position != 2) return false;
    surfaceSubsidence = words[cursor.position];
    reservoirSubsidence = words[cursor.position + 1];
    return true;
}

}  // namespace zan::geomech
