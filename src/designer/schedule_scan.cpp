#include <algorithm>
#include <cctype>
#include <cmath>
#include <limits>
#include <map>
#include <set>

#include "deck/keyword_rows.hpp"
#include "deck/keyword_sets.hpp"
#include "designer/deck_import.hpp"
#include "zanl/rules.hpp"

namespace studio {

namespace {

// A row of a *PERF statement may expand to at most this many cells.
constexpr double kMaxRowCells = 1e6;

bool isNumber(const ImportToken& t, double& v) {
    return !t.quoted && parseNumber(t.text, v);
}

bool fitsInt(double v) {
    return std::isfinite(v) && v >= std::numeric_limits<int>::min() && v <= std::numeric_limits<int>::max();
}

std::string integerText(double v) {
    return fullNumberText(std::trunc(v));
}

// One index of a perforation row: "a:b", an all-digit word or a whole number.
bool perfIndex(const ImportToken& t, double& lo, double& hi) {
    if (t.quoted || t.text.empty()) return false;
    const std::size_t colon = t.text.find(':');
    if (colon != std::string::npos) {
        try {
            std::size_t used = 0;
            const std::string a = t.text.substr(0, colon), b = t.text.substr(colon + 1);
            lo = std::stoi(a, &used);
            if (used != a.size()) return false;
            hi = std::stoi(b, &used);
            if (used != b.size()) return false;
        } catch (const std::exception&) {
            return false;
        }
        return hi >= lo;
    }
    double v = 0;
    if (!parseNumber(t.text, v) || v != std::floor(v) || !fitsInt(v)) return false;
    lo = hi = v;
    return true;
}

class Scanner {
  public:
    ScheduleScan scan;
    const std::string* text = nullptr;
    bool inAction = false;  // inside an action block

    void statement(const ImportStatement& st);

  private:
    // A *UDQ statement or a statement of an action block, with its text: from its line's start (or
    // its own start after another statement on that line) to its last non-blank character.
    void rule(const ImportStatement& st) {
        ScheduleEntry e;
        e.keyword = st.keyword;
        e.values = st.values;
        e.text = canonicalStatementText(st, 0, 0, 0);
        e.rule = true;
        if (text != nullptr && st.start <= st.end && st.end <= text->size()) {
            std::size_t from = st.start;
            while (from > 0 && ((*text)[from - 1] == ' ' || (*text)[from - 1] == '\t')) --from;
            if (from > 0 && (*text)[from - 1] != '\n') from = st.start;
            std::size_t to = st.end;
            while (to > st.start && std::isspace(static_cast<unsigned char>((*text)[to - 1])) != 0) --to;
            e.kept = text->substr(from, to - from) + "\n";
        }
        entries().push_back(std::move(e));
    }
    std::vector<std::string> current_;
    std::map<int, std::string> numbers_;
    ImportTokens geometry_;
    bool timeRead_ = false;

    std::vector<ScheduleEntry>& entries() { return scan.blocks.back().entries; }

