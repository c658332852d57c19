// Compositional initialisation: hydrostatic oil, water and gas columns from the reference pressure,
// saturations from the capillary-pressure curves, and masses from the EOS densities of the *ZOIL and
// *ZGAS mixtures; or the user's pressures, water saturations and overall compositions.
#include "init/comp_init.hpp"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <functional>
#include <stdexcept>
#include <string>

#include "core/case_spec.hpp"
#include "core/cubic_eos.hpp"
#include "core/flash.hpp"
#include "core/physical_constants.hpp"
#include "grid/cell_static.hpp"
#include "grid/grid.hpp"

namespace zan {

namespace {

// Molar density (mol/m3) and mass density (kg/m3) of a hydrocarbon mixture at p.
struct MixtureDensity {
    double molar = 0.0;
    double mass = 0.0;
};

// The EOS evaluations of one initialisation at the case's temperature.
class InitEos {
  public:
    InitEos(const EosSpec& eos, double T) : eos_(eos), T_(T), cubic_(eos, T), flash_(&eos) {}

    // Volume-shifted molar volume of a phase of mole fractions c.
    double molarVolume(const std::vector<double>& c, double p) const {
        const double z = cubic_.lnFugacityCoefficients(eos_, c.data(), p, nullptr);
        double v = thermo::kEosGasConstant * T_ * z / p;
        for (std::size_t i = 0; i < c.size(); ++i)
            if (eos_.components[i].volumeShift != 0.0)
                v -= c[i] * eos_.components[i].volumeShift * cubic_.b[i];
        return v;
    }
    double molarMass(const std::vector<double>& c) const {
        double m = 0.0;
        for (std::size_t i = 0; i < c.size(); ++i) m += c[i] * eos_.components[i].molarMass;
        return m;
    }
    // Flash of z at p; a single phase is described by the feed itself.
    MixtureDensity density(const std::vector<double>& z, double p) const {
        const FlashResult r = flash_.flash(p, T_, z);
        if (r.phaseCount != 2) {
            const double v = molarVolume(z, p);
            return {1.0 / v, molarMass(z) / v};
        }
        const double V = r.vaporFraction, L = 1.0 - V;
        const double vl = molarVolume(r.x, p), vv = molarVolume(r.y, p);
        const double vol = L * vl + V * vv;
        return {1.0 / vol, (L * molarMass(r.x) + V * molarMass(r.y)) / vol};
    }
    // Hydrocarbon mass density of z at p by the two-phase formula (a single phase has x = y = z).
    double hydrocarbonDensity(const std::vector<double>& z, double p) const {
        const FlashResult r = flash_.flash(p, T_, z);
        const double V = r.phaseCount == 2 ? r.vaporFraction : 0.0, L = 1.0 - V;
        const double vl = molarVolume(r.x, p), vv = molarVolume(r.y, p);
        return (L * molarMass(r.x) + V * molarMass(r.y)) / (L * vl + V * vv);
    }

