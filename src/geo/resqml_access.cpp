// RESQML element access and arrays: inline constant and lattice arrays, HDF5 datasets through the
// HDF5 C API (automatic error printing off for the call, restored after), and the HDF5 file of a
// proxy found from its relationship part or next to the package.
#include "geo/resqml_access.hpp"

#include <hdf5.h>

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <stdexcept>
#include <string_view>
#include <system_error>

#include "geo/deck_input.hpp"

namespace zan::geo {

namespace {

namespace fs = std::filesystem;

std::string_view localName(const char* name) {
    const char* colon = std::strchr(name, ':');
    return colon == nullptr ? std::string_view(name) : std::string_view(colon + 1);
}

bool pathExists(const fs::path& p) {
    std::error_code ec;
    const fs::file_status st = fs::status(p, ec);
    return fs::status_known(st) && st.type() != fs::file_type::not_found;
}

// Switches HDF5's automatic error printing off while it lives and restores the caller's handler.
class QuietHdf5 {
  public:
    QuietHdf5() {
        H5Eget_auto2(H5E_DEFAULT, &func_, &data_);
        H5Eset_auto2(H5E_DEFAULT, nullptr, nullptr);
    }
    ~QuietHdf5() { H5Eset_auto2(H5E_DEFAULT, func_, data_); }
    QuietHdf5(const QuietHdf5&) = delete;
    QuietHdf5& operator=(const QuietHdf5&) = delete;

  private:
    H5E_auto2_t func_ = nullptr;
    void* data_ = nullptr;
};

// An HDF5 identifier closed by its own close function.
class Hdf5Id {
  public:
    Hdf5Id(hid_t id, herr_t (*closer)(hid_t)) : id_(id), closer_(closer) {}
    ~Hdf5Id() {
        if (id_ >= 0) closer_(id_);
    }
    Hdf5Id(const Hdf5Id&) = delete;
    Hdf5Id& operator=(const Hdf5Id&) = delete;
    hid_t get() const { return id_; }
    bool valid() const { return id_ >= 0; }

