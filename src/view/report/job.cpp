/*
 * Turns a JSON job into an HTML report: the text is checked and parsed, the cases it lists are
 * opened, derived properties are added, and the items run one after another through the handler
 * picked by their type. JobContext carries the state between these stages. runJobItems fills its
 * defaults, cases and report inputs before the first handler runs, because handlers look up cases
 * and options there. An error inside an item becomes a paragraph in the report and raises the
 * error count, while an error elsewhere, or an OutputOverInput, ends the job through runJob. The
 * remaining functions are readers that turn an item's JSON into steps, property values and styles.
 */
#include "view/report/job.hpp"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <limits>
#include <stdexcept>
#include <type_traits>

#include "core/printf_text.hpp"
#include "post/output_file.hpp"
#include "view/report/items.hpp"

namespace post {

namespace {

namespace fs = std::filesystem;

// Leaves lo and hi as the caller set them when the key is absent, so the style's own defaults
// survive. Elements after the second are ignored, and a non-number raises the library's type
// error.
void readRange(const Json& item, const char* key, double& lo, double& hi) {
    if (!item.contains(key)) return;
    const Json& range = item[key];
    if (!range.is_array() || range.size() < 2)
        throw std::runtime_error(std::string("'") + key + "' needs two numbers [min, max]");
    lo = range[0].get<double>();
    hi = range[1].get<double>();
}

// The count after "every": leading blanks, an optional sign, digits up to the first non-digit.
int everyCount(const std::string& rest) {
    // The caller passes what follows the word, so "every 5" arrives as " 5" and gives 5. Blank
    // text, a lone sign or a non-digit gives 0, which selectSteps turns into a stride of 1.
    std::size_t p = rest.find_first_not_of(" \t");
    if (p == std::string::npos) return 0;
    int sign = 1;
    // The postfix increment steps past the sign in the same expression that tests it, so the digit
    // loop starts on the first digit.
    if (rest[p] == '+' || rest[p] == '-') sign = rest[p++] == '-' ? -1 : 1;
    long k = 0;
    for (; p < rest.size() && rest[p] >= '0' && rest[p] <= '9' && k < 1000000000; ++p)
        k = 10 * k + (rest[p] - '0');
    return static_cast<int>(sign * k);
}

constexpr int kMostNesting = 64;  // far beyond any job; bounds the recursion of later copies

// Throws "<file>:<line>: JSON nested deeper than 64 levels" at the first bracket past the limit.
// Strings and comments are skipped the way the parser skips them.
void checkNesting(const std::string& text, const std::string& file) {
    // Runs over the raw text before any parsing, so it must recognise strings and comments itself:
    // a bracket inside "a[b" or after "//" must not count towards the depth.
    int depth = 0, line = 1;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '\n') {
            ++line;
        } else if (c == '"') {
            for (++i; i < text.size() && text[i] != '"'; ++i) {
                // Skipping the character after a backslash keeps an escaped quote from ending the
                // string early, which would make the rest of the text be read inside out.
                if (text[i] == '\\')
                    ++i;
                else if (text[i] == '\n')
                    ++line;
            }
        } else if (c == '/' && i + 1 < text.size() && text[i + 1] == '/') {
            while (i + 1 < text.size() && text[i + 1] != '\n') ++i;
        } else if (c == '/' && i + 1 < text.size() && text[i + 1] == '*') {
            for (i += 2; i + 1 < text.size() && !(text[i] == '*' && text[i + 1] == '/'); ++i)
                if (text[i] == '\n') ++line;
            // The loop stops on the closing star; this moves to the slash, and the outer loop's
            // increment then passes it. Without it the slash could be taken as the start of
            // another comment.
            ++i;
        } else if (c == '[' || c == '{') {
            // The depth is raised before the test, so 64 open brackets pass and the 65th throws.
            if (++depth > kMostNesting)
                throw std::runtime_error(file + ":" + std::to_string(line) + ": JSON nested deeper than " +
                                         std::to_string(kMostNesting) + " levels");
        } else if (c == ']' || c == '}') {
            // Unbalanced closing brackets may take the depth below zero; that is left for the
            // parser to report.
            --depth;
        }
    }
}

