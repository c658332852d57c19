#include "post/ecl_file.hpp"

#include <filesystem>
#include <iostream>
#include <system_error>

#include "geo/ecl_binary.hpp"

namespace post::ecl {

namespace {

zan::geo::EclKeyword indexEntry(const Keyword& k) {
    return {k.name, k.type, k.count, k.offset};
}

}  // namespace

int elementSize(const std::string& type) {
    return zan::geo::eclElementSize(type);
}

EclFile::EclFile(std::string path_) : path(std::move(path_)) {
    scan();
}

std::unique_ptr<EclFile> EclFile::open(const std::string& path) {
    return std::make_unique<EclFile>(path);
}

int EclFile::scan() {
    std::vector<zan::geo::EclKeyword> found;
    scanned = zan::geo::scanEclKeywords(path, scanned, found);
    for (zan::geo::EclKeyword& k : found)
        keywords.push_back({std::move(k.name), std::move(k.type), k.count, k.dataOffset});
    // Bytes past the last whole keyword: a file cut short, or one a run is still writing. Said once.
    std::error_code ec;
    const auto size = std::filesystem::file_size(path, ec);
    if (!ec && static_cast<std::int64_t>(size) > scanned && !notedCut) {
        notedCut = true;
        std::cerr << "warning: " << path << ": " << static_cast<std::int64_t>(size) - scanned
                  << " bytes after the last whole keyword"
                  << (keywords.empty() ? "" : " " + keywords.back().name)
                  << " are not read (the file is cut short or still being written)\n";
    }
    return static_cast<int>(keywords.size());
}

int EclFile::find(const std::string& name, int n) const {
    for (std::size_t i = 0; i < keywords.size(); ++i)
        if (keywords[i].name == name && n-- == 0) return static_cast<int>(i);
    return -1;
}

std::vector<double> EclFile::readDoubles(const Keyword& k) const {
    return zan::geo::readEclDoubles(path, indexEntry(k));
}

std::vector<int> EclFile::readInts(const Keyword& k) const {
    const std::vector<double> values = readDoubles(k);
    std::vector<int> out(values.size());
    for (std::size_t i = 0; i < values.size(); ++i) out[i] = zan::geo::eclTruncatedInt(values[i]);
    return out;
}

std::vector<std::string> EclFile::readStrings(const Keyword& k) const {
    return zan::geo::readEclStrings(path, indexEntry(k));
}

}  // namespace post::ecl
