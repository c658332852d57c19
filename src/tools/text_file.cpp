#include "tools/text_file.hpp"

#include <stdexcept>

namespace zan::tools {

void writeTextFile(const std::string& path, const std::string& text) {
    OutputFile file(path);
    file.stream().write(text.data(), static_cast<std::streamsize>(text.size()));
    file.close();
}

OutputFile::OutputFile(const std::string& path) : file_(path, ReplacementFile::Devices::WriteInPlace) {
    if (!file_.isOpen()) throw std::runtime_error("cannot write " + path);
}

void OutputFile::close() {
    if (!file_.isOpen()) return;
    const bool written = static_cast<bool>(file_.ostream());
    if (!file_.finish(false) || !written || file_.replaceTarget() != 0)
        throw std::runtime_error("cannot write " + file_.target());
}

}  // namespace zan::tools
