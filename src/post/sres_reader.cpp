#include "post/sres_reader.hpp"

#include <hdf5.h>
#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <fstream>
#include <iostream>
#include <iterator>
#include <memory>
#include <mutex>
#include <set>
#include <stdexcept>
#include <type_traits>

#include "output/sres_access.hpp"
#include "output/sres_layout.hpp"
#include "output/sres_writer.hpp"

namespace post {

namespace sres = zan::sres;

namespace {

std::atomic<int> retryDelayMs{50};

// The serial HDF5 library is not thread-safe: its calls are serialised here unless the library
// says it is.
std::recursive_mutex& hdf5Mutex() {
    static std::recursive_mutex m;
    return m;
}

bool hdf5ThreadSafe() {
    static const bool safe = [] {
        hbool_t flag = 0;
        return H5is_library_threadsafe(&flag) >= 0 && flag;
    }();
    return safe;
}

class H5Lock {
  public:
    H5Lock() {
        if (!hdf5ThreadSafe()) lock_ = std::unique_lock(hdf5Mutex());
    }

  private:
    std::unique_lock<std::recursive_mutex> lock_;
};

// Switches HDF5's automatic error report off for its lifetime.
class QuietErrors {
  public:
    QuietErrors() {
        H5Eget_auto2(H5E_DEFAULT, &func_, &data_);
        H5Eset_auto2(H5E_DEFAULT, nullptr, nullptr);
    }
    ~QuietErrors() { H5Eset_auto2(H5E_DEFAULT, func_, data_); }

  private:
    H5E_auto2_t func_ = nullptr;
    void* data_ = nullptr;
};

// Closes an HDF5 identifier on every path out of a scope.
class Id {
  public:
    Id(hid_t id, herr_t (*close)(hid_t)) : id_(id), close_(close) {}
    ~Id() {
        if (id_ >= 0) close_(id_);
    }
    Id(const Id&) = delete;
    Id& operator=(const Id&) = delete;
    hid_t get() const { return id_; }
    bool valid() const { return id_ >= 0; }

