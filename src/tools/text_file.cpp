#include "tools/text_file.hpp"

#include <filesystem>
#include <stdexcept>
#include <system_error>

#include "core/platform.hpp"

namespace zan::tools {

void makeOutputFolder(const std::string& path) {
    namespace fs = std::filesystem;
    const fs::path folder = fs::path(path).parent_path();
    std::error_code ec;
    if (folder.empty() || fs::is_directory(folder, ec)) return;
    fs::create_directories(folder, ec);
    if (ec)
        throw std::runtime_error("cannot write " + path + ": cannot create the folder " +
                                 platform::pathToUtf8(folder) + " (" + ec.message() + ")");
}

namespace {

const std::string& inMadeFolder(const std::string& path) {
    makeOutputFolder(path);
    return path;
}

}  // namespace

void writeTextFile(const std::string& path, const std::string& text) {
    OutputFile file(path);
    file.stream().write(text.data(), static_cast<std::streamsize>(text.size()));
    file.close();
}

OutputFile::OutputFile(const std::string& path)
    : file_(inMadeFolder(path), ReplacementFile::Devices::WriteInPlace) {
    if (!file_.isOpen()) throw std::runtime_error("cannot write " + path);
}

void OutputFile::close() {
    if (!file_.isOpen()) return;
    const bool written = static_cast<bool>(file_.ostream());
    if (!file_.finish(false) || !written || file_.replaceTarget() != 0)
        throw std::runtime_error("cannot write " + file_.target());
}

}  // namespace zan::tools