  private:
    hid_t id_;
    herr_t (*closer_)(hid_t);
};

// Little-endian unsigned value of `size` bytes at `at` (HDF5 addresses); false when out of the text.
bool littleEndian(const std::string& bytes, std::size_t at, std::size_t size, std::uint64_t& value) {
    if (size == 0 || size > 8 || at > bytes.size() || bytes.size() - at < size) return false;
    value = 0;
    for (std::size_t b = size; b-- > 0;) value = (value << 8) | static_cast<unsigned char>(bytes[at + b]);
    return true;
}

// The innermost description of the HDF5 error stack (the cause, not the "unable to open" of the call).
std::string hdf5StackCause() {
    std::string cause;
    H5Ewalk2(
        H5E_DEFAULT, H5E_WALK_UPWARD,
        [](unsigned n, const H5E_error2_t* e, void* data) -> herr_t {
            if (n == 0 && e != nullptr && e->desc != nullptr) *static_cast<std::string*>(data) = e->desc;
            return 0;
        },
        &cause);
    return cause;
}

// Why a file is no readable HDF5 file: not there or no regular file, empty, without the HDF5
// signature, or shorter than its superblock's end-of-file address (cut short); else the HDF5
// library's own cause, or empty.
std::string hdf5FileProblem(const std::string& file) {
    const fs::path path(file);
    if (const std::string why = unreadableReason(path); !why.empty()) return why;
    std::ifstream in(path, std::ios::binary);
    if (!in) return "it cannot be read";
    std::error_code ec;
    const std::uintmax_t size = fs::file_size(path, ec);
    if (ec) return "it cannot be read";
    if (size == 0) return "the file is empty";
    // The signature stands at 0 or at 512 times a power of two (after a user block).
    constexpr std::string_view kSignature("\x89HDF\r\n\x1a\n", 8);
    for (std::uint64_t at = 0; at + 8 <= size; at = at == 0 ? 512 : at * 2) {
        std::string head(96, '\0');
        in.clear();
        in.seekg(static_cast<std::streamoff>(at));
        in.read(head.data(), static_cast<std::streamsize>(head.size()));
        head.resize(static_cast<std::size_t>(in.gcount()));
        if (head.compare(0, kSignature.size(), kSignature) != 0) continue;
        std::uint64_t base = 0, eof = 0;
        const int version = head.size() > 8 ? static_cast<unsigned char>(head[8]) : -1;
        const std::size_t offsets = version >= 2 && head.size() > 9    ? static_cast<unsigned char>(head[9])
                                    : version >= 0 && head.size() > 13 ? static_cast<unsigned char>(head[13])
                                                                       : 0;
        const std::size_t baseAt = version >= 2 ? 12 : version == 1 ? 28 : 24;
        if (version < 0 || version > 3 || !littleEndian(head, baseAt, offsets, base) ||
            !littleEndian(head, baseAt + 2 * offsets, offsets, eof))
            return "its HDF5 superblock is cut short or damaged";
        if (eof != ~std::uint64_t{0} >> (64 - 8 * offsets) && base + eof > size)
            return "truncated: " + std::to_string(size) + " bytes, its HDF5 superblock says " +
                   std::to_string(base + eof);
        const std::string cause = hdf5StackCause();
        return cause.empty() ? std::string() : "HDF5: " + cause;
    }
    return "not an HDF5 file (no HDF5 signature)";
}

// Checks a count read from a file against what the caller can use, before it is allocated.
void checkCount(const EpcPackage& package, long long count, std::size_t expected, std::size_t limit,
                const std::string& label) {
    const std::string prefix = package.path + ": " + label + ": " + std::to_string(count) + " values, ";
    if (expected != 0 && (count < 0 || static_cast<unsigned long long>(count) != expected))
        throw std::runtime_error(prefix + std::to_string(expected) + " expected");
    if (count < 0) throw std::runtime_error(prefix + "a count cannot be negative");
    if (expected == 0 && static_cast<unsigned long long>(count) > limit)
        throw std::runtime_error(prefix + "at most " + std::to_string(limit) + " expected");
}

std::string relationshipTarget(EpcPackage& package, const std::string& proxy) {
    const auto object = package.objects.find(proxy);
    if (object == package.objects.end()) return "";
    const std::string rels = "_rels/" + object->second.part + ".rels";
    if (package.zip.entries.count(rels) == 0) return "";
    const std::string bytes = package.zip.read(rels);
    pugi::xml_document doc;
    doc.load_buffer(bytes.data(), bytes.size());
    for (pugi::xml_node r = doc.document_element().first_child(); r; r = r.next_sibling()) {
        if (r.type() != pugi::node_element) continue;
        if (std::string(r.attribute("TargetMode").value()) == "External" ||
            std::string(r.attribute("Id").value()) == "Hdf5File")
            return r.attribute("Target").value();
    }
    return "";
}

std::string hdf5FileOf(EpcPackage& package, const std::string& proxy) {
    const auto known = package.hdf5Files.find(proxy);
    if (known != package.hdf5Files.end()) return known->second;
    std::string target = relationshipTarget(package, proxy);
    const fs::path folder = fs::path(package.path).parent_path();
    fs::path candidate;
    bool found = false;
    if (!target.empty()) {
        if (target.size() >= 5 && target.compare(0, 5, "file:") == 0) target.erase(0, 5);
        const fs::path t(target);
        candidate = t.is_absolute() ? t : folder / t;
        found = pathExists(candidate);
        if (!found) {
            candidate = folder / t.filename();
            found = pathExists(candidate);
        }
    }
    if (!found) candidate = folder / (fs::path(package.path).stem().string() + ".h5");
    if (!pathExists(candidate))
        throw std::runtime_error(package.path + ": HDF5 file of proxy " + proxy + " not found (" +
                                 candidate.string() + ")");
    return package.hdf5Files[proxy] = candidate.string();
}

std::vector<double> readHdf5(EpcPackage& package, pugi::xml_node element, std::size_t expected,
                             const std::string& label, std::size_t limit) {
    pugi::xml_node ref = child(element, "Values");
    if (!ref) ref = child(element, "Coordinates");
    const std::string dataset = nodeText(child(ref, "PathInHdfFile"));
    const std::string file = hdf5FileOf(package, nodeText(childPath(ref, {"HdfProxy", "UUID"})));

    const QuietHdf5 quiet;
    const Hdf5Id f(H5Fopen(file.c_str(), H5F_ACC_RDONLY, H5P_DEFAULT), H5Fclose);
    if (!f.valid()) {
        const std::string why = hdf5FileProblem(file);
        throw std::runtime_error("cannot open HDF5 file " + file + (why.empty() ? "" : " (" + why + ")"));
    }
    const Hdf5Id d(H5Dopen2(f.get(), dataset.c_str(), H5P_DEFAULT), H5Dclose);
    if (!d.valid()) throw std::runtime_error(file + ": dataset " + dataset + " not found");
    const std::string cannotRead = file + ": cannot read dataset " + dataset;
    const Hdf5Id space(H5Dget_space(d.get()), H5Sclose);
    const hssize_t points = space.valid() ? H5Sget_simple_extent_npoints(space.get()) : -1;
    if (points < 0) throw std::runtime_error(cannotRead);
    checkCount(package, static_cast<long long>(points), expected, limit, label);
    std::vector<double> out(static_cast<std::size_t>(points), 0.0);
    if (out.empty()) return out;
    // A dataset without stored data would only give fill values.
    if (H5Dget_storage_size(d.get()) == 0) throw std::runtime_error(cannotRead + " (no data stored)");

    const Hdf5Id type(H5Dget_type(d.get()), H5Tclose);
    if (!type.valid()) throw std::runtime_error(cannotRead);
    const H5T_class_t cls = H5Tget_class(type.get());
    herr_t status = -1;
    if (cls == H5T_BITFIELD || cls == H5T_ENUM) {
        const Hdf5Id native(H5Tget_native_type(type.get(), H5T_DIR_ASCEND), H5Tclose);
        const std::size_t size = native.valid() ? H5Tget_size(native.get()) : 0;
        if (size == 0 || size > 16) throw std::runtime_error(cannotRead);
        std::vector<unsigned char> bytes(out.size() * size);
        status = H5Dread(d.get(), native.get(), H5S_ALL, H5S_ALL, H5P_DEFAULT, bytes.data());
        for (std::size_t i = 0; status >= 0 && i < out.size(); ++i) {
            std::int64_t v = 0;
            std::memcpy(&v, bytes.data() + i * size, size < 8 ? size : 8);
            out[i] = static_cast<double>(v);
        }
    } else {
        status = H5Dread(d.get(), H5T_NATIVE_DOUBLE, H5S_ALL, H5S_ALL, H5P_DEFAULT, out.data());
    }
    if (status < 0) {
        // Data cut off by a truncation is found by the read, not by the open.
        const std::string why = hdf5FileProblem(file);
        throw std::runtime_error(cannotRead + (why.empty() ? "" : " (" + why + ")"));
    }
    return out;
}

}  // namespace

std::string xsiType(pugi::xml_node element) {
    for (pugi::xml_attribute a = element.first_attribute(); a; a = a.next_attribute()) {
        if (localName(a.name()) != "type") continue;
        return std::string(localName(a.value()));
    }
    return "";
}

pugi::xml_node child(pugi::xml_node element, const char* name) {
    for (pugi::xml_node c = element.first_child(); c; c = c.next_sibling())
        if (c.type() == pugi::node_element && localName(c.name()) == name) return c;
    return {};
}

pugi::xml_node childPath(pugi::xml_node element, std::initializer_list<const char*> names) {
    for (const char* name : names) element = child(element, name);
    return element;
}

std::vector<pugi::xml_node> children(pugi::xml_node element, const char* name) {
    std::vector<pugi::xml_node> out;
    for (pugi::xml_node c = element.first_child(); c; c = c.next_sibling())
        if (c.type() == pugi::node_element && localName(c.name()) == name) out.push_back(c);
    return out;
}

std::string nodeText(pugi::xml_node element) {
    const std::string text = element.child_value();
    const char* blanks = " \t\r\n";
    const std::size_t first = text.find_first_not_of(blanks);
    if (first == std::string::npos) return "";
    return text.substr(first, text.find_last_not_of(blanks) - first + 1);
}

std::string lower(std::string text) {
    for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

std::string locationOf(EpcPackage& package, pugi::xml_node element) {
    if (!element) return package.path;
    const pugi::xml_node root = element.root();
    for (const auto& [uuid, doc] : package.documents) {
        if (*doc != root) continue;
        const std::string& part = package.objects.at(uuid).part;
        const std::ptrdiff_t offset = element.offset_debug();
        if (offset < 0) return package.path + ": " + part;
        // The part is read again only for the message; a reading failure leaves the line out.
        try {
            const std::string bytes = package.zip.read(part);
            const auto end = bytes.begin() + std::min<std::ptrdiff_t>(offset, std::ptrdiff_t(bytes.size()));
            return package.path + ": " + part + ":" +
                   std::to_string(1 + std::count(bytes.begin(), end, '\n'));
        } catch (const std::exception&) {
            return package.path + ": " + part;
        }
    }
    return package.path;
}

namespace {

// At most 40 characters of a text, for messages.
std::string excerpt(const std::string& text) {
    std::string out = text.size() <= 40 ? text : text.substr(0, 37).append("...");
    // Control and non-ASCII bytes of a damaged file are shown as "?", so the message stays text.
    for (char& c : out)
        if (static_cast<unsigned char>(c) < 0x20 || static_cast<unsigned char>(c) > 0x7e) c = '?';
    return out;
}

// The child's text, or a located refusal naming the missing child.
std::string requiredText(EpcPackage& package, pugi::xml_node parent, const char* name) {
    const pugi::xml_node c = child(parent, name);
    if (!c)
        throw std::runtime_error(locationOf(package, parent) + ": " +
                                 (parent ? std::string(localName(parent.name())) : std::string("element")) +
                                 " has no " + name);
    return nodeText(c);
}

// The text without one leading "+", which XML Schema numbers allow and from_chars does not.
std::string_view withoutPlus(const std::string& text) {
    std::string_view v(text);
    if (v.size() > 1 && v[0] == '+' && v[1] != '-' && v[1] != '+') v.remove_prefix(1);
    return v;
}

}  // namespace

std::int64_t integerChild(EpcPackage& package, pugi::xml_node parent, const char* name, std::int64_t least,
                          std::int64_t most) {
    const std::string text = requiredText(package, parent, name);
    const std::string_view v = withoutPlus(text);
    std::int64_t value = 0;
    const auto [end, error] = std::from_chars(v.data(), v.data() + v.size(), value);
    const std::string where =
        locationOf(package, child(parent, name)) + ": " + name + " '" + excerpt(text) + "'";
    if (error == std::errc::result_out_of_range ||
        (error == std::errc() && end == v.data() + v.size() && (value < least || value > most)))
        throw std::runtime_error(where + " is outside " + std::to_string(least) + " to " +
                                 std::to_string(most));
    if (error != std::errc() || end != v.data() + v.size() || v.empty())
        throw std::runtime_error(where + " is not a whole number");
    return value;
}

double realChild(EpcPackage& package, pugi::xml_node parent, const char* name, std::optional<double> fallback,
                 bool nanAllowed) {
    const pugi::xml_node c = child(parent, name);
    if (fallback && (!c || nodeText(c).empty())) return *fallback;
    const std::string text = requiredText(package, parent, name);
    const std::string_view v = withoutPlus(text);
    double value = 0.0;
    const auto [end, error] = std::from_chars(v.data(), v.data() + v.size(), value);
    const bool whole = error == std::errc() && end == v.data() + v.size() && !v.empty();
    if (!whole || std::isinf(value) || (std::isnan(value) && !nanAllowed))
        throw std::runtime_error(locationOf(package, c) + ": " + name + " '" + excerpt(text) +
                                 "' is not a finite number");
    return value;
}

std::vector<double> readArray(EpcPackage& package, pugi::xml_node element, std::size_t expected,
                              const std::string& label, std::size_t limit) {
    const std::string type = xsiType(element);
    std::vector<double> values;
    if (type.find("Hdf5Array") != std::string::npos) {
        values = readHdf5(package, element, expected, label, limit);
    } else if (type.find("ConstantArray") != std::string::npos) {
        const std::string text = lower(nodeText(child(element, "Value")));
        // A constant array of NaN is an array of null values.
        const double value = text == "true"    ? 1.0
                             : text == "false" ? 0.0
                                               : realChild(package, element, "Value", std::nullopt, true);
        const std::int64_t count = integerChild(package, element, "Count", INT64_MIN, INT64_MAX);
        checkCount(package, count, expected, limit, label);
        values.assign(static_cast<std::size_t>(count), value);
    } else if (type.find("LatticeArray") != std::string::npos) {
        const double start = realChild(package, element, "StartValue");
        const pugi::xml_node offset = child(element, "Offset");
        if (!offset) throw std::runtime_error(locationOf(package, element) + ": " + label + " has no Offset");
        const double step = realChild(package, offset, "Value");
        const std::int64_t steps = integerChild(package, offset, "Count", INT64_MIN, INT64_MAX - 1);
        if (steps >= 0) {
            checkCount(package, steps + 1, expected, limit, label);
            values.resize(static_cast<std::size_t>(steps) + 1);
            for (std::size_t i = 0; i < values.size(); ++i) values[i] = start + double(i) * step;
        }
    } else {
        throw std::runtime_error(package.path + ": " + label + ": array type '" + type +
                                 "' is not supported");
    }
    if (expected != 0 && values.size() != expected)
        checkCount(package, static_cast<long long>(values.size()), expected, limit, label);
    return values;
}

}  // namespace zan::geo