  private:
    hid_t id_;
    herr_t (*close_)(hid_t);
};

void sleepMs(int ms) {
    timespec req{ms / 1000, static_cast<long>(ms % 1000) * 1000000L};
    timespec rem{};
    while (nanosleep(&req, &rem) != 0 && errno == EINTR) req = rem;
}

// The name of the file holding an HDF5 object.
std::string fileNameOf(hid_t object) {
    const ssize_t length = H5Fget_name(object, nullptr, 0);
    if (length <= 0) return "results file";
    std::string name(static_cast<std::size_t>(length) + 1, '\0');
    H5Fget_name(object, name.data(), name.size());
    name.resize(static_cast<std::size_t>(length));
    return name;
}

// Says once per file and dataset what was converted on reading: a dataset stored as a table of one
// column or row, or integers read as reals and reals as integers.
void noteConversion(hid_t location, hid_t dataset, const std::string& name, const std::vector<hsize_t>& dims,
                    bool wantReals, int columns) {
    std::string what;
    const bool table = dims.size() == 2 && columns > 0 && dims[1] == static_cast<hsize_t>(columns);
    if (dims.size() != 1 && !table) {
        std::string shape;
        for (const hsize_t d : dims) shape.append(shape.empty() ? "" : ",").append(std::to_string(d));
        what = "stored with shape (" + shape + ")" +
               (columns > 0 ? ", not rows of " + std::to_string(columns) + " values" : "") +
               ", read as one list of values";
    }
    Id type(H5Dget_type(dataset), H5Tclose);
    const H5T_class_t kind = type.valid() ? H5Tget_class(type.get()) : H5T_NO_CLASS;
    if (wantReals && kind == H5T_INTEGER)
        what += std::string(what.empty() ? "" : "; ") + "integers read as reals";
    if (!wantReals && kind == H5T_FLOAT)
        what += std::string(what.empty() ? "" : "; ") + "reals converted to integers";
    if (what.empty()) return;
    const std::string text = fileNameOf(location) + ": dataset " + name + ": " + what;
    static std::mutex saidMutex;
    static std::set<std::string> said;
    const std::lock_guard<std::mutex> lock(saidMutex);
    if (said.insert(text).second) std::cerr << "warning: " << text << "\n";
}

template <class T>
std::vector<T> readDataset(hid_t location, const std::string& name, hid_t memType, int columns) {
    H5Lock lock;
    hid_t raw = -1;
    {
        QuietErrors quiet;
        raw = H5Dopen2(location, name.c_str(), H5P_DEFAULT);
    }
    Id ds(raw, H5Dclose);
    if (!ds.valid())
        throw std::runtime_error("HDF5: dataset " + name + " of " + fileNameOf(location) + " not found");
    Id space(H5Dget_space(ds.get()), H5Sclose);
    const int rank = space.valid() ? H5Sget_simple_extent_ndims(space.get()) : -1;
    const std::string where = "HDF5: dataset " + name + " of " + fileNameOf(location);
    if (rank < 0) throw std::runtime_error(where + " could not be read");
    std::vector<hsize_t> dims(static_cast<std::size_t>(rank));
    if (rank > 0 && H5Sget_simple_extent_dims(space.get(), dims.data(), nullptr) < 0)
        throw std::runtime_error(where + " could not be read");
    noteConversion(location, ds.get(), name, dims, std::is_floating_point_v<T>, columns);
    hsize_t count = 1;
    for (const hsize_t d : dims) {
        if (d != 0 && count > (hsize_t{1} << 40) / d) throw std::runtime_error(where + " is too large");
        count *= d;
    }
    // No stored dataset holds more than its file can: deflate packs at most about 1030 bytes into
    // one, so a larger claim is damage, refused before the memory is taken.
    hsize_t fileBytes = 0;
    {
        Id file(H5Iget_file_id(location), H5Fclose);
        if (file.valid()) H5Fget_filesize(file.get(), &fileBytes);
    }
    if (count > (1100 * fileBytes + (hsize_t{1} << 20)) / sizeof(T))
        throw std::runtime_error(where + " claims " + std::to_string(count) +
                                 " values, more than its file of " + std::to_string(fileBytes) +
                                 " bytes can hold");
    std::vector<T> out(static_cast<std::size_t>(count), T{});
    if (count == 0) return out;
    if (H5Dread(ds.get(), memType, H5S_ALL, H5S_ALL, H5P_DEFAULT, out.data()) < 0)
        throw std::runtime_error(where + " could not be read");
    return out;
}

// The file of one operation, closed on every path out of it.
// The reader's turn is held from the open to the close, so the writer of a run does not change the
// file in between.
hid_t openUnderTurn(const std::string& path, std::unique_ptr<zan::SresTurn>& turn);

class File {
  public:
    explicit File(const std::string& path) : id_(openUnderTurn(path, turn_)) {}
    ~File() {
        H5Lock lock;
        H5Fclose(id_);
    }
    File(const File&) = delete;
    File& operator=(const File&) = delete;
    hid_t get() const { return id_; }

