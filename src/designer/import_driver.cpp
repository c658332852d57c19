// The import of a native deck into the designer model: statements into the forms section by
// section, everything else kept as text, and the reproduction check deciding what stays text.
#include <algorithm>
#include <cmath>
#include <filesystem>
#include <map>

#include "core/run_defaults.hpp"
#include "deck/keyword_rows.hpp"
#include "deck/tokenizer.hpp"
#include "designer/deck_import.hpp"

namespace studio {

namespace {

bool caseSetupStatement(BuilderModel& m, const ImportStatement& st) {
    ValueCursor c(st);
    if (st.keyword == "TITLE1") {
        m.title = c.readString();
        c.requireEnd();
        return true;
    }
    if (st.keyword == "INUNIT") {
        const std::string u = c.readKeyword();
        c.requireEnd();
        const std::optional<ModelUnits> system = parseChoice<ModelUnits>(u);
        if (!system) return false;
        m.relabelUnits(*system);
        return true;
    }
    return false;
}

bool initialStatement(ImportContext& ctx, const ImportStatement& st, std::map<std::string, double>& zglobal) {
    BuilderModel& m = ctx.model;
    const std::string& k = st.keyword;
    ValueCursor c(st);
    const ModelKind fluid = m.fluid.model;
    if (bareSectionKeyword(k)) return st.values.empty();
    if (k == "VERTICAL") {
        if (!c.acceptKeyword("BLOCK_CENTER")) return false;
        if (!c.acceptKeyword("WATER_OIL")) c.acceptKeyword("WATER_OIL_GAS");
        c.requireEnd();
        m.initial.vertical = true;
        return true;
    }
    if (k == "USER_INPUT") {
        if (!st.values.empty()) return false;
        m.initial.vertical = false;
        return true;
    }
    double* single = k == "REFPRES"                          ? &m.initial.refPres
                     : k == "REFDEPTH"                       ? &m.initial.refDepth
                     : k == "DWOC"                           ? &m.initial.dwoc
                     : k == "GCCEC"                          ? &m.initial.gcCec
                     : k == "DGOC" && hasGasComponent(fluid) ? &m.initial.dgoc
                     : k == "TEMPER" && takesInitialTemperature(fluid) && m.initial.tempvd.empty()
                         ? &m.initial.temper
                         : nullptr;
    if (single) {
        const double v = c.readNumber();
        c.requireEnd();
        *single = v;
        return true;
    }
    if ((k == "PB" && hasGasComponent(fluid)) || (k == "SG" && isKValueThermalKind(fluid))) {
        double v = 0;
        if (!c.readUniformValue(ctx.ni, ctx.nj, ctx.nk, v)) return false;
        if (k == "PB")
            m.initial.pb = v;
        else
            m.initial.initSg = v;
        return true;
    }
    if (k == "PRES" || k == "SW" || (k == "SO" && takesOilSaturation(fluid))) {
        bool fracture = false;
        if (c.acceptKeyword("MATRIX")) {
            if (m.grid.dual == 0) return false;
        } else if (c.acceptKeyword("FRACTURE")) {
            if (m.grid.dual == 0) return false;
            fracture = true;
        }
        ArraySpec& target = k == "PRES" ? (fracture ? m.initial.initPF : m.initial.initP)
                            : k == "SW" ? (fracture ? m.initial.initSwF : m.initial.initSw)
                                        : (fracture ? m.initial.initSoF : m.initial.initSo);
        return c.readArraySpec(ctx.ni, ctx.nj, ctx.nk, target);
    }
    if (k == "ZGLOBALC" || k == "MFRAC_OIL" || k == "MFRAC_GAS") {
        if (st.values.empty() || !st.values[0].quoted) return false;
        const std::string name = c.readString();
        double v = 0;
        if (!c.readUniformValue(ctx.ni, ctx.nj, ctx.nk, v)) return false;
        if (k == "ZGLOBALC") {
            zglobal[name] = v;
        } else {
            std::string& list = k == "MFRAC_OIL" ? m.initial.kvMfracOil : m.initial.kvMfracGas;
            list += (list.empty() ? "" : " ") + name + " " + shortestNumberText(v);
        }
        return true;
    }
    if (k == "GCINITSOL") {
        m.initial.gcInitSol = c.readString();
        c.requireEnd();
        return true;
    }
    if (k == "GCUNITS") {
        if (!c.acceptKeyword("KGW")) return false;
        c.requireEnd();
        m.initial.gcUnits = GeochemUnits::Kgw;
        return true;
    }
    if (k == "GCMINERAL") {
        for (const ImportToken& t : st.values)
            if (t.quoted || t.line != st.line) return false;
        m.initial.gcMinerals = c.restText();
        return true;
    }
    return false;
}

bool numericalStatement(BuilderModel& m, const ImportStatement& st) {
    const std::string& k = st.keyword;
    ValueCursor c(st);
    if (bareSectionKeyword(k)) return st.values.empty();
    if (k == "DTMAX") {
        const double v = c.readNumber();
        c.requireEnd();
        m.numerical.dtmax = v;
        return true;
    }
    OptionalNumber* number = k == "DTMIN"    ? &m.numerical.dtmin
                             : k == "CNVTOL" ? &m.numerical.cnvtol
                             : k == "MBTOL"  ? &m.numerical.mbtol
                                             : nullptr;
    if (number) {
        const double v = c.readNumber();
        c.requireEnd();
        *number = v;
        return true;
    }
    if (k == "MAXSTEPS") {
        const int v = c.readInt();
        c.requireEnd();
        m.numerical.maxsteps = v;
        return true;
    }
    int* integer = k == "NEWTONCYC" ? &m.numerical.newtoncyc
                   : k == "THREADS" ? &m.numerical.threads
                                    : nullptr;
    if (integer) {
        const int v = c.readInt();
        c.requireEnd();
        *integer = v;
        return true;
    }
    if (k == "NORM") {
        OptionalNumber press, satur;
        while (!c.atEnd()) {
            if (c.acceptKeyword("PRESS"))
                press = c.readNumber();
            else if (c.acceptKeyword("SATUR"))
                satur = c.readNumber();
            else
                return false;
        }
        m.numerical.normPress = press;
        m.numerical.normSatur = satur;
        return true;
    }
    if (k == "SOLVER") {
        const std::string s = c.readKeyword();
        c.requireEnd();
        const std::optional<LinearSolver> solver = parseChoice<LinearSolver>(s);
        if (!solver) return false;
        m.numerical.solver = *solver;
        return true;
    }
    return false;
}

// The slice of the text from the statement to the next one, trimmed, with one line feed.
std::string keptText(const std::string& text, const ImportStatement& st) {
    return trimmed(text.substr(st.start, st.end - st.start)) + "\n";
}

std::string fileName(const std::string& path) {
    const std::size_t slash = path.find_last_of("/\\");
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

BuilderModel startingModel(const std::string& path) {
    BuilderModel m;
    m.title = std::filesystem::path(path).stem().string();
    m.relabelUnits(ModelUnits::Field);
    m.grid.kdir = LayerOrder::Up;
    m.grid.permJfromI = false;
    m.initial.kvMfracOil.clear();
    m.fluid.gcSolutions.clear();
    m.fluid.gcKinetic.clear();
    m.fluid.gcEqPhases.clear();
    m.fluid.gcExchanger.clear();
    m.rockFluid.sat.clear();
    m.schedule.wells.clear();
    m.schedule.periods.clear();
    m.numerical.newtoncyc = zan::kDefaultMaxNewtonIterations;
    m.numerical.dtmax = zan::kDefaultMaxTimeStepDays;
    m.numerical.solver = LinearSolver::Cpr;
    m.numerical.dtwell.reset();
    m.grid.cpor.reset();
    m.fluid.rhoG = -1;
    for (Table* t : {&m.fluid.pvt, &m.fluid.plyvisc, &m.fluid.plyads, &m.fluid.surfst, &m.fluid.surfvisc,
                     &m.rockFluid.surfcapd, &m.rockFluid.surfads, &m.fluid.alsurfst, &m.rockFluid.alkads,
                     &m.rockFluid.alsurfad, &m.rockFluid.alpolads, &m.rockFluid.wetTable})
        t->clear();
    return m;
}

std::string leadingDescription(const std::string& text) {
    std::string out;
    std::size_t pos = 0;
    while (pos < text.size()) {
        std::size_t lf = text.find('\n', pos);
        if (lf == std::string::npos) lf = text.size();
        const std::string line = trimmed(text.substr(pos, lf - pos));
        pos = lf + 1;
        if (line.empty()) continue;
        if (line.size() == 1 || line.compare(0, 2, "**") != 0) break;
        out += trimmed(line.substr(2)) + "\n";
    }
    while (!out.empty() && out.back() == '\n') out.pop_back();
    return out;
}

bool runImport(const std::string& source, const std::string& path, BuilderModel& out,
               std::vector<std::string>& notes, std::string& error,
               std::array<std::vector<std::string>, 7>* lost) {
    zan::deckread::StreamOptions options;
    options.transform = prepareImportSource;
    const zan::deckread::StatementStream stream = zan::deckread::readStatementStream(path, &source, options);
    for (const zan::deckread::IncludedFile& include : stream.includes)
        notes.push_back("*INCLUDE " + include.name + " inlined (the saved deck contains its text)");
    const std::string& text = stream.text;
    const std::size_t endOffset = static_cast<std::size_t>(stream.textEnd);
    const std::vector<ImportStatement> statements = importStatements(stream);
    std::array<std::vector<const ImportStatement*>, 7> lists;
    for (const ImportStatement& s : statements) lists[s.section].push_back(&s);
    if (statements.empty() || lists[1].empty() || lists[6].empty()) {
        error = "not a Zan Suite keyword deck (no *GRID or no *RUN section)";
        return false;
    }
    std::array<std::size_t, 7> startOf{};
    for (int s = 0; s < 7; ++s) {
        if (lists[s].empty()) continue;
        const std::size_t at = lists[s].front()->start;
        const std::size_t lf = at == 0 ? std::string::npos : text.rfind('\n', at - 1);
        startOf[s] = lf == std::string::npos ? 0 : lf + 1;
    }
    std::array<std::string, 7> deckText;
    for (int s = 0; s < 7; ++s) {
        if (lists[s].empty()) continue;
        std::size_t end = endOffset;
        for (int t = s + 1; t < 7; ++t)
            if (!lists[t].empty() && startOf[t] > startOf[s]) {
                end = startOf[t];
                break;
            }
        deckText[s] = text.substr(startOf[s], end - startOf[s]);
    }
    BuilderModel m = startingModel(path);
    ImportContext ctx{m};
    for (const ImportStatement* st : lists[1]) {
        double a = 0, b = 0, c = 0;
        if (st->keyword == "GRID" && st->values.size() >= 4 && parseNumber(st->values[1].text, a) &&
            parseNumber(st->values[2].text, b) && parseNumber(st->values[3].text, c) && std::abs(a) < 2e9 &&
            std::abs(b) < 2e9 && std::abs(c) < 2e9) {
            ctx.ni = static_cast<int>(a);
            ctx.nj = static_cast<int>(b);
            ctx.nk = static_cast<int>(c);
        }
    }
    m.description = leadingDescription(text);
    std::array<std::string, 7> kept;
    std::map<std::string, double> zglobal;
    for (int s = 0; s <= 5; ++s) {
        for (const ImportStatement* st : lists[s]) {
            bool inForms = false;
            try {
                switch (s) {
                    case 0:
                        inForms = caseSetupStatement(m, *st);
                        break;
                    case 1:
                        inForms = importGridStatement(ctx, *st);
                        break;
                    case 2:
                        inForms = importModelStatement(m, *st);
                        break;
                    case 3:
                        inForms = importRockFluidStatement(ctx, *st);
                        break;
                    case 4:
                        inForms = initialStatement(ctx, *st, zglobal);
                        break;
                    default:
                        inForms = numericalStatement(m, *st);
                        break;
                }
            } catch (const Unsupported&) {
                inForms = false;
            }
            if (inForms) continue;
            const std::string& k = st->keyword;
            if (bareSectionKeyword(k)) continue;
            const std::string piece = keptText(text, *st);
            if (s == 3 && k != "RPT" && !zan::deckread::isSectionWide(k) && ctx.region >= 0) {
                BuilderModel::SatRegion& region = satRegionAt(m, ctx.region);
                region.extra += piece;
            } else {
                kept[s] += piece;
            }
        }
        // The reader's default temperature, the standard temperature, in the shortest deck value that
        // reads back to exactly that kelvin value.
        if (s == 0)
            m.initial.temper = m.units == ModelUnits::Field ? zan::kStandardTemperatureFahrenheitReadBack
                                                            : zan::kStandardTemperatureCelsius;
        if (s == 4 && !zglobal.empty()) {
            std::string list;
            for (const auto& comp : m.fluid.comps) {
                auto it = zglobal.find(comp.name);
                if (!list.empty()) list += ' ';
                list += shortestNumberText(it == zglobal.end() ? 0.0 : it->second);
            }
            m.initial.zglobal = list;
        }
    }
    for (int s = 0; s < 7; ++s) m.extra[s] = kept[s];
    const ScheduleScan scan = scanSchedule(
        [&] {
            std::vector<ImportStatement> run;
            run.reserve(lists[6].size());
            for (const ImportStatement* st : lists[6]) run.push_back(*st);
            return run;
        }(),
        &text);
    std::string reason;
    bool inForms = applySchedule(m, scan, reason);
    if (!inForms) {
        m.schedule.wells.clear();
        m.schedule.periods.clear();
        m.extra[6].clear();
    }
    m.syncControls();
    RoundTripInput input{scan, inForms, reason, lists, {ctx.ni, ctx.nj, ctx.nk}};
    std::array<std::string, 7> first;
    const RoundTripResult firstCheck = checkRoundTrip(input, m, first);
    for (int s = 0; s < 7; ++s)
        if (!firstCheck.reproduced[s]) {
            m.raw[s] = deckText[s].empty() ? " " : deckText[s];
            m.extra[s].clear();
            if (lost) (*lost)[s] = firstCheck.lost[s];
        }
    std::array<std::string, 7> second;
    const RoundTripResult secondCheck = checkRoundTrip(input, m, second);
    for (int s = 0; s < 7; ++s)
        if (!secondCheck.reproduced[s])
            throw std::runtime_error(std::string("internal: section ") + sectionTitle(s) + " not reproduced");
    int k = 0;
    for (int s = 0; s < 7; ++s) {
        if (!m.raw[s].empty()) {
            notes.push_back(std::string(sectionTitle(s)) + ": kept as text (" + first[s] + ")");
            continue;
        }
        ++k;
        if (!m.extra[s].empty())
            notes.push_back(std::string(sectionTitle(s)) + ": in the forms; " +
                            std::to_string(std::count(m.extra[s].begin(), m.extra[s].end(), '\n')) +
                            " statement(s) without a form kept as free text");
    }
    notes.insert(notes.begin(),
                 "Imported " + fileName(path) + ": " + std::to_string(k) + " of " + std::to_string(7) +
                     " sections in the forms; the saved deck reproduces the original statements");
    out = m;
    return true;
}

}  // namespace

void prepareImportSource(const std::string& file, std::string& text) {
    const std::string base = std::filesystem::path(file).parent_path().string();
    std::string out;
    std::size_t pos = 0;
    while (pos < text.size()) {
        std::size_t lf = text.find('\n', pos);
        if (lf == std::string::npos) lf = text.size();
        out += rebaseFileReferences(text.substr(pos, lf - pos), base, std::string(), nullptr);
        out += '\n';
        pos = lf + 1;
    }
    text = std::move(out);
    for (int pass = 0; pass < 100; ++pass) {
        ImportTokens tokens;
        try {
            zan::deckread::TokenizeOptions plain;
            plain.expandIncludes = false;
            zan::deckread::Tokenizer::tokenize(tokens, file, &text, plain);
        } catch (const std::exception&) {
            return;  // the stream reports the fault with its place
        }
        std::size_t at = 0;
        for (std::size_t i = 1; i < tokens.size() && at == 0; ++i) {
            if (tokens[i].line != tokens[i - 1].line) continue;
            if (designerSectionOpenedBy(keywordName(tokens[i])) != 0 &&
                zan::deckread::startsStatement(tokens, i))
                at = static_cast<std::size_t>(tokens[i].offset);
        }
        if (at == 0) break;
        text.insert(at, 1, '\n');
    }
}

bool importDeck(const std::string& text, const std::string& path, BuilderModel& out,
                std::vector<std::string>& notes, std::string& error,
                std::array<std::vector<std::string>, 7>* lost) {
    try {
        return runImport(text, path, out, notes, error, lost);
    } catch (const std::exception& e) {
        error = std::string("import failed: ") + e.what();
        return false;
    }
}

}  // namespace studio
