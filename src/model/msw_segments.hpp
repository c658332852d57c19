#pragma once
// Pieces of the multi-segment well equations that depend only on the segment tree: the friction
// pressure drop of one segment, the path of a connection from its segment up to the top segment, and
// the coupling of two connections through the segments their paths share.
#include <cstdint>
#include <vector>

namespace zan {

struct Well;

// Friction pressure drop (Pa, >= 0) over a segment of length L, diameter D, flow area A and roughness e
// for a mass rate w (kg/s) of a mixture of density rho and viscosity mu: laminar below Re 2000, the
// Haaland Fanning factor above 4000 and a linear blend from 0.008 in between.
double frictionPressureDrop(double L, double D, double A, double e, double rho, double w, double mu);

// Segment indices from segment `seg` towards the top, the top segment left out; empty for seg <= 0.
std::vector<std::int32_t> segmentPath(const Well& well, std::int32_t seg);

// Derivative of the node pressure of a connection with path `a` by the rate of a connection with path
// `b` (rates positive into the reservoir): minus `dpDw` of every shared segment, plus `dpDwInlets` of
// each of its inlets on path `b`.
double segmentPathCoupling(const Well& well, const std::vector<std::int32_t>& a,
                           const std::vector<std::int32_t>& b);

}  // namespace zan
