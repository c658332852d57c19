// Analytic aquifers: influence function, influx law, the add-on's steps and the set-up into a model.
#include "model/aquifer.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <numbers>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "core/case_spec.hpp"
#include "model/model_base.hpp"

namespace zan {

namespace {

// pD of the infinite-acting radial aquifer between tD = 0.01 and 1000.
constexpr std::array<std::pair<double, double>, 34> kRadialInfluence = {{
    {0.01, 0.112}, {0.05, 0.229}, {0.1, 0.315}, {0.15, 0.376}, {0.2, 0.424}, {0.3, 0.503}, {0.5, 0.616},
    {0.7, 0.702},  {1, 0.802},    {1.5, 0.927}, {2, 1.02},     {3, 1.169},   {5, 1.362},   {7, 1.5},
    {10, 1.651},   {15, 1.829},   {20, 1.96},   {30, 2.147},   {40, 2.282},  {50, 2.388},  {60, 2.476},
    {70, 2.55},    {80, 2.615},   {90, 2.672},  {100, 2.723},  {200, 3.064}, {300, 3.263}, {400, 3.406},
    {500, 3.516},  {600, 3.608},  {700, 3.684}, {800, 3.75},   {900, 3.809}, {1000, 3.86},
}};

// Piecewise-linear table through the origin below its first point, extended along its last segment.
template <class Point>
std::pair<double, double> interpolate(double tD, std::size_t n, const Point& point) {
    const auto [t0, p0] = point(0);
    if (tD <= t0 || n < 2) return {p0 * tD / t0, p0 / t0};
    std::size_t i = 1;
    while (i + 1 < n && point(i).first < tD) ++i;
    const auto [ta, pa] = point(i - 1);
    const auto [tb, pb] = point(i);
    const double slope = (pb - pa) / (tb - ta);
    return {pa + slope * (tD - ta), slope};
}

}  // namespace

std::pair<double, double> Aquifer::influence(double tD) const {
    tD = std::max(tD, 1e-12);
    const std::size_t n = std::min(td.size(), pd.size());
    if (n > 0) return interpolate(tD, n, [&](std::size_t i) { return std::pair{td[i], pd[i]}; });
    if (tD < 0.01) return {2.0 * std::sqrt(tD / std::numbers::pi), 1.0 / std::sqrt(std::numbers::pi * tD)};
    if (tD > 1000.0) return {0.5 * (std::log(tD) + 0.80907), 0.5 / tD};
    return interpolate(tD, kRadialInfluence.size(), [](std::size_t i) { return kRadialInfluence[i]; });
}

AquiferInfluxLaw aquiferInfluxLaw(const Aquifer& a, std::size_t number, const AquiferConnection& c,
                                  double time, double dt) {
    // Constant flux: the connection's share of the aquifer's mass rate, whatever the pressure.
    if (a.method == 2) return {c.fraction * a.flux, 0.0};
    if (a.method == 1) {
        // Fetkovich: the aquifer pressure relaxes towards the cell's over the step.
        const double b = a.Wc * c.fraction * -std::expm1(-a.J * dt / a.Wc) / dt;
        return {b * (c.aquiferPressure - 0.5 * c.startPressure), 0.5 * b};
    }
    // Carter-Tracy: the influx that brings the cumulative influx of the step's end onto the
    // constant-rate solution of the influence function.
    const double tD0 = time / a.tau;
    const double tD1 = (time + dt) / a.tau;
    const auto [pD, slope] = a.influence(tD1);
    const double denominator = pD - tD0 * slope;
    if (!(denominator > 0.0)) {
        char text[96];
        std::snprintf(text, sizeof text, "%.6g", tD1);
        throw std::runtime_error("*AQUIFER " + std::to_string(number) +
                                 ": the influence function is not concave at dimensionless time " + text +
                                 " (pD - tD pD' <= 0; check *AQFUNC)");
    }
    const double k = (tD1 - tD0) / (dt * denominator);
    return {k * (a.U * c.fraction * c.initialPressure - slope * (a.historyScale * c.cumulativeVolume)),
            k * a.U * c.fraction};
}

AquiferTerms::~AquiferTerms() = default;

AquiferAddOn::AquiferAddOn(std::vector<Aquifer> aquifersIn, std::vector<AquiferConnection> connectionsIn,
                           std::unique_ptr<AquiferTerms> terms, std::size_t equations)
    : aquifers(std::move(aquifersIn)),
      connections(std::move(connectionsIn)),
      inflow(equations, 0.0),
      terms_(std::move(terms)) {}

AquiferAddOn::~AquiferAddOn() = default;

void AquiferAddOn::acceptStep(const AddOnContext& /*model*/, double dt) {
    // Over ranks a rank without connections still takes part in the shared aquifers' sums.
    if (!terms_) {
        if (connections.empty()) return;
        throw std::logic_error("aquifer connections without the cell model's aquifer terms");
    }
    terms_->acceptStep(*this, dt);
}

void setupAquifers(const CaseSpec& caseSpec, const Grid& grid, ModelBase& model) {
    if (caseSpec.grid.aquifers.empty()) return;
    std::unique_ptr<AquiferTerms> terms = model.makeAquiferTerms();

    const std::size_t cells = model.cells.size();
    std::vector<double> pressure(cells), temperature(cells);
    for (std::size_t c = 0; c < cells; ++c)
        std::tie(pressure[c], temperature[c]) = terms->cellConditions(static_cast<std::int32_t>(c));
    const AquiferTerms& t = *terms;
    // Over ranks each rank connects its own cells; the aquifer's totals add the ranks' by the
    // model's reductions.
    AquiferRanks ranks;
    ranks.ownedCells = model.ownedCells();
    ranks.sums = [&model](std::vector<double>& values) { model.sumOverRanks(values); };
    ranks.maxima = [&model](std::vector<double>& values) { model.maxOverRanks(values); };
    const std::vector<AquiferPlan> plans = planAquifers(
        caseSpec, grid, model.cells, pressure, temperature,
        [&](std::int32_t cell, double p, double temp) { return t.water(cell, p, temp); },
        model.spreadOverRanks() ? &ranks : nullptr);

    std::vector<Aquifer> aquifers;
    std::vector<AquiferConnection> connections;
    for (std::size_t a = 0; a < plans.size(); ++a) {
        const AquiferPlan& plan = plans[a];
        aquifers.push_back({static_cast<std::int32_t>(plan.method), plan.leak, plan.U, plan.tau, plan.J,
                            plan.Wc, plan.td, plan.pd, plan.shared, plan.historyScale, plan.flux});
        for (const AquiferFacePlan& f : plan.faces) {
            AquiferConnection c;
            c.cell = f.cell;
            c.aquifer = static_cast<std::int32_t>(a);
            c.fraction = f.fraction;
            c.initialPressure = f.aquiferPressure;
            c.temperature = f.temperature;
            c.aquiferPressure = f.aquiferPressure;
            c.startPressure = f.pressure;
            connections.push_back(c);
        }
    }
    const std::size_t equations =
        static_cast<std::size_t>(model.layout().componentCount()) + (model.layout().energy >= 0 ? 1 : 0);
    model.installAquifers(std::make_unique<AquiferAddOn>(std::move(aquifers), std::move(connections),
                                                         std::move(terms), equations));
}

}  // namespace zan
