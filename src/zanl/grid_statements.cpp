// Grid statements: cell sizes, the property arrays and permeability.
#include <tuple>

#include "zanl/numbers.hpp"
#include "zanl/translator.hpp"

namespace zan::zanl {

namespace {

// An uncertainty clause after a list of numbers would otherwise be read as stray words.
void refuseUncertainList(const SourceLine& line, const Strings& tokens, std::size_t next) {
    if (next < tokens.size() && lower(tokens[next]) == "uncertain")
        line.fail("an uncertain list of values is not supported yet (only a single value can be uncertain)");
}

std::vector<Value> plainValues(const std::vector<double>& numbers) {
    std::vector<Value> values;
    for (const double x : numbers) values.push_back(Value{x, {}});
    return values;
}

}  // namespace

const std::string& wordAt(const SourceLine& line, const Strings& list, std::size_t index,
                          const std::string& expected) {
    if (index >= list.size()) line.fail("a value is missing (expected " + expected + ")");
    return list[index];
}

void requireEnd(const SourceLine& line, const Strings& tokens, std::size_t next) {
    if (next >= tokens.size()) return;
    line.fail("unexpected '" + tokens[next] + "' after '" + join(slice(tokens, 0, next), " ") + "'");
}

void Translator::cellSize(const SourceLine& line, const Strings& tokens, const Strings& words) {
    if (words[0] == "cells") {
        const char* usage = "the cell sizes: cells DX x DY x DZ [unit]";
        double sizes[3] = {toFloat(wordAt(line, tokens, 1, usage)), toFloat(wordAt(line, tokens, 3, usage)),
                           toFloat(wordAt(line, tokens, 5, usage))};
        std::size_t topAt = 6;
        if (words.size() > 6 && isUnit(tokens[6])) {
            const UnitDef& unit = unitTable().at(words[6]);
            if (unit.quantity != "length")
                line.fail("'" + tokens[6] + "' is a " + unit.quantity + " unit, a length is expected here");
            for (double& s : sizes) s = toStudyUnits(s, unit.quantity, unit);
            topAt = 7;
        }
        di = std::vector<Value>{Value{sizes[0], {}}};
        dj = std::vector<Value>{Value{sizes[1], {}}};
        dk = std::vector<Value>{Value{sizes[2], {}}};
        for (const char* d : {"di", "dj", "dk"}) origins[d] = line.number;
        std::size_t next = topAt;
        if (topAt < words.size() && words[topAt] == "top") {
            std::tie(top, next) = readValue(line, tokens, topAt + 1, "length");
            origins["top"] = line.number;
        }
        return requireEnd(line, tokens, next);
    }
    if (words.size() <= 3 || words[1] != "size" || (words[2] != "i" && words[2] != "j" && words[2] != "k"))
        line.fail("cell size i|j|k values [unit]");
    const NumberList list = readNumbers(line, tokens, 3, "length");
    refuseUncertainList(line, tokens, list.next);
    requireEnd(line, tokens, list.next);
    (words[2] == "i" ? di : words[2] == "j" ? dj : dk) = plainValues(list.values);
    origins["d" + words[2]] = line.number;
}

void Translator::propertyValues(const SourceLine& line, const Strings& tokens, const Strings& words,
                                const std::string& keyword, const std::string& quantity, std::size_t position,
                                Strings* target) {
    Strings& out = target != nullptr ? *target : gridLines;
    const std::string first =
        lower(wordAt(line, tokens, position, "a value, 'by layer V ...' or 'from FILE'"));
    if (first == "by" && lower(wordAt(line, tokens, position + 1, "'layer' after 'by'")) == "layer") {
        const NumberList list = readNumbers(line, tokens, position + 2, quantity);
        refuseUncertainList(line, tokens, list.next);
        requireEnd(line, tokens, list.next);
        // The deck reader takes one value per layer: another count breaks the deck.
        if (nk && static_cast<std::size_t>(*nk) != list.values.size())
            line.fail("values by layer need " + std::to_string(*nk) + " number" + (*nk == 1 ? "" : "s") +
                      " (one per layer), " + std::to_string(list.values.size()) + " given");
        const std::vector<Value> values = plainValues(list.values);
        Strings texts;
        for (const Value& v : values) texts.push_back(valueText(v));
        out.push_back("*" + keyword + " *KVAR " + join(texts, " "));
        return;
    }
    if (first == "from") {
        std::string file = wordAt(line, tokens, position + 1, "a file name after 'from'");
        requireEnd(line, tokens, position + 2);
        for (char& c : file)
            if (c == '"') c = '\'';
        out.push_back("*" + keyword + " *ALL");
        out.push_back("*INCLUDE " + file);
        return;
    }
    (void)words;
    const auto [value, next] = readValue(line, tokens, position, quantity);
    requireEnd(line, tokens, next);
    out.push_back("*" + keyword + " *CON " + valueText(value));
}

void Translator::permeability(const SourceLine& line, const Strings& tokens, const Strings& words) {
    const std::string d = wordAt(line, words, 1, "a permeability, or a direction i, j or k and its values");
    if (d == "i" || d == "j" || d == "k") {
        const std::string u = upper(d);
        if (words.size() > 4 && words[2] == "same" && words[3] == "as" && words[4] == "i") {
            // The deck reader takes *EQUALSI only after *PERMI; an included file may hold it.
            bool haveI = false;
            for (const std::string& l : gridLines) {
                const std::string u = upper(strip(l));
                haveI = haveI || u.rfind("*PERMI", 0) == 0 || u.find("*INCLUDE") != std::string::npos;
            }
            if (!haveI) line.fail("'same as i' needs the i permeability first ('permeability i ...')");
            if (words.size() > 6 && (words[5] == "times" || words[5] == "x")) {
                double factor = 0.0;
                if (!tryParseFloat(tokens[6], factor))
                    line.fail("'" + tokens[6] + "' is not a number (expected a factor)");
                requireEnd(line, tokens, 7);
                gridLines.push_back("*PERM" + u + " *EQUALSI * " + tokens[6]);
            } else {
                requireEnd(line, tokens, 5);
                gridLines.push_back("*PERM" + u + " *EQUALSI");
            }
            return;
        }
        return propertyValues(line, tokens, words, "PERM" + u, "perm", 2);
    }
    const auto [h, next] = readValue(line, tokens, 1, "perm");
    gridLines.push_back("*PERMI *CON " + valueText(h));
    gridLines.push_back("*PERMJ *EQUALSI");
    if (next < words.size() && words[next] == "vertical") {
        const auto [v, after] = readValue(line, tokens, next + 1, "perm");
        requireEnd(line, tokens, after);
        gridLines.push_back("*PERMK *CON " + valueText(v));
    } else {
        requireEnd(line, tokens, next);
        gridLines.push_back("*PERMK *CON " + valueText(h));
        noteDefault("vertical permeability", "horizontal permeability");
    }
}

}  // namespace zan::zanl
