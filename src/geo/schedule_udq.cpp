// The schedule import's user quantities: UDQ (DEFINE, ASSIGN, UNITS, UPDATE) and UDQPARAM. UDQ
// records are read line by line, since a slash inside an expression divides.
#include <cctype>
#include <cmath>
#include <cstddef>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include "core/number_text.hpp"
#include "core/udq_spec.hpp"
#include "geo/deck_input.hpp"
#include "geo/ecl_keywords.hpp"
#include "geo/schedule_model.hpp"

namespace zan::geo {

namespace {

// The line without its comment ("--" outside quotes).
std::string withoutComment(const std::string& line) {
    char quote = 0;
    for (std::size_t i = 0; i < line.size(); ++i) {
        const char c = line[i];
        if (quote != 0) {
            if (c == quote) quote = 0;
        } else if (c == '\'' || c == '"') {
            quote = c;
        } else if (c == '-' && i + 1 < line.size() && line[i + 1] == '-') {
            return line.substr(0, i);
        }
    }
    return line;
}

// The position of the record's closing slash: the last one outside quotes that ends the line or
// stands before a blank (a slash written against its operand, as in 1/(WWCT), divides); npos for
// none.
std::size_t closingSlash(const std::string& line) {
    std::size_t found = std::string::npos;
    char quote = 0;
    for (std::size_t i = 0; i < line.size(); ++i) {
        const char c = line[i];
        if (quote != 0) {
            if (c == quote) quote = 0;
        } else if (c == '\'' || c == '"') {
            quote = c;
        } else if (c == '/' && (i + 1 == line.size() || line[i + 1] == ' ' || line[i + 1] == '\t')) {
            found = i;
        }
    }
    return found;
}

bool blank(const std::string& text) {
    return text.find_first_not_of(" \t\r") == std::string::npos;
}

// The next word of `text` from `pos` (quotes removed), moving `pos` past it; empty at the end.
std::string nextWord(const std::string& text, std::size_t& pos) {
    while (pos < text.size() && (text[pos] == ' ' || text[pos] == '\t')) ++pos;
    if (pos >= text.size()) return "";
    if (text[pos] == '\'' || text[pos] == '"') {
        const char q = text[pos];
        const std::size_t close = text.find(q, pos + 1);
        const std::size_t end = close == std::string::npos ? text.size() : close;
        std::string word = text.substr(pos + 1, end - pos - 1);
        pos = close == std::string::npos ? text.size() : close + 1;
        return word;
    }
    const std::size_t start = pos;
    while (pos < text.size() && text[pos] != ' ' && text[pos] != '\t') ++pos;
    return text.substr(start, pos - start);
}

// A quantity defined so far, or assigned at any earlier record (a report step's assignments are
// made once, so `udq` holds only the current step's).
bool knownQuantity(const UdqSpec& udq, const std::set<std::string>& assigned, const std::string& name) {
    for (const UdqDefinition& d : udq.definitions)
        if (d.name == name) return true;
    return assigned.count(name) != 0;
}

}  // namespace

void ScheduleImporter::readUdq(const std::string& keyword) {
    udq.eclipseUnits = true;  // the expressions read the run's vectors in ECLIPSE's units
    const std::string keywordPlace = input.lastPlace();
    input.readLine();  // the rest of the keyword's line
    std::string record;
    std::string place;
    for (;;) {
        const std::string here = input.where();
        const std::optional<std::string> line = input.readLine();
        if (!line)
            throw std::runtime_error(keywordPlace + ": " + keyword +
                                     ": the input ends before the '/' that closes the keyword");
        const std::string text = withoutComment(*line);
        if (blank(text) && record.empty()) continue;
        if (record.empty()) place = here;
        const std::size_t slash = closingSlash(text);
        if (slash == std::string::npos) {
            record += text + " ";
            continue;
        }
        record += text.substr(0, slash);
        if (blank(record)) return;  // the empty record closes the keyword
        readUdqRecord(record, place);
        record.clear();
    }
}

void ScheduleImporter::readUdqRecord(const std::string& record, const std::string& place) {
    auto refuse = [&](const std::string& message) { throw std::runtime_error(place + ": UDQ " + message); };
    std::size_t pos = 0;
    const std::string operation = upper(nextWord(record, pos));
    const std::string name = upper(nextWord(record, pos));
    if (name.empty()) refuse(operation + ": the record names no quantity");
    try {
        const udq::Category category = udqCategory(name);
        if (operation == "DEFINE") {
            const std::string expression = record.substr(pos);
            UdqDefinition d;
            d.name = name;
            const std::size_t first = expression.find_first_not_of(" \t");
            if (first != std::string::npos)
                d.expression = expression.substr(first, expression.find_last_not_of(" \t") + 1 - first);
            try {
                d.tree = udq::parseExpression(d.expression);
                const udq::Category result = udq::resultCategory(d.tree);
                if (result != udq::Category::scalar &&
                    (category == udq::Category::field || result != category))
                    refuse("DEFINE " + name + ": the expression gives a set of another kind than " + name +
                           " (a field quantity takes a scalar: use SUM, MAX, AVEA, ...)");
            } catch (const udq::UdqError& e) {
                refuse("DEFINE " + name + ": " + e.what());
            }
            for (const std::string& v : udq::vectorsRead(d.tree)) {
                if (v.size() > 1 && v[1] == 'U') {
                    if (v != name && !knownQuantity(udq, udqAssigned, v))
                        refuse("DEFINE " + name + ": " + v + " is not defined or assigned before");
                } else if (!udqRunVector(v) && !udqWellPartVector(v)) {
                    refuse("DEFINE " + name + ": vector " + quotedExcerpt(v, 40) + " is not supported yet");
                }
            }
            for (UdqDefinition& old : udq.definitions)
                if (old.name == name) {
                    d.update = old.update;
                    old = std::move(d);
                    return;
                }
            udq.definitions.push_back(std::move(d));
        } else if (operation == "ASSIGN") {
            std::vector<std::string> words;
            for (std::string w = nextWord(record, pos); !w.empty(); w = nextWord(record, pos))
                words.push_back(w);
            // A connection takes its well and I J K, a segment its well and number.
            const std::size_t numbers = category == udq::Category::connection ? 3
                                        : category == udq::Category::segment  ? 1
                                                                              : 0;
            const bool fits = words.size() == 1 || (words.size() == 2 && category != udq::Category::field) ||
                              (numbers > 0 && words.size() == numbers + 2);
            if (!fits)
                refuse("ASSIGN " + name + ": expected " +
                       std::string(category == udq::Category::field        ? "a value"
                                   : category == udq::Category::connection ? "[well [I J K]] and a value"
                                   : category == udq::Category::segment    ? "[well [segment]] and a value"
                                                                           : "[well or group] and a value"));
            UdqAssignment a;
            a.name = name;
            a.selector = words.size() >= 2 ? words[0] : "";
            for (std::size_t k = 1; k + 1 < words.size(); ++k) {
                double n = 0.0;
                if (!parseFortranNumber(words[k], n) || n != std::floor(n) || n < 1 || n > 1e9)
                    refuse("ASSIGN " + name + ": expected a whole number from 1, found " +
                           quotedExcerpt(words[k], 40));
                a.index.push_back(static_cast<int>(n));
            }
            if (!parseFortranNumber(words.back(), a.value) || !std::isfinite(a.value))
                refuse("ASSIGN " + name + ": expected a number, found " + quotedExcerpt(words.back(), 40));
            udqAssigned.insert(a.name);
            udq.assignments.push_back(std::move(a));
        } else if (operation == "UNITS") {
            udq.units[name] = nextWord(record, pos);
        } else if (operation == "UPDATE") {
            const std::string mode = upper(nextWord(record, pos));
            UdqUpdate update = UdqUpdate::on;
            if (mode == "OFF")
                update = UdqUpdate::off;
            else if (mode == "NEXT")
                update = UdqUpdate::next;
            else if (mode != "ON")
                refuse("UPDATE " + name + ": expected ON, OFF or NEXT, found " + quotedExcerpt(mode, 40));
            bool found = false;
            for (UdqDefinition& d : udq.definitions)
                if (d.name == name) {
                    d.update = update;
                    found = true;
                }
            if (!found) refuse("UPDATE " + name + ": no DEFINE of " + name + " before");
        } else {
            refuse(quotedExcerpt(operation, 40) +
                   " is not supported yet (DEFINE, ASSIGN, UNITS and UPDATE are)");
        }
    } catch (const udq::UdqError& e) {
        refuse(operation + " " + name + ": " + e.what());
    }
}

bool ScheduleImporter::isUdqName(const std::string& word) {
    if (word.size() < 3 || word.size() > 8 || word[1] != 'U' ||
        std::string("FGWCS").find(word[0]) == std::string::npos)
        return false;
    for (char c : word)
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != '_') return false;
    return true;
}