  private:
    std::unique_ptr<zan::SresTurn> turn_;
    hid_t id_;
};

std::string unitOf(hid_t location, const std::string& dataset) {
    H5Lock lock;
    hid_t raw = -1;
    {
        QuietErrors quiet;
        raw = H5Dopen2(location, dataset.c_str(), H5P_DEFAULT);
    }
    Id ds(raw, H5Dclose);
    return ds.valid() ? h5ReadString(ds.get(), sres::kUnitAttribute) : std::string();
}

// "steps/NNNNNN/": the group of report step `step`.
std::string stepGroup(int step) {
    return sres::path(sres::kSteps, sres::stepName(step)) + "/";
}

// A size or index read from the file that does not fit the grid: one error naming file and dataset.
[[noreturn]] void badData(const std::string& path, const std::string& dataset, const std::string& what) {
    throw std::runtime_error("HDF5: dataset " + dataset + " of " + path + ": " + what);
}

void checkIndices(const std::string& path, const std::string& dataset, const std::vector<std::int32_t>& v,
                  std::size_t limit, const std::string& what) {
    for (std::size_t i = 0; i < v.size(); ++i)
        if (v[i] < 0 || static_cast<std::size_t>(v[i]) >= limit)
            badData(path, dataset,
                    "entry " + std::to_string(i) + " is " + std::to_string(v[i]) + ", outside 0.." +
                        std::to_string(limit == 0 ? 0 : limit - 1) + " (" + what + ")");
}

void checkSize(const std::string& path, const std::string& dataset, std::size_t got, std::size_t want) {
    if (got != want)
        badData(path, dataset,
                std::to_string(got) + " values where " + std::to_string(want) + " were expected");
}

// The superblock version of an HDF5 file whose signature opens it; -1 when the file cannot be
// read or does not start with the signature.
int superblockVersion(const std::string& path) {
    static constexpr unsigned char kSignature[8] = {0x89, 'H', 'D', 'F', '\r', '\n', 0x1a, '\n'};
    std::ifstream in(path, std::ios::binary);
    unsigned char head[9] = {};
    if (!in.read(reinterpret_cast<char*>(head), sizeof head)) return -1;
    if (!std::equal(std::begin(kSignature), std::end(kSignature), head)) return -1;
    return head[8];
}

// Why a results file cannot be opened, from its bytes: missing or not a regular file, empty, not
// HDF5, or shorter than the end its superblock records (cut short); empty when none of these holds.
std::string unopenableReason(const std::string& path) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) return std::strerror(errno);
    if (!S_ISREG(st.st_mode)) return "not a regular file";
    if (st.st_size == 0) return "the file is empty (truncated)";
    static constexpr unsigned char kSignature[8] = {0x89, 'H', 'D', 'F', '\r', '\n', 0x1a, '\n'};
    std::ifstream in(path, std::ios::binary);
    unsigned char head[48] = {};
    in.read(reinterpret_cast<char*>(head), sizeof head);
    const auto got = static_cast<std::size_t>(in.gcount());
    if (got < sizeof kSignature || !std::equal(std::begin(kSignature), std::end(kSignature), head))
        return "not an HDF5 file";
    // Superblock 2 and 3: version, offset and length sizes, flags, then base, extension and
    // end-of-file addresses of `offsets` bytes each.
    const std::size_t offsets = got > 9 ? head[9] : 0;
    if (got < 12 || head[8] < 2 || (offsets != 4 && offsets != 8) || got < 12 + 3 * offsets)
        return "truncated or damaged HDF5 superblock";
    std::uint64_t end = 0;
    for (std::size_t i = 0; i < offsets; ++i) end |= std::uint64_t{head[12 + 2 * offsets + i]} << (8 * i);
    if (static_cast<std::uint64_t>(st.st_size) < end)
        return "truncated: " + std::to_string(st.st_size) + " of its " + std::to_string(end) + " bytes";
    return {};
}

// Whether a version 3 superblock still carries the "open for writing" flags: the file is being
// written right now, or its writer was killed inside an update.
bool leftOpenForWriting(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    unsigned char head[12] = {};
    return in.read(reinterpret_cast<char*>(head), sizeof head) && head[8] >= 3 && head[11] != 0;
}

// A file whose writer was killed inside an update: libhdf5 refuses its flags, so it is read from a
// copy in memory with the flags cleared. Its metadata checksums still guard what is read.
constexpr std::uint64_t kMostImageBytes = std::uint64_t{4} << 30;

hid_t openWithoutWriteFlags(const std::string& path) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return -1;
    const auto size = static_cast<std::uint64_t>(st.st_size);
    if (size > kMostImageBytes)
        throw std::runtime_error(
            "cannot open results file " + path +
            ": left open for writing by a run that ended inside a write, and too large (" +
            std::to_string(size) + " bytes) to be read in memory");
    std::vector<unsigned char> bytes(static_cast<std::size_t>(size));
    std::ifstream in(path, std::ios::binary);
    if (!in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size())))
        return -1;
    if (!zan::clearSresWriteFlags(bytes)) return -1;
    H5Lock lock;
    Id fapl(H5Pcreate(H5P_FILE_ACCESS), H5Pclose);
    if (!fapl.valid() || H5Pset_fapl_core(fapl.get(), 1 << 20, false) < 0 ||
        H5Pset_file_image(fapl.get(), bytes.data(), bytes.size()) < 0)
        return -1;
    QuietErrors quiet;
    // The in-memory driver refuses an image under the name of a file that exists.
    return H5Fopen((path + " (read in memory)").c_str(), H5F_ACC_RDONLY, fapl.get());
}

}  // namespace

void setOpenRetryDelayMs(int milliseconds) {
    retryDelayMs = milliseconds;
}

