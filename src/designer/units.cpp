#include "designer/units.hpp"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <stdexcept>
#include <string_view>
#include <type_traits>
#include <variant>
#include <vector>

#include "core/fluid_spec.hpp"
#include "core/unit_factors.hpp"
#include "deck/keyword_rows.hpp"
#include "designer/builder_model.hpp"
#include "designer/model_fields.hpp"

namespace studio {

UnitFactors UnitFactors::forSystem(const std::string& system) {
    UnitFactors f;  // METRIC
    if (system == "SI") {
        f.pressure = zan::kPascalsPerKilopascal;
        f.compressibility = 1.0 / zan::kPascalsPerKilopascal;
    } else if (system == "FIELD") {
        const double lb = zan::kKilogramsPerPound, ft3 = zan::kCubicMetresPerCubicFoot,
                     btu = zan::kJoulesPerBtu;
        const double perDegree = zan::kFahrenheitPerKelvin;
        f.pressure = zan::kPascalsPerPsi;
        f.length = zan::kMetresPerFoot;
        f.liquidVolume = zan::kCubicMetresPerBarrel;
        f.gasVolume = ft3;
        f.density = zan::kKilogramsPerCubicMetrePerPoundPerCubicFoot;
        f.compressibility = 1 / f.pressure;
        f.fahrenheit = true;
        f.concentration = zan::kKilogramsPerCubicMetrePerPoundPerBarrel;
        f.interfacialTension = zan::kNewtonsPerPoundForce / zan::kMetresPerInch;
        f.specificHeat = btu * perDegree / lb;  // 4186.8 J/(kg K) per Btu/(lb F)
        f.volumetricHeat = btu * perDegree / ft3;
        f.thermalConductivity = btu * perDegree / (zan::kMetresPerFoot * zan::kSecondsPerDay);
        f.perTemperature = perDegree;
        f.mass = lb;
        f.molarMass = 0.001;
        f.molarDensity = lb * 1000 / ft3;
        f.molarEnergy = btu / (lb * 1000);
    }
    return f;
}

double defaultRockDensity(ModelUnits system) {
    double v = zan::PolymerSpec{}.rockDensity;
    return UnitPair{UnitFactors::forSystem("METRIC"), UnitFactors::forSystem(word(system))}.concentration(v);
}

double& UnitPair::temperature(double& v) const {
    double c = (s.fahrenheit ? (v - 32) * 5 / 9 : v) + zan::kKelvinAtZeroCelsius;
    c = c - zan::kKelvinAtZeroCelsius;
    v = t.fahrenheit ? c * 9 / 5 + 32 : c;
    return v;
}
double& UnitPair::pressure(double& v) const {
    return v = scale(v, &UnitFactors::pressure);
}
double& UnitPair::length(double& v) const {
    return v = scale(v, &UnitFactors::length);
}
double& UnitPair::compressibility(double& v) const {
    return v = scale(v, &UnitFactors::compressibility);
}
double& UnitPair::density(double& v) const {
    return v = scale(v, &UnitFactors::density);
}
double& UnitPair::gasLiquidRatio(double& v) const {
    return v = (s.gasVolume / s.liquidVolume) * v / (t.gasVolume / t.liquidVolume);
}
double& UnitPair::liquidGasRatio(double& v) const {
    return v = (s.liquidVolume / s.gasVolume) * v / (t.liquidVolume / t.gasVolume);
}
double& UnitPair::concentration(double& v) const {
    return v = scale(v, &UnitFactors::concentration);
}

// ---- free keyword text ----

namespace {

struct FreeToken {
    std::size_t offset, length;
    int line;
};

std::vector<FreeToken> freeTokens(const std::string& text) {
    std::vector<FreeToken> tokens;
    int line = 0;
    std::size_t i = 0;
    while (i < text.size()) {
        const char c = text[i];
        if (c == '\n') {
            ++line;
            ++i;
        } else if (std::isspace(static_cast<unsigned char>(c))) {
            ++i;
        } else if (c == '*' && i + 1 < text.size() && text[i + 1] == '*') {
            while (i < text.size() && text[i] != '\n') ++i;
        } else {
            const std::size_t start = i;
            while (i < text.size() && !std::isspace(static_cast<unsigned char>(text[i]))) ++i;
            tokens.push_back({start, i - start, line});
        }
    }
    return tokens;
}

// The keyword name of "*Name" tokens, else empty.
std::string freeKeyword(const std::string& token) {
    if (token.size() < 2 || token[0] != '*' || !std::isalpha(static_cast<unsigned char>(token[1]))) return {};
    std::string name = token.substr(1);
    for (char& ch : name) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
    return name;
}

bool plainNumber(const std::string& token, double& v) {
    if (token.empty()) return false;
    char* end = nullptr;
    v = std::strtod(token.c_str(), &end);
    return end == token.c_str() + token.size() && std::fabs(v) <= std::numeric_limits<double>::max();
}

enum class TextQuantity {
    None,
    Same,  // a unit that is one in every system (days, cP, mD): converted to itself
    Pressure,
    GasLiquid,
    LiquidGas,
    Temperature,
    Compressibility,
    Density,
    Length,
    PressurePerLength,
    VolumetricHeat,
    ThermalConductivity,
};

// The quantity of a keyword's numbers by the dimension of its keyword row; None when the row gives
// none, or one that the designer's systems do not tell apart from others ("density" also stands
// for the polymer concentrations, which convert as concentrations).
TextQuantity quantityOf(const std::string& name) {
    // Cell arrays whose rows give no dimension, in the units the reader takes them in.
    if (name == "GMELASTMOD") return TextQuantity::Pressure;
    if (name == "HEATCR") return TextQuantity::VolumetricHeat;
    if (name == "THCONR") return TextQuantity::ThermalConductivity;
    const zan::deckread::KeywordRow* row = zan::deckread::keywordRow(name);
    const std::string_view dimension = row != nullptr ? row->dimension : "";
    if (dimension == "density") return name == "DENSITY" ? TextQuantity::Density : TextQuantity::None;
    return dimension == "temperature"       ? TextQuantity::Temperature
           : dimension == "pressure"        ? TextQuantity::Pressure
           : dimension == "compressibility" ? TextQuantity::Compressibility
           : dimension == "length"          ? TextQuantity::Length
           : dimension == "time" || dimension == "viscosity" || dimension == "permeability"
               ? TextQuantity::Same
               : TextQuantity::None;
}

// Keywords whose numbers are records of one line, by column: the depth tables of the initial state
// (depth, then value) and the geomechanics records (*GMOVERBURDEN n size E nu [growth], *GMTOPLOAD
// load [*RIGID], *GMSTRESS gradient [ratio], *GMFAILURE angle [cohesion]).
std::vector<TextQuantity> recordColumns(const std::string& name) {
    using Q = TextQuantity;
    if (name == "RSVD") return {Q::Length, Q::GasLiquid};
    if (name == "PBVD") return {Q::Length, Q::Pressure};
    if (name == "GMOVERBURDEN" || name == "GMUNDERBURDEN" || name == "GMSIDEBURDEN")
        return {Q::None, Q::Length, Q::Pressure, Q::None, Q::None};
    if (name == "GMTOPLOAD") return {Q::Pressure};
    if (name == "GMSTRESS") return {Q::PressurePerLength, Q::None};
    if (name == "GMFAILURE") return {Q::None, Q::Pressure};
    return {};
}

// The words that stay inside a cell array's values: *CON v, *IVAR ..., *MATRIX *CON v.
bool cellArrayWord(const std::string& name) {
    return name == "CON" || name == "IVAR" || name == "JVAR" || name == "KVAR" || name == "ALL" ||
           name == "MATRIX" || name == "FRACTURE";
}

// A repeat count "n*v" with a whole positive n: the offset of v in the token, else 0.
std::size_t repeatValueOffset(const std::string& token) {
    const std::size_t star = token.find('*');
    if (star == std::string::npos || star == 0 || star + 1 >= token.size()) return 0;
    for (std::size_t i = 0; i < star; ++i)
        if (!std::isdigit(static_cast<unsigned char>(token[i]))) return 0;
    return star + 1;
}

// Keywords whose values are fractions or counts in every system, which their keyword rows do not
// mark as unitless.
bool fractionKeyword(const std::string& name) {
    return name == "POR" || name == "NETGROSS" || name == "SW" || name == "SO" || name == "SG" ||
           name == "BWI" || name == "VWI" || name == "KDIR" || name == "GEOMECH" || name == "GMPOISSON" ||
           name == "GMBIOT" || name == "GMBOUNDARY" || name == "GMCOUPLING";
}

struct Replacement {
    std::size_t offset, length;
    std::string text;
};

}  // namespace

std::set<std::string> convertFreeText(std::string& text, const UnitPair& pair,
                                      std::set<std::string>& failed) {
    std::set<std::string> converted;
    if (text.empty()) return converted;
    const std::vector<FreeToken> tokens = freeTokens(text);
    auto tokenText = [&](std::size_t k) { return text.substr(tokens[k].offset, tokens[k].length); };
    std::vector<Replacement> retained;

    std::size_t k = 0;
    while (k < tokens.size()) {
        const std::string name = freeKeyword(tokenText(k));
        const bool table = name == "PVT" || name == "PVDG" || name == "PVTO";
        const bool single =
            name == "TRES" || name == "CW" || name == "CVW" || name == "REFPW" || name == "DENSITY";
        const std::vector<TextQuantity> columns = recordColumns(name);
        // Any other keyword whose numbers all have the one quantity of its row: every value up to the
        // next keyword, cell-array words and a region number passed over, repeat counts kept.
        const TextQuantity every =
            table || single || !columns.empty() ? TextQuantity::None : quantityOf(name);
        if (!table && !single && columns.empty() && every == TextQuantity::None) {
            ++k;
            continue;
        }
        const int keywordLine = tokens[k].line;
        ++k;
        bool bg = false;
        if (name == "PVT" && k < tokens.size()) {
            const std::string sub = freeKeyword(tokenText(k));
            if (sub == "BG" || sub == "EG" || sub == "ZG") {
                bg = sub == "BG";
                ++k;
            }
        } else if (name == "DENSITY" && k < tokens.size() && !freeKeyword(tokenText(k)).empty()) {
            ++k;
        }
        double v = 0;
        if (table && k < tokens.size() && tokens[k].line == keywordLine &&
            freeKeyword(tokenText(k)).empty() && plainNumber(tokenText(k), v))
            ++k;  // table number

        std::vector<Replacement> block;
        bool ok = true;
        int count = 0, prevLine = -1;
        std::size_t taken = 0;
        while (k < tokens.size()) {
            const std::string word = freeKeyword(tokenText(k));
            if (!word.empty()) {
                if (every == TextQuantity::None) break;
                if (cellArrayWord(word)) {
                    ++k;
                    continue;
                }
                if (word != "REGION") {
                    // A keyword that starts its line starts the next statement; any other word
                    // inside these values (*IJK boxes, *MOD ...) holds numbers that are not of
                    // this quantity, so the keyword is not converted.
                    ok = k > 0 && tokens[k - 1].line != tokens[k].line;
                    break;
                }
                k += 2;  // *REGION r: a region number, no unit
                if (k > tokens.size()) k = tokens.size();
                continue;
            }
            if (single && taken == 1) break;
            std::string value = tokenText(k);
            std::size_t valueAt = 0;
            if (every != TextQuantity::None) {
                valueAt = repeatValueOffset(value);
                value.erase(0, valueAt);
            }
            ++taken;
            TextQuantity q = every;
            if (name == "PVTO" && value == "/") {
                count = 0;
                ++k;
                continue;
            }
            if (!plainNumber(value, v)) {
                ok = false;
                break;
            }
            if (!columns.empty()) {
                count = tokens[k].line != prevLine ? 1 : count + 1;
                prevLine = tokens[k].line;
                if (count > static_cast<int>(columns.size())) {
                    ok = false;  // a row longer than depth and value
                    break;
                }
                q = columns[static_cast<std::size_t>(count - 1)];
            }
            if (name == "PVTO") {
                ++count;
                q = count == 1             ? TextQuantity::GasLiquid
                    : (count - 2) % 3 == 0 ? TextQuantity::Pressure
                                           : TextQuantity::None;
            } else if (table) {
                count = tokens[k].line != prevLine ? 1 : count + 1;
                prevLine = tokens[k].line;
                if (count == 1) q = TextQuantity::Pressure;
                if (count == 2) q = TextQuantity::GasLiquid;
                if (count == 4 && name == "PVT") q = bg ? TextQuantity::LiquidGas : TextQuantity::GasLiquid;
            } else if (single) {
                q = quantityOf(name);
            }
            double w = v;
            switch (q) {
                case TextQuantity::Pressure:
                    pair.pressure(w);
                    break;
                case TextQuantity::GasLiquid:
                    pair.gasLiquidRatio(w);
                    break;
                case TextQuantity::LiquidGas:
                    pair.liquidGasRatio(w);
                    break;
                case TextQuantity::Temperature:
                    pair.temperature(w);
                    break;
                case TextQuantity::Compressibility:
                    pair.compressibility(w);
                    break;
                case TextQuantity::Density:
                    pair.density(w);
                    break;
                case TextQuantity::Length:
                    pair.length(w);
                    break;
                case TextQuantity::PressurePerLength:
                    w = pair.scale(w, &UnitFactors::pressure) * pair.t.length / pair.s.length;
                    break;
                case TextQuantity::VolumetricHeat:
                    w = pair.scale(w, &UnitFactors::volumetricHeat);
                    break;
                case TextQuantity::ThermalConductivity:
                    w = pair.scale(w, &UnitFactors::thermalConductivity);
                    break;
                case TextQuantity::Same:
                case TextQuantity::None:
                    break;
            }
            if (w != v) {
                char buf[64];
                std::snprintf(buf, sizeof buf, "%.15g", w);
                block.push_back({tokens[k].offset + valueAt, tokens[k].length - valueAt, buf});
            }
            ++k;
        }
        if (ok) {
            retained.insert(retained.end(), block.begin(), block.end());
            converted.insert(name);
        } else {
            failed.insert(name);
        }
    }
    for (auto it = retained.rbegin(); it != retained.rend(); ++it)
        text.replace(it->offset, it->length, it->text);
    for (const std::string& name : failed) converted.erase(name);
    return converted;
}

std::string unconvertedKeywords(FreeTextContext& context, std::string& text) {
    const std::set<std::string> done = convertFreeText(text, context.pair, context.failed);
    context.converted.insert(done.begin(), done.end());
    std::string list;
    std::size_t pos = 0;
    while (pos <= text.size()) {
        std::size_t lf = text.find('\n', pos);
        if (lf == std::string::npos) lf = text.size();
        const std::string line = text.substr(pos, lf - pos);
        pos = lf + 1;
        std::size_t a = 0;
        while (a < line.size() && std::isspace(static_cast<unsigned char>(line[a]))) ++a;
        std::size_t b = a;
        while (b < line.size() && !std::isspace(static_cast<unsigned char>(line[b]))) ++b;
        std::string word = line.substr(a, b - a);
        if (word.rfind("**", 0) == 0) continue;
        if (!word.empty() && word[0] == '*') word.erase(0, 1);
        for (char& ch : word) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
        if (word.empty() || !std::isalpha(static_cast<unsigned char>(word[0]))) continue;
        if (zan::deckread::isUnitless(word) || fractionKeyword(word)) continue;
        if (context.converted.count(word) && !context.failed.count(word)) continue;
        if (list.find("*" + word) != std::string::npos) continue;
        if (!list.empty()) list += ", ";
        list += "*" + word;
    }
    return list;
}

// ---- the whole model ----

namespace {

// An absolute temperature (K or degrees Rankine) between systems.
double absoluteTemperature(double v, const UnitPair& p) {
    if (p.s.fahrenheit) v = v * 5 / 9;
    if (p.t.fahrenheit) v = v * 9 / 5;
    return v;
}

void convertColumn(Table& table, std::size_t column, const auto& convert) {
    for (auto& row : table)
        if (row.size() > column) convert(row[column]);
}

// One number of the quantity.
void convertNumber(double& v, Quantity q, const UnitPair& p) {
    using F = UnitFactors;
    switch (q) {
        case Quantity::None:
            break;
        case Quantity::Length:
            p.length(v);
            break;
        case Quantity::Pressure:
            p.pressure(v);
            break;
        case Quantity::Temperature:
            p.temperature(v);
            break;
        case Quantity::Compressibility:
            p.compressibility(v);
            break;
        case Quantity::Density:
            if (v > 0) p.density(v);
            break;
        case Quantity::GasLiquidRatio:
            p.gasLiquidRatio(v);
            break;
        case Quantity::Concentration:
            p.concentration(v);
            break;
        case Quantity::ThermalConductivity:
            v = p.scale(v, &F::thermalConductivity);
            break;
        case Quantity::VolumetricHeat:
            v = p.scale(v, &F::volumetricHeat);
            break;
        case Quantity::PerArea:
            v = (1 / (p.s.length * p.s.length)) * v / (1 / (p.t.length * p.t.length));
            break;
    }
}

// A field of the model by its description: a number (an unset one stays unset), each number of a
// list, or the constant and the values of a cell array.
void convertField(BuilderModel& m, const FieldDescription& f, const UnitPair& p) {
    std::visit(
        [&](auto pointer) {
            auto& value = pointer(m);
            using T = std::decay_t<decltype(value)>;
            if constexpr (std::is_same_v<T, double>) {
                convertNumber(value, f.quantity, p);
            } else if constexpr (std::is_same_v<T, OptionalNumber>) {
                if (value) convertNumber(*value, f.quantity, p);
            } else if constexpr (std::is_same_v<T, std::vector<double>>) {
                for (double& v : value) convertNumber(v, f.quantity, p);
            } else if constexpr (std::is_same_v<T, ArraySpec>) {
                convertNumber(value.con, f.quantity, p);
                for (double& v : value.values) convertNumber(v, f.quantity, p);
            } else {
                throw std::logic_error(std::string(f.key) + ": no conversion for this kind of field");
            }
        },
        f.member);
}

void convertModel(BuilderModel& m, const UnitPair& p) {
    using F = UnitFactors;
    auto byField = [&](double F::*field) { return [&p, field](double& v) { v = p.scale(v, field); }; };
    auto pressure = [&](double& v) { p.pressure(v); };
    auto temperature = [&](double& v) { p.temperature(v); };
    auto length = [&](double& v) { p.length(v); };
    auto concentration = [&](double& v) { p.concentration(v); };
    // An unset number stays unset.
    auto optional = [](OptionalNumber& v, const auto& convert) {
        if (v) convert(*v);
    };

    // The model's own numbers, lists and cell arrays by the quantity their description gives.
    for (const FieldDescription& f : modelFields())
        if (f.quantity != Quantity::None) convertField(m, f, p);
    convertColumn(m.fluid.pvt, 0, pressure);
    convertColumn(m.fluid.pvt, 1, [&](double& v) { p.gasLiquidRatio(v); });
    if (pvtKindInfo(m.fluid.pvtKind).bg)
        convertColumn(m.fluid.pvt, 3, [&](double& v) { p.liquidGasRatio(v); });
    else
        convertColumn(m.fluid.pvt, 3, [&](double& v) { p.gasLiquidRatio(v); });
    convertColumn(m.thermal.specheat, 0, temperature);
    for (auto& row : m.thermal.specheat)
        for (std::size_t c = 1; c < row.size(); ++c) byField (&F::specificHeat)(row[c]);
    convertColumn(m.thermal.specrock, 0, temperature);
    convertColumn(m.thermal.specrock, 1, byField(&F::volumetricHeat));
    convertColumn(m.thermal.oilvisct, 0, temperature);
    convertColumn(m.thermal.watvisct, 0, temperature);
    for (auto* dent : {&m.thermal.watdentV, &m.thermal.oildentV}) {
        (*dent)[0] = absoluteTemperature((*dent)[0], p);
        (*dent)[1] = p.s.perTemperature * (*dent)[1] / p.t.perTemperature;
        (*dent)[2] = (p.s.perTemperature * p.s.perTemperature) * (*dent)[2] /
                     (p.t.perTemperature * p.t.perTemperature);
    }
    for (Table* t :
         {&m.fluid.plyvisc, &m.fluid.plyads, &m.fluid.surfst, &m.fluid.surfvisc, &m.rockFluid.surfads,
          &m.fluid.alsurfst, &m.rockFluid.alkads, &m.rockFluid.alsurfad, &m.rockFluid.alpolads})
        convertColumn(*t, 0, concentration);
    convertColumn(m.fluid.surfst, 1, byField(&F::interfacialTension));
    for (auto& s : m.fluid.gcSolutions) {
        p.temperature(s.T);
        optional(s.pres, pressure);
    }
    for (auto& c : m.fluid.kvComps) {
        const bool shifted = c.kv1 != 0 || c.kv4 != 0;
        byField (&F::molarMass)(c.cmm);
        if (c.tcrit != 0) p.temperature(c.tcrit);
        p.pressure(c.kv1);
        c.kv4 = (1 / p.s.perTemperature) * c.kv4 / (1 / p.t.perTemperature);
        if (shifted) p.temperature(c.kv5);
        byField (&F::molarDensity)(c.molden);
        p.compressibility(c.cp);
        byField (&F::perTemperature)(c.ct1);
        c.bvisc = absoluteTemperature(c.bvisc, p);
        c.avg = std::pow(p.s.perTemperature, c.bvg) * c.avg / std::pow(p.t.perTemperature, c.bvg);
        const double heat = p.s.perTemperature * p.s.molarEnergy,
                     heatT = p.t.perTemperature * p.t.molarEnergy;
        c.cpl1 = heat * c.cpl1 / heatT;
        c.cpg1 = heat * c.cpg1 / heatT;
        const double e = c.ev == 0 ? 0.38 : c.ev;
        c.hvr = (std::pow(p.s.perTemperature, e) * p.s.molarEnergy) * c.hvr /
                (std::pow(p.t.perTemperature, e) * p.t.molarEnergy);
    }
    for (auto& r : m.rockFluid.sat) {
        p.pressure(r.pcmax);
        convertColumn(r.swt, 3, pressure);
        convertColumn(r.sgt, 3, pressure);
    }
    convertColumn(m.initial.tempvd, 0, length);
    convertColumn(m.initial.tempvd, 1, temperature);
    const double wiS = p.s.liquidVolume / p.s.pressure, wiT = p.t.liquidVolume / p.t.pressure;
    for (auto& w : m.schedule.wells) {
        p.length(w.rw);
        optional(w.bhpDepth, length);
        if (w.perfMode == PerfMode::Wi)
            for (auto& perf : w.perfs) perf.value = wiS * perf.value / wiT;
    }
    for (auto& period : m.schedule.periods)
        for (auto& c : period.ctl) {
            if (c.rateType == RateType::Bhp || c.rateType == RateType::Thp || c.rateType == RateType::Whp)
                p.pressure(c.rate);
            else if (c.rateType == RateType::Stg)
                byField (&F::gasVolume)(c.rate);
            else if (c.rateType == RateType::Mass)
                byField (&F::mass)(c.rate);
            else
                byField (&F::liquidVolume)(c.rate);
            optional(c.bhp, pressure);
            optional(c.tinj, temperature);
            for (OptionalNumber* v : {&c.poly, &c.surf, &c.alk}) optional(*v, concentration);
        }
}

// The defaulted statements that the model does not write.
std::vector<const DefaultedStatement*> unwrittenStatements(const BuilderModel& m) {
    std::vector<const DefaultedStatement*> out;
    for (const DefaultedStatement& d : defaultedStatements())
        if (!d.written(m)) out.push_back(&d);
    return out;
}

}  // namespace

void BuilderModel::relabelUnits(ModelUnits system) {
    const std::vector<const DefaultedStatement*> unwritten = unwrittenStatements(*this);
    units = system;
    for (const DefaultedStatement* d : unwritten) d->reset(*this);
}

bool BuilderModel::convertUnits(const std::string& target, std::vector<std::string>& notes,
                                std::string& error) {
    const std::optional<ModelUnits> targetSystem = parseChoice<ModelUnits>(target);
    if (!targetSystem) {
        error = "unit system " + target + " not supported (METRIC, FIELD, SI)";
        return false;
    }
    if (*targetSystem == units) return true;
    for (int s = 0; s < 7; ++s)
        if (!raw[s].empty()) {
            error =
                std::string("section ") + sectionTitle(s) +
                " is kept as imported text and cannot be converted (use its forms first, or edit the text)";
            return false;
        }
    // Converted on a copy, so that nothing changes unless the whole conversion completes.
    BuilderModel m = *this;
    convertModel(m, UnitPair{UnitFactors::forSystem(word(units)), UnitFactors::forSystem(target)});
    // A statement the deck does not have stays out: its values are the new model's in the target
    // system (the default rock density is 2650 kg/m3 in every system).
    m.units = *targetSystem;
    for (const DefaultedStatement* d : unwrittenStatements(*this)) d->reset(m);
    FreeTextContext context{
        UnitPair{UnitFactors::forSystem(word(units)), UnitFactors::forSystem(target)}, {}, {}};
    // Free text whose values keep units after the pass would describe another case in the new units:
    // the switch is refused, naming each such keyword where it stands.
    std::vector<std::string> unconverted;
    for (int s = 0; s < 7; ++s) {
        const std::string list = unconvertedKeywords(context, m.extra[s]);
        if (!list.empty()) unconverted.push_back(std::string(sectionTitle(s)) + ": " + list);
    }
    for (std::size_t r = 0; r < m.rockFluid.sat.size(); ++r) {
        const std::string list = unconvertedKeywords(context, m.rockFluid.sat[r].extra);
        if (!list.empty()) unconverted.push_back("Rock-fluid region " + std::to_string(r + 1) + ": " + list);
    }
    // The conditions and expressions of user quantities and actions hold the deck's units.
    for (std::size_t p = 0; p < m.schedule.periods.size(); ++p) {
        const std::string list = unconvertedKeywords(context, m.schedule.periods[p].rules);
        if (!list.empty())
            unconverted.push_back("Schedule period " + std::to_string(p + 1) + " rules: " + list);
    }
    std::string failedNames;
    for (const std::string& name : context.failed) failedNames += (failedNames.empty() ? "*" : ", *") + name;
    if (!unconverted.empty() || !failedNames.empty()) {
        std::string where;
        for (const std::string& part : unconverted) where += (where.empty() ? "" : "; ") + part;
        if (!failedNames.empty())
            where += std::string(where.empty() ? "" : " ") + "(" + failedNames +
                     ": values that are not plain numbers, such as a repeat count of a one-value keyword or "
                     "a box of cells)";
        error = "free keyword text has values with units that cannot be converted to " + target + " - " +
                where +
                ". Remove them from the Additional keywords boxes (or move them into the forms), convert, "
                "then type them back in " +
                target + " units";
        return false;
    }
    std::vector<std::string> added;
    std::string names;
    for (const std::string& name : context.converted)
        if (!context.failed.count(name)) names += (names.empty() ? "*" : ", *") + name;
    if (!names.empty())
        added.push_back("Free keyword text: the values of " + names + " were converted to " + target);
    *this = std::move(m);
    notes.insert(notes.end(), added.begin(), added.end());
    return true;
}

}  // namespace studio
