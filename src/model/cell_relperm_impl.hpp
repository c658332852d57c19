#pragma once
// Base relative permeabilities and capillary pressures of a cell, in exactly one of four forms: with
// hysteresis states the scanning curves, otherwise with *KRTEMP rows the temperature-dependent end
// points, otherwise without per-cell end points the unscaled table set, otherwise the scaled curves.
#include "core/hysteresis.hpp"
#include "core/rock_fluid.hpp"
#include "core/sat_functions_impl.hpp"
#include "model/model.hpp"

namespace zan {

template <int N>
void Model<N>::cellRelPerm(int cell, const Props& record, Value kr[3], Value& pcow, Value& pcog) const {
    const std::size_t i = static_cast<std::size_t>(cell);
    const SatTable& table = satTables_.at(static_cast<std::size_t>(cells[i].rockType));
    const Value& sw = record.saturation[0];
    const Value& sg = record.saturation[2];
    if (!hyst_.empty()) {
        const HysteresisState& h = hyst_[i];
        const SatTable& imbibition = satTables_.at(static_cast<std::size_t>(h.imbibitionTable));
        relPermHysteresis<N>(hystOptions_, table, imbibition, h, sw, sg, kr[0], kr[1], kr[2], pcow, pcog);
    } else if (!table.krTempT.empty()) {
        table.relPermKrTemp<N>(record.temperature, sw, sg, kr[0], kr[1], kr[2], pcow, pcog);
    } else if (endPoints_.empty()) {
        table.relPerm<N>(sw, sg, kr[0], kr[1], kr[2], pcow, pcog, satPlaces_.forCell(i, cells.size()));
    } else {
        SatView::relPerm<N>(table, endPoints_[i], sw, sg, kr[0], kr[1], kr[2], pcow, pcog);
    }
}

}  // namespace zan
