// Schedule actions of the *RUN section:
//   *ACTION name [*RUNS n] [*WAIT t]
//   *WHEN 'condition' ...            one or more rows, joined as the ECLIPSE records of ACTIONX are
//   ... *RUN keywords ...            applied from the next time step each time the action fires
//   *END-ACTION
// and *WLIST '*NAME' *NEW | *ADD | *MOV | *DEL 'well' ... The header and the condition are read by the
// ECLIPSE schedule import's ACTIONX reader, so both forms of a schedule make the same action record
// and refuse the same conditions; the keywords are read again, by the *RUN section's own handlers,
// when the run's firings are applied at their report time.
#include "deck/run_action.hpp"

#include <cctype>
#include <cstdint>
#include <cstdio>
#include <set>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "core/action_spec.hpp"
#include "core/deck_error.hpp"
#include "core/number_text.hpp"
#include "deck/located.hpp"
#include "deck/reader.hpp"
#include "deck/statement_stream.hpp"
#include "geo/schedule_model.hpp"

namespace zan::deckread {

namespace {

// The *RUN keywords an action may hold: those that change wells, groups and their limits, which the
// run takes over from the next time step.
bool allowedInAction(const std::string& keyword) {
    static const std::set<std::string> names = {
        "SHUTIN",  "OPEN",     "PRODUCER", "INJECTOR", "OPERATE", "ALTER",    "TARGET",   "MONITOR", "RETEST",
        "INJMULT", "BHPDEPTH", "INCOMP",   "TINJW",    "QUAL",    "WPOLYMER", "WSURFACT", "GCONP",   "GCONI",
        "GROUP",   "ON-TIME",  "DRSDT",    "DRVDT",    "WELL",    "PERF",     "GEOMETRY"};
    return names.count(keyword) != 0;
}

std::string upperText(std::string text) {
    for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return text;
}

std::string placeOf(const Reader& r, std::uint64_t index) {
    const TokenView t = r.tokens.view(index);
    return t.file + ":" + std::to_string(t.line);
}

// A word written in quotes for the import's record text.
std::string quotedWord(const std::string& word) {
    const char* q = word.find('\'') == std::string::npos ? "'" : "\"";
    return q + word + q;
}

// A condition row as the import's records: the words up to each AND / OR outside quotes make one.
std::vector<std::string> conditionRecords(const std::string& row) {
    std::vector<std::string> records;
    std::string current;
    std::size_t i = 0;
    while (i < row.size()) {
        if (std::isspace(static_cast<unsigned char>(row[i])) != 0) {
            ++i;
            continue;
        }
        std::size_t j = i;
        while (j < row.size() && std::isspace(static_cast<unsigned char>(row[j])) == 0) {
            if (row[j] == '\'' || row[j] == '"') {
                const std::size_t close = row.find(row[j], j + 1);
                j = close == std::string::npos ? row.size() : close + 1;
            } else {
                ++j;
            }
        }
        const std::string word = row.substr(i, j - i);
        current += (current.empty() ? "" : " ") + word;
        if (upperText(word) == "AND" || upperText(word) == "OR") {
            records.push_back(current);
            current.clear();
        }
        i = j;
    }
    if (!current.empty()) records.push_back(current);
    return records;
}

// A message of the import's reader, "action:LINE: ACTIONX NAME: text" or "action:LINE: text", located
// at the token of that line of the record text (`lineTokens`, 1-based lines).
[[noreturn]] void refuseAt(Reader& r, const std::string& message, const std::string& lead,
                           const std::vector<std::uint64_t>& lineTokens) {
    std::string text = message;
    std::size_t line = 1;
    const std::string label = "action:";
    if (text.compare(0, label.size(), label) == 0) {
        std::size_t end = label.size();
        line = 0;
        while (end < text.size() && std::isdigit(static_cast<unsigned char>(text[end])) != 0)
            line = line * 10 + static_cast<std::size_t>(text[end++] - '0');
        if (text.compare(end, 2, ": ") == 0) text.erase(0, end + 2);
    }
    // "ACTIONX NAME: " and "WLIST: " give way to the native keyword's lead.
    const std::string actionx = "ACTIONX ", wlist = "WLIST: ";
    if (text.compare(0, actionx.size(), actionx) == 0 && text.find(": ") != std::string::npos)
        text.erase(0, text.find(": ") + 2);
    else if (text.compare(0, wlist.size(), wlist) == 0)
        text.erase(0, wlist.size());
    const std::string condition = "ACTIONX condition";  // the condition reader's own lead
    if (text.compare(0, condition.size(), condition) == 0) text.erase(0, std::string("ACTIONX ").size());
    const std::uint64_t at =
        line >= 1 && line <= lineTokens.size() ? lineTokens[line - 1] : lineTokens.front();
    failAt(r, at, lead + ": " + text);
}

void replay(Reader& r, std::uint64_t begin, std::uint64_t end, const ActionFiring& firing);

// *ACTION name [*RUNS n] [*WAIT t] *WHEN 'condition' ... keywords ... *END-ACTION
void readAction(Reader& r, const std::string&) {
    const std::uint64_t at = keywordIndex(r);
    if (r.atEnd() || r.atKeyword()) r.fail("*ACTION expects the action's name");
    const Token nameToken = r.next();
    const std::string name = upperText(nameToken.quoted ? nameToken.raw : nameToken.text);
    if (name.empty()) failAt(r, at + 1, "*ACTION expects the action's name");
    for (const char c : name)
        if (std::isalnum(static_cast<unsigned char>(c)) == 0 && c != '_' && c != '-' && c != '.')
            failAt(r, at + 1,
                   "*ACTION " + quotedExcerpt(name) + ": a name of letters, digits, _, - and . expected");
    const std::string lead = "*ACTION " + name;
    std::int32_t runs = 1;
    double wait = 0.0;
    for (;;) {
        if (r.peekIs("RUNS")) {
            ++r.cursor;
            if (!r.atNumber()) r.fail(lead + " *RUNS expects the number of runs");
            runs = r.readInt();
        } else if (r.peekIs("WAIT")) {
            ++r.cursor;
            if (!r.atNumber()) r.fail(lead + " *WAIT expects the minimum wait");
            wait = r.readNumber();
            if (!(wait >= 0.0)) failAt(r, r.cursor - 1, lead + ": the minimum wait must be >= 0");
        } else {
            break;
        }
    }

    // The record text for the import's reader: the header on line 1, one condition record a line.
    std::vector<std::uint64_t> lineTokens{at};
    std::string text = quotedWord(name) + " " + std::to_string(runs) + " /\n";
    if (!r.peekIs("WHEN")) r.fail(lead + " expects *WHEN 'condition'");
    while (r.peekIs("WHEN")) {
        ++r.cursor;
        if (r.atEnd() || !r.tokens.quoted(r.cursor)) r.fail(lead + " *WHEN expects the condition in quotes");
        const std::uint64_t row = r.cursor;
        const std::string condition = r.next().raw;
        if (condition.find('/') != std::string::npos) failAt(r, row, lead + ": a condition holds no '/'");
        const std::vector<std::string> records = conditionRecords(condition);
        if (records.empty()) failAt(r, row, lead + " *WHEN expects a condition");
        for (const std::string& record : records) {
            text += record + " /\n";
            lineTokens.push_back(row);
        }
    }
    text += "/\nENDACTIO\n";
    geo::ScheduleImporter rules("", 0, 0, 0, {}, nullptr);
    rules.udq = r.runScratch.udq;
    rules.wellLists = r.runScratch.wellLists;
    try {
        rules.input.openText("action", text, 1);
        rules.readActionx("ACTIONX");
    } catch (const std::runtime_error& e) {
        refuseAt(r, e.what(), lead, lineTokens);
    }
    ActionSpec action = std::move(rules.actions.back());
    action.place = placeOf(r, at);
    action.minWait = wait * r.units.time;

    // The keywords up to *END-ACTION, checked here and read when the action fires.
    const std::uint64_t begin = r.cursor;
    for (;;) {
        if (r.atEnd()) failAt(r, at, lead + ": no *END-ACTION");
        if (!startsStatement(r.tokens, r.cursor)) {
            if (action.keywords.empty()) r.fail(lead + ": data before the first keyword");
            const TokenView t = r.tokens.view(r.cursor++);
            std::string& line = action.keywords.back().lines.back();
            line +=
                (line.empty() ? "" : " ") + (t.quoted ? quotedWord(std::string(t.raw)) : std::string(t.raw));
            continue;
        }
        const std::string keyword = keywordOf(r.tokens.view(r.cursor));
        if (keyword == "END-ACTION") break;
        if (keyword == "WHEN") r.fail(lead + ": the *WHEN rows stand before the action's keywords");
        if (keyword == "ACTION" || keyword == "TIME" || keyword == "DATE" || keyword == "STOP" ||
            keyword == "RUN")
            r.fail(lead + ": *END-ACTION expected before *" + keyword);
        if (!allowedInAction(keyword))
            r.fail(lead + ": the keyword *" + keyword + " inside an action is not supported yet");
        action.keywords.push_back({keyword, placeOf(r, r.cursor), {""}});
        ++r.cursor;
    }
    const std::uint64_t end = r.cursor++;  // past *END-ACTION
    // The keywords are read once now, on a copy of the run's state, so that a mistake in them is
    // refused at its line here and not when the action fires ('?' stands for no well here).
    {
        const RunScratch run = r.runScratch;
        const RunControlsScratch controls = r.runControls;
        const std::size_t warnings = r.caseSpec.warnings.size();
        replay(r, begin, end, ActionFiring{});
        r.runScratch = run;
        r.runControls = controls;
        r.caseSpec.warnings.resize(warnings);
    }
    r.runScratch.actionBodies[name] = {begin, end};

    std::vector<ActionSpec>& actions = r.runScratch.actions;
    std::erase_if(actions, [&](const ActionSpec& a) { return a.name == name; });
    actions.push_back(std::move(action));
}

// *WLIST '*NAME' *NEW | *ADD | *MOV | *DEL 'well or pattern' ...: the import's WLIST record.
void readWlist(Reader& r, const std::string&) {
    const std::uint64_t at = keywordIndex(r);
    if (r.atEnd() || !r.tokens.quoted(r.cursor)) r.fail("*WLIST expects the list's name in quotes ('*NAME')");
    const std::string list = r.next().raw;
    std::string operation;
    for (const char* op : {"NEW", "ADD", "MOV", "DEL"})
        if (r.peekIs(op)) operation = op;
    if (operation.empty()) r.fail("*WLIST " + quotedExcerpt(list) + " expects *NEW, *ADD, *MOV or *DEL");
    ++r.cursor;
    std::string text = quotedWord(list) + " " + operation;
    geo::ScheduleImporter rules("", 0, 0, 0, {}, nullptr);
    rules.wellOrder = r.runScratch.wellOrder;
    rules.wellLists = r.runScratch.wellLists;
    const std::int32_t line = r.tokens.line(at);
    for (const Token& well : r.readNames(line)) {
        const std::string pattern = well.quoted ? well.raw : well.text;
        bool matches = rules.wellLists.count(upperText(pattern)) != 0;
        for (const std::string& w : rules.wellOrder) matches = matches || geo::wellNameMatches(pattern, w);
        if (!matches) r.fail("*WLIST " + quotedExcerpt(list) + ": no well matches " + quotedExcerpt(pattern));
        text += " " + quotedWord(pattern);
    }
    text += " /\n";
    try {
        rules.input.openText("action", text, 1);
        geo::ScheduleImporter::Record items;
        rules.readRecord("WLIST", items);
        rules.readWlist(items);
    } catch (const std::runtime_error& e) {
        refuseAt(r, e.what(), "*WLIST", {at});
    }
    r.runScratch.wellLists = std::move(rules.wellLists);
}

void refuseOutside(Reader& r, const std::string& keyword) {
    failAt(r, keywordIndex(r), "*" + keyword + " outside *ACTION ... *END-ACTION");
}

// A token that stands for wells when the action fires: '?' for the matched wells, a well list's name
// for the list's wells.
const std::vector<std::string>* wellsFor(const Reader& r, std::uint64_t index,
                                         const std::vector<std::string>& matched) {
    const TokenView t = r.tokens.view(index);
    if (t.raw == "?") return &matched;
    if (!t.quoted) return nullptr;
    const auto list = r.runScratch.wellLists.find(upperText(std::string(t.raw)));
    return list == r.runScratch.wellLists.end() ? nullptr : &list->second;
}

// Reads the keywords of tokens [begin, end) again (for `firing`, or as the check at the definition
// when its action is empty), '?' and well lists replaced by their wells (a
// keyword naming them is left out when they are none), copied after the deck's last token so that
// each keeps its place in the deck; the cursor and the current wells are left as they were.
void replay(Reader& r, std::uint64_t begin, std::uint64_t end, const ActionFiring& firing) {
    RunScratch& run = r.runScratch;
    const std::uint64_t saved = r.cursor;
    const std::size_t mark = r.tokens.size();
    const std::vector<std::string> current = run.currentWells;
    for (std::uint64_t i = begin; i < end;) {
        std::uint64_t j = i + 1;
        while (j < end && !startsStatement(r.tokens, j)) ++j;
        bool none = false;
        for (std::uint64_t k = i + 1; k < j; ++k) {
            const std::vector<std::string>* wells = wellsFor(r, k, firing.wells);
            none = none || (wells != nullptr && wells->empty());
        }
        std::size_t names = 0, written = 0;  // wells the statement names, and name tokens written
        for (std::uint64_t k = i; k < j && !none; ++k) {
            const Token token = r.tokens[k];
            const std::vector<std::string>* wells = k > i ? wellsFor(r, k, firing.wells) : nullptr;
            if (wells == nullptr) {
                r.tokens.push_back(token);
                continue;
            }
            for (const std::string& w : *wells) {
                Token named = token;
                named.text = named.raw = w;
                named.quoted = true;
                r.tokens.push_back(named);
            }
            names += wells->size();
            ++written;
        }
        // *ALTER 'w' v and *TARGET type 'w' v take a value per well: the one value written after a
        // '?' or a list stands for each of its wells.
        const std::string keyword = keywordOf(r.tokens.view(i));
        const bool oneWell = (keyword == "ALTER" && j - i == 3) || (keyword == "TARGET" && j - i == 4);
        if (!none && oneWell && written == 1 && r.isNumberAt(j - 1))
            for (std::size_t n = 1; n < names; ++n) r.tokens.push_back(r.tokens[j - 1]);
        i = j;
    }
    r.cursor = mark;
    try {
        while (!r.atEnd()) {
            if (keywordOf(r.tokens.view(r.cursor)).empty())
                r.fail("unexpected token " + quotedExcerpt(std::string(r.tokens.view(r.cursor).raw)));
            const Token keyword = r.next();
            r.readSectionKeyword(kRunSection, keywordOf(keyword));
        }
    } catch (const std::runtime_error& e) {
        r.tokens.truncate(mark);
        r.cursor = saved;
        if (firing.action.empty()) throw;  // the check at the definition
        char day[64];
        std::snprintf(day, sizeof day, " (action %s fired at day %.10g)", firing.action.c_str(),
                      firing.time / kSecondsPerDay);
        throw DeckError(e.what() + std::string(day));
    }
    r.tokens.truncate(mark);
    r.cursor = saved;
    run.currentWells = current;
}

}  // namespace

const KeywordTable& actionKeywords() {
    static const KeywordTable table = {
        {"ACTION", &readAction, "name [*RUNS n] [*WAIT t] *WHEN 'condition' ... keywords ... *END-ACTION",
         "time",
         "A schedule action: when its condition holds at a time step's end (at most n times, t apart "
         "[days]), "
         "the *RUN keywords up to *END-ACTION apply from the next time step; '?' stands for the wells the "
         "condition matched.",
         "*ACTION 'WCUT' *RUNS 1 *WHEN 'FWCT > 0.8'\n*SHUTIN 'P1'\n*END-ACTION\n", 173},
        {"WHEN", [](Reader& r, const std::string&) { refuseOutside(r, "WHEN"); }},
        {"END-ACTION", [](Reader& r, const std::string&) { refuseOutside(r, "END-ACTION"); }},
        {"WLIST", &readWlist, "'*NAME' *NEW | *ADD | *MOV | *DEL 'well' ...", "",
         "A well list for the conditions and keywords of actions: made anew, added to, moved to (out of "
         "every other list) or taken from.",
         "*WLIST '*PRODS' *NEW 'P1'\n", 174},
    };
    return table;
}

void applyActionFirings(Reader& reader, double time) {
    const std::vector<ActionFiring>& firings = firingsToApply();
    RunScratch& run = reader.runScratch;
    for (; run.nextFiring < firings.size() && firings[run.nextFiring].time <= time + 1e-6; ++run.nextFiring) {
        const ActionFiring& f = firings[run.nextFiring];
        const auto body = run.actionBodies.find(f.action);
        if (body == run.actionBodies.end()) continue;  // an imported action: the import applied it
        replay(reader, body->second.first, body->second.second, f);
    }
}

}  // namespace zan::deckread
