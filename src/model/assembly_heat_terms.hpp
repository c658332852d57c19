#pragma once
// Heat terms of thermal assemblies: the loss of one face to the bounding rock and the rate of one
// heater, each as a value with the derivatives of the cell temperature.
#include <cmath>

#include "core/ad.hpp"

namespace zan {

// Heat-loss rate (W) of a started face at cell temperature t over a step of length dt ending at
// clock + dt: the semi-analytic profile (theta + p z + q z^2) exp(-z/d) of Vinsome and Westerveld in
// the bounding rock, fitted to the face's previous temperature rise and heat integral.
template <int N, class Face>
AD<N> heatLossRate(const Face& face, const AD<N>& t, double clock, double dt) {
    const double alpha = face.diffusivity;
    const double g = alpha * dt;
    const double d = 0.5 * std::sqrt(alpha * (clock + dt - face.startTime));
    const AD<N> theta = t - face.initialTemperature;
    const AD<N> p =
        (theta * (g / d) + face.previousIntegral - (theta - face.previousRise) * (d * d * d / g)) /
        (3.0 * d * d + g);
    return (face.area * face.conductivity) * (theta / d - p);
}

// Heat rate (W, positive into the cell) of a heater at cell temperature t: its transfer towards the
// set point, then capped by the constant rate (auto-heater), floored by it (auto-cooler) or added to
// it. A capped or floored rate has no derivatives.
template <int N, class Heater>
AD<N> heaterRate(const Heater& heater, const AD<N>& t) {
    AD<N> rate(0.0);
    if (heater.transfer > 0.0 && t.value < heater.setTemperature) {
        rate = heater.transfer * (heater.setTemperature - t);
    } else if (heater.transfer < 0.0 && t.value > heater.setTemperature) {
        rate = heater.transfer * (t - heater.setTemperature);
    }
    if (heater.autoHeater) {
        if (rate.value >= heater.rate) rate = AD<N>(heater.rate);
    } else if (heater.autoCooler) {
        if (rate.value <= heater.rate) rate = AD<N>(heater.rate);
    } else {
        rate += heater.rate;
    }
    return rate;
}

}  // namespace zan
