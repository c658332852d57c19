#pragma once
#include <cmath>
#include <stdexcept>
#include <string>

#include "chem/solvent.hpp"
#include "core/platform.hpp"
#include "core/unit_factors.hpp"

namespace zan::chem {

template <int M>
SolventProperties<M> solventProperties(const AD<M>& tIn, const AD<M>& P, const AD<M>& waterActivity) {
    using A = AD<M>;
    // 1. Temperature, clamped at 350 C.
    const A t = tIn.value > 350.0 ? A(350.0) : tIn;
    const A TK = t + kKelvinAtZeroCelsius;

    // 2. Saturated-liquid density (IAPWS auxiliary equation, Wagner and Pruss).
    const A theta = 1.0 - TK * 0.0015453657571674064;
    const A rhoSat = 322.0 * (1.0 + 1.99274064 * pow(theta, 1.0 / 3.0) + 1.09965342 * pow(theta, 2.0 / 3.0) -
                              0.510839303 * pow(theta, 5.0 / 3.0) - 1.75493479 * pow(theta, 16.0 / 3.0) -
                              45.5170352 * pow(theta, 43.0 / 3.0) - 674694.45 * pow(theta, 110.0 / 3.0));

    // 3. Compressed-liquid coefficients.
    const A p0 = 0.05188 + t * (-4.1885519e-4 + t * (6.6780748e-6 + t * (-3.6648699e-8 + t * 8.3501912e-11)));
    const A p1 =
        -6.0251348e-6 + t * (3.6696407e-7 + t * (-9.2056269e-9 + t * (6.7024182e-11 + t * (-1.5947241e-13))));
    const A p2 =
        -2.2983596e-9 + t * (-4.0133819e-10 + t * (1.2619821e-11 + t * (-9.8952363e-14 + t * 2.3363281e-16)));
    const A p3 = 7.0517647e-11 +
                 t * (6.8566831e-12 + t * (-2.282975e-13 + t * (1.8113313e-15 + t * (-4.2475324e-18))));

    // 4-6. Saturation pressure (Antoine, atm), the pressure in use and the excess pressure.
    const A pw = exp(11.6702 - 3816.44 / (TK - 46.13));
    const A psat = waterActivity.value <= 1.0 ? pw * waterActivity : pw;
    const bool useInput = psat.value <= P.value;
    const A Pu = useInput ? P : psat;
    const A pa = useInput ? P - (psat - 1e-6) : A(1e-6);

    // 7-8. Density and compressibility.
    const A sqrtPa = sqrt(pa);
    const A rho = rhoSat + pa * (p0 + pa * (p1 + pa * (p2 + sqrtPa * p3)));
    const A kappa = (p0 + pa * (2.0 * p1 + pa * (3.0 * p2 + 3.5 * sqrtPa * p3))) / rho;

    // 9. Dielectric constant (Bradley-Pitzer), pressure in bar.
    const A eps1000 = 342.79 * exp(TK * (-5.0866e-3 + 9.469e-7 * TK));
    const A C = -2.0525 + 3115.9 / (TK - 182.89);
    const A Bbp = -8032.5 + 4214200.0 / TK + 2.1417 * TK;
    const A Pbar = kStandardAtmosphere / kPascalsPerBar * Pu;
    const A eps = eps1000 + C * log((Bbp + Pbar) / (Bbp + 1000.0));
    if (!(rho.value > 0.0) || !(eps.value > 0.0) || !std::isfinite(rho.value) || !std::isfinite(eps.value)) {
        throw std::runtime_error("geochem: water density or dielectric constant not positive at " +
                                 platform::formatDouble(t.value, "%g") + " C and " +
                                 platform::formatDouble(P.value, "%g") +
                                 " atm (outside the solvent correlations)");
    }

    // 10. Debye-Hueckel parameters.
    const A q = 0.001671008 / (eps * TK);
    const A beta = sqrt(1.5136243670478067e25 * q * rho / 1000.0 / 1000.0);

    SolventProperties<M> r;
    r.density = rho;
    r.dielectric = eps;
    r.debyeA = q * beta * 0.21714724095162588;
    r.debyeB = beta * 1e-8;
    r.compressibility = kappa;
    // 11-13. Volume slope, Born term and molar volume of water.
    const A dEpsdP = C / (Bbp + Pbar);
    r.volumeSlope = beta * q * 0.0820597 * 1000.0 * TK *
                    (dEpsdP * (kStandardAtmosphere / kPascalsPerBar) / eps - kappa / 3.0);
    r.bornQ = dEpsdP / (eps * eps) * 41.84004;
    r.pressure = Pu;
    r.waterVolume = 18.016 / (rho * 0.001);
    return r;
}

}  // namespace zan::chem
