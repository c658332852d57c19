// The RUNSPEC, PROPS, GRID / EDIT and REGIONS readers of the ECLIPSE translator: they keep what
// the writer needs, as written in deck units, and give every keyword its report status.
#include <algorithm>
#include <cmath>
#include <limits>
#include <map>
#include <stdexcept>
#include <string_view>
#include <unordered_set>

#include "core/number_text.hpp"
#include "core/unit_factors.hpp"
#include "geo/data_deck_reader.hpp"
#include "geo/ecl_keywords.hpp"
#include "translate/ecl_context.hpp"

namespace zan::deckimport::ecl {

namespace {

using Names = std::unordered_set<std::string_view>;

bool in(const Names& names, const std::string& k) {
    return names.count(k) != 0;
}

int toInt(double v) {
    if (!(std::fabs(v) < 2147483648.0)) throw std::runtime_error("number out of range: " + formatNumber(v));
    return static_cast<int>(v);
}

// A whole number of a RUNSPEC record, located on failure.
int recordInt(const EclipseContext& ctx, const Record& r, std::size_t index, int fallback) {
    try {
        return toInt(itemNumber(r, index, fallback));
    } catch (const std::runtime_error& e) {
        ctx.fail(e.what());
    }
}

// The title is the next line as free text (an apostrophe in it is text), up to a "/" or a
// comment, blanks collapsed; a title wholly in quotes loses them.
std::string readTitle(EclipseContext& ctx) {
    // The scan took the TITLE token itself, so nothing is pending and the input stands on its line.
    ctx.input.readLine();  // the rest of the TITLE line
    const std::optional<std::string> line = ctx.input.readLine();
    if (!line) return {};
    std::string text = *line;
    for (const std::string_view cut : {std::string_view("/"), std::string_view("--")})
        if (const std::size_t at = text.find(cut); at != std::string::npos) text.erase(at);
    std::string title;
    std::size_t at = 0;
    while (at < text.size()) {
        while (at < text.size() && (text[at] == ' ' || text[at] == '\t' || text[at] == '\r')) ++at;
        const std::size_t begin = at;
        while (at < text.size() && text[at] != ' ' && text[at] != '\t' && text[at] != '\r') ++at;
        if (at > begin) title += (title.empty() ? "" : " ") + text.substr(begin, at - begin);
    }
    if (title.size() >= 2 && (title.front() == '\'' || title.front() == '"') && title.back() == title.front())
        title = title.substr(1, title.size() - 2);
    return title;
}

}  // namespace

namespace {

// The report note of RUNSPEC keyword `k` from the keyword table.
std::string runspecNote(const std::string& k) {
    return std::string(geo::findEclKeyword(k, geo::kEclRunspec)->note);
}

void phaseKeyword(EclipseContext& c, const std::string& k) {
    (k == "OIL"        ? c.hasOil
     : k == "WATER"    ? c.hasWater
     : k == "GAS"      ? c.hasGas
     : k == "DISGAS"   ? c.disgas
     : k == "VAPOIL"   ? c.vapoil
     : k == "CO2STORE" ? c.co2Store
     : k == "DISGASW"  ? c.disgasw
                       : c.vapwat) = true;
    c.addEntry("RUNSPEC", k, "translated", runspecNote(k));
}

void unitKeyword(EclipseContext& c, const std::string& k) {
    c.unitSystem = k;
    if (k == "LAB" || k == "PVT-M")
        c.refuse("RUNSPEC", k, runspecNote(k), "write the deck in FIELD or METRIC units");
    else
        c.addEntry("RUNSPEC", k, "translated", runspecNote(k));
}

}  // namespace

const std::map<std::string, RunspecHandler, std::less<>>& runspecHandlers() {
    using C = EclipseContext;
    static const std::map<std::string, RunspecHandler, std::less<>> handlers = {
        {"OIL", phaseKeyword},
        {"WATER", phaseKeyword},
        {"GAS", phaseKeyword},
        {"DISGAS", phaseKeyword},
        {"VAPOIL", phaseKeyword},
        {"CO2STORE", phaseKeyword},
        {"DISGASW", phaseKeyword},
        {"VAPWAT", phaseKeyword},
        {"FIELD", unitKeyword},
        {"METRIC", unitKeyword},
        {"LAB", unitKeyword},
        {"PVT-M", unitKeyword},
        {"THERMAL",
         [](C& c, const std::string& k) {
             c.thermal = true;
             c.addEntry("RUNSPEC", k, "unsupported", runspecNote(k));
         }},
        {"COMPS",
         [](C& c, const std::string& k) {
             c.componentCount = recordInt(c, readRecord(c), 0, 0);
             c.addEntry("RUNSPEC", k, "translated",
                        "*NC " + std::to_string(c.componentCount) + " (compositional, *MODEL *PR / *SRK)");
         }},
        {"DIMENS",
         [](C& c, const std::string& k) {
             const Record r = readRecord(c);
             c.nx = recordInt(c, r, 0, 0);
             c.ny = recordInt(c, r, 1, 0);
             c.nz = recordInt(c, r, 2, 0);
             c.addEntry("RUNSPEC", k, "translated", runspecNote(k));
         }},
        {"SATOPTS",
         [](C& c, const std::string& k) {
             for (const RecordItem& it : readRecord(c)) {
                 const std::string word = geo::upper(it.text);
                 if (word == "HYSTER")
                     c.hysteresis = true;
                 else
                     c.addEntry("RUNSPEC", "SATOPTS " + word, "unsupported",
                                "directional / irreversible saturation tables not supported");
             }
             if (c.hysteresis) c.addEntry("RUNSPEC", "SATOPTS HYSTER", "translated", runspecNote(k));
         }},
        {"ENDSCALE",
         [](C& c, const std::string& k) {
             const Record r = readRecord(c);
             c.endPointScaling = true;
             const std::string first = r.empty() ? "NODIR" : geo::upper(r[0].text);
             const std::string second = r.size() < 2 ? "REVERS" : geo::upper(r[1].text);
             if (first == "NODIR" && second == "REVERS")
                 c.addEntry("RUNSPEC", k, "translated", runspecNote(k));
             else
                 c.addEntry("RUNSPEC", k, "unsupported",
                            "directional / irreversible end-point scaling not supported");
         }},
        {"TITLE",
         [](C& c, const std::string& k) {
             c.title = readTitle(c);
             c.addEntry("RUNSPEC", k, "translated", runspecNote(k));
         }},
        {"START",
         [](C& c, const std::string& k) {
             const Record r = readRecord(c);
             c.startDay = recordInt(c, r, 0, 1);
             const std::string month = r.size() < 2 ? "JAN" : geo::upper(r[1].text);
             c.startMonth = month.size() == 3 ? geo::monthNumber(month) : 0;
             if (c.startMonth == 0) c.fail("START: unknown month " + quotedExcerpt(month));
             c.startYear = recordInt(c, r, 2, 1983);
             c.addEntry("RUNSPEC", k, "translated", runspecNote(k));
         }},
        {"TABDIMS",
         [](C& c, const std::string& k) {
             const Record r = readRecord(c);
             c.ntsfun = recordInt(c, r, 0, 1);
             c.ntpvt = recordInt(c, r, 1, 1);
             c.addEntry("RUNSPEC", k, "translated",
                        "NTSFUN " + std::to_string(c.ntsfun) + ", NTPVT " + std::to_string(c.ntpvt));
         }},
        {"EQLDIMS",
         [](C& c, const std::string& k) {
             c.ntequl = recordInt(c, readRecord(c), 0, 1);
             c.addEntry("RUNSPEC", k, "translated", "NTEQUL " + std::to_string(c.ntequl));
         }},
    };
    return handlers;
}

void EclipseContext::runspecKeyword(const std::string& k) {
    const geo::EclKeywordRow* row = geo::findEclKeyword(k, geo::kEclRunspec);
    if (const auto it = runspecHandlers().find(k); row != nullptr && it != runspecHandlers().end()) {
        it->second(*this, k);
    } else if (row != nullptr) {
        // Dimensions, file options and what is refused, as the table says.
        if (row->shape == geo::EclShape::OneRecord) readRecord(*this);
        if (row->status == geo::EclStatus::Refused)
            refuse("RUNSPEC", k, std::string(row->note));
        else
            addEntry("RUNSPEC", k, std::string(geo::eclStatusWord(row->status)), std::string(row->note));
    } else {
        if (!atKeyword()) readRecord(*this);
        refuse("RUNSPEC", k, "the RUNSPEC option " + k);
    }
}

namespace {

// ECLIPSE fills a defaulted value of a saturation table linearly in the saturation between the
// nearest rows that give one; a defaulted saturation, or a value with no such row on both sides,
// has no value to write.
void interpolateDefaults(const EclipseContext& ctx, const std::string& k, Tables& tables) {
    const std::size_t width = k == "SWOF" || k == "SGOF" || k == "SLGOF" ? 4 : k == "SOF2" ? 2 : 3;
    for (std::size_t t = 0; t < tables.size(); ++t) {
        Table& rows = tables[t];
        const std::size_t n = rows.size() / width;
        const auto at = [&](std::size_t r, std::size_t c) -> double& { return rows[r * width + c]; };
        const auto where = [&](std::size_t r) {
            return k + " table " + std::to_string(t + 1) + " row " + std::to_string(r + 1);
        };
        for (std::size_t r = 0; r < n; ++r)
            if (std::isnan(at(r, 0))) ctx.fail(where(r) + ": the saturation is defaulted");
        for (std::size_t c = 1; c < width; ++c)
            for (std::size_t r = 0; r < n; ++r) {
                if (!std::isnan(at(r, c))) continue;
                std::size_t below = r, above = r;
                while (below > 0 && std::isnan(at(below, c))) --below;
                while (above + 1 < n && std::isnan(at(above, c))) ++above;
                if (std::isnan(at(below, c)) || std::isnan(at(above, c)))
                    ctx.fail(where(r) + ": defaulted item " + std::to_string(c + 1) +
                             " has no given value above and below it to interpolate from");
                const double x0 = at(below, 0), x1 = at(above, 0);
                const double w = x1 != x0 ? (at(r, 0) - x0) / (x1 - x0) : 0.0;
                at(r, c) = at(below, c) + w * (at(above, c) - at(below, c));
            }
    }
}

// The ECLIPSE defaults of PVTW, DENSITY and ROCK items in the deck's units (the PVTW reference
// pressure has none), so that a defaulted item is written as the value the peer uses.
void applyPropsDefaults(const EclipseContext& ctx, const std::string& k, Tables& tables) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const bool field = ctx.unitSystem == "FIELD";
    const double psiPerBar = zan::kPascalsPerBar / zan::kPascalsPerPsi,
                 lbft3PerKgm3 = 1.0 / zan::kKilogramsPerCubicMetrePerPoundPerCubicFoot;
    if (k == "PVTW")
        applyItemDefaults(ctx, k, tables,
                          {{nan, "the reference pressure"},
                           {1.0, ""},
                           {field ? 4e-5 / psiPerBar : 4e-5, ""},
                           {0.5, ""},
                           {0.0, ""}});
    else if (k == "DENSITY")
        applyItemDefaults(ctx, k, tables,
                          {{field ? 600 * lbft3PerKgm3 : 600, ""},
                           {field ? 999.014 * lbft3PerKgm3 : 999.014, ""},
                           {field ? lbft3PerKgm3 : 1, ""}});
    else if (k == "ROCK")
        applyItemDefaults(ctx, k, tables, {{field ? 1.0132 * psiPerBar : 1.0132, ""}, {0.0, ""}});
}

// ROCKOPTS items that restate zansim's rock are accepted, and the keyword then changes nothing:
// overburden by pressure (item 1 PRESSURE), the reference pressure of ROCK (item 2 NOSTORE), ROCK
// tables by PVTNUM region (item 3; SATNUM or ROCKNUM name the same table when there is one) and no
// compaction hysteresis (item 4 DEFLATION, the state of a rock without it). Any other item is
// refused at the keyword's line.
void rockOptions(EclipseContext& ctx) {
    const Record r = readRecord(ctx);
    const auto word = [&](std::size_t i) {
        return i < r.size() && !r[i].defaulted ? geo::upper(r[i].text) : std::string();
    };
    const bool oneTable = ctx.ntpvt == 1;
    struct Item {
        std::vector<std::string> restating;
        const char* what;
        const char* remedy;
    };
    const std::vector<Item> items = {
        {{"PRESSURE"}, "overburden pressure as effective stress", "default item 1 (PRESSURE)"},
        {{"NOSTORE"},
         "initial pressures as the rock reference pressures",
         "default item 2 (NOSTORE) to take the reference pressure from ROCK"},
        {oneTable && ctx.ntsfun == 1 ? std::vector<std::string>{"PVTNUM", "SATNUM", "ROCKNUM"}
         : oneTable                  ? std::vector<std::string>{"PVTNUM", "ROCKNUM"}
                                     : std::vector<std::string>{"PVTNUM"},
         "ROCK tables by another region array than PVTNUM",
         "number the ROCK tables by PVTNUM region (item 3 PVTNUM)"},
        {{"DEFLATION", "NOHYST"},
         "rock compaction hysteresis",
         "default item 4: zansim's rock has no compaction hysteresis"},
    };
    bool refused = false;
    for (std::size_t i = 0; i < items.size(); ++i) {
        const std::string w = word(i);
        const std::vector<std::string>& ok = items[i].restating;
        if (w.empty() || std::find(ok.begin(), ok.end(), w) != ok.end()) continue;
        ctx.refuse(
            "PROPS", "ROCKOPTS",
            "ROCKOPTS item " + std::to_string(i + 1) + " " + quotedExcerpt(w) + " (" + items[i].what + ")",
            items[i].remedy);
        refused = true;
    }
    if (!refused)
        ctx.addEntry("PROPS", "ROCKOPTS", "ignored",
                     "restates zansim's rock: ROCK by PVTNUM region, reference pressure from ROCK, no "
                     "overburden, no compaction hysteresis");
}

}  // namespace

