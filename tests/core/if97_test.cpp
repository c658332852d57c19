#include "core/if97.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <iomanip>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "core/fd_check.hpp"
#include "support/paths.hpp"

namespace zan::thermo {
namespace {

// The IAPWS check tables are read in place from the shared reference folder; tests skip without it.
std::filesystem::path referenceFile(const char* name) {
    return std::filesystem::path(zan::testing::sourcePath("../shared/data/reference")) / name;
}

// The rows of a CSV file as maps from the header's names to the cells' text.
std::vector<std::map<std::string, std::string>> readCsv(const std::filesystem::path& path) {
    std::ifstream in(path);
    std::vector<std::map<std::string, std::string>> rows;
    std::vector<std::string> header;
    std::string line;
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        std::vector<std::string> cells;
        std::string cell;
        bool quoted = false;
        for (const char c : line) {
            if (c == '"') {
                quoted = !quoted;
            } else if (c == ',' && !quoted) {
                cells.push_back(cell);
                cell.clear();
            } else {
                cell += c;
            }
        }
        cells.push_back(cell);
        if (header.empty()) {
            header = cells;
            continue;
        }
        std::map<std::string, std::string> row;
        for (std::size_t k = 0; k < header.size() && k < cells.size(); ++k) row[header[k]] = cells[k];
        rows.push_back(row);
    }
    return rows;
}

bool has(const std::map<std::string, std::string>& row, const std::string& key) {
    const auto it = row.find(key);
    return it != row.end() && !it->second.empty();
}

double number(const std::map<std::string, std::string>& row, const std::string& key) {
    return std::stod(row.at(key));
}

// True when x rounds to the 9 significant digits of the tabulated value.
::testing::AssertionResult matchesNineDigits(double x, double table) {
    const double unit = std::pow(10.0, std::floor(std::log10(std::fabs(table))) - 8.0);
    if (std::fabs(x - table) <= 0.5 * unit * (1.0 + 1e-9)) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure()
           << std::setprecision(15) << x << " is not " << table << " to 9 digits";
}

::testing::AssertionResult relativelyNear(double x, double ref, double tol) {
    if (std::fabs(x - ref) <= tol * std::fabs(ref)) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << std::setprecision(17) << x << " vs " << ref << " (relative "
                                         << std::fabs(x - ref) / std::fabs(ref) << ")";
}

If97Properties region(int r, double T, double p) {
    return r == 1 ? if97Region1(T, p) : if97Region2(T, p);
}

TEST(if97Verification, ReproducesTheReleaseTablesToNineDigits) {
    const auto path = referenceFile("iapws_if97_verification_published.csv");
    if (!std::filesystem::exists(path)) GTEST_SKIP() << "no " << path;
    int checked = 0;
    for (const auto& row : readCsv(path)) {
        SCOPED_TRACE(row.at("release_table"));
        if (has(row, "psat_Pa")) {
            EXPECT_TRUE(matchesNineDigits(saturationPressure(number(row, "T_K")), number(row, "psat_Pa")));
            EXPECT_TRUE(matchesNineDigits(saturationPressure(AD<3>(number(row, "T_K"), 0)).value,
                                          number(row, "psat_Pa")));
            ++checked;
            continue;
        }
        if (has(row, "Tsat_K")) {
            EXPECT_TRUE(matchesNineDigits(saturationTemperature(number(row, "p_Pa")), number(row, "Tsat_K")));
            ++checked;
            continue;
        }
        const double T = number(row, "T_K");
        const double p = number(row, "p_Pa");
        const If97Properties s = region(std::stoi(row.at("region")), T, p);
        EXPECT_TRUE(matchesNineDigits(s.v, number(row, "v_m3_per_kg")));
        EXPECT_TRUE(matchesNineDigits(s.h, number(row, "h_J_per_kg")));
        EXPECT_TRUE(matchesNineDigits(s.h - p * s.v, number(row, "u_J_per_kg")));
        EXPECT_TRUE(matchesNineDigits(s.cp, number(row, "cp_J_per_kgK")));
        ++checked;
    }
    EXPECT_EQ(checked, 12);
}

TEST(if97Verification, MatchesTheComputedStatesToTenDigits) {
    const auto path = referenceFile("iapws_if97_verification_computed.csv");
    if (!std::filesystem::exists(path)) GTEST_SKIP() << "no " << path;
    constexpr double tol = 1e-10;
    int states = 0;
    int saturation = 0;
    for (const auto& row : readCsv(path)) {
        const std::string kind = row.at("kind");
        SCOPED_TRACE(kind + " T " + row.at("T_K") + " p " + row.at("p_Pa"));
        if (kind == "psat_of_T") {
            EXPECT_TRUE(relativelyNear(saturationPressure(number(row, "T_K")), number(row, "psat_Pa"), tol));
            ++saturation;
            continue;
        }
        if (kind == "Tsat_of_p") {
            EXPECT_TRUE(
                relativelyNear(saturationTemperature(number(row, "p_Pa")), number(row, "Tsat_K"), tol));
            ++saturation;
            continue;
        }
        const int r = kind.find("region1") != std::string::npos ? 1 : 2;
        const double T = number(row, "T_K");
        const double p = number(row, "p_Pa");
        const If97Properties s = region(r, T, p);
        EXPECT_TRUE(relativelyNear(s.v, number(row, "v_m3_per_kg"), tol));
        EXPECT_TRUE(relativelyNear(s.dvdT, number(row, "dvdT_m3_per_kgK"), tol));
        EXPECT_TRUE(relativelyNear(s.dvdp, number(row, "dvdp_m3_per_kgPa"), tol));
        EXPECT_TRUE(relativelyNear(s.h, number(row, "h_J_per_kg"), tol));
        EXPECT_TRUE(relativelyNear(s.cp, number(row, "cp_J_per_kgK"), tol));
        EXPECT_TRUE(relativelyNear(s.dhdp, number(row, "dhdp_J_per_kgPa"), tol));
        const double mu = waterViscosity<3>(AD<3>(1.0 / s.v), AD<3>(T)).value;
        EXPECT_TRUE(relativelyNear(mu, number(row, "mu_Pa_s"), tol));
        ++states;
    }
    EXPECT_EQ(states, 65);
    EXPECT_EQ(saturation, 28);
}

TEST(if97Viscosity, ReproducesTheReleaseTableWithoutCriticalEnhancement) {
    const auto path = referenceFile("iapws_water_transport_verification.csv");
    if (!std::filesystem::exists(path)) GTEST_SKIP() << "no " << path;
    int checked = 0;
    for (const auto& row : readCsv(path)) {
        if (row.at("release") != "IAPWS 2008 viscosity" || row.at("release_table") != "Table 4") continue;
        SCOPED_TRACE("T " + row.at("T_K") + " rho " + row.at("rho_kg_per_m3"));
        const double mu =
            waterViscosity<2>(AD<2>(number(row, "rho_kg_per_m3")), AD<2>(number(row, "T_K"))).value;
        // Published to 1e-6 uPa s.
        EXPECT_NEAR(mu * 1e6, number(row, "mu_uPa_s_as_published"), 0.5e-6 + 1e-9);
        ++checked;
    }
    EXPECT_EQ(checked, 11);
}

TEST(if97SaturationLine, TemperatureOfPressureRoundTripsAlongTheLine) {
    for (double T = 273.16; T <= 647.0; T += 0.25) {
        const double p = saturationPressure(T);
        EXPECT_NEAR(saturationTemperature(p), T, 1e-11 * T) << "T " << T;
        const AD<3> pAd = saturationPressure(AD<3>(T, 1));
        EXPECT_NEAR(pAd.value, p, 1e-13 * p);
        EXPECT_NEAR(saturationTemperature(AD<3>(p, 0)).value, T, 1e-11 * T);
    }
    EXPECT_NEAR(saturationTemperature(22.064e6), 647.096, 1e-11 * 647.096);
}

TEST(if97SaturationLine, DerivativesMatchCentralDifferences) {
    fdcheck::Options opts;
    opts.relTol = 1e-6;
    opts.relStep = 1e-7;
    // Each output gets derivatives in every slot from a combination of the variables.
    const auto tsat = [](const std::array<AD<3>, 3>& x) {
        return saturationTemperature(x[0] + 0.5 * x[1] - 0.25 * x[2]);
    };
    const auto psat = [](const std::array<AD<3>, 3>& x) {
        return saturationPressure(x[0] - 0.5 * x[1] + 2.0 * x[2]);
    };
    for (const double p : {700.0, 1e4, 101325.0, 1e6, 5e6, 1.5e7, 2.2e7}) {
        EXPECT_TRUE(fdcheck::checkDerivatives<3>(tsat, {p, 1000.0, 2000.0}, opts)) << "p " << p;
    }
    for (const double T : {275.0, 300.0, 373.15, 450.0, 550.0, 640.0}) {
        EXPECT_TRUE(fdcheck::checkDerivatives<3>(psat, {T, 2.0, 1.0}, opts)) << "T " << T;
    }
    // dT_sat/dp from the AD form equals the inverse of dp_sat/dT.
    const double T = 500.0;
    const double dpdT = saturationPressure(AD<3>(T, 0)).d[0];
    const double dTdp = saturationTemperature(AD<3>(saturationPressure(T), 0)).d[0];
    EXPECT_NEAR(dTdp * dpdT, 1.0, 1e-9);
}

// Vanishing pressure: the quartic root contributes no infinite derivative, and the discriminant that
// turns negative below about 0.01 Pa gives a finite temperature with zero derivatives, not NaN.
TEST(if97SaturationLine, ZeroPressureGivesAFiniteValueAndZeroDerivative) {
    for (const double p : {0.0, 1e-6, 1e-3}) {
        const AD<3> t = saturationTemperature(AD<3>(p, 1));
        EXPECT_TRUE(std::isfinite(t.value)) << "p " << p;
        EXPECT_TRUE(std::isfinite(saturationTemperature(p))) << "p " << p;
        EXPECT_DOUBLE_EQ(t.value, saturationTemperature(p)) << "p " << p;
        for (const double d : t.d) EXPECT_TRUE(std::isfinite(d)) << "p " << p;
    }
    const AD<3> zero = saturationTemperature(AD<3>(0.0, 1));
    for (const double d : zero.d) EXPECT_EQ(d, 0.0);
    const AD<3> triple = saturationTemperature(AD<3>(611.657, 1));
    EXPECT_NEAR(triple.value, 273.16, 1e-6);
    EXPECT_GT(triple.d[1], 0.0);
    EXPECT_TRUE(std::isfinite(triple.d[1]));
}

template <int N>
void checkViscosityDerivatives() {
    SCOPED_TRACE("N = " + std::to_string(N));
    fdcheck::Options opts;
    opts.relStep = 1e-7;
    // Density and temperature each depend on every slot, as they do in a cell's primary variables.
    const auto f = [](const std::array<AD<N>, N>& x) {
        AD<N> rho = x[0];
        AD<N> T = x[1];
        for (int k = 2; k < N; ++k) {
            rho += 10.0 * x[static_cast<std::size_t>(k)];
            T -= 0.5 * x[static_cast<std::size_t>(k)];
        }
        return waterViscosity<N>(rho, T);
    };
    const double states[][2] = {
        {998.0, 298.15}, {900.0, 420.0}, {5.0, 450.0}, {100.0, 873.15}, {600.0, 620.0}};
    for (const auto& s : states) {
        std::array<double, N> x{};
        x[0] = s[0];
        x[1] = s[1];
        for (int k = 2; k < N; ++k) x[static_cast<std::size_t>(k)] = 0.1 * k;
        EXPECT_TRUE(fdcheck::checkDerivatives<N>(f, x, opts));
    }
}

TEST(if97Viscosity, DerivativesMatchCentralDifferencesForEveryThermalSize) {
    checkViscosityDerivatives<2>();
    checkViscosityDerivatives<3>();
    checkViscosityDerivatives<4>();
    checkViscosityDerivatives<5>();
    checkViscosityDerivatives<6>();
    checkViscosityDerivatives<7>();
}

// The partial derivatives of the record are those of its own values.
TEST(if97Regions, RecordDerivativesMatchCentralDifferencesOfTheValues) {
    struct Case {
        int region;
        double T, p;
    };
    const Case cases[] = {{1, 300.0, 3e6}, {1, 500.0, 3e7}, {1, 620.0, 9e7},
                          {2, 400.0, 1e5}, {2, 700.0, 3e7}, {2, 1000.0, 5e6}};
    for (const Case& c : cases) {
        SCOPED_TRACE("region " + std::to_string(c.region) + " T " + std::to_string(c.T));
        const If97Properties s = region(c.region, c.T, c.p);
        const double dT = 1e-5 * c.T;
        const double dp = 1e-5 * c.p;
        const If97Properties tp = region(c.region, c.T + dT, c.p);
        const If97Properties tm = region(c.region, c.T - dT, c.p);
        const If97Properties pp = region(c.region, c.T, c.p + dp);
        const If97Properties pm = region(c.region, c.T, c.p - dp);
        EXPECT_TRUE(relativelyNear(s.dvdT, (tp.v - tm.v) / (2 * dT), 1e-6));
        EXPECT_TRUE(relativelyNear(s.cp, (tp.h - tm.h) / (2 * dT), 1e-6));
        EXPECT_TRUE(relativelyNear(s.dvdp, (pp.v - pm.v) / (2 * dp), 1e-6));
        EXPECT_TRUE(relativelyNear(s.dhdp, (pp.h - pm.h) / (2 * dp), 1e-5));
    }
}

}  // namespace
}  // namespace zan::thermo
