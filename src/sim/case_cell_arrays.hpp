#pragma once
// The case's per-block arrays as read, in two groups: those the set-up of a rank reads by cell, and
// every other one. The ranks' set-up and the memory table walk them through these two.

namespace zan {

// The case's per-cell arrays that the set-up of a rank reads by cell (caseCell), real ones to `real`
// and whole numbers to `whole`, in the one order rank 0 and the other ranks share (the mean of *PB
// over every block, which the equilibration takes too, goes beside them).
template <class Case, class Real, class Whole>
void forEachRankCellArray(Case& c, Real real, Whole whole) {
    auto& gs = c.grid;
    for (auto& v : gs.endPoints) real(v);
    for (auto& v : gs.imbibitionEndPoints) real(v);
    for (auto* v : {&gs.porosity, &gs.permI, &gs.permJ, &gs.permK, &gs.matrixHeight}) real(*v);
    auto& in = c.init;
    for (auto* v : {&in.pressure, &in.sw, &in.so, &in.sg, &in.rs, &in.rv, &in.swatinit, &in.soMax, &in.sgMax,
                    &in.bubblePoint})
        real(*v);
    whole(gs.imbibitionType);
    whole(gs.equilRegion);
}

// Every per-block array of the case but those of forEachRankCellArray: the grid's geometry and rock,
// region numbers, thermal and dual-continuum arrays, the initial temperatures and compositions.
template <class Case, class F>
void forEachWholeGridArray(Case& c, F f) {
    auto& gs = c.grid;
    for (auto* v : {&gs.di,
                    &gs.dj,
                    &gs.dk,
                    &gs.dtop,
                    &gs.coord,
                    &gs.zcorn,
                    &gs.cornerXY,
                    &gs.netGross,
                    &gs.transI,
                    &gs.transJ,
                    &gs.transK,
                    &gs.volumeFactor,
                    &gs.rockConductivity,
                    &gs.thconsf,
                    &gs.heatCapacity,
                    &gs.heatCapacityT,
                    &gs.sigma,
                    &gs.fracSpacingI,
                    &gs.fracSpacingJ,
                    &gs.fracSpacingK,
                    &gs.poreVolume,
                    &gs.volumeModifier,
                    &c.init.cellTemperature,
                    &c.init.rsw})
        f(*v);
    f(gs.areaFactors);
    for (auto* v : {&gs.active, &gs.rockType, &gs.pvtRegion, &gs.surfRegion}) f(*v);
    for (auto& v : c.init.globalComposition) f(v);
}

}  // namespace zan
