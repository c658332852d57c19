// The result tables, the best deck and the HTML report of a finished study.
#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <set>
#include <stdexcept>

#include "hm/engine.hpp"
#include "hm/report.hpp"
#include "hm/text.hpp"

namespace zan::hm {
namespace fs = std::filesystem;

namespace {

// Stage colours for the convergence chart, picked by stage index modulo 10. The literal 10 there
// must stay equal to the number of entries here.
const char* const kPalette[] = {"#4269d0", "#efb118", "#ff725c", "#6cc5b0", "#3ca951",
                                "#ff8ab7", "#a463f2", "#97bbf5", "#9c6b4e", "#9498a0"};

// Replaces the whole file at `path` and returns false when opening, writing or closing failed.
// Binary mode keeps "\n" as a single byte on platforms that would otherwise translate it.
bool writeWhole(const std::string& path, const std::string& text) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << text;
    // Closing before the test matters: buffered text may reach the disk only now, and a failed
    // flush sets the stream's fail state. Testing earlier could report success for a truncated
    // file.
    out.close();
    return static_cast<bool>(out);
}

// Reduces a path to its last component, so the report heading shows no directories.
std::string fileName(const std::string& path) {
    return fs::path(path).filename().string();
}

// Stylesheet embedded in the page's <style> element, so the report needs no separate CSS file. The
// class names used in the markup below (kpis, kpi, grid, card, sub, note) must match the selectors
// here.
const char* const kStyle =
    ":root{--ink:#1d2330;--mute:#5b6475;--line:#d9dee7;--bg:#f6f7f9;--card:#fff;--acc:#4269d0}"
    "body{margin:0;background:var(--bg);color:var(--ink);font:14px/1.5 system-ui,-apple-system,'Segoe "
    "UI',Roboto,sans-serif}"
    "main{max-width:1240px;margin:0 auto;padding:24px 16px 60px}h1{font-size:24px;margin:0 0 "
    "4px}h2{font-size:18px;margin:32px 0 10px;"
    "padding-bottom:6px;border-bottom:1px solid var(--line)}h3{font-size:15px;margin:18px 0 "
    "6px}.sub{color:var(--mute)}"
    ".kpis{display:grid;grid-template-columns:repeat(auto-fit,minmax(160px,1fr));gap:12px;margin:18px 0}"
    ".kpi{background:var(--card);border:1px solid var(--line);border-radius:8px;padding:12px 14px}.kpi "
    "b{display:block;font-size:22px}"
    ".kpi span{color:var(--mute);font-size:12px;text-transform:uppercase;letter-spacing:.04em}"
    ".grid{display:grid;grid-template-columns:repeat(auto-fit,minmax(460px,1fr));gap:14px}"
    ".card{background:var(--card);border:1px solid var(--line);border-radius:8px;padding:10px "
    "12px;overflow-x:auto}"
    "table{border-collapse:collapse;width:100%;font-variant-numeric:tabular-nums}th,td{padding:5px "
    "8px;border-bottom:1px solid var(--line);text-align:right}"
    "th:first-child,td:first-child{text-align:left}th{color:var(--mute);font-weight:600;font-size:12px}"
    "pre{background:var(--card);border:1px solid "
    "var(--line);border-radius:8px;padding:10px;overflow-x:auto;font-size:12px}"
    ".chart{width:100%;max-width:820px;height:auto;display:block;margin:0 "
    "auto}.ct{font-weight:600;font-size:13px;fill:#1d2330}.tx{font-size:11px;fill:#5b6475;text-anchor:middle}"
    ".ty{font-size:11px;fill:#5b6475;text-anchor:end}.al{font-size:12px;fill:#5b6475;text-anchor:middle}.lg{"
    "font-size:11px;fill:#1d2330}"
    ".g{stroke:#e8ebf0}.fr{fill:none;stroke:#c3c9d4}.hm{font-size:10px;text-anchor:middle;fill:#1d2330}.note{"
    "color:var(--mute)}"
    ".ok{color:#2a7d3f}.bad{color:#b42318}@media(max-width:520px){.grid{grid-template-columns:1fr}}";

// Builds a styled line series holding one run's response to `item`. x and y come from runResponse
// and can both be empty, so callers test x.empty() before adding the series to a chart.
ChartSeries responseSeries(const RunRecord* run, const MatchItem& item, const char* name, const char* colour,
                           double width, double opacity, bool dashed, bool inLegend) {
    ChartSeries s;
    s.name = name;
    s.color = colour;
    s.width = width;
    s.opacity = opacity;
    s.dashed = dashed;
    s.inLegend = inLegend;
    runResponse(run, item, s.x, s.y);
    return s;
}

}  // namespace

