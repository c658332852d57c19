#pragma once
// Template body of the end-point-scaled three-phase evaluation.
#include "core/end_point_scaling_impl.hpp"
#include "core/rock_fluid.hpp"
#include "core/sat_functions_impl.hpp"

namespace zan {

template <int M>
void SatView::relPerm(const SatTable& t, const EndPoints& e, const AD<M>& sw, const AD<M>& sg, AD<M>& krwOut,
                      AD<M>& kroOut, AD<M>& krgOut, AD<M>& pcowOut, AD<M>& pcogOut) {
    const AD<M> krwV = krw(t, e, sw);
    const AD<M> pcowV = pcow(t, e, sw);
    const AD<M> krow2 = krow(t, e, sw);
    AD<M> krgV(0.0), pcogV(0.0), kroV = krow2;
    if (t.hasGasTable) {
        krgV = krg(t, e, sg);
        pcogV = pcog(t, e, sg);
        const double kro = e.kro() < 1e-12 ? 1e-12 : e.kro();
        if (t.oilModel == OilModel::Stone2 || t.oilModel == OilModel::Stone1) {
            // Oil of the gas-oil system with the water at the cell's connate value.
            const AD<M> krog2 = krog(t, e, (1.0 - e.swl()) - sg);
            kroV = t.oilModel == OilModel::Stone2
                       ? satfn::stone2(krow2, krog2, krwV, krgV, AD<M>(kro))
                       : satfn::stone1(sw, sg, krow2, krog2, AD<M>(e.swl()), AD<M>(kro));
        } else {
            const AD<M> krow3 = krow(t, e, sw + sg);
            const AD<M> krog3 = krog(t, e, 1.0 - sw - sg);
            kroV = satfn::weightedKro(sw, sg, e.swl(), krow3, krog3);
        }
    }
    krwOut = krwV;
    kroOut = kroV;
    krgOut = krgV;
    pcowOut = pcowV;
    pcogOut = pcogV;
}

}  // namespace zan
