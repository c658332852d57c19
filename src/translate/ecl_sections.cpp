// The RUNSPEC, PROPS, GRID / EDIT and REGIONS readers of the ECLIPSE translator: they keep what
// the writer needs, as written in deck units, and give every keyword its report status.
#include <algorithm>
#include <cmath>
#include <limits>
#include <map>
#include <stdexcept>
#include <string_view>

#include "core/number_text.hpp"
#include "core/unit_factors.hpp"
#include "geo/data_deck_reader.hpp"
#include "geo/ecl_keywords.hpp"
#include "translate/ecl_context.hpp"
#include "translate/ecl_diffusion.hpp"
#include "translate/ecl_lab_units.hpp"
#include "translate/ecl_rock_compaction.hpp"
#include "translate/ecl_switches.hpp"

namespace zan::deckimport::ecl {

namespace {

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

// A count of tables of a dimensions keyword (TABDIMS, EQLDIMS): every region it counts is written
// and reported, so a count no deck can fill is refused before it is used.
inline constexpr int kTableCountMax = 100000;
int tableCount(const EclipseContext& ctx, const Record& r, std::size_t index, const std::string& keyword,
               const char* item) {
    const int n = recordInt(ctx, r, index, 1);
    if (n > kTableCountMax)
        ctx.fail(keyword + ": " + item + " " + std::to_string(n) + " is more than " +
                 std::to_string(kTableCountMax) + " tables");
    return n;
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

// The report note of RUNSPEC or PROPS keyword `k` from the keyword table.
std::string runspecNote(const std::string& k) {
    return std::string(geo::findEclKeyword(k, geo::kEclRunspec)->note);
}
std::string propsNote(const std::string& k) {
    return std::string(geo::findEclKeyword(k, geo::kEclProps)->note);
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
    if (k == "PVT-M")
        c.refuse("RUNSPEC", k, runspecNote(k), "write the deck in FIELD or METRIC units");
    else
        c.addEntry("RUNSPEC", k, "translated", runspecNote(k));
}

}  // namespace

const std::map<std::string, KeywordHandler, std::less<>>& runspecHandlers() {
    using C = EclipseContext;
    static const std::map<std::string, KeywordHandler, std::less<>> handlers = {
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
        {"THERMAL", eorRunspecKeyword},
        {"POLYMER", eorRunspecKeyword},
        {"BLACKOIL", eorRunspecKeyword},
        {"POLYMW", eorRunspecKeyword},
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
             c.ntsfun = tableCount(c, r, 0, k, "NTSFUN");
             c.ntpvt = tableCount(c, r, 1, k, "NTPVT");
             c.ntroccTabdims = tableCount(c, r, 12, k, "NTROCC");
             c.addEntry("RUNSPEC", k, "translated",
                        "NTSFUN " + std::to_string(c.ntsfun) + ", NTPVT " + std::to_string(c.ntpvt));
         }},
        {"EQLOPTS", equilibrationOptions},
        {"ROCKCOMP", rockCompactionOption},
        {"DIFFUSE", diffuseOption},
        {"EQLDIMS",
         [](C& c, const std::string& k) {
             c.ntequl = tableCount(c, readRecord(c), 0, k, "NTEQUL");
             c.addEntry("RUNSPEC", k, "translated", "NTEQUL " + std::to_string(c.ntequl));
         }},
        // Solver and option switches (ecl_switches.cpp).
        {"OPTIONS", [](C& c, const std::string&) { optionsKeyword(c, "RUNSPEC"); }},
        {"CPR", runspecSwitch},
        {"DEBUG", runspecSwitch},
        {"EXTRAPMS", runspecSwitch},
        {"NONNC", runspecSwitch},  // applied by the geology import's grid build
        // Read again by the schedule import, which evaluates the user quantities.
        {"UDQPARAM",
         [](C& c, const std::string& k) {
             readRecord(c);
             c.addEntry("RUNSPEC", k, "translated",
                        std::string(geo::findEclKeyword(k, geo::kEclRunspec)->note));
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
            refuse("RUNSPEC", k, std::string(row->note), std::string(row->remedy));
        else
            addEntry("RUNSPEC", k, std::string(geo::eclStatusWord(row->status)), std::string(row->note));
    } else {
        if (!atKeyword()) readRecord(*this);
        refuse("RUNSPEC", k, "the RUNSPEC option " + k);
    }
}

namespace {

// ECLIPSE fills a defaulted value of a saturation table linearly in the saturation between the
// nearest rows that give one; before the first or after the last given value it takes that value (as
// Flow does). A defaulted saturation, or a column with no given value, has no value to write.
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
                if (std::isnan(at(below, c)) && std::isnan(at(above, c)))
                    ctx.fail(where(r) + ": defaulted item " + std::to_string(c + 1) +
                             " has no given value in its column to take");
                if (std::isnan(at(below, c))) below = above;
                if (std::isnan(at(above, c))) above = below;
                const double x0 = at(below, 0), x1 = at(above, 0);
                const double w = x1 != x0 ? (at(r, 0) - x0) / (x1 - x0) : 0.0;
                at(r, c) = at(below, c) + w * (at(above, c) - at(below, c));
            }
    }
}