// The JSON library's message without its "[json.exception...] " tag; the path of the value it
// names ("(/items/2/title) ") becomes "/items/2/title: ", or is left out without `withPath`.
std::string jsonMessage(const Json::exception& e, bool withPath = true) {
    // For example, "[json.exception.type_error.302] (/items/2/title) type must be string" first
    // loses the tag up to "] ", then becomes "/items/2/title: type must be string". A message in
    // neither form comes back unchanged.
    std::string text = e.what();
    if (const std::size_t tag = text.find("] ");
        text.rfind("[json.exception.", 0) == 0 && tag != std::string::npos)
        text.erase(0, tag + 2);
    if (!text.empty() && text[0] == '(') {
        if (const std::size_t close = text.find(") "); close != std::string::npos)
            text = (withPath ? text.substr(1, close - 1) + ": " : std::string()) + text.substr(close + 2);
    }
    return text;
}

}  // namespace

// The range is checked before the conversion because get<int> casts without checking. A value that
// is not a number leaves `fits` true and goes to get<int>, which raises the type error, except
// that a boolean reads as 0 or 1.
int jsonInt(const Json& value) {
    constexpr auto low = std::numeric_limits<int>::min();
    constexpr auto high = std::numeric_limits<int>::max();
    bool fits = true;
    if (value.is_number_float()) {
        const double d = value.get<double>();
        // The bounds lie one beyond int's limits because the fraction is cut off afterwards:
        // 2147483647.9 becomes 2147483647 and is accepted, while 2147483648.0 is refused. A NaN
        // fails both comparisons and is refused too.
        fits = d > low - 1.0 && d < high + 1.0;
    } else if (value.is_number_unsigned()) {
        // Tested before is_number_integer, which is also true for unsigned values; reading a huge
        // unsigned number as int64 there would wrap it to a negative one.
        fits = value.get<std::uint64_t>() <= static_cast<std::uint64_t>(high);
    } else if (value.is_number_integer()) {
        const std::int64_t i = value.get<std::int64_t>();
        fits = i >= low && i <= high;
    }
    // Uses the library's own type error, with the value attached, so that callers catching
    // Json::type_error, such as lookup, treat a range error like a wrong type.
    if (!fits)
        throw Json::type_error::create(302,
                                       "number " + value.dump() + " is outside the whole numbers from " +
                                           std::to_string(low) + " to " + std::to_string(high),
                                       &value);
    return value.get<int>();
}

int itemInt(const Json& item, const std::string& key, int fallback) {
    // On a value that is not an object, find returns end(), so the fallback applies there as well.
    const auto it = item.find(key);
    return it == item.end() ? fallback : jsonInt(*it);
}

namespace {

// The item's value of `key`, else the job's default, converted to T; a default of the wrong type
// is named by its key (the item's own values carry their path in the library's message).
template <class T>
T lookup(const Json& item, const Json& defaults, const std::string& key, const T& fallback) {
    // Integers go through jsonInt for its range check; the other types use the library's
    // conversion directly.
    const auto convert = [](const Json& value) {
        if constexpr (std::is_same_v<T, int>)
            return jsonInt(value);
        else
            return value.get<T>();
    };
    // A key that is present decides the result even when its value is null or of the wrong type:
    // the conversion then throws rather than moving on to the defaults.
    if (item.is_object() && item.contains(key)) return convert(item[key]);
    if (!defaults.is_object() || !defaults.contains(key)) return fallback;
    try {
        return convert(defaults[key]);
    } catch (const Json::type_error& e) {
        // ctx.defaults is a copy of the job's member, so a path in the library's message would
        // start at the copy's root. It is dropped and the full one written instead, as in
        // "/defaults/width: ...".
        throw std::runtime_error("/defaults/" + key + ": " + jsonMessage(e, false));
    }
}

struct ListedCase {
    std::string name, path;
};

// Accepts [[name, path], ...] or {name: path, ...}. The array form keeps the order of the file,
// whereas the library's object iterates sorted by name; this matters because the first entry
// becomes the default case when none is named. Null gives an empty list.
std::vector<ListedCase> listCases(const Json& cases) {
    std::vector<ListedCase> list;
    if (cases.is_array()) {
        for (const Json& entry : cases) {
            // Every earlier entry has been appended, so the list's size is the index of the
            // current one. An array with fewer than two elements passes this test and fails in
            // at() below.
            if (!entry.is_array())
                throw std::runtime_error("/cases/" + std::to_string(list.size()) +
                                         ": a case entry must be an array [name, path]");
            list.push_back({entry.at(0).get<std::string>(), entry.at(1).get<std::string>()});
        }
    } else if (cases.is_object()) {
        for (const auto& [name, path] : cases.items()) list.push_back({name, path.get<std::string>()});
    } else if (!cases.is_null()) {
        throw std::runtime_error("/cases: \"cases\" must be an array or an object");
    }
    return list;
}

}  // namespace

