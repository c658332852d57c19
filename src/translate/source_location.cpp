#include "translate/source_location.hpp"

#include <filesystem>

namespace zan::deckimport {

std::string sourceFirstError(const std::string& source, const std::string& deckName,
                             const std::string& deckLabel, const std::string& message) {
    const std::string absolute = std::filesystem::absolute(std::filesystem::path(source)).string();
    const std::string inDeck = deckName + ":";
    const bool fromDeck = message.rfind(inDeck, 0) == 0;
    // The deck's location: its name and the line number after it, when there is one.
    std::size_t end = inDeck.size();
    while (fromDeck && end < message.size() && message[end] >= '0' && message[end] <= '9') ++end;
    const bool lined = fromDeck && end > inDeck.size() && message.compare(end, 2, ": ") == 0;
    const std::string line = lined ? message.substr(inDeck.size() - 1, end - inDeck.size() + 1) : "";
    const std::size_t at = message.find(": " + absolute + ":");
    if (at != std::string::npos) {
        const std::string importWhere = lined ? message.substr(end, at - end) : message.substr(0, at);
        return source + message.substr(at + 2 + absolute.size()) + " (" +
               (lined ? deckLabel + line + importWhere : importWhere) + ")";
    }
    std::string text = message;
    if (fromDeck) {
        const std::size_t from = lined ? end : deckName.size();
        text = message.compare(from, 2, ": ") == 0 ? message.substr(from + 2) : message.substr(from);
    }
    return source + ": " + text + " (" + deckLabel + line + ")";
}

}  // namespace zan::deckimport
