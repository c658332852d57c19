// The *PLYSHLOG shear-thinning table of the polymer description.
#include <cmath>
#include <stdexcept>

#include "core/fluid_spec.hpp"

namespace zan {

void PolymerSpec::setShearLog(double cRef, const std::vector<double>& velocity,
                              const std::vector<double>& factor) {
    if (velocity.size() < 2 || velocity.size() != factor.size()) {
        throw std::runtime_error("PLYSHLOG: at least two rows needed");
    }
    shearLog = true;
    shearRefConcentration = cRef;
    // *PLYVISC at the reference concentration: ends extended, right segment at a tabulated value.
    const double c = interpExtrapScan(viscosityTable, cRef);
    if (std::fabs(c - 1.0) < 1e-12) {
        throw std::runtime_error("PLYSHLOG: PLYVISC at the reference concentration must differ from 1");
    }
    shearLogVelocity.clear();
    shearFactor.clear();
    for (std::size_t i = 0; i < velocity.size(); ++i) {
        if (!(velocity[i] > 0.0)) throw std::runtime_error("PLYSHLOG: velocities must be > 0");
        if (i > 0 && !(velocity[i] > velocity[i - 1])) {
            throw std::runtime_error("PLYSHLOG: velocities must increase");
        }
        shearLogVelocity.push_back(std::log(velocity[i]));
        shearFactor.push_back(std::fma(c, factor[i], -1.0) / (c - 1.0));
    }
}

}  // namespace zan
