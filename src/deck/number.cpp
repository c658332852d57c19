#include "deck/number.hpp"

#include "core/number_text.hpp"
#include "core/platform.hpp"

namespace zan::deckread {

bool parseDouble(const char* text, std::size_t length, double& value) {
    if (text == nullptr || length == 0) return false;
    const char first = text[0];
    // A comma or a slash lies between '+' and '9' in ASCII but never starts a number.
    const bool canStart = first == '+' || first == '-' || first == '.' || (first >= '0' && first <= '9');
    if (!canStart) return false;
    // Classic-locale conversion: "0,25" stays text whatever the user's locale says.
    const std::size_t used = platform::parseDoubleClassic(std::string_view(text, length), value);
    return used == length;
}

bool isNumericText(std::string_view text) {
    double ignored = 0.0;
    return parseDouble(text.data(), text.size(), ignored);
}

std::string notFiniteMessage(std::string_view raw) {
    return "expected a finite number, found " + quotedExcerpt(raw);
}

}  // namespace zan::deckread
