// The native deck written from a translator's state: sections in deck order, the checks of an
// incomplete designer study and the designer defaults.
#include <algorithm>
#include <cmath>
#include <map>
#include <optional>
#include <set>

#include "zanl/deck_records.hpp"
#include "zanl/designer_controls.hpp"
#include "zanl/numbers.hpp"
#include "zanl/translator.hpp"

namespace zan::zanl {

namespace {

// The step control of a template deck: the step-change targets off, so that the steps depend on the
// report times only, and at least four steps to each report interval, so that no step is so long
// that its Newton iteration fails (a cut step is the one change a parameter could still make).
constexpr const char* kTemplateStepNorm = "*PRESS 0 *SATUR 0";
constexpr double kTemplateStepsPerReport = 4.0;

bool beginsWith(const Strings& lines, const std::string& keyword) {
    return firstWordIs(lines, keyword);
}

// The unit of the deck's times, for the defaults the translation reports: days, or minutes in a
// lab study.
std::string timeLabel(const Translator& tr) {
    const std::string label = unitLabel(tr.unitSystem, "time");
    return label.empty() ? "days" : label;
}

// The deck's lines with the study line of each: `from` is the statement of the lines pushed next.
struct DeckText {
    Strings lines;
    std::vector<std::int32_t> sources;
    std::int32_t from = 0;

