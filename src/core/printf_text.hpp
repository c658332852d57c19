#pragma once
// printf-style formatting into a string of whatever length the text needs.
#include <cstdarg>
#include <string>

namespace zan {

std::string printfText(const char* format, ...) __attribute__((format(printf, 1, 2)));
std::string vprintfText(const char* format, std::va_list args);

}  // namespace zan