namespace {

// Opens the file read-only holding a reader's turn in `turn`, taken anew for each attempt so that a
// writer is never held up by a reader waiting for a file it cannot open.
hid_t openUnderTurn(const std::string& path, std::unique_ptr<zan::SresTurn>& turn) {
    const auto takeTurn = [&] { turn = std::make_unique<zan::SresTurn>(path, zan::SresTurn::Kind::Read); };
    // A file already found left open by a killed writer, unchanged since, is read from memory at once.
    static std::mutex leftOpenMutex;
    static std::set<std::string> leftOpen;  // path, size and modification time
    const std::string stamp = [&] {
        struct stat st {};
        return ::stat(path.c_str(), &st) == 0
                   ? path + "\n" + std::to_string(st.st_size) + "\n" + std::to_string(st.st_mtim.tv_sec) +
                         "." + std::to_string(st.st_mtim.tv_nsec)
                   : std::string();
    }();
    {
        const std::lock_guard<std::mutex> guard(leftOpenMutex);
        if (!stamp.empty() && leftOpen.count(stamp) != 0) {
            takeTurn();
            if (const hid_t f = openWithoutWriteFlags(path); f >= 0) return f;
        }
    }
    // A FIFO or device would block or never end a read: only a regular file is read at all.
    {
        struct stat st {};
        if (::stat(path.c_str(), &st) == 0 && !S_ISREG(st.st_mode))
            throw std::runtime_error("cannot open results file " + path + ": not a regular file");
    }
    for (int attempt = 0; attempt < 40; ++attempt) {
        takeTurn();
        // libhdf5 is handed only files that start with its signature and a superblock of the 1.10
        // format, whose metadata all carry checksums: it follows the addresses and sizes of an
        // older file's metadata unchecked, and a damaged one overruns memory.
        const int version = superblockVersion(path);
        if (version >= 0 && version < 2)
            throw std::runtime_error("cannot open results file " + path + ": written by an older zansim " +
                                     "without metadata checksums (HDF5 superblock version " +
                                     std::to_string(version) + "); run the case again");
        if (version >= 2) {
            H5Lock lock;
            Id fapl(H5Pcreate(H5P_FILE_ACCESS), H5Pclose);
            if (fapl.valid()) H5Pset_file_locking(fapl.get(), false, true);
            hid_t f = -1;
            {
                QuietErrors quiet;
                f = H5Fopen(path.c_str(), H5F_ACC_RDONLY, fapl.valid() ? fapl.get() : H5P_DEFAULT);
            }
            if (f >= 0) return f;
        }
        turn.reset();
        sleepMs(retryDelayMs);
    }
    // Flags that stayed set through every attempt: no writer is closing the file any more.
    takeTurn();
    if (leftOpenForWriting(path))
        if (const hid_t f = openWithoutWriteFlags(path); f >= 0) {
            const std::lock_guard<std::mutex> guard(leftOpenMutex);
            if (!stamp.empty()) leftOpen.insert(stamp);
            return f;
        }
    const std::string reason = unopenableReason(path);
    throw std::runtime_error(
        "cannot open results file " + path + ": " +
        (reason.empty() ? "HDF5 cannot read its metadata (damaged, or cut while being written)" : reason));
}

}  // namespace

bool h5Exists(std::int64_t location, const std::string& path) {
    H5Lock lock;
    QuietErrors quiet;
    // Each intermediate link must exist before the next can be tested.
    std::size_t pos = 0;
    while (true) {
        const std::size_t slash = path.find('/', pos);
        const std::string prefix = path.substr(0, slash);
        if (H5Lexists(location, prefix.c_str(), H5P_DEFAULT) <= 0) return false;
        if (slash == std::string::npos) return true;
        pos = slash + 1;
    }
}

std::vector<double> h5ReadDoubles(std::int64_t location, const std::string& name, int columns) {
    return readDataset<double>(location, name, H5T_NATIVE_DOUBLE, columns);
}

std::vector<std::int32_t> h5ReadInts(std::int64_t location, const std::string& name, int columns) {
    return readDataset<std::int32_t>(location, name, H5T_NATIVE_INT32, columns);
}

