#pragma once
// PVT tables of one black-oil region, stored as 1/B and 1/(B mu) for the fluid evaluation.
// The builders take SI columns from the deck reader, check them, complete missing undersaturated
// branches and throw std::runtime_error with the user-facing message on bad input.
#include <bit>
#include <cstdint>
#include <string>
#include <vector>

#include "core/ad.hpp"
#include "core/table.hpp"
#include "core/units.hpp"

namespace zan {

// Live or dead oil; one saturated node per Rs value, each with its undersaturated branch.
struct OilPvtTable {
    std::vector<double> rs;
    std::vector<std::vector<double>> pressure;
    std::vector<std::vector<double>> invB;
    std::vector<std::vector<double>> invBMu;
    XYTable rsSat;
    XYTable invBSat;
    XYTable invBMuSat;
    bool dead = false;
    bool rsIncreasing = false;  // rs strictly increasing (set by setLive)

    // Live oil: per saturated node Rs, saturation pressure, Bo and mu; undersaturated[j] (when
    // present) holds node j's further points as consecutive triples (p, Bo, mu).
    void setLive(const std::vector<double>& rsIn, const std::vector<double>& pSat,
                 const std::vector<double>& bo, const std::vector<double>& mu,
                 const std::vector<std::vector<double>>& undersaturated);
    // Dead oil: one node holding the whole pressure column, Rs = 0.
    void setDead(const std::vector<double>& p, const std::vector<double>& bo, const std::vector<double>& mu);
};

// Dry gas.
struct GasPvtTable {
    XYTable invB;
    XYTable invBMu;

    void set(const std::vector<double>& p, const std::vector<double>& bg, const std::vector<double>& mu);
};

// Wet gas (vaporised oil) by pressure node and Rv sample.
struct WetGasPvtTable {
    std::vector<double> pressure;
    std::vector<double> rvSat;
    std::vector<std::vector<double>> rv;
    std::vector<std::vector<double>> invB;
    std::vector<std::vector<double>> invBMu;
    XYTable rvSatTable;
    XYTable invBSat;
    XYTable invBMuSat;

    // One record per *PVTG node: p Rv Bg mu [Rv Bg mu ...], the saturated sample first.
    void setPvtg(const std::vector<std::vector<double>>& rows);
};

// Water of one region: reference state, compressibility and viscosibility.
struct WaterPvt {
    double refPressure = kStandardAtmosphere;
    double bwRef = 1.0;
    double compressibility = 0.0;
    double viscosityRef = 0.001;
    double viscosibility = 0.0;

    // 1/Bw and mu_w at pressure p (second-order expansions about the reference state).
    template <int M>
    [[gnu::always_inline]] void evaluate(const AD<M>& p, AD<M>& invBw, AD<M>& muW) const noexcept {
        const double invBRef = 1.0 / bwRef;
        const AD<M> dp = p - refPressure;
        const AD<M> X = compressibility * dp;
        const AD<M> expansion = 1.0 + X * (1.0 + 0.5 * X);
        invBw = expansion * invBRef;
        // Without viscosibility the viscosity's expansion is the same value, bit for bit.
        const double cy = compressibility - viscosibility;
        if (std::bit_cast<std::uint64_t>(cy) == std::bit_cast<std::uint64_t>(compressibility)) {
            muW = (viscosityRef * bwRef) * invBw / expansion;
            return;
        }
        const AD<M> Y = cy * dp;
        const AD<M> Z = 1.0 + Y * (1.0 + 0.5 * Y);
        muW = (viscosityRef * bwRef) * invBw / Z;
    }
};

// Checks a pressure (or Rs) column: at least two rows of equal length, x strictly increasing.
void checkPvtColumn(const XYTable& table, const std::string& name);

}  // namespace zan
