// The schedule import's actions: ACTIONX blocks (name, runs, minimum wait, condition and the
// keywords kept as written), and the run's firings, whose keywords are read through the same
// keyword handlers as the deck's at the firing time.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include "core/action_spec.hpp"
#include "core/number_text.hpp"
#include "core/udq_spec.hpp"
#include "geo/data_deck_reader.hpp"
#include "geo/deck_input.hpp"
#include "geo/ecl_keywords.hpp"
#include "geo/schedule_model.hpp"

namespace zan::geo {

namespace {

// The keywords an action may hold: those whose import changes the wells, groups and limits of a
// report step, which a run can take over from the next time step.
bool allowedInAction(const std::string& kw) {
    static const std::set<std::string> names = {
        "WELOPEN",  "WCONPROD", "WCONINJE", "WCONHIST", "WCONINJH", "WELTARG",  "GCONPROD", "GCONINJE",
        "WELSPECS", "COMPDAT",  "WPIMULT",  "WECON",    "WTEST",    "WEFAC",    "GEFAC",    "WGRUPCON",
        "GUIDERAT", "WTEMP",    "WINJMULT", "DRSDT",    "DRVDT",    "WPOLYMER", "WSURFACT", "NEXTSTEP"};
    return names.count(kw) != 0;
}

// Vectors of the run that a condition may read besides those of the user quantities.
bool actionRunVector(const std::string& name) {
    return udqRunVector(name) || name == "DAY" || name == "MONTH" || name == "YEAR" || name == "FMWPR" ||
           name == "FMWIN";
}

std::string firstWord(const std::string& line) {
    const std::size_t b = line.find_first_not_of(" \t\r");
    if (b == std::string::npos) return "";
    const std::size_t e = line.find_first_of(" \t\r/", b);
    return line.substr(b, e == std::string::npos ? std::string::npos : e - b);
}

bool isWord(const ActionWord& w, const char* text) {
    return !w.quoted && upper(w.text) == text;
}

// A condition record naming a well list ('*NAME') stands for one record per well of the list, joined
// by OR inside parentheses (none holds for an empty list); each keeps the record's place.
void expandWellLists(std::vector<std::vector<ActionWord>>& records, std::vector<std::string>& places,
                     const std::map<std::string, std::vector<std::string>>& lists) {
    std::vector<std::vector<ActionWord>> out;
    std::vector<std::string> outPlaces;
    for (std::size_t r = 0; r < records.size(); ++r) {
        const std::vector<ActionWord>& words = records[r];
        std::size_t at = words.size();
        for (std::size_t k = 0; k < words.size() && at == words.size(); ++k)
            if (lists.count(upper(words[k].text)) != 0) at = k;
        if (at == words.size()) {
            out.push_back(words);
            outPlaces.push_back(places[r]);
            continue;
        }
        std::size_t begin = 0, end = words.size();
        while (begin < end && isWord(words[begin], "(")) ++begin;
        if (end > begin && (isWord(words[end - 1], "AND") || isWord(words[end - 1], "OR"))) --end;
        while (end > begin && isWord(words[end - 1], ")")) --end;
        const std::vector<std::string>& wells = lists.at(upper(words[at].text));
        const std::vector<std::string> names = wells.empty() ? std::vector<std::string>{""} : wells;
        for (std::size_t i = 0; i < names.size(); ++i) {
            std::vector<ActionWord> one;
            if (i == 0) {
                one.assign(words.begin(), words.begin() + static_cast<std::ptrdiff_t>(begin));
                one.push_back({"(", false});
            }
            if (wells.empty())
                one.insert(one.end(), {{"0", false}, {">", false}, {"1", false}});
            else
                for (std::size_t k = begin; k < end; ++k)
                    one.push_back(k == at ? ActionWord{names[i], true} : words[k]);
            if (i + 1 < names.size()) {
                one.push_back({"OR", false});
            } else {
                one.push_back({")", false});
                one.insert(one.end(), words.begin() + static_cast<std::ptrdiff_t>(end), words.end());
            }
            out.push_back(std::move(one));
            outPlaces.push_back(places[r]);
        }
    }
    records = std::move(out);
    places = std::move(outPlaces);
}

}  // namespace

void ScheduleImporter::readWlist(const Record& items) {
    static const EclKeywordRow& row = *findEclKeyword("WLIST", kEclSchedule);
    const std::string name = upper(rowText(items, row, 1));
    if (name.size() < 2 || name[0] != '*')
        fail("WLIST: a well list name starts with '*', found " + quotedExcerpt(name));
    const std::string operation = upper(rowText(items, row, 2));
    std::vector<std::string> named;
    for (std::size_t k = 2; k < items.size(); ++k)
        if (given(items, k))
            for (const std::string& w : matchWells(items[k].text, "WLIST")) named.push_back(w);
    std::vector<std::string>& list = wellLists[name];
    auto remove = [&](std::vector<std::string>& from) {
        std::erase_if(from, [&](const std::string& w) {
            return std::find(named.begin(), named.end(), w) != named.end();
        });
    };
    if (operation == "NEW") {
        list.clear();
    } else if (operation == "MOV") {
        for (auto& [other, wells] : wellLists)
            if (other != name) remove(wells);
    } else if (operation == "DEL") {
        remove(list);
        return;
    } else if (operation != "ADD") {
        fail("WLIST: operation NEW, ADD, MOV or DEL expected, found " + quotedExcerpt(operation));
    }
    for (const std::string& w : named)
        if (std::find(list.begin(), list.end(), w) == list.end()) list.push_back(w);
}

void ScheduleImporter::readActionx(const std::string& keyword) {
    static const EclKeywordRow& row = *findEclKeyword("ACTIONX", kEclSchedule);
    ActionSpec action;
    action.place = input.lastPlace();
    Record header;
    if (readRecord(keyword, header) || !given(header, 0)) fail("ACTIONX: the action needs a name");
    action.name = upper(rowText(header, row, 1));
    action.runs = rowInt(header, row, 2);
    action.minWait = rowNumber(header, row, 3) * units.time;
    if (action.runs < 0) fail("ACTIONX " + action.name + ": the number of runs must be >= 0");
    if (action.minWait < 0.0) fail("ACTIONX " + action.name + ": the minimum wait must be >= 0");
    for (std::size_t n = 4; n <= header.size(); ++n)
        if (given(header, n - 1))
            fail("ACTIONX " + action.name + ": item " + std::to_string(n) + " is not supported yet");

    // The condition: records of words up to the empty record.
    std::vector<std::vector<ActionWord>> records;
    std::vector<std::string> places;
    for (;;) {
        std::vector<ActionWord> words;
        std::string place;
        for (;;) {
            const DeckToken tok = input.nextToken();
            if (tok.endOfInput) failAtEnd("ACTIONX " + action.name + ": the input ends inside the condition");
            if (place.empty()) place = input.lastPlace();
            if (tok.slash) break;
            words.push_back({tok.text, tok.quoted});
        }
        if (words.empty()) break;
        records.push_back(std::move(words));
        places.push_back(place);
    }
    expandWellLists(records, places, wellLists);
    try {
        action.condition = parseActionCondition(records);
    } catch (const udq::UdqError& e) {
        const std::size_t r = e.column();
        throw std::runtime_error((r >= 1 && r <= places.size() ? places[r - 1] : action.place) +
                                 ": ACTIONX " + action.name + ": " + e.what());
    }
    // A vector no step end can give is refused at the record that reads it.
    for (const std::string& v : actionVectorsRead(action.condition)) {
        if (actionRunVector(v)) continue;
        bool known = false;
        for (const std::string& q : udq.names()) known = known || q == v;
        for (const UdqDefinition& d : udq.definitions) known = known || d.name == v;
        // A connection or segment quantity has no value where the conditions are evaluated.
        const bool part = v[0] == 'C' || v[0] == 'S';
        if (known && !part) continue;
        std::string place = action.place;
        for (std::size_t r = 0; r < records.size(); ++r)
            for (const ActionWord& w : records[r])
                if (!w.quoted && upper(w.text) == v) {
                    place = places[r];
                    r = records.size() - 1;
                    break;
                }
        if (known)
            throw std::runtime_error(
                place + ": ACTIONX " + action.name + ": the connection or segment quantity " + v +
                " in a condition is not supported yet (a field or well quantity defined from it is)");
        throw std::runtime_error(place + ": ACTIONX " + action.name + ": the vector " + v +
                                 " cannot be evaluated at a time step's end (not supported yet)");
    }

    // The keywords up to ENDACTIO, kept as written.
    input.readLine();  // the rest of the line of the condition's last record
    for (;;) {
        const std::string place = input.where();
        const std::optional<std::string> line = input.readLine();
        if (!line) throw std::runtime_error(action.place + ": ACTIONX " + action.name + ": no ENDACTIO");
        const std::string word = upper(firstWord(*line));
        const bool keywordLine = !line->empty() && line->front() != ' ' && line->front() != '\t' &&
                                 word.rfind("--", 0) != 0 && hasKeywordShape(word);
        if (keywordLine && word == "ENDACTIO") break;
        if (keywordLine) {
            if (!allowedInAction(word))
                throw std::runtime_error(place + ": ACTIONX " + action.name + ": the keyword " + word +
                                         " inside an action is not supported yet");
            action.keywords.push_back({word, place, {}});
            continue;
        }
        if (action.keywords.empty()) {
            if (!firstWord(*line).empty() && firstWord(*line).rfind("--", 0) != 0)
                throw std::runtime_error(place + ": ACTIONX " + action.name +
                                         ": data before the first keyword");
            continue;
        }
        action.keywords.back().lines.push_back(*line);
    }
    const auto same = std::find_if(actions.begin(), actions.end(),
                                   [&](const ActionSpec& a) { return a.name == action.name; });
    if (same != actions.end())
        *same = std::move(action);
    else
        actions.push_back(std::move(action));
}

void ScheduleImporter::applyFirings(double t) {
    const std::vector<ActionFiring>& firings = firingsToApply();
    for (; nextFiring < firings.size() && firings[nextFiring].time <= t + 1e-6; ++nextFiring) {
        const ActionFiring& f = firings[nextFiring];
        const auto a = std::find_if(actions.begin(), actions.end(),
                                    [&](const ActionSpec& s) { return s.name == f.action; });
        if (a == actions.end()) fail("ACTIONX " + f.action + " fired before it was defined");
        std::string text;
        for (const ActionKeyword& k : a->keywords) {
            text += k.name + "\n";
            for (const std::string& line : linesForWells(k.lines, f.wells)) text += line + "\n";
        }
        char day[48];
        std::snprintf(day, sizeof day, " fired at day %.10g", f.time / 86400.0);
        DeckInput deck = std::move(input);
        std::optional<DeckToken> pending = std::move(pendingToken);
        input = DeckInput();
        pendingToken.reset();
        input.openText(a->place + ": ACTIONX " + a->name + day + ", keyword line", std::move(text), 1);
        applyingFiring = true;
        for (;;) {
            DeckToken tok = takeToken();
            if (tok.endOfInput) break;
            if (tok.quoted || tok.slash || !tok.lineStart) continue;
            const std::string kw = upper(tok.text);
            if (hasKeywordShape(kw)) readKeyword(kw);
        }
        applyingFiring = false;
        input = std::move(deck);
        pendingToken = std::move(pending);
    }
}

}  // namespace zan::geo
