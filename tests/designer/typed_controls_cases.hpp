#pragma once
// Controls-table cells typed as no value their column takes, on the default model (INJ injects
// water, PROD produces oil, one period of 365 days; `period` 1 is a copy of the first period ending
// at day 730): the message validate gives, the deck line that carries the cell as typed, and whether
// the simulator's reader must stop at that line (a cell that is not a number).
#include <string>
#include <vector>

#include "designer/builder_model.hpp"

namespace typed_controls {

struct Case {
    const char* name;
    std::size_t period, well;
    std::vector<std::string> cells;  // Target, BHP limit, T inj, Quality, Polymer, Surfactant, Alkali
    std::string message, deckLine;
    bool refused;
};

inline const std::vector<Case>& cases() {
    static const std::vector<Case> list{
        {"target x",
         0,
         1,
         {"x", "50", "", "", "", "", ""},
         "well PROD, period 1, Target: 'x' is not a number",
         "*OPERATE *MAX *STO x",
         true},
        {"target with a unit",
         0,
         0,
         {"100 m3", "300", "", "", "", "", ""},
         "well INJ, period 1, Target: '100 m3' is not a number",
         "*OPERATE *MAX *STW ?",
         true},
        {"target nan",
         0,
         1,
         {"nan", "50", "", "", "", "", ""},
         "well PROD, period 1, Target: 'nan' is not a number",
         "*OPERATE *MAX *STO nan",
         true},
        {"negative target",
         0,
         1,
         {"-100", "50", "", "", "", "", ""},
         "well PROD, period 1, Target: '-100' is negative",
         "*OPERATE *MAX *STO -100",
         false},
        {"BHP limit as text",
         0,
         1,
         {"100", "fifty", "", "", "", "", ""},
         "well PROD, period 1, BHP limit: 'fifty' is not a number",
         "*OPERATE *MIN *BHP fifty",
         true},
        {"negative BHP limit",
         0,
         1,
         {"100", "-1", "", "", "", "", ""},
         "well PROD, period 1, BHP limit: '-1' is negative",
         "*OPERATE *MIN *BHP -1",
         false},
        {"T inj as text",
         0,
         0,
         {"100", "300", "hot", "", "", "", ""},
         "well INJ, period 1, T inj: 'hot' is not a number",
         "*TINJW hot",
         true},
        {"quality above one",
         0,
         0,
         {"100", "300", "", "1.5", "", "", ""},
         "well INJ, period 1, Quality: '1.5' is not a fraction from 0 to 1",
         "*QUAL 1.5",
         false},
        {"polymer as text",
         0,
         0,
         {"100", "300", "", "", "0,5", "", ""},
         "well INJ, period 1, Polymer: '0,5' is not a number",
         "*WPOLYMER 'INJ' 0,5",
         true},
        {"later target",
         1,
         0,
         {"1e", "300", "", "", "", "", ""},
         "well INJ, period 2, Target: '1e' is not a number",
         "*ALTER 'INJ' 1e",
         true},
        {"later BHP limit",
         1,
         1,
         {"100", "y", "", "", "", "", ""},
         "well PROD, period 2, BHP limit: 'y' is not a number",
         "*OPERATE *MIN *BHP y",
         true},
        {"later alkali",
         1,
         0,
         {"100", "300", "", "", "", "", "-"},
         "well INJ, period 2, Alkali: '-' is not a number",
         "*WALKALIN 'INJ' -",
         true},
    };
    return list;
}

// The default model with a second period and the case's cells (when it has some) typed into its
// control.
inline studio::BuilderModel model(const Case& c) {
    studio::BuilderModel m;
    m.schedule.periods.push_back(m.schedule.periods[0]);
    m.schedule.periods[1].tEnd = 730;
    if (!c.cells.empty()) studio::storeControlCells(m.schedule.periods[c.period].ctl[c.well], c.cells);
    return m;
}

}  // namespace typed_controls