// Searches backwards for the latest stage named `word` that has usable results, and returns
// nullptr when there is none. An LM stage without lmSd, or an ESMDA stage without ensembles, is
// passed over in favour of an earlier one, so callers may index those vectors. The pointer refers
// to an element of stageResults and is not owned by the caller.
const StageResult* Engine::lastStage(const std::string& word) const {
    // The decrement sits in the condition because the index is unsigned: the body sees size-1 down
    // to 0, and an empty list skips the loop.
    for (std::size_t i = stageResults.size(); i-- > 0;) {
        const StageResult& s = stageResults[i];
        if (s.name == word && (word == "LM"      ? !s.lmSd.empty()
                               : word == "ESMDA" ? !s.esmdaEnsembles.empty()
                                                 : true))
            return &s;
    }
    return nullptr;
}

// Collects one parameter's values across an ensemble, converted from unit scale by fromUnit. The
// prior is the first ensemble, taken whole; the posterior is the last one, restricted to members
// whose run succeeded. With 100 members and 4 failed runs the posterior sample has 96 values, so
// its size must not be assumed to equal the ensemble size.
std::vector<double> Engine::posteriorSample(const StageResult& esmda, std::size_t param, bool prior) const {
    std::vector<double> x;
    const auto& points = prior ? esmda.esmdaEnsembles.front() : esmda.esmdaEnsembles.back();
    const auto& members = esmda.esmdaRuns.back();
    // Point i belongs to run i of the last run set. The size test comes before the access, so
    // posterior points beyond the end of that run set are dropped.
    for (std::size_t i = 0; i < points.size(); ++i)
        if (prior || (i < members.size() && members[i]->successful()))
            x.push_back(control.space.params[param].fromUnit(points[i][param]));
    return x;
}