    void general(const ImportStatement& st, bool representable) {
        ScheduleEntry e;
        e.keyword = st.keyword;
        e.values = st.values;
        e.text = canonicalStatementText(st, 0, 0, 0);
        e.representable = representable;
        entries().push_back(std::move(e));
    }
    ScheduleEntry& wellEntry(const ImportStatement& st, const std::string& well, int kind, std::string text,
                             bool representable) {
        ScheduleEntry e;
        e.well = well;
        e.kind = kind;
        e.keyword = st.keyword;
        e.text = std::move(text);
        e.representable = representable;
        entries().push_back(std::move(e));
        return entries().back();
    }
    void perf(const ImportStatement& st);
};

void Scanner::statement(const ImportStatement& st) {
    const std::string& k = st.keyword;
    const auto& v = st.values;
    double x = 0;
    // An action block ends at its closing row: a report time inside one is a block the forms
    // cannot hold.
    if (inAction && (k == "TIME" || k == "STOP")) {
        scan.representable = false;
        inAction = false;
    }
    if (inAction || opensRuleStatement(k)) {
        inAction = (inAction || k != "UDQ") && !closesActionBlock(k);  // *UDQ is one statement
        return rule(st);
    }
    if (zan::deckread::sectionOpenedBy(k) == zan::deckread::kRunSection || k == "STOP") return;
    if (k == "TIME") {
        scan.blocks.back().endText = canonicalStatementText(st, 0, 0, 0);
        if (v.size() == 1 && parseNumber(v[0].text, x)) {
            scan.blocks.back().tEnd = x;
            if (x < 0) scan.representable = false;
        } else {
            scan.blocks.back().tEnd = -1;
            scan.representable = false;
        }
        scan.blocks.emplace_back();
        timeRead_ = true;
        return;
    }
    if (k == "DATE" && !timeRead_ && !scan.hasStart && scan.blocks.size() == 1) {
        scan.hasStart = true;
        scan.startText = canonicalStatementText(st, 0, 0, 0);
        timeRead_ = false;
        double y = 0, m = 0, d = 0;
        if (v.size() == 3 && parseNumber(v[0].text, y) && parseNumber(v[1].text, m) &&
            parseNumber(v[2].text, d) && d == std::floor(d) && fitsInt(y) && fitsInt(m) && fitsInt(d)) {
            scan.startY = static_cast<int>(y);
            scan.startM = static_cast<int>(m);
            scan.startD = static_cast<int>(d);
        } else {
            scan.representable = false;
        }
        return;
    }
    if (k == "WELL") {
        if (v.empty()) return general(st, false);
        std::size_t nameAt = 0;
        bool hasNumber = false;
        double number = 0;
        if (!v[0].quoted && parseNumber(v[0].text, number)) {
            if (!fitsInt(number)) return general(st, false);
            hasNumber = true;
            nameAt = 1;
        }
        if (nameAt >= v.size()) return general(st, false);
        const std::string name = v[nameAt].quoted ? v[nameAt].raw : v[nameAt].text;
        if (std::find(scan.wellOrder.begin(), scan.wellOrder.end(), name) == scan.wellOrder.end())
            scan.wellOrder.push_back(name);
        const int n = static_cast<int>(std::trunc(number));
        numbers_[hasNumber && n != 0 ? n : static_cast<int>(scan.wellOrder.size())] = name;
        current_ = {name};
        std::string text = "WELL";
        if (hasNumber) text += " " + integerText(number);
        if (nameAt + 1 < v.size()) text += " " + joinValueTexts(v, nameAt + 1);
        wellEntry(st, name, 2, text, !hasNumber && nameAt + 1 == v.size());
        return;
    }
    if (k == "PRODUCER" || k == "INJECTOR") {
        std::size_t start = 0;
        std::string options;
        while (start < v.size() && !keywordName(v[start]).empty()) options += " " + keywordName(v[start++]);
        std::size_t stop = 0;
        const std::vector<std::string> names = readWellList(st, start, numbers_, stop);
        if (names.empty() || stop != v.size()) return general(st, false);
        current_ = names;
        for (const std::string& name : names) wellEntry(st, name, 1, k + options, options.empty()).values = v;
        return;
    }
    if (zan::deckread::appliesToCurrentWells(k)) {
        if (current_.empty()) return general(st, false);
        const std::string text = canonicalStatementText(st, 0, 0, 0);
        for (const std::string& name : current_)
            wellEntry(st, name, k == "OPERATE" ? 1 : 2, text, true).values = v;
        return;
    }
    if (k == "GEOMETRY") {
        ImportToken head;
        head.text = head.raw = "GEOMETRY";
        head.line = st.line;
        geometry_ = {head};
        geometry_.append(v, 0, v.size());
        return;
    }
    if (k == "PERF" || k == "PERFV") return perf(st);
    if (k == "ALTER") {
        std::size_t stop = 0;
        const std::vector<std::string> names = readWellList(st, 0, numbers_, stop);
        if (names.empty() || v.size() - stop != names.size()) return general(st, false);
        for (std::size_t n = 0; n < names.size(); ++n) {
            const ImportToken& t = v[stop + n];
            wellEntry(st, names[n], 1, "ALTER " + valueText(t), isNumber(t, x)).values = {t};
        }
        return;
    }
    if (k == "SHUTIN" || k == "OPEN") {
        std::size_t stop = 0;
        const std::vector<std::string> names = readWellList(st, 0, numbers_, stop);
        if (names.empty() || stop != v.size()) return general(st, false);
        for (const std::string& name : names) wellEntry(st, name, 1, k, true);
        return;
    }
    if (k == "GCINJSOL") {
        bool oneLine = v.size() >= 2;
        for (const ImportToken& t : v) oneLine = oneLine && t.line == st.line;
        if (!oneLine) return general(st, false);
        const ImportToken& sol = v.back();
        const std::string solution = sol.quoted ? sol.raw : sol.text;
        for (std::size_t n = 0; n + 1 < v.size(); ++n)
            wellEntry(st, v[n].quoted ? v[n].raw : v[n].text, 2, "GCINJSOL '" + solution + "'", true)
                .values = {sol};
        return;
    }
    if (zan::deckread::isWellAttribute(k)) {
        std::size_t stop = 0;
        const std::vector<std::string> names = readWellList(st, 0, numbers_, stop);
        if (names.empty()) return general(st, false);
        ImportTokens rest;
        rest.append(v, stop, v.size());
        const bool ok = k != "WMEOR" && rest.size() == 1 && isNumber(rest[0], x);
        for (const std::string& name : names)
            wellEntry(st, name, 2, k + " " + joinValueTexts(rest, 0), ok).values = rest;
        return;
    }
    if (k == "DTWELL") return general(st, v.size() == 1 && isNumber(v[0], x));
    general(st, false);
}

void Scanner::perf(const ImportStatement& st) {
    const auto& v = st.values;
    std::string mode = "WI";
    std::size_t start = 0;
    if (!v.empty()) {
        const std::string name = keywordName(v[0]);
        if (name == "GEO" || name == "GEOA" || name == "WI" || name == "KH" || name == "KHA") {
            mode = name;
            start = 1;
        }
    }
    std::size_t stop = 0;
    const std::vector<std::string> names = readWellList(st, start, numbers_, stop);
    if (names.size() != 1) return general(st, false);
    ScheduleEntry& e =
        wellEntry(st, names[0], 2, std::string(), st.keyword == "PERF" && (mode == "GEO" || mode == "WI"));
    e.perfMode = mode;
    e.geometry = geometry_;
    current_ = names;
    std::string text = st.keyword + " " + mode + " {";
    for (const ImportToken& t : geometry_) text += " " + valueText(t);
    text += " }";
    if (st.keyword == "PERFV") {
        if (stop < v.size()) text += " ~ " + joinValueTexts(v, stop);
        e.text = text;
        return;
    }
    std::size_t r = stop;
    while (r < v.size()) {
        const int line = v[r].line;
        double lo[3], hi[3];
        bool good = true;
        for (int a = 0; a < 3 && good; ++a)
            good = r + a < v.size() && v[r + a].line == line && perfIndex(v[r + a], lo[a], hi[a]);
        if (good && (hi[0] - lo[0] + 1) * (hi[1] - lo[1] + 1) * (hi[2] - lo[2] + 1) > kMaxRowCells)
            good = false;
        if (!good) {
            e.representable = false;
            text += " ~";
            for (std::size_t q = r; q < v.size(); ++q) text += " " + valueText(v[q]);
            break;
        }
        std::size_t q = r + 3;
        double value = 1, x = 0;
        if (q < v.size() && v[q].line == line && isNumber(v[q], x)) {
            value = x;
            ++q;
        }
        std::string extra;
        while (q < v.size() && v[q].line == line && !isNumber(v[q], x)) extra += " " + valueText(v[q++]);
        if (!extra.empty()) e.representable = false;
        for (double k = lo[2]; k <= hi[2]; ++k)
            for (double j = lo[1]; j <= hi[1]; ++j)
                for (double i = lo[0]; i <= hi[0]; ++i) {
                    e.cells.push_back(PerfCell{i, j, k, value});
                    text.append(" ").append(fullNumberText(i) + "," + fullNumberText(j) + "," +
                                            fullNumberText(k) + "," + fullNumberText(value) + extra);
                }
        r = q;
    }
    e.text = text;
}

}  // namespace

bool opensRuleStatement(const std::string& keyword) {
    return keyword == "UDQ" || keyword == zan::zanl::kActionWords.begin + 1;
}

bool closesActionBlock(const std::string& keyword) {
    return keyword == zan::zanl::kActionWords.end + 1;
}

ScheduleScan scanSchedule(const std::vector<ImportStatement>& statements, const std::string* text) {
    Scanner s;
    s.text = text;
    for (const ImportStatement& st : statements) s.statement(st);
    if (s.inAction) s.scan.representable = false;  // an action block without its closing row
    for (const ScheduleBlock& b : s.scan.blocks)
        for (const ScheduleEntry& e : b.entries)
            if (!e.representable) s.scan.representable = false;
    return s.scan;
}

std::string canonicalScheduleText(const ScheduleScan& scan, bool omitStartDate) {
    std::map<std::pair<std::string, std::string>, std::string> last;
    std::string out;
    if (!omitStartDate && scan.hasStart) out += scan.startText + "\n";
    out += "ORDER";
    for (const std::string& w : scan.wellOrder) out += " '" + w + "'";
    out += "\n";
    for (const ScheduleBlock& block : scan.blocks) {
        out += "BLOCK\n";
        std::vector<std::string> generals;
        std::map<std::string, std::vector<const ScheduleEntry*>> byWell;
        for (const ScheduleEntry& e : block.entries) {
            // User quantities and actions in the order they stand: the order is their meaning.
            if (e.rule)
                out += "  RULE " + e.text + "\n";
            else if (e.kind == 0)
                generals.push_back(e.text);
            else
                byWell[e.well].push_back(&e);
        }
        std::sort(generals.begin(), generals.end());
        for (const std::string& g : generals) out += "  " + g + "\n";
        for (const auto& [well, list] : byWell) {
            bool recontrolled = false;
            for (const ScheduleEntry* e : list)
                recontrolled = recontrolled || e->keyword == "OPERATE" || e->keyword == "PRODUCER" ||
                               e->keyword == "INJECTOR";
            std::vector<std::string> controls, attributes;
            std::string alter;
            int open = -1;
            for (const ScheduleEntry* e : list) {
                if (e->kind == 1) {
                    if (recontrolled) {
                        controls.push_back(e->text);
                    } else if (e->keyword == "ALTER") {
                        alter = e->text;
                        open = 1;
                    } else if (e->keyword == "SHUTIN") {
                        open = 0;
                    } else if (e->keyword == "OPEN") {
                        open = 1;
                    } else {
                        controls.push_back(e->text);
                    }
                } else if (zan::deckread::isWellAttribute(e->keyword)) {
                    auto [it, added] = last.try_emplace({well, e->keyword}, e->text);
                    if (!added && it->second == e->text) continue;
                    it->second = e->text;
                    attributes.push_back(e->text);
                } else {
                    attributes.push_back(e->text);
                }
            }
            if (!alter.empty()) controls.push_back(alter);
            if (open >= 0) controls.push_back(open ? "OPENSTATE 1" : "OPENSTATE 0");
            std::sort(attributes.begin(), attributes.end());
            out += "  WELL '" + well + "':";
            for (const std::string& c : controls) out += " [" + c + "]";
            out += " /";
            for (const std::string& a : attributes) out += " [" + a + "]";
            out += "\n";
        }
        out += "END " + block.endText + "\n";
    }
    return out;
}

}  // namespace studio
