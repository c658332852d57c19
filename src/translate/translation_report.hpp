#pragma once
// The result every foreign-deck translator returns: the native deck text with one report row per
// keyword (or group of keywords), and the Markdown rendering of that report.
#include <string>
#include <string_view>
#include <vector>

namespace zan::deckimport {

// One report row. `status` is "translated", "approximated", "ignored" or "unsupported".
struct ReportEntry {
    std::string section;
    std::string keyword;
    std::string status;
    std::string note;
};

struct TranslationResult {
    std::string deck;                  // the native deck text
    std::vector<ReportEntry> entries;  // in the order the translator recorded them
    bool complete = true;              // false once an "unsupported" entry was recorded
    std::string unitSystem;            // unit system of the written deck; empty when not set
};

// An input word as a report cell or a message shows it: cut to its first 40 bytes with "..." when
// longer, control bytes as "?" (no quotes: a keyword cell of the report).
std::string reportWord(std::string_view word);

// The report as Markdown: title with `source`, the result line, the table head and one row per
// entry, cells as they are.
std::string reportMarkdown(const TranslationResult& result, const std::string& source);

}  // namespace zan::deckimport