std::string jobErrorText(const JobContext& ctx, const std::exception& e, bool withFile) {
    // The cast tells JSON exceptions, whose text needs its tag and path rewritten, from other
    // errors, whose text is taken as it is.
    const auto* json = dynamic_cast<const Json::exception*>(&e);
    const std::string text = clipExcerpts(json ? jsonMessage(*json) : e.what());
    // A message that already starts with the job file and a colon is not given the prefix a second
    // time.
    if (!withFile || ctx.jobFile.empty() || text.rfind(ctx.jobFile + ":", 0) == 0) return text;
    return ctx.jobFile + ": " + text;
}

std::string JobContext::optString(const Json& item, const std::string& key,
                                  const std::string& fallback) const {
    return lookup(item, defaults, key, fallback);
}

int JobContext::optInt(const Json& item, const std::string& key, int fallback) const {
    return lookup(item, defaults, key, fallback);
}

bool JobContext::optBool(const Json& item, const std::string& key, bool fallback) const {
    return lookup(item, defaults, key, fallback);
}

double JobContext::optDouble(const Json& item, const std::string& key, double fallback) const {
    return lookup(item, defaults, key, fallback);
}

std::shared_ptr<ResultCase> JobContext::findCase(const Json& item) const {
    // A "case" of the wrong type throws here instead of falling back to the default case.
    const std::string name = item.value("case", defaultCase);
    const auto found = cases.find(name);
    if (found == cases.end()) throw std::runtime_error("unknown case '" + name + "'");
    return found->second;
}

ResultCase& JobContext::findCaseRef(const Json& item) const {
    // The temporary shared_ptr ends with this statement, but the map in `cases` still owns the
    // object. The reference stays valid while that entry remains.
    return *findCase(item);
}

std::string resolveJobPath(const JobContext& ctx, const std::string& path) {
    if (fs::path(path).is_absolute() || ctx.baseFolder.empty()) return path;
    return (fs::path(ctx.baseFolder) / path).string();
}

ItemHandler findItemHandler(const std::string& type) {
    // The job loop writes an item's "text" before it calls the handler, so a text item has nothing
    // left to do. It still needs a callable handler, since an empty one is reported as an unknown
    // type.
    if (type == "text") return [](JobContext&, const Json&, int) {};
    if (type == "plot") return plotItem;
    if (type == "cellplot") return cellplotItem;
    if (type == "welllog") return welllogItem;
    if (type == "stats") return statsItem;
    if (type == "histogram") return histogramItem;
    if (type == "crossplot") return crossplotItem;
    if (type == "view3d") return view3dItem;
    if (type == "movie") return movieItem;
    if (type == "section") return sectionItem;
    if (type == "map") return mapItem;
    if (type == "plume") return plumeItem;
    if (type == "export") return exportItem;
    return nullptr;
}

