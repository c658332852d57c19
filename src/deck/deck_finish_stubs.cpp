#include "core/deck_error.hpp"
#include "deck/reader.hpp"

namespace zan::deckread {

void Reader::finishKvThermal(const std::string& deckPath) {
    throw DeckError(deckPath + ": *MODEL *KVTHERMAL is not supported yet");
}

void Reader::buildStarsMechanisms(const std::string& deckPath) {
    throw DeckError(deckPath + ": *MODEL *STARSCHEM is not supported yet");
}

}  // namespace zan::deckread
