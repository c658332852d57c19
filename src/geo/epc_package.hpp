#pragma once
// A RESQML EPC package: a zip file held in memory (read through libzip), its data objects indexed by
// UUID, and the caches of parsed XML parts and resolved HDF5 files that the array readers fill.
#include <cstdint>
#include <map>
#include <memory>
#include <string>

#include <pugixml.hpp>

struct zip;

namespace zan::geo {

// One entry of the zip central directory.
struct ZipEntry {
    std::int32_t method = 0;  // 0 stored, 8 deflate
    std::uint64_t compressedSize = 0;
    std::uint64_t uncompressedSize = 0;
    std::uint64_t index = 0;  // libzip's index of the entry
};

// A read-only zip archive: every byte of the file in `data`, entries by their stored name.
class ZipArchive {
  public:
    explicit ZipArchive(std::string path);
    ZipArchive(const ZipArchive&) = delete;
    ZipArchive& operator=(const ZipArchive&) = delete;

    // The uncompressed bytes of the named entry; fails on a missing, damaged or oversized entry.
    std::string read(const std::string& name) const;

    std::string path;
    std::string data;
    std::map<std::string, ZipEntry> entries;

  private:
    struct Discard {
        void operator()(struct zip* archive) const;
    };
    void readDirectory();
    void checkSizes(const std::string& name, const ZipEntry& entry) const;
    std::unique_ptr<struct zip, Discard> archive_;
};

// One data object of a package, named obj_<type>_<uuid>.xml at the top level.
struct EpcObject {
    std::string part;
    std::string type;
    std::string uuid;
};

class EpcPackage {
  public:
    explicit EpcPackage(const std::string& path);
    EpcPackage(const EpcPackage&) = delete;
    EpcPackage& operator=(const EpcPackage&) = delete;

    // The document element of the object's part, parsed on first use and kept with the package.
    pugi::xml_node object(const std::string& uuid);

    std::string path;
    ZipArchive zip;
    std::map<std::string, EpcObject> objects;                              // by UUID
    std::map<std::string, std::unique_ptr<pugi::xml_document>> documents;  // by UUID
    std::map<std::string, std::string> hdf5Files;                          // HDF proxy UUID -> file
};

}  // namespace zan::geo
