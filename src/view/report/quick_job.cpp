/*
 * Builds a post-processing job for a result case without input from the user, writes it to disk
 * and runs it. The job is a JSON object whose items are chosen by asking which cell arrays and
 * summary vectors the case holds, so a missing quantity drops its items instead of producing empty
 * ones. One collector gathers the items in report order while the job builder walks through
 * summary plots, static properties, time-dependent views and well logs. The command at the end
 * opens the case, fixes the paths, saves the job and hands the same object to the job runner.
 */
#include <algorithm>
#include <filesystem>

#include "core/report_catalog.hpp"
#include "post/output_file.hpp"
#include "view/report/items.hpp"

namespace post {

namespace {

namespace rep = zan::report;

// The results-file name of a report array: the job names arrays by their catalogue records, so a
// renamed array is followed here without an edit.
std::string nameOf(const zan::ReportArraySpec& spec) {
    return std::string(spec.name);
}

// The arrays with a 3-D view of their own, after the saturations: record, section, colour map and
// caption.
struct ArrayView {
    // The record is held by pointer and its name is read only when the job is built, so the table
    // keeps no copy of a name that could fall out of step with the catalogue.
    const zan::ReportArraySpec* spec;
    const char* section;
    const char* colormap;
    const char* caption;
};
// The order of the entries is the order of the views in the job. An entry whose array the case
// lacks is skipped by addView, so a row can be added here without a test elsewhere.
const ArrayView kArrayViews[] = {
    {&rep::kPolymer, "Polymer", "viridis", "Polymer concentration in the water phase."},
    {&rep::kSurfactant, "Surfactant", "viridis", "Surfactant concentration."},
    {&rep::kAlkaline, "Alkali", "viridis", "Alkali concentration."},
    {&rep::kTemperature, "Temperature", "turbo", "Temperature (thermal processes)."},
    {&rep::kGcPh, "Geochemistry", "turbo", "Aqueous pH (local chemical equilibrium)."},
    {&rep::kMeorBiomass, "Microbial EOR", "viridis", "Suspended biomass concentration (kg/m3 water)."},
    {&rep::kOilDensity, "Compositional", "viridis", "Oil-phase mass density (0 where no oil phase)."},
    {&rep::kGcWettability, "Wettability", "coolwarm",
     "Wettability-alteration weight (0 high-salinity curves, 1 low-salinity curves)."},
};

// The arrays a well log shows, first two the case holds.
const zan::ReportArraySpec* const kLogArrays[] = {&rep::kGasSaturation, &rep::kOilSaturation,
                                                  &rep::kWaterSaturation, &rep::kPressure};

// The job's items under construction, with the section a later plot item may still open.
class QuickItems {
  public:
    // The case is kept by reference and must outlive this object. The sample steps are kept as an
    // own copy and go into each view that addView makes.
    QuickItems(const ResultCase& rc, Json samples) : rc_(rc), samples_(std::move(samples)) {}

    void add(Json item) { items_.push_back(std::move(item)); }
    bool has(const std::string& property) const { return rc_.hasProperty(property); }
    // Tests for one exact name, where indexOf gives a negative number for an absent vector.
    // hasPattern is the test for names with a wildcard, such as WBHP:*.
    bool hasVector(const std::string& name) const { return rc_.summary.indexOf(name) >= 0; }
    bool hasPattern(const std::string& pattern) const { return !rc_.summary.match(pattern).empty(); }

    // Adds a 3-D view at the sample steps, or nothing when the case lacks the property, so callers
    // need no test of their own.
    void addView(const std::string& section, const std::string& property, const std::string& colormap,
                 const std::string& caption) {
        if (!has(property)) return;
        add({{"type", "view3d"},
             {"section", section},
             {"property", property},
             {"steps", samples_},
             {"colormap", colormap},
             {"caption", caption}});
    }

