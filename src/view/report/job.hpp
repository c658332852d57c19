#pragma once
// A post-processing job: the JSON job file's cases, calculated properties and report items, run
// one item after another into one HTML report; the option readers every item type shares.
#include <functional>
#include <limits>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <ostream>
#include <string>
#include <vector>

#include "core/developer_options.hpp"
#include "post/result_case.hpp"
#include "view/report/report.hpp"

namespace post {

using Json = nlohmann::json;

// The state of one job run, handed to every item handler.
struct JobContext {
    Json job;
    Json defaults = Json::object();
    std::string jobFile;     // the job file's path, naming it in errors; empty: a job made in memory
    std::string baseFolder;  // relative job paths are resolved against it; empty: as they stand
    std::string defaultCase;
    std::map<std::string, std::shared_ptr<ResultCase>> cases;
    zan::ViewSwitches developer;  // handed to every 3-D view of the job
    Report report;
    int errors = 0;

    // Item option lookup: the item's key, then the job's "defaults", then the given default.
    std::string optString(const Json& item, const std::string& key, const std::string& fallback) const;
    int optInt(const Json& item, const std::string& key, int fallback) const;
    bool optBool(const Json& item, const std::string& key, bool fallback) const;
    double optDouble(const Json& item, const std::string& key, double fallback) const;
    int optWidth(const Json& item, int fallback) const { return optInt(item, "width", fallback); }
    int optHeight(const Json& item, int fallback) const { return optInt(item, "height", fallback); }

    // The item's "case" (default: the job's default case); throws "unknown case '<name>'".
    std::shared_ptr<ResultCase> findCase(const Json& item) const;
    ResultCase& findCaseRef(const Json& item) const;
};

// An item handler: (context, the item's JSON object, the item number); throws to fail the item.
using ItemHandler = std::function<void(JobContext&, const Json&, int)>;

// Runs the job: cases, calculated properties, the case overview, every item, report.html.
// Returns 0 when every item succeeded, 1 when one failed; errors outside the items are thrown.
// Every error names the job file and the value ("job.json: /items/2/title: type must be ...").
// Progress lines go to `out`.
int runJob(JobContext& ctx, std::ostream& out);
// The "Case overview" section: the table of the opened cases and one well table per case.
void caseOverview(JobContext& ctx);
// An absolute path as it stands, else joined to the job's folder (when it has one).
std::string resolveJobPath(const JobContext& ctx, const std::string& path);
// The handler of an item type; null for a type the job runner does not know.
ItemHandler findItemHandler(const std::string& type);

// A parsed job file ("//" and "/* */" comments allowed); throws "cannot read <path>",
// "<path>:<line>:<column>: <parse error>" or "<path>:<line>: JSON nested deeper than 64 levels".
Json readJobFile(const std::string& path);
Json parseJobText(const std::string& text, const std::string& file);
// An error of the job as shown to the user: the path of the JSON value it concerns, the message
// without the JSON library's tag, quoted excerpts cut short; `withFile` puts the job file in front
// (errors that end the job; an item's failure line names its item instead).
std::string jobErrorText(const JobContext& ctx, const std::exception& e, bool withFile);

// A JSON number as an int, a real's fraction cut off: a number beyond int's range is refused (the
// JSON library casts it, which is undefined for a real); another type raises its type error.
int jsonInt(const Json& value);
// The item's own whole number `key` (no job default) as jsonInt reads it; `fallback` when absent.
int itemInt(const Json& item, const std::string& key, int fallback);
// `zanview run JOB.json`: reads and runs the job; returns its exit code; throws to end with 2.
int runJobFile(const std::string& path, std::ostream& out, const zan::ViewSwitches& developer = {});

// The object's member `key` by reference (no copy: a deep or large value is never duplicated, and
// the library's errors keep the value's path); an empty array when there is none.
const Json& listMember(const Json& object, const std::string& key);

// The texts of a list, a single text as a list of one, null as none; throws the JSON library's
// type error for an element that is not a text.
std::vector<std::string> textList(const Json& v);

// The values of the item's property ("property", or "expr" defined as "name") at one step; `name`
// receives the property's name.
std::vector<double> readPropertyValues(const Json& item, ResultCase& rc, int step, std::string& name);
// The item's report steps ("steps", "times", "step", "time"), negative entries counted from the
// end; the last step when none is chosen.
std::vector<int> selectSteps(const Json& item, const ResultCase& rc);
// The first selected step; throws "no report steps selected" for an empty selection.
int firstSelectedStep(const Json& item, const ResultCase& rc);

constexpr double kAutoRange = std::numeric_limits<double>::quiet_NaN();

struct PlotStyle {
    std::string title, xTitle, yTitle;
    std::string y2Title;  // the right axis, drawn when a series is on it
    bool logX = false, logY = false;
    bool legend = true;
    double xMin = kAutoRange, xMax = kAutoRange;  // NaN: automatic
    double yMin = kAutoRange, yMax = kAutoRange;
    std::string theme = "white";
    int fontSize = 15;
};

struct MapStyle {
    std::string colormap = "turbo";
    bool reverse = false;
    bool logScale = false;
    int levels = 0;  // 0: continuous colours
    bool autoRange = true;
    double rangeMin = 0.0, rangeMax = 1.0;
    bool mesh = false;
    std::vector<double> isovalues;
    int isolines = 0;
    double verticalScale = 1.0;
    std::string title, xTitle, yTitle, barTitle;
    std::string lengthUnit = "m";
    std::string background = "white";
    int fontSize = 16;
};

// Throws "'<key>' needs two numbers [min, max]" for a range that is not a pair.
PlotStyle readPlotStyle(const JobContext& ctx, const Json& item);
MapStyle readMapStyle(const JobContext& ctx, const Json& item);

}  // namespace post
