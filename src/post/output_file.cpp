/*
 * Writes text through a temporary replacement file that takes over the target's name only after
 * everything has been written, and turns failures into exceptions that name the target. The
 * constructor opens it, write() and print() append, and close() has to come before rename(). The
 * free functions refuse an output that would replace an input and create missing folders.
 */
#include "post/output_file.hpp"

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <stdexcept>
#include <system_error>

#include "core/output_paths.hpp"

namespace post {

OutputFile::OutputFile(const std::string& path) : file_(path) {
    if (!file_.isOpen()) fail(file_.error());
}

void OutputFile::fail(int err) const {
    // An err of 0 carries no reason, so EIO stands in and the message still names an error.
    throw std::runtime_error("cannot write " + file_.target() + ": " + std::strerror(err != 0 ? err : EIO));
}

void OutputFile::write(std::string_view text) {
    if (!file_.write(text.data(), text.size())) fail(errno);
}

void OutputFile::print(const char* format, ...) {
    std::FILE* f = file_.stream();
    if (!f) fail(file_.error());
    std::va_list args;
    va_start(args, format);
    const int n = std::vfprintf(f, format, args);
    // Saved before va_end and any later call can change errno.
    const int err = errno;
    va_end(args);
    if (n < 0) fail(err);
}

void OutputFile::close() {
    // Read before finish(), so it reflects the caller's writes; finish() then runs even if the
    // stream has failed.
    const bool streamed = static_cast<bool>(file_.ostream());
    if (!file_.finish(false) || !streamed) fail(file_.error());
}

void OutputFile::rename() {
    if (const int err = file_.replaceTarget(); err != 0) fail(err);
}

void writeOutputFile(const std::string& path, std::string_view text) {
    OutputFile file(path);
    file.write(text);
    file.commit();
}

void refuseOutputOverInputs(const std::string& output, const std::vector<std::string>& inputs) {
    if (const auto input = zan::inputReplacedBy(output, inputs))
        throw OutputOverInput(zan::outputOverInputMessage(output, *input));
}

void makeOutputFolder(const std::string& path) {
    const std::filesystem::path folder = std::filesystem::path(path).parent_path();
    std::error_code ec;
    // A bare file name has an empty parent path and needs no folder.
    if (folder.empty() || std::filesystem::is_directory(folder, ec)) return;
    std::filesystem::create_directories(folder, ec);
    if (ec)
        throw std::runtime_error("cannot write " + path + ": cannot create the folder " + folder.string() +
                                 ": " + ec.message());
}

}  // namespace post
