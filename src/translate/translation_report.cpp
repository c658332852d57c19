// Markdown rendering of a translation report.
#include "translate/translation_report.hpp"

#include "core/number_text.hpp"

namespace zan::deckimport {

std::string reportWord(std::string_view word) {
    const std::string quoted = quotedExcerpt(word, 40);
    return quoted.substr(1, quoted.size() - 2);
}

std::string reportMarkdown(const TranslationResult& result, const std::string& source) {
    std::string out = "# Translation report: " + source + "\n\n";
    out += result.complete
               ? "Result: **complete** - every keyword that affects the solution was translated.\n\n"
               : "Result: **incomplete** - the keywords marked unsupported change the solution and are not "
                 "translated yet.\n\n";
    out += "| Section | Keyword | Status | Note |\n|---|---|---|---|\n";
    for (const ReportEntry& e : result.entries)
        out += "| " + e.section + " | " + e.keyword + " | " + e.status + " | " + e.note + " |\n";
    return out;
}

}  // namespace zan::deckimport