// ROCKOPTS items that restate zansim's rock are accepted, and the keyword then changes nothing:
// overburden by pressure (item 1 PRESSURE), the reference pressure of ROCK (item 2 NOSTORE), ROCK
// tables by PVTNUM region (item 3; SATNUM names the same table when there is one) and no compaction
// hysteresis (item 4 DEFLATION, the state of a rock without it). Item 3 ROCKNUM numbers the ROCK
// tables by ROCKNUM region; with ROCKCOMP they go by ROCKNUM region whatever item 3 says (as in Flow
// 2022.10), so another item 3 is refused there. Any other item is refused at the keyword's line.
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
        {ctx.rockCompactionGiven       ? std::vector<std::string>{"ROCKNUM"}
         : oneTable && ctx.ntsfun == 1 ? std::vector<std::string>{"PVTNUM", "SATNUM", "ROCKNUM"}
                                       : std::vector<std::string>{"PVTNUM", "ROCKNUM"},
         ctx.rockCompactionGiven ? "ROCK tables by another region array than ROCKNUM with ROCKCOMP"
                                 : "ROCK tables by another region array than PVTNUM",
         ctx.rockCompactionGiven ? "default item 3: with ROCKCOMP the ROCK tables go by ROCKNUM region"
                                 : "number the ROCK tables by PVTNUM or ROCKNUM region (item 3)"},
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
    if (refused) return;
    if (word(2) == "ROCKNUM") {
        ctx.rockTablesByRocknum = true;
        ctx.addEntry("PROPS", "ROCKOPTS", "translated",
                     "item 3 ROCKNUM: the ROCK tables by ROCKNUM region (*CPOR / *PRPOR *REGION n *ROCKNUM)");
        return;
    }
    ctx.addEntry("PROPS", "ROCKOPTS", "ignored", propsNote("ROCKOPTS"));
}

}  // namespace

namespace {

// A region table of PROPS (PVT or saturation tables, one per region) into `member`.
template <Tables EclipseContext::*member, bool saturation>
void regionTables(EclipseContext& c, const std::string& k) {
    c.*member = readTables(c, saturation ? c.ntsfun : c.ntpvt, k);
    if (saturation) interpolateDefaults(c, k, c.*member);
    const geo::EclKeywordRow& row = *geo::findEclKeyword(k, geo::kEclProps);
    if (!row.items.empty()) applyItemDefaults(c, row, c.*member);
    labRowsToNative(c, k, c.*member);
    c.addEntry("PROPS", k, std::string(geo::eclStatusWord(row.status)), propsNote(k));
}

// The numbers of a PROPS record into `member`.
template <std::vector<double> EclipseContext::*member>
void recordNumbers(EclipseContext& c, const std::string& k) {
    c.*member = readNumbers(c);
    c.addEntry("PROPS", k, "translated", propsNote(k));
}

// Per-component numbers of a compositional deck.
void componentNumbers(EclipseContext& c, const std::string& k) {
    c.componentData[k] = readNumbers(c);
    c.addEntry("PROPS", k, "translated", propsNote(k));
}

void pvtTables(EclipseContext& c, const std::string& k) {
    std::vector<Tables>& member = k == "PVTO" ? c.pvtoTables : c.pvtgTables;
    for (int t = 0; t < c.ntpvt; ++t) {
        Tables rows;
        for (Table row = readNumbers(c, k); !row.empty(); row = readNumbers(c, k))
            rows.push_back(std::move(row));
        labRowsToNative(c, k, rows);  // the rows read here (a repeated table is converted already)
        if (rows.empty()) {
            if (member.empty()) c.fail(k + " table 1 is empty");
            rows = member.back();
        }
        member.push_back(std::move(rows));
    }
    c.addEntry("PROPS", k, "translated",
               k == "PVTG"               ? propsNote(k)
               : c.unitSystem == "FIELD" ? "*PVTO (Rs Mscf/stb -> scf/stb)"
                                         : "*PVTO");
}

void stoneKeyword(EclipseContext& c, const std::string& k) {
    c.threePhaseModel = k == "STONE1" ? "STONE1" : "STONE2";
    c.addEntry("PROPS", k, "translated", "*KROIL *" + c.threePhaseModel);
}

void noHysteresisKeyword(EclipseContext& c, const std::string& k) {
    (k == "NOHYKR" ? c.noHysteresisKr : c.noHysteresisPc) = true;
    c.addEntry("PROPS", k, "translated", propsNote(k));
}

}  // namespace

