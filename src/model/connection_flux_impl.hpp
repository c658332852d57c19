#pragma once
// Connection fluxes of the cell model: phase advection by upstream weighting with gravity and
// capillarity in the phase potentials, the dual-porosity gravity-drainage term, permeability
// multipliers, component and energy transport, molecular diffusion and heat conduction. Every term
// carries the derivatives with respect to both cells (AD<2N>, first cell's N, then second cell's N).
#include <algorithm>
#include <bit>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <optional>

#include "core/flood_kernels_impl.hpp"
#include "grid/grid.hpp"
#include "model/connection_flux.hpp"
#include "model/model.hpp"

namespace zan {

namespace fluxdetail {

// Normalised water saturation (Sw - Swc) / (1 - Swc - Sorw) of the rock type's own end points.
template <int N>
AD<N> normalisedWaterSaturation(const AD<N>& sw, const SatTable& table) {
    const double span = 1.0 - table.swConnate - table.sorw;
    return (sw - table.swConnate) / span;
}

// Geometric diffusion factor of a cell: net porosity (pore over bulk volume) across the lateral and
// non-neighbour connections, the cell's porosity across vertical and matrix-fracture ones.
inline double diffusionPorosity(const CellConnection& connection, const CellStatic& cell) {
    const ConnectionKind kind = connection.kind;
    if (kind == ConnectionKind::AlongI || kind == ConnectionKind::AlongJ ||
        kind == ConnectionKind::NonNeighbour)
        return cell.bulkToPore > 0.0 ? 1.0 / cell.bulkToPore : 0.0;
    return cell.porosity;
}

// Diffusive transmissibility of a connection: its two half-cell factors in series; 0 when either is
// not positive (no diffusion through the connection).
inline double diffusionTransmissibility(const CellConnection& connection, const CellStatic& a,
                                        const CellStatic& b) {
    const double ga = connection.geomFactor1 * diffusionPorosity(connection, a);
    const double gb = connection.geomFactor2 * diffusionPorosity(connection, b);
    if (!(ga > 0.0) || !(gb > 0.0)) return 0.0;
    return 1.0 / (1.0 / ga + 1.0 / gb);
}

// Molecular diffusion of the dissolved gas and of the oil inside the oil phase of a black-oil fluid
// (water, oil, gas components; *OILDIFF by PVT region). Both are driven by the difference of
// y = -ln(x_o), x_o the oil's mole fraction in the oil phase, and move the surface volume
// D T_D <S_o b_o> dy: the gas down the gradient of its mole fraction, the oil the other way.
template <int N>
void addOilPhaseDiffusion(const OilPhaseDiffusion& da, const OilPhaseDiffusion& db, const double surfaceA[2],
                          const double surfaceB[2], double transD, const AD<2 * N>& saturationA,
                          const AD<2 * N>& saturationB, const AD<2 * N>& rhoA, const AD<2 * N>& rhoB,
                          const AD<2 * N>& oilA, const AD<2 * N>& oilB, const AD<2 * N>& gasA,
                          const AD<2 * N>& gasB, AD<2 * N>& oilRow, AD<2 * N>& gasRow) {
    using Two = AD<2 * N>;
    if (!(oilA.value > 0.0) || !(oilB.value > 0.0)) return;
    // surface[0]: stock-tank oil density, surface[1]: surface gas density of the cell's region.
    const Two sbA = saturationA * rhoA * oilA / surfaceA[0];
    const Two sbB = saturationB * rhoB * oilB / surfaceB[0];
    const Two yA = log(1.0 + gasA / oilA * (da.oilMolarMass / da.gasMolarMass));
    const Two yB = log(1.0 + gasB / oilB * (db.oilMolarMass / db.gasMolarMass));
    const Two moved = (transD * 0.5) * (sbA + sbB) * (yA - yB);
    gasRow += (0.25 * (da.gasCoefficient + db.gasCoefficient) * (surfaceA[1] + surfaceB[1])) * moved;
    oilRow -= (0.25 * (da.oilCoefficient + db.oilCoefficient) * (surfaceA[0] + surfaceB[0])) * moved;
}

}  // namespace fluxdetail

template <int N>
void Model<N>::connectionFlux(int k, ConnectionFlux<N>& flux, double* term1, double* term2) {
    const CellConnection& connection = grid.connections[static_cast<std::size_t>(k)];
    FluxCell<N> fa;
    FluxCell<N> fb;
    fa.fill(props[static_cast<std::size_t>(connection.cell1)]);
    fb.fill(props[static_cast<std::size_t>(connection.cell2)]);
    connectionFlux(k, fa, fb, flux, term1, term2);
}

template <int N>
bool Model<N>::plainConnectionFluxes(bool velocitySlots) const {
    const std::array<double, 3>& diffusion = options.diffusion;
    return !velocitySlots && options.gravityDrainage == GravityDrainage::Off &&
           geomechanics().permFac.empty() && !cellTermStages_.fluxTerms && layout().energy < 0 &&
           nComponents == N && !(diffusion[0] > 0.0) && !(diffusion[1] > 0.0) && !(diffusion[2] > 0.0) &&
           options.oilDiffusion.empty();
}

template <int N>
void Model<N>::connectionFlux(int k, const FluxCell<N>& fa, const FluxCell<N>& fb, ConnectionFlux<N>& flux,
                              double* term1, double* term2) {
    if (plainConnectionFluxes(term1 != nullptr || term2 != nullptr))
        connectionFluxTerms<true>(k, fa, fb, flux, term1, term2);
    else
        connectionFluxTerms<false>(k, fa, fb, flux, term1, term2);
}

template <int N>
template <bool Plain>
void Model<N>::connectionFluxTerms(int k, const FluxCell<N>& fa, const FluxCell<N>& fb,
                                   ConnectionFlux<N>& flux, double* term1, double* term2,
                                   CrossingTerms<N>* crossing) {
    using Two = AD<2 * N>;
    flux.clear();
    if (crossing != nullptr) crossing->clear();
    if (term1 != nullptr) std::fill_n(term1, N, 0.0);
    if (term2 != nullptr) std::fill_n(term2, N, 0.0);

    const std::size_t kk = static_cast<std::size_t>(k);
    const CellConnection& connection = grid.connections[kk];
    const double trans = connection.trans;
    if (!(trans > 0.0)) return;

    const int a = connection.cell1;
    const int b = connection.cell2;
    const Props& pa = props[static_cast<std::size_t>(a)];
    const Props& pb = props[static_cast<std::size_t>(b)];
    const CellStatic& sa = cells[static_cast<std::size_t>(a)];
    const CellStatic& sb = cells[static_cast<std::size_t>(b)];
    const double g = options.gravity;
    const int nc = Plain ? N : nComponents;
    // The component carried in the water with its own flux factor (the polymer), -1 without one.
    const CellTermsAddOn<N>* carrier = Plain ? nullptr : cellTermStages_.waterCarrier;
    const int carried = carrier != nullptr ? carrier->carriedWaterComponent(*this) : -1;

    // Gravity drainage of a matrix-fracture pair: drives water into and oil out of the matrix block.
    std::optional<Two> drainage;
    if (!Plain && options.gravityDrainage != GravityDrainage::Off &&
        connection.kind == ConnectionKind::MatrixFracture && kk < options.matrixHeights.size() &&
        options.matrixHeights[kk] > 0.0) {
        const SatTable& ta = satTables_[static_cast<std::size_t>(sa.rockType)];
        const SatTable& tb = satTables_[static_cast<std::size_t>(sb.rockType)];
        const Two sna = onFirstCell<N>(fluxdetail::normalisedWaterSaturation<N>(pa.saturation[0], ta));
        const Two snb = onSecondCell<N>(fluxdetail::normalisedWaterSaturation<N>(pb.saturation[0], tb));
        Two densityDifference(options.drainageDensities[0] - options.drainageDensities[1]);
        if (options.gravityDrainage == GravityDrainage::ReservoirDensities) {
            densityDifference =
                0.5 * (onFirstCell<N>(pa.phaseProps.rho[0]) + onSecondCell<N>(pb.phaseProps.rho[0])) -
                0.5 * (onFirstCell<N>(pa.phaseProps.rho[1]) + onSecondCell<N>(pb.phaseProps.rho[1]));
        }
        const Two d = g * options.matrixHeights[kk] * densityDifference * (sna - snb);
        if (d.value != 0.0 || d.d[0] != 0.0) drainage = d;
    }
    const double dz = sa.depth - sb.depth;
    const std::vector<double>& permFac = geomechanics().permFac;
    const double threshold = kk < options.thresholdPressures.size() ? options.thresholdPressures[kk] : 0.0;

    for (int j = 0; j < 3; ++j) {
        const std::size_t jj = static_cast<std::size_t>(j);
        const bool inA = fa.present[jj];
        const bool inB = fb.present[jj];
        if (!inA && !inB) continue;

        Two potential =
            differenceOfCells<N>(fa.pressure[jj], fb.pressure[jj], g * dz,
                                 (inA && inB) || absentPhaseProps ? meanOfCells<N>(fa.rho[jj], fb.rho[jj])
                                 : inA                            ? onFirstCell<N>(fa.rho[jj])
                                                                  : onSecondCell<N>(fb.rho[jj]));
        if (!Plain && drainage) {
            if (j == 0) potential += *drainage;
            if (j == 1) potential -= *drainage;
        }
        // A threshold pressure holds the phase until its potential difference exceeds it.
        if (threshold > 0.0) {
            if (std::fabs(potential.value) <= threshold)
                potential = Two(0.0);
            else
                potential.value -= std::copysign(threshold, potential.value);
        }

        // A zero potential makes the first cell upstream, a NaN the second (decideDirection).
        const bool firstUp = upwind.empty()
                                 ? potential.value >= 0.0
                                 : decideDirection(potential.value, freezeUpwind, upwind[3 * kk + jj]);
        const Props& up = firstUp ? pa : pb;
        const FluxCell<N>& fu = firstUp ? fa : fb;
        if (!fu.present[jj]) continue;

        const double rhoUp = fu.rho[jj].value;
        const OnOneCell<N> massMobility = productOnCell<N>(fu.rho[jj], fu.mobility[jj], firstUp);
        double* slot = Plain ? nullptr : firstUp ? term1 : term2;
        // Read only when the velocity terms are asked for: it lies far from the other flux inputs.
        const double sensitivity = slot != nullptr ? up.process().mobilityVelocitySensitivity[jj] : 0.0;
        const bool carriedWater = !Plain && j == 0 && carried >= 0;

        // Shear thinning set by the add-ons divides the water fluxes: s_w for the water, s_p for the
        // carried component (both 1 without shear and in the other phases). The sheared fluxes change
        // with the mobility also through the velocity in the shear factor:
        // d(lambda / s(u))/d lambda = (1 - (u / s) ds/du) / s, with u proportional to lambda.
        PhaseShear<N> phaseShear;
        const std::optional<typename PhaseShear<N>::Factors>& shear = phaseShear.factors;

        // Velocity sensitivity of the component fluxes through the phase mobility only.
        const auto addSensitivity = [&]() {
            if (Plain || slot == nullptr || sensitivity == 0.0) return;
            const double fluxFactorValue = carriedWater ? up.process().polymerFluxFactor.value : 1.0;
            const double shearWaterValue = shear ? shear->phase.value : 1.0;
            const double shearCarriedValue = shear ? shear->carried.value : 1.0;
            const double shearWaterSlope = phaseShear.phaseSlope;
            const double shearCarriedSlope = phaseShear.carriedSlope;
            const double base = trans * rhoUp * potential.value * sensitivity;
            for (int c = 0; c < nc; ++c) {
                double term = base * fu.x[jj][static_cast<std::size_t>(c)].value;
                if (c == carried && j == 0)
                    term *= fluxFactorValue * shearCarriedSlope / shearCarriedValue;
                else
                    term *= shearWaterSlope / shearWaterValue;
                slot[c] += term;
            }
        };
        // A mobility of 0 that has slopes (a trace the curves let flow as it grows) still flows.
        if (massMobility.own.value < 0.0 || fluxdetail::exactlyZeroBits(massMobility.own)) {
            addSensitivity();
            continue;
        }

        Two phaseFlux = timesTwoSided<N>(scaled<N>(massMobility, trans), potential);
        if (!Plain && !permFac.empty()) {
            phaseFlux *= 2.0 / (1.0 / permFac[static_cast<std::size_t>(a)] +
                                1.0 / permFac[static_cast<std::size_t>(b)]);
        }
        if (!Plain) {
            const bool slopes = slot != nullptr && sensitivity != 0.0;
            const PhaseFluxInput<N> in{connection, pa, pb, up, potential, j, firstUp, slopes};
            for (const CellTermsAddOn<N>* addOn : cellTermStages_.phaseFluxes)
                addOn->phaseFluxTerms(*this, in, phaseFlux, phaseShear);
        }

        // A component absent from the phase (mass fraction and derivatives exactly 0) adds only zeros
        // to a row that starts at +0, so it is skipped while the phase flux is finite and unscaled.
        // The phase's only component (mass fraction exactly 1 without slopes) adds the phase flux
        // itself: the product differs from it at most in the signs of zero slopes, which a row that
        // starts at +0 never keeps (the same holds for the rows of the crossing terms).
        const bool skipAbsent = !carriedWater && fluxdetail::allFiniteBits(phaseFlux);
        std::uint64_t components = (std::uint64_t{1} << nc) - 1;
        std::uint64_t whole = 0;
        if (skipAbsent) {
            components &= ~fu.phaseZeroFractions(jj);
            if (Plain || j != 0 || !shear) whole = fu.phaseUnitFractions(jj);
        }
        // Adds a component's term to its row and to what crosses into the downstream cell.
        const auto addComponent = [&](std::size_t cc, const Two& term) {
            addTo(flux.rows[cc], term);
            if (crossing != nullptr) {
                if (firstUp)
                    addTo(crossing->second[cc], term * crossing->intoSecond[cc]);
                else
                    addTo(crossing->first[cc], term * crossing->intoFirst[cc]);
            }
        };
        for (; components != 0; components &= components - 1) {
            const int c = std::countr_zero(components);
            const std::size_t cc = static_cast<std::size_t>(c);
            if ((whole >> c & 1U) != 0) {
                addComponent(cc, phaseFlux);
                continue;
            }
            const Value& fraction = fu.x[jj][cc];
            Two term = timesOnCell<N>(phaseFlux, fraction, firstUp);
            if (!Plain && c == carried && j == 0) {
                term *=
                    onCell<N>(up.process().polymerFluxFactor, firstUp) / (shear ? shear->carried : Two(1.0));
            } else if (j == 0) {
                if (!Plain && shear)
                    term /= shear->phase;
                else
                    divideByOne(term);
            }
            addComponent(cc, term);
        }
        if (!Plain && layout().energy >= 0) {
            flux.rows[static_cast<std::size_t>(layout().energy)] +=
                phaseFlux / (shear ? shear->phase : Two(1.0)) *
                onCell<N>(up.process().flowingEnthalpy[jj], firstUp);
        }
        addSensitivity();
    }
    if constexpr (!Plain) {
        const std::array<double, 3>& diffusion = options.diffusion;
        if (diffusion[0] > 0.0 || diffusion[1] > 0.0 || diffusion[2] > 0.0 || !options.oilDiffusion.empty())
            phaseDiffusionFlux(connection, pa, pb, flux);
        for (const CellTermsAddOn<N>* addOn : cellTermStages_.connections)
            addOn->connectionTerms(*this, connection, pa, pb, flux);

        // Heat conduction through the two half-cells in series.
        if (layout().energy >= 0 && connection.geomFactor1 > 0.0 && connection.geomFactor2 > 0.0) {
            const Two ka = connection.geomFactor1 * onFirstCell<N>(pa.process().thermalConductivity);
            if (ka.value > 0.0) {
                const Two kb = connection.geomFactor2 * onSecondCell<N>(pb.process().thermalConductivity);
                if (kb.value > 0.0) {
                    const Two conductance = ka * kb / (ka + kb);
                    flux.rows[static_cast<std::size_t>(layout().energy)] +=
                        conductance * (onFirstCell<N>(pa.temperature) - onSecondCell<N>(pb.temperature));
                }
            }
        }
    }
}

template <int N>
std::array<double, 3> Model<N>::phasePotentialDifferences(int k) const {
    const CellConnection& connection = grid.connections[static_cast<std::size_t>(k)];
    const Props& pa = props[static_cast<std::size_t>(connection.cell1)];
    const Props& pb = props[static_cast<std::size_t>(connection.cell2)];
    const double gdz = options.gravity * (cells[static_cast<std::size_t>(connection.cell1)].depth -
                                          cells[static_cast<std::size_t>(connection.cell2)].depth);
    std::array<double, 3> out{};
    for (std::size_t j = 0; j < 3; ++j) {
        const bool inA = pa.phaseProps.present[j], inB = pb.phaseProps.present[j];
        const double rho = inA && inB ? 0.5 * (pa.phaseProps.rho[j].value + pb.phaseProps.rho[j].value)
                           : inA      ? pa.phaseProps.rho[j].value
                                      : pb.phaseProps.rho[j].value;
        const double potential = pa.phasePressure[j].value - pb.phasePressure[j].value - gdz * rho;
        const Props& up = potential >= 0.0 ? pa : pb;
        const bool flows = up.phaseProps.present[j] && up.mobility[j].value > 0.0;
        out[j] = flows ? potential : std::nan("");
    }
    return out;
}

template <int N>
void Model<N>::phaseDiffusionFlux(const CellConnection& connection, const Props& a, const Props& b,
                                  ConnectionFlux<N>& flux) const {
    using Two = AD<2 * N>;
    const std::array<double, 3>& coefficients = options.diffusion;
    const std::vector<OilPhaseDiffusion>& oilDiffusion = options.oilDiffusion;
    if (!(coefficients[0] > 0.0) && !(coefficients[1] > 0.0) && !(coefficients[2] > 0.0) &&
        oilDiffusion.empty())
        return;

    const CellStatic& ca = cells[static_cast<std::size_t>(connection.cell1)];
    const CellStatic& cb = cells[static_cast<std::size_t>(connection.cell2)];
    const double transD = fluxdetail::diffusionTransmissibility(connection, ca, cb);
    if (!(transD > 0.0)) return;

    // Black-oil diffusion in the oil phase: phase 1, oil component 1, gas component 2.
    if (!oilDiffusion.empty() && nComponents > 2 && fluid->hasPhase(2) && a.phaseProps.present[1] &&
        b.phaseProps.present[1]) {
        const std::size_t last = oilDiffusion.size() - 1;
        const OilPhaseDiffusion& da = oilDiffusion[std::min(static_cast<std::size_t>(ca.pvtRegion), last)];
        const OilPhaseDiffusion& db = oilDiffusion[std::min(static_cast<std::size_t>(cb.pvtRegion), last)];
        if (da.active() || db.active()) {
            double water = 0.0;
            double surfaceA[2];
            double surfaceB[2];
            fluid->surfaceDensities(ca.pvtRegion, surfaceA[0], water, surfaceA[1]);
            fluid->surfaceDensities(cb.pvtRegion, surfaceB[0], water, surfaceB[1]);
            fluxdetail::addOilPhaseDiffusion<N>(
                da, db, surfaceA, surfaceB, transD, onFirstCell<N>(a.saturation[1]),
                onSecondCell<N>(b.saturation[1]), onFirstCell<N>(a.phaseProps.rho[1]),
                onSecondCell<N>(b.phaseProps.rho[1]), onFirstCell<N>(a.phaseProps.x[1][1]),
                onSecondCell<N>(b.phaseProps.x[1][1]), onFirstCell<N>(a.phaseProps.x[1][2]),
                onSecondCell<N>(b.phaseProps.x[1][2]), flux.rows[1], flux.rows[2]);
        }
    }
    if (!(coefficients[0] > 0.0) && !(coefficients[1] > 0.0) && !(coefficients[2] > 0.0)) return;

    // The process families' own components do not diffuse through this route.
    std::uint64_t excluded = 0;
    for (const CellTermsAddOn<N>* addOn : cellTermStages_.components) excluded |= addOn->ownComponents(*this);

    for (std::size_t j = 0; j < 3; ++j) {
        if (!(coefficients[j] > 0.0) || !a.phaseProps.present[j] || !b.phaseProps.present[j]) continue;
        const Two mass = 0.5 * (onFirstCell<N>(a.saturation[j] * a.phaseProps.rho[j]) +
                                onSecondCell<N>(b.saturation[j] * b.phaseProps.rho[j]));
        if (mass.value <= 0.0) continue;
        const Two factor = (coefficients[j] * transD) * mass;
        for (int c = 0; c < nComponents; ++c) {
            if (c < 64 && (excluded >> c & 1U) != 0) continue;
            const std::size_t cc = static_cast<std::size_t>(c);
            flux.rows[cc] +=
                factor * (onFirstCell<N>(a.phaseProps.x[j][cc]) - onSecondCell<N>(b.phaseProps.x[j][cc]));
        }
    }
}

}  // namespace zan
