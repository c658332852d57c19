// Numbers in statements: runs of numbers with a unit, single values with 'let' names, units and
// uncertainty clauses, and the one conversion into the study's unit system.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <stdexcept>

#include "zanl/deck_records.hpp"
#include "zanl/numbers.hpp"
#include "zanl/translator.hpp"

namespace zan::zanl {

namespace {

// The largest repeat count of a 'N*V' word: far above any grid this suite runs, and a guard
// against a typing slip that would fill the memory.
constexpr std::int64_t kMaxRepeat = 100000000;
// The longest list of numbers a statement reads: a list holds one value per cell of a grid direction
// or per layer, far fewer than this; the bound keeps a slip such as 90000000*1 from filling the memory.
constexpr std::size_t kMaxListLength = 1000000;

const char* kNeedsUnits =
    "a value with a unit needs the unit system first ('units field | metric | si | lab')";

bool isRepeatWord(const std::string& word, std::size_t& star) {
    star = word.find('*');
    if (star == std::string::npos || star == 0 || star + 1 >= word.size()) return false;
    for (std::size_t i = 0; i < star; ++i)
        if (word[i] < '0' || word[i] > '9') return false;
    for (std::size_t i = star + 1; i < word.size(); ++i) {
        const char c = word[i];
        if (!(c == '+' || c == '-' || c == '.' || c == 'e' || c == 'E' || (c >= '0' && c <= '9')))
            return false;
    }
    return true;
}

const std::map<std::string, std::size_t>& priorTable() {
    static const std::map<std::string, std::size_t> table = {
        {"normal", 2}, {"lognormal", 2}, {"triangular", 1}, {"uniform", 0}};
    return table;
}

std::string quantityName(const std::string& quantity) {
    return quantity.empty() ? "number" : quantity;
}

double twelveDigits(double x) {
    char text[64];
    std::snprintf(text, sizeof text, "%.*g", 12, x);
    double rounded = 0.0;
    tryParseFloat(text, rounded);
    return rounded;
}

// A number written in the study's own unit keeps its text (2.50 stays 2.50); a converted one is
// written as its converted value.
std::string convertedText(const std::string& written, double number, double converted) {
    return converted == number ? written : numberText(converted);
}

bool nearly(double x, double y, double tolerance) {
    return std::fabs(x - y) <= std::fabs(x) * tolerance;
}

double convert(const std::string& unitSystem, double number, const std::string& quantity,
               const UnitDef& unit) {
    if (quantity == "temp") {
        if (unitSystem.empty()) throw Error(kNeedsUnits);
        const double x = number;
        if (unitSystem == "field") {
            switch (unit.scale) {
                case 'F':
                    return x;
                case 'C':
                    return ((273.15 + x) - 273.15) * 9.0 / 5.0 + 32.0;
                case 'K':
                    return (x - 273.15) * 9.0 / 5.0 + 32.0;
                default:
                    return (5.0 * x / 9.0 - 273.15) * 9.0 / 5.0 + 32.0;
            }
        }
        switch (unit.scale) {
            case 'C':
                return x;
            case 'F':
                return (x - 32.0) * 5.0 / 9.0 + 273.15 - 273.15;
            case 'K':
                return x - 273.15;
            default:
                return 5.0 * x / 9.0 - 273.15;
        }
    }
    double target = 0.0;
    if (quantity == "perm") {
        target = 9.869233e-16;
    } else if (quantity == "visc") {
        target = 1.0;
    } else {
        if (unitSystem.empty()) throw Error(kNeedsUnits);
        target = systemUnits().at(unitSystem).at(quantity);
    }
    if (unit.factor == target) return number;
    // A ratio of two decimal factors is repaired to its 12-digit text (0.0254 / 0.01 gives 2.54).
    // When only the inverse ratio is such a decimal (m to ft: 1 / 0.3048), dividing by it gives the
    // correctly rounded value, where a 12-digit cut of 3.2808398950131... would be off by 1e-12.
    const double ratio = unit.factor / target;
    const double inverse = target / unit.factor;
    const double ratio12 = twelveDigits(ratio);
    const double inverse12 = twelveDigits(inverse);
    if (!nearly(ratio, ratio12, 1e-15) && nearly(inverse, inverse12, 1e-15)) return number / inverse12;
    return (nearly(ratio, ratio12, 1e-12) ? ratio12 : ratio) * number;
}

}  // namespace

double Translator::toStudyUnits(double number, const std::string& quantity, const UnitDef& unit) const {
    const double converted = convert(unitSystem, number, quantity, unit);
    if (!std::isfinite(converted))
        throw Error("'" + numberText(number) + "' does not fit a double in the study's units");
    return converted;
}

NumberList Translator::readNumbers(const SourceLine& line, const Strings& tokens, std::size_t position,
                                   const std::string& quantity) const {
    if (position >= tokens.size()) line.fail("a list of numbers is expected");
    NumberList list;
    std::size_t p = position;
    for (; p < tokens.size(); ++p) {
        const std::string& word = tokens[p];
        std::size_t star = 0;
        double number = 0.0;
        if (isRepeatWord(word, star)) {
            const double v = toFloat(word.substr(star + 1));
            const std::int64_t count = std::stoll(word.substr(0, star));
            if (count > kMaxRepeat)
                line.fail("the repeat count " + word.substr(0, star) + " is over the bound " +
                          std::to_string(kMaxRepeat));
            if (static_cast<std::size_t>(count) > kMaxListLength - list.values.size())
                line.fail("the list holds more than " + std::to_string(kMaxListLength) + " numbers");
            list.values.insert(list.values.end(), static_cast<std::size_t>(count), v);
        } else if (tryParseFloat(word, number)) {
            if (list.values.size() >= kMaxListLength)
                line.fail("the list holds more than " + std::to_string(kMaxListLength) + " numbers");
            list.values.push_back(number);
        } else {
            break;
        }
    }
    if (list.values.empty()) line.fail("a list of numbers is expected");
    if (p < tokens.size() && isUnit(tokens[p]) && !quantity.empty()) {
        const UnitDef& unit = unitTable().at(lower(tokens[p]));
        if (unit.quantity != quantity)
            line.fail("'" + tokens[p] + "' is a " + unit.quantity + " unit, a " + quantity +
                      " is expected here");
        for (double& v : list.values) v = toStudyUnits(v, unit.quantity, unit);
        ++p;
    } else {
        refuseBareLabTime(line, quantity);
    }
    list.next = p;
    return list;
}

std::pair<Value, std::size_t> Translator::readValue(const SourceLine& line, const Strings& tokens,
                                                    std::size_t position, const std::string& quantity) {
    bool uncertain = false;
    return readValueImpl(line, tokens, position, quantity, uncertain, {});
}

std::pair<Value, std::size_t> Translator::readPlainValue(const SourceLine& line, const Strings& tokens,
                                                         std::size_t position, const std::string& quantity,
                                                         const std::string& what,
                                                         const std::string& impliedUnit) {
    bool uncertain = false;
    auto result = readValueImpl(line, tokens, position, quantity, uncertain, impliedUnit);
    if (uncertain) line.fail(what + " cannot be uncertain (the deck needs it as a number)");
    return result;
}

void Translator::refuseBareLabTime(const SourceLine& line, const std::string& quantity) const {
    // A lab study counts time in minutes, where every other system counts days: a bare number would
    // mean one thing here and another in every other study.
    if (quantity == "time" && unitSystem == "lab")
        line.fail("a time in a lab study needs its unit (min, hour, day or year): lab times are in minutes");
}

std::pair<Value, std::size_t> Translator::readValueImpl(const SourceLine& line, const Strings& tokens,
                                                        std::size_t position, const std::string& quantity,
                                                        bool& uncertain, const std::string& impliedUnit) {
    const std::string q = quantityName(quantity);
    if (position >= tokens.size()) line.fail("a value is missing (expected a " + q + ")");
    const std::string& word = tokens[position];
    std::size_t next = position + 1;
    std::string unitText;
    double number = 0.0;
    const auto let = letValues.find(word);
    if (let != letValues.end()) {
        number = let->second.value;
        if (let->second.hasUnit) unitText = let->second.unit;
    } else {
        if (!tryParseFloat(word, number)) line.fail("'" + word + "' is not a number (expected a " + q + ")");
        if (next < tokens.size() && !quantity.empty() && isUnit(tokens[next])) {
            unitText = lower(tokens[next]);
            ++next;
        }
    }
    // The unit the value was written in: its range, init and prior values are written in it too.
    const UnitDef* written = nullptr;
    std::string writtenQuantity;
    // The implied unit only matters where it differs from the study's own (the days of a lab study).
    if (unitText.empty() && !quantity.empty() && !impliedUnit.empty() && unitSystem == "lab")
        unitText = impliedUnit;
    if (unitText.empty()) refuseBareLabTime(line, quantity);
    if (!unitText.empty() && !quantity.empty()) {
        const UnitDef& unit = unitTable().at(unitText);
        std::string u = unit.quantity;
        if (u == "vol" && (quantity == "liq" || quantity == "gas")) u = quantity;
        if (u != quantity) line.fail("'" + unitText + "' is a " + u + " unit, a " + q + " is expected here");
        number = toStudyUnits(number, u, unit);
        written = &unit;
        writtenQuantity = u;
    }
    if (next >= tokens.size() || lower(tokens[next]) != "uncertain") return {Value{number, {}}, next};

    uncertain = true;
    const std::size_t at = next;
    if (at + 1 >= tokens.size()) line.fail("'uncertain' needs a parameter name");
    const std::string name = upper(tokens[at + 1]);
    std::size_t k = at + 2;
    bool multiplier = false;
    if (k < tokens.size() && lower(tokens[k]) == "x") {
        multiplier = true;
        ++k;
    }
    if (k + 2 >= tokens.size() || tokens[k + 1] != "..")
        line.fail(
            "'uncertain NAME' needs a range 'LO .. HI' (with 'x' for a multiplier of the written value)");
    // A multiplier's range is a range of factors; any other range is in the written value's unit.
    const bool converts = written != nullptr && !multiplier;
    const auto inStudyUnits = [&](double x) {
        return converts ? toStudyUnits(x, writtenQuantity, *written) : x;
    };
    // A spread (a standard deviation) scales with the unit but does not move with a temperature's zero.
    const auto spreadInStudyUnits = [&](double x) {
        return converts
                   ? toStudyUnits(x, writtenQuantity, *written) - toStudyUnits(0.0, writtenQuantity, *written)
                   : x;
    };
    const auto optionNumber = [&](std::size_t position, const std::string& what) {
        if (position >= tokens.size()) line.fail("a value is missing (expected " + what + ")");
        double x = 0.0;
        if (!tryParseFloat(tokens[position], x))
            line.fail("'" + tokens[position] + "' is not a number (expected " + what + ")");
        return x;
    };
    const double lo = inStudyUnits(toFloat(tokens[k]));
    const double hi = inStudyUnits(toFloat(tokens[k + 2]));
    const std::string rangeText = tokens[k] + " .. " + tokens[k + 2];
    if (!(lo < hi)) line.fail("the range " + rangeText + " of '" + name + "' must rise from LO to HI");
    // The written value is the base case of the match: it must be one of the values the range allows.
    const auto inRange = [&](double x) {
        const double slack = 1e-12 * std::max(std::fabs(lo), std::fabs(hi));
        return x >= lo - slack && x <= hi + slack;
    };
    const double base = multiplier ? 1.0 : number;
    if (!inRange(base))
        line.fail("the written value " + (multiplier ? std::string("(a factor of 1)") : word) +
                  " lies outside the range " + rangeText + " of '" + name + "'");
    std::size_t o = k + 3;
    Strings options;
    while (o < tokens.size()) {
        const std::string w = lower(tokens[o]);
        if (w == "log") {
            options.push_back("*LOG");
            o += 1;
        } else if (w == "init") {
            const double init = optionNumber(o + 1, "the initial value after 'init'");
            if (!inRange(inStudyUnits(init)))
                line.fail("the initial value " + tokens[o + 1] + " lies outside the range " + rangeText +
                          " of '" + name + "'");
            options.push_back("*INIT " + convertedText(tokens[o + 1], init, inStudyUnits(init)));
            o += 2;
        } else if (w == "prior") {
            if (o + 1 >= tokens.size())
                line.fail(
                    "a value is missing (expected normal, lognormal, triangular or uniform after 'prior')");
            const std::string kind = lower(tokens[o + 1]);
            const auto prior = priorTable().find(kind);
            if (prior == priorTable().end())
                line.fail("prior must be normal, lognormal, triangular or uniform");
            // The arguments of each prior: mean and spread, median and the spread of its logarithm, mode.
            static const std::map<std::string, Strings> argumentNames = {
                {"normal", {"mean", "standard deviation"}},
                {"lognormal", {"median", "log standard deviation"}},
                {"triangular", {"mode"}},
                {"uniform", {}}};
            std::string option = "*PRIOR *" + upper(kind);
            const Strings& names = argumentNames.at(kind);
            for (std::size_t a = 0; a < names.size(); ++a) {
                const std::size_t position = o + 2 + a;
                const double x = optionNumber(
                    position, "the " + names[a] + " of the " + kind + " prior of '" + name + "'");
                const double converted = names[a] == "standard deviation"       ? spreadInStudyUnits(x)
                                         : names[a] == "log standard deviation" ? x
                                                                                : inStudyUnits(x);
                option += " " + convertedText(tokens[position], x, converted);
            }
            options.push_back(option);
            o += prior->second + 2;
        } else {
            break;
        }
    }
    if (!templateMode) {
        bool known = false;
        for (const std::string& p : paramLines) known = known || p == name;
        if (!known) paramLines.push_back(name);
        return {Value{number, {}}, o};
    }
    if (!hasInitOption(options)) options.push_back(multiplier ? "*INIT 1" : "*INIT " + numberText(number));
    const Value reference{0.0, multiplier ? name + "*" + numberText(number) : name};
    bool known = false;
    for (const std::string& p : paramLines) {
        const Strings fields = split(p);
        known = known || (fields.size() > 1 && fields[1] == name);
    }
    if (!known) {
        std::string record = "*PARAM " + name + " *RANGE " + numberText(lo) + " " + numberText(hi);
        if (!options.empty()) record += " " + join(options, " ");
        paramLines.push_back(record);
    }
    return {reference, o};
}

ValueMap Translator::settings(const SourceLine& line, const Strings& tokens, const Strings& words,
                              std::size_t start, const std::vector<SettingRow>& rows) {
    ValueMap map;
    std::size_t p = start;
    while (p < words.size()) {
        const SettingRow* match = nullptr;
        std::size_t after = p;
        for (const SettingRow& row : rows) {
            const Strings phrase = split(row.phrase);
            if (p + phrase.size() > words.size()) continue;
            bool same = true;
            for (std::size_t k = 0; k < phrase.size(); ++k) same = same && words[p + k] == phrase[k];
            if (same) {
                match = &row;
                after = p + phrase.size();
                break;
            }
        }
        if (match == nullptr) {
            Strings phrases;
            for (const SettingRow& row : rows) phrases.push_back(row.phrase);
            line.fail("unexpected '" + tokens[p] + "'; expected one of: " + join(phrases, ", "));
        }
        auto [value, next] = readValue(line, tokens, after, match->quantity);
        map[match->key] = value;
        p = next;
        if (match->key == "c" && p < words.size() && words[p] == "at") {
            auto [pressure, afterPressure] = readValue(line, tokens, p + 1, "pressure");
            map["pref"] = pressure;
            p = afterPressure;
        }
    }
    return map;
}

}  // namespace zan::zanl
