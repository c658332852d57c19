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

// The message of any standard exception that an action raises, or "" when it raises none.
template <class F>
std::string messageOf(F&& f) {
    try {
        f();
    } catch (const std::exception& e) {
        return e.what();
    }
    return "";
}

}  // namespace zan::testing
