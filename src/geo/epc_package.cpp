// EPC packages: the zip container through libzip, opened from memory with its consistency checks,
// entry sizes capped by the file before anything is allocated, and the object index by UUID.
#include "geo/epc_package.hpp"

#include <zip.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <vector>

namespace zan::geo {

namespace {

// Deflate cannot expand a byte into more than 1032 bytes; a larger declared size is damage.
constexpr std::uint64_t kMaxDeflateRatio = 1032;
// The parts read from a package are XML objects and relationships (bulk arrays live in HDF5
// files), so a part larger than this is refused before it is inflated: a small zip file can
// otherwise expand into gigabytes.
constexpr std::uint64_t kMaxPartBytes = std::uint64_t(64) << 20;
// Bytes inflated per call; the result grows with what the stream really yields.
constexpr std::size_t kInflateChunk = std::size_t(1) << 16;

// The end of the end-of-central-directory record and its comment, searched from the end of the
// file over at most a 65535-byte comment; 0 when there is none. Bytes after it are not part of the
// archive.
std::size_t archiveEnd(const std::string& data) {
    const std::size_t last = data.size() - 22;
    const std::size_t first = last > 65535 ? last - 65535 : 0;
    for (std::size_t pos = last + 1; pos-- > first;)
        if (data.compare(pos, 4, "PK\x05\x06", 4) == 0) {
            const std::size_t comment = static_cast<unsigned char>(data[pos + 20]) |
                                        std::size_t(static_cast<unsigned char>(data[pos + 21])) << 8;
            return std::min(data.size(), pos + 22 + comment);
        }
    return 0;
}

std::size_t le16(const std::string& d, std::size_t at) {
    return static_cast<unsigned char>(d[at]) | std::size_t(static_cast<unsigned char>(d[at + 1])) << 8;
}
std::size_t le32(const std::string& d, std::size_t at) {
    return le16(d, at) | le16(d, at + 2) << 16;
}

// The first entry of the central directory whose local header is missing or carries another
// name; "" when every local header matches.
std::string firstBadLocalHeader(const std::string& data, std::size_t end) {
    const std::size_t eocd = data.rfind(std::string("PK\x05\x06", 4), end - 22);
    std::size_t at = le32(data, eocd + 16);
    for (std::size_t n = le16(data, eocd + 10); n > 0 && at + 46 <= eocd; --n) {
        const std::size_t nameLength = le16(data, at + 28), local = le32(data, at + 42);
        const std::string name = data.substr(at + 46, std::min(nameLength, eocd - std::min(eocd, at + 46)));
        if (local + 30 > eocd || data.compare(local, 4, "PK\x03\x04", 4) != 0 ||
            le16(data, local + 26) != nameLength || data.compare(local + 30, nameLength, name) != 0)
            return name;
        at += 46 + nameLength + le16(data, at + 30) + le16(data, at + 32);
    }
    return "";
}

zip_t* openArchive(const std::string& data, std::size_t size, int flags, int& code) {
    zip_error_t error;
    zip_error_init(&error);
    zip_t* archive = nullptr;
    zip_source_t* source = zip_source_buffer_create(data.data(), size, 0, &error);
    if (source != nullptr) archive = zip_open_from_source(source, flags, &error);
    code = zip_error_code_zip(&error);
    zip_error_fini(&error);
    if (archive == nullptr && source != nullptr) zip_source_free(source);
    if (archive == nullptr && code == ZIP_ER_MEMORY) throw std::bad_alloc();
    return archive;
}

int errorCode(zip_file_t* f) {
    return zip_error_code_zip(zip_file_get_error(f));
}

}  // namespace

ZipArchive::ZipArchive(std::string p) : path(std::move(p)) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw std::runtime_error("cannot open " + path);
    data.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    if (in.bad()) throw std::runtime_error("cannot read " + path);
    const std::size_t end = data.size() < 22 ? 0 : archiveEnd(data);
    if (end == 0) throw std::runtime_error(path + " is not a zip (EPC) file");
    int code = ZIP_ER_OK;
    archive_.reset(openArchive(data, end, ZIP_RDONLY | ZIP_CHECKCONS, code));
    if (archive_ == nullptr) {
        // The directory may be sound and an entry's local header or size at fault: name the entry.
        archive_.reset(openArchive(data, end, ZIP_RDONLY, code));
        if (archive_ == nullptr) throw std::runtime_error(path + ": corrupt zip central directory");
        readDirectory();
        const std::string bad = firstBadLocalHeader(data, end);
        if (!bad.empty()) throw std::runtime_error(path + ": corrupt local header of " + bad);
        for (const auto& entry : entries) (void)read(entry.first);
        throw std::runtime_error(path + ": corrupt zip central directory");
    }
    readDirectory();
}

void ZipArchive::readDirectory() {
    const zip_int64_t count = zip_get_num_entries(archive_.get(), 0);
    for (zip_int64_t i = 0; i < count; ++i) {
        zip_stat_t st;
        zip_stat_init(&st);
        const char* name = zip_get_name(archive_.get(), static_cast<zip_uint64_t>(i), ZIP_FL_ENC_RAW);
        if (name == nullptr ||
            zip_stat_index(archive_.get(), static_cast<zip_uint64_t>(i), ZIP_FL_ENC_RAW, &st) != 0)
            throw std::runtime_error(path + ": corrupt zip central directory");
        ZipEntry e;
        e.method = st.comp_method;
        e.compressedSize = st.comp_size;
        e.uncompressedSize = st.size;
        e.index = static_cast<std::uint64_t>(i);
        entries[name] = e;
    }
}

void ZipArchive::Discard::operator()(zip_t* archive) const {
    zip_discard(archive);
}

