// Report times of the *RUN section: *DATE and *TIME open schedule steps, *DTWELL hints the first
// time step of the next one, *DRSDT and *DRVDT limit the dissolution rates that every later step
// carries. A step is a snapshot of the current wells, groups, limits and heated blocks.
#include <cstddef>
#include <cstdint>
#include <limits>
#include <string>
#include <utility>
#include <vector>

#include "deck/keyword_table.hpp"
#include "deck/reader.hpp"
#include "deck/run_action.hpp"
#include "deck/run_wells.hpp"

namespace zan::deckread {

namespace {

// Heater arrays are written in deck units per block; these convert them to SI.
struct HeaterFactors {
    double energy;     // Btu/day or J/day to W
    double perDegree;  // per degree Fahrenheit to per kelvin
    double perArea;    // per deck length squared to per m2
};

// Value n of a heater array, 0 when the keyword has none.
double heaterValue(const std::vector<double>* array, std::size_t n) {
    return array != nullptr && n < array->size() ? (*array)[n] : 0.0;
}

bool flagSet(const std::vector<std::uint8_t>& flags, std::size_t n) {
    return n < flags.size() && flags[n] != 0;
}

// The heated blocks, in deck order (layer by layer, row by row, column by column). A block is
// heated by a rate, a coefficient or a face coefficient; a coefficient needs *TMPSET.
std::vector<HeaterSpec> scanHeaters(const Reader& reader) {
    std::vector<HeaterSpec> heaters;
    if (reader.runScratch.heaterArrays.empty() && reader.runScratch.autoHeater.empty() &&
        reader.runScratch.autoCooler.empty())
        return heaters;

    const auto find = [&reader](const char* keyword) -> const std::vector<double>* {
        const auto it = reader.runScratch.heaterArrays.find(keyword);
        return it == reader.runScratch.heaterArrays.end() ? nullptr : &it->second;
    };
    const std::vector<double>* rate = find("HEATR");
    const std::vector<double>* coefficient = find("UHTR");
    const std::vector<double>* setPoint = find("TMPSET");
    static constexpr const char* kFaceKeywords[6] = {"UHTRAREAI-", "UHTRAREAI+", "UHTRAREAJ-",
                                                     "UHTRAREAJ+", "UHTRAREAK-", "UHTRAREAK+"};
    const std::vector<double>* faces[6];
    for (int f = 0; f < 6; ++f) faces[f] = find(kFaceKeywords[f]);

    const double length = reader.units.length;
    const HeaterFactors factor{heaterRateFactor(reader.units), perDegreeFactor(reader.units),
                               1.0 / (length * length)};

    const GridSpec& grid = reader.caseSpec.grid;
    const std::int64_t ni = grid.ni, nj = grid.nj, nk = grid.nk;
    for (std::int64_t k = 0; k < nk; ++k) {
        for (std::int64_t j = 0; j < nj; ++j) {
            for (std::int64_t i = 0; i < ni; ++i) {
                const std::size_t n = static_cast<std::size_t>(i + ni * (j + nj * k));
                HeaterSpec h;
                h.rate = factor.energy * heaterValue(rate, n);
                h.coefficient = factor.energy * factor.perDegree * heaterValue(coefficient, n);
                bool anyFace = false;
                for (int f = 0; f < 6; ++f) {
                    // Layers counted upwards swap the K- and K+ faces of the top-down order.
                    int slot = f;
                    if (grid.kdirUp && f >= 4) slot = f == 4 ? 5 : 4;
                    h.faceCoefficients[slot] =
                        factor.energy * factor.perDegree * heaterValue(faces[f], n) * factor.perArea;
                    anyFace = anyFace || h.faceCoefficients[slot] != 0.0;
                }
                if (h.rate == 0.0 && h.coefficient == 0.0 && !anyFace) continue;
                if ((h.coefficient != 0.0 || anyFace) && setPoint == nullptr) {
                    reader.fail("heater in block (" + std::to_string(i + 1) + "," + std::to_string(j + 1) +
                                "," + std::to_string(k + 1) + ") without *TMPSET");
                }
                h.setPoint = reader.units.temperatureToKelvin(heaterValue(setPoint, n));
                h.autoHeater = flagSet(reader.runScratch.autoHeater, n);
                h.autoCooler = !h.autoHeater && flagSet(reader.runScratch.autoCooler, n);
                const std::int64_t kInternal = grid.kdirUp ? nk - 1 - k : k;
                h.cell = static_cast<std::int32_t>(i + ni * (j + nj * kInternal));
                heaters.push_back(h);
            }
        }
    }
    return heaters;
}

// reportStep for the time just read, its errors located at that value rather than at whatever
// follows it.
void stepAtValue(Reader& reader, double t) {
    --reader.cursor;
    reportStep(reader, t);
    ++reader.cursor;
}

// *DATE year month day: the first date is the start (time 0, no step); later dates open steps.
void readDate(Reader& reader, const std::string& /*name*/) {
    const std::int32_t year = reader.readInt();
    const std::int32_t month = reader.readInt();
    const double day = reader.readNumber();
    const double t = reader.dateToTime(year, month, day);
    // A date back at the start after later steps is checked like any other report time.
    if (t > 0.0 || !reader.caseSpec.schedule.empty()) stepAtValue(reader, t);
}

// *TIME t in the deck's time unit.
void readTime(Reader& reader, const std::string& /*name*/) {
    const double t = reader.readNumber() * reader.units.time;
    reader.runScratch.scheduleStarted = true;
    stepAtValue(reader, t);
}

// *START_TIME t in the deck's time unit: the time of the initial state; the run begins there.
void readStartTime(Reader& reader, const std::string& /*name*/) {
    const double t = reader.readNumber();
    if (!(t >= 0.0)) {
        --reader.cursor;
        reader.fail("*START_TIME must be >= 0");
    }
    reader.caseSpec.startTime = t * reader.units.time;
}

// *START_TOTALS name op wp gp wi gi: the totals of a well, or of the field ('FIELD'), at the start of
// the run, in the deck's surface volume units: produced oil, water and gas, injected water and gas.
void readStartTotals(Reader& reader, const std::string& /*name*/) {
    const std::uint64_t at = reader.cursor - 1;
    StartTotals t;
    t.name = reader.readWord();
    for (const StartTotals& other : reader.caseSpec.startTotals)
        if (other.name == t.name) {
            --reader.cursor;
            reader.fail("*START_TOTALS of '" + t.name + "' are given twice");
        }
    const UnitSystem& u = reader.units;
    double* const values[] = {&t.producedOil, &t.producedWater, &t.producedGas, &t.injectedWater,
                              &t.injectedGas};
    const double factors[] = {u.liquidVolume, u.liquidVolume, u.gasVolume, u.liquidVolume, u.gasVolume};
    for (std::size_t k = 0; k < 5; ++k) {
        const double v = reader.readNumber();
        if (!(v >= 0.0 && v < std::numeric_limits<double>::infinity())) {
            --reader.cursor;
            reader.fail("*START_TOTALS: a total must be a number >= 0");
        }
        *values[k] = v * factors[k];
    }
    reader.caseSpec.startTotals.push_back(t);
    reader.runScratch.startTotalsAt.push_back(at);
}

// *DTWELL dt: the first time-step size of the next report step.
void readStepHint(Reader& reader, const std::string& /*name*/) {
    reader.runScratch.pendingStepHint = reader.readNumber() * reader.units.time;
}

// One Rs rate limit "v [*FREE | *ALL]" of *DRSDT or *DRSDTR: a rate per day, the ratio in the deck's
// volume units.
RegionDrsdt readRsRateLimit(Reader& reader, const std::string& name) {
    const double v = reader.readNumber();
    if (v < 0.0) {
        --reader.cursor;
        reader.fail(name == "DRSDTR" ? std::string("*DRSDTR rates must be >= 0")
                                     : "*" + name + " must be >= 0");
    }
    const UnitSystem& u = reader.units;
    RegionDrsdt limit;
    limit.maxRate = v * (u.gasVolume / u.liquidVolume) / kSecondsPerDay;
    if (reader.peekIs("FREE")) {
        ++reader.cursor;
        limit.freeGasOnly = true;
    } else if (reader.peekIs("ALL")) {
        ++reader.cursor;
    }
    return limit;
}

// *DRSDT *OFF | v [*FREE | *ALL] and *DRVDT *OFF | v: rates per day, ratios in the deck's volume
// units (*DRVDT per thousand gas volumes in FIELD decks). *DRSDT, *OFF too, replaces any *DRSDTR
// limits: it holds in every PVT region.
void readDissolutionLimit(Reader& reader, const std::string& name) {
    const bool drsdt = name == "DRSDT";
    if (reader.peekIs("OFF")) {
        ++reader.cursor;
        (drsdt ? reader.runScratch.maxDrsdt : reader.runScratch.maxDrvdt) =
            std::numeric_limits<double>::infinity();
        if (drsdt) reader.runScratch.regionDrsdt.clear();
        return;
    }
    if (drsdt) {
        const RegionDrsdt limit = readRsRateLimit(reader, name);
        reader.runScratch.maxDrsdt = limit.maxRate;
        reader.runScratch.drsdtFreeGasOnly = limit.freeGasOnly;
        reader.runScratch.regionDrsdt.clear();
        return;
    }
    const double v = reader.readNumber();
    if (v < 0.0) {
        --reader.cursor;
        reader.fail("*" + name + " must be >= 0");
    }
    const UnitSystem& u = reader.units;
    reader.runScratch.maxDrvdt = v * u.liquidVolume / ratioGasVolume(u) / kSecondsPerDay;
}

// *DRSDTR v [*FREE | *ALL] ...: a *DRSDT limit for each PVT region, in region order.
void readRegionDissolutionLimits(Reader& reader, const std::string& name) {
    const std::size_t regions = reader.caseSpec.fluid.pvtRegions.size();
    if (regions == 0) reader.fail("*DRSDTR needs the PVT regions of the fluid section before it");
    std::vector<RegionDrsdt> limits(regions);
    for (RegionDrsdt& limit : limits) limit = readRsRateLimit(reader, name);
    reader.runScratch.regionDrsdt = std::move(limits);
}

}  // namespace

const KeywordTable& runTimeKeywords() {
    static const KeywordTable table = {
        {"DATE", &readDate, "year month day", "", "Report date: year month day.", "*DATE 2025 2 1\n", 146},
        {"TIME", &readTime, "t", "time", "Report time [days from the start].", "*TIME 30.0\n", 147},
        {"DTWELL", &readStepHint, "dt", "time", "First time step after a well change [days].",
         "*DTWELL 0.1\n", 148},
        {"DRSDT", &readDissolutionLimit},
        {"DRVDT", &readDissolutionLimit},
        {"START_TIME", &readStartTime, "t", "time",
         "Time of the initial state [days from the start]: the run begins there; the report times up to "
         "it are not run, and the wells and controls of the interval that holds it apply from it.",
         "*START_TIME 5\n", 167},
        {"DRSDTR", &readRegionDissolutionLimits},
        {"START_TOTALS", &readStartTotals, "name op wp gp wi gi", "",
         "Totals of a well, or of the field ('FIELD'), at the start of the run [surface volumes]: produced "
         "oil, water and gas, injected water and gas; the summary's totals count on from them.",
         "*START_TOTALS 'P1' 1.2e6 3.4e4 2.1e9 0 0\n", 170},
    };
    return table;
}

void reportStep(Reader& reader, double time) {
    RunScratch& run = reader.runScratch;
    std::vector<ReportStep>& schedule = reader.caseSpec.schedule;
    if (time < run.lastReportTime - 1e-6) reader.fail("*TIME/*DATE goes backwards");
    if (time <= run.lastReportTime + 1e-9 && !schedule.empty()) return;
    applyActionFirings(reader, time);  // the run's firings of *ACTION made up to this report time

    // The heater scan may fail; the schedule is left as it was then.
    std::vector<HeaterSpec> heaters = scanHeaters(reader);

    ReportStep step;
    step.time = time;
    step.stepHint = reader.runScratch.pendingStepHint;
    step.wells.reserve(reader.runScratch.wellOrder.size());
    for (const std::string& name : reader.runScratch.wellOrder)
        step.wells.push_back(reader.runScratch.wells.at(name));
    step.groups = run.groups;
    step.nupcol = run.nupcol;
    step.maxDrsdt = reader.runScratch.maxDrsdt;
    step.maxDrvdt = reader.runScratch.maxDrvdt;
    step.drsdtFreeGasOnly = reader.runScratch.drsdtFreeGasOnly;
    step.regionDrsdt = reader.runScratch.regionDrsdt;
    step.heaters = std::move(heaters);
    step.udq = run.udq;
    step.actions = run.actions;
    run.udq.assignments.clear();
    for (UdqDefinition& d : run.udq.definitions)
        if (d.update == UdqUpdate::next) d.update = UdqUpdate::off;

    schedule.push_back(std::move(step));
    reader.runScratch.pendingStepHint = -1.0;
    run.lastReportTime = time;
}

}  // namespace zan::deckread
