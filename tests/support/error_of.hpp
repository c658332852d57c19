#pragma once
// The message of the runtime error that an action raises, for tables of failure cases.
#include <functional>
#include <stdexcept>
#include <string>

namespace zan::testing {

inline std::string errorOf(const std::function<void()>& f) {
    try {
        f();
    } catch (const std::runtime_error& e) {
        return e.what();
    }
    return "(no error)";
}

}  // namespace zan::testing
