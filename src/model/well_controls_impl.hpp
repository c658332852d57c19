#pragma once
// Well-level decisions of the cell model: control switching after an iterate, the BHP that meets a
// rate control, whether a well can flow at a tubing-head pressure, well potentials at the limiting BHP,
// and the quantities that group allocation reads (average pressure, reservoir-volume rates, injection
// volume factors, field compressibility).
#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <limits>
#include <stdexcept>
#include <vector>

#include "model/model.hpp"
#include "model/perforation_rates_impl.hpp"
#include "model/well_equations_impl.hpp"

namespace zan {

namespace welldetail {

// Relative size of a control's violation: positive when the well breaks the limit. Pressures are
// measured in bar, rates relative to their target.
inline double controlViolation(const WellControl& control, double value) noexcept {
    const double excess = control.isMax ? value - control.target : control.target - value;
    if (control.type == WellControlType::Bhp || control.type == WellControlType::Thp) return excess / 1e5;
    return excess / std::max(1e-12, std::fabs(control.target));
}

// The reservoir volume per unit mass of a stream of overall mass fractions z flashed in `region` at
// `pressure` (at least 1 bar) and `temperature`: its phases' mass fractions over their densities.
template <int N>
double flashedSpecificVolume(const FluidModel<N>& fluid, int region, double pressure, const AD<N> z[N],
                             double temperature) {
    typename FluidModel<N>::Props stream;
    fluid.flash(region, AD<N>(std::max(1e5, pressure)), z, AD<N>(temperature), stream);
    double volume = 0.0;
    for (std::size_t j = 0; j < 3; ++j)
        if (stream.present[j]) volume += stream.beta[j].value / stream.rho[j].value;
    return volume;
}

}  // namespace welldetail

template <int N>
bool Model<N>::switchWellControls(bool onConverged) {
    const int nc = nComponents;
    bool anySwitch = false;
    std::vector<double> m(static_cast<std::size_t>(std::max(nc, 1)));
    WellValue rates[N];
    for (Well& well : wells) {
        if (!welldetail::wellFlows(well) || well.controls.size() < 2) continue;
        if (well.switchCount.size() != well.controls.size()) well.switchCount.assign(well.controls.size(), 0);
        if (well.ctl < 0 || static_cast<std::size_t>(well.ctl) >= well.controls.size()) continue;
        const std::size_t active = static_cast<std::size_t>(well.ctl);

        const bool allowed = wellSwitchMode_ == 1
                                 ? (onConverged ? well.convergedSwitches <= 1 : well.switches < 2)
                                 : (!onConverged && well.switchCount[active] <= 2);
        if (!allowed) continue;

        std::fill(m.begin(), m.end(), 0.0);
        double reservoir = 0.0;
        std::array<double, 3> surface{};
        for (Perforation& perforation : well.perforations) {
            perforationRates(well, perforation, well.bhp, rates, true);
            for (int c = 0; c < nc; ++c) m[static_cast<std::size_t>(c)] += rates[c].value;
            reservoir += perforationReservoirRates(well, perforation, well.bhp).value;
            addPerforationPhaseRates(well, perforation, rates, surface);
        }

        std::int32_t chosen = -1;
        double worst = 1e-6;
        for (std::size_t i = 0; i < well.controls.size(); ++i) {
            if (i == active) continue;
            const WellControl& control = well.controls[i];
            // Targets from 1e29 on are no limit; a THP limit needs the well's VFP table.
            if (control.target >= kNoLimitThreshold) continue;
            if (control.type == WellControlType::Thp && !welldetail::wellVfpTable(well, vfpTables)) continue;
            double value = 0.0;
            if (control.type == WellControlType::Bhp) {
                value = well.bhp;
            } else if (control.type == WellControlType::Thp) {
                const auto phases = wellPhaseRates(well, m.data(), surface);
                value = wellThp(well, phases[0], phases[1], phases[2]);
            } else {
                value = wellControlTerm(well, control.type, m.data(), reservoir, surface);
            }
            const double violation = welldetail::controlViolation(control, value);
            // An injector above its THP limit switches to it only when a lower rate meets the limit:
            // where only a higher rate does (a table whose BHP rises with the rate), its control holds.
            if (violation > worst && control.type == WellControlType::Thp && well.injector &&
                !thpLimitCutsInjection(well, control.target))
                continue;
            if (violation > worst) {
                worst = violation;
                chosen = static_cast<std::int32_t>(i);
            }
        }
        if (chosen < 0) continue;

        ++well.switchCount[active];
        if (onConverged) {
            ++well.convergedSwitches;
        } else {
            ++well.switches;
        }
        well.ctl = chosen;
        const WellControl& control = well.controls[static_cast<std::size_t>(chosen)];
        if (control.type == WellControlType::Bhp) {
            well.bhp = control.target;
        } else if (control.type != WellControlType::Thp) {
            // A rate control starts from the BHP that meets its target at the current cells: from the
            // limit's drawdown the next iterate can overshoot the limit again and the control oscillate.
            const double b = bhpForRate(well, control);
            if (std::isfinite(b)) {
                well.bhp = b;
                // The new BHP must respect every BHP limit of the well.
                for (const WellControl& limit : well.controls) {
                    if (limit.type != WellControlType::Bhp) continue;
                    well.bhp =
                        well.injector ? std::min(well.bhp, limit.target) : std::max(well.bhp, limit.target);
                }
            }
        }
        anySwitch = true;
    }
    return anySwitch;
}

template <int N>
double Model<N>::bhpForRate(const Well& well, const WellControl& control) const {
    return bhpMeetingControl(well, control, false);
}

template <int N>
double Model<N>::bhpForAssembledRate(const Well& well, const WellControl& control) const {
    return bhpMeetingControl(well, control, true);
}

template <int N>
double Model<N>::bhpMeetingControl(const Well& well, const WellControl& control, bool blockBackflow) const {
    const WellControlType type = control.type;
    const double target = control.target;
    auto quantity = [&](double bhp) { return controlledQuantity(well, type, bhp, blockBackflow); };
    auto residualAt = [&](double bhp) { return quantity(bhp) - target; };
    auto negative = [](double v) { return v < 0.0; };
    const double nan = std::numeric_limits<double>::quiet_NaN();
    constexpr double kLow = 1e4;
    constexpr double kHigh = 1e9;

    double lo = kLow;
    double hi = kHigh;
    double rLo = residualAt(lo);
    double rHi = residualAt(hi);
    if (!std::isfinite(rLo) || !std::isfinite(rHi) || rLo * rHi > 0.0) return nan;

    // Start from one secant step of the controlled quantity at the current BHP.
    const double f0 = quantity(well.bhp);
    const double slope = (quantity(well.bhp + 1e5) - f0) / 1e5;
    double x = slope != 0.0 && std::isfinite(slope) ? well.bhp + (target - f0) / slope : well.bhp;
    x = std::clamp(x, kLow, kHigh);

    const double tolerance = std::max(1e-12, std::fabs(target)) * 1e-8;
    double mid = 0.5 * (lo + hi);
    // Safeguarded false position on [x, hi]; every third step bisects.
    for (int i = 0; i < 100; ++i) {
        double r = residualAt(x);
        if (std::fabs(r) <= tolerance) return x;
        if (negative(r) != negative(rLo)) {
            hi = x;
            rHi = r;
            x = lo;
            r = rLo;
        }
        mid = 0.5 * (x + hi);
        if (hi - x < 0.001) break;
        double v = x - (hi - x) * r / (rHi - r);
        if (!(v > x && v < hi) || i % 3 == 2) v = mid;
        lo = x;
        rLo = r;
        x = v;
    }
    return mid;
}

template <int N>
double Model<N>::controlledRate(const Well& well, int control, double bhp) const {
    if (control < 0 || static_cast<std::size_t>(control) >= well.controls.size())
        return std::numeric_limits<double>::quiet_NaN();
    return controlledQuantity(well, well.controls[static_cast<std::size_t>(control)].type, bhp);
}

template <int N>
std::array<double, 2> Model<N>::perforatedPressureRange(const Well& well) const {
    // The range of the open perforations' cell pressures referred to the well's reference depth.
    double lo = std::numeric_limits<double>::infinity();
    double hi = -lo;
    for (const Perforation& perforation : well.perforations) {
        if (!perforation.open) continue;
        const std::size_t a = welldetail::perforatedCell(well, perforation, props.size());
        const double p = props[a].phasePressure[kOilPhase].value -
                         welldetail::connectionHead(well, perforation, options.gravity);
        lo = std::min(lo, p);
        hi = std::max(hi, p);
    }
    return {lo, hi};
}

template <int N>
bool Model<N>::thpMetBetween(const Well& well, const VfpTable& table, double thp, double lo,
                             double hi) const {
    const double head = welldetail::vfpDatumHead(well, table, options.gravity);
    const int nc = nComponents;
    std::vector<double> m(static_cast<std::size_t>(std::max(nc, 1)));
    WellValue rates[N];
    for (int i = 0; i <= 40; ++i) {
        const double bhp = lo + i * (hi - lo) / 40.0;
        std::fill(m.begin(), m.end(), 0.0);
        std::array<double, 3> surface{};
        for (const Perforation& perforation : well.perforations) {
            perforationRates(well, perforation, bhp, rates, true, nullptr);
            for (int c = 0; c < nc; ++c) m[static_cast<std::size_t>(c)] += rates[c].value;
            addPerforationPhaseRates(well, perforation, rates, surface);
        }
        const auto phases = wellPhaseRates(well, m.data(), surface);
        const VfpPoint v = vfpVariables(well, phases[0], phases[1], phases[2]);
        const double tableBhp =
            table.interpolateBhp(v.flow, thp, v.waterFraction, v.gasFraction, well.alq)[0] + head;
        const double margin = well.injector ? tableBhp - bhp : bhp - tableBhp;
        if (margin >= 0.0) return true;
    }
    return false;
}

template <int N>
bool Model<N>::canOperateAtThp(const Well& well, double thp) const {
    const VfpTable* table = welldetail::wellVfpTable(well, vfpTables);
    if (!table || well.perforations.empty()) return true;
    auto [lo, hi] = perforatedPressureRange(well);
    if (lo > hi) return true;
    // Search from the BHP limit: up to the cell pressures for a producer, from them for an injector.
    if (well.injector) {
        double limit = 1e300;
        for (const WellControl& control : well.controls)
            if (control.type == WellControlType::Bhp) limit = std::min(limit, control.target);
        hi = std::max(lo, std::min(hi + 2e7, limit));
    } else {
        double floor = kStandardAtmosphere;
        for (const WellControl& control : well.controls)
            if (control.type == WellControlType::Bhp) floor = std::max(floor, control.target);
        lo = std::min(hi, floor);
    }
    return thpMetBetween(well, *table, thp, lo, hi);
}

template <int N>
bool Model<N>::thpLimitCutsInjection(const Well& well, double thp) const {
    const VfpTable* table = welldetail::wellVfpTable(well, vfpTables);
    if (!table) return false;
    const double lo = std::min(perforatedPressureRange(well)[0], well.bhp);
    // An injector's rates rise with its BHP: the limit is met at a lower rate only below the current BHP.
    return std::isfinite(lo) && thpMetBetween(well, *table, thp, lo, well.bhp);
}

template <int N>
std::array<double, 4> Model<N>::wellPotential(const Well& well) const {
    const std::array<double, 4> current{well.qo, well.qw, well.qg, well.qres};
    if (well.controls.empty()) return current;
    // Limiting BHP: the last own BHP minimum of a producer (else one atmosphere), the last own BHP
    // maximum of an injector.
    bool found = false;
    double limit = kStandardAtmosphere;
    bool hasThp = false;
    double thpLimit = 0.0;
    for (const WellControl& control : well.controls) {
        if (control.group < 0 && control.type == WellControlType::Thp && control.target < kNoLimitThreshold) {
            thpLimit = control.target;
            hasThp = true;
        }
        if (control.group >= 0 || control.type != WellControlType::Bhp || control.isMax != well.injector)
            continue;
        limit = control.target;
        found = true;
    }
    if (well.injector && !found) return current;

    const int nc = nComponents;
    std::vector<double> m(static_cast<std::size_t>(std::max(nc, 1)), 0.0);
    const double s = well.injector ? 1.0 : -1.0;
    const auto ratesAt = [&](double bhp) {
        std::fill(m.begin(), m.end(), 0.0);
        double reservoir = 0.0;
        std::array<double, 3> surface{};
        WellValue rates[N];
        for (const Perforation& perforation : well.perforations) {
            // Evaluated away from the iterate: the remembered crossflow directions stay as they are.
            perforationRates(well, perforation, bhp, rates, true, nullptr);
            for (int c = 0; c < nc; ++c) m[static_cast<std::size_t>(c)] += rates[c].value;
            reservoir += perforationReservoirRates(well, perforation, bhp).value;
            addPerforationPhaseRates(well, perforation, rates, surface);
        }
        const auto phases = wellPhaseRates(well, m.data(), surface);
        return std::array<double, 4>{std::max(0.0, phases[0]), std::max(0.0, phases[1]),
                                     std::max(0.0, phases[2]), std::max(0.0, s * reservoir)};
    };
    const std::array<double, 4> atLimit = ratesAt(limit);
    if (!hasThp || !welldetail::wellVfpTable(well, vfpTables)) return atLimit;

    // A THP limit met before the BHP limit sets the potential: the rates at the BHP whose rates meet
    // the THP limit through the well's VFP table (the THP rises with the BHP for both kinds of well).
    Well probe = well;
    const auto thpAt = [&](double bhp, std::array<double, 4>& q) {
        q = ratesAt(bhp);
        probe.bhp = bhp;
        return wellThp(probe, q[0], q[1], q[2]);
    };
    std::array<double, 4> q{};
    const double thp = thpAt(limit, q);
    if (well.injector ? thp <= thpLimit : thp >= thpLimit) return atLimit;
    const auto [low, high] = perforatedPressureRange(well);
    if (!(low <= high)) return atLimit;
    double lo = well.injector ? std::min(low, limit) : limit;
    double hi = well.injector ? limit : std::max(high, limit);
    if (well.injector ? thpAt(lo, q) > thpLimit : thpAt(hi, q) < thpLimit) return {0.0, 0.0, 0.0, 0.0};
    for (int i = 0; i < 60 && hi - lo > 1.0; ++i) {
        const double mid = 0.5 * (lo + hi);
        (thpAt(mid, q) < thpLimit ? lo : hi) = mid;
    }
    return ratesAt(well.injector ? lo : hi);
}

template <int N>
double Model<N>::streamSpecificVolume(const Well& well, const std::vector<double>& amounts,
                                      double pressure) const {
    if (well.perforations.empty()) return 0.0;
    const int nc = nComponents;
    Value z[N];
    double total = 0.0;
    for (int c = 0; c < N; ++c) {
        const std::size_t cc = static_cast<std::size_t>(c);
        const bool use = c < nc && cc < amounts.size() && !welldetail::processComponent(chem_, c);
        const double v = use ? std::max(0.0, amounts[cc]) : 0.0;
        z[c] = Value(v);
        total += v;
    }
    if (!(total > 0.0)) return 0.0;
    for (int c = 0; c < N; ++c) z[c] = Value(z[c].value / total);

    const std::size_t first = welldetail::perforatedCell(well, well.perforations.front(), cells.size());
    double temperature = well.injTemperature;
    if (!well.injector) {
        temperature = layout().energy < 0 ? cells[first].temperature : props.at(first).temperature.value;
    }
    return welldetail::flashedSpecificVolume<N>(*fluid, cells[first].pvtRegion, pressure, z, temperature);
}

template <int N>
double Model<N>::wellReservoirRate(const Well& well, double pressure) const {
    const int nc = nComponents;
    if (!well.open || nc <= 0 || well.qComp.size() < static_cast<std::size_t>(nc)) return 0.0;
    std::vector<double> amounts(static_cast<std::size_t>(nc));
    double total = 0.0;
    for (std::size_t c = 0; c < amounts.size(); ++c) {
        amounts[c] = std::max(0.0, well.injector ? well.qComp[c] : -well.qComp[c]);
        total += amounts[c];
    }
    return total > 0.0 ? total * streamSpecificVolume(well, amounts, pressure) : 0.0;
}

template <int N>
double Model<N>::injectionVolumeFactor(const Well& well, double pressure, int phase) const {
    const int nc = nComponents;
    if (well.injection.empty() || nc <= 0) return 1.0;
    // The stream is flashed in the first perforation's cell: its region's factors.
    const auto& factors = wellSurfaceFactors(well, nullptr);
    const std::size_t count = std::min({static_cast<std::size_t>(nc), well.injection.size(), factors.size()});
    double surface = 0.0;
    for (std::size_t c = 0; c < count; ++c) {
        const SurfaceFactors& f = factors[c];
        const double perKg = phase == kWaterPhase ? f.water : (phase == kOilPhase ? f.oil : f.gas);
        surface += well.injection[c] * perKg;
    }
    const double reservoir = streamSpecificVolume(well, well.injection, pressure);
    return surface > 0.0 && reservoir > 0.0 ? reservoir / surface : 1.0;
}

namespace welldetail {

// The hydrocarbon pore-volume weighted oil pressure, Rs and Rv of the model's own evaluated cells
// over all ranks (without hydrocarbons: the pore-volume weighted pressure, Rs and Rv 0).
struct FieldAverages {
    double pressure = 0.0;
    double rs = 0.0;
    double rv = 0.0;
};

template <class CellList, class PropsList>
FieldAverages fieldAverages(const ModelBase& model, const CellList& cells, const PropsList& props) {
    double pv = 0.0, pvPressure = 0.0, hcpv = 0.0, hcpvPressure = 0.0, hcRs = 0.0, hcRv = 0.0;
    for (std::size_t i = 0; i < model.ownedCells(); ++i) {
        const auto& r = props[i];
        const double v = cells[i].poreVolume * r.poreVolumeFactor.value;
        const double hydrocarbon = (r.saturation[kOilPhase].value + r.saturation[kGasPhase].value) * v;
        const double p = r.phasePressure[kOilPhase].value;
        pv += v;
        pvPressure += p * v;
        hcpv += hydrocarbon;
        hcpvPressure += p * hydrocarbon;
        hcRs += r.phaseProps.rs * hydrocarbon;
        hcRv += r.phaseProps.rv * hydrocarbon;
    }
    if (model.spreadOverRanks()) {
        std::vector<double> sums{pv, pvPressure, hcpv, hcpvPressure, hcRs, hcRv};
        model.sumOverRanks(sums);
        pv = sums[0], pvPressure = sums[1], hcpv = sums[2], hcpvPressure = sums[3], hcRs = sums[4],
        hcRv = sums[5];
    }
    if (!(hcpv > 0.0)) return {pvPressure / std::max(pv, 1e-300), 0.0, 0.0};
    return {hcpvPressure / hcpv, hcRs / hcpv, hcRv / hcpv};
}

}  // namespace welldetail

template <int N>
double Model<N>::averagePressure() const {
    if (cells.empty()) return 0.0;
    if (props.size() != cells.size())
        throw std::logic_error(
            "averagePressure: the cell properties are not evaluated (updateCellProperties first)");
    return welldetail::fieldAverages(*this, cells, props).pressure;
}

template <int N>
std::vector<std::array<double, 3>> Model<N>::averageVoidageFactors(
    const std::vector<std::array<double, 2>>& caps) const {
    constexpr double kNone = std::numeric_limits<double>::quiet_NaN();
    std::vector<std::array<double, 3>> list(caps.size(), {kNone, kNone, kNone});
    const int nc = nComponents;
    if (cells.empty() || props.size() != cells.size() || nc <= 0 || nc > N) return list;
    const welldetail::FieldAverages average = welldetail::fieldAverages(*this, cells, props);
    const double p = average.pressure;
    const double temperature =
        layout().energy < 0 ? cells.front().temperature : props.front().temperature.value;
    const std::vector<SurfaceFactors>& sf =
        regionSurfaceFactors_.empty() ? surfaceFactors_ : regionSurfaceFactors_.front();
    // The reservoir volume of surface volumes of water, oil and gas flashed together at p (each surface
    // phase from the first component that forms it); NaN when a phase has no component.
    const auto volumeOf = [&](const std::array<double, 3>& surface) {
        Value z[N];
        for (int c = 0; c < N; ++c) z[c] = Value(0.0);
        double total = 0.0;
        for (std::size_t j = 0; j < 3; ++j) {
            if (!(surface[j] > 0.0)) continue;
            int component = -1;
            for (int c = 0; c < nc && c < static_cast<int>(sf.size()) && component < 0; ++c) {
                const SurfaceFactors& f = sf[static_cast<std::size_t>(c)];
                if ((j == 0 ? f.water : j == 1 ? f.oil : f.gas) > 0.0) component = c;
            }
            if (component < 0) return kNone;
            const SurfaceFactors& f = sf[static_cast<std::size_t>(component)];
            const double mass = surface[j] / (j == 0 ? f.water : j == 1 ? f.oil : f.gas);
            z[component] = Value(z[component].value + mass);
            total += mass;
        }
        if (!(total > 0.0)) return kNone;
        for (int c = 0; c < N; ++c) z[c] = Value(z[c].value / total);
        return welldetail::flashedSpecificVolume<N>(*fluid, cells.front().pvtRegion, p, z, temperature) *
               total;
    };
    for (std::size_t i = 0; i < caps.size(); ++i) {
        std::array<double, 3>& factors = list[i];
        const double rs = std::min(caps[i][0], average.rs);
        const double rv = std::min(caps[i][1], average.rv);
        factors[0] = volumeOf({1.0, 0.0, 0.0});
        // Oil with its dissolved gas, gas with its vaporised oil: the surface oil and gas of a stream
        // come apart into the two phases by the average ratios.
        const double oil = volumeOf({0.0, 1.0, rs});
        const double gas = volumeOf({0.0, rv, 1.0});
        const double d = 1.0 - rs * rv;
        if (!(d > 0.0)) continue;
        factors[1] = std::isnan(gas) ? oil : (oil - rs * gas) / d;
        factors[2] = std::isnan(oil) ? gas : (gas - rv * oil) / d;
    }
    return list;
}

template <int N>
double Model<N>::fieldCompressibility() const {
    if (cells.empty()) return 0.0;
    if (props.size() != cells.size())
        throw std::logic_error(
            "fieldCompressibility: the cell properties are not evaluated (updateCellProperties first)");
    // The own cells of a run over ranks, their sums added over the ranks.
    double total = 0.0;
    for (std::size_t i = 0; i < ownedCells(); ++i) {
        const Props& r = props[i];
        const double f = r.poreVolumeFactor.value;
        double c = r.poreVolumeFactor.d[0];
        for (std::size_t j = 0; j < 3; ++j) {
            const double rho = r.phaseProps.rho[j].value;
            if (r.phaseProps.present[j] && rho > 0.0)
                c += f * r.saturation[j].value * r.phaseProps.rho[j].d[0] / rho;
        }
        total += cells[i].poreVolume * c;
    }
    if (spreadOverRanks()) {
        std::vector<double> sum{total};
        sumOverRanks(sum);
        total = sum[0];
    }
    return total < 0.0 ? 0.0 : total;
}

}  // namespace zan