std::string h5ReadString(std::int64_t object, const std::string& attribute) {
    H5Lock lock;
    {
        QuietErrors quiet;
        if (H5Aexists(object, attribute.c_str()) <= 0) return "";
    }
    Id attr(H5Aopen(object, attribute.c_str(), H5P_DEFAULT), H5Aclose);
    if (!attr.valid()) return "";
    Id type(H5Aget_type(attr.get()), H5Tclose);
    if (!type.valid() || H5Tget_class(type.get()) != H5T_STRING) return "";
    if (H5Tis_variable_str(type.get()) > 0) {
        Id mem(H5Tcopy(H5T_C_S1), H5Tclose);
        H5Tset_size(mem.get(), H5T_VARIABLE);
        char* text = nullptr;
        if (H5Aread(attr.get(), mem.get(), &text) < 0 || !text) return "";
        std::string out(text);
        H5free_memory(text);
        return out;
    }
    const std::size_t size = H5Tget_size(type.get());
    std::string buf(size, '\0');
    if (size == 0 || H5Aread(attr.get(), type.get(), buf.data()) < 0) return "";
    const std::size_t end = buf.find('\0');
    return end == std::string::npos ? buf : buf.substr(0, end);
}

namespace {

// What one walk over a group's links collects: the names, or why the walk stopped.
struct LinkWalk {
    std::vector<std::string> names;
    std::string fault;
};

herr_t collectLink(hid_t, const char* name, const H5L_info_t*, void* data) {
    auto& walk = *static_cast<LinkWalk*>(data);
    const std::size_t length = name ? std::strlen(name) : 0;
    // libhdf5 never stores such names; a damaged heap can hand them back.
    if (length == 0 || std::strchr(name, '/') || std::strcmp(name, ".") == 0) {
        walk.fault = "a link with an empty or malformed name";
        return -1;
    }
    walk.names.emplace_back(name, length);
    return 0;
}

}  // namespace

std::vector<std::string> h5ListGroup(std::int64_t location, const std::string& path) {
    if (!h5Exists(location, path)) return {};
    H5Lock lock;
    QuietErrors quiet;
    const std::string where = "HDF5: group " + path + " of " + fileNameOf(location);
    Id group(H5Gopen2(location, path.c_str(), H5P_DEFAULT), H5Gclose);
    if (!group.valid()) throw std::runtime_error(where + " is not a group or cannot be opened (damaged)");
    H5G_info_t info{};
    if (H5Gget_info(group.get(), &info) < 0)
        throw std::runtime_error(where + ": its link count cannot be read (damaged)");
    // One walk in the storage's own order, handing each name over as it is read, then sorted. A
    // lookup by position, or a walk in name order, makes libhdf5 1.10 first build a table of the
    // dense link storage, and a damaged heap leaves that table half filled: freeing it frees wild
    // pointers.
    LinkWalk walk;
    hsize_t next = 0;
    const herr_t status = H5Literate(group.get(), H5_INDEX_NAME, H5_ITER_NATIVE, &next, collectLink, &walk);
    if (status < 0)
        throw std::runtime_error(where + ": its links cannot be read (" +
                                 (walk.fault.empty() ? std::string("damaged link storage") : walk.fault) +
                                 ", after " + std::to_string(walk.names.size()) + " of " +
                                 std::to_string(info.nlinks) + " links)");
    if (walk.names.size() != info.nlinks)
        throw std::runtime_error(where + ": " + std::to_string(walk.names.size()) +
                                 " links read where it records " + std::to_string(info.nlinks) +
                                 " (damaged)");
    std::sort(walk.names.begin(), walk.names.end());
    if (std::adjacent_find(walk.names.begin(), walk.names.end()) != walk.names.end())
        throw std::runtime_error(where + ": a link name stored twice (damaged)");
    return std::move(walk.names);
}

std::vector<std::string> splitLines(const std::string& text) {
    std::vector<std::string> out;
    if (text.empty()) return out;
    std::size_t start = 0;
    while (true) {
        const std::size_t nl = text.find('\n', start);
        out.push_back(text.substr(start, nl == std::string::npos ? std::string::npos : nl - start));
        if (nl == std::string::npos) break;
        start = nl + 1;
    }
    return out;
}