const std::map<std::string, KeywordHandler, std::less<>>& propsHandlers() {
    using C = EclipseContext;
    static const std::map<std::string, KeywordHandler, std::less<>> handlers = {
        {"PVTO", pvtTables},
        {"PVTG", pvtTables},
        {"PVDG", regionTables<&C::pvdg, false>},
        {"PVDO", regionTables<&C::pvdo, false>},
        {"PVCDO", regionTables<&C::pvcdo, false>},
        {"PVTW", regionTables<&C::pvtw, false>},
        {"DENSITY", regionTables<&C::density, false>},
        {"GRAVITY", regionTables<&C::gravity, false>},
        {"ROCK", regionTables<&C::rock, false>},
        {"AQUTAB", [](C& c, const std::string& k) { readEclAquiferKeyword(c, "PROPS", k); }},
        {"ROCKTAB", rockCompactionTables},
        {"DIFFC", diffusionTables},
        {"SWOF", regionTables<&C::swof, true>},
        {"SGOF", regionTables<&C::sgof, true>},
        {"SLGOF", regionTables<&C::slgof, true>},
        {"SWFN", regionTables<&C::swfn, true>},
        {"SGFN", regionTables<&C::sgfn, true>},
        {"SOF3", regionTables<&C::sof3, true>},
        {"SOF2", regionTables<&C::sof2, true>},
        {"STCOND", recordNumbers<&C::surfaceConditions>},
        {"RTEMP", recordNumbers<&C::reservoirTemperature>},
        {"SALINITY", recordNumbers<&C::salinity>},
        {"ACTCO2S", recordNumbers<&C::actco2s>},
        {"TCRIT", componentNumbers},
        {"PCRIT", componentNumbers},
        {"VCRIT", componentNumbers},
        {"ACF", componentNumbers},
        {"MW", componentNumbers},
        {"SSHIFT", componentNumbers},
        {"ZCRIT", componentNumbers},
        {"BIC", componentNumbers},
        {"LBCCOEF", componentNumbers},
        {"OMEGAA", componentNumbers},
        {"OMEGAB", componentNumbers},
        {"CNAMES",
         [](C& c, const std::string& k) {
             for (const RecordItem& it : readRecord(c)) c.componentNames.push_back(it.text);
             c.addEntry("PROPS", k, "translated", propsNote(k));
         }},
        {"EOS",
         [](C& c, const std::string& k) {
             const Record r = readRecord(c);
             c.eosName = r.empty() ? "PR" : geo::upper(r[0].text);
             if (c.eosName == "PR" || c.eosName == "SRK" || c.eosName == "PR78")
                 c.addEntry("PROPS", k, "translated", "*MODEL *" + c.eosName);
             else
                 c.addEntry("PROPS", k, "unsupported", "equation of state " + c.eosName);
         }},
        {"EHYSTR",
         [](C& c, const std::string& k) {
             const Record r = readRecord(c);
             for (std::size_t i = 0; i < r.size(); ++i) {
                 double v = std::numeric_limits<double>::quiet_NaN();
                 if (i >= 4 && i < 8) {
                     if (c.ehystrWords.size() < 4) c.ehystrWords.resize(4);
                     c.ehystrWords[i - 4] = r[i].defaulted ? std::string() : geo::upper(r[i].text);
                 } else if (!r[i].defaulted && !parseNumber(r[i].text, v)) {
                     v = std::numeric_limits<double>::quiet_NaN();
                 }
                 c.ehystrValues.push_back(v);
             }
             c.addEntry("PROPS", k, "translated", propsNote(k));
         }},
        {"NOHYKR", noHysteresisKeyword},
        {"NOHYPC", noHysteresisKeyword},
        {"JFUNC",
         [](C& c, const std::string& k) {
             c.jfuncItems.clear();
             for (const RecordItem& it : readRecord(c)) c.jfuncItems.push_back(geo::upper(it.text));
             c.addEntry("PROPS", k, "translated", propsNote(k));
         }},
        {"PPCWMAX", readPpcwmax},
        {"SCALECRS",
         [](C& c, const std::string& k) {
             const Record r = readRecord(c);
             const std::string word = r.empty() ? "NO" : geo::upper(r[0].text);
             c.threePointScaling = word == "YES" || word == "Y";
             c.addEntry("PROPS", k, "translated", propsNote(k));
         }},
        {"STONE1", stoneKeyword},
        {"STONE2", stoneKeyword},
        {"STONE", stoneKeyword},
        {"ROCKOPTS", [](C& c, const std::string&) { rockOptions(c); }},
        // The polymer and thermal black-oil options (ecl_polymer.cpp, ecl_thermal.cpp).
        {"PLYVISC", polymerPropsKeyword},
        {"PLYADS", polymerPropsKeyword},
        {"PLYROCK", polymerPropsKeyword},
        {"PLYMAX", polymerPropsKeyword},
        {"PLMIXPAR", polymerPropsKeyword},
        {"PLYSHLOG", polymerPropsKeyword},
        {"SHRATE", polymerPropsKeyword},
        {"PLYMWINJ", polymerPropsKeyword},
        {"PLYVMH", polymerPropsKeyword},
        {"SKPRWAT", polymerPropsKeyword},
        {"SKPRPOLY", polymerPropsKeyword},
        {"SPECHEAT", thermalPropsKeyword},
        {"SPECROCK", thermalPropsKeyword},
    };
    return handlers;
}

