// The history-match section of a study and the control file written from it.
#include <algorithm>
#include <map>

#include "zanl/numbers.hpp"
#include "zanl/translator.hpp"

namespace zan::zanl {

namespace {

struct MatchSeries {
    const char* phrase;
    const char* code;
};

// Longest phrase first, rows of equal length in table order.
const std::vector<MatchSeries>& seriesByLength() {
    static const std::vector<MatchSeries> table = [] {
        std::vector<MatchSeries> rows = {{"oil rate", "WOR"},        {"water rate", "WWR"},
                                         {"gas rate", "WGR"},        {"bhp", "WBHP"},
                                         {"water cut", "WWCT"},      {"field pressure", "FPR"},
                                         {"field oil rate", "FOPR"}, {"cumulative oil", "FOPT"}};
        std::stable_sort(rows.begin(), rows.end(), [](const MatchSeries& a, const MatchSeries& b) {
            return std::string(a.phrase).size() > std::string(b.phrase).size();
        });
        return rows;
    }();
    return table;
}

const std::map<std::string, std::string>& stepTable() {
    static const std::map<std::string, std::string> table = {
        {"base", "BASE"},   {"sensitivity", ""}, {"morris", "MORRIS"}, {"tornado", "OAT"},
        {"lhs", "LHS"},     {"design", ""},      {"proxy", "PROXY"},   {"optimise", ""},
        {"optimize", ""},   {"cma-es", "CMAES"}, {"cmaes", "CMAES"},   {"de", "DE"},
        {"pso", "PSO"},     {"lm", "LM"},        {"uncertainty", ""},  {"es-mda", "ESMDA"},
        {"esmda", "ESMDA"}, {"sobol", "SOBOL"}};
    return table;
}

const std::map<std::string, std::string>& countTable() {
    static const std::map<std::string, std::string> table = {
        {"LHS", "RUNS"},       {"PROXY", "RUNS"},  {"CMAES", "RUNS"}, {"DE", "RUNS"},      {"PSO", "RUNS"},
        {"ESMDA", "ENSEMBLE"}, {"MORRIS", "TRAJ"}, {"LM", "ITER"},    {"SOBOL", "SAMPLES"}};
    return table;
}

bool startsWith(const std::string& text, const char* prefix) {
    return text.rfind(prefix, 0) == 0;
}

}  // namespace

void Translator::matchSection(const SourceLine& line, const Strings& tokens, const Strings& words) {
    if (!historyLine) historyLine = line;
    const std::string& w0 = words[0];
    if (w0 == "observed") {
        std::string file =
            wordAt(line, tokens, tokens.size() > 1 ? tokens.size() - 1 : 1, "a file after 'observed'");
        for (char& c : file)
            if (c == '"') c = '\'';
        matchLines.push_back("*OBSERVED " + file);
        return;
    }
    if (w0 == "match" || w0 == "forecast") {
        const MatchSeries* found = nullptr;
        std::size_t p = 1;
        for (const MatchSeries& s : seriesByLength()) {
            const Strings phrase = split(s.phrase);
            if (1 + phrase.size() > words.size()) continue;
            if (!std::equal(phrase.begin(), phrase.end(), words.begin() + 1)) continue;
            found = &s;
            p = 1 + phrase.size();
            break;
        }
        if (found == nullptr)
            line.fail(
                "match oil rate | water rate | gas rate | bhp | water cut of WELL | field pressure | field "
                "oil "
                "rate");
        std::string series = found->code;
        std::string well;
        if (series[0] == 'W') {
            if (p >= words.size() || words[p] != "of") line.fail("'of WELL' expected");
            well = wordAt(line, tokens, p + 1, "a well name after 'of'");
            series += ":" + well;
            p += 2;
        }
        if (w0 == "forecast") {
            matchLines.push_back("*FORECAST '" + series + "'");
            return;
        }
        Strings options;
        // No summary has a water-cut column: the response is computed from the two well rates.
        if (std::string(found->code) == "WWCT")
            options.push_back("*EXPR 'WWR:" + well + "/(WOR:" + well + "+WWR:" + well + ")'");
        bool measured = false;
        while (p < words.size()) {
            if (words[p] == "error") {
                const double x = toFloat(wordAt(line, tokens, p + 1, "the measurement error after 'error'"));
                p += 2;
                if (p < words.size() && words[p] == "%") {
                    options.push_back("*RELATIVE " + numberText(x / 100));
                    ++p;
                } else {
                    options.push_back("*SIGMA " + numberText(x));
                    if (p < words.size() && isUnit(words[p])) ++p;
                }
                measured = true;
            } else if (words[p] == "weight") {
                const std::string w = wordAt(line, tokens, p + 1, "a weight after 'weight'");
                double number = 0.0;
                if (!tryParseFloat(w, number) || !(number > 0.0))
                    line.fail("the weight must be a number above 0");
                options.push_back("*WEIGHT " + w);
                p += 2;
            } else {
                line.fail("unexpected '" + tokens[p] + "' (error X [%] | weight W)");
            }
        }
        if (!measured)
            line.fail("give the measurement error: 'error X' (absolute) or 'error X %' (relative)");
        matchLines.push_back("*MATCH '" + series + "' " + join(options, " "));
        return;
    }
    if (w0 == "steps") {
        for (std::size_t p = 1; p < words.size(); ++p) {
            const auto step = stepTable().find(words[p]);
            if (step == stepTable().end()) line.fail("unknown step '" + tokens[p] + "'");
            if (step->second.empty()) continue;
            std::string record = "*STAGE *" + step->second;
            if (p + 1 < words.size() && allDigits(words[p + 1])) {
                const auto count = countTable().find(step->second);
                if (count == countTable().end()) line.fail("the step '" + tokens[p] + "' takes no count");
                record += " *" + count->second + " " + words[p + 1];
                ++p;
            }
            if (step->second != "BASE") matchLines.push_back(record);
        }
        return;
    }
    if (w0 == "run" || w0 == "simulations") {
        const std::string text = join(words, " ");
        const std::string phrase = " simulations in parallel";
        for (std::size_t at = text.find(phrase); at != std::string::npos; at = text.find(phrase, at + 1)) {
            std::size_t start = at;
            while (start > 0 && text[start - 1] >= '0' && text[start - 1] <= '9') --start;
            if (start == at) continue;
            const std::string count = text.substr(start, at - start);
            if (count.find_first_not_of('0') == std::string::npos)
                line.fail("run at least 1 simulation in parallel");
            matchLines.push_back("*PARALLEL " + count);
            break;
        }
        return;
    }
    if (w0 == "seed") {
        matchLines.push_back("*SEED " + wordAt(line, tokens, 1, "a seed number"));
        return;
    }
}

std::string renderHmc(const Translator& tr, const std::string& templatePath) {
    if (tr.paramLines.empty()) return {};
    Strings lines = {"** Zan Match study written by zanl from " + pathUtf8(tr.studyPath.filename()),
                     "*TITLE '" + (tr.title ? *tr.title : std::string("None")) + "'",
                     "*TEMPLATE '" + templatePath + "'"};
    const auto pick = [&](auto test) {
        for (const std::string& record : tr.matchLines)
            if (test(record)) lines.push_back(record);
    };
    pick([](const std::string& r) { return startsWith(r, "*OBSERVED"); });
    pick([](const std::string& r) { return startsWith(r, "*PARALLEL") || startsWith(r, "*SEED"); });
    pick([](const std::string& r) {
        for (const char* k : {"*OBSERVED", "*PARALLEL", "*SEED", "*MATCH", "*FORECAST", "*STAGE"})
            if (startsWith(r, k)) return false;
        return true;
    });
    lines.push_back("");
    lines.insert(lines.end(), tr.paramLines.begin(), tr.paramLines.end());
    lines.push_back("");
    pick([](const std::string& r) { return startsWith(r, "*MATCH") || startsWith(r, "*FORECAST"); });
    lines.push_back("");
    pick([](const std::string& r) { return startsWith(r, "*STAGE"); });
    return join(lines, "\n") + "\n";
}

}  // namespace zan::zanl
