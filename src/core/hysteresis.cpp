// Hysteresis state: pair set-up, the refresh at the current turning point and the reversal update.
#include "core/hysteresis.hpp"

#include <algorithm>

#include "core/end_point_scaling_impl.hpp"

namespace zan {

namespace {

// Values of the view's pair operations (the state keeps no derivatives).
double krNw(const SatView& v, double s) {
    return v.krNonWetting(AD<1>(s)).value;
}
double krW(const SatView& v, double s) {
    return v.krWetting(AD<1>(s)).value;
}

// The imbibition curve shifted along the saturation axis so that it meets the drainage curve at t:
// bisection on [-1, 2] for the saturation where the imbibition non-wetting kr equals the drainage one.
void carlsonShift(HysteresisPair& p, const SatView& drain, const SatView& imb, double t) {
    const double d = krNw(drain, t);
    double e = 0.0;
    if (d <= krNw(imb, 2.0)) {
        e = 2.0;
    } else if (d > krNw(imb, -1.0)) {
        e = -1.0;
    } else {
        // Non-wetting curves fall as s rises: lo keeps the side where the imbibition kr is at least d.
        double lo = -1.0, hi = 2.0;
        for (int i = 0; i < 200 && hi - lo > 1e-15; ++i) {
            const double mid = 0.5 * (lo + hi);
            if (d <= krNw(imb, mid))
                lo = mid;
            else
                hi = mid;
        }
        e = lo;
    }
    p.carlsonShift = e - t;
}

// Land's rule with the trapping modifier for the non-wetting saturation trapped after a reversal at t.
void trappedNonWetting(HysteresisPair& p, const HysteresisOptions& opts, double t) {
    const double m = 1.0 - t;
    if (p.snwCritDrain < m) {
        const double mobile = m - p.snwCritDrain;
        p.trappedNw = p.snwCritDrain + mobile / (1.0 + p.landNw * mobile + opts.trapping * (p.snwMax - m));
    } else {
        p.trappedNw = p.snwCritDrain;
    }
}

// Killough wetting scanning quantities at t (kr mode 4).
void wettingQuantities(HysteresisPair& p, const HysteresisOptions& opts, const SatView& drain, double t) {
    if (p.swCritDrain <= t) {
        const double mobile = t - p.swCritDrain;
        p.trappedW = p.swCritDrain + mobile / (1.0 + p.landW * mobile + opts.trapping * (p.swMax - t));
    } else {
        p.trappedW = p.swCritDrain;
    }
    p.krwDrainAtTrapped = krW(drain, 1.0 - p.trappedNw);
}

double clamp01(double v) {
    return std::clamp(v, 0.0, 1.0);
}

}  // namespace

void HysteresisState::initPair(HysteresisPair& p, const HysteresisOptions& opts, const SatView& drain,
                               const SatView& imb) {
    const EndPoints& d = drain.ep;
    const EndPoints& i = imb.ep;
    const std::int32_t k = opts.mode;
    p.oilWater = drain.oilWater;
    if (p.oilWater) {
        p.snwCritDrain = d.sowcr();
        p.swCritDrain = d.swcr();
        p.snwMax = 1.0 - d.swl() - d.sgl();
        p.snwCritImb = i.sowcr();
        p.swCritImb = i.swcr();
        p.pcMaxDrain = -17.0;  // negative: the evaluation takes the drainage pc at Sw = 0
        p.pcMaxImb = i.pcw();
        p.swMax = d.swu();
    } else {
        p.snwCritDrain = d.swl() + d.sgcr();
        p.swCritDrain = d.sogcr();
        p.snwMax = d.swl() + d.sgu();
        p.snwCritImb = i.swl() + i.sgcr();
        p.swCritImb = i.sogcr();
        p.pcMaxDrain = d.pcg();
        p.pcMaxImb = i.pcg();
        p.swMax = 1.0 - d.sgl() - d.swl();
    }
    p.krnwMax = krNw(drain, 1.0 - p.snwMax);
    p.krwMax = krW(drain, p.swMax);
    const double land = 1.0 / (p.snwCritImb - p.snwCritDrain + 1e-12) - 1.0 / (p.snwMax - p.snwCritDrain);
    const double t = p.turningSat;
    if (k < 2) {
        if (opts.pcMode == 0) p.landNw = land;
        if (k == 0 || k == 1) carlsonShift(p, drain, imb, t);
        if (opts.pcMode == 0) trappedNonWetting(p, opts, t);
        return;
    }
    p.landNw = land;
    if (k == 4) {
        p.landW = 1.0 / (p.swCritImb - p.swCritDrain + 1e-12) - 1.0 / (p.swMax - p.swCritDrain);
        p.krwDrainAtImbEnd = krW(drain, 1.0 - p.snwCritImb);
        p.krwImbAtStart = krW(imb, 1.0 - p.snwMax);
        p.krwImbAtEnd = krW(imb, 1.0 - p.snwCritImb);
    }
    trappedNonWetting(p, opts, t);
    if (k == 4) wettingQuantities(p, opts, drain, t);
}

void HysteresisState::matchImbibitionSaturation(HysteresisPair& p, const HysteresisOptions& opts,
                                                const SatView& drain, const SatView& imb) {
    const std::int32_t k = opts.mode;
    const double t = p.turningSat;
    if (k == 0 || k == 1) carlsonShift(p, drain, imb, t);
    if (k >= 2) {
        trappedNonWetting(p, opts, t);
        if (k == 4) wettingQuantities(p, opts, drain, t);
        return;
    }
    if (opts.pcMode == 0) trappedNonWetting(p, opts, t);
}

int HysteresisState::updateReversal(HysteresisPair& p, const HysteresisOptions& opts, const SatView& drain,
                                    const SatView& imb, double a, double b, double c) {
    bool pcMoved = false;
    if (opts.pcMode == 0 && a < p.pcTurnMin) {
        // A first pc reversal below the drainage critical water saturation starts secondary drainage.
        if (p.pcTurnMin == 2.0 && p.swCritDrain > a + 1e-6 && p.oilWater) p.pcSecondary = true;
        p.pcTurnMin = a;
        pcMoved = true;
    }
    if (p.pcSecondary && a > p.pcTurnMax) {
        p.pcTurnMax = a;
        if (c >= p.turningSat) {
            p.satMax = std::max(p.satMax, b);
            matchImbibitionSaturation(p, opts, drain, imb);
            return 1;
        }
    } else if (c >= p.turningSat) {
        p.satMax = std::max(p.satMax, b);
        if (!pcMoved) return 0;
        matchImbibitionSaturation(p, opts, drain, imb);
        return 1;
    }
    // A new kr turning point.
    p.turningSat = c;
    p.krnwAtTurning = krNw(drain, c);
    if (opts.mode == 4) p.krwAtTurning = krW(drain, c);
    p.satMax = std::max(p.satMax, b);
    matchImbibitionSaturation(p, opts, drain, imb);
    return 1;
}

int HysteresisState::updateReversal(const HysteresisOptions& opts, const SatTable& drainageTable,
                                    const SatTable& imbibitionTable, double sw, double so, double sg) {
    sw = clamp01(sw);
    so = clamp01(so);
    sg = clamp01(sg);
    int changed = updateReversal(waterOil, opts, SatView{&drainageTable, drainage, true},
                                 SatView{&imbibitionTable, imbibition, true}, sw, sw, 1.0 - so);
    if (drainageTable.hasGasTable) {
        changed |=
            updateReversal(gasOil, opts, SatView{&drainageTable, drainage, false},
                           SatView{&imbibitionTable, imbibition, false}, so, so, 1.0 - drainage.swl() - sg);
    }
    return changed;
}

}  // namespace zan
