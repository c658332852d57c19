// The semi-analytic wellbore of hot-water and steam injectors.
#include "wells/samodel_wellbore.hpp"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <numbers>
#include <stdexcept>
#include <vector>

#include "core/ad.hpp"
#include "core/if97.hpp"
#include "core/physical_constants.hpp"

namespace zan {

namespace {

constexpr double kStefanBoltzmann = 5.670374419e-8;  // W/(m2 K4)

double viscosity(double rho, double t) {
    return thermo::waterViscosity<1>(AD<1>(rho), AD<1>(t)).value;
}

// Temperature of region 1 or 2 at pressure p with enthalpy h, by Newton from `start`, kept in [lo, hi].
template <class Region>
double temperatureAtEnthalpy(Region region, double p, double h, double start, double lo, double hi) {
    double t = start;
    for (int it = 0; it < 60; ++it) {
        const thermo::If97Properties s = region(t, p);
        const double next = std::clamp(t + (h - s.h) / s.cp, lo, hi);
        const double step = next - t;
        t = next;
        if (std::fabs(step) < 1e-9) break;
    }
    return t;
}

// Darcy friction factor: laminar 64 / Re, else Chen's explicit equation.
double frictionFactor(double re, double roughness) {
    if (!(re > 0.0)) return 0.0;
    if (re < 2000.0) return 64.0 / re;
    const double inner = std::pow(roughness, 1.1098) / 2.8257 + 5.8506 / std::pow(re, 0.8981);
    const double x = -2.0 * std::log10(roughness / 3.7065 - 5.0452 / re * std::log10(inner));
    return 1.0 / (x * x);
}

// Homogeneous mixture density and viscosity of a state.
void mixture(const WaterSteamState& s, double& rho, double& mu) {
    rho = 1.0 / (s.quality / s.vapourDensity + (1.0 - s.quality) / s.liquidDensity);
    mu = 1.0 / (s.quality / s.vapourViscosity + (1.0 - s.quality) / s.liquidViscosity);
}

// ln(outer / inner) / (2 pi k), 0 unless inner < outer.
double layerResistance(double inner, double outer, double conductivity) {
    return inner < outer ? std::log(outer / inner) / (2.0 * std::numbers::pi * conductivity) : 0.0;
}

}  // namespace

std::int32_t samodelSegments(const WellboreSpec& spec, double length) {
    if (spec.divisions >= 1) return spec.divisions;
    return static_cast<std::int32_t>(std::clamp(std::ceil(length / 25.0), 1.0, 30.0));
}

WaterSteamState samodelSegment(double pIn, double h) {
    WaterSteamState s;
    const double p = std::clamp(pIn, kWellboreMinPressure, kWellboreMaxPressure);
    s.pressure = p;
    s.enthalpy = h;
    const double ts = thermo::saturationTemperature(p);
    const thermo::If97Properties liquid = thermo::if97Region1(ts, p);
    const thermo::If97Properties vapour = thermo::if97Region2(ts, p);
    if (h <= liquid.h) {
        s.temperature = temperatureAtEnthalpy(thermo::if97Region1, p, h, ts, 273.16, ts);
        s.quality = 0.0;
        s.liquidDensity = s.vapourDensity = 1.0 / thermo::if97Region1(s.temperature, p).v;
    } else if (h >= vapour.h) {
        // Searched beyond the steam formula's 1073.15 K, so that a state above its range is found
        // (and stops the run) rather than held at the search's end.
        s.temperature = temperatureAtEnthalpy(thermo::if97Region2, p, h, ts, ts, 1273.15);
        s.quality = 1.0;
        s.liquidDensity = s.vapourDensity = 1.0 / thermo::if97Region2(s.temperature, p).v;
    } else {
        s.temperature = ts;
        s.quality = (h - liquid.h) / (vapour.h - liquid.h);
        s.liquidDensity = 1.0 / liquid.v;
        s.vapourDensity = 1.0 / vapour.v;
    }
    s.liquidViscosity = viscosity(s.liquidDensity, s.temperature);
    s.vapourViscosity =
        s.quality > 0.0 && s.quality < 1.0 ? viscosity(s.vapourDensity, s.temperature) : s.liquidViscosity;
    return s;
}

WellboreResult solveSamodelWellbore(const WellboreSpec& spec, double massRate, double headEnthalpy,
                                    double bottomPressure, double time) {
    const double length = spec.length > 0.0 ? spec.length : spec.depth;
    const double r = spec.tubingInnerRadius;
    if (!(length > 0.0) || !(r > 0.0))
        throw std::runtime_error("*PHWELLBORE *SAMODEL: wellbore length and *RTUBIN must be positive");
    const std::int32_t n = samodelSegments(spec, length);
    const double dl = length / n;
    const double vertical = std::clamp(spec.depth / length, 0.0, 1.0);

    WellboreResult result;
    if (!(massRate > 0.0)) {
        const WaterSteamState s = samodelSegment(bottomPressure, headEnthalpy);
        result.bottomEnthalpy = headEnthalpy;
        result.headPressure = bottomPressure;
        result.bottomTemperature = s.temperature;
        result.bottomQuality = s.quality;
        return result;
    }

    const double pi = std::numbers::pi;
    const double area = pi * r * r;
    const std::size_t nodes = static_cast<std::size_t>(n) + 1;
    std::vector<double> p(nodes, bottomPressure);
    std::vector<double> h(nodes, headEnthalpy);
    std::vector<double> pOld, hOld;

    // Formation resistance after `time`: the transient function of the hole's dimensionless time.
    const double tD = spec.formationConductivity / spec.formationHeatCapacity * std::max(1.0, time) /
                      (spec.holeRadius * spec.holeRadius);
    double transient = 0.0;
    if (tD > 1.5) {
        transient = (0.4063 + 0.5 * std::log(tD)) * (1.0 + 0.6 / tD);
    } else if (tD > 0.0) {
        transient = 1.1281 * std::sqrt(tD) * (1.0 - 0.3 * std::sqrt(tD));
    }
    const double formation = transient / (2.0 * pi * spec.formationConductivity);
    const double tubing = layerResistance(r, spec.tubingOuterRadius, spec.tubingConductivity);
    const double casedLength = spec.casingLength >= 0.0 ? spec.casingLength : spec.length;

    double heatLoss = 0.0;
    for (int pass = 0; pass < 50; ++pass) {
        pOld = p;
        hOld = h;
        // Pressure upwards from the bottom: hydrostatic head and friction.
        p[nodes - 1] = bottomPressure;
        for (std::size_t k = nodes - 1; k-- > 0;) {
            const WaterSteamState s = samodelSegment(p[k + 1], 0.5 * (h[k] + h[k + 1]));
            double rho = 0.0, mu = 0.0;
            mixture(s, rho, mu);
            const double u = massRate / (area * rho);
            const double f = frictionFactor(rho * u * 2.0 * r / mu, spec.relativeRoughness);
            p[k] = std::max(kWellboreMinPressure, p[k + 1] - rho * kStandardGravity * vertical * dl +
                                                      f * rho * u * u * dl / (4.0 * r));
        }
        // Enthalpy downwards: gravity gain and heat loss to the formation.
        heatLoss = 0.0;
        for (std::size_t k = 0; k + 1 < nodes; ++k) {
            const double tf = samodelSegment(0.5 * (p[k] + p[k + 1]), h[k]).temperature;
            const double s = (static_cast<double>(k) + 0.5) * dl;
            const double te = spec.surfaceTemperature + spec.geothermalGradient * vertical * s;
            const bool insulated =
                s <= spec.insulationLength && spec.tubingOuterRadius < spec.insulationRadius;
            const double inner =
                tubing + (insulated ? layerResistance(spec.tubingOuterRadius, spec.insulationRadius,
                                                      spec.insulationConductivity)
                                    : 0.0);
            const double ra = insulated ? spec.insulationRadius : spec.tubingOuterRadius;
            const double emInner = insulated ? spec.insulationEmissivity : spec.tubingEmissivity;
            const bool cased = s <= casedLength;
            const double outer = cased ? layerResistance(spec.casingInnerRadius, spec.casingOuterRadius,
                                                         spec.casingConductivity) +
                                             (spec.holeRadius > spec.casingOuterRadius
                                                  ? layerResistance(spec.casingOuterRadius, spec.holeRadius,
                                                                    spec.cementConductivity)
                                                  : 0.0)
                                       : 0.0;
            const double rb = cased ? spec.casingInnerRadius : spec.holeRadius;
            const double emOuter = cased ? spec.casingEmissivity : spec.formationEmissivity;
            double q = (tf - te) / (inner + outer + formation);
            if (rb > ra * 1.000000001) {
                // Radiation across the annulus, at the surface temperatures of the last estimate.
                const double shape = 1.0 / emInner + ra / rb * (1.0 / emOuter - 1.0);
                for (int it = 0; it < 6; ++it) {
                    const double t1 = tf - inner * q;
                    const double t2 = te + (outer + formation) * q;
                    const double hr =
                        std::max(1e-12, kStefanBoltzmann * (t1 * t1 + t2 * t2) * (t1 + t2) / shape);
                    q = (tf - te) / (1.0 / (hr * 2.0 * pi * ra) + inner + outer + formation);
                }
            }
            heatLoss += q * dl;
            h[k + 1] = h[k] + kStandardGravity * vertical * dl - q * dl / massRate;
        }
        if (pass > 0) {
            bool settled = true;
            for (std::size_t k = 0; k < nodes && settled; ++k)
                settled = std::fabs(p[k] - pOld[k]) < 1.0 && std::fabs(h[k] - hOld[k]) < 0.001;
            if (settled) break;
        }
    }
    const WaterSteamState bottom = samodelSegment(p[nodes - 1], h[nodes - 1]);
    result.bottomEnthalpy = h[nodes - 1];
    result.headPressure = p[0];
    result.bottomTemperature = bottom.temperature;
    result.bottomQuality = bottom.quality;
    result.heatLossRate = heatLoss;
    return result;
}

}  // namespace zan
