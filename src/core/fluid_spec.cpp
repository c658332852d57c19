// The copies and destruction of the fluid record and of the PVT region (compiled once here), and the
// checks of the fluid description: the equation-of-state input and the microbial parameters.
#include "core/fluid_spec.hpp"

#include <cstddef>
#include <stdexcept>
#include <string>

namespace zan {

FluidSpec::FluidSpec(const FluidSpec&) = default;
FluidSpec::FluidSpec(FluidSpec&&) noexcept = default;
FluidSpec& FluidSpec::operator=(const FluidSpec&) = default;
FluidSpec& FluidSpec::operator=(FluidSpec&&) noexcept = default;
FluidSpec::~FluidSpec() = default;

PvtRegion::PvtRegion(const PvtRegion&) = default;
PvtRegion::PvtRegion(PvtRegion&&) noexcept = default;
PvtRegion& PvtRegion::operator=(const PvtRegion&) = default;
PvtRegion& PvtRegion::operator=(PvtRegion&&) noexcept = default;
PvtRegion::~PvtRegion() = default;

void EosSpec::validate() const {
    if (components.empty()) throw std::runtime_error("EOS: no components");
    // Written as negated positive tests so that NaN values are rejected too.
    for (const EosComponent& c : components) {
        if (!(c.tc > 0.0) || !(c.pc > 0.0) || !(c.molarMass > 0.0))
            throw std::runtime_error("EOS: component " + c.name + " needs Tc, Pc, Mw > 0");
    }
    const std::size_t n = components.size();
    if (!bic.empty() && bic.size() != n * n) throw std::runtime_error("EOS: BIC matrix size");
}

namespace {

[[noreturn]] void meorFail(const char* message) {
    throw std::runtime_error(std::string("*MEOR: ") + message);
}

// lo < opt < hi, false for NaN.
bool strictlyOrdered(double lo, double opt, double hi) {
    return lo < opt && opt < hi;
}

}  // namespace

void MeorParams::validate() const {
    // Every test accepts only the valid range, so a NaN parameter fails the rule it belongs to.
    if (!(muMax >= 0.0)) meorFail("muMax must be >= 0");
    if (!(ks > 0.0)) meorFail("Ks must be > 0");
    if (!(yxs > 0.0)) meorFail("Yxs must be > 0");
    if (!(decayRate >= 0.0) || !(attachmentRate >= 0.0) || !(detachmentRate >= 0.0))
        meorFail("rates must be >= 0");
    if (!(productYield >= 0.0) || !(productRate >= 0.0)) meorFail("product yields must be >= 0");
    if (!(rhoBiofilm > 0.0)) meorFail("rhoBiofilm must be > 0");
    if (!(minPoreFraction > 0.0 && minPoreFraction < 1.0)) meorFail("minPoreFraction in (0,1)");
    if (!(ift0 > 0.0 && iftCmc > 0.0 && iftCmc <= ift0)) meorFail("need 0 < iftCmc <= ift0");
    if (!(cmc >= 0.0 && cmcOverA > 0.0)) meorFail("cmc >= 0, cmcOverA > 0");
    if (!(ncCrit > 0.0 && ncCrit < ncFull)) meorFail("need 0 < ncCrit < ncFull");
    if (!(adsorption[0] >= 0.0 && adsorption[1] > 0.0 && adsorption[2] > 0.0))
        meorFail("adsorption parameters invalid");
    if (!(wetDelta >= 0.0 && wetDelta <= 1.0)) meorFail("wetDelta must be in [0, 1]");
    const double biopolymer[6] = {biopolymerYield, biopolymerRate, biopolymerA1,
                                  biopolymerA2,    biopolymerA3,   biopolymerSalinityRef};
    for (double v : biopolymer)
        if (!(v >= 0.0)) meorFail("biopolymer parameters invalid");

    // A cardinal window whose maximum does not exceed its minimum is switched off.
    if (tMax > tMin && !(strictlyOrdered(tMin, tOpt, tMax) && tExponent > 0.0))
        meorFail("need tMin < tOpt < tMax");
    if (useWaterActivity) {
        if (awMax > awMin && !(strictlyOrdered(awMin, awOpt, awMax) && awMax <= 1.0))
            meorFail("need awMin < awOpt < awMax <= 1");
    } else if (sMax > sMin && !(strictlyOrdered(sMin, sOpt, sMax) && sExponent > 0.0)) {
        meorFail("need sMin < sOpt < sMax");
    }
    if (!(inhibition >= 0.0 && maintenance >= 0.0 && nutrientAdsorption[0] >= 0.0 &&
          nutrientAdsorption[1] > 0.0))
        meorFail("inhibition / maintenance / nutrient adsorption invalid");
}

}  // namespace zan
