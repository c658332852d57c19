// The reproduction check of an import: the sections regenerated from the model, read back and
// compared with the deck's statements section by section.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <set>

#include "core/developer_options.hpp"
#include "core/platform.hpp"
#include "core/run_defaults.hpp"
#include "deck/keyword_rows.hpp"
#include "designer/deck_import.hpp"

namespace studio {

std::vector<CanonicalEntry> canonicalStatements(int section,
                                                const std::vector<const ImportStatement*>& statements, int ni,
                                                int nj, int nk) {
    std::vector<CanonicalEntry> out;
    int counter = 0;
    for (const ImportStatement* st : statements) {
        int region = 0;
        if (section == 3) {
            if (st->keyword == "RPT") {
                double v = 0;
                counter = !st->values.empty() && !st->values[0].quoted &&
                                  parseNumber(st->values[0].text, v) && v > -2147483647.0 && v < 2147483647.0
                              ? static_cast<int>(v) - 1
                              : 0;
            }
            region = zan::deckread::isSectionWide(st->keyword) ? -1 : counter;
        }
        CanonicalEntry e = canonicalEntry(*st, ni, nj, nk);
        if (e.text.empty()) continue;
        e.region = region;
        out.push_back(std::move(e));
    }
    return out;
}

std::vector<CanonicalEntry> canonicalStatements(int section, const std::vector<ImportStatement>& statements,
                                                int ni, int nj, int nk) {
    std::vector<const ImportStatement*> list;
    list.reserve(statements.size());
    for (const ImportStatement& s : statements) list.push_back(&s);
    return canonicalStatements(section, list, ni, nj, nk);
}

namespace {

// The developer switch, read at each check, which runs once per import.
bool roundTripTrace() {
    return zan::readDeveloperOptions(zan::platform::environment).roundTripTrace;
}

std::string firstWord(const std::string& text) {
    return text.substr(0, text.find(' '));
}

std::string shortened(const CanonicalEntry& e) {
    std::string t = e.fullText(91);
    if (t.size() > 90) t = t.substr(0, 87) + "...";
    return t;
}

// a minus b as multisets; both sorted.
std::vector<const CanonicalEntry*> difference(const std::vector<CanonicalEntry>& a,
                                              const std::vector<CanonicalEntry>& b) {
    std::vector<const CanonicalEntry*> out;
    std::size_t j = 0;
    for (const CanonicalEntry& e : a) {
        while (j < b.size() && b[j] < e) ++j;
        if (j < b.size() && b[j] == e)
            ++j;
        else
            out.push_back(&e);
    }
    return out;
}

void printList(const std::vector<CanonicalEntry>& list) {
    for (const CanonicalEntry& e : list)
        std::fprintf(stderr, "  %d %.200s\n", e.region, e.fullText(200).c_str());
}

bool compareLists(int i, const RoundTripInput& in, const std::vector<ImportStatement>& forms,
                  const BuilderModel& m, std::string& message, std::vector<std::string>& lost) {
    std::vector<CanonicalEntry> deck =
        canonicalStatements(i, in.deckStatements[i], in.dims[0], in.dims[1], in.dims[2]);
    std::vector<CanonicalEntry> written = canonicalStatements(i, forms, in.dims[0], in.dims[1], in.dims[2]);
    std::set<std::string> keywords;
    for (const CanonicalEntry& e : deck) keywords.insert(firstWord(e.text));
    const std::string temper =
        "TEMPER " + fullNumberText(m.units == ModelUnits::Field ? zan::kStandardTemperatureFahrenheitReadBack
                                                                : zan::kStandardTemperatureCelsius);
    const std::set<std::string> defaults{"INUNIT FIELD",
                                         "KDIR UP",
                                         "DTMAX " + fullNumberText(zan::kDefaultMaxTimeStepDays),
                                         "NEWTONCYC " + std::to_string(zan::kDefaultMaxNewtonIterations),
                                         "SOLVER CPR",
                                         "KROIL STONE2",
                                         temper};
    std::erase_if(written, [&](const CanonicalEntry& e) {
        const std::string word = firstWord(e.text);
        return !keywords.count(word) && ((!e.array && defaults.count(e.text)) || word == "TITLE1");
    });
    std::sort(deck.begin(), deck.end());
    std::sort(written.begin(), written.end());
    if (deck.size() == written.size() && std::equal(deck.begin(), deck.end(), written.begin())) return true;
    const auto missing = difference(deck, written);
    const auto surplus = difference(written, deck);
    for (const CanonicalEntry* e : missing)
        lost.push_back(std::string("*").append(shortened(*e)) +
                       (e->region >= 1 ? " (region " + std::to_string(e->region + 1) + ")" : "") +
                       ": not reproduced by the forms");
    for (const CanonicalEntry* e : surplus)
        lost.push_back(std::string("*").append(shortened(*e)) + ": written by the forms instead");
    if (!missing.empty()) {
        const CanonicalEntry& e = *missing.front();
        message = "deck has *" + shortened(e) +
                  (e.region >= 1 ? " (region " + std::to_string(e.region + 1) + ")" : "") +
                  " that the forms do not reproduce";
    } else if (!surplus.empty()) {
        message = "the forms would write *" + shortened(*surplus.front()) + " that the deck does not have";
    } else {
        message.clear();
    }
    if (roundTripTrace()) {
        std::fprintf(stderr, "== %s: deck\n", sectionTitle(i));
        printList(deck);
        std::fprintf(stderr, "== forms\n");
        printList(written);
    }
    return false;
}

// What the schedule forms would not write, one line per statement: the statements the forms cannot
// represent, else (`deckText` not empty) the lines of the deck's canonical schedule the forms miss.
std::vector<std::string> scheduleLoss(const ScheduleScan& deck, const std::string& deckText,
                                      const std::string& formsText) {
    std::vector<std::string> lost;
    std::set<std::string> seen;
    auto add = [&](std::string statement, const std::string& why) {
        if (statement.size() > 90) statement = statement.substr(0, 87) + "...";
        std::string line = statement + why;
        if (seen.insert(line).second) lost.push_back(std::move(line));
    };
    for (const ScheduleBlock& block : deck.blocks)
        for (const ScheduleEntry& e : block.entries)
            if (!e.representable)
                add("*" +
                        (e.kind == 0 || e.text.rfind(e.keyword, 0) == 0 ? e.text : e.keyword + " " + e.text),
                    (e.well.empty() ? std::string() : " (well '" + e.well + "')") +
                        ": the schedule forms cannot hold it");
    if (!lost.empty() || deckText.empty()) return lost;
    std::multiset<std::string> written;
    std::size_t pos = 0;
    while (pos < formsText.size()) {
        const std::size_t lf = std::min(formsText.find('\n', pos), formsText.size());
        written.insert(formsText.substr(pos, lf - pos));
        pos = lf + 1;
    }
    pos = 0;
    while (pos < deckText.size()) {
        const std::size_t lf = std::min(deckText.find('\n', pos), deckText.size());
        const std::string line = deckText.substr(pos, lf - pos);
        pos = lf + 1;
        const auto it = written.find(line);
        if (it != written.end())
            written.erase(it);
        else
            add(trimmed(line), ": not reproduced by the schedule forms");
    }
    return lost;
}

}  // namespace

RoundTripResult checkRoundTrip(const RoundTripInput& in, const BuilderModel& m,
                               std::array<std::string, 7>& messages) {
    RoundTripResult result;
    const std::array<std::string, 7> sections = m.generateSections();
    for (int i = 0; i < 7; ++i) {
        if (!m.raw[i].empty()) {
            result.reproduced[i] = true;
            continue;
        }
        std::size_t end = 0;
        const std::vector<ImportStatement> forms = splitStatements(sections[i], end);
        if (i < 6) {
            result.reproduced[i] = compareLists(i, in, forms, m, messages[i], result.lost[i]);
            continue;
        }
        const ScheduleScan formsScan = scanSchedule(forms);
        const std::string deckText = canonicalScheduleText(in.deckScan, false);
        const std::string formsText = canonicalScheduleText(formsScan, !in.deckScan.hasStart);
        if (deckText == formsText) {
            result.reproduced[6] = true;
            continue;
        }
        messages[6] = in.scheduleInForms ? "the schedule forms do not reproduce the deck's statements"
                                         : in.scheduleReason;
        result.lost[6] = scheduleLoss(in.deckScan, in.scheduleInForms ? deckText : std::string(), formsText);
        if (result.lost[6].empty()) result.lost[6].push_back(messages[6]);
        if (in.scheduleInForms && roundTripTrace())
            std::fprintf(stderr, "== schedule: deck\n%s== forms\n%s", deckText.c_str(), formsText.c_str());
    }
    return result;
}

}  // namespace studio
