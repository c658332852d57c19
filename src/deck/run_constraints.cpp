// Well operating constraints and monitors of the *RUN section (*OPERATE, *TARGET, *ALTER, *MONITOR, *RETEST,
// *INJMULT, *BHPDEPTH), the unit factors of constraint values, and the table of the well-control keywords.
#include <cctype>
#include <cmath>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/number_text.hpp"
#include "core/udq_spec.hpp"
#include "core/units.hpp"
#include "core/well_spec.hpp"
#include "deck/located.hpp"
#include "deck/reader.hpp"
#include "deck/run_control_keywords.hpp"
#include "deck/run_udq.hpp"
#include "deck/run_wells.hpp"
#include "deck/value_ranges.hpp"

namespace zan::deckread {

namespace {

struct NamedKind {
    std::string_view name;
    WellControlType kind;
};

// Constraint types of *OPERATE; *TARGET accepts the first six.
constexpr NamedKind kOperateTypes[] = {
    {"BHP", WellControlType::Bhp},   {"STO", WellControlType::Sto}, {"STW", WellControlType::Stw},
    {"STG", WellControlType::Stg},   {"STL", WellControlType::Stl}, {"BHF", WellControlType::Bhf},
    {"MASS", WellControlType::Mass}, {"THP", WellControlType::Thp}, {"WHP", WellControlType::Thp},
};
constexpr std::size_t kTargetTypeCount = 6;

bool findKind(std::string_view word, std::size_t count, WellControlType& kind) {
    for (std::size_t n = 0; n < count; ++n) {
        if (kOperateTypes[n].name == word) {
            kind = kOperateTypes[n].kind;
            return true;
        }
    }
    return false;
}

// A target on the surface rate of a phase the model does not have is refused: the well could
// never meet it. A limit on it never binds and stays accepted, as do the liquid and mass rates.
void requireRatePhase(Reader& r, std::uint64_t typeAt, WellControlType kind, const std::string& what) {
    if (kind == WellControlType::Sto) requirePhase(r, typeAt, Phase::Oil, what);
    if (kind == WellControlType::Stw) requirePhase(r, typeAt, Phase::Water, what);
    if (kind == WellControlType::Stg) requirePhase(r, typeAt, Phase::Gas, what);
}

bool isPressureKind(WellControlType kind) {
    return kind == WellControlType::Bhp || kind == WellControlType::Thp;
}

// The row of the value ranges that a limit of this kind is checked against.
std::string_view limitRange(WellControlType kind) {
    if (isPressureKind(kind)) return "OPERATE pressure";
    return kind == WellControlType::Mass ? "OPERATE MASS" : "OPERATE rate";
}

// Sets the limit of the same kind and direction, or appends one; `uda` names the user quantity in
// place of the number (empty: the number stands).
void setConstraint(WellSpec& well, WellControlType kind, bool isMax, double value, const std::string& uda) {
    for (WellConstraint& c : well.constraints) {
        if (c.kind == kind && c.isMax == isMax) {
            c.value = value;
            c.index = -1;
            c.uda = uda;
            return;
        }
    }
    well.constraints.push_back(WellConstraint{kind, isMax, value, -1, uda});
}

// *OPERATE [*MAX | *MIN] type value | quantity [actions]: a user quantity (FU*, WU*) in place of
// the number gives the limit its value, in the deck's units, before every time step.
void readOperate(Reader& r, const std::string& keyword) {
    bool isMax = false;
    bool directionGiven = true;
    if (r.peekIs("MAX")) {
        ++r.cursor;
        isMax = true;
    } else if (r.peekIs("MIN")) {
        ++r.cursor;
    } else {
        directionGiven = false;
    }
    if (!directionGiven) {
        if (r.runScratch.currentWells.empty()) r.fail("*OPERATE expects *MAX or *MIN");
        // Without a direction an injector is limited from above and a producer from below.
        isMax = findWell(r, r.runScratch.currentWells.front()).injector;
    }
    const std::string type = r.readWord();
    WellControlType kind = WellControlType::Bhp;
    if (!findKind(type, std::size(kOperateTypes), kind)) {
        --r.cursor;
        r.fail("*OPERATE type " + type + " not supported (BHP STO STW STG STL BHF MASS THP/WHP)");
    }
    // The first constraint of a well is its target.
    bool target = false;
    for (const WellSpec* well : currentWellSpecs(r)) target = target || well->constraints.empty();
    if (target) requireRatePhase(r, r.cursor - 1, kind, "*OPERATE *" + type);
    const std::uint64_t valueAt = r.cursor;
    const std::string uda = readUda(r, 'W', "*OPERATE *" + type);
    if (!uda.empty() && kind == WellControlType::Mass)
        failAt(r, valueAt, "*OPERATE *MASS: a user quantity in place of the number is not supported yet");
    const double factor = rateUnitFactor(r, kind);
    const double value = uda.empty() ? r.readNumber() * factor : kUdaPending;
    if (uda.empty()) checkValueRange(r, limitRange(kind), value, factor, valueAt);
    const std::int32_t valueLine = previousTokenLine(r);
    while (onLine(r, valueLine) &&
           (r.peekIs("CONT") || r.peekIs("SHUTIN") || r.peekIs("STOP") || r.peekIs("REPEAT"))) {
        const std::string action = keywordOf(r.tokens[r.cursor]);
        if (action != "CONT") r.warn("*OPERATE action *" + action + " not implemented: treated as *CONT");
        ++r.cursor;
    }
    for (WellSpec* well : requireCurrentWells(r, keyword)) {
        setConstraint(*well, kind, isMax, value, uda);
        // A maximum rate of 0 shuts the well, any other maximum rate opens it.
        if (isMax && !isPressureKind(kind)) well->open = value != 0.0;
    }
}

// *TARGET type 'w1' 'w2' ... v1 v2 ...: the named wells' controlling constraint.
void readTarget(Reader& r, const std::string&) {
    const std::string type = r.readWord();
    WellControlType kind = WellControlType::Bhp;
    if (!findKind(type, kTargetTypeCount, kind)) {
        --r.cursor;
        r.fail("*TARGET type " + type + " not supported (BHP STO STW STG STL BHF)");
    }
    requireRatePhase(r, r.cursor - 1, kind, "*TARGET *" + type);
    const std::vector<std::string> names = readWellNames(r, true);
    const std::uint64_t first = r.cursor;
    const std::vector<double> values = r.readValues(names.size());
    const double factor = rateUnitFactor(r, kind);
    for (std::size_t n = 0; n < values.size(); ++n)
        checkValueRange(r, limitRange(kind), values[n] * factor, factor, valueTokenIndex(r, first, n));
    for (std::size_t n = 0; n < names.size(); ++n) {
        WellSpec& well = findWell(r, names[n]);
        const bool isMax = kind != WellControlType::Bhp || well.injector;
        auto& list = well.constraints;
        for (auto it = list.begin(); it != list.end(); ++it) {
            if (it->kind == kind && it->isMax == isMax) {
                list.erase(it);
                break;
            }
        }
        list.insert(list.begin(), WellConstraint{kind, isMax, values[n] * factor, -1, {}});
        well.open = values[n] > 0.0 || kind == WellControlType::Bhp;
    }
}

// *ALTER well-list v1 v2 ...: new values of the controlling constraints.
void readAlter(Reader& r, const std::string&) {
    const std::vector<std::string> names = readWellList(r);
    const std::uint64_t first = r.cursor;
    const std::vector<double> values = r.readValues(names.size());
    for (std::size_t n = 0; n < names.size(); ++n) {
        WellSpec& well = findWell(r, names[n]);
        if (well.constraints.empty())
            r.fail("*ALTER on well " + quotedExcerpt(names[n]) + " without *OPERATE");
        WellConstraint& primary = well.constraints.front();
        const double factor = rateUnitFactor(r, primary.kind);
        checkValueRange(r, limitRange(primary.kind), values[n] * factor, factor,
                        valueTokenIndex(r, first, n));
        primary.value = values[n] * factor;
        primary.uda.clear();  // the new number stands instead of a user quantity
        well.open = values[n] != 0.0;
    }
}

// *MONITOR [*MAX | *MIN] quantity value action [*REPEAT | *BELOW] [*POTENTIAL] [*ENDRUN]
void readMonitor(Reader& r, const std::string& keyword) {
    WellMonitor monitor;
    if (r.peekIs("MAX")) {
        ++r.cursor;
        monitor.isMax = 1;
    } else if (r.peekIs("MIN")) {
        ++r.cursor;
        monitor.isMax = 0;
    } else {
        std::string word;
        if (!r.atEnd() && !r.tokens[r.cursor].quoted) {
            word = r.tokens[r.cursor].text;
            if (!word.empty() && word[0] == '*') word.erase(0, 1);
        }
        // Ratio limits default to upper limits.
        if (word != "GOR" && word != "WCUT" && word != "WOR" && word != "WGR" && word != "GLR")
            r.fail("*MONITOR: expected *MIN or *MAX (or *GOR / *WCUT / *WOR / *WGR / *GLR)");
        monitor.isMax = 1;
    }
    monitor.quantity = r.readWord();
    const std::string& q = monitor.quantity;
    const UnitSystem& u = r.units;
    bool temperature = false;
    double factor = 1.0;
    if (q == "STO" || q == "STW" || q == "STL" || q == "BHF") {
        factor = u.liquidVolume / u.time;
    } else if (q == "STG") {
        factor = u.gasVolume / u.time;
    } else if (q == "GOR" || q == "GLR") {
        factor = u.gasVolume / u.liquidVolume;
    } else if (q == "WGR") {
        factor = u.liquidVolume / u.gasVolume;
    } else if (q == "BHP") {
        factor = u.pressure;
    } else if (q == "TEMP") {
        temperature = true;
    } else if (q != "WCUT" && q != "WOR") {
        --r.cursor;
        r.fail("*MONITOR " + q + " is not supported (STO STW STG STL BHF WCUT WOR GOR WGR GLR BHP TEMP)");
    }
    const double value = r.readNumber();
    monitor.limit = temperature ? u.temperatureToKelvin(value) : value * factor;
    const std::string action = r.readWord();
    if (action == "STOP") {
        monitor.action = 0;
    } else if (action == "SHUTIN") {
        monitor.action = 1;
        if (r.peekIs("REPEAT")) {
            ++r.cursor;
            monitor.action = 2;
        }
    } else if (action == "SHUTLAYER") {
        monitor.action = 3;
        if (r.peekIs("BELOW")) {
            ++r.cursor;
            monitor.action = 4;
        }
    } else {
        --r.cursor;
        r.fail("*MONITOR action *" + action +
               " is not supported (*STOP, *SHUTIN [*REPEAT], *SHUTLAYER [*BELOW])");
    }
    for (bool more = true; more;) {
        more = false;
        if (r.peekIs("POTENTIAL")) {
            ++r.cursor;
            monitor.potential = more = true;
        }
        if (r.peekIs("ENDRUN")) {
            ++r.cursor;
            monitor.endRun = more = true;
        }
    }
    if (r.runScratch.currentWells.empty()) r.fail("*" + keyword + " without a current well");
    for (WellSpec* well : currentWellSpecs(r)) well->monitors.push_back(monitor);
}

// *RETEST interval 'reasons' [tests]: how the current wells, once the run shut them for one of the
// reasons, are tested for reopening.
void readRetest(Reader& r, const std::string& keyword) {
    WellRetest retest;
    const std::uint64_t at = r.cursor;
    const double interval = r.readNumber();
    if (!(interval >= 0.0)) {
        r.cursor = at;
        r.fail("*RETEST: the interval must be >= 0");
    }
    retest.interval = interval * r.units.time;
    if (r.atEnd() || !r.tokens[r.cursor].quoted)
        r.fail("*RETEST: expected the reasons as a quoted word ('E', 'PE', ...)");
    for (const char c : r.next().raw) {
        const char letter = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        if (std::string_view("PEGDC").find(letter) == std::string_view::npos) {
            --r.cursor;
            r.fail("*RETEST: a reason is one of the letters P, E, G, D and C");
        }
        if (retest.reasons.find(letter) == std::string::npos) retest.reasons += letter;
    }
    if (!r.atEnd() && r.isNumberAt(r.cursor)) {
        const double tests = r.readNumber();
        if (!(tests >= 0.0) || tests != std::floor(tests) || tests > 1e9) {
            --r.cursor;
            r.fail("*RETEST: the number of tests must be a whole number >= 0");
        }
        retest.tests = static_cast<std::int32_t>(tests);
    }
    for (WellSpec* well : requireCurrentWells(r, keyword)) well->retest = retest;
}

// *INJMULT opening-pressure gradient [*WREV | *CREV | *CIRR]: the injectivity of the current wells
// above a fracture-opening pressure.
void readInjmult(Reader& r, const std::string& keyword) {
    InjectivityMultiplier m;
    const std::uint64_t at = r.cursor;
    m.openingPressure = r.readNumber() * r.units.pressure;
    const double gradient = r.readNumber();
    if (!(gradient >= 0.0)) {
        r.cursor = at + 1;
        r.fail("*INJMULT: the gradient must be >= 0");
    }
    m.gradient = gradient / r.units.pressure;
    if (r.peekIs("WREV")) {
        ++r.cursor;
    } else if (r.peekIs("CREV")) {
        ++r.cursor;
        m.mode = 1;
    } else if (r.peekIs("CIRR")) {
        ++r.cursor;
        m.mode = 2;
    }
    for (WellSpec* well : requireCurrentWells(r, keyword)) well->injectivity = m;
}

// *BHPDEPTH well-list depth
void readBhpDepth(Reader& r, const std::string&) {
    const std::vector<std::string> names = readWellList(r);
    const double depth = r.readNumber() * r.units.length;
    for (const std::string& name : names) findWell(r, name).bhpDepth = depth;
}

}  // namespace

double rateUnitFactor(const Reader& reader, WellControlType kind) {
    const UnitSystem& u = reader.units;
    switch (kind) {
        case WellControlType::Bhp:
        case WellControlType::Thp:
            return u.pressure;
        case WellControlType::Stg:
            return u.gasVolume / u.time;
        case WellControlType::Mass:
            return massRateFactor(u);
        default:
            return u.liquidVolume / u.time;
    }
}

std::vector<WellSpec*> requireCurrentWells(Reader& reader, const std::string& keyword) {
    if (reader.runScratch.currentWells.empty()) reader.fail("*" + keyword + " without a current well");
    return currentWellSpecs(reader);
}

std::vector<std::string> readQuotedNames(Reader& reader) {
    std::vector<std::string> names;
    while (!reader.atEnd() && reader.tokens[reader.cursor].quoted) names.push_back(reader.next().raw);
    return names;
}

void addConstraintKeywords(KeywordTable& table) {
    table.emplace({"OPERATE", readOperate, "[*MAX | *MIN] type value [*CONT [*REPEAT] | *SHUTIN | *STOP]", "",
                   "Constraint: *MAX|*MIN *STO|*STW|*STG|*STL|*BHP|*BHF|*MASS value.",
                   "*OPERATE *MAX *STW 1000.0\n", 153});
    table.emplace("TARGET", readTarget);
    table.emplace({"ALTER", readAlter, "'well' ..., then one value per well", "",
                   "New value of the first constraint of the named wells.", "*ALTER 'P1'\n  500.0\n", 158});
    table.emplace("MONITOR", readMonitor);
    table.emplace("RETEST", readRetest);
    table.emplace("INJMULT", readInjmult);
    table.emplace({"BHPDEPTH", readBhpDepth, "'well' ... depth", "length",
                   "Reference depth of the bottom-hole pressure of a well [ft | m].",
                   "*BHPDEPTH 'P1' 8400.0\n", 159});
}

const KeywordTable& runControlKeywords() {
    static const KeywordTable table = [] {
        KeywordTable t;
        addConstraintKeywords(t);
        addPerforationKeywords(t);
        addStreamKeywords(t);
        addGroupKeywords(t);
        addWellboreKeywords(t);
        return t;
    }();
    return table;
}

}  // namespace zan::deckread
