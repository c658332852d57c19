#pragma once
// Cell terms of the STARS-type mechanisms: relative-permeability interpolation between *KRINTRP
// sets, adsorption of *ADSCOMP components with its permeability reduction, and the Arrhenius
// reactions of the assembly. Included by the cell model's instantiation units only.
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <vector>

#include "core/physical_constants.hpp"
#include "core/sat_table.hpp"
#include "core/stars_mechanisms.hpp"
#include "core/table.hpp"
#include "model/cell_props.hpp"

namespace zan::starscell {

// Mole fraction of component c under a phase code: 0..2 one phase, 4 the largest of the three, any
// other code the global mole fraction over the present phases.
template <int N>
AD<N> componentMoleFraction(const chem::StarsMechanisms& m, const CellProps<N>& r, int c, int code) {
    const auto& pp = r.phaseProps;
    const int nc = static_cast<int>(m.molarMasses.size());
    const auto inPhase = [&](int j) {
        if (!pp.present[static_cast<std::size_t>(j)]) return AD<N>(0.0);
        AD<N> sum(0.0);
        for (int i = 0; i < nc; ++i)
            sum += pp.x[j][static_cast<std::size_t>(i)] / m.molarMasses[static_cast<std::size_t>(i)];
        if (!(sum.value > 0.0)) return AD<N>(0.0);
        return pp.x[j][static_cast<std::size_t>(c)] / m.molarMasses[static_cast<std::size_t>(c)] / sum;
    };
    if (code >= 0 && code <= 2) return inPhase(code);
    if (code == 4) {
        AD<N> best = inPhase(0);
        for (int j = 1; j < 3; ++j) {
            const AD<N> v = inPhase(j);
            if (v.value > best.value) best = v;
        }
        return best;
    }
    AD<N> total(0.0);
    AD<N> own(0.0);
    for (int i = 0; i < nc; ++i) {
        AD<N> amount(0.0);
        for (int j = 0; j < 3; ++j)
            if (pp.present[static_cast<std::size_t>(j)])
                amount += pp.beta[j] * pp.x[j][static_cast<std::size_t>(i)];
        amount /= m.molarMasses[static_cast<std::size_t>(i)];
        total += amount;
        if (i == c) own = amount;
    }
    return total.value > 0.0 ? own / total : AD<N>(0.0);
}

// A composition table at composition x and second-component value x2: linear in x within a row
// (end values beyond it), linear between the rows by their second values (clamped).
template <int N>
AD<N> compositionValue(const chem::CompositionTable& t, const AD<N>& x, double x2) {
    const auto rowValue = [&](std::size_t row) {
        const std::vector<double>& xs = t.compositions[row];
        const std::vector<double>& ys = t.values[row];
        if (xs.empty()) return AD<N>(0.0);
        if (x.value <= xs.front()) return AD<N>(ys.front());
        if (x.value >= xs.back()) return AD<N>(ys.back());
        const std::size_t k =
            static_cast<std::size_t>(std::upper_bound(xs.begin(), xs.end(), x.value) - xs.begin());
        return ys[k - 1] + (ys[k] - ys[k - 1]) * (x - xs[k - 1]) / (xs[k] - xs[k - 1]);
    };
    if (t.compositions.empty()) return AD<N>(0.0);
    if (t.secondComponent < 0 || t.compositions.size() < 2 || t.secondValues.size() != t.compositions.size())
        return rowValue(0);
    const std::vector<double>& keys = t.secondValues;
    if (x2 <= keys.front()) return rowValue(0);
    if (x2 >= keys.back()) return rowValue(keys.size() - 1);
    const std::size_t k =
        static_cast<std::size_t>(std::upper_bound(keys.begin(), keys.end(), x2) - keys.begin());
    const double w = (x2 - keys[k - 1]) / (keys[k] - keys[k - 1]);
    return (1.0 - w) * rowValue(k - 1) + w * rowValue(k);
}

// Weight and bracket of b in the non-decreasing keys key(0) .. key(n - 1) (n at least two): weight 0
// at and below the first key, 1 at and above the last, 1 between two equal keys.
template <int N, class Key>
void bracket(std::size_t n, const Key& key, const AD<N>& b, std::size_t& lower, AD<N>& w) {
    if (b.value <= key(0)) {
        lower = 0;
        w = AD<N>(0.0);
        return;
    }
    if (b.value >= key(n - 1)) {
        lower = n - 2;
        w = AD<N>(1.0);
        return;
    }
    std::size_t i = 0;
    while (b.value > key(i + 1) && i + 2 < n) ++i;
    lower = i;
    w = key(i + 1) == key(i) ? AD<N>(1.0) : (b - key(i)) / (key(i + 1) - key(i));
}

template <int N>
AD<N> curved(const AD<N>& w, double exponent) {
    if (exponent == 1.0) return w;
    if (w.value > 0.0) return pow(w, exponent);
    return AD<N>(0.0);
}

// Interfacial tension of an *IFTTABLE at composition x and second-component value x2, by the rules
// of a keyed family of curves: within a row ends held (log-linear when the table asks for it), the
// rows blended across the two around x2 without extrapolation; a table without a second component
// reads its first row.
template <int N>
AD<N> interfacialTension(const chem::CompositionTable& t, const AD<N>& x, const AD<N>& x2) {
    const std::size_t rows = std::min(t.compositions.size(), t.values.size());
    if (rows == 0) return AD<N>(0.0);
    return keyedCurveBlend(t.secondValues, rows, t.secondComponent >= 0, x2, [&](std::size_t row) {
        return keyedCurveRow(t.compositions[row], t.values[row], t.logInterpolation, x);
    });
}

// The five curves krw, kro, krg, pcow, pcog of one set at (sw, sg). At or above the last water
// saturation of its water-oil columns (a swept cell, whose trace of oil lies below the rounding of
// Sw = 1) the water-oil curves keep their end values but take the slopes of their last segment: the
// water saturation can only fall from there, and the trace of oil flows as the curves say.
template <int N>
void setCurves(const SatTable& t, const AD<N>& sw, const AD<N>& sg, AD<N> c[5]) {
    t.template relPerm<N>(sw, sg, c[0], c[1], c[2], c[3], c[4]);
    const std::vector<double>& xw = t.krw.x;
    const std::vector<double>& xo = t.krow.x;
    if (xw.size() < 2 || xo.size() < 2 || xw.back() != xo.back() || sw.value < xw.back()) return;
    AD<N> inside = sw;
    inside.value = 0.5 * (xw[xw.size() - 2] + xw.back());
    if (t.pcow.x.size() >= 2 && t.pcow.x.back() == xw.back())
        inside.value = std::max(inside.value, 0.5 * (t.pcow.x[t.pcow.x.size() - 2] + xw.back()));
    inside.value = std::max(inside.value, 0.5 * (xo[xo.size() - 2] + xo.back()));
    AD<N> in[5];
    t.template relPerm<N>(inside, sg, in[0], in[1], in[2], in[3], in[4]);
    for (const int k : {0, 1, 3}) c[k].d = in[k].d;
}

// Replaces the curves of a cell whose rock type interpolates between *KRINTRP sets, keyed by the
// *INTCOMP composition or, with an *IFTTABLE, by log10 of the capillary number sqrt(F) / sigma of the
// cell's flow measure F (`flowMeasure`, negative when not computed) and interfacial tension sigma.
template <int N>
void interpolateKrSets(const chem::StarsMechanisms& m, int rockType, double flowMeasure, CellProps<N>& r,
                       AD<N> kr[3], AD<N>& pcow, AD<N>& pcog) {
    if (rockType < 0 || static_cast<std::size_t>(rockType) >= m.interpolationIndex.size()) return;
    const std::int32_t index = m.interpolationIndex[static_cast<std::size_t>(rockType)];
    if (index < 0 || static_cast<std::size_t>(index) >= m.interpolation.size()) return;
    const chem::StarsInterpolation& set = m.interpolation[static_cast<std::size_t>(index)];
    if (!set.active || set.sets.size() < 2) return;
    AD<N> b;
    if (set.hasIftTable) {
        const chem::CompositionTable& t = set.iftTable;
        const AD<N> x2 = t.secondComponent >= 0
                             ? componentMoleFraction(m, r, t.secondComponent, t.secondPhase)
                             : AD<N>(0.0);
        AD<N> sigma = interfacialTension(t, componentMoleFraction(m, r, set.component, set.phase), x2);
        if (sigma.value < 1e-12) sigma = AD<N>(1e-12);
        CellProcessTerms<N>& terms = r.processToWrite();
        terms.interfacialTension = sigma.value;
        AD<N> nc(1e-30);
        if (flowMeasure > 0.0) {
            nc = std::sqrt(flowMeasure) / sigma;
            if (nc.value < 1e-30) nc = AD<N>(1e-30);
        }
        terms.capillaryNumber = nc.value;
        b = log10(nc);
    } else {
        b = componentMoleFraction(m, r, set.component, set.phase);
    }
    const std::size_t n = set.sets.size();
    std::size_t lw = 0, ln = 0;
    AD<N> ww, wn;
    bracket(
        n, [&](std::size_t i) { return set.sets[i].dtrapw; }, b, lw, ww);
    bracket(
        n, [&](std::size_t i) { return set.sets[i].dtrapn; }, b, ln, wn);
    const AD<N> wwc = curved(ww, set.sets[lw + 1].wcrv);
    const AD<N> wo = curved(wn, set.sets[ln + 1].ocrv);
    const AD<N> wg = curved(wn, set.sets[ln + 1].gcrv);
    const AD<N>& sw = r.saturation[0];
    const AD<N>& sg = r.saturation[2];
    AD<N> c[4][5];
    const std::size_t picks[4] = {lw, lw + 1, ln, ln + 1};
    for (int k = 0; k < 4; ++k) setCurves(set.sets[picks[k]].tables, sw, sg, c[k]);
    const auto blend = [](const AD<N>& lo, const AD<N>& hi, const AD<N>& w) {
        return (1.0 - w) * lo + w * hi;
    };
    const AD<N> wp = 0.5 * (wwc + wo);
    kr[0] = blend(c[0][0], c[1][0], wwc);
    kr[1] = blend(c[2][1], c[3][1], wo);
    kr[2] = blend(c[2][2], c[3][2], wg);
    pcow = blend(c[0][3], c[1][3], wp);
    pcog = blend(c[2][4], c[3][4], wg);
    r.processToWrite().krInterpolationWeight = AD<N>(wp.value);
}

// Adsorbed amounts of the *ADSCOMP components: their accumulation terms and the mobility reduction
// of the blocked phases. `globalCell` indexes the per-cell adsorption rock types.
template <int N>
void adsorption(const chem::StarsMechanisms& m, const std::vector<std::vector<double>>& history, int cell,
                std::size_t globalCell, CellProps<N>& r) {
    if (history.size() != m.adsorption.size()) return;
    const std::size_t rockRow =
        m.adsorptionType.empty() ? 0 : static_cast<std::size_t>(std::max(m.adsorptionType.at(globalCell), 0));
    const auto& pp = r.phaseProps;
    auto& adsorbed = r.processToWrite().adsorbed;
    for (std::size_t k = 0; k < m.adsorption.size() && k < adsorbed.size(); ++k) {
        const chem::StarsAdsorption& a = m.adsorption[k];
        const chem::StarsAdsorptionRock& rock = a.rocks.at(std::min(rockRow, a.rocks.size() - 1));
        if (!(rock.admaxt > 0.0)) continue;
        const AD<N> x = componentMoleFraction(m, r, a.component, a.phase);
        AD<N> c(0.0);
        double capacity = 0.0;
        if (a.langmuir) {
            c = a.tad1 * x / (1.0 + a.tad3 * x);
            capacity = a.tad1 / std::max(a.tad3, 1e-15);
        } else {
            const double x2 =
                a.table.secondComponent >= 0
                    ? componentMoleFraction(m, r, a.table.secondComponent, a.table.secondPhase).value
                    : 0.0;
            c = compositionValue(a.table, x, x2);
            for (const std::vector<double>& row : a.table.values)
                for (const double v : row) capacity = std::max(capacity, v);
        }
        const AD<N> equilibrium = capacity > 0.0 ? (rock.admaxt / capacity) * c : AD<N>(0.0);
        const std::vector<double>& h = history[k];
        const double residual = h.empty() ? 0.0 : std::min(rock.adrt, h.at(static_cast<std::size_t>(cell)));
        const AD<N> ad = residual > equilibrium.value ? AD<N>(residual) : equilibrium;
        adsorbed[k] = ad.value;

        const std::size_t ck = static_cast<std::size_t>(a.component);
        AD<N> fluid(0.0);
        for (int j = 0; j < 3; ++j)
            if (pp.present[static_cast<std::size_t>(j)])
                fluid += r.saturation[static_cast<std::size_t>(j)] * pp.rho[j] * pp.x[j][ck];
        r.accumulation[ck] = r.poreVolumeFactor * (ad * m.molarMasses[ck] + rock.porft * fluid);

        if (rock.rrft > 1.0) {
            const AD<N> reduction = 1.0 / (1.0 + (rock.rrft - 1.0) * ad / rock.admaxt);
            for (int j = 0; j < 3; ++j)
                if (a.phaseBlock == j || a.phaseBlock == 3)
                    r.mobility[static_cast<std::size_t>(j)] *= reduction;
        }
    }
}

// Reaction sources of one cell: gains[c] is component c's mass gain per second, (products -
// reactants) x molar mass x rate x bulk volume, with rate = k0 exp(-Ea / (R T)) x product of the
// reactant concentrations to their orders. `gains` holds one entry per component.
template <int N, class Props>
void cellReactionGains(const chem::StarsMechanisms& m, const Props& r, double bulk, double porosity0,
                       std::vector<AD<N>>& gains) {
    const std::size_t nc = m.molarMasses.size();
    gains.assign(nc, AD<N>(0.0));
    const auto& pp = r.phaseProps;
    const AD<N> porosity = r.poreVolumeFactor * porosity0;
    for (const chem::StarsReaction& reaction : m.reactions) {
        AD<N> rate(reaction.rateConstant);
        if (reaction.activationEnergy != 0.0)
            rate *= exp(-reaction.activationEnergy / (kGasConstant * r.temperature));
        bool skip = false;
        for (std::size_t j = 0; j < nc && !skip; ++j) {
            const double order = reaction.orders[j];
            if (order == 0.0) continue;
            const int phase = reaction.phases[j];
            if (phase <= 0) continue;
            const std::size_t pj = static_cast<std::size_t>(phase - 1);
            if (phase > 3 || !pp.present[pj]) {
                skip = true;
                break;
            }
            const AD<N> c = porosity * r.saturation[pj] * pp.rho[pj] * pp.x[pj][j] / m.molarMasses[j];
            if (!(c.value > 0.0)) {
                skip = true;
                break;
            }
            rate *= order == 1.0 ? c : exp(order * log(c));
        }
        if (skip) continue;
        for (std::size_t c = 0; c < nc; ++c) {
            const double nu = reaction.products[c] - reaction.reactants[c];
            if (nu != 0.0) gains[c] += rate * (nu * m.molarMasses[c] * bulk);
        }
    }
}

// Reaction sources of every cell into the residual and the diagonal blocks.
template <int N, class Props, class Cells, class Pattern>
void assembleReactions(const chem::StarsMechanisms& m, const TeamBuiltList<Props>& props, const Cells& cells,
                       Pattern& jacobian, std::vector<double>& residual) {
    std::vector<AD<N>> gains;
    for (std::size_t i = 0; i < props.size(); ++i) {
        cellReactionGains<N>(m, props[i], cells[i].poreVolume * cells[i].bulkToPore, cells[i].porosity,
                             gains);
        double* diagonal = jacobian.block(jacobian.diagPos[i]);
        for (std::size_t c = 0; c < gains.size(); ++c) {
            residual[i * N + c] -= gains[c].value;
            for (int v = 0; v < N; ++v)
                diagonal[c * N + static_cast<std::size_t>(v)] -= gains[c].d[static_cast<std::size_t>(v)];
        }
    }
}

}  // namespace zan::starscell
