#include <map>

#include "zanl/designer_controls.hpp"
#include "zanl/numbers.hpp"
#include "zanl/text_forms.hpp"
#include "zanl/units.hpp"
#include "zanltools/reverse.hpp"
#include "zanltools/reverse_forms.hpp"
#include "zanltools/value_err.hpp"

namespace zan::zanl {

namespace {

using detail::isStarredWord;
using detail::ValueErr;

// The numerical record as a controls statement, or nothing.
std::optional<std::string> numericalStatement(const ReverseState& state, const std::string& k,
                                              const Strings& a) {
    if (a.size() != 1) return std::nullopt;
    double v = 0.0;
    if (k == "*DTMAX" && tryParseFloat(a[0], v))
        return "max time step " + quantityText(state.unitSystem, v, "time");
    if (k == "*MBTOL" && tryParseFloat(a[0], v)) return "mass balance tolerance " + numberText(v);
    if (k == "*CNVTOL" && tryParseFloat(a[0], v)) return "residual tolerance " + numberText(v);
    if (k == "*THREADS" && allDigits(a[0])) return "threads " + a[0];
    if (k == "*NEWTONCYC" && allDigits(a[0])) return "newton iterations " + a[0];
    if (k == "*SOLVER" && isStarredWord(a[0])) return "linear solver " + lower(a[0].substr(1));
    return std::nullopt;
}

bool equalsDesignerDefault(const std::string& k, const Strings& a) {
    static const std::map<std::string, std::string> defaults = {
        {"*DTMAX", numberText(kDesignerMaxTimeStepDays)},
        {"*NEWTONCYC", std::to_string(kDesignerNewtonIterations)},
        {"*SOLVER", "*DIRECT"}};
    const auto found = defaults.find(k);
    if (found == defaults.end() || a.size() != 1) return false;
    if (upper(a[0]) == found->second) return true;
    double x = 0.0, d = 0.0;
    return tryParseFloat(a[0], x) && tryParseFloat(found->second, d) && x == d;
}

}  // namespace

namespace detail {

bool isStarredWord(const std::string& text) {
    const std::string u = upper(text);
    if (u.size() < 2 || u[0] != '*') return false;
    for (std::size_t i = 1; i < u.size(); ++i)
        if (u[i] < 'A' || u[i] > 'Z') return false;
    return true;
}

std::string joinNumbers(const std::vector<double>& values) {
    Strings texts;
    for (double v : values) texts.push_back(numberText(v));
    return join(texts, " ");
}

std::vector<double> numbersFrom(const Strings& tokens, std::size_t from) {
    std::vector<double> values;
    for (std::size_t i = from; i < tokens.size(); ++i) values.push_back(toFloat(tokens[i]));
    return values;
}

void appendLines(Strings& out, const Strings& lines) {
    out.insert(out.end(), lines.begin(), lines.end());
}

}  // namespace detail

void sectionBlock(Strings& study, const std::string& heading, const Strings& lines) {
    if (lines.empty()) return;
    study.emplace_back();
    study.push_back(heading);
    for (const std::string& line : lines) study.push_back(line.empty() ? line : "  " + line);
    study.emplace_back("end");
}

Strings reverseHeader(const ReverseState& state, std::vector<KeywordRecord> records) {
    Strings out;
    std::size_t at = 0;
    if (at < records.size() && recordKeyword(records[at]) == "*TITLE1") {
        const Strings a = recordArguments(records[at]);
        if (a.size() == 1 && !a[0].empty() && a[0][0] == '\'') {
            out.push_back("study \"" + a[0].substr(1, a[0].size() >= 2 ? a[0].size() - 2 : 0) + "\"");
            ++at;
        }
    }
    if (at < records.size() && recordKeyword(records[at]) == "*INUNIT" &&
        recordArguments(records[at]).size() == 1)
        ++at;
    if (!state.unitSystem.empty()) out.push_back("units " + state.unitSystem);
    out.push_back(state.designerDefaults ? "defaults designer" : "defaults simulator");
    for (; at < records.size(); ++at) {
        detail::appendLines(out, keepNative("io", {records[at]}, ""));
    }
    return out;
}

Strings reverseNumerical(const ReverseState& state, std::vector<KeywordRecord> records) {
    Strings out;
    std::size_t at = 0;
    if (!records.empty() && recordKeyword(records[0]) == "*NUMERICAL" && recordArguments(records[0]).empty())
        at = 1;
    for (; at < records.size(); ++at) {
        const std::string k = recordKeyword(records[at]);
        const Strings a = recordArguments(records[at]);
        if (state.designerDefaults && equalsDesignerDefault(k, a)) continue;
        if (const auto line = numericalStatement(state, k, a)) {
            out.push_back(*line);
            continue;
        }
        detail::appendLines(out, keepNative("numerical", {records[at]}, ""));
    }
    return out;
}

std::string reverseTranslate(ReverseState& state) {
    SectionMap sections = groupBySection(splitKeywordRecords(state.deckText));
    std::string modelWord;
    if (!sections["model"].empty()) {
        const KeywordRecord& first = sections["model"].front();
        const Strings a = recordArguments(first);
        if (recordKeyword(first) == "*MODEL" && !a.empty()) modelWord = upper(a[0]);
    }
    Strings study{"zanl 1.0"};
    std::map<std::string, Strings> outputs;
    std::optional<ReversedRun> runOutput;
    for (const std::string& key : sectionKeys()) {
        const std::vector<KeywordRecord>& records = sections[key];
        if (records.empty()) continue;
        if (state.nativeSections.count(key) != 0) {
            outputs.erase(key);
            continue;
        }
        try {
            if (key == "io")
                outputs[key] = reverseHeader(state, records);
            else if (key == "grid")
                outputs[key] = reverseGrid(state, records);
            else if (key == "model")
                outputs[key] = reverseModel(state, records);
            else if (key == "rockfluid")
                outputs[key] = reverseRockFluid(state, records);
            else if (key == "geomech")
                outputs[key] = reverseGeomech(state, records);
            else if (key == "initial")
                outputs[key] = reverseInitial(state, records, modelWord);
            else if (key == "numerical")
                outputs[key] = reverseNumerical(state, records);
            else {
                runOutput = reverseRun(state, records);
                outputs[key] = {};
            }
        } catch (const ValueErr&) {
            outputs.erase(key);
            if (key == "run") runOutput.reset();
            state.nativeSections.insert(key);
        }
    }

    if (outputs.count("io") != 0) {
        study.insert(study.end(), outputs["io"].begin(), outputs["io"].end());
    } else {
        if (!state.unitSystem.empty()) study.push_back("units " + state.unitSystem);
        study.push_back(state.designerDefaults ? "defaults designer" : "defaults simulator");
        if (!sections["io"].empty()) {
            const Strings lines = keepNative("io", sections["io"], "");
            study.insert(study.end(), lines.begin(), lines.end());
        }
    }

    static const std::vector<std::pair<std::string, std::string>> headings = {{"grid", "geology"},
                                                                              {"model", "fluids"},
                                                                              {"rockfluid", "rock-fluid"},
                                                                              {"geomech", "geomechanics"},
                                                                              {"initial", "initial state"}};
    for (const auto& [key, heading] : headings) {
        if (sections[key].empty()) continue;
        const auto found = outputs.find(key);
        Strings lines = found != outputs.end() ? found->second : nativeBlock(sections, key);
        if (key == "geomech" && found != outputs.end() && lines.empty())
            lines = {"native geomech", "  *GEOMECH", "end native"};
        sectionBlock(study, heading, lines);
    }

    Strings runControls;
    if (!sections["run"].empty()) {
        if (runOutput) {
            sectionBlock(study, "wells", runOutput->wellLines);
            sectionBlock(study, "plan", runOutput->planLines);
            runControls = runOutput->controlsLines;
        } else {
            sectionBlock(study, "plan", nativeBlock(sections, "run"));
        }
    }
    if (sections["numerical"].empty()) {
        sectionBlock(study, "controls", runControls);
    } else {
        const auto found = outputs.find("numerical");
        Strings lines = found != outputs.end() ? found->second : nativeBlock(sections, "numerical");
        lines.insert(lines.end(), runControls.begin(), runControls.end());
        sectionBlock(study, "controls", lines);
    }
    return join(study, "\n") + "\n";
}

}  // namespace zan::zanl
