// Groups of the *RUN section: the group tree (*GROUP ... *ATTACHTO), production and injection
// controls (*GCONP, *GCONI with recycling and pressure maintenance), on-time fractions (*ON-TIME)
// and the apportionment method (*APPOR-METHOD), which is read and answered with a note.
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "core/number_text.hpp"
#include "core/udq_spec.hpp"
#include "core/well_spec.hpp"
#include "deck/reader.hpp"
#include "deck/run_control_keywords.hpp"
#include "deck/run_udq.hpp"
#include "deck/run_wells.hpp"

namespace zan::deckread {

namespace {

const char* const kRoot = "FIELD";

GroupSpec* groupNamed(std::vector<GroupSpec>& groups, const std::string& name) {
    for (GroupSpec& g : groups)
        if (g.name == name) return &g;
    return nullptr;
}

// Fails when hanging `name` under `parent` would close a loop in the group tree; the message lists
// the loop from `name` back to itself. The walk is bounded by the list size, so a loop that came
// from elsewhere cannot hang it either.
void refuseCycle(Reader& r, const std::string& name, const std::string& parent) {
    std::vector<GroupSpec>& groups = r.runScratch.groups;
    std::string chain = name;
    std::string up = parent;
    for (std::size_t steps = 0; steps <= groups.size() && !up.empty(); ++steps) {
        chain += " -> " + up;
        if (up == name)
            r.fail("*GROUP " + quotedExcerpt(name) + " *ATTACHTO " + quotedExcerpt(parent) +
                   " makes a cycle in the group tree: " + chain);
        const GroupSpec* g = groupNamed(groups, up);
        if (g == nullptr) return;
        up = g->parent;
    }
}

// *GROUP 'g1' 'g2' ... [*ATTACHTO 'parent']
void readGroup(Reader& r, const std::string&) {
    const std::vector<std::string> names = readQuotedNames(r);
    if (names.empty()) r.fail("*GROUP expects group names");
    bool attached = false;
    std::string parent = kRoot;
    if (r.peekIs("ATTACHTO")) {
        ++r.cursor;
        parent = r.readWord();
        attached = true;
    }
    std::vector<GroupSpec>& groups = r.runScratch.groups;
    for (const std::string& name : names) {
        // The root named without *ATTACHTO stays the root instead of becoming its own parent.
        const std::string p = !attached && name == kRoot ? std::string() : parent;
        refuseCycle(r, name, p);
        if (GroupSpec* existing = groupNamed(groups, name)) {
            existing->parent = p;
        } else {
            GroupSpec added;
            added.name = name;
            added.parent = p;
            groups.push_back(added);
        }
    }
    if (groupNamed(groups, kRoot) == nullptr) {
        GroupSpec root;
        root.name = kRoot;
        groups.insert(groups.begin(), root);
    }
}

bool isRateType(const std::string& type, WellControlType& kind) {
    if (type == "STO")
        kind = WellControlType::Sto;
    else if (type == "STW")
        kind = WellControlType::Stw;
    else if (type == "STG")
        kind = WellControlType::Stg;
    else if (type == "STL")
        kind = WellControlType::Stl;
    else
        return false;
    return true;
}

bool isGroupAction(const Reader& r) {
    for (const char* action : {"CONT", "REPEAT", "SHUTIN", "STOP", "SHUTALL", "SHUTMOWS", "SHUTMOW"})
        if (r.peekIs(action)) return true;
    return false;
}

// Whether a *MAX or *TARGET item starts under the cursor. *TARGET opens an item only with NONE or
// with a type and a number (or a user quantity's name) after it; otherwise it is the next keyword of
// the section.
bool atControlItem(const Reader& r) {
    if (r.peekIs("MAX")) return true;
    if (!r.peekIs("TARGET")) return false;
    const std::uint64_t after = r.cursor + 1;
    if (after < r.tokens.size()) {
        const Token& t = r.tokens[after];
        if (!t.quoted && (t.text == "NONE" || t.text == "*NONE")) return true;
    }
    return r.isNumberAt(r.cursor + 2) || knownQuantityAt(r, r.cursor + 2);
}

// One *MAX / *TARGET item of *GCONP or *GCONI, the cursor on the *MAX or *TARGET.
void readControlItem(Reader& r, const std::string& keyword, const std::vector<std::string>& names) {
    ++r.cursor;
    const bool production = keyword == "GCONP";
    const std::string type = r.readWord();
    if (type == "NONE") {
        for (const std::string& name : names) {
            GroupSpec& g = findOrAddGroup(r, name);
            if (production) {
                g.productionMode = "NONE";
                g.oilRate = g.waterRate = g.gasRate = g.liquidRate = g.reservoirRate = -1.0;
                g.oilRateUda = g.waterRateUda = g.gasRateUda = g.liquidRateUda = g.reservoirRateUda = "";
            } else {
                g.waterInjection = GroupInjectionSpec{};
                g.gasInjection = GroupInjectionSpec{};
            }
        }
        return;
    }
    WellControlType kind = WellControlType::Bhp;
    if (!isRateType(type, kind)) {
        --r.cursor;
        r.fail("*" + keyword + ": constraint type " + type + " not supported (STO STW STG STL)");
    }
    // A user quantity (FU*, GU*) in place of the number gives the target its value before every step.
    const std::string uda = readUda(r, 'G', "*" + keyword + " *" + type);
    const double value = uda.empty() ? r.readNumber() * rateUnitFactor(r, kind) : kUdaPending;
    const std::int32_t line = previousTokenLine(r);
    while (onLine(r, line) && isGroupAction(r)) {
        const std::string action = keywordOf(r.tokens[r.cursor]);
        if (action != "CONT" && action != "REPEAT")
            r.warn("*" + keyword + " action *" + action + ": the limit is applied as a rate limit (*CONT)");
        ++r.cursor;
    }
    if (!production && kind != WellControlType::Stw && kind != WellControlType::Stg)
        r.fail("*GCONI: *STW or *STG expected");
    for (const std::string& name : names) {
        GroupSpec& g = findOrAddGroup(r, name);
        if (production) {
            static const char* const kModes[] = {"", "ORAT", "WRAT", "GRAT", "LRAT"};
            double* rates[] = {nullptr, &g.oilRate, &g.waterRate, &g.gasRate, &g.liquidRate};
            std::string* udas[] = {nullptr, &g.oilRateUda, &g.waterRateUda, &g.gasRateUda, &g.liquidRateUda};
            const auto slot = static_cast<std::size_t>(kind);  // STO 1 ... STL 4
            *rates[slot] = value;
            *udas[slot] = uda;
            if (g.productionMode == "NONE") g.productionMode = kModes[slot];
        } else {
            GroupInjectionSpec& part = kind == WellControlType::Stw ? g.waterInjection : g.gasInjection;
            part.surfaceRate = value;
            part.surfaceRateUda = uda;
            if (part.mode == "NONE") part.mode = "RATE";
        }
    }
}

GroupInjectionSpec& injectionPart(GroupSpec& g, bool gas) {
    return gas ? g.gasInjection : g.waterInjection;
}

// The *GCONI items beyond *MAX / *TARGET; false when the token under the cursor is none of them.
bool readInjectionItem(Reader& r, const std::vector<std::string>& names) {
    if (r.peekIs("RECYCLE")) {
        ++r.cursor;
        if (r.peekIs("RECFRC")) {
            ++r.cursor;
            const std::size_t n = r.caseSpec.fluid.eos.components.size();
            const std::vector<double> fractions = r.readValues(n > 0 ? n : 1);
            for (const double f : fractions) {
                if (std::fabs(f - 1.0) > 1e-9) {
                    warnAtLastToken(r, "*RECFRC component fractions other than 1 are not modelled");
                    break;
                }
            }
            return true;
        }
        const std::string phase = r.readWord();
        const std::string uda = readUda(r, 'G', "*RECYCLE *" + phase);
        const double fraction = uda.empty() ? r.readNumber() : kUdaPending;
        for (const std::string& name : names) {
            GroupInjectionSpec& part = injectionPart(findOrAddGroup(r, name), phase != "WATER");
            part.mode = "REIN";
            part.reinjectionFraction = fraction;
            part.reinjectionFractionUda = uda;
        }
        return true;
    }
    if (r.peekIs("PMAINT")) {
        ++r.cursor;
        const std::string phase = r.readWord();
        if (phase != "WATER" && phase != "GAS") {
            --r.cursor;
            r.fail("*PMAINT expects *WATER or *GAS");
        }
        for (const std::string& name : names)
            injectionPart(findOrAddGroup(r, name), phase == "GAS").mode = "PMAINT";
        r.runScratch.pmaintPhase = phase;
        return true;
    }
    if (r.peekIs("PMSECT")) {
        ++r.cursor;
        const std::string sector = r.readWord();
        if (sector != kRoot)
            r.fail("*PMSECT " + quotedExcerpt(sector) +
                   ": only the full field ('FIELD') is supported as pressure-maintenance sector");
        return true;
    }
    if (r.peekIs("PMTARG")) {
        ++r.cursor;
        const double target = r.readNumber() * r.units.pressure;
        for (const std::string& name : names)
            injectionPart(findOrAddGroup(r, name), r.runScratch.pmaintPhase == "GAS").pressureTarget = target;
        return true;
    }
    if (r.peekIs("PMCOEF") || r.peekIs("PMMAXR")) {
        ++r.cursor;
        const std::int32_t line = previousTokenLine(r);
        while (onLine(r, line) && !r.atKeyword()) ++r.cursor;
        warnAtLastToken(
            r,
            "*PMCOEF / *PMMAXR: GEM's internal pressure-maintenance coefficients are not published; "
            "Zan Suite uses its material-balance controller");
        return true;
    }
    return false;
}

// *GCONP / *GCONI 'g1' ... then control items.
void readGroupControls(Reader& r, const std::string& keyword) {
    const std::vector<std::string> names = readQuotedNames(r);
    if (names.empty()) r.fail("*" + keyword + " expects group names");
    while (!r.atEnd()) {
        if (atControlItem(r)) {
            readControlItem(r, keyword, names);
            continue;
        }
        if (keyword == "GCONP" || !readInjectionItem(r, names)) break;
    }
}

// *ON-TIME 'name' ... f ...: fractions of groups, well-name patterns or wells.
void readOnTime(Reader& r, const std::string&) {
    const std::vector<std::string> names = readQuotedNames(r);
    if (names.empty()) r.fail("*ON-TIME expects quoted well or group names");
    const std::vector<double> fractions = r.readValues(names.size());
    for (std::size_t n = 0; n < names.size(); ++n) {
        double f = fractions[n];
        if (!(f >= 0.0 && f <= 1.0))
            r.fail("*ON-TIME fractions must lie in [0, 1] (values below 0.001 are set to 0.001)");
        if (f < 0.001) f = 0.001;
        const std::string& name = names[n];
        if (GroupSpec* g = findGroup(r, name)) {
            g->onTimeFraction = f;
        } else if (const std::size_t star = name.find('*'); star != std::string::npos) {
            const std::string prefix = name.substr(0, star);
            for (auto& [wellName, well] : r.runScratch.wells)
                if (wellName.compare(0, prefix.size(), prefix) == 0) well.onTimeFraction = f;
        } else {
            findWell(r, name).onTimeFraction = f;
        }
    }
}

// *APPOR-METHOD groups, then *PROD / *GASI / *WATI blocks with a method each.
void readApporMethod(Reader& r, const std::string&) {
    while (!r.atEnd() && !r.atKeyword()) ++r.cursor;
    while (r.peekIs("PROD") || r.peekIs("GASI") || r.peekIs("WATI")) {
        ++r.cursor;
        while (!r.atEnd() && !r.atKeyword()) ++r.cursor;
        if (r.peekIs("IP") || r.peekIs("GUIDE") || r.peekIs("INGUIDE") || r.peekIs("PRIORITY")) {
            const std::string method = r.readWord();
            if (method != "IP")
                warnAtLastToken(r, "*APPOR-METHOD *" + method + ": instantaneous potentials (*IP) used");
        }
    }
}

}  // namespace

void addGroupKeywords(KeywordTable& table) {
    table.emplace("GROUP", readGroup);
    table.emplace("GCONP", readGroupControls);
    table.emplace("GCONI", readGroupControls);
    table.emplace("ON-TIME", readOnTime);
    table.emplace("APPOR-METHOD", readApporMethod);
    addGuideFormulaKeyword(table);
}

}  // namespace zan::deckread