void SresReader::load(ResultCase& rc) {
    // A damaged file is refused by the checks below with its dataset: HDF5's own report of the
    // failed call (a stack of a dozen lines) stays off for the whole read.
    QuietErrors quiet;
    File file(path_);
    const hid_t f = file.get();
    rc.format = sres::kFormat;
    rc.title = h5ReadString(f, sres::kTitleAttribute);
    rc.simulator = h5ReadString(f, sres::kSimulatorAttribute);

    const std::vector<std::int32_t> dims = h5ReadInts(f, sres::path(sres::kGrid, sres::kDims));
    if (dims.size() < 3) badData(path_, sres::path(sres::kGrid, sres::kDims), "fewer than three values");
    if (dims[0] < 0 || dims[1] < 0 || dims[2] < 0)
        badData(path_, sres::path(sres::kGrid, sres::kDims), "a negative dimension");
    // The product is taken in floating point first: three 32-bit factors may overflow 64 bits.
    if (static_cast<double>(dims[0]) * dims[1] * dims[2] > static_cast<double>(std::size_t{1} << 28))
        badData(path_, sres::path(sres::kGrid, sres::kDims), "too many cells");
    const std::size_t n = static_cast<std::size_t>(dims[0]) * static_cast<std::size_t>(dims[1]) *
                          static_cast<std::size_t>(dims[2]);
    rc.nx = dims[0];
    rc.ny = dims[1];
    rc.nz = dims[2];

    rc.points = h5ReadDoubles(f, sres::path(sres::kGrid, sres::kPoints), 3);
    if (rc.points.size() % 3 != 0)
        badData(path_, sres::path(sres::kGrid, sres::kPoints), "not three values per point");
    rc.cells = h5ReadInts(f, sres::path(sres::kGrid, sres::kCells), 8);
    checkSize(path_, sres::path(sres::kGrid, sres::kCells), rc.cells.size(), 8 * n);
    checkIndices(path_, sres::path(sres::kGrid, sres::kCells), rc.cells, rc.points.size() / 3, "point index");
    rc.ijk = h5ReadInts(f, sres::path(sres::kGrid, sres::kIjk), 3);
    checkSize(path_, sres::path(sres::kGrid, sres::kIjk), rc.ijk.size(), 3 * n);
    rc.actnum = h5ReadInts(f, sres::path(sres::kGrid, sres::kActnum));
    checkSize(path_, sres::path(sres::kGrid, sres::kActnum), rc.actnum.size(), n);

    if (h5Exists(f, sres::path(sres::kLgr, sres::kParent))) {
        rc.lgrPoints = h5ReadDoubles(f, sres::path(sres::kLgr, sres::kPoints), 3);
        if (rc.lgrPoints.size() % 3 != 0)
            badData(path_, sres::path(sres::kLgr, sres::kPoints), "not three values per point");
        rc.lgrCells = h5ReadInts(f, sres::path(sres::kLgr, sres::kCells), 8);
        rc.lgrParent = h5ReadInts(f, sres::path(sres::kLgr, sres::kParent));
        checkSize(path_, sres::path(sres::kLgr, sres::kCells), rc.lgrCells.size(), 8 * rc.lgrParent.size());
        checkIndices(path_, sres::path(sres::kLgr, sres::kCells), rc.lgrCells, rc.lgrPoints.size() / 3,
                     "point index");
        checkIndices(path_, sres::path(sres::kLgr, sres::kParent), rc.lgrParent, n, "cell index");
        rc.isLgrParent.assign(n, 0);
        for (const std::int32_t p : rc.lgrParent) rc.isLgrParent[static_cast<std::size_t>(p)] = 1;
    }

    for (const std::string& name : h5ListGroup(f, sres::kStatic))
        rc.properties.push_back({name, unitOf(f, sres::path(sres::kStatic, name)), 0, ""});

    for (const std::string& name : h5ListGroup(f, sres::kWells)) {
        Well w;
        w.name = name;
        {
            H5Lock lock;
            Id group(H5Gopen2(f, sres::path(sres::kWells, name).c_str(), H5P_DEFAULT), H5Gclose);
            if (!group.valid()) badData(path_, sres::path(sres::kWells, name), "not a group");
            w.type = h5ReadString(group.get(), sres::kWellType);
            const std::vector<double> path = h5ReadDoubles(group.get(), sres::kPath, 3);
            for (std::size_t i = 0; i + 2 < path.size(); i += 3)
                w.path.push_back({path[i], path[i + 1], path[i + 2]});
            w.cells = h5ReadInts(group.get(), sres::kCells);
        }
        checkIndices(path_, sres::path(sres::path(sres::kWells, name), sres::kCells), w.cells, n,
                     "cell index");
        rc.wells.push_back(std::move(w));
    }
    readSteps(f, rc);
    readSummary(f, rc);
    readRunState(f, rc);
}