    // A plot of the candidates the summary holds; the pending section heads the first plot added.
    // A plot shows two units at most, one per y axis: the vectors of further units get plots of
    // their own, titled with their units.
    void addPlot(const std::string& section, const std::string& title,
                 const std::vector<std::string>& candidates) {
        // An empty section leaves an earlier pending one in place; a non-empty one replaces it.
        // The heading is thus not lost when the first plots of a section turn out to have no
        // vectors.
        if (!section.empty()) pendingSection_ = section;
        // The two lists run in parallel: byUnit[i] holds the candidates whose unit is units[i], in
        // order of first appearance. They must grow together.
        std::vector<std::string> units;
        std::vector<std::vector<std::string>> byUnit;
        for (const std::string& c : candidates) {
            const bool pattern = c.find('*') != std::string::npos;
            // A candidate with a star counts as present if it matches some vector or is itself the
            // literal name of one. A plain name needs an exact hit.
            const bool taken = pattern ? hasPattern(c) || hasVector(c) : hasVector(c);
            if (!taken) continue;
            const std::vector<std::string> matched = rc_.summary.match(c);
            // A pattern is filed under the unit of its first match alone, and it goes into the
            // plot as the pattern, not as the list of its matches.
            const std::string unit = unitOf(matched.empty() ? c : matched.front());
            const auto at = std::find(units.begin(), units.end(), unit);
            if (at == units.end()) {
                units.push_back(unit);
                byUnit.push_back({c});
            } else {
                byUnit[static_cast<std::size_t>(at - units.begin())].push_back(c);
            }
        }
        // Takes the unit groups two at a time. With three units, g = 0 plots groups 0 and 1 under
        // the plain title, and g = 2 plots group 2 with its unit added in brackets. With no
        // candidate present the loop does not run and the pending section stays pending.
        for (std::size_t g = 0; g < byUnit.size(); g += 2) {
            Json vectors = Json::array();
            std::string unitList;
            // The bound stops an odd last group from reading past the end: with three groups and g
            // = 2, min(4, 3) ends the loop after k = 2.
            for (std::size_t k = g; k < std::min(g + 2, byUnit.size()); ++k) {
                for (const std::string& v : byUnit[k]) vectors.push_back(v);
                unitList += (k > g ? ", " : "") + (units[k].empty() ? std::string("no unit") : units[k]);
            }
            Json item = {{"type", "plot"},
                         {"title", g == 0 ? title : title + " (" + unitList + ")"},
                         {"vectors", vectors}};
            if (!pendingSection_.empty()) item["section"] = pendingSection_;
            // Cleared after the first plot, so that the further plots of this call and of later
            // calls do not open the same section again.
            pendingSection_.clear();
            add(std::move(item));
        }
    }

    // Moves the items out, so it is to be called once, after the last add.
    Json take() { return std::move(items_); }

  private:
    // Returns an empty string for an unknown vector and also when the unit list is shorter than
    // the name list. Vectors without a unit therefore form a group of their own, shown as "no
    // unit" in a title that lists units.
    std::string unitOf(const std::string& vector) const {
        const int i = rc_.summary.indexOf(vector);
        return i >= 0 && static_cast<std::size_t>(i) < rc_.summary.units.size()
                   ? rc_.summary.units[static_cast<std::size_t>(i)]
                   : std::string();
    }

