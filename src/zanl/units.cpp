#include "zanl/units.hpp"

#include "zanl/numbers.hpp"
#include "zanl/text.hpp"

namespace zan::zanl {

namespace {

constexpr double kPsi = 6894.757293168361;           // 0.45359237 kg x standard gravity / 0.0254^2 m2, Pa
constexpr double kBarrel = 0.158987294928;           // m3
constexpr double kCubicFoot = 0.028316846592000004;  // 0.3048^3 m3

}  // namespace

const std::map<std::string, UnitDef>& unitTable() {
    static const std::map<std::string, UnitDef> table = {
        {"bar", {"pressure", 100000.0, 0}},
        {"psi", {"pressure", kPsi, 0}},
        {"psia", {"pressure", kPsi, 0}},
        {"kpa", {"pressure", 1000.0, 0}},
        {"pa", {"pressure", 1.0, 0}},
        {"atm", {"pressure", 101325.0, 0}},
        {"mpa", {"pressure", 1000000.0, 0}},
        {"m", {"length", 1.0, 0}},
        {"ft", {"length", 0.3048, 0}},
        {"cm", {"length", 0.01, 0}},
        {"in", {"length", 0.0254, 0}},
        {"m3/day", {"vol", 1.0, 0}},
        {"sm3/day", {"vol", 1.0, 0}},
        {"bbl/day", {"liq", kBarrel, 0}},
        {"stb/day", {"liq", kBarrel, 0}},
        {"rb/day", {"liq", kBarrel, 0}},
        {"scf/day", {"gas", kCubicFoot, 0}},
        {"mscf/day", {"gas", 28.316846592000005, 0}},
        {"mmscf/day", {"gas", 28316.846592000005, 0}},
        {"kg/m3", {"density", 1.0, 0}},
        {"lb/ft3", {"density", 16.018463373960138, 0}},
        {"g/cm3", {"density", 1000.0, 0}},
        {"1/bar", {"compress", 1e-05, 0}},
        {"1/psi", {"compress", 0.00014503773773020924, 0}},
        {"1/kpa", {"compress", 0.001, 0}},
        {"1/pa", {"compress", 1.0, 0}},
        {"md", {"perm", 9.869233e-16, 0}},
        {"darcy", {"perm", 9.869233e-13, 0}},
        {"cp", {"visc", 1.0, 0}},
        {"mpa.s", {"visc", 1.0, 0}},
        {"c", {"temp", 0.0, 'C'}},
        {"f", {"temp", 0.0, 'F'}},
        {"k", {"temp", 0.0, 'K'}},
        {"r", {"temp", 0.0, 'R'}},
        {"day", {"time", 86400.0, 0}},
        {"days", {"time", 86400.0, 0}},
        {"year", {"time", 31536000.0, 0}},
        {"years", {"time", 31536000.0, 0}},
        {"min", {"time", 60.0, 0}},
        {"hour", {"time", 3600.0, 0}},
        {"hours", {"time", 3600.0, 0}},
        {"psi/ft", {"pgrad", 22620.59479385945, 0}},
        {"bar/m", {"pgrad", 100000.0, 0}},
        {"kpa/m", {"pgrad", 1000.0, 0}},
    };
    return table;
}

const std::map<std::string, std::map<std::string, double>>& systemUnits() {
    // Lab rates are cm3 per minute, as the simulator's LAB decks read them: 1e-6 m3 / 60 s in m3/day.
    static const std::map<std::string, std::map<std::string, double>> table = {
        {"field",
         {{"pressure", kPsi},
          {"length", 0.3048},
          {"liq", kBarrel},
          {"gas", kCubicFoot},
          {"density", 16.018463373960138},
          {"compress", 0.00014503773773020924},
          {"time", 86400.0},
          {"pgrad", 22620.59479385945}}},
        {"metric",
         {{"pressure", 100000.0},
          {"length", 1.0},
          {"liq", 1.0},
          {"gas", 1.0},
          {"density", 1.0},
          {"compress", 1e-05},
          {"time", 86400.0},
          {"pgrad", 100000.0}}},
        {"si",
         {{"pressure", 1000.0},
          {"length", 1.0},
          {"liq", 1.0},
          {"gas", 1.0},
          {"density", 1.0},
          {"compress", 0.001},
          {"time", 86400.0},
          {"pgrad", 1000.0}}},
        {"lab",
         {{"pressure", 1000.0},
          {"length", 0.01},
          {"liq", 0.00144},
          {"gas", 0.00144},
          {"density", 1000.0},
          {"compress", 0.001},
          {"time", 60.0},
          {"pgrad", 100000.0}}},
    };
    return table;
}

std::string unitLabel(const std::string& system, const std::string& quantity) {
    using Labels = std::map<std::string, std::string>;
    static const std::map<std::string, Labels> table = {
        {"field",
         {{"pressure", "psi"},
          {"length", "ft"},
          {"liq", "stb/day"},
          {"gas", "scf/day"},
          {"density", "lb/ft3"},
          {"compress", "1/psi"},
          {"temp", "F"},
          {"perm", "md"},
          {"visc", "cp"},
          {"time", "days"},
          {"pgrad", "psi/ft"}}},
        {"metric",
         {{"pressure", "bar"},
          {"length", "m"},
          {"liq", "m3/day"},
          {"gas", "m3/day"},
          {"density", "kg/m3"},
          {"compress", "1/bar"},
          {"temp", "C"},
          {"perm", "md"},
          {"visc", "cp"},
          {"time", "days"},
          {"pgrad", "bar/m"}}},
        {"si",
         {{"pressure", "kpa"},
          {"length", "m"},
          {"liq", "m3/day"},
          {"gas", "m3/day"},
          {"density", "kg/m3"},
          {"compress", "1/kpa"},
          {"temp", "C"},
          {"perm", "md"},
          {"visc", "cp"},
          {"time", "days"},
          {"pgrad", "kpa/m"}}},
        {"lab", {{"perm", "md"}, {"visc", "cp"}, {"time", "min"}}},
    };
    const auto s = table.find(system);
    if (s == table.end()) return {};
    const auto q = s->second.find(quantity);
    return q == s->second.end() ? std::string() : q->second;
}

bool isUnit(const std::string& word) {
    return unitTable().count(lower(word)) > 0;
}

bool isUnitSystem(const std::string& word) {
    return word == "field" || word == "metric" || word == "si" || word == "lab";
}

std::string quantityText(const std::string& system, double number, const std::string& quantity) {
    std::string text = numberText(number);
    if (quantity.empty()) return text;
    const std::string label = unitLabel(system, quantity);
    if (!label.empty()) text += " " + label;
    return text;
}

}  // namespace zan::zanl
