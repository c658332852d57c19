#include "core/developer_options.hpp"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "core/platform.hpp"

namespace zan {

namespace {

std::int32_t saturate(long long v) {
    if (v > INT32_MAX) return INT32_MAX;
    if (v < INT32_MIN) return INT32_MIN;
    return static_cast<std::int32_t>(v);
}

// Reads an integer the way "%d" does at `pos` (blanks, a sign, digits); advances `pos` past it.
std::optional<std::int32_t> scanInt(const std::string& text, std::size_t& pos) {
    const char* begin = text.c_str() + pos;
    char* end = nullptr;
    const long long v = std::strtoll(begin, &end, 10);
    if (end == begin) return std::nullopt;
    pos += static_cast<std::size_t>(end - begin);
    return saturate(v);
}

// "STEP,ITERATION,PATH": the integers are kept as far as they are read; the path (at most 1023
// characters, ending at the first white space) only when all three fields are present.
void readDumpRequest(const std::string& text, SimulatorOptions& o) {
    std::size_t pos = 0;
    const auto step = scanInt(text, pos);
    if (!step) return;
    o.dumpLinStep = *step;
    if (pos >= text.size() || text[pos] != ',') return;
    ++pos;
    const auto iteration = scanInt(text, pos);
    if (!iteration) return;
    o.dumpLinIteration = *iteration;
    if (pos >= text.size() || text[pos] != ',') return;
    ++pos;
    while (pos < text.size() && std::isspace(static_cast<unsigned char>(text[pos]))) ++pos;
    std::size_t end = pos;
    while (end < text.size() && end - pos < 1023 && !std::isspace(static_cast<unsigned char>(text[end])))
        ++end;
    if (end > pos) o.dumpLinPath = text.substr(pos, end - pos);
}

// Every integer in the text, whatever separates them ("3,17, 40").
std::vector<std::int32_t> integerList(const std::string& text) {
    std::vector<std::int32_t> out;
    std::size_t pos = 0;
    while (pos < text.size()) {
        if (const auto v = scanInt(text, pos))
            out.push_back(*v);
        else
            ++pos;
    }
    return out;
}

// A count read as a real number: negative is 0, and it saturates instead of overflowing.
std::uint64_t unsignedCount(const std::string& text) {
    const double d = leadingReal(text);
    return !(d > 0.0) ? 0 : d >= 1.8e19 ? UINT64_MAX : static_cast<std::uint64_t>(d);
}

// Reads each variable once and keeps the set ones with their texts.
class Reader {
  public:
    Reader(const EnvironmentLookup& lookup, DeveloperOptions& out) : lookup_(lookup), out_(out) {}

    std::optional<std::string> text(const char* name) {
        std::optional<std::string> v = lookup_(name);
        if (v) out_.setSwitches.emplace_back(name, *v);
        return v;
    }
    bool present(const char* name) { return text(name).has_value(); }
    void integer(const char* name, std::int32_t& member) {
        if (const auto v = text(name)) member = leadingInt32(*v);
    }
    void real(const char* name, double& member) {
        if (const auto v = text(name)) member = leadingReal(*v);
    }
    void flag(const char* name, bool& member) {
        if (const auto v = text(name)) member = leadingInt32(*v) != 0;
    }

