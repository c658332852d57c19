// The schedule import's deck scan and keyword dispatch: sections, INCLUDE and PATHS, RUNSPEC units and
// START, the record reader, the report-step clock, and the keywords of the time axis (DATES, TSTEP),
// trajectories (WELTRAJ, COMPTRAJ), the group tree, NUPCOL and the dissolution limits.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
#include <limits>
#include <map>
#include <memory>
#include <set>
#include <span>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "core/number_text.hpp"
#include "core/trajectory.hpp"
#include "core/trajectory_file.hpp"
#include "core/unit_factors.hpp"
#include "geo/data_deck_reader.hpp"
#include "geo/ecl_keywords.hpp"
#include "geo/ecl_report_times.hpp"
#include "geo/ecl_restart.hpp"
#include "geo/schedule_model.hpp"

namespace zan::geo {

namespace {

// A schedule may hold at most this many report steps (a century of daily reports fits): a deck
// asking for more is refused before its steps are made.
constexpr std::size_t kMaxReportSteps = 100000;

bool isSectionName(const std::string& kw) {
    static const std::set<std::string> names = {"RUNSPEC", "GRID",     "EDIT",    "PROPS",
                                                "REGIONS", "SOLUTION", "SUMMARY", "SCHEDULE"};
    return names.count(kw) != 0;
}

// NUPCOL's default, in RUNSPEC as in SCHEDULE.
std::int32_t nupcolDefault() {
    return roundItem(findEclKeyword("NUPCOL", kEclSchedule)->items[0].defaultValue);
}

}  // namespace

std::int32_t roundItem(double v) {
    if (std::isnan(v)) return 0;
    const double r = std::round(v);
    constexpr double lo = std::numeric_limits<std::int32_t>::min();
    constexpr double hi = std::numeric_limits<std::int32_t>::max();
    return static_cast<std::int32_t>(std::clamp(r, lo, hi));
}

ScheduleImporter::ScheduleImporter(const std::string& path, std::int32_t ni_, std::int32_t nj_,
                                   std::int32_t nk_, CornerProvider provider, const GeoModel* geoModel)
    : deckPath(path),
      ni(ni_),
      nj(nj_),
      nk(nk_),
      cornerProvider(std::move(provider)),
      model(geoModel),
      units(scheduleUnits("METRIC")) {}

ScheduleModel readEclipseSchedule(const std::string& path, std::int32_t ni, std::int32_t nj, std::int32_t nk,
                                  CornerProvider cornerProvider, const GeoModel* model) {
    ScheduleImporter importer(path, ni, nj, nk, std::move(cornerProvider), model);
    return importer.readDeck();
}

std::vector<VfpTable> readVfpTables(const std::string& path, const std::string& unitSystem) {
    ScheduleImporter importer(path, 0, 0, 0, CornerProvider(), nullptr);
    importer.result.unitSystem = unitSystem;
    importer.vfpOnly = true;
    importer.section = 2;
    ScheduleModel m = importer.readDeck();
    if (m.vfpTables.empty()) throw std::runtime_error(path + ": no VFPPROD / VFPINJ table");
    return std::move(m.vfpTables);
}

void ScheduleImporter::fail(const std::string& message) const {
    throw std::runtime_error(input.where() + ": " + message);
}

void ScheduleImporter::failAtEnd(const std::string& message) const {
    throw std::runtime_error(input.lastPlace() + ": " + message);
}

bool ScheduleImporter::readRecord(const std::string& keyword, Record& items) {
    items.clear();
    for (;;) {
        const DeckToken tok = input.nextToken();
        if (tok.endOfInput) failAtEnd(keyword + ": unexpected end of input (missing '/')");
        if (tok.slash) return items.empty();
        try {
            appendRecordItems(tok, items);
        } catch (const std::runtime_error& e) {
            fail(keyword + ": " + e.what());
        }
        // ECLIPSE names (wells, groups, options) ignore trailing blanks: 'INJE1 ' names INJE1.
        if (!tok.quoted || items.empty()) continue;
        std::string& text = items.back().text;
        if (text.empty() || (text.back() != ' ' && text.back() != '\t')) continue;
        const std::string written = text;
        while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.pop_back();
        if (trimmedTexts.insert(written).second)
            note(input.where() + ": " + keyword + ": '" + written + "' is read as '" + text +
                 "' (ECLIPSE names ignore trailing blanks)");
    }
}

std::string ScheduleImporter::itemText(const Record& items, std::size_t index,
                                       const std::string& fallback) const {
    return geo::itemText(items, index, fallback);
}

double ScheduleImporter::itemNumber(const Record& items, std::size_t index, double fallback) const {
    if (!given(items, index)) return fallback;
    double v = 0.0;
    if (!parseFortranNumber(items[index].text, v)) {
        if (isUdqName(upper(items[index].text)))
            fail("item " + std::to_string(index + 1) + " " + quotedExcerpt(items[index].text) +
                 ": a user quantity in place of a number (UDA) is not supported yet");
        fail("item " + std::to_string(index + 1) + " " + quotedExcerpt(items[index].text) +
             " is not a number");
    }
    return v;
}

std::int32_t ScheduleImporter::itemInt(const Record& items, std::size_t index, std::int32_t fallback) const {
    return given(items, index) ? roundItem(itemNumber(items, index, 0.0)) : fallback;
}

namespace {

const EclItem& rowItem(const EclKeywordRow& row, std::size_t n) {
    if (n < 1 || n > row.items.size())
        throw std::logic_error(std::string(row.name) + " has no item " + std::to_string(n) + " in its row");
    return row.items[n - 1];
}

}  // namespace

double ScheduleImporter::rowNumber(const Record& items, const EclKeywordRow& row, std::size_t n) const {
    return itemNumber(items, n - 1, rowItem(row, n).defaultValue);
}

double ScheduleImporter::rowNumber(const Record& items, const EclKeywordRow& row, std::size_t n,
                                   double whenNone) const {
    const double d = rowItem(row, n).defaultValue;
    return itemNumber(items, n - 1, std::isnan(d) ? whenNone : d);
}

std::int32_t ScheduleImporter::rowInt(const Record& items, const EclKeywordRow& row, std::size_t n) const {
    return itemInt(items, n - 1, roundItem(rowItem(row, n).defaultValue));
}

std::string ScheduleImporter::rowText(const Record& items, const EclKeywordRow& row, std::size_t n) const {
    return itemText(items, n - 1, std::string(rowItem(row, n).defaultText));
}

void ScheduleImporter::checkStepCount(const std::string& keyword, double added) const {
    if (double(result.steps.size()) + added > double(kMaxReportSteps))
        fail(keyword + ": the schedule would hold more than " + std::to_string(kMaxReportSteps) +
             " report steps");
}

void ScheduleImporter::advanceTo(double t) {
    if (t < currentTime - 1e-6) fail("DATES / TSTEP go backwards");
    if (t <= currentTime + 1e-6) return;
    // This step's NEXTSTEP, which one read at a firing inside it does not replace.
    const double hintBefore = nextStepHint;
    applyFirings(t);               // the run's actions fired up to this report time
    checkStepCount("DATES", 1.0);  // a TSTEP checked its steps before making them
    ScheduleStep step;
    step.time = t;
    const std::shared_ptr<const StepWells::List> previous =
        result.steps.empty() ? nullptr : result.steps.back().wells.list();
    if (previous != nullptr && changedWells.empty() && previous->size() == wellOrder.size()) {
        step.wells = StepWells(previous);
    } else {
        auto list = std::make_shared<StepWells::List>();
        list->reserve(wellOrder.size());
        for (const std::string& name : wellOrder) {
            std::shared_ptr<const ScheduleWell>& snapshot = wellSnapshots[name];
            if (snapshot == nullptr || changedWells.count(name) != 0)
                snapshot = std::make_shared<const ScheduleWell>(wells.at(name));
            list->push_back(snapshot);
        }
        step.wells = StepWells(std::move(list));
    }
    changedWells.clear();
    step.groups = groups;
    step.nupcol = nupcol;
    step.drsdtMax = drsdtMax;
    step.drvdtMax = drvdtMax;
    step.drsdtFreeOnly = drsdtFreeOnly;
    step.regionDrsdt = regionDrsdt;
    step.udq = udq;
    step.actions = actions;
    step.stepHint = nextStepFromFiring ? hintBefore : nextStepHint;
    if (!nextStepEvery && !nextStepFromFiring) nextStepHint = -1.0;
    nextStepFromFiring = false;
    udq.assignments.clear();  // made once; a quantity due once is kept from the next step on
    for (UdqDefinition& d : udq.definitions)
        if (d.update == UdqUpdate::next) d.update = UdqUpdate::off;
    result.steps.push_back(std::move(step));
    currentTime = t;
}

void ScheduleImporter::readInclude() {
    Record items;
    if (readRecord("INCLUDE", items) || items[0].defaulted) fail("INCLUDE needs a file name");
    const IncludeLookup found = lookupInclude(items[0].text, pathAliases, input.currentFile(), deckPath);
    try {
        input.open(found.path);
    } catch (const std::runtime_error& e) {
        fail(e.what());
    }
}

DeckToken ScheduleImporter::takeToken() {
    if (!pendingToken) return input.nextToken();
    DeckToken tok = std::move(*pendingToken);
    pendingToken.reset();
    return tok;
}

ScheduleModel ScheduleImporter::readDeck() {
    input.open(deckPath);
    // RESTART without SKIPREST: the wells come from the restart file (ecl_restart_schedule.cpp).
    std::optional<ScheduleRestart> restart;
    bool restartWells = false;
    for (;;) {
        DeckToken tok = takeToken();
        if (tok.endOfInput) break;
        if (tok.quoted || tok.slash || !tok.lineStart) continue;
        const std::string kw = upper(tok.text);
        if (!hasKeywordShape(kw)) continue;
        if (isSectionName(kw)) {
            section = kw == "RUNSPEC" ? 1 : kw == "SCHEDULE" ? 2 : 3;
            continue;
        }
        if (kw == "TITLE") {
            // Free text: an apostrophe in the title ("Bob's field") must not open a string.
            input.skipTitle();
            continue;
        }
        if (kw == "INCLUDE") {
            // Followed in every section: a RUNSPEC include may hold the unit keyword.
            readInclude();
            continue;
        }
        if (kw == "PATHS") {
            forEachRecord(kw, [&](const Record& items) {
                if (items.size() >= 2) pathAliases[upper(items[0].text)] = items[1].text;
            });
            continue;
        }
        if (section == 1) {
            if (kw == "METRIC" || kw == "FIELD" || kw == "LAB" || kw == "PVT-M") {
                result.unitSystem = kw;
            } else if (kw == "NUPCOL") {
                Record items;
                readRecord(kw, items);
                nupcol = itemInt(items, 0, nupcolDefault());
            } else if (kw == "TABDIMS") {
                Record items;
                readRecord(kw, items);
                pvtTableCount = std::max(1, itemInt(items, 1, 1));
            } else if (kw == "UDQPARAM") {
                readUdqparam();
            } else if (kw == "START") {
                Record items;
                readRecord(kw, items);
                const std::int32_t day = itemInt(items, 0, 1);
                const int month = monthNumber(itemText(items, 1, "JAN"));
                const std::int32_t year = itemInt(items, 2, 1983);
                if (month == 0) fail("START: bad month");
                result.startDay = day;
                result.startMonth = month;
                result.startYear = year;
            }
            units = scheduleUnits(result.unitSystem);
        } else if (section == 3 && kw == "RESTART" && !vfpOnly) {
            restart = readScheduleRestart(*this);
        } else if (section == 2) {
            units = scheduleUnits(result.unitSystem);
            if (kw == "END") break;
            if (kw == "SKIPREST" && restartWells)
                fail("SKIPREST must come first in the SCHEDULE of a RESTART deck");
            if (restart && kw != "SKIPREST") startScheduleAtRestart(*this, *restart);
            restartWells = restartWells || (restart && kw != "SKIPREST");
            restart.reset();
            if (vfpOnly) {
                if (kw == "VFPPROD" || kw == "VFPINJ") readVfpTable(kw);
            } else {
                readKeyword(kw);
            }
        }
    }
    if (!keywordsNotUsed.empty()) {
        std::string text = "SCHEDULE keywords not used by the import: ";
        bool first = true;
        for (const std::string& kw : keywordsNotUsed) {
            if (!first) text += ", ";
            text += kw;
            first = false;
        }
        note(text);
    }
    if (result.steps.empty() && !vfpOnly)
        note("the schedule has no DATES / TSTEP: no time steps were imported");
    return std::move(result);
}

void ScheduleImporter::readKeyword(const std::string& kw) {
    const EclKeywordRow* row = findEclKeyword(kw, kEclSchedule);
    const EclScheduleUse use = row != nullptr ? row->schedule : EclScheduleUse::None;
    if (use == EclScheduleUse::Handler) {
        row->handler(*this, kw);
        return;
    }
    Record items;
    if (use != EclScheduleUse::None &&
        (row->shape == EclShape::OneRecord || row->shape == EclShape::ReportRecord)) {
        readRecord(kw, items);
    } else if (use != EclScheduleUse::None && row->shape == EclShape::RecordList) {
        forEachRecord(kw, [](const Record&) {});
    } else {
        // A keyword stands alone on its line: a word followed by more on its line is data.
        pendingToken = input.nextToken();
        if (!pendingToken->endOfInput && !pendingToken->lineStart) return;
    }
    if (use != EclScheduleUse::Quiet) keywordsNotUsed.insert(kw);
}

void ScheduleImporter::readDates() {
    if (result.startYear == 0) fail("DATES without START in RUNSPEC");
    forEachRecord("DATES", [&](const Record& items) {
        double t = 0.0;
        try {
            t = datesRecordSeconds(items, result.startYear, result.startMonth, result.startDay);
        } catch (const std::runtime_error& e) {
            fail(e.what());
        }
        advanceTo(t);
    });
}

void ScheduleImporter::readTstep() {
    std::vector<double> lengths;
    for (;;) {
        const DeckToken tok = input.nextToken();
        if (tok.endOfInput) failAtEnd("TSTEP: missing '/'");
        if (tok.slash) break;
        const std::size_t star = tok.text.find('*');
        if (star != std::string::npos) {
            double count = std::numeric_limits<double>::quiet_NaN();
            parseFortranNumber(tok.text.substr(0, star), count);
            if (std::isnan(count)) count = 1.0;
            count = std::trunc(count);
            double v = 0.0;
            if (!parseFortranNumber(tok.text.substr(star + 1), v)) fail("TSTEP: bad value");
            checkStepCount("TSTEP", double(lengths.size()) + count);
            for (double n = 0; n < count; ++n) lengths.push_back(v);
        } else {
            double v = 0.0;
            if (!parseFortranNumber(tok.text, v)) fail("TSTEP: bad value " + quotedExcerpt(tok.text));
            checkStepCount("TSTEP", double(lengths.size()) + 1.0);
            lengths.push_back(v);
        }
    }
    for (const double v : lengths) advanceTo(currentTime + v * units.time);
}

void ScheduleImporter::readWeltraj(const Record& items) {
    if (itemInt(items, 1, 1) != 1) fail("WELTRAJ: only branch 1 is supported");
    const double l = units.length;
    trajectoryPoints[itemText(items, 0, "")].push_back(
        {itemNumber(items, 2, 0.0) * l, itemNumber(items, 3, 0.0) * l, itemNumber(items, 4, 0.0) * l,
         itemNumber(items, 5, 0.0) * l});
}

void ScheduleImporter::readComptraj(const Record& items) {
    const std::string pattern = itemText(items, 0, "");
    if (itemInt(items, 1, 1) != 1) fail("COMPTRAJ: only branch 1 is supported");
    if (!cornerProvider) fail("COMPTRAJ needs the grid geometry");
    const double top = itemNumber(items, 2, 0.0) * units.length;
    const double bottom = itemNumber(items, 3, 0.0) * units.length;
    // PERF_REF and COMPLETION_NUMBER are not used, but a word there is a record written in another
    // layout (COMPDAT's, with the state in item 5): its later items would be read at wrong places.
    for (const std::size_t k : {std::size_t{4}, std::size_t{5}}) {
        double v = 0.0;
        if (given(items, k) && !parseFortranNumber(items[k].text, v))
            fail("COMPTRAJ: item " + std::to_string(k + 1) + " " + quotedExcerpt(items[k].text) +
                 " is not a number (items 5 and 6 are PERF_REF and COMPLETION_NUMBER; the state is item "
                 "7, the diameter item 10)");
    }
    const bool open = upper(itemText(items, 6, "OPEN")) != "SHUT";
    double cf = -1.0, kh = -1.0, radius = 0.1524, skin = 0.0;
    if (items.size() > 8) {
        cf = given(items, 8) ? itemNumber(items, 8, -1.0) * units.connectionFactor : -1.0;
        if (items.size() > 9) {
            radius = given(items, 9) ? 0.5 * itemNumber(items, 9, 0.0) * units.length : 0.1524;
            if (items.size() > 10 && given(items, 10)) {
                const double v = itemNumber(items, 10, -1.0);
                if (v > 0.0) kh = v * kSquareMetresPerMilliDarcy * units.length;
            }
        }
        skin = itemNumber(items, 11, 0.0);
        if ((cf > 0.0) != (kh > 0.0))
            fail("COMPTRAJ: CF and Kh must both be given or both defaulted (OPM rule)");
    }
    for (const std::string& name : matchWells(pattern, "COMPTRAJ")) {
        const auto points = trajectoryPoints.find(name);
        if (points == trajectoryPoints.end()) fail("COMPTRAJ '" + name + "': no WELTRAJ trajectory");
        WellTrajectory path{name, Trajectory(points->second.begin(), points->second.end())};
        if (model != nullptr) {
            const MapAxes axes{model->mapAxesGiven, model->mapAxes};
            for (TrajectoryPoint& p : path.points) axes.toGrid(p.x, p.y);
        }
        std::stable_sort(path.points.begin(), path.points.end(),
                         [](const TrajectoryPoint& a, const TrajectoryPoint& b) { return a.md < b.md; });
        result.trajectories[name] = path;
        const std::vector<TrajectoryCell> crossings =
            intersectTrajectory(ni, nj, nk, cornerProvider(), path.points, top, bottom);
        if (crossings.empty()) {
            note("COMPTRAJ '" + name + "': the perforated interval does not cross the grid");
            continue;
        }
        ScheduleWell& well = findWell(name);
        mergeTrajectoryPieces(
            ni, nj, crossings, well.connections,
            [](const ScheduleConnection& s, std::int32_t i, std::int32_t j, std::int32_t k) {
                return s.fromTrajectory && s.i == i && s.j == j && s.k == k;
            },
            [](ScheduleConnection& s, const TrajectoryCell& c) {
                s.lengthX += c.axisLengths[0];
                s.lengthY += c.axisLengths[1];
                s.lengthZ += c.axisLengths[2];
                s.mdOut = c.mdOut;
            },
            [&](std::int32_t i, std::int32_t j, std::int32_t k, const TrajectoryCell& c) {
                ScheduleConnection s;
                s.i = i;
                s.j = j;
                s.k = k;
                s.open = open;
                s.radius = radius;
                s.skin = skin;
                s.connectionFactor = cf;
                s.kh = kh;
                s.fromTrajectory = true;
                s.lengthX = c.axisLengths[0];
                s.lengthY = c.axisLengths[1];
                s.lengthZ = c.axisLengths[2];
                s.mdIn = c.mdIn;
                s.mdOut = c.mdOut;
                return s;
            });
        if (well.headI < 0 && !well.connections.empty()) {
            well.headI = well.connections.front().i;
            well.headJ = well.connections.front().j;
        }
    }
}

void ScheduleImporter::readGruptree(const Record& items) {
    static const EclKeywordRow& row = *findEclKeyword("GRUPTREE", kEclSchedule);
    const std::string child = rowText(items, row, 1);
    const std::string parent = rowText(items, row, 2);
    if (child == "FIELD") fail("GRUPTREE: FIELD cannot have a parent");
    const std::string parentName = findOrAddGroup(parent).name;
    findOrAddGroup(child).parent = parentName;
}

void ScheduleImporter::readWgrupcon(const Record& items) {
    static const EclKeywordRow& row = *findEclKeyword("WGRUPCON", kEclSchedule);
    for (const std::string& name : matchWells(rowText(items, row, 1), "WGRUPCON")) {
        ScheduleWell& w = findWell(name);
        w.availableForGroup = upper(rowText(items, row, 2)) != "NO";
        w.guideRate = rowNumber(items, row, 3, -1.0);
        w.guidePhase = upper(rowText(items, row, 4));
        const double scaling = rowNumber(items, row, 5);
        if (scaling != 1.0) {
            char text[32];
            std::snprintf(text, sizeof text, "%g", scaling);
            fail("WGRUPCON '" + name + "': item 5 (guide rate scaling factor) " + text +
                 " is not supported yet");
        }
    }
}

void ScheduleImporter::readDissolutionLimit(const std::string& kw) {
    Record items;
    readRecord(kw, items);
    const std::span<const EclItem> item = findEclKeyword(kw, kEclSchedule)->items;
    const double rate = itemNumber(items, 0, item[0].defaultValue);
    if (rate < 0.0) fail(kw + ": the rate must be >= 0");
    if (kw == "DRSDT") {
        const std::string option = upper(itemText(items, 1, std::string(item[1].defaultText)));
        if (option != "ALL" && option != "FREE")
            fail("DRSDT: option ALL or FREE expected, found " + quotedExcerpt(option));
        drsdtMax = rate * units.gasRate / units.liquidRate / units.time;
        drsdtFreeOnly = option == "FREE";
        regionDrsdt.clear();
    } else {
        drvdtMax = rate * units.liquidRate / units.gasRate / units.time;
    }
}

}  // namespace zan::geo
