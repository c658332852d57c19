#include "wells/segment_setup.hpp"

#include <stdexcept>

#include "core/well_spec.hpp"
#include "wells/well.hpp"

namespace zan {

void pressureDropSwitches(const std::string& word, bool& friction, bool& acceleration) {
    friction = word.size() >= 2 && word[1] == 'F';
    acceleration = word.size() >= 3 && word[2] == 'A';
}

void setupSegments(Well& well, const WellSpec& spec) {
    if (!spec.segments.empty())
        throw std::runtime_error("well '" + well.name +
                                 "': multi-segment wells (WELSEGS) are not supported yet; "
                                 "remove the segment data to run it as a standard well");
    well.segments.clear();
    pressureDropSwitches(spec.pressureDropComponents, well.friction, well.acceleration);
}

void placeOnSegment(const Well& well, Perforation& perforation) {
    // Only standard wells reach the builder's connection loop (setupSegments refuses the others).
    perforation.seg = -1;
    perforation.perfDepth = 0.0;
}

}  // namespace zan
