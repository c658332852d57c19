#pragma once
// The well operations of the cell model that the run loop calls. Each call goes through a named hook:
// when the model provides the operation it is called; a model without it gets the stated fallback
// (no rate update, no rate-matching pressure), so the driver builds and runs while the well equations
// of the model are completed.
#include <cmath>
#include <limits>

#include "model/model_base.hpp"
#include "output/restart_file.hpp"
#include "sim/model_restart.hpp"

namespace zan {

// Recomputes every well's rates at the current state; without the operation the rates stay as held.
template <class M>
void hookComputeWellRates(M& model) {
    if constexpr (requires { model.computeWellRates(); }) model.computeWellRates();
}

// The bottom-hole pressure at which a well meets a rate control; NaN when none is found.
template <class M>
double hookBhpForRate(M& model, const Well& well, int control) {
    if constexpr (requires { model.bhpForRate(well, well.controls[0]); })
        return model.bhpForRate(well, well.controls[static_cast<std::size_t>(control)]);
    else if constexpr (requires { model.bhpForRate(well, control); })
        return model.bhpForRate(well, control);
    else
        return std::numeric_limits<double>::quiet_NaN();
}

// The quantity a well's control holds it to at a bottom-hole pressure; NaN when the model cannot
// evaluate it.
template <class M>
double hookControlledRate(M& model, const Well& well, int control, double bhp) {
    if constexpr (requires { model.controlledRate(well, control, bhp); })
        return model.controlledRate(well, control, bhp);
    else
        return std::numeric_limits<double>::quiet_NaN();
}

// Whether the model writes its own restart records.
constexpr bool modelWritesRestart() {
    return true;
}

inline void hookModelWriteRestart(const ModelBase& model, RestartBuffer& buffer) {
    writeRestart(model, buffer);
}

}  // namespace zan