void propsKeyword(EclipseContext& ctx, const std::string& k) {
    const auto add = [&](const std::string& status, const std::string& note) {
        ctx.addEntry("PROPS", k, status, note);
    };
    static const std::string familyTwo =
        "family II tables combined into *SWT / *SGT on the union of the breakpoints (exact for linear "
        "interpolation)";
    struct RegionKeyword {
        Tables EclipseContext::*member;
        bool saturation;
        const char* status;
        std::string note;
    };
    static const std::map<std::string, RegionKeyword> regionKeywords = {
        {"PVDG", {&EclipseContext::pvdg, false, "translated", "*PVDG (Bg -> gas expansion Eg)"}},
        {"PVDO", {&EclipseContext::pvdo, false, "translated", "*PVT dead oil"}},
        {"PVCDO",
         {&EclipseContext::pvcdo, false, "translated",
          "*PVT dead oil tabulated from the ECLIPSE PVCDO formulas"}},
        {"PVTW", {&EclipseContext::pvtw, false, "translated", "*REFPW *BWI *CW *VWI *CVW"}},
        {"DENSITY", {&EclipseContext::density, false, "translated", "*DENSITY"}},
        {"GRAVITY",
         {&EclipseContext::gravity, false, "approximated",
          "*DENSITY from API / specific gravities (water 999.014 kg/m3 = 62.367 lb/ft3, air 1.2232 kg/m3 = "
          "0.076362 lb/ft3, A-221)"}},
        {"ROCK",
         {&EclipseContext::rock, false, "translated",
          "*PRPOR *CPOR *PORMODEL *QUADRATIC (ECLIPSE ROCK, A-021)"}},
        {"SWOF", {&EclipseContext::swof, true, "translated", "*SWT"}},
        {"SGOF", {&EclipseContext::sgof, true, "translated", "*SGT"}},
        {"SLGOF", {&EclipseContext::slgof, true, "translated", "*SLT"}},
        {"SWFN", {&EclipseContext::swfn, true, "translated", familyTwo}},
        {"SGFN", {&EclipseContext::sgfn, true, "translated", familyTwo}},
        {"SOF3", {&EclipseContext::sof3, true, "translated", familyTwo}},
        {"SOF2", {&EclipseContext::sof2, true, "translated", familyTwo}},
    };
    static const std::map<std::string, std::pair<std::vector<double> EclipseContext::*, const char*>>
        records = {
            {"STCOND", {&EclipseContext::surfaceConditions, "*TSURF *PSURF"}},
            {"RTEMP", {&EclipseContext::reservoirTemperature, "reservoir temperature"}},
            {"SALINITY", {&EclipseContext::salinity, "*SALINITY (mol/kg)"}},
            {"ACTCO2S", {&EclipseContext::actco2s, "*ACTCO2S"}},
        };
    static const Names componentKeywords = {"ACF", "MW",      "SSHIFT", "ZCRIT",
                                            "BIC", "LBCCOEF", "OMEGAA", "OMEGAB"};

    if (k == "PVTO" || k == "PVTG") {
        std::vector<Tables>& member = k == "PVTO" ? ctx.pvtoTables : ctx.pvtgTables;
        for (int t = 0; t < ctx.ntpvt; ++t) {
            Tables rows;
            for (Table row = readNumbers(ctx, k); !row.empty(); row = readNumbers(ctx, k))
                rows.push_back(std::move(row));
            if (rows.empty()) {
                if (member.empty()) ctx.fail(k + " table 1 is empty");
                rows = member.back();
            }
            member.push_back(std::move(rows));
        }
        if (k == "PVTO")
            add("translated", ctx.unitSystem == "FIELD" ? "*PVTO (Rs Mscf/stb -> scf/stb)" : "*PVTO");
        else
            add("translated", "*PVTG (same units: Rv STB/Mscf, Bg rb/Mscf in FIELD)");
    } else if (const auto rk = regionKeywords.find(k); rk != regionKeywords.end()) {
        ctx.*(rk->second.member) = readTables(ctx, rk->second.saturation ? ctx.ntsfun : ctx.ntpvt, k);
        if (rk->second.saturation) interpolateDefaults(ctx, k, ctx.*(rk->second.member));
        applyPropsDefaults(ctx, k, ctx.*(rk->second.member));
        add(rk->second.status, rk->second.note);
    } else if (const auto rec = records.find(k); rec != records.end()) {
        ctx.*(rec->second.first) = readNumbers(ctx);
        add("translated", rec->second.second);
    } else if (k == "TCRIT" || k == "PCRIT" || k == "VCRIT") {
        ctx.componentData[k] = readNumbers(ctx);
        add("translated", "*" + k + " (converted to the EOS units K, atm, m3/kmol)");
    } else if (in(componentKeywords, k)) {
        ctx.componentData[k] = readNumbers(ctx);
        add("translated", "component data");
    } else if (k == "CNAMES") {
        for (const RecordItem& it : readRecord(ctx)) ctx.componentNames.push_back(it.text);
        add("translated", "*COMPNAME");
    } else if (k == "EOS") {
        const Record r = readRecord(ctx);
        ctx.eosName = r.empty() ? "PR" : geo::upper(r[0].text);
        if (ctx.eosName == "PR" || ctx.eosName == "SRK" || ctx.eosName == "PR78")
            add("translated", "*MODEL *" + ctx.eosName);
        else
            add("unsupported", "equation of state " + ctx.eosName);
    } else if (k == "EHYSTR") {
        const Record r = readRecord(ctx);
        for (std::size_t i = 0; i < r.size(); ++i) {
            double v = std::numeric_limits<double>::quiet_NaN();
            if (i >= 4 && i < 8) {
                if (ctx.ehystrWords.size() < 4) ctx.ehystrWords.resize(4);
                ctx.ehystrWords[i - 4] = r[i].defaulted ? std::string() : geo::upper(r[i].text);
            } else if (!r[i].defaulted && !parseNumber(r[i].text, v)) {
                v = std::numeric_limits<double>::quiet_NaN();
            }
            ctx.ehystrValues.push_back(v);
        }
        add("translated", "*HYSTERESIS options");
    } else if (k == "NOHYKR" || k == "NOHYPC") {
        (k == "NOHYKR" ? ctx.noHysteresisKr : ctx.noHysteresisPc) = true;
        add("translated", "*HYSTERESIS *KR/*PC *NONE");
    } else if (k == "JFUNC") {
        ctx.jfuncItems.clear();
        for (const RecordItem& it : readRecord(ctx)) ctx.jfuncItems.push_back(geo::upper(it.text));
        add("translated", "*JFUNC (Leverett J-function)");
    } else if (k == "SCALECRS") {
        const Record r = readRecord(ctx);
        const std::string word = r.empty() ? "NO" : geo::upper(r[0].text);
        if (word == "YES" || word == "Y")
            add("unsupported", "three-point end-point scaling not supported (two-point only)");
        else
            add("translated", "two-point scaling (default)");
    } else if (isEditOperation(k)) {
        // In PROPS the geology import edits the end-point arrays only.
        bool applied = false;
        for (const std::string& array : readEditTargets(ctx, k)) {
            if (geo::isEndPointArray(array))
                applied = true;
            else
                ctx.addEntry("PROPS", k + " " + array, "unsupported",
                             ctx.keywordAt + ": " + k + " " + reportWord(array) +
                                 " is not supported yet in PROPS (only the end-point arrays are edited "
                                 "there); move the edit to the GRID section");
        }
        if (applied) add("translated", "end-point arrays edited by *GRID *IMPORT");
    } else if (geo::isEndPointArray(k)) {
        ctx.skipKeywordData();
        add("translated", "end-point array applied by *GRID *IMPORT (*" + k + ")");
    } else if (k == "STONE1" || k == "STONE2" || k == "STONE") {
        ctx.threePhaseModel = k == "STONE1" ? "STONE1" : "STONE2";
        add("translated", "*KROIL *" + ctx.threePhaseModel);
    } else if (readReportRecord(ctx, k)) {
        add("ignored", "report option");
    } else if (k == "NOECHO" || k == "ECHO" || k == "EXTRAPMS") {
        if (!ctx.atKeyword()) readRecord(ctx);
        add("ignored", "report option");
    } else if (k == "ROCKOPTS") {
        rockOptions(ctx);
    } else {
        ctx.skipKeywordData();
        ctx.refuse("PROPS", k, "the PROPS keyword " + k);
    }
}