void propsKeyword(EclipseContext& ctx, const std::string& k) {
    const auto add = [&](const std::string& status, const std::string& note) {
        ctx.addEntry("PROPS", k, status, note);
    };
    const geo::EclKeywordRow* row = geo::findEclKeyword(k, geo::kEclProps);
    if (const auto it = propsHandlers().find(k); row != nullptr && it != propsHandlers().end()) {
        it->second(ctx, k);
    } else if (row != nullptr && row->shape == geo::EclShape::CellArray) {
        ctx.skipKeywordData();
        ctx.swatinitGiven = ctx.swatinitGiven || k == "SWATINIT";
        add("translated", std::string(row->note) + " (*" + k + ")");
    } else if (row != nullptr && row->shape == geo::EclShape::ReportRecord) {
        readReportRecord(ctx, k);
        add("ignored", std::string(row->note));
    } else if (row != nullptr && row->status == geo::EclStatus::Refused) {
        ctx.skipKeywordData();
        ctx.refuse("PROPS", k, std::string(row->note), std::string(row->remedy));
    } else if (row != nullptr) {
        // Report options, as the table says (a stray record after one is read with it).
        if (!ctx.atKeyword()) readRecord(ctx);
        add(std::string(geo::eclStatusWord(row->status)), std::string(row->note));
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
    } else if (readReportRecord(ctx, k)) {
        add("ignored", "report option");
    } else {
        ctx.skipKeywordData();
        ctx.refuse("PROPS", k, "the PROPS keyword " + k);
    }
}

bool isEditOperation(const std::string& k) {
    // The edits are the record lists of GRID and EDIT alike (EDITNNC, of EDIT alone, is not one).
    const geo::EclKeywordRow* row = geo::findEclKeyword(k, geo::kEclEdit);
    return row != nullptr && row->shape == geo::EclShape::RecordList && (row->sections & geo::kEclGrid) != 0;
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
    } else if (section == "GRID" && k == "AQUANCON") {
        readEclAquiferKeyword(ctx, section, k);
    } else if (section == "GRID") {
        // The rows say what the geology import applies (no row of its own in the report), refuses or
        // passes over; a keyword without a row is left out of the static model.
        const geo::EclKeywordRow* row = geo::findEclKeyword(k, geo::kEclGrid);
        ctx.swatinitGiven = ctx.swatinitGiven || k == "SWATINIT";
        if (row != nullptr && row->shape == geo::EclShape::RecordList)
            while (!readRecord(ctx).empty()) {
            }
        else if (row != nullptr && row->shape == geo::EclShape::OneRecord)
            readRecord(ctx);  // a word of it alone on a line (GRIDUNIT's METRES) is no keyword
        else
            ctx.skipKeywordData();
        if (row != nullptr && row->status == geo::EclStatus::Refused)
            ctx.refuse(section, k, std::string(row->note), std::string(row->remedy));
        else if (row == nullptr)
            ctx.addEntry(section, k, "approximated",
                         "not applied by the geology import: the grid, its cell arrays and connections "
                         "are built as if the keyword were absent");
    } else if (isEditOperation(k)) {
        for (const std::string& array : readEditTargets(ctx, k))
            if (array != "PORV" && array != "MULTPV")
                ctx.addEntry(section, k + " " + array, "unsupported", editNote);
    } else {
        ctx.skipKeywordData();
        if (geo::findEclKeyword(k, geo::kEclEdit) == nullptr)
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
