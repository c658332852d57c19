#pragma once
// PVT tables of one black-oil region, stored as 1/B and 1/(B mu) for the fluid evaluation.
#include <vector>

#include "core/table.hpp"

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
};

// Dry gas.
struct GasPvtTable {
    XYTable invB;
    XYTable invBMu;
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
};

// Water of one region: reference state, compressibility and viscosibility.
struct WaterPvt {
    double refPressure = 101325.0;
    double bwRef = 1.0;
    double compressibility = 0.0;
    double viscosityRef = 0.001;
    double viscosibility = 0.0;
};

}  // namespace zan
