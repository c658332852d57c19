#pragma once
// Template bodies of the saturation functions of a table set; included by the instantiation units and
// by code that wants the kernels inlined.
#include <bit>
#include <cmath>
#include <cstddef>
#include <cstdint>

#include "core/sat_functions.hpp"
#include "core/table.hpp"

namespace zan {

namespace satfn {

// Curve value at an AD abscissa by Table::eval (the curve's own end rule), derivatives slope * x.d.
template <int M>
inline AD<M> curve(const Table& t, const AD<M>& x) noexcept {
    return t.eval(x);
}

// Stone's second model with the oil scale k: k [(krow/k + krw)(krog/k + krg) - (krw + krg)], cut at 0.
template <int M>
inline AD<M> stone2(const AD<M>& krow, const AD<M>& krog, const AD<M>& krw, const AD<M>& krg,
                    const AD<M>& k) noexcept {
    const AD<M> kro = k * ((krow / k + krw) * (krog / k + krg) - (krw + krg));
    if (!(kro.value > 0.0)) return AD<M>(0.0);
    return kro;
}

// Stone's first model with AD normalisation end points (the temperature form moves them with T).
template <int M>
inline AD<M> stone1(const AD<M>& sw, const AD<M>& sg, const AD<M>& krow, const AD<M>& krog, const AD<M>& swc,
                    const AD<M>& krocw) noexcept {
    AD<M> f(1.0);
    if (sw.value > swc.value) {
        const AD<M> span = 1.0 - swc;
        const AD<M> swStar = (sw - swc) / span;
        const AD<M> sgStar = sg / span;
        if (swStar.value < 1.0 && sgStar.value < 1.0)
            f = (1.0 - swStar - sgStar) / ((1.0 - swStar) * (1.0 - sgStar));
    }
    const AD<M> kro = f * krow * krog * (1.0 / krocw);
    if (kro.value < 0.0) return AD<M>(0.0);
    if (kro.value > 1.0) return AD<M>(1.0);
    return kro;
}

// The saturation-weighted (ECLDEFAULT) oil model: ((sw - swc) krow3 + sg krog3) / d with d = sw + sg - swc,
// blended towards the mean of the two curves as d falls from 1e-5 to 5e-6.
template <int M>
[[gnu::always_inline]] inline AD<M> weightedKro(const AD<M>& sw, const AD<M>& sg, double swc,
                                                const AD<M>& krow3, const AD<M>& krog3) noexcept {
    constexpr double kBlendSlope = 1.0 / (1e-5 - 5e-6);  // 199999.99999999997
    const AD<M> d = sw + sg - swc;
    if (d.value >= 1e-5 || std::isnan(d.value)) return ((sw - swc) * krow3 + sg * krog3) / d;
    const AD<M> mean = (krow3 + krog3) * 0.5;
    if (!(d.value > 5e-6)) return mean;
    const AD<M> weighted = ((sw - swc) * krow3 + sg * krog3) / d;
    const AD<M> w = (1e-5 - d) * kBlendSlope;
    return weighted * (1.0 - w) + mean * w;
}

// End point i of a table set at temperature t: the set's own value when the column is not listed,
// else linear in the *KRTEMP rows, held constant beyond the first and last rows.
template <int M>
inline AD<M> krTempEndPoint(const SatTable& s, std::uint32_t i, const AD<M>& t) noexcept {
    const std::vector<double>& col = s.krTempEnd[i];
    const std::vector<double>& temps = s.krTempT;
    const std::size_t r = temps.size();
    if (r == 0 || col.size() != r) return AD<M>(s.endPoint(i));
    if (r == 1 || t.value <= temps[0]) return AD<M>(col[0]);
    if (t.value >= temps[r - 1]) return AD<M>(col[r - 1]);
    std::size_t j = 1;
    while (j + 1 < r && !(t.value <= temps[j])) ++j;
    return lerpAD(t, temps[j - 1], temps[j], col[j - 1], col[j]);
}

}  // namespace satfn

template <int M>
AD<M> stone1KroAD(const AD<M>& sw, const AD<M>& sg, const AD<M>& krow, const AD<M>& krog, double swc,
                  double krocw) {
    return satfn::stone1(sw, sg, krow, krog, AD<M>(swc), AD<M>(krocw));
}

template <int M>
void SatTable::relPerm(const AD<M>& sw, const AD<M>& sg, AD<M>& krwOut, AD<M>& kroOut, AD<M>& krgOut,
                       AD<M>& pcowOut, AD<M>& pcogOut) const {
    // Without a cell's own record the searches start from the places this thread found last.
    thread_local SatPlaces last;
    relPerm(sw, sg, krwOut, kroOut, krgOut, pcowOut, pcogOut, last);
}

template <int M>
void SatTable::relPerm(const AD<M>& sw, const AD<M>& sg, AD<M>& krwOut, AD<M>& kroOut, AD<M>& krgOut,
                       AD<M>& pcowOut, AD<M>& pcogOut, SatPlaces& places) const {
    // The curves of one saturation share the search for its place (the columns of a table set
    // normally have one abscissa), which starts from the guess in `places`: the guesses are checked,
    // so on increasing columns the results do not depend on them.
    std::ptrdiff_t atSw = places.sw;
    const AD<M> krwV = krw.evalNear(sw, atSw);
    const AD<M> pcowV = pcow.evalNear(sw, atSw);
    const tablelookup::Point krowAtSw = krow.pointNear(sw.value, atSw);
    places.sw = static_cast<std::int32_t>(atSw);
    const AD<M> krowV = tablelookup::chain(krowAtSw, sw);
    AD<M> krgV(0.0), pcogV(0.0), kroV = krowV;
    if (hasGasTable) {
        std::ptrdiff_t atSg = places.sg;
        krgV = krg.evalNear(sg, atSg);
        pcogV = pcog.evalNear(sg, atSg);
        places.sg = static_cast<std::int32_t>(atSg);
        if (oilModel == OilModel::Stone1) {
            kroV =
                satfn::stone1(sw, sg, krowV, krog.evalNear(sg, atSg), AD<M>(swConnate), AD<M>(krowConnate));
        } else if (oilModel == OilModel::EclDefault) {
            // Without gas Sw + Sg is Sw bit for bit, and krow there is the point already read.
            const AD<M> swg = sw + sg;
            const AD<M> krow3 =
                std::bit_cast<std::uint64_t>(swg.value) == std::bit_cast<std::uint64_t>(sw.value)
                    ? tablelookup::chain(krowAtSw, swg)
                    : krow.evalNear(swg, atSw);
            std::ptrdiff_t atLiquid = places.liquid;
            const AD<M> krog3 = krog.evalNear(sg + sw - swConnate, atLiquid);
            places.liquid = static_cast<std::int32_t>(atLiquid);
            kroV = satfn::weightedKro(sw, sg, swConnate, krow3, krog3);
        } else {
            kroV = satfn::stone2(krowV, krog.evalNear(sg, atSg), krwV, krgV, AD<M>(krowConnate));
        }
    }
    krwOut = krwV;
    kroOut = kroV;
    krgOut = krgV;
    pcowOut = pcowV;
    pcogOut = pcogV;
}

template <int M>
void SatTable::relPermKrTemp(const AD<M>& t, const AD<M>& sw, const AD<M>& sg, AD<M>& krwOut, AD<M>& kroOut,
                             AD<M>& krgOut, AD<M>& pcowOut, AD<M>& pcogOut) const {
    std::array<AD<M>, kSatEndPointCount> e;
    for (std::uint32_t i = 0; i < kSatEndPointCount; ++i) e[i] = satfn::krTempEndPoint(*this, i, t);
    const double swconT = endPoint(kEpSwcon), swcritT = endPoint(kEpSwcrit), sorwT = endPoint(kEpSorw);
    const double soirwT = endPoint(kEpSoirw), krwiroT = endPoint(kEpKrwiro), krocwT = endPoint(kEpKrocw);
    const double pcwendT = endPoint(kEpPcwend);

    // Water-oil curves read at saturations mapped from the temperature's end points onto the table's.
    const AD<M> sw1 =
        swcritT + (sw - e[kEpSwcrit]) * ((1.0 - swcritT - soirwT) / (1.0 - e[kEpSwcrit] - e[kEpSoirw]));
    const AD<M> krwV = e[kEpKrwiro] / krwiroT * satfn::curve(krw, sw1);
    const AD<M> sw2 =
        swconT + (sw - e[kEpSwcon]) * ((1.0 - swconT - sorwT) / (1.0 - e[kEpSwcon] - e[kEpSorw]));
    const AD<M> krowV = e[kEpKrocw] / krocwT * satfn::curve(krow, sw2);
    const AD<M> sw3 =
        swconT + (sw - e[kEpSwcon]) * ((1.0 - swconT - soirwT) / (1.0 - e[kEpSwcon] - e[kEpSoirw]));
    AD<M> pcowV = satfn::curve(pcow, sw3);
    if (pcwendT != 0.0) pcowV = pcowV * (e[kEpPcwend] / pcwendT);

    AD<M> krgV(0.0), pcogV(0.0), kroV = krowV;
    if (hasGasTable) {
        const double sgcritT = endPoint(kEpSgcrit), sgconT = endPoint(kEpSgcon);
        const double sorgT = endPoint(kEpSorg), soirgT = endPoint(kEpSoirg);
        const double krgcwT = endPoint(kEpKrgcw), pcgendT = endPoint(kEpPcgend);
        // Gas-oil curves are read at Sg' = 1 - SL', SL' the mapped liquid saturation 1 - Sg.
        const AD<M> sl = 1.0 - sg;
        const AD<M> sl1 = (swconT + soirgT) + (sl - e[kEpSwcon] - e[kEpSoirg]) *
                                                  ((1.0 - swconT - soirgT - sgcritT) /
                                                   (1.0 - e[kEpSwcon] - e[kEpSoirg] - e[kEpSgcrit]));
        krgV = satfn::curve(krg, 1.0 - sl1);
        if (krgcwT > 0.0) krgV = krgV * (e[kEpKrgcw] / krgcwT);
        const AD<M> sl2 = (swconT + soirgT) + (sl - e[kEpSwcon] - e[kEpSoirg]) *
                                                  ((1.0 - swconT - soirgT - sgconT) /
                                                   (1.0 - e[kEpSwcon] - e[kEpSoirg] - e[kEpSgcon]));
        pcogV = satfn::curve(pcog, 1.0 - sl2);
        if (pcgendT != 0.0) pcogV = pcogV * (e[kEpPcgend] / pcgendT);
        const AD<M> sl3 = (swconT + sorgT) +
                          (sl - e[kEpSwcon] - e[kEpSorg]) * ((1.0 - swconT - sorgT - sgconT) /
                                                             (1.0 - e[kEpSwcon] - e[kEpSorg] - e[kEpSgcon]));
        const AD<M> krogV = e[kEpKrocw] / krocwT * satfn::curve(krog, 1.0 - sl3);
        if (oilModel == OilModel::Stone1)
            kroV = satfn::stone1(sw, sg, krowV, krogV, e[kEpSwcon], e[kEpKrocw]);
        else
            kroV = satfn::stone2(krowV, krogV, krwV, krgV, e[kEpKrocw]);
    }
    krwOut = krwV;
    kroOut = kroV;
    krgOut = krgV;
    pcowOut = pcowV;
    pcogOut = pcogV;
}

template <int M>
void SatTable::interpolateMiscible(const SatTable& miscible, const AD<M>& w, const AD<M>& sw, AD<M>& krwOut,
                                   AD<M>& krowOut) const {
    const SatTable& im = *this;
    const AD<M> swcrit = (1.0 - w) * im.swCritical + w * miscible.swCritical;
    const AD<M> sorwW = (1.0 - w) * im.sorw + w * miscible.sorw;
    const AD<M> sNorm = (sw - swcrit) / (1.0 - swcrit - sorwW);
    const AD<M> swI = im.swCritical + sNorm * (1.0 - im.swCritical - im.sorw);
    const AD<M> swS = miscible.swCritical + sNorm * (1.0 - miscible.swCritical - miscible.sorw);
    const AD<M> krwV = (1.0 - w) * satfn::curve(im.krw, swI) + w * satfn::curve(miscible.krw, swS);
    const AD<M> krowV = (1.0 - w) * satfn::curve(im.krow, swI) + w * satfn::curve(miscible.krow, swS);
    krwOut = krwV;
    krowOut = krowV;
}

}  // namespace zan
