#include "core/output_paths.hpp"

#include <sys/stat.h>

#include <filesystem>
#include <system_error>

namespace zan {

bool sameExistingFile(const std::string& a, const std::string& b) {
    struct stat sa {};
    struct stat sb {};
    if (a.empty() || b.empty() || ::stat(a.c_str(), &sa) != 0 || ::stat(b.c_str(), &sb) != 0) return false;
    return sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

namespace {

std::string normalisedPath(const std::string& path) {
    std::error_code ec;
    std::filesystem::path p = std::filesystem::weakly_canonical(path, ec);
    if (ec) p = std::filesystem::absolute(path, ec).lexically_normal();
    return p.string();
}

}  // namespace

std::optional<std::string> inputReplacedBy(const std::string& output,
                                           const std::vector<std::string>& inputs) {
    if (output.empty()) return std::nullopt;
    const std::string outputPath = normalisedPath(output);
    for (const std::string& input : inputs) {
        if (input.empty()) continue;
        if (sameExistingFile(output, input) || normalisedPath(input) == outputPath) return input;
    }
    return std::nullopt;
}

std::string outputOverInputMessage(const std::string& output, const std::string& input) {
    return output + ": is an input of this command (" + input + "); choose another output";
}

}  // namespace zan
