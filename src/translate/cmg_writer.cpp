// The STARS native-deck writer: the native deck in section order with the fluid model chosen from
// the STARS data (component, steam with dead oil, or K-value model), the steam-model block and the
// per-block end-point arrays.
#include <algorithm>
#include <cmath>
#include <filesystem>

#include "core/if97.hpp"
#include "core/platform.hpp"
#include "core/unit_factors.hpp"
#include "translate/cmg_context.hpp"

namespace zan::deckimport::cmg {

namespace {

// The title as a native string: single quotes unless it holds one, then double quotes; a title
// holding both loses its double quotes (it is only a label).
std::string quotedTitle(std::string title) {
    if (title.find('\'') == std::string::npos) return "'" + title + "'";
    title.erase(std::remove(title.begin(), title.end(), '"'), title.end());
    return "\"" + title + "\"";
}

// The first `count` characters of a UTF-8 text, never cutting a character in two.
std::string firstCharacters(const std::string& text, std::size_t count) {
    std::size_t i = 0, n = 0;
    while (i < text.size() && n < count) {
        ++i;
        while (i < text.size() && (static_cast<unsigned char>(text[i]) & 0xC0) == 0x80) ++i;
        ++n;
    }
    return text.substr(0, i);
}

// A component name as a native string: single quotes unless it holds one.
std::string quotedName(const std::string& name) {
    return name.find('\'') == std::string::npos ? "'" + name + "'" : "\"" + name + "\"";
}

// The critical temperature STARS keeps for water, in deck degrees.
double internalWaterCriticalTemperature(bool si) {
    return si ? 374.15 : 705.47;
}

}  // namespace

double StarsContext::propertyValue(const std::string& keyword, std::size_t index, double fallback) const {
    auto it = componentProperties.find(keyword);
    if (it == componentProperties.end() || it->second.size() <= index) return fallback;
    return it->second[index];
}

std::string StarsContext::rockHeatCapacityText() const {
    double a = rockHeatCapacity;
    const double s = rockHeatCapacitySlope;
    if (a < 0) a = siUnits ? 2347000.0 : 35.0;
    const double offset = siUnits ? zan::kKelvinAtZeroCelsius : zan::kRankineAtZeroFahrenheit;
    std::string out = "*SPECROCK\n";
    for (int T = -50; T <= 1450; T += 100) {
        const double value = (a + (T + offset) * s) * (siUnits ? 0.001 : 1.0);
        out += "  " + formatNumber(T) + " " + formatNumber(value) + "\n";
    }
    return out;
}

void StarsContext::writeEndPoints(std::ostream& out) {
    if (blockEndPoints.empty()) return;
    double swc = 0.0, swcr = 0.0, sorw = 0.0, soirw = 0.0;
    bool table = false;
    auto found = waterOilTables.find(1);
    if (found != waterOilTables.end() && !found->second.empty()) {
        const Table& rows = found->second;
        bool wide = true;
        for (const auto& row : rows) wide = wide && row.size() >= 3;
        if (wide) {
            table = true;
            const std::size_t r = rows.size();
            swc = rows[0][0];
            swcr = rows[0][0];
            for (std::size_t i = 1; i < r && rows[i][1] == 0.0; ++i) swcr = rows[i][0];
            sorw = 1.0 - swc;
            for (std::size_t i = r - 1; i-- > 0;)
                if (rows[i][2] != 0.0) {
                    sorw = 1.0 - rows[i + 1][0];
                    break;
                }
            soirw = 1.0 - rows[r - 1][0];
        }
    }
    auto has = [&](const char* key) { return blockEndPoints.count(key) > 0; };
    if (!table || std::fabs(swc - swcr) < 1e-12) {
        if (has("BSWCON") && !has("BSWCRIT")) blockEndPoints["BSWCRIT"] = blockEndPoints["BSWCON"];
        if (has("BSWCRIT") && !has("BSWCON")) blockEndPoints["BSWCON"] = blockEndPoints["BSWCRIT"];
    }
    if (std::fabs(sorw - soirw) < 1e-12) {
        if (has("BSORW") && !has("BSOIRW")) blockEndPoints["BSOIRW"] = blockEndPoints["BSORW"];
        if (has("BSOIRW") && !has("BSORW")) blockEndPoints["BSORW"] = blockEndPoints["BSOIRW"];
    }
    static const std::pair<const char*, const char*> mapping[] = {
        {"BSWCON", "*SWL"},  {"BSWCRIT", "*SWCR"}, {"BSORW", "*SOWCR"}, {"BKRWIRO", "*KRW"},
        {"BKROCW", "*KRO"},  {"BPCWMAX", "*PCW"},  {"BSGR", "*SGCR"},   {"BSGCON", "*SGL"},
        {"BSORG", "*SOGCR"}, {"BKRGCW", "*KRG"},   {"BPCGMAX", "*PCG"}};
    for (const auto& [stars, native] : mapping)
        if (has(stars)) out << native << allArrayText(blockEndPoints[stars]) << "\n";
    if (has("BSOIRW")) {
        std::vector<double> values = blockEndPoints["BSOIRW"];
        for (double& v : values) v = 1.0 - v;
        out << "*SWU" << allArrayText(values) << "\n";
    }
    if (has("BSOIRG")) {
        std::vector<double> values = blockEndPoints["BSOIRG"];
        const std::vector<double>* connate = has("BSWCON") ? &blockEndPoints["BSWCON"] : nullptr;
        for (std::size_t i = 0; i < values.size(); ++i)
            values[i] = (connate && i < connate->size() ? 1.0 - (*connate)[i] : 1.0 - swc) - values[i];
        out << "*SGU" << allArrayText(values) << "\n";
    }
}

void StarsContext::writeSteamModel(std::ostream& out) {
    const bool si = siUnits;
    const double t0 = si ? zan::kKelvinAtZeroCelsius : zan::kRankineAtZeroFahrenheit;
    const double prsr =
        propertyValue("PRSR", 0, si ? zan::kStandardPressureKilopascals : zan::kStandardPressurePsia);
    const double temr = propertyValue("TEMR", 0, si ? 15.0 : 60.0);
    const double psurf =
        propertyValue("PSURF", 0, si ? zan::kStandardPressureKilopascals : zan::kStandardPressurePsia);
    const double tsurf = propertyValue(
        "TSURF", 0, si ? zan::kStandardTemperatureCelsius : zan::kStandardTemperatureFahrenheit);
    const double cp = propertyValue("CP", 1, 0.0);
    const double ct1 = propertyValue("CT1", 1, 0.0);
    const double ct2 = propertyValue("CT2", 1, 0.0);
    double oilDensity = propertyValue("MASSDEN", 1, std::nan(""));
    if (std::isnan(oilDensity) && componentProperties.count("MOLDEN") && componentProperties.count("CMM"))
        oilDensity = propertyValue("MOLDEN", 1, 0.0) * propertyValue("CMM", 1, 0.0);
    if (!std::isfinite(oilDensity) || oilDensity <= 0)
        report("MODEL", "MASSDEN", "unsupported", "dead-oil density missing (MASSDEN or MOLDEN with CMM)");
    if (ct2 != 0.0) report("MODEL", "CT2", "unsupported", "second-order thermal expansion of the oil");

    const double oilSurface = oilDensity * std::exp((psurf - prsr) * cp - (tsurf - temr) * ct1);
    const double pPa = (si ? zan::kPascalsPerKilopascal : zan::kPascalsPerPsiPublished) * psurf;
    const double tK = (si ? tsurf : (tsurf - 32.0) / zan::kFahrenheitPerKelvin) + zan::kKelvinAtZeroCelsius;
    double waterSurface = 1.0 / thermo::if97Region1(tK, pPa).v;
    if (!si) waterSurface /= zan::kKilogramsPerCubicMetrePerPoundPerCubicFoot;

    out << "*MODEL *STEAM\n";
    const int typeCount = viscTypeGiven ? viscTypes.rbegin()->first : 1;
    std::map<int, std::vector<std::pair<double, double>>> tables;
    for (const auto& [type, input] : viscTypes) {
        std::vector<std::pair<double, double>> points;
        if (input.table.empty()) {
            if (input.avisc.size() >= 2 && input.avisc[1] > 0) {
                const double b = input.bvisc.size() >= 2 ? input.bvisc[1] : 0.0;
                const int from = static_cast<int>(std::floor(si ? tsurf - 20 : tsurf - 36));
                for (int T = from; T <= (si ? 400 : 750); ++T)
                    points.emplace_back(T, input.avisc[1] * std::exp(b / (T + t0)));
            } else {
                report("MODEL", "VISCOSITY", "unsupported",
                       "no oil viscosity (VISCTABLE or AVISC) for viscosity type " + std::to_string(type));
                continue;
            }
        } else {
            bool oilColumn = true;
            for (const auto& row : input.table) oilColumn = oilColumn && row.size() >= 3;
            if (!oilColumn) {
                report("MODEL", "VISCOSITY", "unsupported",
                       "no oil viscosity (VISCTABLE or AVISC) for viscosity type " + std::to_string(type));
                continue;
            }
            const auto& rows = input.table;
            for (std::size_t r = 0; r + 1 < rows.size(); ++r) {
                const double t1 = rows[r][0], t2 = rows[r + 1][0];
                const double m1 = rows[r][2], m2 = rows[r + 1][2];
                // Rows a degree apart between the table's rows: temperatures beyond the physical
                // range (1e300) would ask for billions of rows.
                if (!(std::fabs(t2 - t1) <= 2e4)) {
                    report("MODEL", "VISCTABLE", "unsupported",
                           "temperatures " + platform::formatDouble(t1, "%g") + " and " +
                               platform::formatDouble(t2, "%g") +
                               " of adjacent rows lie more than 20000 degrees apart");
                    points.clear();
                    break;
                }
                const int n = std::max(1L, std::lround(t2 - t1));
                for (int k = 0; k < n; ++k) {
                    const double T = t1 + k * (t2 - t1) / n;
                    const double w = (1.0 / (T + t0) - 1.0 / (t1 + t0)) / (1.0 / (t2 + t0) - 1.0 / (t1 + t0));
                    points.emplace_back(T, std::exp(std::log(m1) + w * (std::log(m2) - std::log(m1))));
                }
            }
            points.emplace_back(rows.back()[0], rows.back()[2]);
        }
        tables[type] = std::move(points);
    }
    auto tableOf = [&](int type) -> const std::vector<std::pair<double, double>>* {
        if (tables.empty()) return nullptr;
        auto it = tables.find(type);
        return it != tables.end() ? &it->second : &tables.begin()->second;
    };
    auto firstVisc = [&](int type) -> const ViscTypeInput& {
        auto it = viscTypes.find(type);
        return it != viscTypes.end() ? it->second : viscTypes.begin()->second;
    };
    const double* pressures;
    static const double siPressures[] = {101,  1000, 2000,  3000,  4000,  5000,  6000,
                                         7000, 8000, 10000, 12000, 15000, 20000, 30000};
    static const double fieldPressures[] = {14.7, 150,  300,  450,  600,  750,  900,
                                            1050, 1200, 1500, 1800, 2200, 3000, 4500};
    pressures = si ? siPressures : fieldPressures;
    for (int j = 1; j <= typeCount; ++j) {
        double reference = 1.0;
        if (const auto* points = tableOf(j); points && !points->empty()) {
            reference = points->back().second;
            for (const auto& [T, mu] : *points)
                if (T >= temr) {
                    reference = mu;
                    break;
                }
        }
        out << "*PVT " << j << "\n";
        for (int i = 0; i < 14; ++i)
            out << "  " << formatNumber(pressures[i]) << " 0.0 "
                << formatNumber(std::exp(-cp * (pressures[i] - psurf))) << " 1.0 " << formatNumber(reference)
                << " 0.0137\n";
    }
    out << "*DENSITY *OIL " << formatNumber(oilSurface) << "\n";
    out << "*DENSITY *WATER " << formatNumber(waterSurface) << "\n";
    out << "*DENSITY *GAS " << (si ? "0.7" : "0.0437") << "\n";
    out << "*OILDENT " << formatNumber(tsurf + t0) << " " << formatNumber(ct1) << " "
        << formatNumber(ct1 * ct1 * 0.5) << "\n*THERMAL\n";

    double waterDensity = propertyValue("MASSDEN", 0, 0.0);
    if (waterDensity == 0.0 && componentProperties.count("MOLDEN"))
        waterDensity = propertyValue("MOLDEN", 0, 0.0) * propertyValue("CMM", 0, 0.0);
    if (waterDensity == 0.0 && propertyValue("CP", 0, 0.0) == 0.0 && propertyValue("CT1", 0, 0.0) == 0.0 &&
        propertyValue("CT2", 0, 0.0) == 0.0) {
        double tcrit = propertyValue("TCRIT", 0, internalWaterCriticalTemperature(si));
        if (!(tcrit > 0)) tcrit = internalWaterCriticalTemperature(si);
        out << "*WATDENS *STARSINT " << formatNumber(propertyValue("CMM", 0, si ? 0.01802 : 18.02)) << " "
            << formatNumber(tcrit) << " " << formatNumber(prsr) << "\n";
        report("MODEL", "MOLDEN", "translated", "water: STARS internal liquid density");
    } else {
        out << "*WATDENS *CORR " << formatNumber(waterDensity) << " " << formatNumber(prsr) << " "
            << formatNumber(temr) << " " << formatNumber(propertyValue("CP", 0, 0.0)) << " "
            << formatNumber(propertyValue("CT1", 0, 0.0)) << " " << formatNumber(propertyValue("CT2", 0, 0.0))
            << " " << formatNumber(propertyValue("CPT", 0, 0.0)) << "\n";
        report("MODEL", "MASSDEN", "translated", "water: STARS user liquid-density correlation");
    }
    for (int i = 1; i <= typeCount; ++i) {
        const ViscTypeInput& input = firstVisc(i);
        if (input.avg.empty() || input.bvg.empty()) {
            out << "*STEAMVISC " << i << " *STARSDEF\n";
            continue;
        }
        double a = input.avg[0], b = input.bvg[0];
        if (a == 0.0 && b == 0.0) {
            a = 2.3518e-5 * std::pow(si ? 1.0 : 1.0 / 1.8, 1.075);
            b = 1.075;
        }
        out << "*STEAMVISC " << i << " *POWER " << formatNumber(a) << " " << formatNumber(b) << "\n";
    }
    double heat = si ? 2.0934 : 0.5;
    auto cpl1 = componentProperties.find("CPL1");
    auto cmm = componentProperties.find("CMM");
    if (cpl1 != componentProperties.end() && cpl1->second.size() >= 2 && cmm != componentProperties.end() &&
        cmm->second.size() >= 2) {
        heat = cpl1->second[1] / cmm->second[1] * (si ? 0.001 : 1.0);
    } else {
        report("MODEL", "CPL1", "approximated", "oil heat capacity 0.5 Btu/lb/F = 2.0934 kJ/kg/C");
    }
    for (int l = 1; l <= typeCount; ++l) {
        out << "*SPECHEAT " << l << "\n";
        for (const char* T : {"0.0", "400.0"})
            out << "  " << T << " " << formatNumber(heat) << " " << (si ? "4.18 2.0" : "1.0 0.48") << "\n";
    }
    out << rockHeatCapacityText();
    out << "*VISCREF " << formatNumber(prsr) << " 0.0\n";
    for (int l = 1; l <= typeCount && !tables.empty(); ++l) {
        out << "*OILVISCT " << l << "\n";
        for (const auto& [T, mu] : *tableOf(l))
            out << "  " << formatNumber(T) << " " << formatNumber(mu) << "\n";
    }
    if (std::isfinite(initialTemperature) && initialTemperature > -1e29)
        out << "*TEMPVD\n  -1e5 " << formatNumber(initialTemperature) << "\n  1e5 "
            << formatNumber(initialTemperature) << "\n";
    report("MODEL", "MODEL", "translated", "*MODEL *STEAM (water/steam IAPWS-IF97 + dead oil)");
}

// The component lines of the K-value model. STARS keeps the critical temperature of water
// internal; the native model needs it for the heat of vaporisation of water, so a water *TCRIT
// that is absent or 0 becomes that internal value.
void StarsContext::writeKvComponentLines(std::ostream& out) {
    const std::int32_t count = modelCounts[0];
    const bool replace = modelCounts[3] >= 1 && count >= 1 && !(propertyValue("TCRIT", 0, 0.0) > 0.0);
    std::string tcritLine = "*TCRIT " + formatNumber(internalWaterCriticalTemperature(siUnits));
    for (std::int32_t i = 1; i < count; ++i)
        tcritLine.append(" ").append(formatNumber(propertyValue("TCRIT", static_cast<std::size_t>(i), 0.0)));
    bool written = false;
    for (const std::string& line : componentLines) {
        const bool tcrit = line == "*TCRIT" || line.rfind("*TCRIT ", 0) == 0;
        out << (replace && tcrit ? tcritLine : line) << "\n";
        written = written || tcrit;
    }
    if (!replace) return;
    if (!written) out << tcritLine << "\n";
    report("MODEL", "TCRIT", "translated",
           "water: STARS internal critical temperature " +
               formatNumber(internalWaterCriticalTemperature(siUnits)) + (siUnits ? " C" : " F"));
}

// STARS puts a single oleic component alone in the initial oil; the native model needs it named.
void StarsContext::writeKvInitialOil(std::ostream& out) {
    const std::int32_t aqueous = modelCounts[3], oleic = modelCounts[2];
    if (oilCompositionGiven || oleic - aqueous != 1 || aqueous < 0 ||
        static_cast<std::size_t>(aqueous) >= componentNames.size())
        return;
    const std::string& name = componentNames[static_cast<std::size_t>(aqueous)];
    out << "*MFRAC_OIL " << quotedName(name) << " *CON 1\n";
    report("INITIAL", "MFRAC_OIL", "translated", "initial oil: the single oleic component '" + name + "'");
}

void StarsContext::writeDeck() {
    std::ostringstream out;
    const bool counts = modelCounts.size() == 4;
    const bool componentModel = counts && (isothermal || starsChem || modelCounts[3] > 1 || viscTableAtPres);
    const bool steamModel =
        !componentModel && !kValuesGiven && counts && modelCounts[0] == 2 && componentNames.size() == 2;
    const bool kValueModel = counts && !componentModel && !steamModel;

    out << "** Zan Suite deck translated from " << std::filesystem::path(sourcePath).filename().string()
        << " (CMG STARS) by the deck import engine\n";
    if (!title.empty()) out << "*TITLE1 " << quotedTitle(firstCharacters(title, 70)) << "\n";
    out << "*INUNIT *" << unitSystem << "\n";
    out << gridText.str();
    if (!isothermal) {
        const double fallback = siUnits ? 149600.0 : 24.0;
        bool absent = false;
        auto value = [&](double v) {
            if (v < 0) {
                absent = true;
                v = fallback;
            }
            return siUnits ? v * 0.001 : v;
        };
        const double rock = value(thconRock), water = value(thconWater), oil = value(thconOil),
                     gas = value(thconGas);
        out << "*THCONR *CON " << formatNumber(rock) << "\n*THCONPHASE " << formatNumber(water) << " "
            << formatNumber(oil) << " " << formatNumber(gas) << "\n";
        if (thconMixRule != 0) out << "*THCONMIXRULE " << (thconMixRule == 1 ? "*LOG" : "*COMPLEX") << "\n";
        if (absent)
            report("GRID", "THCONR", "translated", "absent conductivities: STARS default 24 Btu/ft-day-F");
    }
    out << heatLossText.str();
    if (std::isnan(initialTemperature))
        report("INITIAL", "TEMP", "approximated", "initial temperature = TEMR (STARS default)");
    if (viscTypes.empty()) viscTypes[1];

    auto compNameLine = [&] {
        out << "*COMPNAME";
        for (const std::string& n : componentNames) out << " " << quotedName(n);
        out << "\n";
    };
    if (componentModel) {
        if (!isothermal)
            report(
                "MODEL", "MODEL", "unsupported",
                "thermal STARS chemistry (reactions / solids with an energy equation) is not supported yet");
        out << "*MODEL *STARSCHEM " << modelCounts[0] << " " << modelCounts[1] << " " << modelCounts[2] << " "
            << modelCounts[3] << "\n";
        compNameLine();
        out << componentText.str();
        report("MODEL", "MODEL", "translated", "*MODEL *STARSCHEM (isothermal STARS component model)");
        out << "*ROCKFLUID\n" << mechanismText.str();
    } else if (steamModel) {
        writeSteamModel(out);
        out << "*ROCKFLUID\n";
    } else if (counts) {
        out << "*MODEL *KVTHERMAL " << modelCounts[0] << " " << modelCounts[1] << " " << modelCounts[2] << " "
            << modelCounts[3] << "\n";
        compNameLine();
        writeKvComponentLines(out);
        if (!viscTypes.begin()->second.table.empty())
            report("MODEL", "VISCTABLE", "unsupported",
                   "viscosity tables in the K-value model (AVISC / BVISC are translated)");
        if (viscTypeGiven)
            report("MODEL", "VISCTYPE", "unsupported", "several viscosity types in the K-value model");
        out << rockHeatCapacityText();
        report("MODEL", "MODEL", "translated", "*MODEL *KVTHERMAL (STARS component keywords)");
        out << "*ROCKFLUID\n";
    } else {
        report("MODEL", "MODEL", "unsupported", "no MODEL nc ny nx nw");
        out << "*ROCKFLUID\n";
    }
    if (!componentModel) {
        for (int type : rockTypes) {
            auto swt = waterOilTables.find(type);
            if (swt == waterOilTables.end()) {
                report("ROCKFLUID", "SWT", "unsupported",
                       "rock type " + std::to_string(type) + " without *SWT");
                continue;
            }
            out << "*RPT " << type << "\n*SWT\n";
            writeTableRows(out, swt->second);
            auto slt = liquidGasTables.find(type);
            if (slt != liquidGasTables.end() && !slt->second.empty()) {
                out << "*SLT\n";
                writeTableRows(out, slt->second);
            }
            auto kr = krTempText.find(type);
            if (kr != krTempText.end()) out << kr->second;
        }
    }
    out << rockFluidText.str();
    writeEndPoints(out);
    out << "*KROIL *STONE2\n";
    report("ROCKFLUID", "three-phase kro", "approximated", "Stone II");
    out << "*INITIAL\n" << initialText.str();
    if (kValueModel) writeKvInitialOil(out);
    if (!steamModel && std::isfinite(initialTemperature) && initialTemperature > -1e29)
        out << "*TEMPER " << formatNumber(initialTemperature) << "\n";
    out << "*NUMERICAL\n";
    if (dtMax > 0) out << "*DTMAX " << formatNumber(dtMax) << "\n";
    const std::string run = runText.str();
    out << "*RUN\n" << run;
    if (run.find("*STOP") == std::string::npos) out << "*STOP\n";
    result.deck = out.str();
    result.unitSystem = unitSystem;
}

}  // namespace zan::deckimport::cmg
