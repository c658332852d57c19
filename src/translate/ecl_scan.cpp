// The ECLIPSE translation driver: the section scan that hands each keyword to its section reader,
// the SOLUTION keywords, the SCHEDULE scan that only reports, and the writer at the end.
#include <filesystem>
#include <set>
#include <string_view>
#include <unordered_set>

#include "core/platform.hpp"
#include "translate/ecl_context.hpp"
#include "translate/ecl_translate.hpp"

namespace zan::deckimport::ecl {

namespace {

using Names = std::unordered_set<std::string_view>;

bool isSection(const std::string& k) {
    return k == "RUNSPEC" || k == "GRID" || k == "EDIT" || k == "PROPS" || k == "REGIONS" || k == "SUMMARY" ||
           k == "SOLUTION";
}

const Names& oneRecordScheduleKeywords() {
    static const Names names = {"RPTSCHED", "RPTRST",  "RPTSOL",   "RPTPRINT", "TSTEP",
                                "DRSDT",    "DRVDT",   "NEXTSTEP", "NEXT",     "TUNINGDP",
                                "WPAVE",    "SUMTHIN", "MESSAGES", "NUPCOL"};
    return names;
}

const Names& recordListScheduleKeywords() {
    static const Names names = {"WELSPECS", "COMPDAT",  "WCONPROD", "WCONHIST", "WCONINJE", "WCONINJH",
                                "WELOPEN",  "WELTARG",  "WPOLYMER", "WSURFACT", "DATES",    "GRUPTREE",
                                "GCONPROD", "GCONINJE", "WGRUPCON", "WELLSTRE", "WINJGAS",  "WRFT",
                                "WRFTPLT",  "WTRACER",  "GECON"};
    return names;
}

const Names& importedScheduleKeywords() {
    static const Names names = {"WELSPECS", "COMPDAT",  "COMPSEGS", "COMPTRAJ", "WELTRAJ",  "WCONPROD",
                                "WCONHIST", "WCONINJE", "WCONINJH", "WELOPEN",  "WELTARG",  "WPOLYMER",
                                "WSURFACT", "DATES",    "TSTEP",    "GRUPTREE", "GCONPROD", "GCONINJE",
                                "VFPPROD",  "VFPINJ",   "WELSEGS",  "WGRUPCON", "INCLUDE",  "PATHS",
                                "END",      "DRSDT",    "DRVDT",    "WELLSTRE", "WINJGAS"};
    return names;
}

const Names& scheduleReportOptions() {
    static const Names names = {"RPTSCHED", "RPTRST",   "RPTONLY",  "RPTONLYO", "RPTPRINT", "SAVE",
                                "TUNINGDP", "NEXTSTEP", "MESSAGES", "ECHO",     "NOECHO",   "NOWARN",
                                "WARN",     "SKIP",     "SKIP100",  "SKIP300",  "ENDSKIP",  "WRFT",
                                "WRFTPLT",  "WPAVE",    "SUMTHIN",  "NUPCOL"};
    return names;
}

// Records until an empty one.
void readRecordList(EclipseContext& ctx) {
    while (!readRecord(ctx).empty()) {
    }
}

void pathsKeyword(EclipseContext& ctx) {
    while (!ctx.atKeyword()) {
        const Record r = readRecord(ctx);
        if (r.empty()) return;
        if (r.size() >= 2) ctx.pathAliases[geo::upper(r[0].text)] = r[1].text;
    }
}

void solutionKeyword(EclipseContext& ctx, const std::string& k) {
    const auto add = [&](const std::string& status, const std::string& note) {
        ctx.addEntry("SOLUTION", k, status, note);
    };
    if (k == "EQUIL" || k == "RSVD" || k == "PBVD" || k == "RVVD" || k == "RTEMPVD" || k == "TEMPVD" ||
        k == "ZMFVD") {
        Tables t = readTables(ctx, ctx.ntequl, k);
        if (k == "EQUIL") {
            ctx.equil = std::move(t);
            add("translated", "*VERTICAL *BLOCK_CENTER, *REFDEPTH *REFPRES *DWOC *DGOC");
        } else if (k == "RSVD" || k == "PBVD" || k == "RVVD") {
            (k == "RSVD" ? ctx.rsvd : k == "PBVD" ? ctx.pbvd : ctx.rvvd) = std::move(t);
            add("translated", "*" + k + "");
        } else if (k == "ZMFVD") {
            ctx.compositionVsDepth = std::move(t);
            add("translated", "*ZOIL (composition constant with depth)");
        } else {
            ctx.temperatureVsDepth = std::move(t);
            add("translated", "*TEMPVD");
        }
    } else if (k == "PRESSURE" || k == "SWAT" || k == "TEMPI" || k == "ZMF") {
        std::vector<double> v = readNumbers(ctx);
        (k == "PRESSURE" ? ctx.initialPressure
         : k == "SWAT"   ? ctx.initialWaterSaturation
         : k == "TEMPI"  ? ctx.initialTemperature
                         : ctx.initialComposition) = std::move(v);
        add("translated", "*USER_INPUT array");
    } else if (k == "SGAS" || k == "SOIL" || k == "XMF" || k == "YMF") {
        ctx.skipKeywordData();
        add("ignored", "derived from the overall composition / pressure (*USER_INPUT)");
    } else if (k == "RPTSOL" || k == "RPTRST" || k == "OUTSOL") {
        if (!ctx.atKeyword()) readRecord(ctx);
        add("ignored", "report / restart output");
    } else {
        ctx.skipKeywordData();
        add("unsupported", "not translated yet");
    }
}

// Steps over the SCHEDULE section, reporting each distinct keyword once.
void scanSchedule(EclipseContext& ctx) {
    std::set<std::string> reported;
    for (;;) {
        const geo::DeckToken t = ctx.takeToken();
        if (t.endOfInput) return;
        if (!startsKeyword(t)) continue;
        const std::string k = geo::upper(t.text);
        if (k == "END") return;
        if (k == "INCLUDE") {
            includeFile(ctx);
            continue;
        }
        if (k == "TUNING") {
            for (int i = 0; i < 3; ++i) readRecord(ctx);
        } else if (k == "WELSEGS" || k == "COMPSEGS") {
            readRecord(ctx);
            readRecordList(ctx);
        } else if (oneRecordScheduleKeywords().count(k) != 0) {
            readRecord(ctx);
        } else if (recordListScheduleKeywords().count(k) != 0) {
            readRecordList(ctx);
        } else {
            ctx.skipKeywordData();
        }
        if (!reported.insert(k).second) continue;
        if (k == "DRSDT" || k == "DRVDT")
            ctx.addEntry("SCHEDULE", k, "translated", "*" + k + " at its schedule time (*SCHEDULE *IMPORT)");
        else if (k == "TUNING")
            ctx.addEntry("SCHEDULE", k, "translated",
                         "TSINIT, TSMAXZ, TSMINZ, TRGCNV, TRGMBE, TRGLCV, NEWTMX, NEWTMN as the run's first "
                         "step, *DTMAX, *DTMIN, *CNVTOL, *MBTOL, *LINTOL, *NEWTONCYC, *MINCYC (*SCHEDULE "
                         "*IMPORT, first TUNING); other items and later changes are named in warnings");
        else if (importedScheduleKeywords().count(k) != 0)
            continue;
        else if (scheduleReportOptions().count(k) != 0)
            ctx.addEntry("SCHEDULE", k, "ignored",
                         "report / time-step tuning option (Zan Suite uses its own time-step control)");
        else
            ctx.addEntry("SCHEDULE", k, "unsupported", "schedule option not translated yet");
    }
}

}  // namespace

TranslationResult scanDeck(EclipseContext& ctx) {
    std::string section = "RUNSPEC";
    bool gridEntry = false, summaryEntry = false;
    for (;;) {
        const geo::DeckToken t = ctx.takeToken();
        if (t.endOfInput) break;
        if (!startsKeyword(t)) continue;
        const std::string k = geo::upper(t.text);
        if (isSection(k)) {
            section = k;
            continue;
        }
        if (k == "INCLUDE") {
            includeFile(ctx);
            continue;
        }
        if (k == "PATHS") {
            pathsKeyword(ctx);
            continue;
        }
        if (k == "SCHEDULE") {
            scanSchedule(ctx);
            break;
        }
        if (k == "END") break;
        if (section == "GRID" || section == "EDIT") {
            if (!gridEntry)
                ctx.addEntry(section, "GRID/EDIT", "translated",
                             "static model imported by *GRID *IMPORT (geology import engine)");
            gridEntry = true;
            gridEditKeyword(ctx, section, k);
        } else if (section == "SUMMARY") {
            if (!summaryEntry)
                ctx.addEntry("SUMMARY", "SUMMARY", "ignored",
                             "output selection: Zan Suite writes its own summary");
            summaryEntry = true;
            ctx.skipKeywordData();
        } else if (section == "RUNSPEC") {
            ctx.runspecKeyword(k);
        } else if (section == "PROPS") {
            propsKeyword(ctx, k);
        } else if (section == "REGIONS") {
            ctx.regionsKeyword(k);
        } else {
            solutionKeyword(ctx, k);
        }
    }
    ctx.writeDeck();
    return std::move(ctx.result);
}

}  // namespace zan::deckimport::ecl

namespace zan::deckimport {

TranslationResult translateEclipseDeck(const std::string& path) {
    ecl::EclipseContext ctx;
    ctx.sourcePath = std::filesystem::absolute(std::filesystem::path(path));
    ctx.input.open(ecl::pathUtf8(ctx.sourcePath));
    return ecl::scanDeck(ctx);
}

}  // namespace zan::deckimport
