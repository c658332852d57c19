#pragma once
// One entry of a case's schedule: a snapshot, at its report time, of every well and group defined
// so far, the dissolution-rate limits, the group-control update count and the heated blocks.
#include <array>
#include <cstdint>
#include <limits>
#include <vector>

#include "core/action_spec.hpp"
#include "core/udq_spec.hpp"
#include "core/well_spec.hpp"

namespace zan {

// One heated block.
struct HeaterSpec {
    std::int32_t cell = 0;     // i + ni (j + nj k), 0-based, layer 0 at the top
    double rate = 0.0;         // W (*HEATR)
    double coefficient = 0.0;  // W/K to the set point (*UHTR)
    double setPoint = 0.0;     // K (*TMPSET)
    // Per-area coefficients of the faces I-, I+, J-, J+, K-, K+ (*UHTRAREA), W/(m2 K).
    std::array<double, 6> faceCoefficients{};
    bool autoHeater = false;  // *AUTOHEATER *ON
    bool autoCooler = false;  // *AUTOCOOLER *ON (never together with autoHeater)
};

// The dissolution limit of one PVT region (*DRSDTR).
struct RegionDrsdt {
    double maxRate = std::numeric_limits<double>::infinity();  // 1/s; +infinity for no limit
    bool freeGasOnly = false;                                  // only in cells with free gas
};

struct ReportStep {
    // Copies, moves and destruction are compiled once, in the library, not in every user.
    ReportStep() = default;
    ReportStep(const ReportStep&);
    ReportStep(ReportStep&&) noexcept;
    ReportStep& operator=(const ReportStep&);
    ReportStep& operator=(ReportStep&&) noexcept;
    ~ReportStep();

    double time = 0.0;              // s after the start of the schedule
    double stepHint = -1.0;         // *DTWELL hint, s; -1 when none
    std::vector<WellSpec> wells;    // every well defined so far, in definition order
    std::vector<GroupSpec> groups;  // every group, in the reader's group order
    std::int32_t nupcol = 3;        // group-control update count
    double maxDrsdt = std::numeric_limits<double>::infinity();  // 1/s; +infinity for no limit
    double maxDrvdt = std::numeric_limits<double>::infinity();  // 1/s; +infinity for no limit
    bool drsdtFreeGasOnly = false;         // the *DRSDT limit applies only to cells with free gas
    std::vector<RegionDrsdt> regionDrsdt;  // *DRSDTR, by PVT region; empty: the *DRSDT limit everywhere
    std::vector<HeaterSpec> heaters;
    UdqSpec udq;  // the user quantities in force, with the assignments made at this step's start
    std::vector<ActionSpec> actions;  // the schedule actions defined so far, checked at each step's end
};

}  // namespace zan
