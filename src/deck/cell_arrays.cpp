// Cell arrays of the deck: the layout specifiers *CON, *IVAR, *JVAR, *KVAR, *ALL, *IJK and
// *EQUALSI, the *MOD edits that may follow them, and the layer reordering of *KDIR *UP decks.
#include <algorithm>
#include <cstddef>
#include <stdexcept>
#include <string>
#include <vector>

#include "core/team_arrays.hpp"
#include "core/thread_range.hpp"
#include "deck/reader.hpp"

namespace zan::deckread {

namespace {

// A box of cells, 1-based inclusive ranges.
struct Box {
    std::int32_t i1 = 0, i2 = 0, j1 = 0, j2 = 0, k1 = 0, k2 = 0;

    std::size_t cellCount() const {
        return static_cast<std::size_t>(i2 - i1 + 1) * static_cast<std::size_t>(j2 - j1 + 1) *
               static_cast<std::size_t>(k2 - k1 + 1);
    }
};

// Calls f(cell index) for every cell of the box, i fastest, then j, then k.
template <typename F>
void forEachCell(const Box& box, std::int32_t ni, std::int32_t nj, F&& f) {
    const std::size_t layer = static_cast<std::size_t>(ni) * static_cast<std::size_t>(nj);
    for (std::int32_t k = box.k1; k <= box.k2; ++k)
        for (std::int32_t j = box.j1; j <= box.j2; ++j) {
            const std::size_t row = static_cast<std::size_t>(k - 1) * layer +
                                    static_cast<std::size_t>(j - 1) * static_cast<std::size_t>(ni);
            for (std::int32_t i = box.i1; i <= box.i2; ++i) f(row + static_cast<std::size_t>(i - 1));
        }
}

bool isModOperator(const Token& t) {
    return !t.quoted && (t.text == "+" || t.text == "-" || t.text == "*" || t.text == "/" || t.text == "=");
}

// One *MOD operator on a cell value c: sums, differences and assignments take v in deck units,
// products and quotients take it as a plain number.
double applyOperator(char op, double c, double v, double factor) {
    switch (op) {
        case '+':
            return c + factor * v;
        case '-':
            return c - factor * v;
        case '*':
            return c * v;
        case '/':
            return c / v;
        default:
            return factor * v;  // '='
    }
}

// Every value times `factor`, on the team for long arrays; a factor of one leaves every value as it is.
void scaleValues(std::vector<double>& values, double factor) {
    if (factor == 1.0) return;
    forEachChunk(values.size(), teamChunks(values.size()), [&](int, std::size_t begin, std::size_t end) {
        for (std::size_t c = begin; c < end; ++c) values[c] *= factor;
    });
}

}  // namespace

std::vector<double> Reader::readArray(const std::string& name, double factor, const std::string& suffix) {
    const GridSpec& grid = caseSpec.grid;
    if (grid.ni == 0) fail(name + " before *GRID");
    arrayKeywordTokens[name + suffix] = keywordToken_;
    const std::int32_t ni = grid.ni;
    const std::int32_t nj = grid.nj;
    const std::int32_t nk = grid.nk;
    const std::size_t n = static_cast<std::size_t>(grid.cellCount());
    const std::size_t layer = static_cast<std::size_t>(ni) * static_cast<std::size_t>(nj);

    // A stored array only serves as a start when it fits the current grid.
    auto stored = [&](const std::string& key) -> const std::vector<double>* {
        const auto it = cellArrays.find(key);
        return it != cellArrays.end() && it->second.size() == n ? &it->second : nullptr;
    };

    // A value list holds as many values as its layout has places; one more is refused at its line.
    const auto refuseMore = [&](const char* layout, std::size_t count, const char* places) {
        if (atNumber())
            fail("*" + name + " *" + layout + ": more than " + std::to_string(count) +
                 " values (the grid has " + std::to_string(count) + " " + places + ")");
    };

    std::vector<double> array;
    if (peekIs("CON")) {
        ++cursor;
        const double v = readNumber();
        array.assign(n, factor * v);
    } else if (peekIs("IVAR")) {
        ++cursor;
        const std::vector<double> v = readValues(static_cast<std::size_t>(ni));
        refuseMore("IVAR", static_cast<std::size_t>(ni), "columns in I");
        array.resize(n);
        for (std::size_t c = 0; c < n; ++c) array[c] = factor * v[c % static_cast<std::size_t>(ni)];
    } else if (peekIs("JVAR")) {
        ++cursor;
        const std::vector<double> v = readValues(static_cast<std::size_t>(nj));
        refuseMore("JVAR", static_cast<std::size_t>(nj), "rows in J");
        array.resize(n);
        for (std::size_t c = 0; c < n; ++c) array[c] = factor * v[(c % layer) / static_cast<std::size_t>(ni)];
    } else if (peekIs("KVAR")) {
        ++cursor;
        const std::vector<double> v = readValues(static_cast<std::size_t>(nk));
        refuseMore("KVAR", static_cast<std::size_t>(nk), "layers");
        array.resize(n);
        for (std::size_t c = 0; c < n; ++c) array[c] = factor * v[c / layer];
    } else if (peekIs("ALL")) {
        ++cursor;
        array = readValues(n);
        refuseMore("ALL", n, "cells");
        scaleValues(array, factor);
    } else if (peekIs("IJK")) {
        ++cursor;
        const std::vector<double>* start = stored(name);
        array = start != nullptr ? *start : std::vector<double>(n, 0.0);
        while (!atEnd() && !atKeyword()) {
            Box box;
            readIndexRange(box.i1, box.i2, ni);
            readIndexRange(box.j1, box.j2, nj);
            readIndexRange(box.k1, box.k2, nk);
            const double v = factor * readNumber();
            forEachCell(box, ni, nj, [&](std::size_t c) { array[c] = v; });
        }
    } else if (peekIs("EQUALSI")) {
        ++cursor;
        if (name != "PERMJ" && name != "PERMK")
            fail("*" + name + " *EQUALSI: *EQUALSI applies to *PERMJ and *PERMK only");
        const std::vector<double>* start = stored("PERMI" + suffix);
        if (start == nullptr) start = stored("PERMI");
        if (start == nullptr) fail(name + " *EQUALSI before *PERMI");
        assignOnFreshPages(array, start->begin(), start->end());
        if (!atEnd()) {
            const std::string& op = tokens[cursor].text;
            if (op == "*" || op == "+" || op == "-" || op == "/") {
                ++cursor;
                const double v = readNumber();
                // A zero divisor would give infinite or undefined permeabilities.
                if (op == "/" && v == 0.0) fail("*" + name + " *EQUALSI: division by zero");
                const char code = op[0];
                forEachChunk(array.size(), teamChunks(array.size()),
                             [&](int, std::size_t begin, std::size_t end) {
                                 for (std::size_t c = begin; c < end; ++c)
                                     array[c] = applyOperator(code, array[c], v, factor);
                             });
            }
        }
    } else {
        fail(name + ": expected an array specifier (*CON, *IVAR, *JVAR, *KVAR, *ALL, *IJK, *EQUALSI)");
    }

    if (peekIs("MOD")) {
        ++cursor;
        readMod(name, array, factor);
    }
    return array;
}

void Reader::readMod(const std::string& name, std::vector<double>& array, double factor) {
    const std::int32_t ni = caseSpec.grid.ni;
    const std::int32_t nj = caseSpec.grid.nj;
    const std::int32_t nk = caseSpec.grid.nk;
    const std::string emptyBlock = "*" + name + " *MOD: expected 'operator value' or index-range lines";

    // Operator edits skip null cells: those whose NULL value is exactly 0 (NaN is not null).
    std::vector<double> mask;
    if (name == "NULL") {
        mask = array;
    } else if (const auto it = cellArrays.find("NULL");
               it != cellArrays.end() && it->second.size() == array.size()) {
        mask = it->second;
    }
    auto allowed = [&](std::size_t c) { return mask.empty() || mask[c] != 0.0; };

    if (atEnd()) fail(emptyBlock);

    // Whole-array form: exactly one operation on every cell.
    if (isModOperator(tokens[cursor])) {
        const char op = tokens[cursor].text[0];
        ++cursor;
        const double v = readNumber();
        if (op == '/' && v == 0.0) fail("*" + name + " *MOD: division by zero");
        for (std::size_t c = 0; c < array.size(); ++c)
            if (allowed(c)) array[c] = applyOperator(op, array[c], v, factor);
        return;
    }

    // Box form: index ranges followed by *ARRAY values or one operation, token after token.
    const std::size_t n = static_cast<std::size_t>(caseSpec.grid.cellCount());
    if (array.size() != n)
        throw std::invalid_argument("*" + name + " *MOD: array of " + std::to_string(array.size()) +
                                    " values for a grid of " + std::to_string(n) + " cells");
    bool anyBox = false;
    while (!atEnd()) {
        const Token& t = tokens[cursor];
        if (t.quoted || !keywordOf(t).empty()) break;
        Box box;
        readIndexRange(box.i1, box.i2, ni);
        readIndexRange(box.j1, box.j2, nj);
        readIndexRange(box.k1, box.k2, nk);
        anyBox = true;
        if (peekIs("ARRAY")) {
            ++cursor;
            const std::vector<double> values = readValues(box.cellCount());
            std::size_t next = 0;
            forEachCell(box, ni, nj, [&](std::size_t c) { array[c] = factor * values[next++]; });
        } else if (!atEnd() && isModOperator(tokens[cursor])) {
            const char op = tokens[cursor].text[0];
            ++cursor;
            const double v = readNumber();
            if (op == '/' && v == 0.0) fail("*" + name + " *MOD: division by zero");
            forEachCell(box, ni, nj, [&](std::size_t c) {
                if (allowed(c)) array[c] = applyOperator(op, array[c], v, factor);
            });
        } else {
            fail("*" + name + " *MOD: expected an operator (+ - * / =) or *ARRAY after the index range");
        }
    }
    if (!anyBox) fail(emptyBlock);
}

std::vector<double> Reader::kdirOrdered(const std::vector<double>& array) const {
    const GridSpec& grid = caseSpec.grid;
    if (!grid.kdirUp) return copyOnFreshPages(array);
    const std::size_t layer = static_cast<std::size_t>(grid.ni) * static_cast<std::size_t>(grid.nj);
    const std::size_t nk = static_cast<std::size_t>(grid.nk);
    if (array.size() != layer * nk)
        throw std::invalid_argument("kdirOrdered: array of " + std::to_string(array.size()) +
                                    " values for a grid of " + std::to_string(layer * nk) + " cells");
    std::vector<double> result;
    fillOnFreshPages(result, array.size(), 0.0);
    for (std::size_t k = 0; k < nk; ++k)
        std::copy_n(array.begin() + static_cast<std::ptrdiff_t>(k * layer), layer,
                    result.begin() + static_cast<std::ptrdiff_t>((nk - 1 - k) * layer));
    return result;
}

}  // namespace zan::deckread
