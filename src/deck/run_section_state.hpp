#pragma once
// Scratch state of the *RUN section: the well table and the keywords' current wells, the schedule's
// date and step state, the dissolution limits and heaters copied into each step, the group list,
// the well options applied when the deck ends and the grid corners kept for well trajectories.
#include <cstdint>
#include <limits>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "core/trajectory_file.hpp"
#include "core/well_spec.hpp"

namespace zan::deckread {

struct RunScratch {
    // Well table: current definitions by name, their definition order, and the well numbers.
    std::map<std::string, WellSpec> wells;
    std::vector<std::string> wellOrder;
    std::map<std::int32_t, std::string> wellNumbers;
    std::vector<std::string> currentWells;  // wells named by the last *WELL-type keyword

    std::vector<GroupSpec> groups;  // in list order; "FIELD" first once any group is named
    std::int32_t nupcol = 3;        // group-control update count copied into each step

    double lastReportTime = 0.0;    // s, time of the last report step made
    double pendingStepHint = -1.0;  // *DTWELL hint for the next report step, s; -1 when none
    bool scheduleStarted = false;   // set by the first *DATE or *TIME
    bool datesUsed = false;         // the schedule is dated (*DATE)
    // First *DATE with its fraction: microseconds since 1970-01-01 00:00, no time zone.
    std::int64_t startTime = 0;
    // The keyword token of each *START_TOTALS, in the order of the case's startTotals.
    std::vector<std::uint64_t> startTotalsAt;

    // *DRSDT and *DRVDT limits, 1/s; +infinity for no limit.
    double maxDrsdt = std::numeric_limits<double>::infinity();
    double maxDrvdt = std::numeric_limits<double>::infinity();
    bool drsdtFreeGasOnly = false;         // *DRSDT ... *FREE
    std::vector<RegionDrsdt> regionDrsdt;  // *DRSDTR, by PVT region; *DRSDT clears it
    UdqSpec udq;                           // user quantities; the assignments go to the next step only
    std::vector<ActionSpec> actions;       // schedule actions (imported ACTIONX)
    // Native actions (*ACTION): the token range of each one's keywords, by name; the well lists of
    // *WLIST; the next of the run's firings to apply.
    std::map<std::string, std::pair<std::uint64_t, std::uint64_t>> actionBodies;
    std::map<std::string, std::vector<std::string>> wellLists;
    std::size_t nextFiring = 0;
    std::set<std::string> udqAssigned;   // every quantity an assignment has named so far
    std::set<std::string> resvReplaced;  // imported RESV history producers warned of their LRAT stand-in

    // Heater input: per-block arrays by keyword, and one flag byte per block.
    std::map<std::string, std::vector<double>> heaterArrays;
    std::vector<std::uint8_t> autoHeater;
    std::vector<std::uint8_t> autoCooler;

    // *WELL ... *VERT i j (1-based, as written) per well.
    std::map<std::string, std::int32_t> vertI;
    std::map<std::string, std::int32_t> vertJ;
    std::map<std::string, double> wellFractions;  // *WELL ... *FRAC f, applied when the deck ends
    std::string pmaintPhase = "WATER";            // *PMAINT phase

    std::vector<CellCorners> trajectoryCorners;  // corners of every block once *PERF *TRAJ needed them
    std::map<std::string, WellTrajectory> trajectories;  // *TRAJECTORY paths by well name
};

}  // namespace zan::deckread
