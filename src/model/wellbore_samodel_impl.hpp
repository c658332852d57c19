#pragma once
// The semi-analytic wellbore of thermal injectors (*PHWELLBORE *SAMODEL): once per Newton solve the
// injected water or steam is marched down the tubing from the well head, and the state it reaches the
// bottom with becomes the state of the injected stream.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <limits>

#include "core/if97.hpp"
#include "fluids/property_ranges.hpp"
#include "model/model.hpp"
#include "wells/samodel_wellbore.hpp"

namespace zan {

namespace wellboredetail {

// Enthalpy (J/kg) of water at temperature t on the saturation line, or of steam of quality x >= 0.
inline double surfaceEnthalpy(double t, double quality) {
    const double ps = thermo::saturationPressure(t);
    const double liquid = thermo::if97Region1(t, ps).h;
    if (!(quality >= 0.0)) return liquid;
    return liquid + std::min(1.0, quality) * (thermo::if97Region2(t, ps).h - liquid);
}

}  // namespace wellboredetail

template <int N>
void Model<N>::updateWellbores() {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double clock = heatLoss().clock;
    for (Well& well : wells) {
        well.wellboreResult = {nan, 0.0, 0.0, 0.0};
        well.wellboreOutside.clear();
        const bool takesPart = well.wellbore.enabled && well.injector && well.open &&
                               !well.perforations.empty() && layout().energy >= 0;
        if (!takesPart) {
            well.wellboreStart = -1.0;
            continue;
        }
        if (well.wellboreStart < 0.0) well.wellboreStart = clock;

        // Injected mass rate; a well not flowing yet under a water-rate target takes the target.
        double mass = 0.0;
        for (int c = 0; c < nComponents && static_cast<std::size_t>(c) < well.qComp.size(); ++c)
            mass += std::max(0.0, well.qComp[static_cast<std::size_t>(c)]);
        if (!(mass > 0.0) && well.ctl >= 0 && static_cast<std::size_t>(well.ctl) < well.controls.size() &&
            well.controls[static_cast<std::size_t>(well.ctl)].type == WellControlType::Stw) {
            const std::vector<SurfaceFactors>& factors = wellSurfaceFactors(well, nullptr);
            const double perKg = factors.empty() ? 0.0 : factors[0].water;
            if (perKg > 0.0) mass = well.controls[static_cast<std::size_t>(well.ctl)].target / perKg;
        }

        const double head = wellboredetail::surfaceEnthalpy(well.injTemperature, well.steamQuality);
        const double fraction = std::max(1e-12, well.wellbore.fraction);
        const WellboreResult r =
            solveSamodelWellbore(well.wellbore, mass / fraction, head, well.bhp, clock - well.wellboreStart);
        // Steam only (quality 1) is evaluated by the steam formula: its range at both ends of the
        // tubing, where the march's temperature and pressure are extreme.
        const std::array<std::array<double, 2>, 2> ends{
            {{r.headPressure, head}, {well.bhp, r.bottomEnthalpy}}};
        for (const auto& [p, h] : ends) {
            const WaterSteamState end = samodelSegment(p, h);
            if (!well.wellboreOutside.empty() || end.quality < 1.0) continue;
            well.wellboreOutside =
                thermo::stateOutsideRange(thermo::PropertyRange::If97Steam, end.temperature, p);
        }
        const int region = cells.at(static_cast<std::size_t>(well.perforations.front().cell)).pvtRegion;
        well.wellboreResult = {r.bottomEnthalpy - head +
                                   fluid->injectionEnthalpy(region, well.injTemperature, well.steamQuality),
                               r.bottomTemperature, r.bottomQuality, r.heatLossRate * well.wellbore.fraction};
    }
}

}  // namespace zan
