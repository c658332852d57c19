#pragma once
// The team's first touch of fresh large storage lives in core, for the grid and output too.
#include "core/team_pages.hpp"