// Reads the opened cases from ctx.cases, so it must run after loading. The map is sorted by name,
// hence the rows follow the names and not the order in the job.
void caseOverview(JobContext& ctx) {
    Report& r = ctx.report;
    r.section("Case overview");
    std::vector<std::vector<std::string>> rows;
    for (const auto& [name, rc] : ctx.cases) {
        // A run still active takes precedence over an incomplete one when both flags are set.
        const char* state = rc->runActive ? " (running)" : rc->runIncomplete ? " (incomplete run)" : "";
        rows.push_back(
            {name, rc->format,
             std::to_string(rc->nx) + " x " + std::to_string(rc->ny) + " x " + std::to_string(rc->nz),
             std::to_string(rc->activeCellCount()), std::to_string(rc->stepCount()),
             (rc->stepTimes.empty() ? "-" : formatTime(rc->stepTimes.back())) + state,
             std::to_string(rc->wells.size()), std::to_string(rc->summary.names.size()), rc->simulator});
    }
    r.table({"Case", "Format", "Grid", "Active cells", "Report steps", "End time", "Wells", "Summary vectors",
             "Simulator"},
            rows, "Result cases loaded.", "");
    // A run that did not finish reads like a shorter run: the report says so for each such case.
    for (const auto& [name, rc] : ctx.cases)
        if (rc->runIncomplete || rc->runActive)
            r.paragraph("<b>Case " + htmlEscape(name) + ": " + htmlEscape(rc->runNote()) + ".</b> " +
                        (rc->runActive ? "Its run goes on; its results stop at the last report written."
                                       : "Its results stop where its run was interrupted."));
    for (const auto& [name, rc] : ctx.cases) {
        if (rc->wells.empty()) continue;
        std::vector<std::vector<std::string>> wellRows;
        for (const Well& w : rc->wells) {
            std::string first;
            if (!w.cells.empty()) {
                // ijk holds three numbers per cell, so cell 4 reads elements 12, 13 and 14. The
                // test below rejects a negative index first, because its unsigned form would be
                // huge; the connection then stays blank in the table.
                const std::size_t c = static_cast<std::size_t>(w.cells.front());
                if (w.cells.front() >= 0 && 3 * c + 2 < rc->ijk.size())
                    first = std::string("(").append(std::to_string(rc->ijk[3 * c])) + ", " +
                            std::to_string(rc->ijk[3 * c + 1]) + ", " + std::to_string(rc->ijk[3 * c + 2]) +
                            ")";
            }
            wellRows.push_back({w.name, w.type, std::to_string(w.cells.size()), first});
        }
        r.table({"Well", "Type", "Connections", "First connection (I, J, K)"}, wellRows,
                "Wells of case " + name + ".", "");
    }
}

