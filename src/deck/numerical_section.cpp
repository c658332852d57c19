// The numerical-controls section (*NUMERICAL): time-step limits, iteration limits, tolerances, the
// linear solver, *NORM change targets and the convergence switches. The solver controls of CMG
// decks are consumed with one warning, since the fully implicit CPR-AMG solver has no use for them.
#include <cstdint>
#include <string>

#include "deck/keyword_table.hpp"
#include "deck/located.hpp"
#include "deck/reader.hpp"
#include "deck/section_tables.hpp"
#include "deck/value_ranges.hpp"

namespace zan::deckread {

namespace {

// *DTMAX and *DTMIN: a time in deck units.
void readTimeStepLimit(Reader& r, const std::string& name) {
    const std::uint64_t valueAt = r.cursor;
    const double value = r.readNumber() * r.units.time;
    if (name == "DTMAX") checkValueRange(r, name, value, r.units.time, valueAt);
    (name == "DTMAX" ? r.caseSpec.maxTimeStep : r.caseSpec.minTimeStep) = value;
}

// *MAXSTEPS, *NEWTONCYC and *MINCYC: whole numbers; only *MINCYC is range-checked.
void readIterationLimit(Reader& r, const std::string& name) {
    const std::uint64_t keyword = keywordIndex(r);
    const std::int32_t value = r.readInt();
    if (name == "MAXSTEPS") {
        r.caseSpec.maxSteps = value;
    } else if (name == "NEWTONCYC") {
        r.caseSpec.maxNewtonIterations = value;
    } else {
        r.caseSpec.minNewtonIterations = value;
        if (value < 0) failAt(r, keyword, "*MINCYC must be >= 0");
    }
}

// *CNVTOL, *MBTOL and *LINTOL: dimensionless tolerances.
void readTolerance(Reader& r, const std::string& name) {
    const double value = r.readNumber();
    if (name == "CNVTOL")
        r.caseSpec.convergenceTolerance = value;
    else if (name == "MBTOL")
        r.caseSpec.materialBalanceTolerance = value;
    else
        r.caseSpec.linearTolerance = value;
}

// *SOLVER word: CPR (also for the CMG names AIMSOL and PARASOL) or DIRECT.
void readSolver(Reader& r, const std::string& /*name*/) {
    const std::uint64_t keyword = keywordIndex(r);
    const std::string word = r.readWord();
    if (word == "CPR" || word == "AIMSOL" || word == "PARASOL")
        r.caseSpec.linearSolver = "cpr";
    else if (word == "DIRECT")
        r.caseSpec.linearSolver = "direct";
    else
        failAt(r, keyword, "*SOLVER must be *CPR, *DIRECT (or CMG *AIMSOL / *PARASOL)");
}

void readThreads(Reader& r, const std::string& /*name*/) {
    r.caseSpec.threads = r.readInt();
}

// *NORM: pairs of target name and value, ended by the first token that is no target name.
void readNorm(Reader& r, const std::string& /*name*/) {
    while (r.atKeyword()) {
        const std::string target = keywordOf(r.tokens[r.cursor]);
        if (target == "PRESS") {
            ++r.cursor;
            r.caseSpec.normPressure = r.readNumber() * r.units.pressure;
        } else if (target == "SATUR") {
            ++r.cursor;
            r.caseSpec.normSaturation = r.readNumber();
        } else if (target == "TEMP") {
            ++r.cursor;
            r.caseSpec.normTemperature = r.units.temperatureDifferenceToKelvin(r.readNumber());
            r.caseSpec.normTemperatureGiven = true;
        } else if (target == "GMOLAR" || target == "AQUEOUS" || target == "SATURCOMP") {
            ++r.cursor;
            r.readNumber();  // targets of compositional CMG decks: not used here
        } else {
            return;
        }
    }
}

// *RELAXCNV, *RELAXRECOVER and *BACKTRACK: ON or OFF. The last two record that the deck chose,
// so that the thermal defaults applied when the deck ends leave the choice alone.
void readSwitch(Reader& r, const std::string& name) {
    const std::uint64_t keyword = keywordIndex(r);
    const std::string word = r.readWord();
    if (word != "ON" && word != "OFF") failAt(r, keyword, "*" + name + " expects *ON or *OFF");
    const bool on = word == "ON";
    if (name == "RELAXCNV") {
        r.caseSpec.relaxConvergence = on;
    } else if (name == "RELAXRECOVER") {
        r.caseSpec.relaxRecovery = on;
        r.caseSpec.relaxRecoveryGiven = true;
    } else {
        r.caseSpec.backtracking = on;
        r.caseSpec.backtrackingGiven = true;
    }
}

// *DTFAILGROW factor steps: the time-step growth limit for the steps after a failed one.
void readFailGrowth(Reader& r, const std::string& /*name*/) {
    const std::uint64_t keyword = keywordIndex(r);
    r.caseSpec.failGrowthFactor = r.readNumber();
    r.caseSpec.failGrowthSteps = r.readInt();
    if (!(r.caseSpec.failGrowthFactor >= 1.0) || r.caseSpec.failGrowthSteps < 0)
        failAt(r, keyword, "*DTFAILGROW: growth factor >= 1 and number of steps >= 0");
}

// *CONVERGE [*MAXRES | *LOOSE ...] [numbers]: consumed and ignored.
void skipConverge(Reader& r, const std::string& /*name*/) {
    const std::uint64_t keyword = keywordIndex(r);
    while (r.peekIs("MAXRES") || r.peekIs("LOOSE")) ++r.cursor;
    while (r.atNumber()) r.readNumber();
    warnAt(r, keyword, "*CONVERGE ignored (use *CNVTOL / *MBTOL)");
}

// CMG solver and AIM controls: the rest of the keyword's line is consumed; the first one warns.
void skipCmgControl(Reader& r, const std::string& name) {
    const std::uint64_t keyword = keywordIndex(r);
    if (keyword < r.tokens.size()) {
        const Token& at = r.tokens[keyword];
        while (!r.atEnd() && r.tokens[r.cursor].line == at.line && r.tokens[r.cursor].file == at.file)
            ++r.cursor;
    }
    if (!r.numericalScratch.cmgControlsWarned)
        warnAt(r, keyword,
               "*" + name + " and other CMG solver / AIM controls are not used (fully implicit, CPR-AMG)");
    r.numericalScratch.cmgControlsWarned = true;
}

}  // namespace

const KeywordTable& numericalKeywords() {
    static const KeywordTable table{
        {"DTMAX", readTimeStepLimit, "dt", "time", "Largest time step [days].", "*DTMAX 30.0\n", 136},
        {"DTMIN", readTimeStepLimit, "dt", "time", "Smallest time step [days].", "*DTMIN 1.0E-6\n", 137},
        {"MAXSTEPS", readIterationLimit, "n", "", "Largest number of time steps of the run.",
         "*MAXSTEPS 100000\n", 138},
        {"NEWTONCYC", readIterationLimit, "n", "", "Largest number of Newton iterations of a time step.",
         "*NEWTONCYC 12\n", 139},
        {"MINCYC", readIterationLimit},
        {"CNVTOL", readTolerance, "tolerance", "", "Convergence tolerance of the scaled residuals.",
         "*CNVTOL 0.001\n", 142},
        {"MBTOL", readTolerance, "tolerance", "", "Material-balance tolerance.", "*MBTOL 1.0E-7\n", 143},
        {"LINTOL", readTolerance},
        {"SOLVER", readSolver, "*CPR | *DIRECT", "", "Linear solver: *CPR (iterative, default) or *DIRECT.",
         "*SOLVER *CPR\n", 144},
        {"THREADS", readThreads, "n", "", "Number of CPU threads of the run.", "*THREADS 4\n", 145},
        {"NORM", readNorm, "*PRESS p | *SATUR s | *TEMP t, repeated", "",
         "Typical changes per step: *PRESS [psi | kPa], *SATUR, *TEMP.", "*NORM *PRESS 200.0 *SATUR 0.2\n",
         141},
        {"RELAXCNV", readSwitch},
        {"RELAXRECOVER", readSwitch},
        {"BACKTRACK", readSwitch, "*ON | *OFF", "", "Line search on the Newton updates: *ON or *OFF.",
         "*BACKTRACK *ON\n", 140},
        {"DTFAILGROW", readFailGrowth},
        {"CONVERGE", skipConverge},
        {"PRECC", skipCmgControl},
        {"NORTH", skipCmgControl},
        {"AIM", skipCmgControl},
        {"ADTSC", skipCmgControl},
        {"PIVOT", skipCmgControl},
        {"SORDER", skipCmgControl},
        {"PDEGAA", skipCmgControl},
        {"PDEGAB", skipCmgControl},
        {"NCUTS", skipCmgControl},
        {"ITERMAX", skipCmgControl},
        {"MAXCHANGE", skipCmgControl},
    };
    return table;
}

void Reader::readNumericalKeyword(const std::string& name) {
    if (!dispatchKeyword(numericalKeywords(), *this, name)) keywordNotRead = true;
}

}  // namespace zan::deckread
