// The native deck written from a translator's state: sections in deck order, the checks of an
// incomplete designer study and the designer defaults.
#include <algorithm>
#include <cmath>
#include <map>
#include <set>

#include "zanl/deck_records.hpp"
#include "zanl/designer_controls.hpp"
#include "zanl/numbers.hpp"
#include "zanl/translator.hpp"

namespace zan::zanl {

namespace {

bool beginsWith(const Strings& lines, const std::string& keyword) {
    return firstWordIs(lines, keyword);
}

void append(Strings& deck, const Strings& lines) {
    deck.insert(deck.end(), lines.begin(), lines.end());
}

void gridSection(Translator& tr, Strings& deck) {
    if (tr.ni) {
        deck.push_back("*GRID *CART " + std::to_string(*tr.ni) + " " + std::to_string(*tr.nj) + " " +
                       std::to_string(*tr.nk));
        if (!tr.layerDirection.empty()) {
            deck.push_back("*KDIR *" + tr.layerDirection);
        } else if (tr.designerDefaults) {
            deck.push_back("*KDIR *DOWN");
        }
        struct Direction {
            const char* letter;
            std::int32_t count;
            const std::optional<std::vector<Value>>* sizes;
            const char* keyword;
            const char* layout;
        };
        const Direction directions[] = {{"i", *tr.ni, &tr.di, "DI", "IVAR"},
                                        {"j", *tr.nj, &tr.dj, "DJ", "JVAR"},
                                        {"k", *tr.nk, &tr.dk, "DK", "KVAR"}};
        for (const Direction& d : directions) {
            if (!*d.sizes) {
                if (tr.designerDefaults)
                    throw Error(
                        std::string("the grid needs its cell sizes ('cells DX x DY x DZ' or 'cell size ") +
                        d.letter + " ...')");
                continue;
            }
            const std::vector<Value>& sizes = **d.sizes;
            if (sizes.size() == 1) {
                deck.push_back(std::string("*") + d.keyword + " *CON " + valueText(sizes[0]));
            } else if (sizes.size() == static_cast<std::size_t>(d.count)) {
                deck.push_back(std::string("*") + d.keyword + " *" + d.layout);
                deck.push_back(valuesText(sizes));
            } else {
                throw Error(std::string("cell size ") + d.letter + " needs 1 or " + std::to_string(d.count) +
                            " values");
            }
        }
        if (tr.top) {
            deck.push_back("*DEPTH *TOP 1 1 1 " + valueText(*tr.top));
        } else if (tr.designerDefaults) {
            throw Error("the grid needs 'top D'");
        }
    } else if (tr.designerDefaults && tr.gridLines.empty()) {
        throw Error("the study needs a grid ('grid NI x NJ x NK, cells DX x DY x DZ, top D')");
    }
    append(deck, tr.gridLines);
    append(deck, tr.nativeLines["grid"]);
}

void modelSection(Translator& tr, Strings& deck) {
    bool nativeModel = false;
    for (const SectionItem& item : tr.modelItems) nativeModel = nativeModel || item.native;
    if (tr.designerDefaults) {
        if (tr.fluidModel.empty() && !nativeModel) throw Error("'fluid oil-water | black-oil' is required");
        if (tr.fluidModel == "BLACKOIL" && !tr.liveOilTable)
            throw Error("black-oil fluid needs 'table live oil' (and 'table dry gas')");
    }
    std::vector<SectionItem> items;
    if (tr.designerDefaults) {
        for (const char* name :
             {"model", "pvt", "dens:oil", "dens:water", "dens:gas", "water", "pvto", "pvdg", "polymer"})
            items.push_back(SectionItem{false, name});
        for (const SectionItem& item : tr.modelItems)
            if (item.native) items.push_back(item);
    } else {
        items = tr.modelItems;
    }
    for (const SectionItem& item : items) {
        if (item.native) {
            deck.push_back(item.text);
        } else if (item.text.rfind("dens:", 0) == 0) {
            const std::string phase = item.text.substr(5);
            const auto density = tr.densities.find(phase);
            if (density != tr.densities.end())
                deck.push_back("*DENSITY *" + upper(phase) + " " + valueText(density->second));
        } else {
            append(deck, modelSectionLines(tr, item.text));
        }
    }
    append(deck, tr.nativeLines["model"]);
}

// Corey parameters that make no table of the deck would be dropped without a word: a region with
// its own water-oil table and no Corey gas-oil table, or gas-oil parameters that build no table.
void refuseUnusedCorey(const Translator& tr, std::int32_t number, const SaturationRegion& region) {
    const CoreySpec& corey = *region.corey;
    const bool gasTable = tr.fluidModel == "BLACKOIL" && !region.gasOil;
    const std::string where = "region " + std::to_string(number);
    if (region.waterOil && !gasTable)
        corey.line.fail("this Corey statement is not used: " + where + " has its own 'table water-oil'" +
                        (region.gasOil ? " and 'table gas-oil'" : ""));
    if (gasTable) return;
    for (const char* gas : {"sgc", "sorg", "ng", "nog", "krg"})
        if (corey.given.count(gas))
            corey.line.fail(std::string("the gas-oil Corey parameter '") + gas + "' is not used: " +
                            (region.gasOil
                                 ? where + " has its own 'table gas-oil'"
                                 : std::string("gas-oil tables are made for 'fluid black-oil' only")));
}

void rockFluidSection(Translator& tr, Strings& deck) {
    const Strings& native = tr.nativeLines["rockfluid"];
    if (!tr.regions.empty() || !tr.threePhaseModel.empty()) {
        deck.push_back("*ROCKFLUID");
    } else if (native.empty()) {
        if (tr.designerDefaults)
            throw Error(
                "the study needs relative permeability ('relative permeability corey ...' or 'table "
                "water-oil')");
        return;
    } else if (!beginsWith(native, "*ROCKFLUID")) {
        deck.push_back("*ROCKFLUID");
    }
    double cw = 0.0;
    bool cwKnown = false;
    const auto connateWater = [&]() {
        if (!cwKnown) {
            const SaturationRegion& lowest = tr.regions.begin()->second;
            if (lowest.corey) {
                cw = lowest.corey->swc.number;
            } else {
                if (!lowest.waterOil || lowest.waterOil->empty() || lowest.waterOil->front().empty())
                    throw Error("saturation region " + std::to_string(tr.regions.begin()->first) +
                                ": the water-oil table has no first value");
                cw = lowest.waterOil->front().front().number;
            }
            cwKnown = true;
        }
        return cw;
    };
    for (const auto& [number, region] : tr.regions) {
        if (region.corey) refuseUnusedCorey(tr, number, region);
        deck.push_back("*RPT " + std::to_string(number));
        ValueTable waterOil;
        if (region.waterOil) {
            waterOil = *region.waterOil;
        } else if (region.corey) {
            waterOil = coreyWaterOilTable(*region.corey);
        } else {
            throw Error("saturation region " + std::to_string(number) + ": no water-oil table");
        }
        deck.push_back("*SWT");
        for (const std::vector<Value>& row : waterOil) deck.push_back(valuesText(row));
        if (region.gasOil) {
            deck.push_back("*SGT");
            for (const std::vector<Value>& row : *region.gasOil) deck.push_back(valuesText(row));
        } else if (tr.fluidModel == "BLACKOIL" && region.corey) {
            deck.push_back("*SGT");
            for (const std::vector<Value>& row : coreyGasOilTable(*region.corey, connateWater()))
                deck.push_back(valuesText(row));
        }
        append(deck, region.nativeLines);
    }
    if (!tr.threePhaseModel.empty()) deck.push_back("*KROIL *" + tr.threePhaseModel);
    append(deck, native);
}

void initialSection(Translator& tr, Strings& deck) {
    const Strings& native = tr.nativeLines["initial"];
    if (tr.equilibrium || tr.initialTemperature || tr.designerDefaults) {
        deck.push_back("*INITIAL");
    } else if (!native.empty() && !beginsWith(native, "*INITIAL")) {
        deck.push_back("*INITIAL");
    }
    if (tr.equilibrium) {
        const ValueMap& e = *tr.equilibrium;
        deck.push_back(std::string("*VERTICAL *BLOCK_CENTER *WATER_OIL") +
                       (tr.fluidModel == "BLACKOIL" ? "_GAS" : ""));
        deck.push_back("*REFPRES " + valueText(e.at("p")));
        deck.push_back("*REFDEPTH " + valueText(e.at("z")));
        deck.push_back("*DWOC " + valueText(e.at("owc")));
        if (e.count("goc")) deck.push_back("*DGOC " + valueText(e.at("goc")));
        if (e.count("pb")) deck.push_back("*PB *CON " + valueText(e.at("pb")));
    } else if (tr.designerDefaults && native.empty()) {
        throw Error("'initial equilibrium pressure P at Z, water-oil contact Z' is required");
    }
    if (!tr.initialTemperature && tr.designerDefaults) {
        tr.initialTemperature = Value{tr.requireUnits() == "field" ? 176.0 : 80.0, {}};
        tr.noteDefault("initial temperature", "80 C");
    }
    if (tr.initialTemperature) deck.push_back("*TEMPER " + valueText(*tr.initialTemperature));
    append(deck, native);
}

void numericalSection(Translator& tr, Strings& deck) {
    std::vector<std::pair<std::string, std::string>> s = tr.numericalSettings;
    if (tr.designerDefaults) {
        std::map<std::string, std::string> map;
        for (const auto& [keyword, value] : s) map[keyword] = value;
        const std::string dtmax = numberText(kDesignerMaxTimeStepDays);
        const std::string newton = std::to_string(kDesignerNewtonIterations);
        const std::vector<std::array<std::string, 3>> defaults = {
            {"DTMAX", dtmax, "max time step = " + dtmax + " days"},
            {"NEWTONCYC", newton, "newton iterations = " + newton},
            {"SOLVER", "*DIRECT", "linear solver = direct"}};
        for (const auto& row : defaults) {
            if (map.count(row[0])) continue;
            map[row[0]] = row[1];
            tr.defaultsApplied.push_back(row[2]);
        }
        std::vector<std::pair<std::string, std::string>> rebuilt = {{"DTMAX", map["DTMAX"]},
                                                                    {"NEWTONCYC", map["NEWTONCYC"]}};
        for (const auto& pair : s)
            if (pair.first != "DTMAX" && pair.first != "NEWTONCYC" && pair.first != "SOLVER")
                rebuilt.emplace_back(pair.first, map[pair.first]);
        rebuilt.emplace_back("SOLVER", map["SOLVER"]);
        s = rebuilt;
    }
    const Strings& native = tr.nativeLines["numerical"];
    if (!s.empty()) {
        deck.push_back("*NUMERICAL");
        for (const auto& [keyword, value] : s) deck.push_back("*" + keyword + " " + value);
    } else if (!native.empty() && !beginsWith(native, "*NUMERICAL")) {
        deck.push_back("*NUMERICAL");
    }
    append(deck, native);
}

void wellBlock(Translator& tr, const WellDef& w, bool geometryGiven, Strings& deck) {
    if (w.kind.empty() || w.locations.empty())
        throw Error("well " + w.name + ": say what it does (injects/produces) and where (at I,J,K)");
    // *PERF *GEO takes the well geometry given before it; without one the deck would not read.
    const bool geometry = !w.settings.empty() || tr.designerDefaults;
    if (!geometry && !geometryGiven)
        throw Error("well " + w.name +
                    ": its perforations need the well geometry: give 'radius R' (or a native *GEOMETRY line "
                    "before the well)");
    deck.push_back("*WELL '" + w.name + "'");
    deck.push_back("*" + w.kind + " '" + w.name + "'");
    if (w.kind == "INJECTOR") {
        if (!w.fluid.empty()) {
            deck.push_back("*INCOMP *" + upper(w.fluid));
        } else if (tr.designerDefaults) {
            deck.push_back("*INCOMP *WATER");
        }
    }
    for (const WellConstraint& c : w.constraints)
        deck.push_back("*OPERATE *" + c.limit + " *" + c.target + " " + valueText(c.value));
    if (geometry)
        deck.push_back("*GEOMETRY *K " + valueText(wellSetting(w, "rw", 0.25)) + " " +
                       valueText(wellSetting(w, "cc", 0.249)) + " " + valueText(wellSetting(w, "ff", 1.0)) +
                       " " + valueText(wellSetting(w, "skin", 0.0)));
    deck.push_back("*PERF *GEO '" + w.name + "'");
    for (const CellIndex& c : w.locations)
        deck.push_back("  " + std::to_string(c.i) + " " + std::to_string(c.j) + " " + std::to_string(c.k) +
                       " 1");
    if (w.polymer) deck.push_back("*WPOLYMER '" + w.name + "' " + floatValueText(*w.polymer));
}

// The report times of the run section, ending at the run length when the study gives one: the last
// interval is shorter when the length is no multiple of it, and nothing is reported (or happens)
// after the end. Absent when the study gives neither times nor a length.
std::optional<std::vector<double>> reportTimes(const Translator& tr, const Strings& nativeRun) {
    const auto refuse = [](const std::optional<SourceLine>& line, const std::string& message) {
        if (line) line->fail(message);
        throw Error(message);
    };
    if (tr.reportEvery && tr.reportTimes)
        refuse(tr.reportEveryLine,
               "give either 'report every DT days' or 'report at T1 T2 ... days', not both");
    std::optional<double> end;
    if (tr.runTime) end = tr.runTime->number;
    // Times that differ from the end by rounding only are the end.
    const auto pastEnd = [&](double t) { return end && t > *end && t - *end > 1e-9 * *end; };
    const auto beforeEnd = [&](double t) { return !end || *end - t > 1e-9 * *end; };
    std::optional<std::vector<double>> times;
    if (tr.reportTimes) {
        times.emplace();
        for (const double t : *tr.reportTimes) {
            if (pastEnd(t))
                refuse(tr.reportTimesLine, "report time " + numberText(t) + " is after the end of the run (" +
                                               numberText(*end) + " days)");
            if (beforeEnd(t)) times->push_back(t);
        }
        if (end) times->push_back(*end);
    } else if (tr.runTime && tr.reportEvery) {
        const double every = tr.reportEvery->number;
        if (!(every > 0.0)) throw Error("the report interval must be more than 0");
        if (!(*end / every < 1e7)) throw Error("the run holds more than 10000000 report times");
        times.emplace();
        for (double k = 1; beforeEnd(k * every); ++k) times->push_back(k * every);
        times->push_back(*end);
    } else if (tr.designerDefaults && nativeRun.empty()) {
        throw Error("'run T days, report every DT days' is required");
    } else if (tr.reportEvery) {
        refuse(tr.reportEveryLine,
               "a report interval needs the run length ('run T days, report every DT days')");
    } else if (end) {
        times = std::vector<double>{*end};
    }
    if (!end && times && !times->empty()) end = *std::max_element(times->begin(), times->end());
    for (const Event& e : tr.events)
        if (pastEnd(e.day))
            e.source.fail("day " + numberText(e.day) + " is after the end of the run (" + numberText(*end) +
                          " days)");
    return times;
}

void runSection(Translator& tr, Strings& deck) {
    const Strings& r = tr.nativeLines["run"];
    if (tr.designerDefaults) {
        if (!tr.startDate) tr.startDate = std::array<std::int32_t, 3>{2025, 1, 1};
        if (!tr.firstStep) {
            tr.firstStep = Value{0.1, {}};
            tr.noteDefault("first step after changes", "0.1 day");
        }
    }
    std::optional<std::vector<double>> times = reportTimes(tr, r);
    bool stop = tr.designerDefaults;
    if (tr.startDate || tr.firstStep || !tr.wellItems.empty() || times || !tr.events.empty()) {
        deck.push_back("*RUN");
        stop = true;
    } else if (!r.empty() && !beginsWith(r, "*RUN")) {
        deck.push_back("*RUN");
    }
    if (tr.startDate)
        deck.push_back("*DATE " + std::to_string((*tr.startDate)[0]) + " " +
                       std::to_string((*tr.startDate)[1]) + " " + std::to_string((*tr.startDate)[2]));
    if (tr.firstStep) deck.push_back("*DTWELL " + valueText(*tr.firstStep));
    bool geometryGiven = false;
    for (const SectionItem& item : tr.wellItems) {
        if (item.native) {
            deck.push_back(item.text);
            geometryGiven = geometryGiven || firstWordIs({item.text}, "*GEOMETRY");
        } else {
            wellBlock(tr, tr.wells.at(item.text), geometryGiven, deck);
        }
    }
    std::set<double> all;
    if (times) all.insert(times->begin(), times->end());
    for (const Event& e : tr.events) all.insert(e.day);
    for (const double time : all) {
        deck.push_back("*TIME " + numberText(time));
        for (const Event& e : tr.events)
            if (e.day == time) append(deck, e.lines);
    }
    append(deck, r);
    bool nativeStop = false;
    for (const std::string& line : r) nativeStop = nativeStop || upper(strip(line)) == "*STOP";
    if (stop && !nativeStop) deck.push_back("*STOP");
}

}  // namespace

std::string renderDeck(Translator& tr) {
    Strings deck;
    if (tr.title) {
        deck.push_back("*TITLE1 '" + *tr.title + "'");
    } else if (tr.designerDefaults) {
        tr.title = "ZANL study";
        tr.noteDefault("study", "'ZANL study'");
        deck.push_back("*TITLE1 'ZANL study'");
    }
    bool ownUnits = false;
    for (const std::string& line : tr.nativeLines["io"])
        ownUnits = ownUnits || upper(lstrip(line)).rfind("*INUNIT", 0) == 0;
    if (tr.unitSystem.empty()) {
        if (tr.designerDefaults) throw Error("'units field | metric | si | lab' is required");
    } else if (!ownUnits) {
        deck.push_back("*INUNIT *" + upper(tr.unitSystem));
    }
    append(deck, tr.nativeLines["io"]);
    gridSection(tr, deck);
    modelSection(tr, deck);
    rockFluidSection(tr, deck);
    const Strings& geomech = tr.nativeLines["geomech"];
    if (!geomech.empty()) {
        if (!beginsWith(geomech, "*GEOMECH")) deck.push_back("*GEOMECH");
        append(deck, geomech);
    }
    initialSection(tr, deck);
    numericalSection(tr, deck);
    runSection(tr, deck);
    return join(deck, "\n") + "\n";
}

}  // namespace zan::zanl
