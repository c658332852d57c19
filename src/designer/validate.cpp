// Consistency rules of a designer model, each with the section that the user fixes it in.
#include <cctype>
#include <cmath>
#include <string>

#include "core/number_text.hpp"
#include "designer/builder_model.hpp"
#include "designer/deck_import.hpp"
#include "designer/statements.hpp"

namespace studio {

namespace {

std::string num(double v) {
    return shortestNumberText(v);
}

// The first value of a cell array outside [low, high], as "value" or "value (number n)"; empty when
// every value lies within.
// A zero with its sign bit set is what a spin box from 0 keeps of a typed negative value ("-0.1"
// becomes -0 there).
std::string valueOutside(const ArraySpec& a, double low, double high) {
    auto outside = [&](double v) {
        return !(v >= low && v <= high) || (v == 0 && low == 0 && std::signbit(v));
    };
    auto text = [](double v) {
        return v == 0 && std::signbit(v) ? std::string("-0 (a negative value typed)") : num(v);
    };
    if (a.mode == ArrayMode::EqualsI) return {};
    if (a.mode == ArrayMode::Con || a.values.empty()) return outside(a.con) ? text(a.con) : std::string();
    for (std::size_t k = 0; k < a.values.size(); ++k)
        if (outside(a.values[k]))
            return text(a.values[k]) + " (value " + std::to_string(k + 1) + " of *" + word(a.mode) + ")";
    return {};
}

// True when the kept text holds no statement: only blanks and ** comments.
bool holdsNoStatement(const std::string& text) {
    std::size_t pos = 0;
    while (pos < text.size()) {
        std::size_t lf = text.find('\n', pos);
        if (lf == std::string::npos) lf = text.size();
        const std::size_t first = text.find_first_not_of(" \t\r", pos);
        if (first < lf && text.compare(first, 2, "**") != 0) return false;
        pos = lf + 1;
    }
    return true;
}

// True when the text has the keyword at the start of one of its lines, in any letter case.
bool startsALine(const std::string& text, const std::string& keyword) {
    std::size_t pos = 0;
    while (pos < text.size()) {
        std::size_t lf = text.find('\n', pos);
        if (lf == std::string::npos) lf = text.size();
        const std::size_t first = text.find_first_not_of(" \t\r", pos);
        if (first < lf && first + keyword.size() <= lf) {
            std::string word = text.substr(first, keyword.size());
            for (char& c : word) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
            const bool whole = first + keyword.size() == lf ||
                               std::isspace(static_cast<unsigned char>(text[first + keyword.size()]));
            if (word == keyword && whole) return true;
        }
        pos = lf + 1;
    }
    return false;
}

}  // namespace

std::vector<BuilderModel::Issue> BuilderModel::validate() const {
    std::vector<Issue> issues;
    auto add = [&](int section, std::string message) { issues.push_back({section, 2, std::move(message)}); };
    const std::pair<const char*, const std::vector<double>*> sizes[] = {
        {"DI", &grid.di}, {"DJ", &grid.dj}, {"DK", &grid.dk}};
    const int counts[] = {grid.nx, grid.ny, grid.nz};
    for (int a = 0; a < 3; ++a)
        if (static_cast<long long>(sizes[a].second->size()) != counts[a])
            add(1, std::string("*") + sizes[a].first + " holds " + std::to_string(sizes[a].second->size()) +
                       " cell sizes for " + std::to_string(counts[a]) + " cells");
    // A cell size is a positive length (a list typed with "0" or "-10" is kept as typed).
    for (int a = 0; raw[1].empty() && a < 3; ++a)
        for (std::size_t k = 0; k < sizes[a].second->size(); ++k)
            if (const double v = (*sizes[a].second)[k]; !(v > 0 && std::isfinite(v))) {
                add(1, std::string("*") + sizes[a].first + ": " + num(v) + " (value " +
                           std::to_string(k + 1) + ") is not a cell size (a positive length)");
                break;
            }
    if (isCubicEos() && !fluid.bin.empty()) {
        const std::size_t n = fluid.comps.size(), need = n * (n - (n > 0 ? 1 : 0)) / 2;
        if (fluid.bin.size() != need)
            add(2, "*BIN holds " + std::to_string(fluid.bin.size()) + " interaction coefficients; " +
                       std::to_string(n) + " components need " + std::to_string(need));
    }
    for (std::size_t r = 1; r < fluid.pvt.size(); ++r)
        if (!fluid.pvt[r].empty() && !fluid.pvt[r - 1].empty() && !(fluid.pvt[r][0] > fluid.pvt[r - 1][0]))
            add(2, "*PVT row " + std::to_string(r + 1) + ": pressure " + num(fluid.pvt[r][0]) +
                       " does not increase over the row before (" + num(fluid.pvt[r - 1][0]) + ")");
    // A region's own tables as the deck writes them: a table of one row is left out, saturations and
    // relative permeabilities are fractions, the saturations increase down the table.
    for (std::size_t r = 0; raw[3].empty() && r < rockFluid.sat.size(); ++r) {
        if (rockFluid.sat[r].corey) continue;
        const std::pair<const char*, const Table*> tables[] = {{"SWT", &rockFluid.sat[r].swt},
                                                               {"SGT", &rockFluid.sat[r].sgt}};
        for (const auto& [keyword, table] : tables) {
            const std::string where = "saturation region " + std::to_string(r + 1) + ": *" + keyword + " ";
            if (table->size() == 1) {
                add(3, where + "has one row, which the deck leaves out (a table needs two rows or more)");
                continue;
            }
            for (std::size_t row = 0; row < table->size(); ++row) {
                const std::vector<double>& values = (*table)[row];
                const std::string at = where + "row " + std::to_string(row + 1) + ": ";
                std::string fault;
                for (std::size_t k = 0; k < values.size() && k < 3 && fault.empty(); ++k)
                    if (!(values[k] >= 0 && values[k] <= 1))
                        fault = num(values[k]) + " in column " + std::to_string(k + 1) +
                                " is not a fraction from 0 to 1";
                if (fault.empty() && row > 0 && !values.empty() && !(*table)[row - 1].empty() &&
                    !(values[0] > (*table)[row - 1][0]))
                    fault = "the saturation " + num(values[0]) + " does not increase over the row before (" +
                            num((*table)[row - 1][0]) + ")";
                if (!fault.empty()) {
                    add(3, at + fault);
                    break;
                }
            }
        }
    }
    for (std::size_t r = 0; r < rockFluid.sat.size(); ++r)
        if (rockFluid.sat[r].corey && rockFluid.sat[r].swc + rockFluid.sat[r].sorw >= 1)
            add(3, "saturation region " + std::to_string(r + 1) + ": swc + sorw is " +
                       num(rockFluid.sat[r].swc + rockFluid.sat[r].sorw) +
                       ", no mobile oil is left (must be below 1)");
    // Rock values the simulator would take as typed: a porosity is a fraction, a permeability is not
    // negative.
    const struct {
        const char* keyword;
        const ArraySpec* values;
        double high;
        bool used;
    } rock[] = {{"POR", &grid.por, 1, true},
                {"PERMI", &grid.permI, 1e300, true},
                {"PERMJ", &grid.permJ, 1e300, !grid.permJfromI},
                {"PERMK", &grid.permK, 1e300, true},
                {"PERMI *FRACTURE", &grid.permFrac, 1e300, grid.dual > 0}};
    for (const auto& r : rock) {
        if (!r.used || !raw[1].empty()) continue;
        const std::string bad = valueOutside(*r.values, 0, r.high);
        if (!bad.empty())
            add(1, std::string("*") + r.keyword + ": " + bad +
                       (r.high == 1 ? " is not a porosity (a fraction from 0 to 1)" : " is negative"));
    }
    if (raw[1].empty() && grid.dual > 0 && !(grid.porFrac >= 0 && grid.porFrac <= 1))
        add(1, "*POR *FRACTURE: " + num(grid.porFrac) + " is not a porosity (a fraction from 0 to 1)");
    if (raw[1].empty() && !(grid.ntg >= 0 && grid.ntg <= 1))
        add(1, "*NETGROSS: " + num(grid.ntg) + " is not a fraction from 0 to 1");
    // A kept section emptied in its text box leaves the deck without that section.
    for (int s = 0; s < 7; ++s)
        if (!raw[s].empty() && holdsNoStatement(raw[s]))
            add(s, std::string("the section is kept as text and that text is empty: the deck has no ") +
                       sectionTitle(s) + " section (type it, or use the forms for this section instead)");
    if (!raw[6].empty() && !holdsNoStatement(raw[6]) && !startsALine(raw[6], "*RUN"))
        add(6, "the kept schedule text has no *RUN line: the deck has no schedule to simulate");
    // The deck names each well; a second well of one name would be read as the first one again.
    // (A schedule kept as text writes none of the wells and periods of the forms.)
    for (std::size_t a = 0; a < (raw[6].empty() ? schedule.wells.size() : 0); ++a) {
        const std::string& name = schedule.wells[a].name;
        if (name.find_first_not_of(" \t") == std::string::npos) {
            add(6, "well " + std::to_string(a + 1) + " has no name (give it one on the Wells page)");
            continue;
        }
        for (std::size_t b = 0; b < a; ++b)
            if (schedule.wells[b].name == name) {
                add(6, "wells " + std::to_string(b + 1) + " and " + std::to_string(a + 1) +
                           " are both named '" + name +
                           "': the deck would read the second as the first (give each well its own name)");
                break;
            }
        if (name.find('\'') != std::string::npos && name.find('"') != std::string::npos)
            add(6,
                "well " + std::to_string(a + 1) + ": a name with both ' and \" cannot be written in a deck");
    }
    for (const Well& w : schedule.wells)
        for (std::size_t r = 0; r < w.perfs.size(); ++r)
            if (raw[6].empty() && !w.perfs[r].typed.empty()) {
                std::string row;
                for (const std::string& cell : w.perfs[r].typed) row += (row.empty() ? "" : " | ") + cell;
                add(6, "well " + w.name + ": perforation row " + std::to_string(r + 1) + " (" + row +
                           ") has a cell that is not a number (I, J, K top and K bottom are whole cell "
                           "numbers)");
            }
    for (const Well& w : schedule.wells)
        for (const Perforation& p : w.perfs)
            if (p.typed.empty() && (p.i < 1 || p.i > grid.nx || p.j < 1 || p.j > grid.ny || p.k1 < 1 ||
                                    p.k2 > grid.nz || p.k2 < p.k1))
                add(6, "well " + w.name + ": perforation " + std::to_string(p.i) + " " + std::to_string(p.j) +
                           " " + std::to_string(p.k1) + ":" + std::to_string(p.k2) + " lies outside the " +
                           std::to_string(grid.nx) + " x " + std::to_string(grid.ny) + " x " +
                           std::to_string(grid.nz) + " grid");
    // A schedule in the forms needs something to simulate, as the simulator's reader does.
    if (raw[6].empty() && schedule.periods.empty())
        add(6, "the schedule has no period: nothing to simulate (add a period on the Schedule page)");
    if (raw[6].empty() && schedule.wells.empty())
        issues.push_back(
            {6, 1, "the model has no well: nothing is produced or injected (add one on the Wells page)"});
    for (std::size_t p = 0; p < schedule.periods.size(); ++p) {
        const std::vector<std::string>& typed = schedule.periods[p].typed;
        if (raw[6].empty() && !typed.empty()) {
            std::string row;
            for (const std::string& cell : typed) row += (row.empty() ? "" : " | ") + cell;
            add(6, "period " + std::to_string(p + 1) + " (" + row +
                       ") has a cell that is not a number (the end in days, the reports a whole number, the "
                       "first step in days or empty)");
            continue;
        }
        const double before = p == 0 ? 0.0 : schedule.periods[p - 1].tEnd;
        if (!(schedule.periods[p].tEnd > before))
            add(6, "period " + std::to_string(p + 1) + " ends at day " + num(schedule.periods[p].tEnd) +
                       ", not after " + (p == 0 ? std::string("the start") : "day " + num(before)));
    }
    // A period's user quantities and actions: *UDQ statements and whole action blocks only (a report
    // time or a well keyword outside a block belongs to the forms).
    for (std::size_t p = 0; raw[6].empty() && p < schedule.periods.size(); ++p) {
        const std::string& rules = schedule.periods[p].rules;
        if (rules.find_first_not_of(" \t\n") == std::string::npos) continue;
        const std::string where = "period " + std::to_string(p + 1) + ", user quantities and actions: ";
        try {
            std::size_t end = 0;
            const ScheduleScan scan = scanSchedule(splitStatements(rules, end));
            std::string outside;
            for (const ScheduleBlock& block : scan.blocks)
                for (const ScheduleEntry& e : block.entries)
                    if (!e.rule && outside.empty()) outside = e.keyword.empty() ? "text" : "*" + e.keyword;
            if (scan.blocks.size() > 1) outside = "*TIME";
            if (!outside.empty())
                add(6,
                    where + outside +
                        " stands outside an action block (only *UDQ statements and action blocks go here)");
            else if (!scan.representable)
                add(6, where + "an action block without its closing row");
        } catch (const std::exception& e) {
            add(6, where + e.what());
        }
    }
    // The controls table of each period: a cell typed as no value there, and a change that the
    // schedule cannot make after the wells are defined (the deck would run the earlier value).
    for (std::size_t p = 0; raw[6].empty() && p < schedule.periods.size(); ++p)
        for (std::size_t w = 0; w < schedule.periods[p].ctl.size() && w < schedule.wells.size(); ++w) {
            const WellControl& c = schedule.periods[p].ctl[w];
            const std::string where = "well " + schedule.wells[w].name + ", period " + std::to_string(p + 1);
            for (std::size_t k = 0; c.typed.size() == kControlColumns.size() && k < kControlColumns.size();
                 ++k)
                if (const std::string fault = controlCellFault(k, c.typed[k]); !fault.empty())
                    add(6, where + ", " + kControlColumns[k] + ": " + zan::quotedExcerpt(c.typed[k]) + " " +
                               fault);
            if (p == 0) continue;
            const WellControl& b = schedule.periods[p - 1].ctl[w];
            std::string changed;
            if (c.rateType != b.rateType)
                changed = std::string("the control (") + word(b.rateType) + " to " + word(c.rateType) + ")";
            else if (c.rateType != RateType::Bhp && c.bhp != b.bhp)
                changed = "the BHP limit";
            else if (c.tinj != b.tinj)
                changed = "the injection temperature";
            else if (c.qual != b.qual)
                changed = "the steam quality";
            if (!changed.empty())
                add(6,
                    where + ": " + changed + " differs from period " + std::to_string(p) +
                        ", which the deck cannot carry (after the first period it changes only the target, "
                        "the open state, the concentrations and the water)");
        }
    return issues;
}

}  // namespace studio
