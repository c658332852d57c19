#pragma once
// The solution of one report step of an ECLIPSE-format restart run: a unified restart file (UNRST)
// or the separate file of the step (Xnnnn), with the active cells of the EGRID file beside it.
#include <cstdint>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

#include "geo/deck_input.hpp"

namespace zan::geo {

// The cumulative totals of a well or a group (FIELD for the field) at a report step, in the file's
// units (surface volumes: METRIC sm3, FIELD stb and Mscf).
struct EclRestartTotals {
    std::string name;
    double producedOil = 0.0, producedWater = 0.0, producedGas = 0.0;
    double injectedWater = 0.0, injectedGas = 0.0;
};

struct EclRestartState {
    std::string file;  // the restart file read
    std::int32_t nx = 0, ny = 0, nz = 0;
    std::int32_t activeCells = 0;  // INTEHEAD item 12
    std::string unitSystem;        // METRIC, FIELD, LAB or PVT-M (INTEHEAD item 3)
    double day = 0.0;              // days after the start (DOUBHEAD item 1)
    // 1 for the cells the arrays hold, in the grid's natural order (I fastest): the EGRID file's
    // ACTNUM, all ones when every cell is active and there is no EGRID file.
    std::vector<std::int32_t> actnum;
    // The solution arrays the file holds of PRESSURE, SWAT, SGAS, RS, RV, PPCW (the capillary
    // pressure SWATINIT scaled; from the INIT file beside it when the step lacks it), SOMAX and SGMAX
    // (the largest oil and gas saturation of each cell's history), one value per active cell, in the
    // file's units.
    std::map<std::string, std::vector<double>> arrays;
    // The totals of the step's wells (ZWEL / XWEL) and groups with the field (ZGRP / XGRP), each
    // flagged when the file holds those arrays (older files hold neither).
    bool wellTotalsGiven = false, groupTotalsGiven = false;
    std::vector<EclRestartTotals> wellTotals, groupTotals;
    // The step's INTEHEAD, its well and group arrays as read (IWEL, SWEL, ICON, SCON, IGRP, SGRP;
    // sizes checked by eclRestartScheduleRecords), the names of ZWEL and ZGRP (the first entry of each
    // record, trimmed), and whether it holds multi-segment wells (ISEG).
    std::vector<double> intehead;
    std::map<std::string, std::vector<double>> wellArrays;
    std::vector<std::string> wellNames, groupNames;
    bool segmentedWells = false;
};

// An item of the restart file that has no SCHEDULE form: what() names the array item, its value and
// the well or group ("IWEL item 8 (control mode) -1 (group control) of well 'P1'"), without the
// "is not supported yet" the caller adds.
struct EclRestartUnsupported : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// One SCHEDULE record made from the restart step, as a deck would give it (items in the file's units).
struct EclRestartRecord {
    std::string keyword;
    std::vector<RecordItem> items;
};

// The wells and groups of the restart step as SCHEDULE records: GRUPTREE of every group under its
// parent, WELSPECS (name, group, well head, reference depth, phase of an injector), COMPDAT (each
// connection's cell, status, connection factor, diameter and direction), WCONPROD or WCONINJE (status,
// active control and the rate and BHP limits; WCONHIST of a history producer) and WEFAC (an efficiency factor
// other than 1), in the file's well order. `unitSystem` is the deck's: a file of other units is refused.
// Throws EclRestartUnsupported for what does not map (multi-segment wells, oil injectors, group and THP
// controls, guide rates, a group's limits), std::runtime_error for arrays of another size than their INTEHEAD
// counts or indices outside them.
std::vector<EclRestartRecord> eclRestartScheduleRecords(const EclRestartState& state,
                                                        const std::string& unitSystem);

// The schedule import of a deck whose SOLUTION holds RESTART (ecl_restart_schedule.cpp).
class ScheduleImporter;
struct ScheduleRestart {
    std::string root;  // the restart run's root name, as RESTART item 1 gives it
    std::int32_t step = 0;
};
// Reads the RESTART record at the import's input.
ScheduleRestart readScheduleRestart(ScheduleImporter& importer);
// Without SKIPREST the SCHEDULE section begins at the restart: the import takes the wells, their
// connections and controls and the group tree of report step `step` of the restart file (the root
// from the deck's folder), and its clock starts at the step's time.
void startScheduleAtRestart(ScheduleImporter& importer, const ScheduleRestart& restart);

// Reads report step `step` of the restart run `root` (a path without extension): "<root>.UNRST",
// else "<root>.X<step, 4 digits>" (either extension also in lower case). Throws std::runtime_error
// with a message naming the file: no restart file ("no restart file <root>.UNRST or <root>.Xnnnn"),
// a formatted one only (FUNRST, Fnnnn: "formatted restart files are not supported yet"), no such
// step, a header too short, well or group arrays (ZWEL, XWEL, ZGRP, XGRP) of another size than their
// INTEHEAD counts, grid dimensions or active cells that disagree between the restart file,
// its EGRID file and its arrays.
EclRestartState readEclRestart(const std::string& root, std::int32_t step);

}  // namespace zan::geo
