// The schedule import's NEXTSTEP: the length of the first time step of the next report step, for
// that step only or (item 2 YES) for every report step after it until another NEXTSTEP. Read at an
// action's firing, it starts the report step after the firing's, whose run has begun.
#include <cmath>
#include <string>

#include "core/number_text.hpp"
#include "geo/deck_input.hpp"
#include "geo/ecl_keywords.hpp"
#include "geo/schedule_model.hpp"

namespace zan::geo {

void ScheduleImporter::readNextstep(const std::string& keyword) {
    static const EclKeywordRow& row = *findEclKeyword("NEXTSTEP", kEclSchedule);
    Record items;
    readRecord(keyword, items);
    const double length = rowNumber(items, row, 1);
    if (!(length > 0.0) || !std::isfinite(length))
        fail("NEXTSTEP: item 1 (length of the next time step) must be given and above 0");
    const std::string every = upper(rowText(items, row, 2));
    if (every != "YES" && every != "NO")
        fail("NEXTSTEP: item 2 (apply to every report step) expects YES or NO, found " +
             quotedExcerpt(every));
    nextStepHint = length * units.time;
    nextStepEvery = every == "YES";
    nextStepFromFiring = applyingFiring;
}

}  // namespace zan::geo
