#pragma once
// The physical range of each deck quantity whose absurd values would make a run crawl or lie: one
// row per keyword and quantity, bounds in SI. The reader checks every such value against its row.
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace zan::deckread {

class Reader;

struct ValueRange {
    std::string_view keyword;   // the row's name: the keyword and, where it has several rows, its form
    std::string_view quantity;  // "rock compressibility"
    double lower = 0.0;         // inclusive, SI
    double upper = 0.0;         // inclusive, SI
    std::string_view unit;      // SI unit of the bounds
    std::string_view reason;    // why the bounds are where they are
};

// Every row, in the order of the README's table.
std::span<const ValueRange> valueRanges();

// The row of `keyword`; a keyword without a row is a programming error (std::logic_error).
const ValueRange& valueRange(std::string_view keyword);

// Refuses `siValue` outside the row of `keyword`, located at the token `at` (the value as written);
// `factor` took the written value to SI and gives the bounds in the deck's units. NaN is refused.
void checkValueRange(Reader& r, std::string_view keyword, double siValue, double factor, std::uint64_t at);

// Index of the token that wrote value `n` of a list read by Reader::readValues from token `first`
// (a repeat n*v writes several values).
std::uint64_t valueTokenIndex(const Reader& r, std::uint64_t first, std::size_t n);

// "<what> lies outside the physical range of the <quantity>, <bounds>: <reason>", the bounds also in
// the deck's units when `factor` (deck units to SI) is not 1. Located messages put the keyword first.
std::string outOfRangeMessage(const ValueRange& row, const std::string& what, double factor);

// True when `siValue` lies within the row's bounds (NaN never does).
bool withinRange(const ValueRange& row, double siValue);

}  // namespace zan::deckread
