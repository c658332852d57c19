// Imported well controls: WCONPROD / WCONHIST, WCONINJE / WCONINJH, WELTARG, WPOLYMER, WSURFACT,
// WELLSTRE and WINJGAS. ECLIPSE modes without a native equivalent are replaced by a fixed policy
// with a note. Also the run controls of TUNING.
#include <array>
#include <cmath>
#include <string>
#include <vector>

#include "core/number_text.hpp"
#include "geo/ecl_keywords.hpp"
#include "geo/schedule_model.hpp"

namespace zan::geo {

namespace {

// The producer BHP limit when none is given.
constexpr double kAtmosphere = kStandardAtmosphere;
constexpr double kInjectorBhpLimit = 6.895e8;  // Pa, injector BHP limit when none is given

// The artificial-lift factor of the production VFP table `number`: the lift types GRAT, IGLR and
// TGLR are rates or ratios of gas; every other lift quantity is taken as written.
double liftFactor(const std::vector<VfpTable>& tables, std::int32_t number, const ScheduleUnits& u) {
    for (const VfpTable& t : tables) {
        if (t.injector || t.tableNumber != number) continue;
        if (t.liftType == "GRAT") return u.gasRate;
        if (t.liftType == "IGLR" || t.liftType == "TGLR") return u.gasRate / u.liquidRate;
    }
    return 1.0;
}

// What an injection control record takes over from the well's previous control: the rate a
// defaulted WCONINJH rate keeps (0 when there is none) and whether a rate held the well.
struct InjectorBefore {
    double rate = 0.0;
    bool rateHeld = false;
};

InjectorBefore injectorBefore(const ScheduleWell& w) {
    InjectorBefore b;
    if (!w.injector || !w.hasControl) return b;
    const double rate = w.historyMode ? w.observedInjectionRate : w.injectionRate;
    if (rate >= 0.0) b.rate = rate;
    b.rateHeld = w.injectionRate >= 0.0 && (w.controlMode == "RATE" || w.controlMode == "BHP");
    return b;
}

// The item names of TUNING's three records, in record order.
const std::array<std::vector<std::string>, 3>& tuningItemNames() {
    static const std::array<std::vector<std::string>, 3> names = {
        std::vector<std::string>{"TSINIT", "TSMAXZ", "TSMINZ", "TSMCHP", "TSFMAX", "TSFMIN", "TSFCNV",
                                 "TFDIFF", "THRUPT", "TMAXWC"},
        std::vector<std::string>{"TRGTTE", "TRGCNV", "TRGMBE", "TRGLCV", "XXXTTE", "XXXCNV", "XXXMBE",
                                 "XXXLCV", "XXXWFL", "TRGFIP", "TRGSFT", "THIONX", "TRWGHT"},
        std::vector<std::string>{"NEWTMX", "NEWTMN", "LITMAX", "LITMIN", "MXWSIT", "MXWPIT", "DDPLIM",
                                 "DDSLIM", "TRGDPR", "XXXDPR"}};
    return names;
}

}  // namespace

// TUNING: record 1 time steps, record 2 convergence targets, record 3 iteration limits. The items
// with a native run control are kept; the other given items are listed by name.
void ScheduleImporter::readTuning() {
    ScheduleTuning tuning;
    tuning.time = currentTime;
    for (std::size_t record = 0; record < 3; ++record) {
        Record items;
        readRecord("TUNING", items);
        const std::vector<std::string>& names = tuningItemNames()[record];
        for (std::size_t n = 0; n < items.size(); ++n) {
            if (!given(items, n)) continue;
            const double v = itemNumber(items, n, 0.0);
            const std::string name = n < names.size() ? names[n]
                                                      : "item " + std::to_string(n + 1) + " of record " +
                                                            std::to_string(record + 1);
            auto positive = [&](double& target, double factor) {
                if (!(v > 0.0)) fail("TUNING: " + name + " must be > 0");
                target = v * factor;
            };
            if (record == 0 && n == 0) {
                positive(tuning.firstStep, units.time);
            } else if (record == 0 && n == 1) {
                positive(tuning.maxStep, units.time);
            } else if (record == 0 && n == 2) {
                positive(tuning.minStep, units.time);
            } else if (record == 1 && n == 1) {
                positive(tuning.cnvTolerance, 1.0);
            } else if (record == 1 && n == 2) {
                positive(tuning.balanceTolerance, 1.0);
            } else if (record == 1 && n == 3) {
                positive(tuning.linearTolerance, 1.0);
            } else if (record == 2 && n == 0) {
                if (!(v >= 1.0)) fail("TUNING: NEWTMX must be >= 1");
                tuning.maxNewton = roundItem(v);
            } else if (record == 2 && n == 1) {
                if (!(v >= 0.0)) fail("TUNING: NEWTMN must be >= 0");
                tuning.minNewton = roundItem(v);
            } else {
                tuning.unused.push_back(name);
            }
        }
    }
    if (!std::isnan(tuning.maxStep) && !std::isnan(tuning.minStep) && tuning.minStep > tuning.maxStep)
        fail("TUNING: TSMINZ is larger than TSMAXZ");
    if (tuning.maxNewton >= 0 && tuning.minNewton > tuning.maxNewton)
        fail("TUNING: NEWTMN is larger than NEWTMX");
    result.tunings.push_back(std::move(tuning));
}

void ScheduleImporter::readProductionControls(const std::string& keyword) {
    const bool history = keyword == "WCONHIST";
    forEachRecord(keyword, [&](const Record& items) { readProductionControl(keyword, history, items); });
}

void ScheduleImporter::readProductionControl(const std::string& keyword, bool history, const Record& items) {
    const ScheduleUnits& u = units;
    for (const std::string& name : matchWells(itemText(items, 0, ""), keyword)) {
        ScheduleWell& w = findWell(name);
        const bool wasHistoryProducer = w.historyMode && !w.injector;
        checkConnectionOrder(w);
        w.hasControl = true;
        w.injector = false;
        w.historyMode = history;
        if (history && !wasHistoryProducer) w.bhpLimit = kAtmosphere;
        const std::string status = upper(itemText(items, 1, "OPEN"));
        w.open = status == "OPEN" || status == "AUTO";
        std::string mode = given(items, 2) ? upper(items[2].text) : w.controlMode;

        if (history) {
            const double qo = itemNumber(items, 3, 0.0) * u.liquidRate;
            const double qw = itemNumber(items, 4, 0.0) * u.liquidRate;
            const double qg = itemNumber(items, 5, 0.0) * u.gasRate;
            w.observedOilRate = qo;
            w.observedWaterRate = qw;
            w.observedGasRate = qg;
            const double bhp = itemNumber(items, 9, 0.0);
            w.observedBhp = bhp > 0.0 ? bhp * u.pressure : kScheduleNaN;
            w.oilRate = w.waterRate = w.gasRate = w.liquidRate = w.reservoirRate = -1.0;
            w.uda = WellUdaNames{};
            if (mode == "ORAT") {
                w.oilRate = qo;
            } else if (mode == "WRAT") {
                w.waterRate = qw;
            } else if (mode == "GRAT") {
                w.gasRate = qg;
            } else if (mode == "LRAT") {
                w.liquidRate = qo + qw;
            } else if (mode == "RESV") {
                // Held at the voidage of the observed rates, which the run renews every time step; the
                // sum of the observed rates only starts the limit.
                w.reservoirRate = qo + qw + qg;
            } else if (mode == "BHP") {
                if (!std::isnan(w.observedBhp)) w.bhpLimit = w.observedBhp;
            } else if (!mode.empty()) {
                note("WCONHIST '" + name + "': control mode " + mode + " not supported, ORAT used");
                mode = "ORAT";
                w.oilRate = qo;
            }
            if (std::isnan(w.bhpLimit)) w.bhpLimit = kAtmosphere;
            if (mode != "BHP" && qo + qw + qg <= 0.0) w.open = false;
            w.vfpTable = itemInt(items, 6, w.vfpTable);
            w.liftQuantity = itemNumber(items, 7, 0.0) * liftFactor(result.vfpTables, w.vfpTable, u);
            w.thpLimit = kScheduleNaN;
        } else {
            // A user quantity in place of a number (UDA) keeps its name; the run fills the number in.
            const auto target = [&](std::size_t index, double factor, std::string& uda) {
                uda = udaName(items, index, 'W');
                if (!uda.empty()) return kUdaPending;
                return given(items, index) ? itemNumber(items, index, 0.0) * factor : -1.0;
            };
            w.uda = WellUdaNames{};
            w.oilRate = target(3, u.liquidRate, w.uda.oilRate);
            w.waterRate = target(4, u.liquidRate, w.uda.waterRate);
            w.gasRate = target(5, u.gasRate, w.uda.gasRate);
            w.liquidRate = target(6, u.liquidRate, w.uda.liquidRate);
            w.reservoirRate = target(7, u.reservoirRate, w.uda.reservoirRate);
            w.bhpLimit = given(items, 8) ? target(8, u.pressure, w.uda.bhp) : kAtmosphere;
            const double thp = target(9, u.pressure, w.uda.thp);
            w.thpLimit = thp > 0.0 ? thp : kScheduleNaN;
            w.vfpTable = itemInt(items, 10, w.vfpTable);
            w.liftQuantity = itemNumber(items, 11, 0.0) * liftFactor(result.vfpTables, w.vfpTable, u);
            w.groupControlled = mode == "GRUP";
            if (mode == "THP" && (std::isnan(w.thpLimit) || w.vfpTable < 1))
                fail(keyword + " '" + name + "': THP control needs a THP value and a VFP table");
            const double* zeroTarget = mode == "ORAT"   ? &w.oilRate
                                       : mode == "WRAT" ? &w.waterRate
                                       : mode == "GRAT" ? &w.gasRate
                                       : mode == "LRAT" ? &w.liquidRate
                                       : mode == "RESV" ? &w.reservoirRate
                                                        : nullptr;
            if (zeroTarget != nullptr && *zeroTarget == 0.0) w.open = false;
        }
        if (mode.empty() && w.open) fail(keyword + " '" + name + "': control mode missing");
        w.controlMode = mode;
    }
}

void ScheduleImporter::readInjectionControl(const std::string& keyword, bool history, const Record& items) {
    const ScheduleUnits& u = units;
    for (const std::string& name : matchWells(itemText(items, 0, ""), keyword)) {
        ScheduleWell& w = findWell(name);
        const InjectorBefore before = injectorBefore(w);
        w.hasControl = true;
        w.injector = true;
        w.historyMode = history;
        std::string type = given(items, 1) ? upper(items[1].text) : w.injectorType;
        if (type == "WAT") type = "WATER";
        if (type == "MULTI") fail(keyword + " '" + name + "': MULTI injection not supported");
        w.injectorType = type;
        const std::string status = upper(itemText(items, 2, "OPEN"));
        w.open = status == "OPEN" || status == "AUTO";
        const double f = type == "GAS" ? u.gasRate : u.liquidRate;
        w.injectionReservoirRate = -1.0;
        if (history) {
            w.uda = WellUdaNames{};
            // A defaulted rate keeps the injector's previous rate; in BHP mode the rate binds only a
            // well that a rate held until now (OPM Flow keeps such a well on its rate).
            const double rate = given(items, 3) ? itemNumber(items, 3, 0.0) * f : before.rate;
            w.observedInjectionRate = rate;
            const double bhp = itemNumber(items, 4, 0.0);
            w.observedBhp = bhp > 0.0 ? bhp * u.pressure : kScheduleNaN;
            w.controlMode = upper(itemText(items, 11, "RATE"));
            w.injectionRate = w.controlMode != "BHP" || before.rateHeld ? rate : -1.0;
            if (w.controlMode == "BHP" && !std::isnan(w.observedBhp))
                w.bhpLimit = w.observedBhp;
            else if (std::isnan(w.bhpLimit))
                w.bhpLimit = kInjectorBhpLimit;
            if (w.controlMode == "RATE" && w.injectionRate <= 0.0) w.open = false;
            w.vfpTable = itemInt(items, 6, w.vfpTable);
            w.thpLimit = kScheduleNaN;
        } else {
            w.controlMode = given(items, 3) ? upper(items[3].text) : w.controlMode;
            const auto target = [&](std::size_t index, double fallback, double factor, std::string& uda) {
                uda = udaName(items, index, 'W');
                return uda.empty() ? itemNumber(items, index, fallback) * factor : kUdaPending;
            };
            w.uda = WellUdaNames{};
            w.injectionRate = given(items, 4) ? target(4, 0.0, f, w.uda.injectionRate) : -1.0;
            w.injectionReservoirRate =
                given(items, 5) ? target(5, 0.0, u.reservoirRate, w.uda.injectionReservoirRate) : -1.0;
            w.bhpLimit = target(6, kInjectorBhpLimit / u.pressure, u.pressure, w.uda.bhp);
            const double thp = target(7, 0.0, u.pressure, w.uda.thp);
            w.thpLimit = thp > 0.0 ? thp : kScheduleNaN;
            w.vfpTable = itemInt(items, 8, w.vfpTable);
            if (w.controlMode == "THP" && (std::isnan(w.thpLimit) || w.vfpTable < 1))
                fail(keyword + " '" + name + "': THP control needs a THP value and a VFP table");
            w.groupControlled = w.controlMode == "GRUP";
            if ((w.controlMode == "RATE" && w.injectionRate == 0.0) ||
                (w.controlMode == "RESV" && w.injectionReservoirRate == 0.0))
                w.open = false;
        }
    }
}

void ScheduleImporter::readWeltarg(const Record& items) {
    const ScheduleUnits& u = units;
    const std::string control = upper(itemText(items, 1, ""));
    // A user quantity (UDA) may stand for a rate or a pressure; the lift and the VFP table take numbers.
    const std::string uda = control == "VFP" || control == "LIFT" ? "" : udaName(items, 2, 'W');
    const double v = uda.empty() ? itemNumber(items, 2, 0.0) : 0.0;
    for (const std::string& name : matchWells(itemText(items, 0, ""), "WELTARG")) {
        ScheduleWell& w = findWell(name);
        const bool rate = control == "RATE" || control == "WRAT" || control == "GRAT" || control == "ORAT";
        const auto set = [&](double& value, std::string& named, double factor) {
            value = uda.empty() ? v * factor : kUdaPending;
            named = uda;
        };
        if (control == "BHP") {
            set(w.bhpLimit, w.uda.bhp, u.pressure);
        } else if (control == "THP") {
            set(w.thpLimit, w.uda.thp, u.pressure);
        } else if (control == "VFP") {
            w.vfpTable = roundItem(v);
        } else if (control == "LIFT") {
            w.liftQuantity = v * liftFactor(result.vfpTables, w.vfpTable, u);
        } else if (w.injector && rate) {
            set(w.injectionRate, w.uda.injectionRate, w.injectorType == "GAS" ? u.gasRate : u.liquidRate);
        } else if (w.injector && control == "RESV") {
            set(w.injectionReservoirRate, w.uda.injectionReservoirRate, u.reservoirRate);
        } else if (control == "ORAT") {
            set(w.oilRate, w.uda.oilRate, u.liquidRate);
        } else if (control == "WRAT") {
            set(w.waterRate, w.uda.waterRate, u.liquidRate);
        } else if (control == "GRAT") {
            set(w.gasRate, w.uda.gasRate, u.gasRate);
        } else if (control == "LRAT") {
            set(w.liquidRate, w.uda.liquidRate, u.liquidRate);
        } else if (control == "RESV") {
            set(w.reservoirRate, w.uda.reservoirRate, u.reservoirRate);
        } else {
            note("WELTARG '" + name + "': " + control + " not supported");
        }
    }
}

void ScheduleImporter::readWellConcentration(const std::string& keyword) {
    const bool polymer = keyword == "WPOLYMER";
    forEachRecord(keyword, [&](const Record& items) {
        const double c = itemNumber(items, 1, 0.0) * units.concentration;
        for (const std::string& name : matchWells(itemText(items, 0, ""), keyword))
            (polymer ? findWell(name).polymerConcentration : findWell(name).surfactantConcentration) = c;
    });
}

void ScheduleImporter::readWellstre(const std::string& keyword) {
    forEachRecord(keyword, [&](const Record& items) {
        std::vector<double> fractions;
        for (std::size_t n = 1; n < items.size(); ++n) fractions.push_back(itemNumber(items, n, 0.0));
        streams[upper(itemText(items, 0, ""))] = fractions;
    });
}

void ScheduleImporter::readWinjgas(const Record& items) {
    static const EclKeywordRow& row = *findEclKeyword("WINJGAS", kEclSchedule);
    const std::string type = upper(rowText(items, row, 2));
    if (type != "STREAM")
        fail("WINJGAS: only STREAM injection compositions are supported, found " + quotedExcerpt(type));
    const std::string stream = upper(rowText(items, row, 3));
    const auto it = streams.find(stream);
    if (it == streams.end()) fail("WINJGAS: stream " + quotedExcerpt(stream) + " not defined by WELLSTRE");
    for (const std::string& name : matchWells(rowText(items, row, 1), "WINJGAS"))
        findWell(name).injectionComposition = it->second;
}

}  // namespace zan::geo
