// User quantities of the *RUN section: *UDQ *DEFINE name 'expression' | *ASSIGN name ['well or
// group'] value | *UNITS name 'unit' | *UPDATE name *ON | *OFF | *NEXT | *PARAM seed undefined-value
// tolerance, several operations after one *UDQ, in force from the next report time; and a quantity's
// name where a control takes a number.
// Each operation is checked by the rules of the ECLIPSE schedule import, so that both forms of a
// schedule accept and refuse the same quantities.
#include "deck/run_udq.hpp"

#include <cctype>
#include <cmath>
#include <cstdint>
#include <stdexcept>
#include <string>

#include "core/number_text.hpp"
#include "core/udq_spec.hpp"
#include "deck/located.hpp"
#include "deck/reader.hpp"
#include "geo/schedule_model.hpp"

namespace zan::deckread {

namespace {

std::string upperText(std::string text) {
    for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return text;
}

// The word at `index` as a quantity's name (upper case), or empty for a keyword, a number or the end.
std::string quantityName(const Reader& r, std::uint64_t index) {
    if (index >= r.tokens.size() || r.isNumberAt(index)) return "";
    const Token& t = r.tokens[index];
    if (!keywordOf(t).empty()) return "";
    return upperText(t.quoted ? t.raw : t.text);
}

bool known(const Reader& r, const std::string& name) {
    if (r.runScratch.udqAssigned.count(name) != 0) return true;
    for (const UdqDefinition& d : r.runScratch.udq.definitions)
        if (d.name == name) return true;
    return false;
}

// The operation word under the cursor (DEFINE, ASSIGN, UNITS, UPDATE), or empty.
std::string operationAt(const Reader& r) {
    if (r.atEnd() || r.tokens[r.cursor].quoted) return "";
    std::string word = r.tokens[r.cursor].text;
    if (!word.empty() && word[0] == '*') word.erase(0, 1);
    for (const char* op : {"DEFINE", "ASSIGN", "UNITS", "UPDATE", "PARAM"})
        if (word == op) return word;
    return "";
}

// A word written in quotes for the import's record: its own quotes cannot stand inside it.
std::string quoted(const std::string& word) {
    const char* q = word.find('\'') == std::string::npos ? "'" : "\"";
    return q + word + q;
}

// One operation, the cursor on its word; checked and applied to the run's quantities.
void readOperation(Reader& r, const std::string& operation) {
    const std::uint64_t at = r.cursor;
    ++r.cursor;
    const std::string what = "*UDQ *" + operation;
    // A word missing is refused at the operation, not at the keyword that follows it.
    const auto refuse = [&](const std::string& message) { failAt(r, at, message); };
    const std::string name = quantityName(r, r.cursor);
    if (name.empty()) refuse(what + " expects a quantity's name (FU*, GU*, WU*)");
    if (!geo::ScheduleImporter::isUdqName(name))
        refuse(what + " " + quotedExcerpt(name) +
               ": a quantity's name is FU*, GU* or WU* of 3 to 8 letters, digits and _");
    ++r.cursor;
    std::string record = operation + " " + quoted(name);
    const auto word = [&](const char* expected) {
        if (r.atEnd() || r.atKeyword()) refuse(what + " " + name + " expects " + expected);
        const Token t = r.next();
        return t.quoted ? t.raw : t.text;
    };
    if (operation == "DEFINE") {
        if (r.atEnd() || !r.tokens[r.cursor].quoted)
            refuse(what + " " + name + " expects the expression in quotes");
        record += " " + r.next().raw;  // the import takes the rest of the record as the expression
    } else if (operation == "ASSIGN") {
        if (!r.atEnd() && !r.atKeyword() && !r.atNumber()) record += " " + quoted(word("a well or group"));
        if (!r.atNumber()) refuse(what + " " + name + " expects a number");
        record += " " + r.next().text;
    } else if (operation == "UNITS") {
        record += " " + quoted(word("the unit in quotes"));
    } else {
        if (r.atEnd()) refuse(what + " " + name + " expects *ON, *OFF or *NEXT");
        record += " " + upperText(r.readWord());
    }
    RunScratch& run = r.runScratch;
    geo::ScheduleImporter rules("", 0, 0, 0, {}, nullptr);
    rules.udq = run.udq;
    rules.udqAssigned = run.udqAssigned;
    try {
        rules.readUdqRecord(record, "");
    } catch (const std::runtime_error& e) {
        // ": UDQ OPERATION NAME: text" from the import's rules, located here at the operation.
        std::string text = e.what();
        const std::string lead = ": UDQ ";
        if (text.compare(0, lead.size(), lead) == 0) text.erase(0, lead.size());
        refuse("*UDQ *" + text);
    }
    run.udq = std::move(rules.udq);
    run.udqAssigned = std::move(rules.udqAssigned);
}

// *PARAM seed undefined-value tolerance (UDQPARAM items 1, 3 and 4): the random numbers' seed, the
// value written for an undefined element and the relative tolerance of == and !=, for the run's
// quantities from the next report time on.
void readParam(Reader& r) {
    const std::uint64_t at = r.cursor;
    ++r.cursor;
    double v[3] = {0.0, 0.0, 0.0};
    for (double& x : v) {
        if (!r.atNumber())
            failAt(r, at,
                   "*UDQ *PARAM expects three numbers: the random seed, the undefined value and the "
                   "comparison tolerance");
        x = r.readNumber();
    }
    if (!(v[0] >= 0.0 && v[0] <= 2147483647.0) || v[0] != std::floor(v[0]))
        failAt(r, at, "*UDQ *PARAM: the random seed must be a whole number from 0");
    if (!std::isfinite(v[1])) failAt(r, at, "*UDQ *PARAM: the undefined value must be a finite number");
    if (!(v[2] >= 0.0 && std::isfinite(v[2])))
        failAt(r, at, "*UDQ *PARAM: the comparison tolerance must be >= 0");
    udq::EvaluationParameters& p = r.runScratch.udq.parameters;
    p.seed = static_cast<std::int64_t>(v[0]);
    p.undefinedValue = v[1];
    p.comparisonTolerance = v[2];
}

// *UDQ operation ...: at least one, each starting with its word.
void readUdq(Reader& r, const std::string&) {
    if (operationAt(r).empty())
        failAt(r, keywordIndex(r), "*UDQ expects *DEFINE, *ASSIGN, *UNITS, *UPDATE or *PARAM");
    for (std::string op = operationAt(r); !op.empty(); op = operationAt(r)) {
        if (op == "PARAM")
            readParam(r);
        else
            readOperation(r, op);
    }
}

}  // namespace

const KeywordTable& udqKeywords() {
    static const KeywordTable table = {
        {"UDQ", &readUdq,
         "*DEFINE name 'expression' | *ASSIGN name ['well or group'] value | *UNITS name 'unit' | *UPDATE "
         "name *ON | *OFF | *NEXT | *PARAM seed undefined-value tolerance, repeated",
         "",
         "User quantities (FU*, GU*, WU*) over the run's vectors, in force from the next report time; a "
         "well or group control may name one in place of its number.",
         "*UDQ *DEFINE FUOPT2 'FOPR * 2' *UNITS FUOPT2 'STB/DAY'\n", 172},
    };
    return table;
}

std::string readUda(Reader& r, char kind, const std::string& what) {
    const std::string name = quantityName(r, r.cursor);
    if (!geo::ScheduleImporter::isUdqName(name)) return "";
    if (name[0] != 'F' && name[0] != kind)
        r.fail(what + " " + quotedExcerpt(name) +
               ": a user quantity in place of this number must be a field quantity (FU*) or " +
               (kind == 'W' ? "a well quantity (WU*)" : "a group quantity (GU*)"));
    if (!known(r, name)) r.fail(what + ": user quantity " + name + " is not defined or assigned before");
    ++r.cursor;
    return name;
}

bool knownQuantityAt(const Reader& reader, std::uint64_t index) {
    const std::string name = quantityName(reader, index);
    return !name.empty() && known(reader, name);
}

}  // namespace zan::deckread
