#pragma once
// Multi-segment set-up of a run-time well: the pressure-drop switches of every well and the segment
// placement of a standard well's connections. Wells whose definition carries segments are refused
// until the segment equations are part of the cell model.
#include <string>

namespace zan {

struct Perforation;
struct Well;
struct WellSpec;

// Sets `friction` and `acceleration` from the definition's pressure-drop word and builds the segment
// list. Throws a runtime error naming the well when the definition has segments.
void setupSegments(Well& well, const WellSpec& spec);

// Pressure-drop switches of a word such as "HFA": friction when the second character is 'F',
// acceleration when the third is 'A'.
void pressureDropSwitches(const std::string& word, bool& friction, bool& acceleration);

// Places one connection of `well` on its segment: a standard well gives seg -1 and perfDepth 0.
void placeOnSegment(const Well& well, Perforation& perforation);

}  // namespace zan