    const ResultCase& rc_;
    Json samples_;
    std::string pendingSection_;
    Json items_ = Json::array();
};

}  // namespace

// Picks up to four ascending, distinct step indices at about a quarter, half and three quarters of
// the run and at its end. For n = 100 they are 25, 50, 75 and 99; for n = 3 the candidates 0, 1,
// 2, 2 leave 1 and 2. No steps give an empty array.
Json quickSampleSteps(int n) {
    Json steps = Json::array();
    if (n < 1) return steps;
    for (const int s : {n / 4, n / 2, 3 * n / 4, n - 1})
        if (s > 0 && std::find(steps.begin(), steps.end(), Json(s)) == steps.end()) steps.push_back(s);
    // Step 0 is left out above, so a case with a single step would end up with nothing; here it
    // gets step 0, its only one.
    if (steps.empty()) steps.push_back(n - 1);
    return steps;
}

// Turns the case into the complete job object; the paths are stored as given, so the caller must
// make them absolute first. A case without report steps still gets its summary plots and static
// properties, but no time-dependent items and no well log.
Json quickJob(const ResultCase& rc, const std::string& casePath, const std::string& outputFolder) {
    const int n = rc.stepCount();
    // A grid one cell thick in J is treated as a vertical section: areal maps and streamlines are
    // dropped, the slice needs no index, and pictures are less high.
    const bool section2d = rc.ny == 1;
    const Json samples = quickSampleSteps(n);
    // Long runs are thinned by a whole-number stride to keep movies short: 60 steps are all taken,
    // 200 steps give "every5", about 40 frames.
    const std::string movieSteps = n <= 60 ? std::string("all") : "every" + std::to_string(n / 40);
    const std::string sgas = nameOf(rep::kGasSaturation), soil = nameOf(rep::kOilSaturation);
    const std::string swat = nameOf(rep::kWaterSaturation), pressure = nameOf(rep::kPressure);
    const std::string temp = nameOf(rep::kTemperature), xco2 = nameOf(rep::kCo2Fraction);
    const std::string co2Mass = nameOf(rep::kCo2Mass), permx = nameOf(rep::kPermX);
    // Property name, lower bound and upper bound. The caption of the plume view repeats the 0.001
    // as text, so the two must be changed together.
    const Json plumeFilter = {{"property", Json::array({Json::array({sgas, 0.001, 1.0})})}};
    QuickItems q(rc, samples);
    // Any one of these marks a CO2 case. The flag decides between the plain gas saturation view
    // and the plume items below, so the two never appear together.
    const bool co2 = q.has(xco2) || q.has(co2Mass) || q.hasVector("FCO2T");

    if (!rc.summary.names.empty()) {
        Json inventory = Json::array();
        // Only the vectors the case holds are listed, in this fixed order, and the plot is left
        // out when none is found.
        for (const char* v : {"FCO2T", "FCO2MOB", "FCO2IMM", "FCO2DIS", "FCO2IT"})
            if (q.hasVector(v)) inventory.push_back(v);
        if (!inventory.empty())
            q.add({{"type", "plot"},
                   {"section", "Field performance"},
                   {"title", "CO2 inventory"},
                   {"vectors", inventory}});
        if (q.hasVector("FPR"))
            q.add(
                {{"type", "plot"}, {"title", "Field pressure"}, {"vectors", Json::array({"FPR", "FPRMAX"})}});
        if (q.hasPattern("WBHP:*"))
            q.add({{"type", "plot"},
                   {"section", "Wells"},
                   {"title", "Well bottom-hole pressure"},
                   {"vectors", Json::array({"WBHP:*"})}});
        if (q.hasPattern("WCO2R:*"))
            q.add({{"type", "plot"}, {"title", "Well CO2 rates"}, {"vectors", Json::array({"WCO2R:*"})}});
        if (q.hasPattern("WWATR:*"))
            q.add({{"type", "plot"}, {"title", "Well water rates"}, {"vectors", Json::array({"WWATR:*"})}});
        if (q.hasPattern("BPR:*"))
            q.add({{"type", "plot"},
                   {"section", "Observation points"},
                   {"title", "Observation pressure"},
                   {"vectors", Json::array({"BPR:*"})}});
        if (q.hasVector("TIMESTEP"))
            q.add({{"type", "plot"},
                   {"section", "Numerical performance"},
                   {"title", "Time step size"},
                   {"vectors", Json::array({"TIMESTEP"})},
                   {"logy", true}});
        // The section name is passed once and the calls after it pass none. If a case holds FOPT
        // but no production rates, this call adds nothing and the cumulative plot of the next call
        // opens "Production" instead.
        q.addPlot("Production", "Field production rates", {"FOPR", "FWPR", "FGPR"});
        q.addPlot("", "Field cumulative production", {"FOPT", "FWPT", "FGPT"});
        q.addPlot("", "Field injection rates", {"FWIR", "FGIR"});
        q.addPlot("", "Producer oil rates", {"WOPR:*"});
        q.addPlot("", "Injector water rates", {"WWIR:*"});
        q.addPlot("", "Chemical injection / production",
                  {"FCIR", "FCPR", "FSIR", "FSPR", "FTIRALK", "FTPRALK"});
        q.addPlot("", "Heat loss to over/underburden", {"FHLR"});
    }

    if (q.has(permx)) {
        q.add({{"type", "view3d"},
               {"section", "Static properties"},
               {"property", permx},
               {"log", true},
               {"colormap", "viridis"},
               {"range_mode", "step"}});
        q.add({{"type", "histogram"}, {"property", permx}, {"log", true}, {"bins", 30}});
    }
    // Porosity is tested first, so the property list below has at least one entry. The region and
    // weight arrays are named only if the case has them.
    if (q.has(nameOf(rep::kPorosity))) {
        Json properties = Json::array();
        for (const zan::ReportArraySpec* p : {&rep::kPorosity, &rep::kPermX, &rep::kPermZ})
            if (q.has(nameOf(*p))) properties.push_back(nameOf(*p));
        const std::string bulk = nameOf(rep::kBulkVolume);
        q.add({{"type", "stats"},
               {"properties", properties},
               {"regions", q.has("FIPNUM") ? "FIPNUM" : ""},
               {"weight", q.has(bulk) ? bulk : ""}});
    }

    // The items below refer to the sample steps or to step -1, which need at least one report
    // step.
    if (n >= 1) {
        const int movieHeight = section2d ? 640 : 800;
        if (q.has(sgas) && !co2)
            q.add({{"type", "view3d"},
                   {"section", "Gas saturation"},
                   {"property", sgas},
                   {"steps", samples},
                   {"colormap", "turbo"},
                   {"caption", "Gas saturation at four report times."}});
        if (co2 && q.has(sgas)) {
            q.add({{"type", "view3d"},
                   {"section", "CO2 plume"},
                   {"property", sgas},
                   {"steps", samples},
                   {"filter", plumeFilter},
                   {"colormap", "turbo"},
                   {"caption", "Gas saturation (cells with " + sgas + " > 0.001; wells shown)."}});
            q.add({{"type", "movie"},
                   {"property", sgas},
                   {"steps", movieSteps},
                   {"filter", plumeFilter},
                   {"width", 1280},
                   {"height", movieHeight}});
            if (!section2d && q.has(co2Mass)) {
                q.add({{"type", "map"},
                       {"property", co2Mass},
                       {"agg", "SUM_PER_AREA"},
                       {"steps", samples},
                       {"colormap", "co2"},
                       {"isolines", 6},
                       {"caption",
                        "CO2 column mass per unit area (kg/m2): the areal footprint of the stored CO2."}});
                q.add({{"type", "map"},
                       {"property", sgas},
                       {"agg", "MAX"},
                       {"step", -1},
                       {"colormap", "turbo"}});
            }
            // Kept as a variable because the CO2 fraction slice further down is a copy of it and
            // must lie in the same plane with the same vertical scale.
            Json section = {{"type", "section"},
                            {"property", sgas},
                            {"steps", samples},
                            {"dir", "J"},
                            {"colormap", "turbo"}};
            if (!section2d) {
                // Puts the slice through the first cell of the first well. Without wells or well
                // cells no index is set.
                if (!rc.wells.empty() && !rc.wells.front().cells.empty()) {
                    const std::size_t c = static_cast<std::size_t>(rc.wells.front().cells.front());
                    // The ijk list holds three numbers per cell, so 3 * c + 1 is the J index of
                    // cell c: cell 10 reads entry 31. The bound test skips a cell number the list
                    // does not cover.
                    if (3 * c + 1 < rc.ijk.size()) section["index"] = rc.ijk[3 * c + 1];
                }
                section["yscale"] = rc.autoZScale();
            }
            q.add(section);
            if (q.has(xco2)) {
                // Copied after the index and scale are set; only the property, colour map and
                // steps are then replaced.
                Json xco2Section = section;
                xco2Section["property"] = xco2;
                xco2Section["colormap"] = "co2";
                xco2Section["steps"] = Json::array({-1});
                q.add(xco2Section);
            }
            if (!section2d && q.has("VELG_X"))
                q.add({{"type", "view3d"},
                       {"property", sgas},
                       {"step", -1},
                       {"opacity", 0.25},
                       {"mesh", false},
                       {"filter", plumeFilter},
                       {"streamlines", {{"phase", "G"}, {"seeds", 250}}},
                       {"caption",
                        "CO2-phase streamlines (from cell Darcy velocities) inside the gas plume."}});
            q.add({{"type", "plume"}, {"section", "Plume metrics"}});
        }
        q.addView("Oil saturation", soil, "turbo",
                  "Oil saturation at four report times (sweep and residual oil).");
        if (q.has(soil))
            q.add({{"type", "movie"},
                   {"property", soil},
                   {"steps", movieSteps},
                   {"width", 1280},
                   {"height", movieHeight}});
        q.addView("Water saturation", swat, "turbo", "Water saturation.");
        for (const ArrayView& v : kArrayViews) q.addView(v.section, nameOf(*v.spec), v.colormap, v.caption);
        if (q.has(pressure)) {
            q.add({{"type", "view3d"},
                   {"section", "Pressure"},
                   {"property", pressure},
                   {"step", -1},
                   {"range_mode", "step"}});
            // With a single step the last state is also the first, and the change would be zero
            // everywhere.
            if (n != 1) {
                const std::string unit = rc.propertyUnit(pressure);
                // The expression is put together from the array name: for an array P it reads
                // "P-P@first". The result is called DP, and the property entry must use the same
                // name to show it.
                q.add({{"type", "section"},
                       {"expr", pressure + "-" + pressure + "@first"},
                       {"name", "DP"},
                       {"unit", unit},
                       {"property", "DP"},
                       {"step", -1},
                       {"colormap", "coolwarm"},
                       {"dir", "J"},
                       {"caption", "Pressure change since the initial state (" + unit + ")."}});
            }
            q.add({{"type", "histogram"}, {"property", pressure}, {"step", -1}, {"bins", 40}});
        }
        // This slice comes in addition to the temperature view that the array table has already
        // added.
        if (q.has(temp))
            q.add(
                {{"type", "section"}, {"property", temp}, {"step", -1}, {"colormap", "turbo"}, {"dir", "J"}});
    }

    Json logProperties = Json::array();
    // Stops at two properties in the order of the list: a case without gas saturation gets oil and
    // water, and pressure comes in only when fewer than two saturations are present.
    for (const zan::ReportArraySpec* p : kLogArrays)
        if (logProperties.size() < 2 && q.has(nameOf(*p))) logProperties.push_back(nameOf(*p));
    if (!rc.wells.empty() && n >= 1 && !logProperties.empty()) {
        // Takes the first well whose path has at least two points, since fewer do not make a line
        // to log along. If no well qualifies, the job has no log item.
        const auto well =
            std::find_if(rc.wells.begin(), rc.wells.end(), [](const Well& w) { return w.path.size() >= 2; });
        if (well != rc.wells.end())
            q.add({{"type", "welllog"},
                   {"section", "Well logs"},
                   {"well", well->name},
                   {"properties", logProperties},
                   {"steps", n == 1 ? Json::array({-1}) : Json::array({0, -1})}});
    }

    Json job;
    job["title"] = "Post-processing report: " + rc.name;
    job["output"] = outputFolder;
    // The nested braces make an object with one entry, the case name as key and its path as value.
    job["cases"] = {{rc.name, casePath}};
    job["defaults"] = {{"zscale", rc.autoZScale()}, {"width", 1600}, {"height", section2d ? 800 : 1000}};
    // Empties the collector, so this has to follow the last q.add.
    job["items"] = q.take();
    return job;
}

// Opens the case, writes job.json into the output folder, runs the job and returns the runner's
// result. Without an output folder it uses "report" beside the case file: runs/a.dat leads to
// runs/report.
int runQuickCommand(const std::string& casePath, const std::string& outputFolder, std::ostream& out,
                    const zan::ViewSwitches& developer) {
    const std::shared_ptr<ResultCase> rc = ResultCase::open(casePath, "");
    const std::string folder = !outputFolder.empty()
                                   ? outputFolder
                                   : (std::filesystem::path(casePath).parent_path() / "report").string();
    // The job names its case and output folder by absolute paths, so that it runs again as written
    // from any working folder (`zanview run` resolves relative paths against the job's folder).
    auto absolute = [](const std::string& path) {
        return std::filesystem::absolute(path).lexically_normal().string();
    };
    const Json job = quickJob(*rc, absolute(casePath), absolute(folder));
    JobContext ctx;
    ctx.developer = developer;
    ctx.jobFile = folder + "/job.json";
    // The path is checked against the case's own input files before the folder is made and the
    // file written; after the write the check would come too late to protect them.
    refuseOutputOverInputs(ctx.jobFile, rc->inputFiles());
    std::filesystem::create_directories(folder);
    writeTextFile(ctx.jobFile, job.dump(2));
    // The runner receives the object just saved, so the file on disk describes the run that
    // follows.
    ctx.job = job;
    return runJob(ctx, out);
}

}  // namespace post
