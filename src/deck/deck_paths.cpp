// File names written in a deck, resolved with the platform's own path rules.
#include "deck/deck_paths.hpp"

#include <filesystem>
#include <string>
#include <system_error>

#include "deck/reader.hpp"

namespace zan::deckread {

namespace fs = std::filesystem;

namespace {

fs::path fromUtf8(const std::string& text) {
    std::string name = text;
#ifndef _WIN32
    // Decks written on Windows separate folders with backslashes; elsewhere a backslash would
    // otherwise be part of a file name.
    for (char& c : name)
        if (c == '\\') c = '/';
#endif
    return fs::path(std::u8string(name.begin(), name.end()));
}

std::string toUtf8(const fs::path& path) {
    const std::u8string text = path.u8string();
    return std::string(text.begin(), text.end());
}

bool hasEntry(const fs::path& path) {
    std::error_code ec;
    return fs::exists(fs::symlink_status(path, ec));
}

}  // namespace

std::string resolvePath(const Reader& reader, const Token& token) {
    const fs::path name = fromUtf8(token.raw);
    // An absolute name by this platform's rules: a root directory on POSIX, a drive or share with
    // a root directory on Windows.
    if (name.is_absolute()) return toUtf8(name);

    const fs::path candidates[3] = {
        fromUtf8(token.file).parent_path() / name,
        fromUtf8(reader.caseSpec.deckPath).parent_path() / name,
        name,
    };
    for (const fs::path& candidate : candidates)
        if (hasEntry(candidate)) return toUtf8(candidate);
    return toUtf8(candidates[0]);
}

}  // namespace zan::deckread
