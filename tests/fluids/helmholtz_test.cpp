// Reference equations of state: IAPWS-95 against the release's check tables, Span-Wagner CO2 against
// its triple point, its saturation state at 0 degC and single-phase densities, the density solve's
// choice of root and its failure, and the transport correlations against their check values.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "fluids/helmholtz.hpp"

namespace helmholtz_test {

using zan::thermo::FluidState;
using zan::thermo::HelmholtzEos;

// A file of the shared reference data, next to the shared decks (absent on some machines: the
// tests that need one skip then).
std::filesystem::path referenceFile(const std::string& name) {
    return std::filesystem::path(ZAN_SHARED_DECKS).parent_path() / "reference" / name;
}

// The rows of a comma-separated file with a header line, as maps from column name to text.
std::vector<std::map<std::string, std::string>> readCsv(const std::filesystem::path& path) {
    std::ifstream in(path);
    std::vector<std::map<std::string, std::string>> rows;
    std::string line;
    std::vector<std::string> header;
    const auto split = [](const std::string& text) {
        std::vector<std::string> cells;
        std::stringstream s(text);
        std::string cell;
        while (std::getline(s, cell, ',')) cells.push_back(cell);
        if (!text.empty() && text.back() == ',') cells.emplace_back();
        return cells;
    };
    if (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        header = split(line);
    }
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.empty()) continue;
        const std::vector<std::string> cells = split(line);
        std::map<std::string, std::string> row;
        for (std::size_t i = 0; i < header.size() && i < cells.size(); ++i) row[header[i]] = cells[i];
        rows.push_back(row);
    }
    return rows;
}

// `got` rounds to `expected` written with `digits` significant digits.
void expectDigits(double got, double expected, int digits, const std::string& what) {
    const double unit = std::pow(10.0, std::floor(std::log10(std::fabs(expected))) - (digits - 1));
    EXPECT_LE(std::fabs(got - expected), 0.5 * unit * (1.0 + 1e-9))
        << what << ": got " << got << ", expected " << expected;
}

// Significant digits of a number as written ("0.384236747" 9, "-0.342693206e1" 9, "99241.8352" 9).
int digitsOf(const std::string& text) {
    int digits = 0;
    bool leading = true;
    for (char c : text) {
        if (c == 'e' || c == 'E') break;
        if (c < '0' || c > '9') continue;
        if (leading && c == '0') continue;
        leading = false;
        ++digits;
    }
    return digits;
}

double speedOfSound(const FluidState& s) {
    return std::sqrt(s.cp / s.cv / s.dDensityDPressure);
}

TEST(Helmholtz, Iapws95MatchesTheReleaseTables) {
    const auto path = referenceFile("iapws95_verification.csv");
    if (!std::filesystem::exists(path)) GTEST_SKIP() << "no " << path;
    const HelmholtzEos& water = HelmholtzEos::water();
    int rows = 0;
    for (const auto& row : readCsv(path)) {
        const double t = std::stod(row.at("T_K")), rho = std::stod(row.at("rho_kg_per_m3"));
        SCOPED_TRACE(row.at("release_table") + " T=" + row.at("T_K") + " rho=" + row.at("rho_kg_per_m3"));
        ++rows;
        if (row.at("release_table") == "Table 6") {
            const auto h = water.reducedHelmholtz(rho / 322.0, 647.096 / t);
            const std::vector<std::pair<const char*, double>> terms = {
                {"phi0", h.phi0},        {"phi0_tau", h.phi0Tau},       {"phi0_tautau", h.phi0TauTau},
                {"phir", h.phir},        {"phir_delta", h.phirDelta},   {"phir_deltadelta", h.phirDeltaDelta},
                {"phir_tau", h.phirTau}, {"phir_tautau", h.phirTauTau}, {"phir_deltatau", h.phirDeltaTau}};
            for (const auto& [name, value] : terms)
                expectDigits(value, std::stod(row.at(name)), digitsOf(row.at(name)), name);
        } else {
            const FluidState s = water.stateAtRhoT(rho, t, false);
            expectDigits(s.pressure, std::stod(row.at("p_Pa")), digitsOf(row.at("p_Pa")), "p");
            expectDigits(s.cv, std::stod(row.at("cv_J_per_kgK")), digitsOf(row.at("cv_J_per_kgK")), "cv");
            expectDigits(speedOfSound(s), std::stod(row.at("w_m_per_s")), digitsOf(row.at("w_m_per_s")), "w");
            expectDigits(s.entropy, std::stod(row.at("s_J_per_kgK")), digitsOf(row.at("s_J_per_kgK")), "s");
        }
    }
    EXPECT_EQ(rows, 12);
}

