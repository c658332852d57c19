// Geomechanics statements: each becomes one line of the *GEOMECH section.
#include <cmath>

#include "zanl/numbers.hpp"
#include "zanl/translator.hpp"

namespace zan::zanl {

void Translator::geomech(const SourceLine& line, const Strings& tokens, const Strings& words) {
    Strings& out = nativeLines["geomech"];
    const std::string w1 = words.size() > 1 ? words[1] : "";
    const std::string w2 = words.size() > 2 ? words[2] : "";
    if (words[0] == "young" && w1 == "modulus")
        return propertyValues(line, tokens, words, "GMELASTMOD", "pressure", 2, &out);
    if (words[0] == "poisson" && w1 == "ratio")
        return propertyValues(line, tokens, words, "GMPOISSON", "", 2, &out);
    if (words[0] == "biot" && w1 == "coefficient")
        return propertyValues(line, tokens, words, "GMBIOT", "", 2, &out);
    if (words[0] == "overburden" || words[0] == "underburden" || words[0] == "sideburden") {
        const std::string& b = words[0];
        if (words.size() <= 2 || !allDigits(w1) || w2 != "layers")
            line.fail(b + " N layers, thickness T, young modulus E, poisson ratio NU[, growth G]");
        static const std::vector<SettingRow> rows = {{"length", "size", "thickness"},
                                                     {"pressure", "E", "young modulus"},
                                                     {"", "nu", "poisson ratio"},
                                                     {"", "g", "growth"}};
        const ValueMap map = settings(line, tokens, words, 3, rows);
        if (!map.count("size") || !map.count("E") || !map.count("nu"))
            line.fail(b + " needs thickness, young modulus and poisson ratio");
        std::string text = "*GM" + upper(b) + " " + std::to_string(toInt(tokens[1])) + " " +
                           valueText(map.at("size")) + " " + valueText(map.at("E")) + " " +
                           valueText(map.at("nu"));
        if (map.count("g")) text += " " + valueText(map.at("g"));
        out.push_back(text);
        return;
    }
    if (words[0] == "top" && w1 == "load") {
        out.push_back("*GMTOPLOAD " + valueText(readValue(line, tokens, 2, "pressure").first));
        return;
    }
    if (words[0] == "coupling") {
        const char* usage =
            "coupling iterative[, tolerance X[, iterations N]] | coupling loose | coupling one-way";
        if (w1 == "iterative") {
            static const std::vector<SettingRow> rows = {{"", "tol", "tolerance"}, {"", "it", "iterations"}};
            const ValueMap map = settings(line, tokens, words, 2, rows);
            // The count is written as an integer: a placeholder cannot stand for it.
            for (std::size_t k = 2; k + 2 < words.size(); ++k)
                if (words[k] == "iterations" && words[k + 2] == "uncertain")
                    line.fail("the iteration count cannot be uncertain (the deck needs it as a number)");
            if (map.count("it") && !map.count("tol"))
                line.fail(
                    "coupling iterative: 'iterations' needs 'tolerance' first (*GMCOUPLING *ITERATIVE tol "
                    "maxit)");
            std::string text = "*GMCOUPLING *ITERATIVE";
            if (map.count("tol")) text += " " + valueText(map.at("tol"));
            if (map.count("it")) {
                const Value& it = map.at("it");
                if (!(std::fabs(it.number) < 2147483648.0)) line.fail("the iteration count is out of range");
                text += " " + std::to_string(static_cast<std::int64_t>(std::trunc(it.number)));
            }
            out.push_back(text);
            return;
        }
        if ((w1 == "loose" || w1 == "one-way") && words.size() == 2) {
            out.push_back(std::string("*GMCOUPLING *") + (w1 == "loose" ? "LOOSE" : "ONEWAY"));
            return;
        }
        line.fail(usage);
    }
    // A leading value and one optional named value after it: "*GMSTRESS G [K]", "*GMFAILURE A [C]".
    const auto valueWithOption = [&](const std::string& keyword, const std::string& quantity,
                                     const std::string& option, const std::string& optionQuantity,
                                     const std::string& usage, bool degrees) {
        auto [first, next] = readValue(line, tokens, 3, quantity);
        if (degrees && next < words.size() && (words[next] == "deg" || words[next] == "degrees")) ++next;
        std::string text = keyword + " " + valueText(first);
        if (next < words.size()) {
            if (words[next] != option) line.fail(usage);
            text += " " + valueText(readValue(line, tokens, next + 1, optionQuantity).first);
        }
        out.push_back(text);
    };
    if (words[0] == "vertical" && w1 == "stress" && w2 == "gradient")
        return valueWithOption("*GMSTRESS", "pgrad", "k0", "", "vertical stress gradient G unit[, k0 K]",
                               false);
    if (words[0] == "failure" && w1 == "friction" && w2 == "angle")
        return valueWithOption("*GMFAILURE", "", "cohesion", "pressure",
                               "failure friction angle A deg[, cohesion C unit]", true);
    line.fail("unknown geomechanics statement '" + tokens[0] +
              "' (young modulus, poisson ratio, biot coefficient, overburden, underburden, sideburden, top "
              "load, coupling, vertical stress gradient, failure friction angle)");
}

}  // namespace zan::zanl