  private:
    const EnvironmentLookup& lookup_;
    DeveloperOptions& out_;
};

void readSimulator(Reader& r, SimulatorOptions& o) {
    r.integer("ZAN_WSWITCH", o.wswitch);
    r.integer("ZAN_EARLYCUT", o.earlycut);
    r.integer("ZAN_BT_MAX", o.btMax);
    r.real("ZAN_BT_FACTOR", o.btFactor);
    r.integer("ZAN_LIN_SCALE", o.linScale);
    r.integer("ZAN_LIN_EW", o.linEw);
    r.real("ZAN_LIN_EW_MAX", o.linEwMax);
    r.real("ZAN_LIN_EW_MIN", o.linEwMin);
    r.integer("ZAN_DT_ITS", o.dtIts);
    r.real("ZAN_DT_GROWD", o.dtGrowd);
    r.real("ZAN_DT_DECAYD", o.dtDecayd);
    // The cut factor always lies in [0.05, 0.9]; text that is no number (or NaN) gives 0.05.
    double cut = o.dtCut;
    r.real("ZAN_DT_CUT", cut);
    o.dtCut = std::isnan(cut) ? 0.05 : std::min(std::max(cut, 0.05), 0.9);
    r.integer("ZAN_DIRECT_BELOW", o.directBelow);
    if (const auto v = r.text("ZAN_DUMP_LIN")) readDumpRequest(*v, o);
}

void readLinear(Reader& r, LinearSolveSettings& s) {
    if (const auto v = r.text("ZAN_CPR_WEIGHTS")) {
        s.weights = *v;
        s.weightsChosen = true;
    }
    r.flag("ZAN_AMG_ILU0", s.ilu0);
    r.flag("ZAN_AMG_JACOBI", s.jacobi);
    r.real("ZAN_LIN_TOL", s.tolerance);
    r.integer("ZAN_AMG_REUSE_ITS", s.reuseIterations);
    r.real("ZAN_CPR_PTOL", s.pressureTolerance);
    r.real("ZAN_AMG_STRENGTH", s.strength);
    if (const auto v = r.text("ZAN_LIN_MAXIT")) s.maxIterations = std::max(10, leadingInt32(*v));
    if (const auto v = r.text("ZAN_LIN_RESTART")) s.restart = std::max(5, leadingInt32(*v));
    if (const auto v = r.text("ZAN_CPR_THERMAL")) s.thermalSwitch = leadingInt32(*v) != 0 ? 1 : 0;
    r.real("ZAN_LIN_INEXACT", s.inexactTolerance);
    if (const auto v = r.text("ZAN_DIRECT_MAX")) s.directMax = unsignedCount(*v);
}

void readDiagnostics(Reader& r, DiagnosticSwitches& d) {
    const bool relax = r.present("ZAN_RELAX");
    const bool noRelax = r.present("ZAN_NO_RELAX");
    d.relax = relax && !noRelax;
    r.real("ZAN_PROBE_DZ", d.probeStep);
    r.integer("ZAN_PROBE_CELL", d.probeCell);
    if (const auto v = r.text("ZAN_DEBUG_CELLS")) d.debugCells = integerList(*v);
    if (const auto v = r.text("ZAN_FDJAC")) d.fdJacobian = parseFdJacobianTrigger(v->c_str());
    r.real("ZAN_FDJAC_H", d.fdJacobianStep);
    d.fdJacobianUnfrozen = r.present("ZAN_FDJAC_UNFROZEN");
    d.noSres = r.present("ZAN_NO_SRES");
    if (const auto v = r.text("ZAN_DUMP_AP")) d.pressureMatrixDump = *v;
}

}  // namespace

double LinearSolveSettings::strengthInUse() const {
    return strength > 0.0 && std::isfinite(strength) ? strength : 0.08;
}

FdJacobianTrigger parseFdJacobianTrigger(const char* text) {
    FdJacobianTrigger t;
    if (!text) return t;
    t.set = true;
    int step = t.step;
    int iteration = t.iteration;
    int cells = t.cells;
    std::sscanf(text, "%d,%d,%d", &step, &iteration, &cells);
    t.step = step;
    t.iteration = iteration;
    t.cells = cells;
    return t;
}

std::int32_t leadingInt32(const std::string& text) {
    std::size_t pos = 0;
    return scanInt(text, pos).value_or(0);
}

double leadingReal(const std::string& text) {
    double value = 0.0;
    if (platform::parseDoubleClassic(text, value) == 0) return 0.0;
    return value;
}

DeveloperOptions readDeveloperOptions(const EnvironmentLookup& lookup) {
    DeveloperOptions o;
    Reader r(lookup, o);
    if (const auto v = r.text("ZAN_SUITE_DATA")) o.dataFolder = *v;
    readSimulator(r, o.simulator);
    readLinear(r, o.linear);
    readDiagnostics(r, o.diagnostics);
    o.driver.noChop = r.present("ZAN_NOCHOP");
    o.driver.lagCapillaryNumber = r.present("ZAN_NC_LAG");
    if (const auto v = r.text("ZAN_CHOP_OVERSHOOT")) o.driver.chopOvershoot = leadingReal(*v);
    o.driver.saltFreeVapour = r.present("ZAN_OPM_GAS_SALINITY0");
    r.integer("ZAN_DUMP_CELL", o.model.dumpCell);
    o.model.noFreeze = r.present("ZAN_NO_FREEZE");
    o.model.wellHeadAverage = r.present("ZAN_WELL_HEAD_AVG");
    o.model.injectCellGasDensity = r.present("ZAN_INJ_CELL_GAS_DENSITY");
    o.model.injectionEnergyAtStream = r.present("ZAN_OPM_INJ_ENERGY");
    o.wells.groupDebug = r.present("ZAN_GROUP_DEBUG");
    o.wells.noCrossflow = r.present("ZAN_NO_XFLOW");
    o.chemistry.trace = r.present("ZAN_CHEM_TRACE");
    o.chemistry.debug = r.present("ZAN_CHEM_DEBUG");
    o.roundTripTrace = r.present("ZAN_RT_DEBUG");
    o.model.mswDebug = r.present("ZAN_MSW_DEBUG");
    o.view.debugAxes = r.present("ZAN_DEBUG_AXES");
    return o;
}

std::vector<std::string> DeveloperOptions::describe() const {
    std::vector<std::string> lines;
    lines.reserve(setSwitches.size());
    for (const auto& [name, text] : setSwitches) lines.push_back("developer option " + name + " = " + text);
    return lines;
}

}  // namespace zan
