#include "deck/reader.hpp"

namespace zan::deckread {

// No keyword of this section is read yet.
void Reader::readNumericalKeyword(const std::string& /*name*/) { keywordNotRead = true; }

}  // namespace zan::deckread
