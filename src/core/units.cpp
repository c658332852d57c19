#include "core/units.hpp"

#include <array>
#include <cctype>
#include <stdexcept>
#include <string>

namespace zan {

namespace {

// Common to every non-FIELD system: cP, mD, Celsius.
UnitSystem metricBase(std::int32_t kind) {
    UnitSystem u;
    u.kind = kind;
    u.time = kSecondsPerDay;
    u.length = 1.0;
    u.liquidVolume = 1.0;
    u.gasVolume = 1.0;
    u.density = 1.0;
    u.viscosity = kPascalSecondsPerCentipoise;
    u.permeability = kSquareMetresPerMilliDarcy;
    u.energy = 1.0;
    u.fahrenheit = false;
    return u;
}

UnitSystem makeSi() {
    UnitSystem u = metricBase(UnitSystem::SI);
    u.pressure = kPascalsPerKilopascal;
    u.compressibility = 1.0 / kPascalsPerKilopascal;
    return u;
}

UnitSystem makeLab() {
    UnitSystem u = metricBase(UnitSystem::Lab);
    u.pressure = kPascalsPerKilopascal;
    u.length = kMetresPerCentimetre;
    u.time = kSecondsPerMinute;
    u.liquidVolume = kCubicMetresPerCubicCentimetre;
    u.gasVolume = kCubicMetresPerCubicCentimetre;
    u.density = kKilogramsPerCubicMetrePerGramPerCubicCentimetre;
    u.compressibility = 1.0 / kPascalsPerKilopascal;
    return u;
}

UnitSystem makeMetric() {
    UnitSystem u = metricBase(UnitSystem::Metric);
    u.pressure = kPascalsPerBar;
    u.compressibility = 1.0 / kPascalsPerBar;
    return u;
}

constexpr std::array<std::string_view, 4> kNames = {"FIELD", "SI", "LAB", "METRIC"};

}  // namespace

UnitSystem unitSystemOfKind(std::int32_t kind) {
    switch (kind) {
        case UnitSystem::Field:
            return UnitSystem{};
        case UnitSystem::SI:
            return makeSi();
        case UnitSystem::Lab:
            return makeLab();
        case UnitSystem::Metric:
            return makeMetric();
        default:
            throw std::invalid_argument("unit system kind " + std::to_string(kind) + " is not 0..3");
    }
}

std::string_view unitSystemName(std::int32_t kind) {
    if (kind < 0 || kind >= static_cast<std::int32_t>(kNames.size())) return {};
    return kNames[static_cast<std::size_t>(kind)];
}

std::optional<UnitSystem> unitSystemNamed(std::string_view name) {
    for (std::size_t k = 0; k < kNames.size(); ++k) {
        if (name == kNames[k]) return unitSystemOfKind(static_cast<std::int32_t>(k));
    }
    return std::nullopt;
}

std::optional<UnitSystem> findUnitSystem(std::string_view word) {
    if (!word.empty() && word.front() == '*') word.remove_prefix(1);
    std::string name(word);
    for (char& c : name) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return unitSystemNamed(name);
}

std::string unsupportedUnitSystemMessage(std::string_view word) {
    return "*INUNIT " + std::string(word) + " not supported (FIELD, SI, LAB, METRIC)";
}

UnitSystem unitSystemForWord(std::string_view word) {
    if (auto u = findUnitSystem(word)) return *u;
    throw std::runtime_error(unsupportedUnitSystemMessage(word));
}

}  // namespace zan