namespace {

// GRID keywords that change the static model but that the geology import does not apply: what
// each one is, as the refusal names it, and what the user can do instead (empty: remove it to run
// without it).
struct NotHandled {
    const char* what;
    const char* remedy;
};
const std::map<std::string_view, NotHandled>& gridKeywordsNotHandled() {
    static const std::string transmissibility =
        "scale the computed transmissibilities with MULTX / MULTY / MULTZ instead, or remove it to run "
        "with the transmissibilities computed from the geometry";
    static const std::map<std::string_view, NotHandled> names = {
        {"EDITNNC",
         {"EDITNNC (multipliers of non-neighbour connections)",
          "multiply the faults' transmissibilities with MULTFLT or the regions' with MULTREGT instead, or "
          "remove it to run with the connections unchanged"}},
        {"EDITNNCR", {"EDITNNCR (non-neighbour transmissibilities set directly)", ""}},
        {"MULTREGP",
         {"MULTREGP (pore-volume multipliers by region)",
          "multiply PORV with MULTIREG in the EDIT section instead"}},
        {"MULTREGH", {"MULTREGH (region multipliers of the hybrid grid)", ""}},
        {"THPRESFT", {"THPRESFT (threshold pressures across faults)", ""}},
        {"COORDSYS", {"COORDSYS (several reservoirs in one grid)", ""}},
        {"CARFIN",
         {"CARFIN (local grid refinement)", "remove the CARFIN ... ENDFIN block to run on the global grid"}},
        {"LGR", {"LGR (local grid refinements)", "remove it to run on the global grid"}},
        {"AQUNUM", {"AQUNUM (numerical aquifers)", "remove AQUNUM and AQUCON to run without the aquifers"}},
        {"AQUCON",
         {"AQUCON (numerical aquifer connections)", "remove AQUNUM and AQUCON to run without the aquifers"}},
        {"AQUANCON",
         {"AQUANCON (analytic aquifer connections)",
          "remove AQUANCON with the aquifers it connects (AQUCT, AQUFETP) to run without them"}},
        {"PINCHREG", {"PINCHREG (PINCH options by region)", "give one PINCH for the whole grid instead"}},
        {"PINCHNUM", {"PINCHNUM (PINCH regions)", "give one PINCH for the whole grid instead"}},
        {"TRANX", {"TRANX (transmissibilities given per cell)", transmissibility.c_str()}},
        {"TRANY", {"TRANY (transmissibilities given per cell)", transmissibility.c_str()}},
        {"TRANZ", {"TRANZ (transmissibilities given per cell)", transmissibility.c_str()}},
        {"MULTPV",
         {"MULTPV in the GRID section", "move it to the EDIT section, where the geology import applies it"}},
    };
    return names;
}

// GRID keywords whose data is a list of records up to an empty one: read whole, so that a word at
// the start of a record line is not taken for a keyword.
bool isGridRecordList(const std::string& k) {
    static const Names names = {"EQUALS",   "MULTIPLY", "ADD",      "MINVALUE", "MAXVALUE", "COPY",
                                "OPERATE",  "OPERATER", "EQUALREG", "MULTIREG", "ADDREG",   "COPYREG",
                                "FAULTS",   "MULTFLT",  "MULTREGT", "NNC",      "EDITNNC",  "EDITNNCR",
                                "MULTREGP", "MULTREGH", "THPRESFT", "AQUNUM",   "AQUCON",   "AQUANCON"};
    return in(names, k);
}

}  // namespace