void SresReader::readSteps(std::int64_t file, ResultCase& rc) {
    rc.stepTimes = h5ReadDoubles(file, sres::path(sres::kSteps, sres::kTime));
    for (const PropertyInfo& p : rc.properties)
        if (p.kind == 1) return;
    if (rc.stepTimes.empty()) return;
    std::vector<PropertyInfo> dynamic;
    const std::string first = sres::path(sres::kSteps, sres::stepName(0));
    for (const std::string& name : h5ListGroup(file, first)) {
        if (name == sres::kLgr) continue;
        dynamic.push_back({name, unitOf(file, sres::path(first, name)), 1, ""});
    }
    rc.properties.insert(rc.properties.end(), dynamic.begin(), dynamic.end());
}

void SresReader::readSummary(std::int64_t file, ResultCase& rc) {
    if (!h5Exists(file, sres::path(sres::kSummary, sres::kTime))) return;
    Summary s;
    {
        H5Lock lock;
        Id group(H5Gopen2(file, sres::kSummary, H5P_DEFAULT), H5Gclose);
        if (group.valid()) {
            s.names = splitLines(h5ReadString(group.get(), sres::kNames));
            s.units = splitLines(h5ReadString(group.get(), sres::kUnits));
        }
    }
    std::vector<double> times = h5ReadDoubles(file, sres::path(sres::kSummary, sres::kTime));
    std::vector<double> data;
    if (!s.names.empty())
        data = h5ReadDoubles(file, sres::path(sres::kSummary, sres::kData), static_cast<int>(s.names.size()));
    const std::size_t c = s.names.size();
    const std::size_t rows = c == 0 ? 0 : std::min(times.size(), data.size() / c);
    summaryCut_ = c > 0 && (times.size() != rows || data.size() != rows * c);
    if (summaryCut_) {
        const std::string text = path_ + ": summary: " + std::to_string(times.size()) + " times and " +
                                 std::to_string(data.size()) + " values of " + std::to_string(c) +
                                 " vectors; " + std::to_string(rows) + " whole rows read, the rest left out";
        if (warned_.insert(text).second) std::cerr << "warning: " << text << "\n";
    }
    times.resize(rows);
    data.resize(rows * c);
    s.times = std::move(times);
    s.data = std::move(data);
    rc.summary = std::move(s);
}

std::vector<double> SresReader::readArray(const std::string& name, bool isStatic, int step) {
    File file(path_);
    return h5ReadDoubles(file.get(), (isStatic ? std::string(sres::kStatic) + "/" : stepGroup(step)) + name);
}

std::vector<double> SresReader::readLgrArray(const PropertyInfo& info, bool isStatic, int step) {
    File file(path_);
    const std::string name =
        (isStatic ? sres::path(sres::kLgr, sres::kStatic) : stepGroup(step) + sres::kLgr) + "/" + info.name;
    if (!h5Exists(file.get(), name)) return {};
    return h5ReadDoubles(file.get(), name);
}

void SresReader::readRunState(std::int64_t file, ResultCase& rc) {
    const std::string run = h5ReadString(file, sres::kRunAttribute);
    bool incomplete = run != sres::kComplete;
    if (run.empty()) {
        // A file of a writer without the run mark was flushed whole after every operation: it is
        // cut short only when a step group has no time or the summary's rows are not whole.
        std::size_t groups = 0;
        for (const std::string& name : h5ListGroup(file, sres::kSteps)) groups += name != sres::kTime ? 1 : 0;
        incomplete = groups != rc.stepTimes.size() || summaryCut_;
    }
    // A writer that never closed its last update did not end its run.
    if (leftOpenForWriting(path_)) incomplete = true;
    double end = 0.0;
    if (!rc.stepTimes.empty()) end = std::max(end, rc.stepTimes.back());
    if (!rc.summary.times.empty()) end = std::max(end, rc.summary.times.back());
    rc.runIncomplete = incomplete;
    rc.runEndDay = end;
}

bool SresReader::refresh(ResultCase& rc) {
    File file(path_);
    const std::size_t steps = rc.stepTimes.size();
    const std::size_t rows = rc.summary.times.size();
    const bool incomplete = rc.runIncomplete;
    readSteps(file.get(), rc);
    readSummary(file.get(), rc);
    readRunState(file.get(), rc);
    return rc.stepTimes.size() != steps || rc.summary.times.size() != rows || rc.runIncomplete != incomplete;
}

}  // namespace post