void ZipArchive::checkSizes(const std::string& name, const ZipEntry& e) const {
    if (e.compressedSize > data.size() || (e.method == ZIP_CM_STORE && e.uncompressedSize > data.size())) {
        throw std::runtime_error(path + ": part " + name + " runs past the end of the file");
    }
    if (e.method == ZIP_CM_DEFLATE && e.uncompressedSize > kMaxDeflateRatio * e.compressedSize + 64)
        throw std::runtime_error(path + ": part " + name + " declares " + std::to_string(e.uncompressedSize) +
                                 " bytes, more than its " + std::to_string(e.compressedSize) +
                                 " compressed bytes can hold");
    if (e.uncompressedSize > kMaxPartBytes)
        throw std::runtime_error(path + ": part " + name + " declares " + std::to_string(e.uncompressedSize) +
                                 " bytes uncompressed, more than the " + std::to_string(kMaxPartBytes) +
                                 " bytes a package part may hold");
}

std::string ZipArchive::read(const std::string& name) const {
    const auto it = entries.find(name);
    if (it == entries.end()) throw std::runtime_error(path + ": part " + name + " not found");
    const ZipEntry& e = it->second;
    if (e.method != ZIP_CM_STORE && e.method != ZIP_CM_DEFLATE)
        throw std::runtime_error(path + ": unsupported zip compression method " + std::to_string(e.method));
    checkSizes(name, e);
    const std::string pastEnd = path + ": part " + name + " runs past the end of the file";
    const std::string noInflate = path + ": cannot inflate " + name;
    zip_file_t* f = zip_fopen_index(archive_.get(), e.index, 0);
    if (f == nullptr) {
        const int code = zip_error_code_zip(zip_get_error(archive_.get()));
        zip_error_clear(archive_.get());
        if (code == ZIP_ER_MEMORY) throw std::bad_alloc();
        if (code == ZIP_ER_EOF || code == ZIP_ER_READ || code == ZIP_ER_SEEK)
            throw std::runtime_error(pastEnd);
        if (code == ZIP_ER_NOPASSWD || code == ZIP_ER_ENCRNOTSUPP || code == ZIP_ER_WRONGPASSWD)
            throw std::runtime_error(path + ": part " + name + " is encrypted (not supported)");
        throw std::runtime_error(path + ": corrupt local header of " + name);
    }
    // Read in chunks up to one byte more than declared, so that a longer stream shows and memory
    // follows what the stream yields; reading on to the end makes libzip compare the CRC-32.
    const std::size_t declared = static_cast<std::size_t>(e.uncompressedSize);
    std::string out;
    std::vector<char> chunk(kInflateChunk);
    std::size_t got = 0;
    int code = ZIP_ER_OK;
    while (got <= declared) {
        const std::size_t want = std::min(chunk.size(), declared + 1 - got);
        const zip_int64_t n = zip_fread(f, chunk.data(), want);
        if (n < 0) {
            code = errorCode(f);
            break;
        }
        if (n == 0) break;
        const std::size_t taken = std::min(static_cast<std::size_t>(n), declared - std::min(declared, got));
        out.append(chunk.data(), taken);
        got += static_cast<std::size_t>(n);
    }
    zip_fclose(f);
    if (code == ZIP_ER_MEMORY) throw std::bad_alloc();
    if (code == ZIP_ER_CRC) throw std::runtime_error(path + ": CRC-32 mismatch in " + name);
    if (code == ZIP_ER_OK && got > declared) {
        if (e.method == ZIP_CM_STORE) throw std::runtime_error(pastEnd);
        throw std::runtime_error(noInflate + " (the stream holds more than its declared " +
                                 std::to_string(declared) + " bytes)");
    }
    if (code != ZIP_ER_OK || got != e.uncompressedSize) {
        if (e.method == ZIP_CM_STORE) throw std::runtime_error(pastEnd);
        throw std::runtime_error(noInflate + " (" + std::to_string(got) + " of " +
                                 std::to_string(e.uncompressedSize) + " bytes)");
    }
    return out;
}

EpcPackage::EpcPackage(const std::string& p) : path(p), zip(p) {
    for (const auto& [name, entry] : zip.entries) {
        (void)entry;
        if (name.find('/') != std::string::npos || name.size() < 4) continue;
        if (name.compare(name.size() - 4, 4, ".xml") != 0 || name.compare(0, 4, "obj_") != 0) continue;
        const std::size_t last = name.rfind('_');
        if (last <= 3) continue;
        EpcObject o{name, name.substr(4, last - 4), name.substr(last + 1, name.size() - 4 - last - 1)};
        objects[o.uuid] = o;
    }
}

pugi::xml_node EpcPackage::object(const std::string& uuid) {
    const auto cached = documents.find(uuid);
    if (cached != documents.end()) return cached->second->document_element();
    const auto it = objects.find(uuid);
    if (it == objects.end()) throw std::runtime_error(path + ": object " + uuid + " not found");
    const std::string bytes = zip.read(it->second.part);
    auto doc = std::make_unique<pugi::xml_document>();
    const pugi::xml_parse_result parsed = doc->load_buffer(bytes.data(), bytes.size());
    if (!parsed) {
        // The line of the fault and pugixml's reason, after the part.
        const auto at = bytes.begin() + std::min<std::ptrdiff_t>(parsed.offset, std::ptrdiff_t(bytes.size()));
        throw std::runtime_error(path + ": XML parse error in " + it->second.part + ":" +
                                 std::to_string(1 + std::count(bytes.begin(), at, '\n')) + " (" +
                                 parsed.description() + ")");
    }
    const pugi::xml_node root = doc->document_element();
    documents[uuid] = std::move(doc);
    return root;
}

}  // namespace zan::geo