namespace {

int runJobItems(JobContext& ctx, std::ostream& out) {
    const Json& job = ctx.job;
    ctx.report.title = job.value("title", std::string("Reservoir simulation post-processing report"));
    // The output folder is settled and created before any case is opened, so a folder that cannot
    // be created ends the job early.
    ctx.report.output = resolveJobPath(ctx, job.value("output", std::string("output/report")));
    fs::create_directories(ctx.report.output);
    // Must precede the items, whose opt... lookups fall back on this copy.
    if (job.contains("defaults")) ctx.defaults = job["defaults"];

    if (!ctx.jobFile.empty()) ctx.report.inputs.push_back(ctx.jobFile);
    const std::vector<ListedCase> listed = listCases(job.at("cases"));
    // An explicit default is set before the loading loop, which fills in the first listed case
    // only while the name is still empty.
    if (job.contains("default_case")) ctx.defaultCase = job["default_case"].get<std::string>();
    for (const ListedCase& entry : listed) {
        const std::string path = resolveJobPath(ctx, entry.path);
        std::shared_ptr<ResultCase> rc;
        try {
            rc = ResultCase::open(path, entry.name);
        } catch (const std::exception& e) {
            // Names the case, since an error from opening a file need not say which entry of the
            // job it belongs to.
            throw std::runtime_error("case '" + entry.name + "': " + e.what());
        }
        // A name listed twice keeps the later case in the map, while report.cases receives both.
        ctx.cases[entry.name] = rc;
        ctx.report.cases.push_back(rc);
        for (const std::string& file : rc->inputFiles()) ctx.report.inputs.push_back(file);
        if (ctx.defaultCase.empty()) ctx.defaultCase = entry.name;
        out << zan::printfText("[case] %s: %s (%s, %d x %d x %d, %d steps%s)\n", entry.name.c_str(),
                               path.c_str(), rc->format.c_str(), rc->nx, rc->ny, rc->nz, rc->stepCount(),
                               rc->runNote().empty() ? "" : (", " + rc->runNote()).c_str());
    }

    const Json& derived = listMember(job, "derived");
    for (std::size_t i = 0; i < derived.size(); ++i) {
        const Json& entry = derived[i];
        const std::string sel = entry.value("case", std::string("*"));
        const std::string name = entry.at("name").get<std::string>();
        const std::string expr = entry.at("expr").get<std::string>();
        const std::string unit = entry.value("unit", std::string());
        for (const auto& [caseName, rc] : ctx.cases) {
            // The selector "*", also used when "case" is absent, matches every case; otherwise the
            // names must be equal.
            if (sel != "*" && sel != caseName) continue;
            try {
                rc->addDerived(name, expr, unit);
            } catch (const std::exception& e) {
                // An error from addDerived carries no JSON path, so the entry's index from 0 is
                // put in front, as in "/derived/0: ...".
                throw std::runtime_error("/derived/" + std::to_string(i) + ": " + e.what());
            }
        }
    }

    // The report page is refused before any item writes, an item's own files as it writes them.
    ctx.report.file("report.html");
    caseOverview(ctx);

    int number = 0;
    for (const Json& item : job.at("items")) {
        // Read outside the try block: an item without a text "type" ends the whole job instead of
        // counting as one failed item.
        const std::string type = item.at("type").get<std::string>();
        const auto start = std::chrono::steady_clock::now();
        // Items are numbered from 1, while JSON paths in messages count from 0, so item 3 is
        // "/items/2".
        ++number;
        try {
            // The heading and text are written before the handler is looked up, so they stand
            // above the item's output, or above its failure paragraph.
            if (item.is_object() && item.contains("section"))
                ctx.report.section(item["section"].get<std::string>());
            if (item.is_object() && item.contains("text"))
                ctx.report.paragraph(item["text"].get<std::string>());
            const ItemHandler handler = findItemHandler(type);
            if (!handler) throw std::runtime_error("unknown item type '" + type + "'");
            handler(ctx, item, number);
            const double seconds =
                std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
            out << zan::printfText("[item %d] %-10s done (%.1f s)\n", number, type.c_str(), seconds);
        } catch (const OutputOverInput&) {
            // This handler has to come before the one for std::exception; otherwise the error
            // would be recorded as an item failure and the job would carry on.
            throw;
        } catch (const std::exception& e) {
            const std::string message = jobErrorText(ctx, e, false);
            // clipExcerpts shortens quoted excerpts, so the type is wrapped in quotes for the call
            // and the quotes are cut off again afterwards.
            const std::string shown = clipExcerpts("'" + type + "'");
            const std::string label = shown.substr(1, shown.size() - 2);
            out << zan::printfText("[item %d %s] ERROR: ", number, label.c_str()) << message << "\n";
            // The label and message are escaped because they may quote text from the job, and
            // paragraph is given HTML here.
            ctx.report.paragraph("<b style='color:#c33'>Item " + std::to_string(number) + " (" +
                                 htmlEscape(label) + ") failed: " + htmlEscape(message) + "</b>");
            ++ctx.errors;
        }
    }

    // Reached even when items failed, so the page shows the successful items together with the
    // failure paragraphs.
    ctx.report.write();
    out << zan::printfText("[report] %s/report.html (%d figures, %d tables, %d errors)\n",
                           ctx.report.output.c_str(), ctx.report.figures, ctx.report.tables, ctx.errors);
    return ctx.errors != 0 ? 1 : 0;
}

}  // namespace