// Writes the two CSV tables, the best deck and the HTML report into the work directory. A failed
// write is noted and the remaining files are still attempted; the exception at the end names the
// first path that failed.
void Engine::writeResultTables() const {
    std::vector<std::string> failed;
    const fs::path dir(control.workDir);
    const std::vector<Parameter>& params = control.space.params;
    const std::vector<MatchItem>& items = control.observations.items;

    // The row loop must append cells in exactly this order. With 2 parameters and 3 match items a
    // row has 6 + 2 + 3 + 1 = 12 columns.
    std::string csv = "EVAL,STAGE_NO,STAGE,RUN,STATUS,OBJECTIVE";
    for (const Parameter& p : params) csv += "," + p.name;
    for (const MatchItem& item : items) csv += ",Q:" + item.name;
    csv += ",MESSAGE\n";
    // Evaluations are numbered from 1, which matches the x axis of the convergence chart in the
    // report.
    for (std::size_t e = 0; e < evaluations.size(); ++e) {
        const Evaluation& ev = evaluations[e];
        const RunRecord& r = *ev.run;
        csv += std::to_string(e + 1) + "," + std::to_string(ev.stageNumber) + "," + ev.stage + "," +
               std::to_string(r.id) + "," + statusName(r.status) + "," + formatNumber("%.10g", r.objective());
        // Points are stored on the unit scale and textAt turns a coordinate into the parameter's
        // text. A coordinate beyond the end of the point is printed as 0.0, the low end.
        for (std::size_t i = 0; i < params.size(); ++i)
            csv.append(",").append(params[i].textAt(i < ev.point.size() ? ev.point[i] : 0.0));
        // A failed run, or an item without a misfit entry, gets an empty cell rather than no cell,
        // so MESSAGE stays in its column.
        for (std::size_t s = 0; s < items.size(); ++s)
            csv.append(",").append(r.successful() && s < r.misfit.seriesMse.size()
                                       ? formatNumber("%.8g", r.misfit.seriesMse[s])
                                       : std::string());
        // Works on a copy so the run record keeps its text. Fields are not quoted, so a comma in
        // the message would start a new column: "a, b" is written as "a; b".
        std::string message = r.message;
        std::replace(message.begin(), message.end(), ',', ';');
        csv += "," + message + "\n";
    }
    if (!writeWhole((dir / "evaluations.csv").string(), csv))
        failed.push_back((dir / "evaluations.csv").string());

    const std::vector<double> basePoint = control.space.basePoint();
    const std::vector<double> bestAt = bestPoint();
    const StageResult* lm = lastStage("LM");
    const StageResult* esmda = lastStage("ESMDA");
    // The optional column groups depend on the same two pointers here and in the row loop. If a
    // column is added to a group, the header, the filled cells and any empty placeholders must
    // change together.
    std::string table = "PARAMETER,LOW,HIGH,BASE,BEST";
    if (lm != nullptr) table += ",LM_VALUE,LM_SD";
    if (esmda != nullptr) table += ",POST_P10,POST_P50,POST_P90,POST_MEAN,POST_SD";
    table += "\n";
    for (std::size_t i = 0; i < params.size(); ++i) {
        // Unit coordinates 0 and 1 are the ends of the range, hence LOW and HIGH. BEST stays empty
        // while there is no best run, and bestAt is not indexed then.
        table += params[i].name + "," + params[i].textAt(0.0) + "," + params[i].textAt(1.0) + "," +
                 params[i].textAt(basePoint[i]) + "," +
                 (best != nullptr ? params[i].textAt(bestAt[i]) : std::string());
        if (lm != nullptr) {
            // lmParams lists the parameter indices that LM varied, so a parameter's position in it
            // selects the entry of lmSd and lmIdentifiable. With lmParams = {0, 2}, parameter 2
            // has j = 1. lmPoint is indexed by the full parameter number i instead.
            const auto at = std::find(lm->lmParams.begin(), lm->lmParams.end(), static_cast<std::int32_t>(i));
            if (at == lm->lmParams.end()) {
                // LM did not vary this parameter; the two commas keep LM_VALUE and LM_SD as empty
                // cells.
                table += ",,";
            } else {
                const auto j = static_cast<std::size_t>(at - lm->lmParams.begin());
                table += "," + params[i].textAt(lm->lmPoint[i]) + "," +
                         (lm->lmIdentifiable[j] ? formatNumber("%f", lm->lmSd[j])
                                                : std::string("not identifiable"));
            }
        }
        if (esmda != nullptr) {
            const std::vector<double> x = posteriorSample(*esmda, i);
            const double n = static_cast<double>(x.size());
            double mean = 0.0, squares = 0.0;
            for (const double v : x) mean += v;
            // Dividing is needed only from two values up: a single value is its own mean, and an
            // empty sample leaves 0.
            mean = x.size() >= 2 ? mean / n : mean;
            for (const double v : x) squares += (v - mean) * (v - mean);
            // Sample standard deviation with divisor n - 1: for 1, 2, 3 the mean is 2, the squares
            // sum to 2 and the result is sqrt(2 / 2) = 1. The size test keeps n - 1 from being
            // zero or negative. A spread below about 1e-12 of the mean counts as rounding noise
            // and gives exactly 0.
            const double sd =
                x.size() <= 1 || squares <= 1e-24 * n * mean * mean ? 0.0 : std::sqrt(squares / (n - 1));
            for (const double p : {0.1, 0.5, 0.9}) table += "," + formatNumber("%.8g", quantile(x, p));
            table += "," + formatNumber("%.8g", mean) + "," + formatNumber("%.8g", sd);
        }
        table += "\n";
    }
    if (!writeWhole((dir / "parameters.csv").string(), table))
        failed.push_back((dir / "parameters.csv").string());

    // An analytic study has no deck to render, so best.dat is written only when control.analytic
    // is empty and a best run exists.
    if (best != nullptr && control.analytic.empty())
        if (!writeWhole((dir / "best.dat").string(), renderDeck(bestAt)))
            failed.push_back((dir / "best.dat").string());

    if (!writeHtmlReport((dir / "report.html").string())) failed.push_back((dir / "report.html").string());
    if (!failed.empty()) throw std::runtime_error("cannot write " + failed.front());
}

