#pragma once
// The HTML report of a post-processing job: numbered sections, tables and figures collected in
// memory while the items run, written once as one self-contained report.html.
#include <memory>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "post/format.hpp"
#include "post/result_case.hpp"

namespace post {

struct Report {
    std::string title;
    std::string output;  // folder of report.html and of every file the items write
    std::ostringstream body;
    std::vector<std::pair<std::string, std::string>> sections;  // (id, title) for the navigation bar
    int figures = 0;
    int tables = 0;
    int sectionCount = 0;
    std::vector<std::shared_ptr<ResultCase>> cases;  // in the job's case order, for the header line
    std::vector<std::string> inputs;  // the job file and every case's files: never written over

    // output/name; throws OutputOverInput (ending the job) when that is one of `inputs`.
    std::string file(const std::string& name) const;
    void section(const std::string& heading);
    void table(const std::vector<std::string>& headers, const std::vector<std::vector<std::string>>& rows,
               const std::string& caption, const std::string& csvLink);
    void figure(const std::string& image, const std::string& caption);
    void gallery(const std::vector<std::pair<std::string, std::string>>& images, const std::string& caption);
    // Appends "<p>text</p>"; the text is mark-up and goes in unescaped.
    void paragraph(const std::string& html);
    // The whole page as write() stores it.
    std::string html() const;
    // Writes output/report.html; throws "cannot write <path>" when the page is not stored whole.
    void write() const;
};

// "<", ">" and "&" as entities; every other byte unchanged.
std::string htmlEscape(const std::string& text);
// "%02d_" + the stem with bytes other than ASCII letters, digits, "_" and "-" as "_" + the suffix.
std::string itemFilePrefix(const std::string& stem, int number, const std::string& suffix);
std::string timeAxisLabel(const std::string& unit);
// The factor that turns days into the unit ("years"/"y", "hours"/"h", else days).
double timeUnitFactor(const std::string& unit);
// "NAME [unit]", or the name alone without a unit (or with "-").
std::string propertyLabel(const ResultCase& rc, const std::string& name);

// Writes a whole text file; throws "cannot write <path>" when it cannot be created or written
// whole, so that a file that is not there is never listed in a report.
void writeTextFile(const std::string& path, const std::string& text);

}  // namespace post
