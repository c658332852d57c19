// Wellbore model, heaters, VFP tables and the schedule import keyword of the *RUN section:
// *PHWELLBORE, the heater arrays (*HEATR, *UHTR, *TMPSET, *UHTRAREA...), *AUTOHEATER / *AUTOCOOLER,
// *VFPTABLES and *WELLVFP.
#include <cstdint>
#include <exception>
#include <stdexcept>
#include <string>
#include <vector>

#include "core/number_text.hpp"
#include "core/units.hpp"
#include "core/vfp_table.hpp"
#include "core/well_spec.hpp"
#include "deck/deck_paths.hpp"
#include "deck/reader.hpp"
#include "deck/run_control_keywords.hpp"
#include "deck/run_wells.hpp"
#include "geo/schedule_model.hpp"

namespace zan::deckread {

namespace {

// The *PHWELLBORE values as read, before they are given to the injectors.
struct WellboreInput {
    double tubingInner = 0.0, tubingOuter = -1.0, insulation = -1.0, casingInner = -1.0, casingOuter = -1.0,
           hole = -1.0;
    double depth = 0.0, length = 0.0, casingLength = -1.0, insulationLength = 0.0;
    double emTubing = 0.8, emInsulation = 0.9, emCasing = 0.8, emFormation = 0.94;
    double kTubing = 43.26, kInsulation = 0.09, kCasing = 43.26, kCement = 0.35, kFormation = 1.7315;
    double heatCapacity = 2347000.0, gradient = 0.0, surfaceTemperature = 0.0, roughness = 0.0001;
    std::int32_t divisions = 0;
};

// Reads the value of one parameter keyword; false when the keyword is not one of them.
bool readWellboreParameter(Reader& r, const std::string& word, WellboreInput& in) {
    const UnitSystem& u = r.units;
    const double conductivity = thermalConductivityFactor(u);
    struct Slot {
        const char* name;
        double* target;
    };
    const Slot lengths[] = {{"RTUBIN", &in.tubingInner},
                            {"RTUBOUT", &in.tubingOuter},
                            {"RINSUL", &in.insulation},
                            {"RCASIN", &in.casingInner},
                            {"RCASOUT", &in.casingOuter},
                            {"RHOLE", &in.hole},
                            {"DEPTH", &in.depth},
                            {"WLENGTH", &in.length},
                            {"CASLENGTH", &in.casingLength},
                            {"INSLENGTH", &in.insulationLength}};
    const Slot plain[] = {{"EMTUB", &in.emTubing},
                          {"EMINS", &in.emInsulation},
                          {"EMCAS", &in.emCasing},
                          {"EMFORM", &in.emFormation},
                          {"RELROUGH", &in.roughness}};
    const Slot conductivities[] = {{"CONDTUB", &in.kTubing},
                                   {"CONDINS", &in.kInsulation},
                                   {"CONDCAS", &in.kCasing},
                                   {"CONDCEM", &in.kCement},
                                   {"CONDFORM", &in.kFormation}};
    const auto set = [](auto& target, auto value) {
        target = value;
        return true;
    };
    for (const Slot& s : lengths)
        if (word == s.name) return set(*s.target, r.readNumber() * u.length);
    for (const Slot& s : plain)
        if (word == s.name) return set(*s.target, r.readNumber());
    for (const Slot& s : conductivities)
        if (word == s.name) return set(*s.target, r.readNumber() * conductivity);
    if (word == "NUMBER-OF-DIVISIONS") return set(in.divisions, r.readInt());
    if (word == "HCAPFORM") return set(in.heatCapacity, r.readNumber() * heatCapacityFactor(u));
    if (word == "GEOGRAD") return set(in.gradient, r.readNumber() * temperatureGradientFactor(u));
    if (word == "SURFACE_TEMP") return set(in.surfaceTemperature, u.temperatureToKelvin(r.readNumber()));
    if (word == "KICKOFF_DEPTH") {
        if (r.readNumber() * u.length > 0.0)
            r.fail("*PHWELLBORE *KICKOFF_DEPTH > 0 (deviated wellbore) is not supported yet");
        return true;
    }
    if (word == "PUMP_DEPTH" || word == "PUMP-POWER" || word == "PUMP-MAX-PRESSURE-INCREASE" ||
        word == "GL-PORT")
        r.fail("*PHWELLBORE *" + word + " (pump / gas lift) is not supported yet");
    return false;
}

// *PHWELLBORE *SAMODEL [*DUKLER-BANKOFF | *REGIME] parameters: the wellbore model of the injectors.
void readPhWellbore(Reader& r, const std::string& keyword) {
    if (r.peekIs("TABLE")) r.fail("*PHWELLBORE *TABLE is not supported (use *SAMODEL)");
    if (!r.peekIs("SAMODEL")) r.fail("*PHWELLBORE expects *SAMODEL");
    ++r.cursor;
    if (r.peekIs("DUKLER-BANKOFF")) {
        ++r.cursor;
        r.warn("*PHWELLBORE *DUKLER-BANKOFF: homogeneous two-phase friction used");
    } else if (r.peekIs("REGIME")) {
        ++r.cursor;
        r.warn("*PHWELLBORE *REGIME: homogeneous two-phase friction used instead of the Xiao et al. regimes");
    }
    WellboreInput in;
    in.surfaceTemperature = r.runControls.surfaceTemperature;
    while (r.atKeyword()) {
        const std::string word = keywordOf(r.tokens[r.cursor]);
        ++r.cursor;
        if (!readWellboreParameter(r, word, in)) {
            --r.cursor;  // the next keyword of the section
            break;
        }
    }
    if (!(in.tubingInner > 0.0 && in.depth > 0.0))
        r.fail("*PHWELLBORE *SAMODEL needs *RTUBIN and *DEPTH > 0");
    if (!(in.length > 0.0)) in.length = in.depth;
    if (in.length < in.depth) r.fail("*PHWELLBORE: *WLENGTH must not be smaller than *DEPTH");

    const double outer = in.tubingOuter > 0.0 ? in.tubingOuter : in.tubingInner;
    const auto orOuter = [outer](double v) { return v > 0.0 ? v : outer; };
    for (WellSpec* well : requireCurrentWells(r, keyword)) {
        if (!well->injector) {
            for (const WellConstraint& c : well->constraints)
                if (c.kind == WellControlType::Thp)
                    r.fail("*PHWELLBORE for producer " + quotedExcerpt(well->name) +
                           " with a well-head pressure constraint is not supported yet");
            r.warn("*PHWELLBORE for producer " + quotedExcerpt(well->name) +
                   ": the producing wellbore model affects only well-head quantities - not modelled");
            continue;
        }
        WellboreSpec& w = well->wellbore;
        w.enabled = true;
        w.depth = in.depth;
        w.length = in.length;
        w.tubingInnerRadius = in.tubingInner;
        w.tubingOuterRadius = outer;
        w.insulationRadius = orOuter(in.insulation);
        w.casingInnerRadius = orOuter(in.casingInner);
        w.casingOuterRadius = orOuter(in.casingOuter);
        w.holeRadius = orOuter(in.hole);
        w.tubingEmissivity = in.emTubing;
        w.insulationEmissivity = in.emInsulation;
        w.casingEmissivity = in.emCasing;
        w.formationEmissivity = in.emFormation;
        w.tubingConductivity = in.kTubing;
        w.insulationConductivity = in.kInsulation;
        w.casingConductivity = in.kCasing;
        w.cementConductivity = in.kCement;
        w.formationConductivity = in.kFormation;
        w.formationHeatCapacity = in.heatCapacity;
        w.geothermalGradient = in.gradient;
        w.surfaceTemperature = in.surfaceTemperature;
        w.relativeRoughness = in.roughness;
        w.insulationLength = in.insulationLength;
        w.casingLength = in.casingLength;
        w.divisions = in.divisions;
    }
}

// *HEATR, *UHTR, *TMPSET, *UHTRAREAxx: a per-block array in deck units. The earlier array of the
// keyword is lent to the cell-array reader so that *IJK and *MOD edit it.
void readHeaterArray(Reader& r, const std::string& keyword) {
    const auto earlier = r.runScratch.heaterArrays.find(keyword);
    if (earlier != r.runScratch.heaterArrays.end()) r.cellArrays[keyword] = earlier->second;
    std::vector<double> values = r.readArray(keyword, 1.0, "");
    r.cellArrays.erase(keyword);
    r.runScratch.heaterArrays[keyword] = std::move(values);
}

// *AUTOHEATER / *AUTOCOOLER *ON|*OFF, then block ranges i j k.
void readAutoHeater(Reader& r, const std::string& keyword) {
    std::uint8_t flag = 0;
    if (r.peekIs("ON")) {
        flag = 1;
    } else if (!r.peekIs("OFF")) {
        r.fail("*" + keyword + " expects *ON or *OFF followed by a block range");
    }
    ++r.cursor;
    const GridSpec& grid = r.caseSpec.grid;
    std::vector<std::uint8_t>& flags =
        keyword == "AUTOHEATER" ? r.runScratch.autoHeater : r.runScratch.autoCooler;
    const auto cells = static_cast<std::size_t>(grid.ni) * static_cast<std::size_t>(grid.nj) *
                       static_cast<std::size_t>(grid.nk);
    if (flags.empty()) flags.assign(cells, 0);
    while (!r.atEnd() && !r.atKeyword() && !r.tokens[r.cursor].quoted) {
        std::int32_t i1 = 0, i2 = 0, j1 = 0, j2 = 0, k1 = 0, k2 = 0;
        r.readIndexRange(i1, i2, grid.ni);
        r.readIndexRange(j1, j2, grid.nj);
        r.readIndexRange(k1, k2, grid.nk);
        for (std::int32_t k = k1; k <= k2; ++k)
            for (std::int32_t j = j1; j <= j2; ++j)
                for (std::int32_t i = i1; i <= i2; ++i) {
                    const std::size_t n =
                        static_cast<std::size_t>(i - 1) +
                        static_cast<std::size_t>(grid.ni) *
                            (static_cast<std::size_t>(j - 1) +
                             static_cast<std::size_t>(grid.nj) * static_cast<std::size_t>(k - 1));
                    flags[n] = flag;
                }
    }
}

// *VFPTABLES 'file' [*FIELD | *METRIC | *LAB]
void readVfpTables(Reader& r, const std::string&) {
    const Token file = r.next();
    std::string unitName = r.units.kind == UnitSystem::Field ? "FIELD"
                           : r.units.kind == UnitSystem::Lab ? "LAB"
                                                             : "METRIC";
    if (onLine(r, file.line) && r.atKeyword()) {
        unitName = keywordOf(r.tokens[r.cursor]);
        if (unitName != "FIELD" && unitName != "METRIC" && unitName != "LAB")
            r.fail("*VFPTABLES: unit system must be *FIELD, *METRIC or *LAB");
        ++r.cursor;
    }
    const VfpTableLoader load = r.runControls.vfpLoader ? r.runControls.vfpLoader : &geo::readVfpTables;
    std::vector<VfpTable> tables;
    try {
        tables = load(resolvePath(r, file), unitName);
    } catch (const std::exception& e) {
        r.fail(std::string("*VFPTABLES: ") + e.what());
    }
    for (VfpTable& t : tables) storeVfpTable(r.caseSpec.vfpTables, std::move(t));
}

// *WELLVFP 'w1' ... | number, table [lift]
void readWellVfp(Reader& r, const std::string&) {
    std::vector<std::string> names;
    if (!r.atEnd() && r.tokens[r.cursor].quoted) {
        names = readWellNames(r, true);
    } else {
        const std::int32_t number = r.readInt();
        const auto it = r.runScratch.wellNumbers.find(number);
        if (it == r.runScratch.wellNumbers.end()) {
            --r.cursor;
            r.fail("*WELLVFP: unknown well number " + std::to_string(number));
        }
        names.push_back(it->second);
    }
    const std::int32_t table = r.readInt();
    double lift = 0.0;
    if (onLine(r, previousTokenLine(r)) && r.atNumber()) lift = r.readNumber();
    double factor = 1.0;
    const UnitSystem& u = r.units;
    for (const VfpTable& t : r.caseSpec.vfpTables) {
        if (t.injector || t.tableNumber != table) continue;
        if (t.liftType == "GRAT")
            factor = u.gasVolume / u.time;
        else if (t.liftType == "IGLR" || t.liftType == "TGLR")
            factor = u.gasVolume / u.liquidVolume;
    }
    for (const std::string& name : names) {
        WellSpec& well = findWell(r, name);
        well.vfpTable = table;
        well.vfpLift = lift * factor;
    }
}

}  // namespace

void addWellboreKeywords(KeywordTable& table) {
    table.emplace("PHWELLBORE", readPhWellbore);
    for (const char* name : {"HEATR", "UHTR", "TMPSET", "UHTRAREAI-", "UHTRAREAI+", "UHTRAREAJ-",
                             "UHTRAREAJ+", "UHTRAREAK-", "UHTRAREAK+"})
        table.emplace(name, readHeaterArray);
    table.emplace("AUTOHEATER", readAutoHeater);
    table.emplace("AUTOCOOLER", readAutoHeater);
    table.emplace("VFPTABLES", readVfpTables);
    table.emplace("WELLVFP", readWellVfp);
}

}  // namespace zan::deckread
