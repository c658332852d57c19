#pragma once
// The deck error: a runtime error whose message is the user-facing, located text.
#include <stdexcept>
#include <string>

namespace zan {

class DeckError : public std::runtime_error {
public:
    explicit DeckError(const std::string& message) : std::runtime_error(message) {}
};

}  // namespace zan
