#pragma once
#include <cmath>

#include "chem/molar_volume.hpp"
#include "core/units.hpp"

namespace zan::chem {

template <int M>
VolumeContext<M> volumeContext(const SolventProperties<M>& solvent, const AD<M>& T,
                               const AD<M>& ionicStrength) noexcept {
    VolumeContext<M> c;
    c.pPrime = 2600.0 + kStandardAtmosphere / kPascalsPerBar * solvent.pressure;
    c.tPrime = (T - kKelvinAtZeroCelsius) + 45.15;
    c.bornQ = solvent.bornQ;
    c.volumeSlope = solvent.volumeSlope;
    c.debyeB = solvent.debyeB;
    c.sqrtI = ionicStrength.value > 0.0 ? sqrt(ionicStrength) : AD<M>(1e-15);
    c.ionicStrength = ionicStrength;
    return c;
}

template <int M>
AD<M> speciesMolarVolume(const VolumeContext<M>& c, const MolarVolumeParams& p, double z) noexcept {
    if (!p.given) return AD<M>(0.0);
    AD<M> v = p.p1 + p.p2 / c.pPrime + (p.p3 + p.p4 / c.pPrime) / c.tPrime - p.p5 * c.bornQ;
    if (z == 0.0) return v;
    AD<M> dh = z * z * 0.5 * c.volumeSlope * c.sqrtI;
    if (!(1e-5 > p.p6)) dh = dh / (1.0 + p.p6 * c.debyeB * c.sqrtI);
    v += dh;
    if (p.p7 != 0.0 || p.p8 != 0.0 || p.p9 != 0.0) {
        const AD<M> b = p.p7 + p.p8 / c.tPrime + p.p9 * c.tPrime;
        if (p.p10 == 1.0) {
            v += b * c.ionicStrength;
        } else if (c.ionicStrength.value > 0.0) {
            v += b * exp(p.p10 * log(c.ionicStrength));
        }
    }
    return v;
}

template <int M>
AD<M> pressureFactor(const AD<M>& P, const AD<M>& T) noexcept {
    const AD<M> dP = (P - 1.0) * kStandardAtmosphere;
    if (!(dP.value > 0.0)) return AD<M>(0.0);
    return dP * 1e-9 / (0.0083147 * T);
}

}  // namespace zan::chem
