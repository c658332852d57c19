#pragma once
// Pieces of the multi-segment well equations that depend only on the segment tree: the friction
// pressure drop of one segment, the path of a connection from its segment up to the top segment, the
// coupling of two connections through the segments their paths share, and the linear solves of the
// connection heads and their sensitivities.
#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace zan {

struct Well;

// Friction pressure drop (Pa, >= 0) over a segment of length L, diameter D, flow area A and roughness e
// for a mass rate w (kg/s) of a mixture of density rho and viscosity mu: laminar below Re 2000, the
// Haaland Fanning factor above 4000 and a linear blend from 0.008 in between.
double frictionPressureDrop(double L, double D, double A, double e, double rho, double w, double mu);

struct SegmentDevice;

// Pressure drop of a segment's device and its derivative by the mass rate.
struct DeviceDrop {
    double dp = 0.0;    // Pa, signed as the rate (positive towards the outlet)
    double dpDw = 0.0;  // Pa per kg/s
};

// Drop across `device` (its pipe items filled in) at mass rate w (kg/s) of a mixture of density rho
// and viscosity mu. A valve: w|w| / (2 rho Cv^2 A^2) through the constriction plus the friction of
// its pipe (frictionPressureDrop over the pipe's length, diameter, area and roughness); the friction
// part's derivative by central difference. A spiral ICD: K (rho / rhoCal)^(3/4) (mu / muCal)^(1/4)
// (s q)|s q| with q = w / rho, mu the icdMixtureViscosity. An autonomous ICD: K (rhoDevice^2 / rhoCal)
// (muCal / mu)^y (s q)|s q|^(x-1), rhoDevice and mu from aicdMixture (rhoDevice defaults to rho).
// Zero for no device.
DeviceDrop devicePressureDrop(const SegmentDevice& device, double w, double rho, double mu,
                              double rhoDevice = -1.0);

// Density and viscosity of the mixture through an autonomous ICD: sums over water, oil and gas of
// fraction^exponent times the phase's density or viscosity. Left as given when nothing flows.
void aicdMixture(const SegmentDevice& device, const std::array<double, 3>& fractions,
                 const std::array<double, 3>& densities, const std::array<double, 3>& viscosities,
                 double& rho, double& mu);

// Viscosity (Pa s) of the mixture through an ICD from the local volume fractions and viscosities of
// water, oil and gas: the liquid as an emulsion (water in oil below the critical water fraction less
// half the transition width, oil in water above it plus half the width, linear in between; the
// ratio to the continuous phase (1 - 0.8415 / 0.7480 f_w)^-2.5 or (1 - 0.6019 / 0.6410 f_o)^-2.5,
// at most the device's maximum), plus the gas by its fraction. `fallback` when nothing flows.
double icdMixtureViscosity(const SegmentDevice& device, const std::array<double, 3>& fractions,
                           const std::array<double, 3>& viscosities, double fallback);

// Segment indices from segment `seg` towards the top, the top segment left out; empty for seg <= 0.
std::vector<std::int32_t> segmentPath(const Well& well, std::int32_t seg);

// Derivative of the node pressure of a connection with path `a` by the rate of a connection with path
// `b` (rates positive into the reservoir): minus `dpDw` of every shared segment, plus `dpDwInlets` of
// each of its inlets on path `b`.
double segmentPathCoupling(const Well& well, const std::vector<std::int32_t>& a,
                           const std::vector<std::int32_t>& b);

// One Newton update of the connection heads: solves (I - C diag(s)) delta = y for the n connections
// (C row by row, n x n) and adds delta to the heads of the connections on a segment. Returns the
// largest |delta| over those; when the system is singular or gives non-finite values the heads keep
// their last finite values and the result is NaN.
double updateConnectionHeads(const std::vector<double>& coupling, const std::vector<double>& s,
                             const std::vector<double>& y, const std::vector<bool>& onSegment,
                             std::vector<double>& heads);

// One Newton update of the connection heads with the n x n matrix `a` (row by row): solves a delta = y
// and adds delta to the heads of the connections on a segment; the result as updateConnectionHeads'.
double solveHeadUpdate(const std::vector<double>& a, const std::vector<double>& y,
                       const std::vector<bool>& onSegment, std::vector<double>& heads);

// Head sensitivities M = (I - C diag(v))^-1 C, row by row; all zero when the system is singular or
// gives non-finite values, so that the heads then count as fixed.
std::vector<double> headSensitivities(const std::vector<double>& coupling, const std::vector<double>& v);

// Solves a x = b for the m x m matrix `a` and the m x `columns` right-hand sides `b` (both row by
// row), x in place of b; false (b unspecified) when a pivot vanishes or a value is not finite.
bool solveSquare(const std::vector<double>& a, std::size_t m, std::vector<double>& b, std::size_t columns);

}  // namespace zan