    void push_back(std::string line) {
        lines.push_back(std::move(line));
        sources.push_back(from);
    }
};

void append(DeckText& deck, const Strings& lines) {
    for (const std::string& line : lines) deck.push_back(line);
}

// The lines of one of the translator's line lists, each with the statement that added it.
void appendListed(DeckText& deck, const Translator& tr, const Strings& list) {
    const std::vector<std::int32_t> numbers = tr.sourcesOf(&list, list.size());
    for (std::size_t k = 0; k < list.size(); ++k) {
        deck.lines.push_back(list[k]);
        deck.sources.push_back(numbers[k]);
    }
}

void gridSection(Translator& tr, DeckText& deck) {
    if (tr.ni) {
        deck.from = tr.originOf("grid");
        deck.push_back("*GRID *CART " + std::to_string(*tr.ni) + " " + std::to_string(*tr.nj) + " " +
                       std::to_string(*tr.nk));
        if (!tr.layerDirection.empty()) {
            deck.from = tr.originOf("layers");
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
            deck.from = tr.originOf(std::string("d") + d.letter);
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
            deck.from = tr.originOf("top");
            deck.push_back("*DEPTH *TOP 1 1 1 " + valueText(*tr.top));
        } else if (tr.designerDefaults) {
            throw Error("the grid needs 'top D'");
        }
    } else if (tr.designerDefaults && tr.gridLines.empty()) {
        throw Error("the study needs a grid ('grid NI x NJ x NK, cells DX x DY x DZ, top D')");
    }
    appendListed(deck, tr, tr.gridLines);
    appendListed(deck, tr, tr.nativeLines["grid"]);
}

void modelSection(Translator& tr, DeckText& deck) {
    bool nativeModel = false;
    for (const SectionItem& item : tr.modelItems) nativeModel = nativeModel || item.native;
    if (tr.designerDefaults) {
        if (tr.fluidModel.empty() && !nativeModel) throw Error("'fluid oil-water | black-oil' is required");
        if (tr.fluidModel == "BLACKOIL" && !tr.liveOilTable)
            throw Error("black-oil fluid needs 'table live oil' (and 'table dry gas')");
    }
    // An oil-water model has no gas: what a study says about the gas would change nothing.
    if (tr.fluidModel == "OILWATER" && !tr.gasStatements.empty()) {
        const auto& [line, what] = tr.gasStatements.front();
        line.fail(what +
                  " is not used: 'fluid oil-water' has no gas (a study with gas is 'fluid black-oil')");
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
    const std::vector<std::int32_t> itemSources = tr.sourcesOf(&tr.modelItems, tr.modelItems.size());
    for (const SectionItem& item : items) {
        if (item.native) {
            // The native lines of the study keep their own statement (items may be copies).
            deck.from = 0;
            for (std::size_t k = 0; k < tr.modelItems.size() && deck.from == 0; ++k)
                if (tr.modelItems[k].native && tr.modelItems[k].text == item.text) deck.from = itemSources[k];
            deck.push_back(item.text);
        } else if (item.text.rfind("dens:", 0) == 0) {
            deck.from = tr.originOf(item.text);
            const std::string phase = item.text.substr(5);
            const auto density = tr.densities.find(phase);
            if (density != tr.densities.end())
                deck.push_back("*DENSITY *" + upper(phase) + " " + valueText(density->second));
        } else {
            // The oil table of constant properties comes from the oil statement.
            deck.from = tr.originOf(item.text == "pvt" && !tr.pvtTable ? "oil" : item.text);
            append(deck, modelSectionLines(tr, item.text));
        }
    }
    appendListed(deck, tr, tr.nativeLines["model"]);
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

void rockFluidSection(Translator& tr, DeckText& deck) {
    const Strings& native = tr.nativeLines["rockfluid"];
    deck.from = 0;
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
        const std::string n = std::to_string(number);
        deck.from = tr.originOf("region:" + n);
        deck.push_back("*RPT " + n);
        ValueTable waterOil;
        if (region.waterOil) {
            waterOil = *region.waterOil;
        } else if (region.corey) {
            waterOil = coreyWaterOilTable(*region.corey);
        } else {
            throw Error("saturation region " + std::to_string(number) + ": no water-oil table");
        }
        deck.from = tr.originOf(region.waterOil ? "swt:" + n : "corey:" + n);
        deck.push_back("*SWT");
        for (const std::vector<Value>& row : waterOil) deck.push_back(valuesText(row));
        deck.from = tr.originOf(region.gasOil ? "sgt:" + n : "corey:" + n);
        if (region.gasOil) {
            deck.push_back("*SGT");
            for (const std::vector<Value>& row : *region.gasOil) deck.push_back(valuesText(row));
        } else if (tr.fluidModel == "BLACKOIL" && region.corey) {
            deck.push_back("*SGT");
            for (const std::vector<Value>& row : coreyGasOilTable(*region.corey, connateWater()))
                deck.push_back(valuesText(row));
        }
        appendListed(deck, tr, region.nativeLines);
    }
    deck.from = tr.originOf("three-phase");
    if (!tr.threePhaseModel.empty()) deck.push_back("*KROIL *" + tr.threePhaseModel);
    appendListed(deck, tr, native);
}

void initialSection(Translator& tr, DeckText& deck) {
    const Strings& native = tr.nativeLines["initial"];
    deck.from = 0;
    if (tr.equilibrium || tr.initialTemperature || tr.designerDefaults) {
        deck.push_back("*INITIAL");
    } else if (!native.empty() && !beginsWith(native, "*INITIAL")) {
        deck.push_back("*INITIAL");
    }
    if (tr.equilibrium) {
        const ValueMap& e = *tr.equilibrium;
        deck.from = tr.originOf("equilibrium");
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
    deck.from = tr.originOf("temperature");
    if (tr.initialTemperature) deck.push_back("*TEMPER " + valueText(*tr.initialTemperature));
    appendListed(deck, tr, native);
}

std::optional<std::vector<double>> reportTimes(const Translator& tr, const Strings& nativeRun);

// The shortest interval between two report times of the run (from its start); absent without them.
std::optional<double> shortestReportInterval(const Translator& tr) {
    const std::optional<std::vector<double>> times = reportTimes(tr, tr.nativeLines.at("run"));
    if (!times || times->empty()) return std::nullopt;
    std::vector<double> sorted = *times;
    std::sort(sorted.begin(), sorted.end());
    double previous = 0.0;
    std::optional<double> shortest;
    for (const double t : sorted) {
        if (t > previous && (!shortest || t - previous < *shortest)) shortest = t - previous;
        previous = t;
    }
    return shortest;
}

// The template's step control: the change targets off and the largest step a quarter of the shortest
// report interval at most (a step given as a parameter is left to the match).
void pinTemplateSteps(const Translator& tr, std::vector<std::pair<std::string, std::string>>& settings) {
    settings.emplace_back("NORM", kTemplateStepNorm);
    const std::optional<double> interval = shortestReportInterval(tr);
    if (!interval) return;
    const double cap = *interval / kTemplateStepsPerReport;
    for (auto& [keyword, value] : settings) {
        if (keyword != "DTMAX") continue;
        double given = 0.0;
        if (tryParseFloat(value, given) && given > cap) value = numberText(cap);
        return;
    }
    settings.emplace_back("DTMAX", numberText(cap));
}

void numericalSection(Translator& tr, DeckText& deck) {
    std::vector<std::pair<std::string, std::string>> s = tr.numericalSettings;
    // The statement of each setting (the last one of a keyword given twice); defaults have none.
    std::map<std::string, std::int32_t> settingSources;
    for (std::size_t k = 0; k < s.size(); ++k)
        settingSources[s[k].first] = k < tr.numericalSources.size() ? tr.numericalSources[k] : 0;
    if (tr.designerDefaults) {
        std::map<std::string, std::string> map;
        for (const auto& [keyword, value] : s) map[keyword] = value;
        const std::string dtmax = numberText(kDesignerMaxTimeStepDays);
        const std::string newton = std::to_string(kDesignerNewtonIterations);
        const std::vector<std::array<std::string, 3>> defaults = {
            {"DTMAX", dtmax, "max time step = " + dtmax + " " + timeLabel(tr)},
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
    // The template deck of a history match takes steps that depend on the report times alone: with the
    // change targets of the step control off, a small change of a parameter never adds or moves a step.
    if (tr.templateMode) pinTemplateSteps(tr, s);
    const Strings& native = tr.nativeLines["numerical"];
    deck.from = 0;
    if (!s.empty()) {
        deck.push_back("*NUMERICAL");
        for (const auto& [keyword, value] : s) {
            const auto source = settingSources.find(keyword);
            deck.from = source == settingSources.end() ? 0 : source->second;
            deck.push_back("*" + keyword + " " + value);
        }
    } else if (!native.empty() && !beginsWith(native, "*NUMERICAL")) {
        deck.push_back("*NUMERICAL");
    }
    appendListed(deck, tr, native);
}

void wellBlock(Translator& tr, const WellDef& w, bool geometryGiven, DeckText& deck) {
    if (w.kind.empty() || w.locations.empty())
        throw Error("well " + w.name + ": say what it does (injects/produces) and where (at I,J,K)");
    // *PERF *GEO takes the well geometry given before it; without one the deck would not read.
    const bool geometry = !w.settings.empty() || tr.designerDefaults;
    if (!geometry && !geometryGiven)
        throw Error("well " + w.name +
                    ": its perforations need the well geometry: give 'radius R' (or a native *GEOMETRY line "
                    "before the well)");
    deck.from = tr.originOf("well:" + w.name);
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
                                               numberText(*end) + " " + timeLabel(tr) + ")");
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
            e.source.fail((tr.unitSystem == "lab" ? "the event at " + numberText(e.day) + " " + timeLabel(tr)
                                                  : "day " + numberText(e.day)) +
                          " is after the end of the run (" + numberText(*end) + " " + timeLabel(tr) + ")");
    return times;
}

void runSection(Translator& tr, DeckText& deck) {
    const Strings& r = tr.nativeLines["run"];
    if (tr.designerDefaults) {
        if (!tr.startDate) tr.startDate = std::array<std::int32_t, 3>{2025, 1, 1};
        if (!tr.firstStep) {
            tr.firstStep = Value{0.1, {}};
            tr.noteDefault("first step after changes",
                           "0.1 " + (tr.unitSystem == "lab" ? timeLabel(tr) : "day"));
        }
    }
    std::optional<std::vector<double>> times = reportTimes(tr, r);
    bool stop = tr.designerDefaults;
    deck.from = 0;
    if (tr.startDate || tr.firstStep || !tr.wellItems.empty() || times || !tr.events.empty()) {
        deck.push_back("*RUN");
        stop = true;
    } else if (!r.empty() && !beginsWith(r, "*RUN")) {
        deck.push_back("*RUN");
    }
    deck.from = tr.originOf("start");
    if (tr.startDate)
        deck.push_back("*DATE " + std::to_string((*tr.startDate)[0]) + " " +
                       std::to_string((*tr.startDate)[1]) + " " + std::to_string((*tr.startDate)[2]));
    deck.from = tr.originOf("first step");
    if (tr.firstStep) deck.push_back("*DTWELL " + valueText(*tr.firstStep));
    bool geometryGiven = false;
    const std::vector<std::int32_t> itemSources = tr.sourcesOf(&tr.wellItems, tr.wellItems.size());
    for (std::size_t k = 0; k < tr.wellItems.size(); ++k) {
        const SectionItem& item = tr.wellItems[k];
        if (item.native) {
            deck.from = itemSources[k];
            deck.push_back(item.text);
            geometryGiven = geometryGiven || firstWordIs({item.text}, "*GEOMETRY");
        } else {
            wellBlock(tr, tr.wells.at(item.text), geometryGiven, deck);
        }
    }
    std::set<double> all;
    if (times) all.insert(times->begin(), times->end());
    for (const Event& e : tr.events) all.insert(e.day);
    // A report time's statement: the event on that day, else the report times or the run length.
    const std::optional<SourceLine>& reportLine = tr.reportTimesLine   ? tr.reportTimesLine
                                                  : tr.reportEveryLine ? tr.reportEveryLine
                                                                       : tr.runLine;
    for (const double time : all) {
        deck.from = reportLine ? reportLine->number : 0;
        for (const Event& e : tr.events)
            if (e.day == time) {
                deck.from = e.source.number;
                break;
            }
        deck.push_back("*TIME " + numberText(time));
        for (const Event& e : tr.events)
            if (e.day == time) {
                deck.from = e.source.number;
                append(deck, e.lines);
            }
    }
    appendListed(deck, tr, r);
    bool nativeStop = false;
    for (const std::string& line : r) nativeStop = nativeStop || upper(strip(line)) == "*STOP";
    deck.from = 0;
    if (stop && !nativeStop) deck.push_back("*STOP");
}

}  // namespace

std::string renderDeck(Translator& tr, std::vector<std::int32_t>* lineSources) {
    DeckText deck;
    deck.from = tr.originOf("title");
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
        deck.from = tr.originOf("units");
        deck.push_back("*INUNIT *" + upper(tr.unitSystem));
    }
    appendListed(deck, tr, tr.nativeLines["io"]);
    gridSection(tr, deck);
    modelSection(tr, deck);
    rockFluidSection(tr, deck);
    const Strings& geomech = tr.nativeLines["geomech"];
    if (!geomech.empty()) {
        deck.from = 0;
        if (!beginsWith(geomech, "*GEOMECH")) deck.push_back("*GEOMECH");
        appendListed(deck, tr, geomech);
    }
    initialSection(tr, deck);
    numericalSection(tr, deck);
    runSection(tr, deck);
    if (lineSources != nullptr) {
        // A written line that holds line breaks is several deck lines, all from its statement.
        lineSources->clear();
        for (std::size_t k = 0; k < deck.lines.size(); ++k)
            lineSources->insert(
                lineSources->end(),
                1 + static_cast<std::size_t>(std::count(deck.lines[k].begin(), deck.lines[k].end(), '\n')),
                deck.sources[k]);
    }
    return join(deck.lines, "\n") + "\n";
}

}  // namespace zan::zanl
