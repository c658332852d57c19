#pragma once
// The cell model's records take their fresh storage on the team as the solvers' arrays do.
#include "core/team_pages.hpp"
