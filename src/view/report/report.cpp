/*
 * Builds the HTML report page in memory and provides the small text helpers for names, labels and
 * escaping. The calls that add content append markup to one body stream in call order, while
 * counters number the tables, figures and sections. The page is put together only on request, by
 * placing the header, navigation and style sheet before the collected body. Output paths are first
 * checked against the input files, and the page itself takes that route too.
 */
#include "view/report/report.hpp"

#include <cstdio>
#include <stdexcept>

#include "post/output_file.hpp"

namespace post {

namespace {

// Light and dark colour schemes, galleries, tables and the animation player.
const char* const kStyleSheet =
    ":root{--bg:#f6f7f9;--card:#fff;--ink:#1d2330;--mute:#5d6778;--line:#dfe3ea;--acc:#1f5fbf}"
    "@media (prefers-color-scheme:dark){:root{--bg:#14171c;--card:#1d2128;--ink:#e6e9ef;--mute:#9aa3b2;"
    "--line:#2e3440;--acc:#6ea8ff}}"
    "body{margin:0;background:var(--bg);color:var(--ink);font:15px/1.5 'Segoe UI',system-ui,sans-serif}"
    "header{background:linear-gradient(90deg,#123a7a,#1f5fbf);color:#fff;padding:22px 32px}header "
    "h1{margin:0;font-size:24px}"
    "header p{margin:4px 0 0;opacity:.85}main{max-width:1280px;margin:0 auto;padding:16px}"
    "nav{background:var(--card);border:1px solid var(--line);border-radius:10px;padding:10px "
    "18px;margin:12px 0}"
    "nav a{color:var(--acc);text-decoration:none;margin-right:16px;white-space:nowrap}"
    "h2{border-bottom:2px solid var(--acc);padding-bottom:4px;margin-top:34px}"
    "figure{background:var(--card);border:1px solid var(--line);border-radius:10px;margin:14px "
    "0;padding:12px}"
    "figure img{max-width:100%;display:block;margin:0 auto;border-radius:6px}figcaption{color:var(--mute);"
    "margin-top:8px;font-size:14px}"
    ".gallery{display:grid;grid-template-columns:repeat(auto-fill,minmax(360px,1fr));gap:10px}.gallery "
    "span{display:block;text-align:center;color:var(--mute);font-size:13px}"
    ".tab{background:var(--card);border:1px solid var(--line);border-radius:10px;margin:14px 0;padding:12px;"
    "overflow-x:auto}"
    ".cap{color:var(--mute);margin-bottom:8px}.cap "
    "a{color:var(--acc)}table{border-collapse:collapse;width:100%;"
    "font-size:13.5px}"
    "th,td{border-bottom:1px solid var(--line);padding:5px "
    "8px;text-align:right}th{background:rgba(31,95,191,.08);"
    "position:sticky;top:0}"
    "td:first-child,th:first-child{text-align:left}"
    ".player img{max-width:100%;display:block;margin:0 auto;border-radius:6px}.ctl{display:flex;gap:10px;"
    "align-items:center;margin-top:8px}"
    ".ctl input{flex:1}.ctl button{border:1px solid var(--line);background:var(--card);color:var(--ink);"
    "border-radius:6px;padding:4px 12px;cursor:pointer}"
    ".ctl span{min-width:90px;color:var(--mute)}footer{color:var(--mute);text-align:center;padding:24px;"
    "font-size:13px}";

}  // namespace

// Opens a heading and records its id (s1, s2 and so on) with the text, from which html() later
// builds the navigation links. The id in the heading and the one in the list must stay equal or
// the links lead nowhere.
void Report::section(const std::string& heading) {
    ++sectionCount;
    const std::string id = std::string("s").append(std::to_string(sectionCount));
    sections.emplace_back(id, heading);
    body << "<h2 id='" << id << "'>" << htmlEscape(heading) << "</h2>\n";
}

// Numbers the table from its own counter, apart from the figures. Captions, headers and cells are
// plain text and are escaped here. Row lengths are not compared with the header, so the caller
// supplies one cell per column.
void Report::table(const std::vector<std::string>& headers, const std::vector<std::vector<std::string>>& rows,
                   const std::string& caption, const std::string& csvLink) {
    ++tables;
    body << "<div class='tab'><div class='cap'><b>Table " << tables << ".</b> " << htmlEscape(caption);
    if (!csvLink.empty()) body << " &nbsp;<a href='" << csvLink << "'>[CSV]</a>";
    body << "</div><table><thead><tr>";
    for (const std::string& h : headers) body << "<th>" << htmlEscape(h) << "</th>";
    body << "</tr></thead><tbody>";
    for (const auto& row : rows) {
        body << "<tr>";
        for (const std::string& cell : row) body << "<td>" << htmlEscape(cell) << "</td>";
        body << "</tr>";
    }
    body << "</tbody></table></div>\n";
}

// The image name serves both as the picture and as the link to its full size. The page is written
// into the output folder, so a relative name is resolved from there.
void Report::figure(const std::string& image, const std::string& caption) {
    ++figures;
    body << "<figure><a href='" << image << "'><img src='" << image
         << "' loading='lazy'></a><figcaption><b>Figure " << figures << ".</b> " << htmlEscape(caption)
         << "</figcaption></figure>\n";
}

// Takes pairs of image file and label. The whole gallery counts as one figure, so it uses one
// number however many images it holds.
void Report::gallery(const std::vector<std::pair<std::string, std::string>>& images,
                     const std::string& caption) {
    ++figures;
    body << "<figure><div class='gallery'>";
    for (const auto& [file, label] : images)
        body << "<div><a href='" << file << "'><img src='" << file << "' loading='lazy'></a><span>"
             << htmlEscape(label) << "</span></div>";
    body << "</div><figcaption><b>Figure " << figures << ".</b> " << htmlEscape(caption)
         << "</figcaption></figure>\n";
}

// Unlike the other calls, this one takes ready markup and inserts it unchanged; plain text has to
// go through htmlEscape first.
void Report::paragraph(const std::string& html) {
    body << "<p>" << html << "</p>\n";
}

// Changes nothing in the report, so it can be called at any time and shows the content added so
// far. The navigation stands before the body yet lists all the sections, because it is made from
// the finished list.
std::string Report::html() const {
    std::string page =
        "<!DOCTYPE html><html lang='en'><head><meta charset='utf-8'><meta name='viewport' "
        "content='width=device-width,initial-scale=1'>";
    page += "<title>" + htmlEscape(title) + "</title><style>";
    // The style sheet is embedded, so the page needs no separate style file beside it.
    page += kStyleSheet;
    page += "</style></head><body><header><h1>" + htmlEscape(title) + "</h1><p>";
    for (std::size_t c = 0; c < cases.size(); ++c) {
        // Each case is dereferenced without a test, so the list must hold no null entries.
        const ResultCase& rc = *cases[c];
        if (c > 0) page += " &middot; ";
        page += htmlEscape(rc.name) + " (" + std::to_string(rc.nx) + "&times;" + std::to_string(rc.ny) +
                "&times;" + std::to_string(rc.nz) + ", " + std::to_string(rc.stepCount()) + " report steps)";
    }
    page += "</p></header><main><nav>";
    for (const auto& [id, heading] : sections)
        page += "<a href='#" + id + "'>" + htmlEscape(heading) + "</a>";
    page += "</nav>";
    page += body.str();
    page +=
        "</main><footer>Generated by the Zan Suite Report Generator (VTK rendering)</footer></body></html>\n";
    return page;
}

// Gives the full path of an output file after checking it against the inputs. Code that writes
// into the report folder should get its paths here, or the check is bypassed.
std::string Report::file(const std::string& name) const {
    const std::string path = output + "/" + name;
    refuseOutputOverInputs(path, inputs);
    return path;
}

// Saves the page as it stands now; content added afterwards needs another call.
void Report::write() const {
    writeTextFile(file("report.html"), html());
}

// Works in a single pass, so the ampersands it inserts are not escaped again; escaping text twice
// would show the codes to the reader. Quotes pass unchanged, which suits text between tags but not
// attribute values.
std::string htmlEscape(const std::string& text) {
    std::string out;
    out.reserve(text.size());
    for (const char c : text) {
        if (c == '<')
            out += "&lt;";
        else if (c == '>')
            out += "&gt;";
        else if (c == '&')
            out += "&amp;";
        else
            out += c;
    }
    return out;
}

// Makes a file name from a number, a cleaned stem and a suffix: 3, "P-P@first" and ".png" give
// "03_P-P_first.png". Different stems can become equal, as "a b" and "a:b" do, so the number is
// what keeps the files apart. The suffix is added without cleaning.
std::string itemFilePrefix(const std::string& stem, int number, const std::string& suffix) {
    char prefix[32];
    std::snprintf(prefix, sizeof prefix, "%02d_", number);
    std::string out = prefix;
    for (const char c : stem) {
        // Tests bytes, not characters, so a UTF-8 letter of two bytes becomes two underscores.
        const bool keep = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                          c == '_' || c == '-';
        out += keep ? c : '_';
    }
    return out + suffix;
}

// Any unknown unit falls back to days. The accepted spellings must match those of timeUnitFactor,
// or an axis would be labelled in one unit and scaled in another.
std::string timeAxisLabel(const std::string& unit) {
    if (unit == "years" || unit == "y") return "Time [years]";
    if (unit == "hours" || unit == "h") return "Time [hours]";
    return "Time [days]";
}

// The factor by which a time in days is multiplied: 730.5 days become 2 years, and half a day
// becomes 12 hours.
double timeUnitFactor(const std::string& unit) {
    if (unit == "years" || unit == "y") return 1.0 / 365.25;
    if (unit == "hours" || unit == "h") return 24.0;
    return 1.0;
}

std::string propertyLabel(const ResultCase& rc, const std::string& name) {
    const std::string unit = rc.propertyUnit(name);
    // An empty unit and "-" both count as no unit, which avoids a label ending in empty brackets
    // or "[-]".
    if (unit.empty() || unit == "-") return name;
    return name + " [" + unit + "]";
}

// Both the report page and the saved quick job are written through this function.
void writeTextFile(const std::string& path, const std::string& text) {
    writeOutputFile(path, text);
}

}  // namespace post
