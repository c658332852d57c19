#include "core/printf_text.hpp"

#include <algorithm>
#include <cstdio>

namespace zan {

std::string vprintfText(const char* format, std::va_list args) {
    std::va_list copy;
    va_copy(copy, args);
    const int length = std::vsnprintf(nullptr, 0, format, copy);
    va_end(copy);
    if (length <= 0) return {};
    std::string out(static_cast<std::size_t>(length) + 1, '\0');
    std::vsnprintf(out.data(), out.size(), format, args);
    out.resize(static_cast<std::size_t>(length));
    return out;
}

std::string printfText(const char* format, ...) {
    std::va_list args;
    va_start(args, format);
    std::string out = vprintfText(format, args);
    va_end(args);
    return out;
}

}  // namespace zan