TEST(Helmholtz, WaterTransportMatchesTheReleaseTables) {
    const auto path = referenceFile("iapws_water_transport_verification.csv");
    if (!std::filesystem::exists(path)) GTEST_SKIP() << "no " << path;
    const HelmholtzEos& water = HelmholtzEos::water();
    int rows = 0;
    for (const auto& row : readCsv(path)) {
        const double t = std::stod(row.at("T_K")), rho = std::stod(row.at("rho_kg_per_m3"));
        SCOPED_TRACE(row.at("release") + " " + row.at("release_table") + " T=" + row.at("T_K") +
                     " rho=" + row.at("rho_kg_per_m3"));
        ++rows;
        // As published: micro-pascal seconds and milliwatts per metre and kelvin.
        if (!row.at("mu_uPa_s_as_published").empty()) {
            const std::string& text = row.at("mu_uPa_s_as_published");
            expectDigits(water.viscosity(rho, t) * 1e6, std::stod(text), digitsOf(text), "viscosity");
        } else {
            const std::string& text = row.at("lambda_mW_per_mK_as_published");
            // The dilute-gas rows have rho = 0: the conductivity is then the zero-density limit.
            const double r = rho > 0.0 ? rho : 1e-9;
            expectDigits(water.thermalConductivity(r, t) * 1e3, std::stod(text), digitsOf(text),
                         "conductivity");
        }
    }
    EXPECT_EQ(rows, 29);
}

// Saturation at temperature t: the pressure at which liquid and vapour have equal Gibbs energies.
struct Saturation {
    double pressure, liquid, vapour;
};

Saturation co2Saturation(double t, double pGuess, double rhoL, double rhoV) {
    const HelmholtzEos& co2 = HelmholtzEos::co2();
    double p = pGuess;
    for (int it = 0; it < 50; ++it) {
        bool okL = false, okV = false;
        rhoL = co2.densityNewton(p, t, rhoL, okL);
        rhoV = co2.densityNewton(p, t, rhoV, okV);
        if (!okL || !okV) throw std::runtime_error("saturation solve lost a phase");
        const double dg = co2.gibbsEnergy(rhoL, t) - co2.gibbsEnergy(rhoV, t);
        const double step = dg / (1.0 / rhoL - 1.0 / rhoV);
        p -= step;
        if (std::fabs(step) < 1e-10 * p) break;
    }
    return {p, rhoL, rhoV};
}

TEST(Helmholtz, SpanWagnerTriplePointStatesOfTheFluidFile) {
    const HelmholtzEos& co2 = HelmholtzEos::co2();
    struct Case {
        const char* phase;
        double molarDensity;  // mol/m3
        double pressure;      // Pa
        double enthalpy;      // J/kg
    };
    const double t = 216.592;
    const std::vector<Case> cases = {
        {"liquid", 26777.277860217495, 517964.34344772575, 3522.347496266107 / 0.0440098},
        {"vapour", 312.6777588871105, 517964.36480694986, 18942.529431708266 / 0.0440098},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.phase);
        const FluidState s = co2.stateAtRhoT(c.molarDensity * 0.0440098, t, false);
        EXPECT_NEAR(s.pressure, c.pressure, 1e-9 * c.pressure);
        EXPECT_NEAR(s.enthalpy, c.enthalpy, 1e-9 * std::fabs(c.enthalpy));
    }
    expectDigits(cases[0].enthalpy, 80035.526, 8, "liquid h of the file");
    expectDigits(cases[1].enthalpy, 430416.167, 9, "vapour h of the file");
}