int runJob(JobContext& ctx, std::ostream& out) {
    try {
        return runJobItems(ctx, out);
    } catch (const std::exception& e) {
        // Turns any escaping error into a runtime_error with its final text, so callers need not
        // know the JSON library's exception types.
        throw std::runtime_error(jobErrorText(ctx, e, true));
    }
}

Json parseJobText(const std::string& text, const std::string& file) {
    // Comes first so that a document nested too deeply is refused before a JSON value is built
    // from it.
    checkNesting(text, file);
    try {
        // The arguments after the text mean no callback, errors thrown as exceptions, and comments
        // skipped.
        return Json::parse(text, nullptr, true, true);
    } catch (const Json::parse_error& e) {
        // "parse error at line L, column C: what" becomes "<file>:L:C: what".
        std::string message = jsonMessage(e);
        int line = 0, column = 0, used = 0;
        if (std::sscanf(message.c_str(), "parse error at line %d, column %d: %n", &line, &column, &used) ==
                2 &&
            used > 0)
            message = std::to_string(line) + ":" + std::to_string(column) + ": " + message.substr(used);
        throw std::runtime_error(file + ":" + clipExcerpts(message));
    } catch (const Json::exception& e) {
        // A number beyond the range of a double ("number overflow parsing '1e309'"): the line of
        // the first such token.
        const std::string message = jsonMessage(e);
        int line = 0;
        // The token is taken from between the first and last single quote of the message and
        // looked up in the source text. The line is one plus the newlines before it, and stays 0,
        // hence unprinted, when the token is not found.
        const std::size_t open = message.find('\''), close = message.rfind('\'');
        if (open != std::string::npos && close > open) {
            const std::size_t at = text.find(message.substr(open + 1, close - open - 1));
            if (at != std::string::npos)
                line = 1 + static_cast<int>(std::count(text.begin(),
                                                       text.begin() + static_cast<std::ptrdiff_t>(at), '\n'));
        }
        throw std::runtime_error(file + ":" + (line > 0 ? std::to_string(line) + ": " : " ") +
                                 clipExcerpts(message));
    }
}

Json readJobFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw std::runtime_error("cannot read " + path);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad()) throw std::runtime_error("cannot read " + path);
    // An empty file reaches the parser as empty text and is reported there as a parse error.
    return parseJobText(text, path);
}

int runJobFile(const std::string& path, std::ostream& out, const zan::ViewSwitches& developer) {
    JobContext ctx;
    ctx.developer = developer;
    // Reading happens before runJob, so its errors are not wrapped there; they already name the
    // file.
    ctx.job = readJobFile(path);
    ctx.jobFile = path;
    // A bare file name has no parent folder, which leaves this empty, and relative paths in the
    // job then depend on the working directory.
    ctx.baseFolder = fs::path(path).parent_path().string();
    return runJob(ctx, out);
}

const Json& listMember(const Json& object, const std::string& key) {
    // Static, so that a reference to it outlives the call. The other result points into `object`,
    // so the caller must keep that alive and not pass a temporary.
    static const Json none = Json::array();
    return object.is_object() && object.contains(key) ? object[key] : none;
}

std::vector<std::string> textList(const Json& v) {
    std::vector<std::string> out;
    if (v.is_null()) return out;
    if (v.is_string()) return {v.get<std::string>()};
    // A number or boolean iterates as a single element holding itself, so it also ends in the type
    // error. An object yields its values.
    for (const Json& e : v) out.push_back(e.get<std::string>());
    return out;
}

std::vector<double> readPropertyValues(const Json& item, ResultCase& rc, int step, std::string& name) {
    name = item.value("property", std::string(kDefaultProperty));
    if (item.contains("expr")) {
        // "expr" takes precedence over "property": the expression is added to the case under the
        // chosen name, "EXPR" by default, and then read back like a stored property.
        name = item.value("name", std::string("EXPR"));
        rc.addDerived(name, item["expr"].get<std::string>(), item.value("unit", std::string()));
    }
    // Copies the values, so the caller may change them without touching what the case holds.
    return *rc.values(name, step);
}

