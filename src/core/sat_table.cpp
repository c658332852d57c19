// Builders and end points of a saturation table set, and the checks of its *KRTEMP rows.
#include "core/sat_table.hpp"

#include <algorithm>
#include <stdexcept>
#include <string>
#include <utility>

namespace zan {

namespace {

// Relative threshold below which a relative permeability counts as zero when end points are derived.
constexpr double kZeroKr = 1e-10;

Table makeCurve(const std::vector<double>& x, const std::vector<double>& y, const char* label) {
    std::vector<double> xs = x;
    std::vector<double> ys = y;
    return Table(std::move(xs), std::move(ys), 0, label);
}

// A capillary-pressure column; an empty one stands for zeros of the saturation column's length.
Table makePcCurve(const std::vector<double>& s, const std::vector<double>& pc, const char* label) {
    if (pc.empty()) return makeCurve(s, std::vector<double>(s.size(), 0.0), label);
    return makeCurve(s, pc, label);
}

double largest(const std::vector<double>& v) {
    return v.empty() ? 0.0 : *std::max_element(v.begin(), v.end());
}

// The last saturation of the leading run of rows whose kr is at most threshold (the first row when none).
double criticalSaturation(const Table& kr, double threshold) {
    double crit = kr.x.front();
    for (std::size_t i = 0; i < kr.x.size() && kr.y[i] <= threshold; ++i) crit = kr.x[i];
    return crit;
}

[[noreturn]] void fail(const char* text) {
    throw std::runtime_error(text);
}

}  // namespace

void SatTable::setSwt(const std::vector<double>& sw, const std::vector<double>& krwValues,
                      const std::vector<double>& krowValues, const std::vector<double>& pcowValues) {
    krw = makeCurve(sw, krwValues, "SWT krw");
    krow = makeCurve(sw, krowValues, "SWT krow");
    pcow = makePcCurve(sw, pcowValues, "SWT pcow");

    swConnate = krow.x.front();
    krowConnate = krow.y.front();
    if (!(krowConnate > 0.0)) fail("SWT: krow at connate water must be > 0");

    krwMax = largest(krw.y);
    swCritical = criticalSaturation(krw, kZeroKr * krwMax);
    swMax = krow.x.back();
    krowMax = largest(krow.y);

    sorw = 1.0 - krow.x.back();
    const double krowZero = kZeroKr * krowConnate;
    for (std::size_t i = 0; i < krow.x.size(); ++i) {
        if (krow.y[i] <= krowZero) {
            sorw = 1.0 - krow.x[i];
            break;
        }
    }
}

void SatTable::setSgt(const std::vector<double>& sg, const std::vector<double>& krgValues,
                      const std::vector<double>& krogValues, const std::vector<double>& pcogValues) {
    krg = makeCurve(sg, krgValues, "SGT krg");
    krog = makeCurve(sg, krogValues, "SGT krog");
    pcog = makePcCurve(sg, pcogValues, "SGT pcog");

    hasGasTable = true;
    sgFirst = krg.x.front();
    sgMax = krg.x.back();
    krgMax = largest(krg.y);
    krogMax = largest(krog.y);
    sgCritical = criticalSaturation(krg, kZeroKr * krgMax);

    sgKrogZero = krog.x.back();
    const double krogZero = kZeroKr * krogMax;
    for (std::size_t i = 0; i < krog.x.size(); ++i) {
        if (krog.y[i] <= krogZero) {
            sgKrogZero = krog.x[i];
            break;
        }
    }
}

void SatTable::setSlt(const std::vector<double>& sl, const std::vector<double>& krgValues,
                      const std::vector<double>& krogValues, const std::vector<double>& pcogValues) {
    // Rows in reverse order with Sg = 1 - SL. Each column is reversed on its own length, so a column of
    // the wrong length reaches the table check instead of being read past its end.
    std::vector<double> sg(sl.rbegin(), sl.rend());
    for (double& s : sg) s = 1.0 - s;
    const std::vector<double> krgRev(krgValues.rbegin(), krgValues.rend());
    const std::vector<double> krogRev(krogValues.rbegin(), krogValues.rend());
    const std::vector<double> pcogRev(pcogValues.rbegin(), pcogValues.rend());
    setSgt(sg, krgRev, krogRev, pcogRev);
}

double SatTable::endPoint(std::uint32_t index) const {
    if (index > kEpPcgend) index = kEpPcgend;
    if (index >= kEpSgcrit && !hasGasTable) return 0.0;
    switch (index) {
        case kEpSwcon:
            return swConnate;
        case kEpSwcrit:
            return swCritical;
        case kEpSorw:
            return sorw;
        case kEpSoirw:
            return 1.0 - swMax;
        case kEpKrwiro:
            return krw.y.empty() ? 0.0 : krw.y.back();
        case kEpKrocw:
            return krowConnate;
        case kEpPcwend:
            return pcow.y.empty() ? 0.0 : pcow.y.front();
        case kEpSgcrit:
            return sgCritical;
        case kEpSgcon:
            return sgFirst;
        case kEpSorg:
            return 1.0 - sgKrogZero - swConnate;
        case kEpSoirg:
            return 1.0 - sgMax - swConnate;
        case kEpKrgcw:
            return krg.y.empty() ? 0.0 : krg.y.back();
        default:
            return pcog.y.empty() ? 0.0 : pcog.y.back();
    }
}

void SatTable::checkKrTemp() const {
    const std::size_t rows = krTempT.size();
    if (rows == 0) return;
    for (const std::vector<double>& column : krTempEnd) {
        if (!column.empty() && column.size() != rows)
            fail("*KRTEMP: every listed end point needs one value per temperature row");
    }
    static constexpr std::uint32_t kSaturations[] = {kEpSwcon,  kEpSwcrit, kEpSorw, kEpSoirw,
                                                     kEpSgcrit, kEpSgcon,  kEpSorg, kEpSoirg};
    for (std::size_t i = 0; i < rows; ++i) {
        const auto listed = [&](std::uint32_t k) { return !krTempEnd[k].empty(); };
        const auto ep = [&](std::uint32_t k) { return listed(k) ? krTempEnd[k][i] : endPoint(k); };
        const double swcon = ep(kEpSwcon), swcrit = ep(kEpSwcrit), sorwT = ep(kEpSorw);
        const double soirw = ep(kEpSoirw);
        if (!(1.0 - swcrit - soirw >= 0.02) || !(1.0 - swcon - sorwT >= 0.02) ||
            !(1.0 - swcon - soirw >= 0.02))
            fail("*KRTEMP: mobile range (1 - Swcrit - Soirw, 1 - Swcon - Sorw) must be at least 0.02");
        if (!(ep(kEpKrwiro) > 0.0) || !(ep(kEpKrocw) > 0.0)) fail("*KRTEMP: KRWIRO and KROCW must be > 0");
        for (std::uint32_t k : kSaturations) {
            if (k >= kEpSgcrit && !hasGasTable && !listed(k)) continue;
            const double s = ep(k);
            if (!(s >= 0.0 && s <= 1.0)) fail("*KRTEMP: end-point saturations must lie in [0, 1]");
        }
        if (hasGasTable && (!(1.0 - swcon - ep(kEpSorg) - ep(kEpSgcon) > 0.0) ||
                            !(1.0 - swcon - ep(kEpSoirg) - ep(kEpSgcrit) > 0.0)))
            fail(
                "*KRTEMP: the gas-liquid mobile range (1 - Swcon - Sorg - Sgcon, 1 - Swcon - Soirg - Sgcrit) "
                "must be positive");
        if (i + 1 < rows && !(krTempT[i + 1] > krTempT[i])) fail("*KRTEMP: temperatures must increase");
    }
    if (!(endPoint(kEpKrwiro) > 0.0) || !(krowConnate > 0.0))
        fail("*KRTEMP: the water-oil table needs krw > 0 at its last row and krow > 0 at its first");
    if (!(1.0 - swCritical - endPoint(kEpSoirw) > 0.0) || !(1.0 - swConnate - sorw > 0.0))
        fail("*KRTEMP: the water-oil table has no mobile range");
}

}  // namespace zan