TEST(Helmholtz, SpanWagnerSaturatedLiquidAtZeroCelsiusIsTheEnthalpyReference) {
    const HelmholtzEos& co2 = HelmholtzEos::co2();
    const Saturation sat = co2Saturation(273.15, 3.4e6, 930.0, 95.0);
    expectDigits(sat.pressure, 3.48514e6, 6, "saturation pressure");
    expectDigits(sat.liquid, 927.432, 6, "liquid density");
    expectDigits(sat.vapour, 97.6473, 6, "vapour density");
    const FluidState liquid = co2.stateAtRhoT(sat.liquid, 273.15, false);
    EXPECT_NEAR(liquid.enthalpy, 200e3, 1e-3);
    EXPECT_NEAR(liquid.entropy, 1e3, 1e-6);
}

TEST(Helmholtz, SpanWagnerDensitiesAndTheStableRoot) {
    const HelmholtzEos& co2 = HelmholtzEos::co2();
    struct Case {
        double p, t;
        double density;  // kg/m3
        int digits;
    };
    const std::vector<Case> cases = {
        {20e6, 300.0, 905.567, 6},        // dense liquid: the liquid start alone
        {101325.0, 288.71, 1.868151, 7},  // stock-tank gas
        {1e6, 300.0, 0.0, 0},             // gas start alone: below the critical density
        {10e6, 350.0, 0.0, 0},            // supercritical: the lower Gibbs energy decides
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("p=" + std::to_string(c.p) + " T=" + std::to_string(c.t));
        const double rho = co2.density(c.p, c.t);
        EXPECT_NEAR(co2.pressure(rho, c.t), c.p, 1e-7 * c.p);
        if (c.digits > 0) expectDigits(rho, c.density, c.digits, "density");
    }
    EXPECT_LT(co2.density(1e6, 300.0), co2.criticalDensity());
    EXPECT_NEAR(co2.stateAtPT(101325.0, 288.71, false).enthalpy, 497852.18, 0.005);

    // Close to the ancillary saturation pressure both starts run: the root with the lower Gibbs
    // energy wins, so just above saturation the liquid and just below it the vapour.
    const Saturation sat = co2Saturation(280.0, 4.1e6, 880.0, 120.0);
    EXPECT_GT(co2.density(sat.pressure * 1.001, 280.0), co2.criticalDensity());
    EXPECT_LT(co2.density(sat.pressure * 0.999, 280.0), co2.criticalDensity());

    const FluidState s = co2.stateAtPT(12.345e6, 320.0, false);
    EXPECT_EQ(s.pressure, 12.345e6);
    EXPECT_EQ(s.viscosity, 0.0);
    EXPECT_EQ(s.conductivity, 0.0);
}

TEST(Helmholtz, DensitySolveFailureNamesTheState) {
    try {
        HelmholtzEos::co2().density(1e13, 300.0);
        FAIL() << "no error";
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "CO2: density solve failed at p=10000000000000.000000 T=300.000000");
    }
}

// Check values of the CO2 conductivity (Huber et al. 2016, to their printed digits, the last one with
// its critical enhancement) and the dilute-gas viscosity against the tabulated 15.02 uPa s at 300 K
// and one atmosphere.
TEST(Helmholtz, Co2TransportCheckValues) {
    const HelmholtzEos& co2 = HelmholtzEos::co2();
    struct Case {
        double t, rho;
        double conductivity;  // mW/(m K)
    };
    const std::vector<Case> cases = {{250.0, 1e-9, 12.99}, {250.0, 2.0, 13.05}, {310.0, 400.0, 73.04}};
    for (const Case& c : cases) {
        SCOPED_TRACE("T=" + std::to_string(c.t) + " rho=" + std::to_string(c.rho));
        expectDigits(co2.thermalConductivity(c.rho, c.t) * 1e3, c.conductivity, 4, "conductivity");
    }
    const double rho = co2.density(101325.0, 300.0);
    EXPECT_NEAR(co2.viscosity(rho, 300.0) * 1e6, 15.02, 0.03);

    const FluidState s = co2.stateAtPT(20e6, 320.0, true);
    EXPECT_EQ(s.viscosity, co2.viscosity(s.density, 320.0));
    EXPECT_EQ(s.conductivity, co2.thermalConductivity(s.density, 320.0));
}

}  // namespace helmholtz_test
