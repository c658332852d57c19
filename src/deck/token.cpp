#include "deck/token.hpp"

namespace zan::deckread {}  // namespace zan::deckread
