// The statement dispatcher: header statements, section headings, 'set' and the short statements,
// and the routing of the others to their handlers.
#include <algorithm>
#include <map>
#include <tuple>

#include "zanl/deck_records.hpp"
#include "zanl/numbers.hpp"
#include "zanl/translator.hpp"

namespace zan::zanl {

namespace {

bool at(const Strings& words, std::size_t index, const std::string& word) {
    return index < words.size() && words[index] == word;
}

// The native deck reads names between single quotes: a quote inside one would end it early.
void refuseSingleQuote(const SourceLine& line, const std::string& name, const std::string& what) {
    if (name.find('\'') != std::string::npos)
        line.fail(what + " cannot hold a single quote (the deck writes it between single quotes)");
}

}  // namespace

const std::map<std::string, std::string>& sectionHeadings() {
    static const std::map<std::string, std::string> table = {{"geology", "grid"},
                                                             {"fluids", "model"},
                                                             {"rock-fluid", "rockfluid"},
                                                             {"geomechanics", "geomech"},
                                                             {"initial", "initial"},
                                                             {"wells", "wells"},
                                                             {"plan", "plan"},
                                                             {"controls", "numerical"},
                                                             {"history", "hm"}};
    return table;
}

bool isSectionHeading(const std::string& word) {
    return sectionHeadings().count(word) != 0;
}

const Strings& endPointKeywords() {
    static const Strings table = {"SWL",   "SWCR", "SWU", "SOWCR", "SGL", "SGCR", "SGU",
                                  "SOGCR", "KRW",  "KRO", "KRG",   "PCW", "PCG"};
    return table;
}

void Translator::noteOrigin(const std::string& name, const SourceLine& line) {
    origins.emplace(name, line.number);
}

std::int32_t Translator::originOf(const std::string& name) const {
    const auto found = origins.find(name);
    return found == origins.end() ? 0 : found->second;
}

std::vector<std::int32_t> Translator::sourcesOf(const void* list, std::size_t size) const {
    std::vector<std::int32_t> numbers(size, 0);
    const auto found = listSources.find(list);
    if (found != listSources.end())
        for (std::size_t k = 0; k < size && k < found->second.size(); ++k) numbers[k] = found->second[k];
    return numbers;
}

void Translator::recordListSources(std::int32_t number, const std::vector<std::int32_t>& numbers) {
    const auto record = [&](const void* list, std::size_t size) {
        std::vector<std::int32_t>& sources = listSources[list];
        if (sources.size() > size) sources.resize(size);
        const std::size_t added = size - sources.size();
        for (std::size_t k = 0; k < added; ++k)
            sources.push_back(added == numbers.size() ? numbers[k] : number);
    };
    record(&gridLines, gridLines.size());
    for (const auto& [key, lines] : nativeLines) record(&lines, lines.size());
    for (const auto& [key, region] : regions) record(&region.nativeLines, region.nativeLines.size());
    record(&modelItems, modelItems.size());
    record(&wellItems, wellItems.size());
    while (numericalSources.size() < numericalSettings.size()) numericalSources.push_back(number);
}

void Translator::addNativeLines(const std::string& sectionWord, const Strings& lines) {
    if (sectionWord == "grid") {
        gridLines.insert(gridLines.end(), lines.begin(), lines.end());
    } else if (sectionWord == "model") {
        for (const std::string& l : lines) modelItems.push_back(SectionItem{true, l});
    } else if (sectionWord == "rockfluid" && currentRegion) {
        Strings& target = regions[*currentRegion].nativeLines;
        target.insert(target.end(), lines.begin(), lines.end());
    } else if (sectionWord == "wells") {
        for (const std::string& l : lines) wellItems.push_back(SectionItem{true, l});
    } else if (sectionWord == "plan") {
        Strings& target = nativeLines["run"];
        target.insert(target.end(), lines.begin(), lines.end());
    } else {
        Strings& target = nativeLines[sectionWord];
        target.insert(target.end(), lines.begin(), lines.end());
    }
}

void Translator::statement(const SourceLine& line, const Strings& words) {
    const Strings& t = line.tokens;
    const std::string& w0 = words[0];
    const auto w = [&](std::size_t i) { return i < words.size() ? words[i] : std::string(); };

    if (section == "geomech") {
        static const Strings geomechWords = {"young",      "poisson", "biot",     "overburden", "underburden",
                                             "sideburden", "top",     "coupling", "vertical",   "failure"};
        for (const std::string& g : geomechWords)
            if (w0 == g) return geomech(line, t, words);
    }
    if (w0 == "zanl") {
        if (wordAt(line, t, 1, "the language version: zanl 1.0") != "1.0")
            line.fail("this translator reads ZANL 1.0");
        return requireEnd(line, t, 2);
    }
    if (w0 == "study") {
        const std::string name = stripQuotes(wordAt(line, t, 1, "a title: study \"TITLE\""));
        refuseSingleQuote(line, name, "a study title");
        requireEnd(line, t, 2);
        title = name;
        origins["title"] = line.number;
        return;
    }
    if (w0 == "description") {
        nativeLines["io"].push_back("** " + stripQuotes(join(slice(t, 1, kToEnd), " ")));
        return;
    }
    if (w0 == "units") {
        if (!isUnitSystem(wordAt(line, words, 1, "field, metric, si or lab after 'units'")))
            line.fail("units must be field, metric, si or lab");
        requireEnd(line, t, 2);
        unitSystem = w(1);
        origins["units"] = line.number;
        return;
    }
    if (w0 == "defaults") {
        const Strings rest = slice(words, 1, kToEnd);
        if (rest != Strings{"designer"} && rest != Strings{"simulator"})
            line.fail("defaults designer | defaults simulator");
        designerDefaults = rest[0] == "designer";
        return;
    }
    if (w0 == "start") {
        const std::string date = wordAt(line, t, 1, "a date: start YYYY-MM-DD") + "-";
        std::vector<std::int32_t> pieces;
        std::size_t from = 0;
        for (std::size_t dash = date.find('-'); dash != std::string::npos; dash = date.find('-', from)) {
            try {
                pieces.push_back(static_cast<std::int32_t>(toInt(date.substr(from, dash - from))));
            } catch (const std::exception&) {
                line.fail("start YYYY-MM-DD");
            }
            from = dash + 1;
        }
        if (pieces.size() != 3) line.fail("start: expected 3 numbers");
        requireEnd(line, t, 2);
        startDate = std::array<std::int32_t, 3>{pieces[0], pieces[1], pieces[2]};
        origins["start"] = line.number;
        return;
    }
    if (w0 == "let") {
        if (t.size() < 4 || t[2] != "=") line.fail("let NAME = value [unit]");
        // 'permeability i 100' would read the name as the direction: a let name is never one.
        const std::string name = lower(t[1]);
        if (name == "i" || name == "j" || name == "k")
            line.fail("'" + t[1] + "' is a direction word (i, j, k) and cannot be a let name");
        LetValue let{toFloat(t[3]), {}, false};
        if (t.size() > 4) {
            if (!isUnit(t[4])) line.fail("unknown unit '" + t[4] + "'");
            let.unit = lower(t[4]);
            let.hasUnit = true;
        }
        requireEnd(line, t, let.hasUnit ? 5 : 4);
        letValues[t[1]] = let;
        return;
    }
    if (w0 == "set") {
        const std::string& text = line.text;
        std::size_t p = text.find_first_not_of(" \t");
        p = p == std::string::npos ? text.size() : p + 3;
        while (p < text.size() && isSpace(text[p])) ++p;
        const std::string native = rstrip(text.substr(std::min(p, text.size())));
        if (section == "hm") {
            if (!historyLine) historyLine = line;
            matchLines.push_back(native);
        } else {
            addNativeLines(section, {native});
        }
        return;
    }
    const auto heading = sectionHeadings().find(w0);
    if (heading != sectionHeadings().end() && words.size() <= 2 &&
        (w0 != "initial" || at(words, 1, "state"))) {
        section = heading->second;
        return;
    }
    if (w0 == "end") {
        section = "io";
        return;
    }
    if (w0 == "grid") {
        if (t.size() < 6 || !allDigits(t[1]) || lower(t[2]) != "x" || lower(t[4]) != "x")
            line.fail("grid NI x NJ x NK (cartesian); other grids: 'native grid' in this version");
        ni = static_cast<std::int32_t>(toInt(t[1]));
        nj = static_cast<std::int32_t>(toInt(t[3]));
        nk = static_cast<std::int32_t>(toInt(t[5]));
        origins["grid"] = line.number;
        if (at(words, 6, "cells")) return cellSize(line, slice(t, 6, kToEnd), slice(words, 6, kToEnd));
        return requireEnd(line, t, 6);
    }
    if (w0 == "cells" || w0 == "cell") return cellSize(line, t, words);
    if (w0 == "top") {
        std::size_t next = 0;
        std::tie(top, next) = readValue(line, t, at(words, 1, "depth") ? 2 : 1, "length");
        origins["top"] = line.number;
        return requireEnd(line, t, next);
    }
    if (w0 == "layers") {
        layerDirection = "UP";
        for (const std::string& word : words)
            if (word == "top") layerDirection = "DOWN";
        origins["layers"] = line.number;
        return;
    }
    if (w0 == "porosity" || w0 == "poro") return propertyValues(line, t, words, "POR", "", 1);
    if (w0 == "permeability" || w0 == "perm") return permeability(line, t, words);
    if (w0 == "net") return propertyValues(line, t, words, "NETGROSS", "", 3);
    if (w0 == "rock" && at(words, 1, "compressibility")) {
        const auto [c, next] = readValue(line, t, 2, "compress");
        gridLines.push_back("*CPOR " + valueText(c));
        std::size_t end = next;
        if (at(words, next, "at")) {
            const auto [p, after] = readValue(line, t, next + 1, "pressure");
            gridLines.push_back("*PRPOR " + valueText(p));
            end = after;
        }
        return requireEnd(line, t, end);
    }
    if (w0 == "pore" && at(words, 1, "volume") && at(words, 2, "model")) {
        wordAt(line, words, 3, "a pore volume model after 'pore volume model'");
        requireEnd(line, t, 4);
        gridLines.push_back("*PORMODEL *" + upper(w(3)));
        return;
    }
    if (w0 == "fluid") {
        wordAt(line, words, 1, "oil-water or black-oil after 'fluid'");
        fluidModel = w(1) == "oil-water" ? "OILWATER" : w(1) == "black-oil" ? "BLACKOIL" : "";
        noteOrigin("model", line);
        noteModelItem("model");
        if (fluidModel.empty())
            line.fail(
                "fluid oil-water | black-oil (other fluid models: 'set' / 'native model' in this version)");
        return requireEnd(line, t, 2);
    }
    if (w0 == "oil" || w0 == "water" || w0 == "gas") return fluidProperty(line, t, words, w0);
    if (w0 == "polymer") return polymer(line, t, words);
    if (w0 == "relative" && at(words, 1, "permeability")) return corey(line, t, words);
    if (w0 == "three-phase") {
        const std::string& last = words.back();
        if (last == "stone1") {
            threePhaseModel = "STONE1";
        } else if (last == "stone2") {
            threePhaseModel = "STONE2";
        } else if (last == "eclipse-default") {
            threePhaseModel = "ECLDEFAULT";
        } else {
            line.fail("three-phase oil stone1 | stone2 | eclipse-default");
        }
        gasStatements.emplace_back(line, "a three-phase oil model");
        origins["three-phase"] = line.number;
        return;
    }
    if (w0 == "end-point" && at(words, 1, "scaling")) {
        std::string keyword = words.size() >= 4 ? upper(words[2]) : "";
        bool known = false;
        for (const std::string& k : endPointKeywords()) known = known || k == keyword;
        if (!known) {
            line.fail("end-point scaling " + lower(join(endPointKeywords(), "|")) + " V | by layer ...");
        }
        Strings lines;
        propertyValues(line, t, words, keyword, keyword == "PCW" || keyword == "PCG" ? "pressure" : "", 3,
                       &lines);
        if (keyword == "SGL" || keyword == "SGCR" || keyword == "SGU" || keyword == "SOGCR" ||
            keyword == "KRG" || keyword == "PCG")
            gasStatements.emplace_back(line, "the gas end point " + keyword);
        return addNativeLines("rockfluid", lines);
    }
    if (w0 == "hysteresis") return addNativeLines("rockfluid", {hysteresisKeywords(line, words)});
    if (w0 == "imbibition" && at(words, 1, "table")) {
        if (words.size() < 3) line.fail("imbibition table N | by layer N ...");
        Strings lines;
        propertyValues(line, t, words, "IMBTYPE", "", 2, &lines);
        return addNativeLines("rockfluid", lines);
    }
    if (w0 == "j-function") return addNativeLines("rockfluid", {jFunctionKeywords(line, words)});
    if (w0 == "mineral" && at(words, 1, "porosity") && at(words, 2, "feedback")) {
        const Strings rest = slice(words, 3, kToEnd);
        std::string suffix;
        if (rest == Strings{"kozeny-carman"}) {
            suffix = " *KC";
        } else if (rest == Strings{"off"}) {
            suffix = " *OFF";
        } else if (!rest.empty()) {
            line.fail("mineral porosity feedback [kozeny-carman | off]");
        }
        return addNativeLines("model", {"*GCPOROPERM" + suffix});
    }
    if (w0 == "mineral" && at(words, 1, "molar") && at(words, 2, "volume")) {
        if (t.size() < 5 || t[3].empty() || t[3][0] != '"' ||
            (t.size() > 5 && slice(words, 5, kToEnd) != Strings{"cm3/mol"}))
            line.fail("mineral molar volume \"MINERAL\" VM cm3/mol");
        const std::string name = t[3].substr(1, t[3].size() >= 2 ? t[3].size() - 2 : 0);
        refuseSingleQuote(line, name, "a mineral name");
        return addNativeLines("model", {"*GCMOLVOL '" + name + "' " + numberText(toFloat(t[4]))});
    }
    if (w0 == "initial") {
        wordAt(line, words, 1, "'equilibrium ...' or 'temperature T' after 'initial'");
        if (w(1) == "equilibrium") return equilibriumStatement(line, t, words);
        if (w(1) == "temperature") {
            std::size_t next = 0;
            std::tie(initialTemperature, next) = readValue(line, t, 2, "temp");
            origins["temperature"] = line.number;
            return requireEnd(line, t, next);
        }
        line.fail("initial equilibrium ... | initial temperature T");
    }
    if (w0 == "max" && at(words, 1, "time") && at(words, 2, "step")) {
        const auto [dt, next] = readValue(line, t, 3, "time");
        numericalSettings.emplace_back("DTMAX", valueText(dt));
        return requireEnd(line, t, next);
    }
    if (w0 == "first" && at(words, 1, "step") && at(words, 2, "after")) {
        std::size_t next = 0;
        std::tie(firstStep, next) = readValue(line, t, 4, "time");
        origins["first step"] = line.number;
        return requireEnd(line, t, next);
    }
    if (w0 == "newton") {
        // 'newton iterations N' or 'newton N': the count is the last word, never a word of the phrase.
        const std::size_t last =
            words.back() == "newton" || words.back() == "iterations" ? t.size() : t.size() - 1;
        numericalSettings.emplace_back(
            "NEWTONCYC", std::to_string(toInt(wordAt(line, t, last, "a number of newton iterations"))));
        return;
    }
    if (w0 == "linear" && at(words, 1, "solver")) {
        numericalSettings.emplace_back("SOLVER",
                                       "*" + upper(wordAt(line, words, 2, "a solver after 'linear solver'")));
        return;
    }
    if (w0 == "residual" && at(words, 1, "tolerance")) {
        numericalSettings.emplace_back("CNVTOL", numberText(toFloat(wordAt(line, t, 2, "a tolerance"))));
        return requireEnd(line, t, 3);
    }
    if (w0 == "mass" && at(words, 1, "balance") && at(words, 2, "tolerance")) {
        numericalSettings.emplace_back("MBTOL", numberText(toFloat(wordAt(line, t, 3, "a tolerance"))));
        return requireEnd(line, t, 4);
    }
    if (w0 == "threads") {
        numericalSettings.emplace_back("THREADS",
                                       std::to_string(toInt(wordAt(line, t, 1, "a number of threads"))));
        return requireEnd(line, t, 2);
    }
    if (w0 == "well") return well(line, t, words);
    if (w0 == "run" && section != "hm") {
        std::size_t next = 0;
        std::tie(runTime, next) = readPlainValue(line, t, 1, "time", "the run length");
        // 'run T [unit], report every X [unit]'; 'every X' alone reads the same.
        if (at(words, next, "report") && at(words, next + 1, "every")) ++next;
        if (at(words, next, "every")) {
            std::tie(reportEvery, next) = readPlainValue(line, t, next + 1, "time", "the report interval");
            if (!(reportEvery->number > 0.0)) line.fail("the report interval must be more than 0");
            reportEveryLine = line;
        }
        if (!(runTime->number > 0.0)) line.fail("the run length must be more than 0");
        runLine = line;
        return requireEnd(line, t, next);
    }
    if (w0 == "report" && at(words, 1, "at")) {
        const zan::zanl::NumberList times = readNumbers(line, t, 2, "time");
        if (times.next < words.size() && words[times.next] == "uncertain")
            line.fail("report times cannot be uncertain (the deck needs them as numbers)");
        requireEnd(line, t, times.next);
        // Report times run forward from the start: one before its neighbour is a slip.
        for (std::size_t k = 0; k < times.values.size(); ++k)
            if (!(times.values[k] > (k == 0 ? 0.0 : times.values[k - 1])))
                line.fail("report times rise from the start of the run (" + numberText(times.values[k]) +
                          (k == 0 ? " is not after 0)" : " after " + numberText(times.values[k - 1]) + ")"));
        reportTimes = times.values;
        reportTimesLine = line;
        return;
    }
    if (w0 == "report" && at(words, 1, "every")) {
        std::size_t next = 0;
        std::tie(reportEvery, next) = readPlainValue(line, t, 2, "time", "the report interval");
        if (!(reportEvery->number > 0.0)) line.fail("the report interval must be more than 0");
        reportEveryLine = line;
        return requireEnd(line, t, next);
    }
    if (w0 == "on" && at(words, 1, "day")) return planEvent(line, t, words);
    if (w0 == "rule") return rule(line, t, words);
    if (w0 == "quantity") return quantity(line, t);
    if (w0 == "observed" || w0 == "match" || w0 == "forecast" || w0 == "steps" || w0 == "simulations" ||
        w0 == "seed" || w0 == "run")
        return matchSection(line, t, words);
    line.fail("unknown statement '" + t[0] +
              "' (see KEYWORD_MAP.md; any native keyword can be written 'set *KEYWORD ...')");
}

void Translator::equilibriumStatement(const SourceLine& line, const Strings& tokens, const Strings& words) {
    ValueMap map;
    std::size_t p = 2;
    while (p < words.size()) {
        if (words[p] == "pressure") {
            auto [pressure, next] = readValue(line, tokens, p + 1, "pressure");
            map["p"] = pressure;
            p = next;
            if (at(words, p, "at")) {
                ++p;
                if (at(words, p, "depth")) ++p;
                auto [depth, after] = readValue(line, tokens, p, "length");
                map["z"] = depth;
                p = after;
            }
        } else if (words[p] == "water-oil" && at(words, p + 1, "contact")) {
            std::tie(map["owc"], p) = readValue(line, tokens, p + 2, "length");
        } else if (words[p] == "gas-oil" && at(words, p + 1, "contact")) {
            std::tie(map["goc"], p) = readValue(line, tokens, p + 2, "length");
            gasStatements.emplace_back(line, "the gas-oil contact");
        } else if (words[p] == "bubble" && at(words, p + 1, "point")) {
            std::tie(map["pb"], p) = readValue(line, tokens, p + 2, "pressure");
            gasStatements.emplace_back(line, "the bubble point");
        } else {
            line.fail("unexpected '" + tokens[p] +
                      "' (pressure P at depth Z, water-oil contact Z, gas-oil contact Z, bubble point P)");
        }
    }
    if (!map.count("p") || !map.count("z") || !map.count("owc"))
        line.fail("initial equilibrium needs 'pressure P at Z' and 'water-oil contact Z'");
    equilibrium = map;
    origins["equilibrium"] = line.number;
}

}  // namespace zan::zanl
