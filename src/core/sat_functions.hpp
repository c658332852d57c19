#pragma once
// Saturation functions of a table set on values with derivatives: the unscaled evaluation, the *KRTEMP
// form, the miscible blend (members of SatTable) and Stone's first three-phase oil model.
// Template bodies are in sat_functions_impl.hpp (the suite links explicit instances per M).
#include "core/ad.hpp"
#include "core/sat_table.hpp"

namespace zan {

// Stone's first model: kro from the two-phase oil curves krow(Sw) and krog(Sg), normalised with the
// connate water swc and divided by krocw; clamped to [0, 1] (a clamped result is a constant).
template <int M>
AD<M> stone1KroAD(const AD<M>& sw, const AD<M>& sg, const AD<M>& krow, const AD<M>& krog, double swc,
                  double krocw);

}  // namespace zan
