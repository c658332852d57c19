// Value lists, numeric rows and name lists of the deck reader.
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <string>
#include <vector>

#include <omp.h>

#include "core/number_text.hpp"
#include "core/team_arrays.hpp"
#include "core/thread_range.hpp"
#include "deck/number.hpp"
#include "deck/reader.hpp"

namespace zan::deckread {

namespace {

// Largest repeat n*value accepted in a table row; tables hold far fewer values, and a mistyped
// count must not turn into a multi-gigabyte allocation.
constexpr std::int32_t kMaxRowRepeat = 1000000;

// Lists of at least this many values have their words read on the team first.
constexpr std::size_t kTeamValuesMin = 20000;

// One word of a value list read on its own: `repeat` copies of `value` (1 for a plain number), or
// repeat 0 where the word ends the list or is not a finite number.
struct ListWord {
    std::int32_t repeat = 0;
    double value = 0.0;
};

ListWord readListWord(const TokenView& t) {
    ListWord w;
    if (t.text.empty() || !keywordOf(t).empty()) return w;
    std::int32_t repeat = 0;
    double value = 0.0;
    if (t.parseRepeat(repeat, value)) {
        w.repeat = repeat;
    } else if (parseDouble(t.text.data(), t.text.size(), value)) {
        w.repeat = 1;
    }
    if (!std::isfinite(value)) w.repeat = 0;
    w.value = value;
    return w;
}

}  // namespace

bool Reader::readValuesOnTeam(std::size_t count, std::vector<double>& values) {
    // Each value takes at least one word, so the list lies within the next `count` words.
    const std::size_t first = static_cast<std::size_t>(std::min<std::uint64_t>(cursor, tokens.size()));
    const std::size_t words = std::min(count, tokens.size() - first);
    std::vector<ListWord> read;
    reserveFreshPages(read, words);
    read.resize(words);
    const auto n = static_cast<std::int64_t>(words);
#pragma omp parallel for schedule(static) if (!omp_in_parallel())
    for (std::int64_t k = 0; k < n; ++k)
        read[static_cast<std::size_t>(k)] = readListWord(tokens.view(first + static_cast<std::size_t>(k)));
    // The words the list takes, in order; anything but a list of good values that fills exactly
    // `count` is left to the word-by-word reading, which reports it.
    std::size_t used = 0, filled = 0;
    while (filled < count) {
        if (used == words || read[used].repeat == 0) return false;
        const auto repeat = static_cast<std::size_t>(read[used].repeat);
        if (repeat > count - filled) return false;
        filled += repeat;
        ++used;
    }
    // The words' values on the team: each chunk of words fills its own run of the list, which starts
    // after the values of the chunks before it.
    const int chunks = teamChunks(used);
    std::vector<std::size_t> start(static_cast<std::size_t>(chunks) + 1, values.size());
    forEachChunk(used, chunks, [&](int chunk, std::size_t begin, std::size_t end) {
        std::size_t taken = 0;
        for (std::size_t k = begin; k < end; ++k) taken += static_cast<std::size_t>(read[k].repeat);
        start[static_cast<std::size_t>(chunk) + 1] = taken;
    });
    for (std::size_t c = 1; c < start.size(); ++c) start[c] += start[c - 1];
    reserveOnTeam(values, start.back(), kTeamArrayMinBytes);
    values.resize(start.back());
    forEachChunk(used, chunks, [&](int chunk, std::size_t begin, std::size_t end) {
        auto out = values.begin() + static_cast<std::ptrdiff_t>(start[static_cast<std::size_t>(chunk)]);
        for (std::size_t k = begin; k < end; ++k) out = std::fill_n(out, read[k].repeat, read[k].value);
    });
    cursor += used;
    return true;
}

std::vector<double> Reader::readValues(std::size_t count) {
    std::vector<double> values;
    if (count == 0) return values;
    if (count >= kTeamValuesMin && readValuesOnTeam(count, values)) return values;
    values.reserve(count);
    while (values.size() < count) {
        if (atEnd() || !keywordOf(tokens.view(cursor)).empty())
            fail("expected " + std::to_string(count) + " values, found " + std::to_string(values.size()));
        const TokenView t = tokens.view(cursor++);
        if (t.text.empty()) {
            --cursor;
            fail("bad numeric value " + quotedExcerpt(t.raw));
        }
        std::int32_t repeat = 0;
        double value = 0.0;
        const bool isRepeat = t.parseRepeat(repeat, value);
        if ((isRepeat || parseDouble(t.text.data(), t.text.size(), value)) && !std::isfinite(value)) {
            --cursor;
            fail(notFiniteMessage(t.raw));
        }
        if (isRepeat) {
            // Checked before appending, so a huge count cannot grow the list past its size.
            if (static_cast<std::size_t>(repeat) > count - values.size())
                fail("repeat count overflows the expected " + std::to_string(count) + " values");
            values.insert(values.end(), static_cast<std::size_t>(repeat), value);
        } else if (parseDouble(t.text.data(), t.text.size(), value)) {
            values.push_back(value);
        } else {
            --cursor;
            fail("bad numeric value " + quotedExcerpt(t.raw));
        }
    }
    return values;
}

std::vector<std::vector<double>> Reader::readRows() {
    std::vector<std::vector<double>> rows;
    bool haveLine = false;
    std::int32_t lastLine = 0;
    while (!atEnd()) {
        const TokenView t = tokens.view(cursor);
        if (t.quoted || !keywordOf(t).empty()) break;
        std::int32_t repeat = 0;
        double value = 0.0;
        const bool isRepeat = t.parseRepeat(repeat, value);
        if (!isRepeat && !parseDouble(t.text.data(), t.text.size(), value)) break;
        if (!std::isfinite(value)) fail(notFiniteMessage(t.raw));
        if (isRepeat && repeat > kMaxRowRepeat)
            fail("repeat count " + std::to_string(repeat) + " is too large for a table row (at most " +
                 std::to_string(kMaxRowRepeat) + ")");
        if (!haveLine || t.line != lastLine) rows.emplace_back();
        haveLine = true;
        lastLine = t.line;
        if (isRepeat)
            rows.back().insert(rows.back().end(), static_cast<std::size_t>(repeat), value);
        else
            rows.back().push_back(value);
        ++cursor;
    }
    return rows;
}

std::vector<Token> Reader::readNames(std::int32_t line) {
    std::vector<Token> names;
    while (!atEnd()) {
        const Token& t = tokens[cursor];
        if (!t.quoted && !t.text.empty() && t.text[0] == '*') break;
        if (t.line != line && !keywordOf(t).empty()) break;
        names.push_back(t);
        ++cursor;
    }
    return names;
}

}  // namespace zan::deckread

namespace zan::deckread {

std::vector<double> Reader::readValueRow(std::size_t count) {
    std::vector<double> row;
    while (row.size() < count && atNumber()) {
        const TokenView t = tokens.view(cursor);
        std::int32_t repeat = 0;
        double value = 0.0;
        if (t.parseRepeat(repeat, value)) {
            if (!std::isfinite(value)) fail(notFiniteMessage(t.raw));
            const std::size_t room = count + 1 - row.size();
            row.insert(row.end(), std::min(static_cast<std::size_t>(repeat), room), value);
        } else {
            if (!parseDouble(t.text.data(), t.text.size(), value) || !std::isfinite(value))
                fail(notFiniteMessage(t.raw));
            row.push_back(value);
        }
        ++cursor;
    }
    return row;
}

}  // namespace zan::deckread