// Assembles the page in one string, section by section, and writes it in a single call at the end.
// It returns false on a failed write instead of throwing, which lets writeResultTables add the
// path to its list of failures.
bool Engine::writeHtmlReport(const std::string& path) const {
    const std::vector<Parameter>& params = control.space.params;
    const std::vector<MatchItem>& items = control.observations.items;
    // Infinity stands for "no such run", so the isfinite tests further down cover both a null run
    // and an objective that is not finite.
    const double bestObjective =
        best != nullptr ? best->objective() : std::numeric_limits<double>::infinity();
    const double baseObjective =
        base != nullptr ? base->objective() : std::numeric_limits<double>::infinity();
    std::string o =
        "<!doctype html><html lang=en><head><meta charset=utf-8><meta name=viewport "
        "content='width=device-width,initial-scale=1'><title>History match report</title><style>";
    o += kStyle;
    o += "</style></head><body><main>";
    o += "<h1>" + htmlEscape(control.title) +
         "</h1><div class=sub>Zan Match history-matching report &middot; control file " +
         htmlEscape(fileName(control.path));
    if (control.analytic.empty()) o += " &middot; template " + htmlEscape(fileName(control.templateDeck));
    o += "</div>";

    // Several evaluations can share one run record, so failures are counted once per record. Three
    // evaluations on runs A, A, B show as "3 / 2", and if A failed the failed count is 1.
    std::set<const RunRecord*> distinct;
    int failedRuns = 0;
    for (const Evaluation& e : evaluations)
        if (distinct.insert(e.run).second && !e.run->successful()) ++failedRuns;
    // The percentage needs two finite objectives and a positive base to divide by; otherwise a
    // dash is shown. A base of 50 and a best of 5 give (1 - 5/50) * 100 = 90.0 %.
    const bool reduction = std::isfinite(bestObjective) && std::isfinite(baseObjective) && baseObjective > 0;
    o += "<div class=kpis><div class=kpi><span>Best objective</span><b>" + formatShort(bestObjective) +
         "</b></div><div class=kpi><span>Base-case objective</span><b>" + formatShort(baseObjective) +
         "</b></div><div class=kpi><span>Misfit reduction</span><b>" +
         (reduction ? formatNumber((1 - bestObjective / baseObjective) * 100, "%.1f") + " %"
                    : std::string("&ndash;")) +
         "</b></div><div class=kpi><span>Evaluations / distinct runs</span><b>" +
         std::to_string(evaluations.size()) + " / " + std::to_string(distinct.size()) +
         "</b></div><div class=kpi><span>Failed runs</span><b>" + std::to_string(failedRuns) +
         "</b></div><div class=kpi><span>Simulations this session</span><b>" + std::to_string(runsFinished) +
         " (" + formatNumber(totalSeconds / 60, "%.1f") + " min)</b></div></div>";

    // Finds the first evaluation that used the best run, because the parameter point is stored
    // with the evaluation. It stays null without a best run, and the Best column then shows
    // dashes.
    const Evaluation* bestEval = nullptr;
    for (const Evaluation& e : evaluations)
        if (bestEval == nullptr && best != nullptr && e.run == best) bestEval = &e;
    const std::vector<double> basePoint = control.space.basePoint();
    o += "<h2>Parameters</h2><div "
         "class=card><table><tr><th>Parameter</th><th>Type</th><th>Low</th><th>High</th><th>Prior</th>"
         "<th>Base</th><th>Best</th></tr>";
    for (std::size_t i = 0; i < params.size(); ++i) {
        const Parameter& p = params[i];
        const char* type = p.kind == Parameter::Kind::Range     ? (p.log ? "continuous (log)" : "continuous")
                           : p.kind == Parameter::Kind::Integer ? "integer"
                           : p.kind == Parameter::Kind::Values  ? "discrete"
                                                                : "choice";
        // The three named priors are tested first, so p.log affects the label only when none of
        // them applies: log-uniform for a logarithmic parameter, uniform otherwise.
        const char* prior = p.prior == Parameter::Prior::Normal       ? "normal"
                            : p.prior == Parameter::Prior::LogNormal  ? "log-normal"
                            : p.prior == Parameter::Prior::Triangular ? "triangular"
                            : p.log                                   ? "log-uniform"
                                                                      : "uniform";
        o += "<tr><td>" + htmlEscape(p.name) + "</td><td>" + type + "</td><td>" + htmlEscape(p.textAt(0.0)) +
             "</td><td>" + htmlEscape(p.textAt(1.0)) + "</td><td>" + prior + "</td><td>" +
             htmlEscape(p.textAt(basePoint[i])) + "</td><td><b>" +
             (bestEval != nullptr ? htmlEscape(p.textAt(bestEval->point[i])) : std::string("&ndash;")) +
             "</b></td></tr>";
    }
    o += "</table></div>";
    if (!control.space.derived.empty()) {
        o += "<p class=sub>Derived: ";
        for (const Derived& d : control.space.derived)
            o += htmlEscape(d.name) + " = " + htmlEscape(d.expr.text) + "; ";
        o += "</p>";
    }

    o += "<h2>Match quality by series</h2><div class=card><table><tr><th>Series</th><th>Points</th><th>Error "
         "model</th>"
         "<th>Weight</th><th>RMS std. error base</th><th>RMS std. error best</th></tr>";
    for (std::size_t i = 0; i < items.size(); ++i) {
        const MatchItem& m = items[i];
        // Joins the error terms that are positive and leaves out the others. The &oplus; sign
        // appears only when both an absolute and a relative part exist: relative = 0.05 alone
        // gives "5 %" with no sign before it.
        std::string model;
        if (m.sigma > 0) model += "&sigma; " + formatShort(m.sigma);
        if (m.relative > 0)
            model += (model.empty() ? "" : " &oplus; ") + formatNumber(m.relative * 100, "%.3g") + " %";
        if (m.floor > 0) model += ", floor " + formatShort(m.floor);
        // The misfit holds a mean of squares, so the root brings it back to units of standard
        // deviations: 4 is shown as 2. A null or failed run, or one without an entry for this
        // series, gives a dash.
        auto rms = [&](const RunRecord* r) {
            return r != nullptr && r->successful() && i < r->misfit.seriesMse.size()
                       ? formatShort(std::sqrt(r->misfit.seriesMse[i]))
                       : std::string("&ndash;");
        };
        o += "<tr><td>" + htmlEscape(m.name) +
             (m.hasExpr ? " <span class=sub>= " + htmlEscape(m.expr.text) + "</span>" : std::string()) +
             "</td><td>" + std::to_string(m.times.size()) + "</td><td>" + model + "</td><td>" +
             formatShort(m.weight) + "</td><td>" + rms(base) + "</td><td><b>" + rms(best) + "</b></td></tr>";
    }
    o += "</table><p class=note>RMS standardized error = sqrt(mean((simulated &minus; "
         "observed)/&sigma;)&sup2;); about 1 means a "
         "match within the stated measurement error.</p></div>";

    LineChart convergence;
    convergence.title = "Objective of every evaluation";
    convergence.xLabel = "evaluation";
    convergence.yLabel = "objective";
    convergence.logY = true;
    std::vector<std::string> keys;
    ChartSeries bestSoFar;
    bestSoFar.name = "best so far";
    bestSoFar.color = "#1d2330";
    bestSoFar.width = 2;
    double lowest = std::numeric_limits<double>::infinity();
    for (std::size_t k = 0; k < evaluations.size(); ++k) {
        const Evaluation& e = evaluations[k];
        // The stage number is part of the key, so two stages with the same name get separate
        // series and colours.
        const std::string key = std::to_string(e.stageNumber) + " " + e.stage;
        auto found = std::find(keys.begin(), keys.end(), key);
        // keys and convergence.series grow together, so a key's position is also its series index.
        // push_back may reallocate keys, which is why `found` is set again afterwards.
        if (found == keys.end()) {
            keys.push_back(key);
            ChartSeries s;
            s.name = key;
            s.style = 1;
            s.width = 2.6;
            s.opacity = 0.75;
            s.color = kPalette[(keys.size() - 1) % 10];
            convergence.series.push_back(s);
            found = keys.end() - 1;
        }
        ChartSeries& s = convergence.series[static_cast<std::size_t>(found - keys.begin())];
        const double y = e.run->objective();
        s.x.push_back(static_cast<double>(k + 1));
        s.y.push_back(y);
        // The order of the arguments matters: std::min returns its first argument when the
        // comparison is false, so a NaN objective leaves the running minimum unchanged.
        lowest = std::min(lowest, y);
        bestSoFar.x.push_back(static_cast<double>(k + 1));
        bestSoFar.y.push_back(lowest);
    }
    // With more than six stages the stage entries are dropped from the legend. "best so far" is
    // appended after this loop and therefore keeps its entry; adding it before the evaluation loop
    // would also shift the key-to-series index.
    if (keys.size() > 6)
        for (ChartSeries& s : convergence.series) s.inLegend = false;
    convergence.series.push_back(bestSoFar);
    o += "<h2>Convergence</h2><div class=card>" + svgLineChart(convergence) + "</div>";

    // Bar labels in parameter order. The tornado, Morris and Sobol vectors are passed beside them
    // unchanged, so they have to follow the same order.
    std::vector<std::string> names;
    for (const Parameter& p : params) names.push_back(p.name);
    o += "<h2>Workflow stages</h2>";
    for (const StageResult& s : stageResults) {
        o += "<h3>Stage " + std::to_string(s.number) + ": " + htmlEscape(s.title.empty() ? s.name : s.title) +
             "</h3><pre>" + htmlEscape(s.text) + "</pre>";
        if (s.name == "OAT" && !s.tornadoLow.empty())
            o += "<div class=card>" +
                 svgBarChart("Tornado: objective with each parameter at its low / high value", names,
                             s.tornadoLow, "low value", s.tornadoHigh, "high value", true, baseObjective) +
                 "</div>";
        // Only the first element of s.morris is charted, and the Sobol chart below does the same
        // with s.sobol; the emptiness test guards that access.
        if (s.name == "MORRIS" && !s.morris.empty())
            o += "<div class=card>" +
                 svgBarChart("Morris screening of log10(objective)", names, s.morris[0].muStar,
                             "mu* (mean |effect|)", s.morris[0].sigma, "sigma (interaction / non-linearity)",
                             false, 0.0) +
                 "</div>";
        if (s.name == "SOBOL" && !s.sobol.empty())
            o += "<div class=card>" +
                 svgBarChart("Sobol indices of log10(objective) (proxy)", names, s.sobol[0].first,
                             "first order S1", s.sobol[0].total, "total ST", false, 0.0) +
                 "</div>";
        if ((s.name == "PROXY" || s.name == "SOBOL") && !s.proxyActual.empty()) {
            LineChart check;
            check.title =
                "Proxy leave-one-out check (log10 objective), Q2 = " + formatNumber(s.proxyQ2, "%.3f");
            check.xLabel = "simulated";
            check.yLabel = "proxy prediction";
            ChartSeries cloud;
            cloud.name = "proxy";
            cloud.style = 1;
            cloud.width = 3;
            cloud.opacity = 0.7;
            cloud.inLegend = false;
            cloud.x = s.proxyActual;
            cloud.y = s.proxyPredicted;
            // The 1 : 1 line spans the simulated values only, so predictions may lie beyond its
            // ends. Dereferencing lo and hi relies on the non-empty test above.
            const auto [lo, hi] = std::minmax_element(s.proxyActual.begin(), s.proxyActual.end());
            ChartSeries diagonal;
            diagonal.name = "1 : 1";
            diagonal.color = "#9498a0";
            diagonal.dashed = true;
            diagonal.x = {*lo, *hi};
            diagonal.y = {*lo, *hi};
            check.series = {cloud, diagonal};
            o += "<div class=card>" + svgLineChart(check) + "</div>";
        }
        if (s.name == "LM" && !s.lmCorrelation.empty()) {
            // The correlation matrix covers just the parameters LM varied, so its labels are
            // picked through lmParams rather than taken from names. Their count is also the row
            // count handed to svgHeatMap.
            std::vector<std::string> varied;
            for (const std::int32_t i : s.lmParams)
                varied.push_back(params[static_cast<std::size_t>(i)].name);
            o +=
                "<div class=card>" +
                svgHeatMap("Parameter correlation (LM, linearised)", varied, s.lmCorrelation, varied.size()) +
                "</div>";
        }
    }
    const StageResult* esmda = lastStage("ESMDA");
    // The code below takes esmdaRuns.back(), so a stage without run sets is treated as no ES-MDA
    // at all: no band in the plots and no distribution table.
    if (esmda != nullptr && esmda->esmdaRuns.empty()) esmda = nullptr;

    double endOfHistory = std::numeric_limits<double>::quiet_NaN();
    // The negated comparison lets the first item through, since any comparison with NaN is false.
    // After that only a later end replaces it: series ending at 300, 500 and 400 give 500. Without
    // observation times it stays NaN, the default of markerX.
    for (const MatchItem& m : items)
        if (!m.times.empty() && !(m.times.back() <= endOfHistory)) endOfHistory = m.times.back();
    // Builds one chart card for both history items and forecasts. `observed` adds the faint
    // background runs and the measured points. Series are appended as background, band, base, best
    // and observations.
    auto chartOf = [&](const MatchItem& m, bool observed) {
        LineChart c;
        c.title = m.name;
        // An item defined by an expression has no summary column of its own, so no unit is looked
        // up and the axis shows just the name.
        const std::string unit = m.hasExpr ? std::string() : summaryColumnUnit(m.name, templateText);
        c.yLabel = unit.empty() ? m.name : m.name + " [" + unit + "]";
        c.xLabel = "time [d]";
        c.markerX = endOfHistory;
        c.markerLabel = "end of history";
        if (observed) {
            std::set<const RunRecord*> seen;
            // Walks back from the newest evaluation and collects up to 60 distinct successful
            // runs, which bounds the size of the report. Base and best are left out because they
            // get their own series below.
            for (std::size_t k = evaluations.size(); k-- > 0 && seen.size() < 60;) {
                const RunRecord* r = evaluations[k].run;
                if (!r->successful() || r == base || r == best || !seen.insert(r).second) continue;
                ChartSeries s = responseSeries(r, m, "", "#9498a0", 1.0, 0.18, false, false);
                if (!s.x.empty())
                    c.series.push_back(std::move(s));
                else
                    seen.erase(r);
            }
        }
        if (esmda != nullptr) posteriorBandSeries(esmda->esmdaRuns.back(), m, c);
        ChartSeries b = responseSeries(base, m, "base case", "#5b6475", 1.6, 1.0, true, true);
        if (!b.x.empty()) c.series.push_back(std::move(b));
        ChartSeries bm = responseSeries(best, m, "best match", "#4269d0", 2.2, 1.0, false, true);
        if (!bm.x.empty()) c.series.push_back(std::move(bm));
        if (observed) {
            ChartSeries obs;
            obs.name = "observed (+- sd)";
            obs.color = "#1d2330";
            obs.style = 3;
            // Style 3 draws points with error bars, and y2 carries the standard deviation for
            // them.
            obs.x = m.times;
            obs.y = m.observed;
            obs.y2 = m.sd;
            c.series.push_back(std::move(obs));
        }
        return "<div class=card>" + svgLineChart(c) + "</div>";
    };
    o += "<h2>History match plots</h2><div class=grid>";
    for (const MatchItem& m : items) o += chartOf(m, true);
    o += "</div>";
    if (!control.forecasts.empty()) {
        o += "<h2>Forecasts</h2><div class=grid>";
        for (const std::string& name : control.forecasts) {
            // A forecast has just a name and no measurements, so a bare item is enough; passing
            // false keeps chartOf from reading its observation vectors.
            MatchItem m;
            m.name = name;
            o += chartOf(m, false);
        }
        o += "</div>";
    }
    if (esmda != nullptr) {
        o += "<h2>Prior and posterior parameter distributions (ES-MDA)</h2><div "
             "class=card><table><tr><th>Parameter</th><th>Prior P10</th><th>Prior P50</th><th>Prior P90</th>"
             "<th>Posterior P10</th><th>Posterior P50</th><th>Posterior P90</th></tr>";
        for (std::size_t i = 0; i < params.size(); ++i) {
            // The prior sample contains all starting members, the posterior just those whose final
            // run succeeded, so the two percentile sets may rest on different sample sizes.
            const std::vector<double> prior = posteriorSample(*esmda, i, true);
            const std::vector<double> post = posteriorSample(*esmda, i);
            o += "<tr><td>" + htmlEscape(params[i].name) + "</td>";
            for (const double p : {0.1, 0.5, 0.9}) o += "<td>" + formatShort(quantile(prior, p)) + "</td>";
            for (const double p : {0.1, 0.5, 0.9})
                o += "<td><b>" + formatShort(quantile(post, p)) + "</b></td>";
            o += "</tr>";
        }
        o += "</table><p class=note>Inflation factors &alpha; = ";
        for (const double a : esmda->esmdaAlphas) o += formatShort(a) + " ";
        // This is the size of the first ensemble, before members with failed runs are left out of
        // the posterior.
        o += "; ensemble size " + std::to_string(esmda->esmdaEnsembles.front().size()) + ".</p></div>";
    }
    // Fixed text: the CSV and deck names repeat the literals in writeResultTables and have to be
    // changed together with them.
    o += "<h2>Files</h2><div class=card><table><tr><td>evaluations.csv</td><td>every evaluation: stage, run, "
         "status, objective, "
         "parameters, per-series misfit</td></tr><tr><td>parameters.csv</td><td>base, best, LM standard "
         "deviations, ES-MDA "
         "percentiles</td></tr><tr><td>best.dat</td><td>the best-matching "
         "deck</td></tr><tr><td>best/</td><td>best case rerun with "
         "all simulator output (3D Viewer)</td></tr><tr><td>runs/Rnnnnn/</td><td>deck, log, summary and "
         "record of every simulation "
         "(run cache: rerunning the control file resumes)</td></tr></table></div>";
    o += "</main></body></html>\n";
    return writeWhole(path, o);
}

}  // namespace zan::hm