std::vector<int> selectSteps(const Json& item, const ResultCase& rc) {
    const int n = rc.stepCount();
    std::vector<int> steps;
    if (!item.is_object()) {
        steps = {-1};
    } else {
        // "steps" outranks "step", which outranks "time". The -1 stands for the last step and is
        // resolved at the end.
        if (!item.contains("steps")) {
            if (item.contains("step"))
                steps = {jsonInt(item["step"])};
            else if (item.contains("time"))
                steps = {rc.nearestStep(item["time"].get<double>())};
            else
                steps = {-1};
        } else if (const Json& s = item["steps"]; s.is_string()) {
            const std::string text = s.get<std::string>();
            if (text == "all") {
                for (int i = 0; i < n; ++i) steps.push_back(i);
            } else if (text == "last") {
                steps = {n - 1};
            } else if (text.compare(0, 5, "every") == 0) {
                int k = everyCount(text.substr(5));
                if (k <= 0) k = 1;
                for (int i = 0; i < n; i += k) steps.push_back(i);
                // The last step is added when the stride misses it: 10 steps with "every 4" give
                // 0, 4, 8 and then 9.
                if (steps.empty() || steps.back() != n - 1) steps.push_back(n - 1);
            }
        } else if (s.is_structured()) {
            for (const Json& e : s) steps.push_back(jsonInt(e));
        } else {
            steps = {jsonInt(s)};
        }
        if (item.contains("times")) {
            const Json& times = item["times"];
            if (times.is_structured())
                for (const Json& t : times) steps.push_back(rc.nearestStep(t.get<double>()));
            else
                steps.push_back(rc.nearestStep(times.get<double>()));
        }
    }
    // With 10 steps, -1 becomes 9 and -10 becomes 0. Duplicates and the order given are kept, and
    // entries past the end stay as they are.
    for (int& s : steps)
        if (s < 0) s += n;
    return steps;
}

int firstSelectedStep(const Json& item, const ResultCase& rc) {
    const std::vector<int> steps = selectSteps(item, rc);
    if (steps.empty()) throw std::runtime_error("no report steps selected");
    return steps.front();
}

PlotStyle readPlotStyle(const JobContext& ctx, const Json& item) {
    PlotStyle style;
    // The font size can come from the job's defaults, but the titles, log flags and ranges below
    // are read from the item alone. An absent range keeps its NaN limits, which mean automatic.
    style.fontSize = ctx.optInt(item, "font", 15);
    style.title = item.value("title", std::string());
    style.xTitle = item.value("xlabel", std::string());
    style.yTitle = item.value("ylabel", std::string());
    style.logX = item.value("logx", false);
    style.logY = item.value("logy", false);
    readRange(item, "xrange", style.xMin, style.xMax);
    readRange(item, "yrange", style.yMin, style.yMax);
    return style;
}

MapStyle readMapStyle(const JobContext& ctx, const Json& item) {
    MapStyle style;
    style.fontSize = ctx.optInt(item, "font", 16);
    style.colormap = ctx.optString(item, "colormap", "turbo");
    style.reverse = ctx.optBool(item, "reverse", false);
    style.logScale = ctx.optBool(item, "log", false);
    style.levels = ctx.optInt(item, "levels", 0);
    style.mesh = ctx.optBool(item, "mesh", false);
    style.isolines = ctx.optInt(item, "isolines", 0);
    // Isovalues and the range belong to the item alone, unlike the options around them, which also
    // consult the job's defaults.
    if (item.contains("isovalues"))
        for (const Json& v : item["isovalues"]) style.isovalues.push_back(v.get<double>());
    if (item.contains("range")) {
        // A given range turns automatic scaling off; without one, the style's automatic setting
        // stays.
        style.autoRange = false;
        readRange(item, "range", style.rangeMin, style.rangeMax);
    }
    style.background = ctx.optString(item, "background2d", "white");
    return style;
}

}  // namespace post
