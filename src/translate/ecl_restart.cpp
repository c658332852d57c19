// RESTART (SOLUTION) and SKIPREST (SCHEDULE): a deck that continues a run from its ECLIPSE-format
// restart file. The state of the restart step becomes the *USER_INPUT arrays of the native deck,
// the step's time its *START_TIME; with SKIPREST the whole schedule is imported for its wells and
// controls, and the report steps up to the restart are not run; without it the SCHEDULE holds what
// comes after the restart, and the wells are those of the restart file.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <ostream>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "core/number_text.hpp"
#include "core/unit_factors.hpp"
#include "geo/ecl_report_times.hpp"
#include "geo/ecl_restart.hpp"
#include "translate/ecl_context.hpp"
#include "translate/ecl_lab_units.hpp"
#include "translate/translation_report.hpp"

namespace zan::deckimport::ecl {

struct RestartInput {
    std::string at;  // "<file>:<line>" of the RESTART keyword
    std::int32_t step = 0;
    geo::EclRestartState state;
    bool skipRest = false;
    bool scheduleBegun = false;      // a SCHEDULE keyword other than SKIPREST was scanned
    std::vector<double> reportDays;  // the schedule's report times, days after START
    double day = 0.0;                // the schedule's current time while it is scanned
    // Without SKIPREST the schedule's clock starts at the restart: its report times, and the first
    // DATES before the restart ("" when none).
    std::vector<double> restartDays;
    double restartDay = 0.0;
    std::string dateBeforeRestart;
};

namespace {

// Report times of two files closer than this (days) are the same time.
constexpr double kDayTolerance = 1e-5;
// How far single-precision saturations may leave [0, 1] (their sum too) before they are refused.
constexpr double kSaturationRounding = 1e-5;

[[noreturn]] void failAt(const RestartInput& r, const std::string& message) {
    throw std::runtime_error(r.at + ": RESTART: " + message);
}

std::string itemWord(const Record& record, std::size_t index) {
    return index < record.size() && !record[index].defaulted ? geo::upper(record[index].text) : "";
}

// Factors from the restart file's units to SI (pressure) and to surface m3/m3 (ratios).
struct RatioFactors {
    double pressure = kPascalsPerBar;
    double rs = 1.0;
    double rv = 1.0;
};

RatioFactors factorsOf(const std::string& unitSystem) {
    const double thousandCubicFeetPerBarrel = 1000.0 * kCubicMetresPerCubicFoot / kCubicMetresPerBarrel;
    if (unitSystem == "FIELD")
        return {kPascalsPerPsi, thousandCubicFeetPerBarrel, 1.0 / thousandCubicFeetPerBarrel};
    if (unitSystem == "LAB" || unitSystem == "PVT-M") return {kStandardAtmosphere, 1.0, 1.0};
    return {};
}

// The native deck's units of the translated deck: FIELD gas per oil in scf/stb (RSVD), oil per gas in
// stb/Mscf (RVVD); METRIC bar and m3/m3; LAB kPa and cm3/cm3.
RatioFactors deckFactors(const EclipseContext& ctx) {
    if (ctx.unitSystem == "FIELD")
        return {kPascalsPerPsi, kCubicMetresPerCubicFoot / kCubicMetresPerBarrel,
                kCubicMetresPerBarrel / (1000.0 * kCubicMetresPerCubicFoot)};
    if (ctx.unitSystem == "LAB") return {kPascalsPerKilopascal, 1.0, 1.0};
    return {};
}

// Surface volumes (m3) of one unit of liquid and of gas: the restart file's (METRIC sm3, FIELD stb
// and Mscf, LAB scc) and the native deck's (FIELD bbl and ft3, else m3).
std::pair<double, double> fileVolumes(const std::string& unitSystem) {
    if (unitSystem == "FIELD") return {kCubicMetresPerBarrel, kCubicMetresPerThousandCubicFeet};
    if (unitSystem == "LAB") return {kCubicMetresPerCubicCentimetre, kCubicMetresPerCubicCentimetre};
    return {1.0, 1.0};
}

std::pair<double, double> deckVolumes(const EclipseContext& ctx) {
    if (ctx.unitSystem == "FIELD") return {kCubicMetresPerBarrel, kCubicMetresPerCubicFoot};
    if (ctx.unitSystem == "LAB") return {kCubicMetresPerCubicCentimetre, kCubicMetresPerCubicCentimetre};
    return {1.0, 1.0};
}

// The *START_TOTALS lines of the restart step: each well's with a total above 0, and the field's
// (the FIELD record of the groups).
void writeStartTotals(std::ostream& out, EclipseContext& ctx, const RestartInput& r) {
    const geo::EclRestartState& s = r.state;
    if (!s.wellTotalsGiven && !s.groupTotalsGiven) {
        ctx.addEntry("SCHEDULE", "RESTART totals", "approximated",
                     s.file +
                         " holds no well or group totals (XWEL, XGRP): the cumulatives start at 0 at "
                         "the restart");
        return;
    }
    const auto [fileLiquid, fileGas] = fileVolumes(s.unitSystem);
    const auto [deckLiquid, deckGas] = deckVolumes(ctx);
    const double liquid = fileLiquid / deckLiquid, gasFactor = fileGas / deckGas;
    const auto line = [&](const geo::EclRestartTotals& t) {
        const double values[] = {t.producedOil * liquid, t.producedWater * liquid, t.producedGas * gasFactor,
                                 t.injectedWater * liquid, t.injectedGas * gasFactor};
        bool any = false;
        for (const double v : values) {
            if (!(v >= 0.0 && std::isfinite(v)))
                failAt(r, s.file + ": the totals of " + quotedExcerpt(t.name, 40) + " are not volumes >= 0");
            any = any || v > 0.0;
        }
        if (!any && t.name != "FIELD") return;
        if (t.name.find('\'') != std::string::npos)
            failAt(r, s.file + ": well name " + quotedExcerpt(t.name, 40) + " holds a quote");
        out << "*START_TOTALS '" << t.name << "'";
        for (const double v : values) out << ' ' << formatNumber(v);
        out << '\n';
    };
    for (const geo::EclRestartTotals& t : s.wellTotals) line(t);
    for (const geo::EclRestartTotals& t : s.groupTotals)
        if (t.name == "FIELD") line(t);
    ctx.addEntry("SCHEDULE", "RESTART totals", "translated",
                 "the well and field totals of report step " + std::to_string(r.step) +
                     " as *START_TOTALS (the summary's cumulatives count on from them)");
}

void advanceTo(RestartInput& r, double day) {
    if (day <= r.day + 1e-9) return;
    r.day = day;
    r.reportDays.push_back(day);
}

void advanceRestartClock(RestartInput& r, double day, const std::string& at) {
    if (day < r.restartDay - kDayTolerance && r.dateBeforeRestart.empty()) r.dateBeforeRestart = at;
    if (day <= r.restartDay + 1e-9) return;
    r.restartDay = day;
    r.restartDays.push_back(day);
}

// The full-grid array of one solution array of the file, times `factor`; 0 in the cells the file
// does not hold.
std::vector<double> gridArray(const RestartInput& r, const std::string& name, double factor) {
    const std::vector<double>& values = r.state.arrays.at(name);
    std::vector<double> out(r.state.actnum.size(), 0.0);
    std::size_t next = 0;
    for (std::size_t c = 0; c < out.size() && next < values.size(); ++c)
        if (r.state.actnum[c] != 0) out[c] = values[next++] * factor;
    return out;
}

// EHYSTR item 5 as the deck gives it (BOTH when defaulted).
std::string ehystrItem5(const EclipseContext& ctx) {
    return !ctx.ehystrWords.empty() && !ctx.ehystrWords[0].empty() ? ctx.ehystrWords[0] : "BOTH";
}

// Whether the translated deck has kr and capillary-pressure hysteresis (as writeHysteresis writes it).
bool hysteresisKr(const EclipseContext& ctx) {
    return ctx.hysteresis && !ctx.noHysteresisKr && ehystrItem5(ctx) != "PC";
}
bool hysteresisPc(const EclipseContext& ctx) {
    return ctx.hysteresis && !ctx.noHysteresisPc && ehystrItem5(ctx) != "KR";
}

void writeStartTime(std::ostream& out, EclipseContext& ctx, double day) {
    out << "*START_TIME "
        << formatNumber(day * kSecondsPerDay / geo::scheduleUnits(ctx.unitSystem).time *
                        deckUnitFactors(ctx).time)
        << '\n';
}

// RESTART without SKIPREST: the SCHEDULE holds what comes after the restart, and the schedule import
// takes the wells, connections, controls and group tree of the restart step from its file.
void writeRestartWellsStart(std::ostream& out, EclipseContext& ctx, const RestartInput& r) {
    ctx.keywordAt = r.at;
    try {
        const std::vector<geo::EclRestartRecord> records =
            geo::eclRestartScheduleRecords(r.state, ctx.unitSystem);
        std::size_t wells = 0;
        for (const geo::EclRestartRecord& record : records) wells += record.keyword == "WELSPECS" ? 1 : 0;
        ctx.addEntry(
            "SCHEDULE", "RESTART wells", "translated",
            std::to_string(wells) + " wells of report step " + std::to_string(r.step) + " of " +
                reportWord(r.state.file) +
                " (IWEL, SWEL, ICON, SCON, IGRP: their groups, connections, status, active control, "
                "rate and BHP limits and efficiency factors) begin the imported schedule, which runs "
                "from the restart");
    } catch (const geo::EclRestartUnsupported& e) {
        ctx.refuse("SCHEDULE", "RESTART without SKIPREST", std::string("RESTART: ") + e.what(),
                   "give the whole schedule of the base run after SKIPREST");
        return;
    } catch (const std::runtime_error& e) {
        failAt(r, e.what());
    }
    if (!r.dateBeforeRestart.empty())
        throw std::runtime_error(r.dateBeforeRestart + ": DATES before the restart (day " +
                                 formatNumber(r.state.day) +
                                 "): without SKIPREST the SCHEDULE of a RESTART deck starts at the restart");
    if (r.restartDays.empty())
        failAt(r, "the SCHEDULE has no report time after the restart (day " + formatNumber(r.state.day) +
                      "): nothing to run");
    writeStartTime(out, ctx, r.state.day);
    writeStartTotals(out, ctx, r);
}

}  // namespace

void restartKeyword(EclipseContext& ctx) {
    const std::string at = ctx.keywordAt;
    const Record record = readRecord(ctx);
    const auto add = [&](const std::string& note) {
        ctx.addEntry("SOLUTION", "RESTART", "translated", note);
    };
    if (record.size() > 4) ctx.fail("RESTART has " + std::to_string(record.size()) + " items; it takes 4");
    if (record.empty() || record[0].defaulted || record[0].text.empty())
        ctx.fail("RESTART item 1 (root name of the restart run) is missing");
    double step = -1.0;
    if (record.size() < 2 || record[1].defaulted || !parseNumber(record[1].text, step) || !(step >= 0) ||
        step != std::floor(step) || step > 9999)
        ctx.fail("RESTART item 2 (report step) must be a whole number from 0 to 9999");
    const std::string save = itemWord(record, 2);
    const std::string format = itemWord(record, 3);
    if (save == "SAVE") {
        ctx.refuse("SOLUTION", "RESTART",
                   "RESTART item 3 (SAVE file flag) 'SAVE' (a restart from a SAVE file)",
                   "restart from the base run's restart file instead (item 3 defaulted)");
        return;
    }
    if (!save.empty())
        ctx.fail("RESTART item 3 (SAVE file flag) " + quotedExcerpt(save, 40) + " is not SAVE");
    if (!format.empty() && format != "FORMATTED" && format != "UNFORMATTED")
        ctx.fail("RESTART item 4 (format of the SAVE file) " + quotedExcerpt(format, 40) +
                 " is not FORMATTED or UNFORMATTED");
    if (ctx.co2Store || ctx.componentCount > 0 || ctx.thermal) {
        ctx.refuse("SOLUTION", "RESTART", "RESTART of a CO2STORE, compositional or thermal deck");
        return;
    }
    // The kr scanning curves go on from each cell's largest oil and gas saturation (SOMAX, SGMAX);
    // the capillary-pressure ones need the lowest water saturation, which the file does not hold.
    if (hysteresisPc(ctx)) {
        ctx.refuse("SOLUTION", "RESTART",
                   "RESTART with capillary-pressure hysteresis (EHYSTR item 5 " +
                       quotedExcerpt(ehystrItem5(ctx), 40) +
                       ": the lowest water saturation of each cell's history is not in the restart file)",
                   "set EHYSTR item 5 to KR (kr hysteresis alone restarts, from SOMAX and SGMAX)");
        return;
    }
    // The connate water PPCWMAX YES moved to SWATINIT is not in the restart file.
    for (const Table& row : ctx.ppcwmax)
        if (ctx.swatinitGiven && row.size() > 1 && row[1] != 0.0) {
            ctx.refuse("SOLUTION", "RESTART",
                       "RESTART of a SWATINIT deck with PPCWMAX item 2 YES (the moved connate water of its "
                       "cells is not in the restart file)");
            return;
        }

    auto r = std::make_shared<RestartInput>();
    r->at = at;
    r->step = static_cast<std::int32_t>(step);
    // The root is a path from the deck's folder, as the peer resolves it.
    const std::filesystem::path root(record[0].text);
    const std::filesystem::path path = root.is_absolute() ? root : ctx.sourcePath.parent_path() / root;
    try {
        r->state = geo::readEclRestart(pathUtf8(path), r->step);
    } catch (const std::exception& e) {
        failAt(*r, e.what());
    }
    const geo::EclRestartState& s = r->state;
    if (s.nx != ctx.nx || s.ny != ctx.ny || s.nz != ctx.nz)
        failAt(*r, s.file + " has a grid of " + std::to_string(s.nx) + " x " + std::to_string(s.ny) + " x " +
                       std::to_string(s.nz) + " cells, this deck's DIMENS " + std::to_string(ctx.nx) + " x " +
                       std::to_string(ctx.ny) + " x " + std::to_string(ctx.nz));
    const auto need = [&](bool phase, const char* name) {
        if (phase && s.arrays.count(name) == 0)
            failAt(*r, s.file + " has no " + name + " in report step " + std::to_string(r->step));
    };
    need(ctx.hasWater && (ctx.hasOil || ctx.hasGas), "SWAT");
    need(ctx.hasGas && (ctx.hasOil || ctx.hasWater), "SGAS");
    need(ctx.hasGas && ctx.disgas, "RS");
    need(ctx.hasGas && ctx.vapoil, "RV");
    // SWATINIT scaled each cell's capillary pressure to the base run's initial equilibrium: the scaled
    // values (PPCW) carry on, as the base run left them.
    if (ctx.swatinitGiven && s.arrays.count("PPCW") == 0)
        failAt(*r, s.file + " holds no PPCW (the capillary pressure SWATINIT scaled) in report step " +
                       std::to_string(r->step) + " or in its INIT file, which this SWATINIT deck needs");
    // The kr hysteresis of the water-oil pair turns at the largest oil saturation, the gas-oil pair's
    // at the largest gas saturation.
    if (hysteresisKr(ctx)) {
        const auto history = [&](bool pair, const char* name) {
            if (pair && s.arrays.count(name) == 0)
                failAt(*r, s.file + " holds no " + name + " in report step " + std::to_string(r->step) +
                               ", which the hysteresis of this deck restarts from");
        };
        history(ctx.hasOil && ctx.hasWater, "SOMAX");
        history(ctx.hasOil && ctx.hasGas, "SGMAX");
    }
    r->restartDay = s.day;
    ctx.restart = r;
    add("report step " + std::to_string(r->step) + " of " + reportWord(s.file) + " (day " +
        formatNumber(s.day) + ") as the *USER_INPUT state and *START_TIME" +
        (format.empty() ? "" : "; item 4 (format of the SAVE file) applies to SAVE files only"));
}

bool restartScheduleKeyword(EclipseContext& ctx, const std::string& keyword) {
    if (!ctx.restart) return false;
    RestartInput& r = *ctx.restart;
    if (keyword == "SKIPREST") {
        if (r.scheduleBegun && !r.skipRest)
            ctx.fail(
                "SKIPREST must come first in the SCHEDULE of a RESTART deck (the wells of a schedule "
                "without it come from the restart file)");
        r.skipRest = true;
        return false;
    }
    r.scheduleBegun = true;
    // The report times as the schedule import reads them: TSTEP in the deck's time unit.
    if (keyword == "TSTEP") {
        const double days = geo::scheduleUnits(ctx.unitSystem).time / kSecondsPerDay;
        for (const double v : readNumbers(ctx)) {
            if (!(v >= 0)) ctx.fail("TSTEP: a step length must be a number >= 0");
            advanceTo(r, r.day + v * days);
            advanceRestartClock(r, r.restartDay + v * days, ctx.keywordAt);
        }
        return true;
    }
    if (keyword != "DATES") return false;
    for (Record record = readRecord(ctx); !record.empty(); record = readRecord(ctx)) {
        try {
            const double day =
                geo::datesRecordSeconds(record, ctx.startYear, ctx.startMonth, ctx.startDay) / kSecondsPerDay;
            advanceTo(r, day);
            advanceRestartClock(r, day, ctx.input.where());
        } catch (const std::runtime_error& e) {
            ctx.fail(e.what());
        }
    }
    return true;
}

void writeRestartInitial(std::ostream& out, EclipseContext& ctx, bool gas) {
    const RestartInput& r = *ctx.restart;
    // The equilibration keywords of a restart deck give way to the restart state.
    for (ReportEntry& e : ctx.result.entries)
        if (e.section == "SOLUTION" && e.keyword != "RESTART" && e.status == "translated") {
            e.status = "ignored";
            e.note = "the initial state is the RESTART state";
        }
    const RatioFactors from = factorsOf(r.state.unitSystem), to = deckFactors(ctx);
    const auto array = [&](const char* header, const std::vector<double>& values) {
        writeArray(out, header, values.data(), values.size());
    };
    const std::size_t cells = r.state.actnum.size();
    const std::vector<double> pressure = gridArray(r, "PRESSURE", from.pressure / to.pressure);
    std::vector<double> sw = r.state.arrays.count("SWAT") != 0 && ctx.hasWater ? gridArray(r, "SWAT", 1.0)
                                                                               : std::vector<double>(cells);
    std::vector<double> sg =
        gas && r.state.arrays.count("SGAS") != 0 ? gridArray(r, "SGAS", 1.0) : std::vector<double>(cells);
    std::vector<double> so(cells, 0.0);
    for (std::size_t c = 0; c < cells; ++c) {
        // Single-precision saturations may sum to a little more than 1: the gas gives way.
        if (!(sw[c] >= -kSaturationRounding && sg[c] >= -kSaturationRounding &&
              sw[c] + sg[c] <= 1.0 + kSaturationRounding))
            failAt(r, r.state.file + ": SWAT " + formatNumber(sw[c]) + " and SGAS " + formatNumber(sg[c]) +
                          " of cell " + std::to_string(c + 1) + " are not saturations");
        sw[c] = std::clamp(sw[c], 0.0, 1.0);
        sg[c] = std::clamp(sg[c], 0.0, 1.0 - sw[c]);
        so[c] = r.state.actnum[c] != 0 ? std::max(0.0, 1.0 - sw[c] - sg[c]) : 0.0;
    }
    out << "*USER_INPUT\n";
    array("*PRES *ALL", pressure);
    array("*SW *ALL", sw);
    array("*SO *ALL", so);
    if (gas) array("*SG *ALL", sg);
    if (gas && ctx.disgas) array("*RS *ALL", gridArray(r, "RS", from.rs / to.rs));
    if (gas && ctx.vapoil) array("*RV *ALL", gridArray(r, "RV", from.rv / to.rv));
    if (!hysteresisKr(ctx)) return;
    // Each cell's largest oil and gas saturation, single-precision values kept to [0, 1].
    std::string written;
    for (const std::string name : {"SOMAX", "SGMAX"}) {
        if (r.state.arrays.count(name) == 0 || (name == "SGMAX" && !gas)) continue;
        std::vector<double> values = gridArray(r, name, 1.0);
        for (double& v : values) v = std::clamp(v, 0.0, 1.0);
        array(("*" + name + " *ALL").c_str(), values);
        written += (written.empty() ? "*" : " and *") + name;
    }
    ctx.addEntry("SOLUTION", "RESTART hysteresis", "translated",
                 "the largest oil and gas saturations of report step " + std::to_string(r.step) + " as " +
                     written + " (the kr scanning curves go on from each cell's saturation history)");
}

void writeRestartRockFluid(std::ostream& out, EclipseContext& ctx) {
    if (!ctx.restart || !ctx.swatinitGiven) return;
    const RestartInput& r = *ctx.restart;
    const double factor = factorsOf(r.state.unitSystem).pressure / deckFactors(ctx).pressure;
    const std::vector<double> pcw = gridArray(r, "PPCW", factor);
    writeArray(out, "*PCW *ALL", pcw.data(), pcw.size());
    ctx.addEntry("PROPS", "RESTART PPCW", "translated",
                 "the capillary pressure SWATINIT scaled, of report step " + std::to_string(r.step) +
                     ", as *PCW (the base run's *SWINIT scaling carried on)");
}

void writeRestartStart(std::ostream& out, EclipseContext& ctx) {
    if (!ctx.restart) return;
    const RestartInput& r = *ctx.restart;
    if (!r.skipRest) {
        writeRestartWellsStart(out, ctx, r);
        return;
    }
    if (static_cast<std::size_t>(r.step) > r.reportDays.size())
        failAt(r, "report step " + std::to_string(r.step) + " is beyond this deck's schedule (" +
                      std::to_string(r.reportDays.size()) + " report steps)");
    const double day = r.step == 0 ? 0.0 : r.reportDays[static_cast<std::size_t>(r.step) - 1];
    if (!(std::fabs(r.state.day - day) <= kDayTolerance * std::max(1.0, day)))
        failAt(r, "report step " + std::to_string(r.step) + " is at day " + formatNumber(r.state.day) +
                      " in " + r.state.file + ", but at day " + formatNumber(day) +
                      " in this deck's schedule");
    if (day >= (r.reportDays.empty() ? 0.0 : r.reportDays.back()) - kDayTolerance)
        failAt(r, "report step " + std::to_string(r.step) +
                      " is the end of this deck's schedule: nothing to run");
    writeStartTime(out, ctx, day);
    writeStartTotals(out, ctx, r);
}

}  // namespace zan::deckimport::ecl