std::string ScheduleImporter::udaName(const Record& items, std::size_t index, char kind) const {
    if (!given(items, index)) return "";
    double number = 0.0;
    if (parseFortranNumber(items[index].text, number)) return "";
    const std::string name = upper(items[index].text);
    if (!isUdqName(name)) return "";  // itemNumber refuses it as not a number
    const std::string item = "item " + std::to_string(index + 1) + " " + quotedExcerpt(items[index].text);
    if (name[0] != 'F' && name[0] != kind)
        fail(item + ": a user quantity in place of this number must be a field quantity (FU*) or " +
             (kind == 'W' ? "a well quantity (WU*)" : "a group quantity (GU*)"));
    if (!knownQuantity(udq, udqAssigned, name))
        fail(item + ": user quantity " + name + " is not defined or assigned before");
    return name;
}

void ScheduleImporter::readUdqparam() {
    Record items;
    readRecord("UDQPARAM", items);
    const EclKeywordRow* row = findEclKeyword("UDQPARAM", kEclRunspec);
    if (row == nullptr) fail("UDQPARAM: no keyword-table row");
    const double seed = rowNumber(items, *row, 1);
    if (!(seed >= 0.0 && seed <= 2147483647.0) || seed != std::floor(seed))
        fail("UDQPARAM: item 1 (random seed) must be a whole number from 0");
    udq.parameters.seed = static_cast<std::int64_t>(seed);
    if (std::abs(rowNumber(items, *row, 2) - 1e20) > 1e14)
        fail("UDQPARAM: item 2 (permitted range of values) other than 1E20 is not supported yet");
    udq.parameters.undefinedValue = rowNumber(items, *row, 3);
    udq.parameters.comparisonTolerance = rowNumber(items, *row, 4);
    if (!(udq.parameters.comparisonTolerance >= 0.0))
        fail("UDQPARAM: item 4 (comparison tolerance) must be >= 0");
}

}  // namespace zan::geo