bool isEditOperation(const std::string& k) {
    return k == "EQUALS" || k == "MULTIPLY" || k == "ADD" || k == "MINVALUE" || k == "MAXVALUE" ||
           k == "COPY" || k == "EQUALREG" || k == "MULTIREG" || k == "ADDREG" || k == "COPYREG";
}

std::vector<std::string> readEditTargets(EclipseContext& ctx, const std::string& k) {
    std::vector<std::string> targets;
    const std::size_t at = k == "COPY" || k == "COPYREG" ? 1 : 0;
    for (Record r = readRecord(ctx); !r.empty(); r = readRecord(ctx))
        targets.push_back(r.size() > at ? geo::upper(r[at].text) : std::string());
    return targets;
}

void gridEditKeyword(EclipseContext& ctx, const std::string& section, const std::string& k) {
    static const std::string editNote = "EDIT section: only PORV / MULTPV edits are applied";
    if (k == "JFUNC") {
        propsKeyword(ctx, k);
    } else if (readReportRecord(ctx, k)) {
        // Report requests do not change the model.
    } else if (section == "GRID") {
        if (isGridRecordList(k))
            while (!readRecord(ctx).empty()) {
            }
        else
            ctx.skipKeywordData();
        if (k == "OPERATER")
            ctx.refuse(section, k, "OPERATER (OPERATE over a region)",
                       "write it as OPERATE records with boxes");
        else if (const auto it = gridKeywordsNotHandled().find(k); it != gridKeywordsNotHandled().end())
            ctx.refuse(section, k, it->second.what, it->second.remedy);
        else if (!geo::isAppliedGridKeyword(k))
            ctx.addEntry(section, k, "approximated",
                         "not applied by the geology import: the grid, its cell arrays and connections "
                         "are built as if the keyword were absent");
    } else if (isEditOperation(k)) {
        for (const std::string& array : readEditTargets(ctx, k))
            if (array != "PORV" && array != "MULTPV")
                ctx.addEntry(section, k + " " + array, "unsupported", editNote);
    } else {
        ctx.skipKeywordData();
        if (k != "PORV" && k != "MULTPV" && k != "BOX" && k != "ENDBOX")
            ctx.addEntry(section, k, "unsupported", editNote);
    }
}

void EclipseContext::regionsKeyword(const std::string& k) {
    // Box and region edits of the region arrays are applied by *GRID *IMPORT as in GRID.
    if (isEditOperation(k)) {
        for (const std::string& array : readEditTargets(*this, k))
            if (array == "EQLNUM") eqlnumGiven = true;
        addEntry("REGIONS", k, "translated", "applied to the region arrays by *GRID *IMPORT");
        return;
    }
    if (readReportRecord(*this, k)) {
        addEntry("REGIONS", k, "ignored", "report option");
        return;
    }
    skipKeywordData();
    if (const geo::EclKeywordRow* row = geo::findEclKeyword(k, geo::kEclRegions)) {
        if (k == "EQLNUM") eqlnumGiven = true;
        addEntry("REGIONS", k, std::string(geo::eclStatusWord(row->status)), std::string(row->note));
    } else {
        refuse("REGIONS", k, "the region array " + k);
    }
}

}  // namespace zan::deckimport::ecl
