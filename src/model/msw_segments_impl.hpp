#pragma once
// Multi-segment wells in the cell model: the evaluation of a well's segment tree (flows from the
// connections, mixture density and viscosity by a flash, hydrostatic, friction and acceleration drops
// from the top segment down), the Newton iteration that makes the connection heads agree with it, and
// the sensitivities of those heads to the BHP and the perforated cells for the well equations.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <limits>
#include <utility>
#include <vector>

#include "model/model.hpp"
#include "model/msw_segments.hpp"
#include "model/perforation_rates_impl.hpp"

namespace zan {

namespace welldetail {

// Segments of a well from the top segment down, each after its outlet: depth first, a segment's inlets
// pushed in list order and the last pushed taken first. A segment reached twice is visited once.
inline std::vector<std::size_t> segmentsTopDown(const Well& well) {
    const std::size_t n = well.segments.size();
    std::vector<std::size_t> order;
    if (n == 0) return order;
    std::vector<bool> seen(n, false);
    std::vector<std::size_t> stack{0};
    seen[0] = true;
    while (!stack.empty()) {
        const std::size_t s = stack.back();
        stack.pop_back();
        order.push_back(s);
        for (std::int32_t i : well.segments[s].inlets) {
            if (i < 0 || static_cast<std::size_t>(i) >= n || seen[static_cast<std::size_t>(i)]) continue;
            seen[static_cast<std::size_t>(i)] = true;
            stack.push_back(static_cast<std::size_t>(i));
        }
    }
    return order;
}

// Whether a connection hangs on one of the well's segments.
inline bool onSegment(const Well& well, const Perforation& perforation) noexcept {
    return perforation.seg >= 0 && static_cast<std::size_t>(perforation.seg) < well.segments.size();
}

// Coupling matrix C (n x n, row by row) of the well's connections through the segments they share.
inline std::vector<double> connectionCouplings(const Well& well) {
    const std::size_t n = well.perforations.size();
    std::vector<std::vector<std::int32_t>> paths(n);
    for (std::size_t i = 0; i < n; ++i)
        if (onSegment(well, well.perforations[i])) paths[i] = segmentPath(well, well.perforations[i].seg);
    std::vector<double> c(n * n, 0.0);
    for (std::size_t i = 0; i < n; ++i)
        for (std::size_t j = 0; j < n; ++j) c[i * n + j] = segmentPathCoupling(well, paths[i], paths[j]);
    return c;
}

// Gives the connections on a segment its mixture for cross-flow into their cells (an empty mixture
// leaves the cells' own phases to flow back).
inline void segmentBackflow(Well& well, std::size_t segment) {
    if (!well.crossflow) return;
    const WellSegment& s = well.segments[segment];
    for (Perforation& perforation : well.perforations) {
        if (perforation.seg != static_cast<std::int32_t>(segment)) continue;
        perforation.backflow = s.mixture;
        perforation.backflowTotal = s.mixture.empty() ? 0.0 : s.rho;
    }
}

// Signed friction drop of a segment at mass rate w.
inline double signedFriction(const WellSegment& s, double rho, double w, double mu) {
    const double f = frictionPressureDrop(s.L, s.D, s.area, s.roughness, rho, w, mu);
    return w >= 0.0 ? f : -f;
}

// Evaluations of the segment system in one head solve, the halved steps included.
constexpr int kHeadPasses = 16;

// Total sensitivities of the connection rates and heads of a multi-segment well at its solved state.
// Each connection's rate (N entries, into the reservoir) moves with its own cell (D, the rates' cell
// derivatives), with its wellbore pressure BHP + h (v, their BHP derivatives) and, while it flows back
// with its segment's mixture b (density times mass fraction), with that mixture (s = rate / b). The
// heads h and the mixtures follow every connection's inflow through the segment evaluation: R = dh/d
// inflow and X = db/d inflow by central differences in each connection's inflow of each component, each
// from the well's own state. With inflow = -rate:
//   (I + V R + S X) dq = D dx + v dBHP,   dh = -R dq,
// solved for the columns of the cells' unknowns and of the BHP. Rows and columns of dq are connection k
// times N plus entry c; rateByCell is n N x n N (dq_kc / dx_lm), rateByBhp n N, headByCell n x n N and
// headByBhp n. False when the system is singular or an evaluation is not finite.
template <int N, class ModelT, class Rates>
bool wellResponse(const ModelT& model, const Well& well, const Rates& rates, int nc, bool frozen,
                  std::vector<double>& rateByCell, std::vector<double>& rateByBhp,
                  std::vector<double>& headByCell, std::vector<double>& headByBhp) {
    constexpr std::size_t nn = static_cast<std::size_t>(N);
    const std::size_t n = well.perforations.size();
    const std::size_t ncs = static_cast<std::size_t>(nc);
    const std::size_t m = n * nn;
    if (rates.size() < n || ncs > nn) return false;
    double scale = 0.0;
    for (std::size_t k = 0; k < n; ++k)
        for (std::size_t c = 0; c < ncs; ++c) scale += std::fabs(rates[k][c].value);
    const double delta = 1e-6 * std::max(scale, 1e-3);  // kg/s
    std::vector<bool> on(n);
    for (std::size_t j = 0; j < n; ++j) on[j] = onSegment(well, well.perforations[j]);
    // The mixture slope s of each connection that flows back with its segment's mixture, 0 for others.
    auto mixtureOf = [ncs](const Perforation& perforation, std::size_t c) {
        return perforation.backflow.size() >= ncs ? perforation.backflowTotal * perforation.backflow[c] : 0.0;
    };
    std::vector<double> slope(n, 0.0);
    // An injector's connections carry their segment's mixture only while some connection produces.
    const bool mixes =
        well.crossflow && (!well.injector || welldetail::injectorHasConnection(model, well, well.bhp, true));
    for (std::size_t k = 0; k < n && mixes; ++k) {
        const Perforation& perforation = well.perforations[k];
        if (!(perforation.backflowTotal > 0.0 && perforation.backflow.size() >= ncs)) continue;
        double sumRate = 0.0, sumMixture = 0.0;
        for (std::size_t c = 0; c < ncs; ++c) {
            sumRate += rates[k][c].value;
            sumMixture += mixtureOf(perforation, c);
        }
        const bool held = frozen && perforation.flowSign != 0 && !well.injector;
        const bool back = held ? perforation.flowSign < 0 : sumRate > 0.0;
        if (back && sumMixture > 0.0) slope[k] = sumRate / sumMixture;
    }
    // R (n x m) and X (m x m), by the inflow of each component at each connection.
    std::vector<double> r(n * m, 0.0), x(m * m, 0.0), extra(n * ncs, 0.0);
    std::vector<double> mixed[3] = {std::vector<double>(m, 0.0), std::vector<double>(m, 0.0),
                                    std::vector<double>(m, 0.0)};
    Well probe = well;
    // The evaluation at the well's own state, for one-sided differences where a step crosses a turn.
    const std::vector<double> base = model.mswSegmentSystem(probe, &extra);
    for (std::size_t i = 0; i < n; ++i)
        for (std::size_t e = 0; e < ncs; ++e) mixed[2][i * nn + e] = mixtureOf(probe.perforations[i], e);
    // A step that turns a segment's flow or stops a connection changes the mixture at once: the
    // difference on that side is the jump over the step. Where the two sides disagree the smaller slope
    // is the one that stays on the state's side.
    auto slopeOf = [delta](double up, double at, double down) {
        const double forward = (up - at) / delta;
        const double backward = (at - down) / delta;
        if (std::fabs(forward - backward) <= 0.1 * std::max(std::fabs(forward), std::fabs(backward)))
            return (up - down) / (2.0 * delta);
        return std::fabs(forward) < std::fabs(backward) ? forward : backward;
    };
    for (std::size_t k = 0; k < n; ++k) {
        if (!on[k]) continue;
        for (std::size_t c = 0; c < ncs; ++c) {
            std::vector<double> side[2];
            for (int t = 0; t < 2; ++t) {
                probe.segments = well.segments;
                probe.perforations = well.perforations;
                extra[k * ncs + c] = t == 0 ? delta : -delta;
                side[t] = model.mswSegmentSystem(probe, &extra);
                for (std::size_t i = 0; i < n; ++i)
                    for (std::size_t e = 0; e < ncs; ++e)
                        mixed[t][i * nn + e] = mixtureOf(probe.perforations[i], e);
            }
            extra[k * ncs + c] = 0.0;
            const std::size_t column = k * nn + c;
            for (std::size_t i = 0; i < n; ++i) {
                if (on[i]) r[i * m + column] = slopeOf(side[0][i], base[i], side[1][i]);
                if (slope[i] == 0.0) continue;
                for (std::size_t e = 0; e < ncs; ++e) {
                    const std::size_t ie = i * nn + e;
                    x[ie * m + column] = slopeOf(mixed[0][ie], mixed[2][ie], mixed[1][ie]);
                }
            }
        }
    }
    // A = I + V R + S X, with the right-hand sides D (one column per cell unknown) and v.
    std::vector<double> a(m * m, 0.0), b(m * (m + 1), 0.0);
    for (std::size_t k = 0; k < n; ++k)
        for (std::size_t c = 0; c < nn; ++c) {
            const std::size_t row = k * nn + c;
            const double v = rates[k][c].d[N];
            const double s = c < ncs ? slope[k] : 0.0;
            a[row * m + row] += 1.0;
            for (std::size_t q = 0; q < m; ++q) a[row * m + q] += v * r[k * m + q] + s * x[row * m + q];
            for (std::size_t e = 0; e < nn; ++e) b[row * (m + 1) + k * nn + e] = rates[k][c].d[e];
            b[row * (m + 1) + m] = v;
        }
    if (!solveSquare(a, m, b, m + 1)) return false;
    rateByCell.assign(m * m, 0.0);
    rateByBhp.assign(m, 0.0);
    for (std::size_t row = 0; row < m; ++row) {
        for (std::size_t q = 0; q < m; ++q) rateByCell[row * m + q] = b[row * (m + 1) + q];
        rateByBhp[row] = b[row * (m + 1) + m];
    }
    headByCell.assign(n * m, 0.0);
    headByBhp.assign(n, 0.0);
    for (std::size_t i = 0; i < n; ++i)
        for (std::size_t q = 0; q < m; ++q) {
            const double rq = r[i * m + q];
            if (rq == 0.0) continue;
            for (std::size_t l = 0; l < m; ++l) headByCell[i * m + l] -= rq * rateByCell[q * m + l];
            headByBhp[i] -= rq * rateByBhp[q];
        }
    return true;
}

}  // namespace welldetail

template <int N>
std::vector<double> Model<N>::mswSegmentSystem(Well& well, const std::vector<double>* extraInflow) const {
    const std::size_t nPerf = well.perforations.size();
    std::vector<double> heads(nPerf, 0.0);
    const std::size_t ns = well.segments.size();
    if (ns == 0 || nPerf == 0) return heads;
    const int nc = nComponents;
    const std::size_t ncs = static_cast<std::size_t>(nc);
    const double g = options.gravity;

    // 1. What each segment takes in from its connections (production counts positive).
    std::vector<double> inflow(ns * ncs, 0.0);
    WellValue rates[N];
    for (Perforation& perforation : well.perforations) {
        if (!welldetail::onSegment(well, perforation)) continue;
        welldetail::perforatedCell(well, perforation, props.size());
        perforationRates(well, perforation, well.bhp, rates, true);
        const std::size_t s = static_cast<std::size_t>(perforation.seg);
        for (std::size_t c = 0; c < ncs; ++c) inflow[s * ncs + c] -= rates[c].value;
    }
    if (extraInflow != nullptr && extraInflow->size() >= nPerf * ncs)
        for (std::size_t k = 0; k < nPerf; ++k)
            if (welldetail::onSegment(well, well.perforations[k]))
                for (std::size_t c = 0; c < ncs; ++c)
                    inflow[static_cast<std::size_t>(well.perforations[k].seg) * ncs + c] +=
                        (*extraInflow)[k * ncs + c];

    // 2. Flows accumulated from the far ends towards the top; 3. the upstream mixture of each segment.
    const std::vector<std::size_t> topDown = welldetail::segmentsTopDown(well);
    std::vector<double> flow = inflow;
    std::vector<double> total(ns, 0.0);
    std::vector<double> upstream(ns * ncs, 0.0);
    for (std::size_t r = topDown.size(); r-- > 0;) {
        const std::size_t s = topDown[r];
        for (std::size_t c = 0; c < ncs; ++c) upstream[s * ncs + c] = std::max(0.0, inflow[s * ncs + c]);
        for (std::int32_t i : well.segments[s].inlets) {
            if (i < 0 || static_cast<std::size_t>(i) >= ns) continue;
            const std::size_t ii = static_cast<std::size_t>(i);
            for (std::size_t c = 0; c < ncs; ++c) {
                flow[s * ncs + c] += flow[ii * ncs + c];
                if (total[ii] > 0.0) upstream[s * ncs + c] += std::max(0.0, flow[ii * ncs + c]);
            }
        }
        for (std::size_t c = 0; c < ncs; ++c) total[s] += flow[s * ncs + c];
    }

    // 4. Mass rate and mixture of every segment, in index order.
    const Perforation& first = well.perforations.front();
    const std::size_t a = welldetail::perforatedCell(well, first, props.size());
    const Props& firstCell = props[a];
    const int region = cells[a].pvtRegion;
    const double temperature = well.injector         ? well.injTemperature
                               : layout().energy < 0 ? cells[a].temperature
                                                     : firstCell.temperature.value;
    std::vector<double> q(ncs, 0.0);
    Value z[N];
    for (std::size_t j = 0; j < ns; ++j) {
        WellSegment& seg = well.segments[j];
        seg.w = 0.0;
        for (std::size_t c = 0; c < ncs; ++c) seg.w += flow[j * ncs + c];
        const WellSegment* outlet = seg.outlet >= 0 && static_cast<std::size_t>(seg.outlet) < ns
                                        ? &well.segments[static_cast<std::size_t>(seg.outlet)]
                                        : nullptr;
        // Downward flow brings the outlet's mixture.
        double sum = 0.0;
        for (std::size_t c = 0; c < ncs; ++c) {
            q[c] = upstream[j * ncs + c];
            if (total[j] < 0.0 && outlet && outlet->mixture.size() >= ncs)
                q[c] += -total[j] * outlet->mixture[c];
            sum += q[c];
        }
        // The top segment of an injector that takes fluid in mixes it with the injected stream.
        if (sum > 0.0 && total[j] < 0.0 && !outlet && well.injector && well.crossflow) {
            for (std::size_t c = 0; c < ncs && c < well.injection.size(); ++c) {
                q[c] += -total[j] * well.injection[c];
                sum += -total[j] * well.injection[c];
            }
        }
        for (std::size_t c = 0; c < ncs; ++c) {
            if (sum > 0.0) {
                q[c] /= sum;
            } else {
                q[c] = well.injector && c < well.injection.size() ? well.injection[c] : 0.0;
            }
            if (welldetail::processComponent(chem_, static_cast<int>(c))) q[c] = 0.0;
        }
        double kept = 0.0;
        for (std::size_t c = 0; c < ncs; ++c) kept += q[c];
        if (kept > 0.0) {
            seg.mixture.assign(ncs, 0.0);
            for (int c = 0; c < N; ++c) {
                const std::size_t cc = static_cast<std::size_t>(c);
                if (c < nc) seg.mixture[cc] = q[cc] / kept;
                z[c] = Value(c < nc ? seg.mixture[cc] : 0.0);
            }
            PhaseProps<N> mixture;
            fluid->flash(region, Value(std::max(1e5, seg.p)), z, Value(temperature), mixture);
            double volume = 0.0;
            double viscous = 0.0;
            seg.phaseVolume = {};
            for (std::size_t p = 0; p < 3; ++p) {
                if (!mixture.present[p]) continue;
                const double v = mixture.beta[p].value / mixture.rho[p].value;
                volume += v;
                viscous += v * mixture.mu[p].value;
                seg.phaseVolume[p] = v;
                seg.phaseViscosity[p] = mixture.mu[p].value;
                seg.phaseDensity[p] = mixture.rho[p].value;
            }
            for (double& v : seg.phaseVolume) v = volume > 0.0 ? v / volume : 0.0;
            if (volume > 0.0) {
                seg.rho = 1.0 / volume;
                seg.mu = viscous / volume;
            } else {
                seg.rho = firstCell.fluidDensity.value;
                seg.mu = 0.001;
            }
        } else if (outlet && !outlet->mixture.empty()) {
            seg.phaseVolume = outlet->phaseVolume;
            seg.phaseViscosity = outlet->phaseViscosity;
            seg.phaseDensity = outlet->phaseDensity;
            seg.rho = outlet->rho;
            seg.mu = outlet->mu;
            seg.mixture = outlet->mixture;
        } else {
            // Nothing flows and nothing is known above: the fluid of the first connection's cell.
            seg.phaseVolume = {};
            seg.rho = firstCell.fluidDensity.value;
            double saturation = 0.0;
            double viscous = 0.0;
            for (std::size_t p = 0; p < 3; ++p) {
                if (!firstCell.phaseProps.present[p]) continue;
                saturation += firstCell.saturation[p].value;
                viscous += firstCell.saturation[p].value * firstCell.phaseProps.mu[p].value;
            }
            seg.mu = saturation > 0.0 && viscous > 0.0 ? viscous / saturation : 0.001;
            seg.mixture.clear();
        }
        welldetail::segmentBackflow(well, j);
    }

    // 5. Pressures from the top segment down.
    for (std::size_t s : topDown) {
        WellSegment& seg = well.segments[s];
        seg.dpDwInlets.assign(seg.inlets.size(), 0.0);
        seg.dpDw = 0.0;
        if (s == 0 || seg.outlet < 0 || static_cast<std::size_t>(seg.outlet) >= ns) {
            seg.p = well.bhp;
            seg.dpH = seg.dpF = seg.dpA = 0.0;
            continue;
        }
        const WellSegment& outlet = well.segments[static_cast<std::size_t>(seg.outlet)];
        seg.dpH = (seg.tvd - outlet.tvd) * seg.rho * g;
        const double rho = std::max(seg.rho, 0.001);
        const double mu = std::max(seg.mu, 1e-6);
        const double w = seg.w;
        // A device's drop takes the place of the segment's friction, whatever the well's pressure-drop word.
        const bool device = seg.device.kind != SegmentDeviceKind::None;
        double deviceMu = mu;
        double deviceRho = rho;
        if (seg.device.kind == SegmentDeviceKind::SpiralIcd)
            deviceMu = icdMixtureViscosity(seg.device, seg.phaseVolume, seg.phaseViscosity, mu);
        if (seg.device.kind == SegmentDeviceKind::AutonomousIcd)
            aicdMixture(seg.device, seg.phaseVolume, seg.phaseDensity, seg.phaseViscosity, deviceRho,
                        deviceMu);
        const DeviceDrop deviceDrop =
            device ? devicePressureDrop(seg.device, w, rho, deviceMu, deviceRho) : DeviceDrop{};
        seg.dpF = device ? deviceDrop.dp : well.friction ? welldetail::signedFriction(seg, rho, w, mu) : 0.0;
        seg.dpDw += deviceDrop.dpDw;
        seg.dpA = 0.0;
        if (well.acceleration) {
            seg.dpA = w * std::fabs(w) / (seg.area * seg.area * rho);
            for (std::size_t k = 0; k < seg.inlets.size(); ++k) {
                const std::int32_t i = seg.inlets[k];
                if (i < 0 || static_cast<std::size_t>(i) >= ns) continue;
                const WellSegment& inlet = well.segments[static_cast<std::size_t>(i)];
                const double area = std::max(inlet.area, seg.area);
                const double scale = 1.0 / (std::max(0.001, inlet.rho) * area * area);
                seg.dpA -= inlet.w * std::fabs(inlet.w) * scale;
                seg.dpDwInlets[k] = 2.0 * std::fabs(inlet.w) * scale;
            }
            seg.dpDw += 2.0 * std::fabs(w) / (seg.area * seg.area * rho);
        }
        if (well.friction && !device) {
            const double h = std::max(0.001, std::fabs(w)) * 1e-6;
            seg.dpDw += (welldetail::signedFriction(seg, rho, w + h, mu) -
                         welldetail::signedFriction(seg, rho, w - h, mu)) /
                        (2.0 * h);
        }
        seg.p = outlet.p + seg.dpH + seg.dpF + seg.dpA;
    }

    // 6. Heads of the connections.
    for (std::size_t k = 0; k < nPerf; ++k) {
        const Perforation& perforation = well.perforations[k];
        if (!welldetail::onSegment(well, perforation)) continue;
        const WellSegment& seg = well.segments[static_cast<std::size_t>(perforation.seg)];
        heads[k] =
            seg.p + seg.rho * g * (perforation.perfDepth - seg.tvd) + perforation.cellPerfDp - well.bhp;
    }
    return heads;
}

template <int N>
void Model<N>::solveMultisegmentWell(Well& well, bool full) {
    if (well.segments.empty()) return;
    const double g = options.gravity;
    const std::size_t n = well.perforations.size();
    if (full) {
        // Cell centre to connection point through the cell's fluid, weighted by relative permeability.
        for (Perforation& perforation : well.perforations) {
            const Props& cell = props[welldetail::perforatedCell(well, perforation, props.size())];
            double weighted = 0.0;
            double weights = 0.0;
            for (std::size_t j = 0; j < 3; ++j) {
                if (!cell.phaseProps.present[j]) continue;
                const double w = cell.phaseProps.mu[j].value * cell.mobility[j].value;
                weighted += w * cell.phaseProps.rho[j].value;
                weights += w;
            }
            const double rho = weights > 0.0 ? weighted / weights : cell.fluidDensity.value;
            perforation.cellPerfDp = (perforation.depth - perforation.perfDepth) * g * rho;
        }
    }
    if (well.segments.front().p == 0.0)
        for (WellSegment& seg : well.segments) seg.p = well.bhp;
    // The iteration works on the stored heads: a new well starts from its density-times-depth heads.
    if (!well.headsValid)
        for (Perforation& perforation : well.perforations)
            perforation.dpHead = welldetail::connectionHead(well, perforation, g);
    well.headsValid = true;

    // Newton on the heads h = H(h) of the segment evaluation, with the Jacobian of H by differences in
    // each connection's head: the mixture densities of the segments follow the inflows, and a matrix of
    // the friction and acceleration couplings alone leaves that feedback out, so that the iteration
    // creeps or swings between two states. A step that makes the mismatch grow is halved.
    double largest = 0.0;
    double mismatch = 0.0;
    if (n > 0) {
        std::vector<bool> onSegment(n);
        for (std::size_t i = 0; i < n; ++i) onSegment[i] = welldetail::onSegment(well, well.perforations[i]);
        const auto storeHeads = [&](const std::vector<double>& h) {
            for (std::size_t i = 0; i < n; ++i) well.perforations[i].dpHead = h[i];
        };
        const auto largestGap = [&](const std::vector<double>& implied, const std::vector<double>& h) {
            double gap = 0.0;
            for (std::size_t i = 0; i < n; ++i) {
                if (!onSegment[i]) continue;
                const double d = std::fabs(implied[i] - h[i]);
                if (!std::isfinite(d)) return std::numeric_limits<double>::infinity();
                gap = std::max(gap, d);
            }
            return gap;
        };
        const double eps = 1e-7 * std::max(std::fabs(well.bhp), 1e5);
        std::vector<double> heads(n), y(n), jacobian(n * n), base(n), step(n, 0.0);
        std::vector<WellSegment> baseSegments;
        double baseGap = std::numeric_limits<double>::infinity();
        int halvings = 0;
        double change = std::numeric_limits<double>::infinity();
        for (int pass = 0; pass < welldetail::kHeadPasses; ++pass) {
            for (std::size_t i = 0; i < n; ++i) heads[i] = well.perforations[i].dpHead;
            const std::vector<WellSegment> start = well.segments;
            const std::vector<double> implied = mswSegmentSystem(well);
            const double gap = largestGap(implied, heads);
            if (pass > 0 && gap > baseGap && halvings < 4) {
                ++halvings;
                well.segments = baseSegments;
                for (std::size_t i = 0; i < n; ++i) {
                    step[i] *= 0.5;
                    heads[i] = base[i] + step[i];
                }
                storeHeads(heads);
                change = 0.0;
                for (std::size_t i = 0; i < n; ++i) change = std::max(change, std::fabs(step[i]));
                continue;
            }
            if (!std::isfinite(gap)) {
                // Even the halved steps give no finite evaluation: back to the last finite heads.
                if (pass > 0) {
                    storeHeads(base);
                    well.segments = baseSegments;
                }
                break;
            }
            halvings = 0;
            base = heads;
            baseGap = gap;
            baseSegments = start;
            // The segment state of each evaluation seeds the next one: every difference starts from the
            // state this evaluation started from, and the evaluation's own state is kept.
            const std::vector<WellSegment> evaluated = well.segments;
            std::fill(jacobian.begin(), jacobian.end(), 0.0);
            for (std::size_t i = 0; i < n; ++i) jacobian[i * n + i] = 1.0;
            for (std::size_t j = 0; j < n; ++j) {
                if (!onSegment[j]) continue;
                well.segments = start;
                well.perforations[j].dpHead = heads[j] + eps;
                const std::vector<double> moved = mswSegmentSystem(well);
                well.perforations[j].dpHead = heads[j];
                for (std::size_t i = 0; i < n; ++i)
                    if (onSegment[i]) jacobian[i * n + j] -= (moved[i] - implied[i]) / eps;
            }
            well.segments = evaluated;
            for (std::size_t i = 0; i < n; ++i) y[i] = implied[i] - heads[i];
            change = solveHeadUpdate(jacobian, y, onSegment, heads);
            // A singular or non-finite update keeps the last finite heads.
            if (!std::isfinite(change)) break;
            for (std::size_t i = 0; i < n; ++i) step[i] = heads[i] - base[i];
            storeHeads(heads);
            largest = std::max(largest, change);
            if (change < 1.0) break;
        }
        for (std::size_t i = 0; i < n; ++i) heads[i] = well.perforations[i].dpHead;
        mismatch = largestGap(mswSegmentSystem(well), heads);
        if (options.developer.mswDebug && !(change < 1.0))
            std::printf("    MSW %s: connection heads not converged (last change %.3g Pa)\n",
                        well.name.c_str(), change);
    } else {
        mswSegmentSystem(well);
    }
    // Heads that do not meet their segment evaluation count as unsettled: the Newton iteration takes
    // no iterate with them.
    well.headChange =
        std::isfinite(mismatch) ? std::max(largest, mismatch) : std::numeric_limits<double>::infinity();
    if (full && options.developer.mswDebug) {
        std::printf("    MSW %s bhp %.6g Pa\n", well.name.c_str(), well.bhp);
        for (const WellSegment& seg : well.segments)
            std::printf(
                "      seg %2d p %.6g w %.4g kg/s rho %.4g mu %.3g dpH %.4g dpF %.4g dpA %.4g L %.4g D "
                "%.4g\n",
                seg.number, seg.p, seg.w, seg.rho, seg.mu, seg.dpH, seg.dpF, seg.dpA, seg.L, seg.D);
        for (const Perforation& perforation : well.perforations)
            std::printf("      perf cell %d seg %d depth %.5g perfDepth %.5g dpHead %.5g cellPerfDp %.4g\n",
                        perforation.cell, perforation.seg, perforation.depth, perforation.perfDepth,
                        perforation.dpHead, perforation.cellPerfDp);
    }
    well.topDensity = well.segments.front().rho;
}

template <int N>
void Model<N>::mswWellEquations(const Well& well, const std::vector<std::array<WellValue, N>>& rates,
                                std::vector<double>& rateByCell, std::vector<double>& rateByBhp,
                                std::vector<double>& headByCell, std::vector<double>& headByBhp) const {
    // The heads and the back-flow mixtures respond to the inflows through the whole segment
    // evaluation; the friction and acceleration couplings stand in only when that cannot be solved.
    if (welldetail::wellResponse<N>(*this, well, rates, nComponents, freezeUpwind, rateByCell, rateByBhp,
                                    headByCell, headByBhp))
        return;
    constexpr std::size_t nn = static_cast<std::size_t>(N);
    const std::size_t n = well.perforations.size();
    const std::size_t m = n * nn;
    std::vector<std::array<double, N>> g(n, std::array<double, N>{});
    std::vector<double> v(n, 0.0);
    for (std::size_t k = 0; k < n && k < rates.size(); ++k)
        for (int c = 0; c < nComponents; ++c) {
            const WellValue& q = rates[k][static_cast<std::size_t>(c)];
            for (std::size_t x = 0; x < nn; ++x) g[k][x] += q.d[x];
            v[k] += q.d[N];
        }
    const std::vector<double> coupling = headSensitivities(welldetail::connectionCouplings(well), v);
    headByCell.assign(n * m, 0.0);
    headByBhp.assign(n, 0.0);
    for (std::size_t i = 0; i < n; ++i)
        for (std::size_t k = 0; k < n; ++k) {
            headByBhp[i] += coupling[i * n + k] * v[k];
            for (std::size_t x = 0; x < nn; ++x)
                headByCell[i * m + k * nn + x] = coupling[i * n + k] * g[k][x];
        }
    rateByCell.assign(m * m, 0.0);
    rateByBhp.assign(m, 0.0);
    for (std::size_t k = 0; k < n && k < rates.size(); ++k)
        for (std::size_t c = 0; c < nn; ++c) {
            const std::size_t row = k * nn + c;
            const double vc = rates[k][c].d[N];
            for (std::size_t x = 0; x < nn; ++x) rateByCell[row * m + k * nn + x] = rates[k][c].d[x];
            for (std::size_t q = 0; q < m; ++q) rateByCell[row * m + q] += vc * headByCell[k * m + q];
            rateByBhp[row] = vc * (1.0 + headByBhp[k]);
        }
}

}  // namespace zan
