#include "sim/simulator_options.hpp"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <optional>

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

void readInt(const char* name, std::int32_t& member) {
    if (const auto text = platform::environment(name)) member = leadingInt32(*text);
}

void readReal(const char* name, double& member) {
    if (const auto text = platform::environment(name)) member = leadingReal(*text);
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

}  // namespace

std::int32_t leadingInt32(const std::string& text) {
    std::size_t pos = 0;
    return scanInt(text, pos).value_or(0);
}

double leadingReal(const std::string& text) {
    double value = 0.0;
    if (platform::parseDoubleClassic(text, value) == 0) return 0.0;
    return value;
}

SimulatorOptions::SimulatorOptions() {
    readInt("ZAN_WSWITCH", wswitch);
    readInt("ZAN_EARLYCUT", earlycut);
    readInt("ZAN_BT_MAX", btMax);
    readReal("ZAN_BT_FACTOR", btFactor);
    readInt("ZAN_LIN_SCALE", linScale);
    readInt("ZAN_LIN_EW", linEw);
    readReal("ZAN_LIN_EW_MAX", linEwMax);
    readReal("ZAN_LIN_EW_MIN", linEwMin);
    readInt("ZAN_DT_ITS", dtIts);
    readReal("ZAN_DT_GROWD", dtGrowd);
    readReal("ZAN_DT_DECAYD", dtDecayd);

    // The cut factor always lies in [0.05, 0.9]; text that is no number (or NaN) gives 0.05.
    double cut = dtCut;
    if (const auto text = platform::environment("ZAN_DT_CUT")) cut = leadingReal(*text);
    dtCut = std::isnan(cut) ? 0.05 : std::min(std::max(cut, 0.05), 0.9);

    readInt("ZAN_DIRECT_BELOW", directBelow);
    if (const auto text = platform::environment("ZAN_DUMP_LIN")) readDumpRequest(*text, *this);
}

}  // namespace zan