  private:
    const EosSpec& eos_;
    double T_;
    thermo::CubicEos cubic_;
    thermo::Flash flash_;
};

double waterDensity(const EosSpec& eos, double p) {
    const double X = eos.waterCompressibility * (p - eos.waterRefPressure);
    return eos.waterDensity * (1.0 + X + 0.5 * X * X) / eos.waterFvf;
}

// Linear interpolation with the end values held; an empty curve gives 0.
double curveAt(const Table& t, double s) {
    const std::size_t m = std::min(t.x.size(), t.y.size());
    if (m == 0) return 0.0;
    if (s <= t.x[0]) return t.y[0];
    if (s >= t.x[m - 1]) return t.y[m - 1];
    const auto it = std::upper_bound(t.x.begin(), t.x.begin() + static_cast<std::ptrdiff_t>(m), s);
    const auto i = static_cast<std::size_t>(it - t.x.begin()) - 1;
    const double dx = t.x[i + 1] - t.x[i];
    return dx > 0.0 ? t.y[i] + (s - t.x[i]) / dx * (t.y[i + 1] - t.y[i]) : t.y[i];
}

// A curve with points whose values do not all lie within 1e-9 of the first.
bool varies(const Table& t) {
    if (t.y.empty()) return false;
    return std::any_of(t.y.begin(), t.y.end(), [&](double v) { return std::abs(v - t.y[0]) > 1e-9; });
}

std::vector<double> normalised(const std::vector<double>& z) {
    double sum = 0.0;
    for (double v : z) sum += v;
    if (!(sum > 0.0)) throw std::runtime_error("*ZOIL / *ZGAS: mole fractions sum to zero");
    std::vector<double> out(z);
    for (double& v : out) v /= sum;
    return out;
}

// Mass fractions (water first when present) of components 2..n into the cell's block after p.
void storeCell(double* block, double p, double waterMass, const std::vector<double>& hcMasses, bool water,
               int n) {
    double total = waterMass;
    for (double m : hcMasses) total += m;
    std::vector<double> fractions;
    if (water) fractions.push_back(waterMass / total);
    for (double m : hcMasses) fractions.push_back(m / total);
    block[0] = p;
    for (int c = 1; c < n; ++c) block[c] = fractions[static_cast<std::size_t>(c)];
}

}  // namespace

void initVerticalCompositional(const CaseSpec& caseSpec, const Grid& grid,
                               const std::vector<CellStatic>& cells, std::vector<double>& x,
                               std::vector<std::uint8_t>& state, int n) {
    const EosSpec& eos = caseSpec.fluid.eos;
    const InitSpec& init = caseSpec.init;
    const std::size_t nc = eos.components.size();
    if (init.oilComposition.size() != nc)
        throw std::runtime_error(
            "*VERTICAL compositional initialisation needs *ZOIL (one value per component)");
    const std::vector<double> zOil = normalised(init.oilComposition);
    const std::vector<double> zGas = init.gasComposition.empty() ? zOil : normalised(init.gasComposition);
    if (zGas.size() != nc)
        throw std::runtime_error(
            "*VERTICAL compositional initialisation needs *ZGAS (one value per component)");
    if (nc > thermo::kMaxFlashComponents) throw std::runtime_error("flash: at most 23 components supported");
    const bool water = eos.waterPresent;
    if (static_cast<int>(nc) + (water ? 1 : 0) != n)
        throw std::runtime_error("compositional init: variable count mismatch");
    const InitEos model(eos, init.temperature);

    const bool hasWoc = init.wocDepth<1e29, hasGoc = init.gocDepth> - 1e29;
    double zmin = init.refDepth, zmax = init.refDepth;
    for (const CellStatic& c : cells) {
        zmin = std::min(zmin, c.depth);
        zmax = std::max(zmax, c.depth);
    }
    if (hasWoc) zmin = std::min(zmin, init.wocDepth), zmax = std::max(zmax, init.wocDepth);
    if (hasGoc) zmin = std::min(zmin, init.gocDepth), zmax = std::max(zmax, init.gocDepth);
    const double top = zmin - 1.0, span = zmax + 1.0 - top;
    const int nz = std::max(2, static_cast<int>(std::ceil(2.0 * span)) + 1);
    const double dz = span / (nz - 1);

    const auto at = [&](const std::vector<double>& t, double z) {
        const double u = std::clamp((z - top) / dz, 0.0, static_cast<double>(nz - 1));
        const int i = std::min(static_cast<int>(u), nz - 2);
        return t[static_cast<std::size_t>(i)] +
               (u - i) * (t[static_cast<std::size_t>(i) + 1] - t[static_cast<std::size_t>(i)]);
    };
    const auto table = [&](double z0, double p0, const std::function<double(double)>& rho) {
        std::vector<double> t(static_cast<std::size_t>(nz));
        const int k0 = std::clamp(static_cast<int>(std::floor((z0 - top) / dz)), 0, nz - 1);
        const double h = (top + k0 * dz) - z0;
        t[static_cast<std::size_t>(k0)] =
            p0 + h * kStandardGravity * rho(p0 + rho(p0) * kStandardGravity * h / 2.0);
        for (int k = k0 + 1; k < nz; ++k) {
            const double prev = t[static_cast<std::size_t>(k) - 1];
            t[static_cast<std::size_t>(k)] =
                prev + dz * kStandardGravity * rho(prev + rho(prev) * kStandardGravity * dz / 2.0);
        }
        for (int k = k0 - 1; k >= 0; --k) {
            const double next = t[static_cast<std::size_t>(k) + 1];
            t[static_cast<std::size_t>(k)] =
                next - dz * kStandardGravity * rho(next - rho(next) * kStandardGravity * dz / 2.0);
        }
        return t;
    };
    const auto oilRho = [&](double p) { return model.density(zOil, p).mass; };
    const auto gasRho = [&](double p) { return model.density(zGas, p).mass; };
    const auto watRho = [&](double p) { return waterDensity(eos, p); };
    const std::vector<double> oilTable = table(init.refDepth, init.refPressure, oilRho);
    std::vector<double> waterTable, gasTable;
    if (water && hasWoc) waterTable = table(init.wocDepth, at(oilTable, init.wocDepth), watRho);
    if (init.threePhase && hasGoc) gasTable = table(init.gocDepth, at(oilTable, init.gocDepth), gasRho);

    x.assign(cells.size() * static_cast<std::size_t>(n), 0.0);
    state.assign(cells.size(), 0);
    double oilMolarMass = 0.0;
    for (std::size_t i = 0; i < nc; ++i) oilMolarMass += eos.components[i].molarMass * zOil[i];
    for (std::size_t c = 0; c < cells.size(); ++c) {
        const CellStatic& cell = cells[c];
        const SatTable& sat = caseSpec.satTables.at(static_cast<std::size_t>(std::max(cell.rockType, 0)));
        const double zc = cell.depth;
        const double po = at(oilTable, zc);
        double sw = 0.0, shc = 1.0, pw = 0.0;
        if (water) {
            if (waterTable.empty()) {
                sw = sat.swConnate;
            } else {
                pw = at(waterTable, zc);
                const double target = po - pw;
                if (varies(sat.pcow)) {
                    if (curveAt(sat.pcow, sat.swConnate) <= target) {
                        sw = sat.swConnate;
                    } else if (curveAt(sat.pcow, 1.0) >= target) {
                        sw = 1.0;
                    } else {
                        double lo = sat.swConnate, hi = 1.0;
                        for (int it = 0; it < 80; ++it) {
                            const double m = 0.5 * (lo + hi);
                            (curveAt(sat.pcow, m) > target ? lo : hi) = m;
                        }
                        sw = 0.5 * (lo + hi);
                    }
                } else {
                    sw = zc > init.wocDepth ? 1.0 : sat.swConnate;
                }
            }
            shc = 1.0 - sw;
        }
        double sg = 0.0, pg = 0.0;
        if (!gasTable.empty()) {
            pg = at(gasTable, zc);
            const double target = pg - po;
            if (sat.hasGasTable && varies(sat.pcog)) {
                if (target <= curveAt(sat.pcog, 0.0)) {
                    sg = 0.0;
                } else if (target >= curveAt(sat.pcog, shc)) {
                    sg = shc;
                } else {
                    double lo = 0.0, hi = shc;
                    for (int it = 0; it < 80; ++it) {
                        const double m = 0.5 * (lo + hi);
                        (curveAt(sat.pcog, m) < target ? lo : hi) = m;
                    }
                    sg = 0.5 * (lo + hi);
                }
                sg = std::min(sg, shc);
            } else {
                sg = zc < init.gocDepth ? shc : 0.0;
            }
        }
        const double so = std::max(shc - sg, 0.0);
        double p = po;
        if (!(so > 0.0)) {
            if (sg > 0.0)
                p = sat.hasGasTable ? pg - curveAt(sat.pcog, sg) : pg;
            else if (!waterTable.empty())
                p = pw + curveAt(sat.pcow, sw);
        }
        const double xiOil = model.density(zOil, p).molar;
        const double xiGas = model.density(zGas, p).molar;
        std::vector<double> moles(nc);
        double mhc = 0.0;
        for (std::size_t i = 0; i < nc; ++i) {
            moles[i] = so * xiOil * zOil[i] + sg * xiGas * zGas[i];
            mhc += eos.components[i].molarMass * moles[i];
        }
        const double mw = water ? waterDensity(eos, p - curveAt(sat.pcow, sw)) * sw : 0.0;
        if (mhc < 1e-9 * (mw + mhc)) {
            const double trace = 1e-9 * mw / oilMolarMass;
            mhc = 0.0;
            for (std::size_t i = 0; i < nc; ++i) {
                moles[i] += trace * zOil[i];
                mhc += eos.components[i].molarMass * moles[i];
            }
        }
        if (!(mw + mhc > 0.0)) throw std::runtime_error("*VERTICAL compositional initialisation: empty cell");
        std::vector<double> masses(nc);
        for (std::size_t i = 0; i < nc; ++i) masses[i] = eos.components[i].molarMass * moles[i];
        storeCell(x.data() + c * static_cast<std::size_t>(n), p, mw, masses, water, n);
    }
}

void initUserCompositional(const CaseSpec& caseSpec, const Grid& grid, std::vector<double>& x,
                           std::vector<std::uint8_t>& state, int n) {
    const EosSpec& eos = caseSpec.fluid.eos;
    const InitSpec& init = caseSpec.init;
    const std::size_t nc = eos.components.size();
    if (init.method != InitMethod::UserInput)
        throw std::runtime_error("compositional models: *USER_INPUT or *VERTICAL with *ZOIL");
    if (init.globalComposition.size() != nc)
        throw std::runtime_error("*USER_INPUT: *ZGLOBALC needed for every component");
    for (const std::vector<double>& a : init.globalComposition)
        if (a.empty()) throw std::runtime_error("*USER_INPUT: *ZGLOBALC missing for a component");
    const bool water = eos.waterPresent;
    if (static_cast<int>(nc) + (water ? 1 : 0) != n)
        throw std::runtime_error("compositional init: variable count mismatch");
    if (nc > thermo::kMaxFlashComponents) throw std::runtime_error("flash: at most 23 components supported");
    const InitEos model(eos, init.temperature);

    const std::size_t active = grid.activeCells.size();
    x.assign(active * static_cast<std::size_t>(n), 0.0);
    state.assign(active, 0);
    std::vector<double> z(nc);
    for (std::size_t c = 0; c < active; ++c) {
        const auto g = static_cast<std::size_t>(grid.activeCells[c]);
        const double p = init.pressure.at(g);
        const double sw = water && !init.sw.empty() ? init.sw.at(g) : 0.0;
        double sum = 0.0;
        for (std::size_t i = 0; i < nc; ++i) sum += z[i] = init.globalComposition[i].at(g);
        if (!(sum > 0.0))
            throw std::runtime_error("*ZGLOBALC: zero composition in block " + std::to_string(g + 1));
        for (double& v : z) v /= sum;
        const double mhc = (1.0 - sw) * model.hydrocarbonDensity(z, p);
        const double mw = water ? sw * waterDensity(eos, p) : 0.0;
        const double zm = model.molarMass(z);
        std::vector<double> masses(nc);
        for (std::size_t i = 0; i < nc; ++i) masses[i] = mhc * z[i] * eos.components[i].molarMass / zm;
        storeCell(x.data() + c * static_cast<std::size_t>(n), p, mw, masses, water, n);
    }
}

}  // namespace zan
