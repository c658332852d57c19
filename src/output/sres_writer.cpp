#include "output/sres_writer.hpp"

#include "core/replacement_file.hpp"
#include "core/team_pages.hpp"
#include "output/sres_access.hpp"
#include "output/sres_layout.hpp"

#include <hdf5.h>
#include <zlib.h>

#include <fcntl.h>
#ifdef __GLIBC__
#include <malloc.h>
#endif
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cmath>
#include <condition_variable>
#include <csignal>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <deque>
#include <exception>
#include <fstream>
#include <limits>
#include <memory>
#include <mutex>
#include <new>
#include <stdexcept>
#include <thread>
#include <type_traits>
#include <utility>
#include <vector>

namespace zan {

static_assert(std::is_same_v<hid_t, std::int64_t>, "openFile returns an HDF5 handle as int64");

namespace {

constexpr hsize_t kCompressAbove = 512;  // elements
constexpr hsize_t kMaxChunkRows = 65536;
constexpr hsize_t kSeriesChunkRows = 256;
constexpr int kOpenAttempts = 50;

// An HDF5 identifier closed with its own close function when the object goes away.
class Handle {
  public:
    using Closer = herr_t (*)(hid_t);
    Handle() = default;
    Handle(hid_t id, Closer closer) : id_(id), closer_(closer) {}
    Handle(Handle&& other) noexcept : id_(std::exchange(other.id_, -1)), closer_(other.closer_) {}
    Handle& operator=(Handle&& other) noexcept {
        if (this != &other) {
            reset();
            id_ = std::exchange(other.id_, -1);
            closer_ = other.closer_;
        }
        return *this;
    }
    Handle(const Handle&) = delete;
    Handle& operator=(const Handle&) = delete;
    ~Handle() { reset(); }

    hid_t get() const { return id_; }
    bool valid() const { return id_ >= 0; }
    hid_t release() { return std::exchange(id_, -1); }

  private:
    void reset() {
        if (id_ >= 0 && closer_) closer_(id_);
        id_ = -1;
    }
    hid_t id_ = -1;
    Closer closer_ = nullptr;
};

// HDF5's automatic error printing switched off for the life of the object (the version-2 interface
// when HDF5 reports it in use, else version 1) and the saved handler restored afterwards: the writer
// reports failures through its exceptions, with the reason read from the error stack.
class QuietErrors {
  public:
    QuietErrors() {
        H5Eauto_is_v2(H5E_DEFAULT, &isV2_);
#ifndef H5_NO_DEPRECATED_SYMBOLS
        if (!isV2_) {
            H5Eget_auto1(&func1_, &data_);
            H5Eset_auto1(nullptr, nullptr);
            return;
        }
#endif
        H5Eget_auto2(H5E_DEFAULT, &func2_, &data_);
        H5Eset_auto2(H5E_DEFAULT, nullptr, nullptr);
    }
    ~QuietErrors() {
#ifndef H5_NO_DEPRECATED_SYMBOLS
        if (!isV2_) {
            H5Eset_auto1(func1_, data_);
            return;
        }
#endif
        H5Eset_auto2(H5E_DEFAULT, func2_, data_);
    }
    QuietErrors(const QuietErrors&) = delete;
    QuietErrors& operator=(const QuietErrors&) = delete;

  private:
    unsigned isV2_ = 1;
#ifndef H5_NO_DEPRECATED_SYMBOLS
    H5E_auto1_t func1_ = nullptr;
#endif
    H5E_auto2_t func2_ = nullptr;
    void* data_ = nullptr;
};

// The system's reason of an input/output failure on HDF5's current error stack (the text the file
// driver quotes after "error message = "), or the innermost low-level message; empty when the
// failure was not one of input or output.
std::string ioFailureReason() {
    struct Walk {
        std::string quoted;
        std::string lowLevel;
    } walk;
    auto visit = [](unsigned, const H5E_error2_t* e, void* data) -> herr_t {
        auto* w = static_cast<Walk*>(data);
        const std::string desc = e->desc ? e->desc : "";
        const std::string key = "error message = '";
        if (const std::size_t at = desc.find(key); at != std::string::npos && w->quoted.empty()) {
            const std::size_t from = at + key.size();
            w->quoted = desc.substr(from, desc.find('\'', from) - from);
        }
        if (e->maj_num == H5E_IO || e->maj_num == H5E_VFL) w->lowLevel = desc.substr(0, desc.find(','));
        return 0;
    };
    H5Ewalk2(H5E_DEFAULT, H5E_WALK_DOWNWARD, visit, &walk);
    return !walk.quoted.empty() ? walk.quoted : walk.lowLevel;
}

// A refused HDF5 call; `ioReason` is set when the refusal came from the disk.
struct Hdf5Failure : std::runtime_error {
    Hdf5Failure(const std::string& message, std::string reason)
        : std::runtime_error(message), ioReason(std::move(reason)) {}
    std::string ioReason;
};

[[noreturn]] void hdf5Failure(const std::string& what, const std::string& name) {
    throw Hdf5Failure("HDF5: cannot " + what + " " + name, ioFailureReason());
}

[[noreturn]] void writeFailure(const std::string& path, const std::string& reason) {
    throw std::runtime_error("cannot write " + path + ": " + reason);
}

// HDF5 cleans up at exit only when asked before the library starts. After a write that failed inside
// HDF5 a file may stay open that HDF5 can neither flush nor close, and its exit handler would crash on
// it; the writer closes every file itself, so that handler is switched off before the library starts.
const bool kNoHdf5ExitHandler = [] {
    H5dont_atexit();
    return true;
}();

// Space that one operation may add to the file: its payload (plus what compression may add) and
// room for the object headers, indexes and name heaps it creates or grows.
std::uint64_t spaceFor(std::uint64_t payloadBytes, std::uint64_t objects) {
    return 65536 + payloadBytes + payloadBytes / 32 + 1536 * objects;
}

// Reserves `bytes` past the end of the file, so that a full disk shows here, before HDF5 changes the
// file. HDF5 allocates new space at its own end of file and trims the file to it when it closes.
// Where the file system cannot reserve space the write goes on without a reservation.
void reserveSpace(const std::string& path, std::uint64_t bytes) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CLOEXEC);
    if (fd < 0) return;  // openFile reports a missing file
    struct stat st {};
    int err = ::fstat(fd, &st) != 0 ? errno : 0;
    if (err == 0) err = ::posix_fallocate(fd, st.st_size, static_cast<off_t>(bytes));
    const bool full = err == ENOSPC || err == EDQUOT || err == EFBIG || err == EIO;
    if (full && ::ftruncate(fd, st.st_size) != 0 && err == 0) err = errno;
    if (::close(fd) != 0 && !full) err = errno == EINTR ? 0 : errno;
    if (full || err == EIO) writeFailure(path, std::strerror(err));
}

void check(herr_t status, const char* what, const std::string& name) {
    if (status < 0) hdf5Failure(what, name);
}

Handle makeSpace(hsize_t n, hsize_t m, const hsize_t* maxDims = nullptr) {
    const hsize_t dims[2] = {n, m};
    return Handle(H5Screate_simple(m == 0 ? 1 : 2, dims, maxDims), H5Sclose);
}

Handle scalarSpace() {
    return Handle(H5Screate(H5S_SCALAR), H5Sclose);
}

// File-access list with HDF5 file locking switched off, so readers never block the run.
Handle fileAccessList() {
    Handle fapl(H5Pcreate(H5P_FILE_ACCESS), H5Pclose);
#if H5_VERSION_GE(1, 10, 7)
    if (fapl.valid()) H5Pset_file_locking(fapl.get(), false, true);
#endif
    // The 1.10 file format checksums every piece of metadata, so a reader refuses a damaged file
    // instead of following its addresses and sizes.
    if (fapl.valid()) H5Pset_libver_bounds(fapl.get(), H5F_LIBVER_V110, H5F_LIBVER_V110);
    return fapl;
}

Handle createGroup(hid_t loc, const std::string& name) {
    Handle g(H5Gcreate2(loc, name.c_str(), H5P_DEFAULT, H5P_DEFAULT, H5P_DEFAULT), H5Gclose);
    if (!g.valid()) hdf5Failure("create group", name);
    return g;
}

Handle openGroup(hid_t loc, const std::string& name) {
    Handle g(H5Gopen2(loc, name.c_str(), H5P_DEFAULT), H5Gclose);
    if (!g.valid()) hdf5Failure("open group", name);
    return g;
}

void writeDoubleAttribute(hid_t loc, const std::string& name, double value) {
    if (H5Aexists(loc, name.c_str()) > 0 && H5Adelete(loc, name.c_str()) < 0)
        hdf5Failure("replace attribute", name);
    Handle space = scalarSpace();
    Handle attr(H5Acreate2(loc, name.c_str(), H5T_NATIVE_DOUBLE, space.get(), H5P_DEFAULT, H5P_DEFAULT),
                H5Aclose);
    if (!attr.valid()) hdf5Failure("create attribute", name);
    check(H5Awrite(attr.get(), H5T_NATIVE_DOUBLE, &value), "write attribute", name);
}

// Scalar attribute of a fixed-length, null-terminated string type sized to the text plus its null.
void writeStringAttribute(hid_t loc, const std::string& name, const std::string& text) {
    if (H5Aexists(loc, name.c_str()) > 0 && H5Adelete(loc, name.c_str()) < 0)
        hdf5Failure("replace attribute", name);
    Handle type(H5Tcopy(H5T_C_S1), H5Tclose);
    if (!type.valid() || H5Tset_size(type.get(), text.size() + 1) < 0 ||
        H5Tset_strpad(type.get(), H5T_STR_NULLTERM) < 0)
        hdf5Failure("create attribute", name);
    Handle space = scalarSpace();
    Handle attr(H5Acreate2(loc, name.c_str(), type.get(), space.get(), H5P_DEFAULT, H5P_DEFAULT), H5Aclose);
    if (!attr.valid()) hdf5Failure("create attribute", name);
    check(H5Awrite(attr.get(), type.get(), text.c_str()), "write attribute", name);
}

// The stored form of one chunk of a compressed dataset: the chunk's elements (an edge chunk padded
// with the default fill value 0) shuffled and deflated at level 4, or only shuffled where deflate
// fails (the file's optional deflate filter then stores the chunk with deflate skipped).
struct PackedChunk {
    std::vector<unsigned char> bytes;
    std::uint32_t filterMask = 0;
};

// The rows per chunk of a compressible dataset of n rows (the chunk spans all columns).
hsize_t chunkRowsOf(hsize_t n) {
    return n < kMaxChunkRows ? n : kMaxChunkRows;
}

bool compressed(bool compressible, hsize_t n, hsize_t m) {
    return compressible && n * (m > 0 ? m : 1) > kCompressAbove;
}

// A level-4 deflate stream kept per thread and reset for each chunk: the same output as compress2
// without taking and clearing its state's blocks for every chunk.
class ChunkDeflater {
  public:
    ChunkDeflater() {
        if (deflateInit(&stream_, 4) != Z_OK) throw std::bad_alloc();
    }
    ~ChunkDeflater() { deflateEnd(&stream_); }
    ChunkDeflater(const ChunkDeflater&) = delete;
    ChunkDeflater& operator=(const ChunkDeflater&) = delete;

    // Deflates `bytes` bytes into `out` of `room` bytes; the stored size, or 0 when they do not fit.
    std::size_t pack(const unsigned char* in, std::size_t bytes, unsigned char* out, std::size_t room) {
        if (deflateReset(&stream_) != Z_OK) throw std::bad_alloc();
        stream_.next_in = const_cast<Bytef*>(in);
        stream_.avail_in = static_cast<uInt>(bytes);
        stream_.next_out = out;
        stream_.avail_out = static_cast<uInt>(room);
        return deflate(&stream_, Z_FINISH) == Z_STREAM_END ? static_cast<std::size_t>(stream_.total_out) : 0;
    }

  private:
    z_stream stream_{};
};

// Chunk k of a dataset of n rows of `rowBytes` bytes, packed as the shuffle and deflate filters store it.
PackedChunk packChunk(const unsigned char* data, hsize_t n, std::size_t rowBytes, std::size_t elementSize,
                      std::size_t k) {
    const hsize_t chunkRows = chunkRowsOf(n);
    const hsize_t first = static_cast<hsize_t>(k) * chunkRows;
    const std::size_t bytes = static_cast<std::size_t>(chunkRows) * rowBytes;
    const std::size_t used = static_cast<std::size_t>(std::min(chunkRows, n - first)) * rowBytes;
    const unsigned char* raw = data + static_cast<std::size_t>(first) * rowBytes;
    const std::size_t elements = bytes / elementSize;
    std::vector<unsigned char> shuffled(bytes, 0);
    for (std::size_t i = 0; i < used / elementSize; ++i)
        for (std::size_t b = 0; b < elementSize; ++b) shuffled[b * elements + i] = raw[i * elementSize + b];
    PackedChunk chunk;
    const auto room = static_cast<std::size_t>(std::ceil(static_cast<double>(bytes) * 1.001)) + 12;
    chunk.bytes.resize(room);
    thread_local ChunkDeflater deflater;
    std::size_t stored = 0;
    // A chunk beyond one call's count is left to compress2, which feeds the stream in pieces.
    if (bytes <= std::numeric_limits<uInt>::max() && room <= std::numeric_limits<uInt>::max()) {
        stored = deflater.pack(shuffled.data(), bytes, chunk.bytes.data(), room);
    } else {
        uLongf size = static_cast<uLongf>(room);
        if (compress2(chunk.bytes.data(), &size, shuffled.data(), static_cast<uLong>(bytes), 4) == Z_OK)
            stored = static_cast<std::size_t>(size);
    }
    if (stored > 0) {
        chunk.bytes.resize(stored);
    } else {
        chunk.bytes = std::move(shuffled);
        chunk.filterMask = 1u << 1;  // the second filter of the pipeline, deflate, skipped
    }
    return chunk;
}

// One dataset to pack: its values as bytes, rows (0: none to pack), bytes per row, element size.
struct PackSource {
    const void* data = nullptr;
    hsize_t rows = 0;
    std::size_t rowBytes = 0;
    std::size_t elementSize = 0;
};

// The chunks of every source, packed on the thread team (one job per chunk), or on the calling thread
// alone when `team` is false.
std::vector<std::vector<PackedChunk>> packChunks(const std::vector<PackSource>& sources, bool team = true) {
    std::vector<std::vector<PackedChunk>> packed(sources.size());
    std::vector<std::pair<std::size_t, std::size_t>> jobs;  // (source, chunk)
    for (std::size_t a = 0; a < sources.size(); ++a) {
        const hsize_t n = sources[a].rows;
        if (n == 0) continue;
        const std::size_t chunks = static_cast<std::size_t>((n + kMaxChunkRows - 1) / kMaxChunkRows);
        packed[a].resize(chunks);
        for (std::size_t k = 0; k < chunks; ++k) jobs.emplace_back(a, k);
    }
    const std::int64_t nJobs = static_cast<std::int64_t>(jobs.size());
    bool failed = false;
    const auto pack = [&](std::int64_t j) {
        const auto [a, k] = jobs[static_cast<std::size_t>(j)];
        const PackSource& source = sources[a];
        try {
            packed[a][k] = packChunk(static_cast<const unsigned char*>(source.data), source.rows,
                                     source.rowBytes, source.elementSize, k);
        } catch (...) {
#pragma omp atomic write
            failed = true;
        }
    };
    if (team) {
#pragma omp parallel for schedule(dynamic) if (nJobs > 1)
        for (std::int64_t j = 0; j < nJobs; ++j) pack(j);
    } else {
        for (std::int64_t j = 0; j < nJobs; ++j) pack(j);
    }
    if (failed) throw std::bad_alloc();
    return packed;
}

// A fixed-size dataset of n rows (m columns; rank 1 when m is 0), written whole. Compressible
// datasets above 512 elements are chunked with shuffle and deflate level 4; their chunks are packed
// here (on the team, or on the calling thread alone) or come packed, and are stored as they stand,
// byte for byte what the filters would store.
Handle createDataset(hid_t loc, const std::string& name, hid_t fileType, hid_t memType, const void* data,
                     hsize_t n, hsize_t m, bool compressible,
                     const std::vector<PackedChunk>* packed = nullptr, bool team = true) {
    Handle space = makeSpace(n, m);
    Handle dcpl(H5Pcreate(H5P_DATASET_CREATE), H5Pclose);
    if (!space.valid() || !dcpl.valid()) hdf5Failure("create dataset", name);
    const bool filtered = compressed(compressible, n, m);
    const hsize_t chunk[2] = {chunkRowsOf(n), m};
    if (filtered && (H5Pset_chunk(dcpl.get(), m == 0 ? 1 : 2, chunk) < 0 || H5Pset_shuffle(dcpl.get()) < 0 ||
                     H5Pset_deflate(dcpl.get(), 4) < 0))
        hdf5Failure("create dataset", name);
    Handle ds(H5Dcreate2(loc, name.c_str(), fileType, space.get(), H5P_DEFAULT, dcpl.get(), H5P_DEFAULT),
              H5Dclose);
    if (!ds.valid()) hdf5Failure("create dataset", name);
    if (n == 0) return ds;
    // Chunks are packed only where the values in memory are the file's bytes.
    if (!filtered || H5Tequal(fileType, memType) <= 0) {
        check(H5Dwrite(ds.get(), memType, H5S_ALL, H5S_ALL, H5P_DEFAULT, data), "write dataset", name);
        return ds;
    }
    std::vector<std::vector<PackedChunk>> own;
    if (!packed || packed->empty()) {
        const std::size_t size = H5Tget_size(fileType);
        own = packChunks({{data, n, size * static_cast<std::size_t>(m > 0 ? m : 1), size}}, team);
        packed = &own.front();
    }
    for (std::size_t k = 0; k < packed->size(); ++k) {
        const hsize_t offset[2] = {static_cast<hsize_t>(k) * chunk[0], 0};
        const PackedChunk& c = (*packed)[k];
        check(H5Dwrite_chunk(ds.get(), H5P_DEFAULT, c.filterMask, offset, c.bytes.size(), c.bytes.data()),
              "write dataset", name);
    }
    return ds;
}

// An empty float64 series with an unlimited first dimension, chunked by 256 rows, unfiltered.
Handle createExtendible(hid_t loc, const std::string& name, hsize_t m) {
    const hsize_t maxDims[2] = {H5S_UNLIMITED, m};
    Handle space = makeSpace(0, m, maxDims);
    Handle dcpl(H5Pcreate(H5P_DATASET_CREATE), H5Pclose);
    const hsize_t chunk[2] = {kSeriesChunkRows, m};
    if (!space.valid() || !dcpl.valid() || H5Pset_chunk(dcpl.get(), m == 0 ? 1 : 2, chunk) < 0)
        hdf5Failure("create dataset", name);
    Handle ds(
        H5Dcreate2(loc, name.c_str(), H5T_IEEE_F64LE, space.get(), H5P_DEFAULT, dcpl.get(), H5P_DEFAULT),
        H5Dclose);
    if (!ds.valid()) hdf5Failure("create dataset", name);
    return ds;
}

// Grows a series by `rows` rows of m columns (rank 1 when m is 0) and writes them.
void appendRows(hid_t ds, const std::string& name, const double* data, hsize_t rows, hsize_t m) {
    if (rows == 0) return;
    const int rank = m == 0 ? 1 : 2;
    hsize_t dims[2] = {0, 0};
    {
        Handle space(H5Dget_space(ds), H5Sclose);
        if (!space.valid() || H5Sget_simple_extent_ndims(space.get()) != rank ||
            H5Sget_simple_extent_dims(space.get(), dims, nullptr) < 0)
            hdf5Failure("extend dataset", name);
    }
    const hsize_t start[2] = {dims[0], 0};
    const hsize_t count[2] = {rows, m};
    const hsize_t grown[2] = {dims[0] + rows, m};
    check(H5Dset_extent(ds, grown), "extend dataset", name);
    Handle fileSpace(H5Dget_space(ds), H5Sclose);
    Handle memSpace(H5Screate_simple(rank, count, nullptr), H5Sclose);
    if (!fileSpace.valid() || !memSpace.valid() ||
        H5Sselect_hyperslab(fileSpace.get(), H5S_SELECT_SET, start, nullptr, count, nullptr) < 0)
        hdf5Failure("extend dataset", name);
    check(H5Dwrite(ds, H5T_NATIVE_DOUBLE, memSpace.get(), fileSpace.get(), H5P_DEFAULT, data),
          "write dataset", name);
}

std::string joinLines(const std::vector<std::string>& lines) {
    std::string out;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (i > 0) out += '\n';
        out += lines[i];
    }
    return out;
}

// A termination request (SIGTERM, SIGINT, SIGHUP) that arrives while the stored file is being
// updated in place is held until the update is closed and then delivered as it would have been: a
// run ended by one leaves a whole file. The handlers are process-wide, so whichever thread receives
// the signal only records it.
volatile std::sig_atomic_t heldSignal = 0;

extern "C" void holdSignal(int signal) {
    heldSignal = signal;
}

class DeferredTermination {
  public:
    DeferredTermination() {
        heldSignal = 0;
        struct sigaction hold {};
        hold.sa_handler = holdSignal;
        sigemptyset(&hold.sa_mask);
        for (std::size_t i = 0; i < kSignals.size(); ++i)
            installed_[i] = sigaction(kSignals[i], &hold, &saved_[i]) == 0;
    }
    ~DeferredTermination() {
        for (std::size_t i = 0; i < kSignals.size(); ++i)
            if (installed_[i]) sigaction(kSignals[i], &saved_[i], nullptr);
        if (const int signal = heldSignal; signal != 0) {
            heldSignal = 0;
            std::raise(signal);
        }
    }
    DeferredTermination(const DeferredTermination&) = delete;
    DeferredTermination& operator=(const DeferredTermination&) = delete;

  private:
    static constexpr std::array<int, 3> kSignals = {SIGTERM, SIGINT, SIGHUP};
    std::array<struct sigaction, 3> saved_{};
    std::array<bool, 3> installed_{};
};

// Opens the file read-write; -1 on failure.
hid_t quietOpen(const std::string& path, hid_t fapl) {
    QuietErrors quiet;
    return H5Fopen(path.c_str(), H5F_ACC_RDWR, fapl);
}

// A short pause between open attempts, without giving up the processor.
void shortPause() {
    volatile double sum = 0.0;
    for (int i = 0; i < 2000000; ++i) sum = sum + 1.0;
}

void checkSize(const char* what, std::size_t have, std::size_t want) {
    if (have != want)
        throw std::runtime_error(std::string("results file: ") + what + " holds " + std::to_string(have) +
                                 " values, expected " + std::to_string(want));
}

// A new first image in memory (no backing file) under the results file's name.
hid_t createImage(const std::string& path) {
    Handle fapl = fileAccessList();
    if (!fapl.valid() || H5Pset_fapl_core(fapl.get(), 1 << 20, false) < 0)
        throw std::runtime_error("cannot create results file " + path);
    const hid_t image = H5Fcreate(path.c_str(), H5F_ACC_TRUNC, H5P_DEFAULT, fapl.get());
    if (image < 0) throw std::runtime_error("cannot create results file " + path);
    return image;
}

// The grid's arrays of c cells as create takes them.
struct GridArrays {
    std::int32_t nx = 0, ny = 0, nz = 0;
    std::size_t c = 0;
    const double* points = nullptr;
    const std::int32_t* cells = nullptr;
    const std::int32_t* ijk = nullptr;
    const std::int32_t* actnum = nullptr;
};

// The first image's root attributes, grid datasets (their four arrays packed in one pass, on the team
// or on the calling thread alone) and empty groups static, wells, steps (with steps/time) and summary.
void storeGrid(hid_t f, const std::string& title, const std::string& simulator, bool runFile,
               const GridArrays& g, bool team) {
    const std::size_t c = g.c;
    const std::vector<std::vector<PackedChunk>> packed =
        packChunks({{g.points, compressed(true, 8 * c, 3) ? 8 * c : 0, 3 * sizeof(double), sizeof(double)},
                    {g.cells, compressed(true, c, 8) ? c : 0, 8 * sizeof(std::int32_t), sizeof(std::int32_t)},
                    {g.ijk, compressed(true, c, 3) ? c : 0, 3 * sizeof(std::int32_t), sizeof(std::int32_t)},
                    {g.actnum, compressed(true, c, 0) ? c : 0, sizeof(std::int32_t), sizeof(std::int32_t)}},
                   team);
    writeStringAttribute(f, sres::kFormatAttribute, sres::kFormat);
    writeStringAttribute(f, sres::kTitleAttribute, title);
    writeStringAttribute(f, sres::kSimulatorAttribute, simulator);
    writeDoubleAttribute(f, sres::kVersionAttribute, sres::kVersion);
    if (runFile) writeStringAttribute(f, sres::kRunAttribute, sres::kRunning);
    {
        Handle grid = createGroup(f, sres::kGrid);
        const std::int32_t dims[3] = {g.nx, g.ny, g.nz};
        createDataset(grid.get(), sres::kDims, H5T_STD_I32LE, H5T_NATIVE_INT32, dims, 3, 0, false);
        createDataset(grid.get(), sres::kPoints, H5T_IEEE_F64LE, H5T_NATIVE_DOUBLE, g.points, 8 * c, 3, true,
                      &packed[0]);
        createDataset(grid.get(), sres::kCells, H5T_STD_I32LE, H5T_NATIVE_INT32, g.cells, c, 8, true,
                      &packed[1]);
        createDataset(grid.get(), sres::kIjk, H5T_STD_I32LE, H5T_NATIVE_INT32, g.ijk, c, 3, true, &packed[2]);
        createDataset(grid.get(), sres::kActnum, H5T_STD_I32LE, H5T_NATIVE_INT32, g.actnum, c, 0, true,
                      &packed[3]);
    }
    createGroup(f, sres::kStatic);
    createGroup(f, sres::kWells);
    {
        Handle steps = createGroup(f, sres::kSteps);
        createExtendible(steps.get(), sres::kTime, 0);
    }
    createGroup(f, sres::kSummary);
}

// Group lgr of the display cells, with its empty static group.
void storeLgrGrid(hid_t f, const std::vector<double>& points, const std::vector<std::int32_t>& cells,
                  const std::vector<std::int32_t>& parent, bool team) {
    const std::size_t l = parent.size();
    Handle lgr = createGroup(f, sres::kLgr);
    createDataset(lgr.get(), sres::kPoints, H5T_IEEE_F64LE, H5T_NATIVE_DOUBLE, points.data(), 8 * l, 3, true,
                  nullptr, team);
    createDataset(lgr.get(), sres::kCells, H5T_STD_I32LE, H5T_NATIVE_INT32, cells.data(), l, 8, true, nullptr,
                  team);
    createDataset(lgr.get(), sres::kParent, H5T_STD_I32LE, H5T_NATIVE_INT32, parent.data(), l, 0, true,
                  nullptr, team);
    createGroup(lgr.get(), sres::kStatic);
}

// lgr/static/NAME with its unit.
void storeLgrStatic(hid_t f, const std::string& name, const std::string& unit,
                    const std::vector<double>& values, bool team) {
    Handle group = openGroup(f, sres::path(sres::kLgr, sres::kStatic));
    Handle ds = createDataset(group.get(), name, H5T_IEEE_F64LE, H5T_NATIVE_DOUBLE, values.data(),
                              values.size(), 0, true, nullptr, team);
    writeStringAttribute(ds.get(), sres::kUnitAttribute, unit);
}

// static/NAME: the body of writeStatic's update, with its chunks packed or to pack.
void storeStatic(hid_t file, const std::string& name, const std::string& unit,
                 const std::vector<double>& values, const std::vector<PackedChunk>* packed) {
    Handle group = openGroup(file, sres::kStatic);
    Handle ds = createDataset(group.get(), name, H5T_IEEE_F64LE, H5T_NATIVE_DOUBLE, values.data(),
                              values.size(), 0, true, packed);
    writeStringAttribute(ds.get(), sres::kUnitAttribute, unit);
}

// The chunks of the static arrays, packed in one pass on the team or on the calling thread alone.
std::vector<std::vector<PackedChunk>> packStatics(const std::vector<StaticArray>& arrays, bool team) {
    std::vector<PackSource> sources;
    for (const StaticArray& a : arrays)
        sources.push_back({a.values.data(), compressed(true, a.values.size(), 0) ? a.values.size() : 0,
                           sizeof(double), sizeof(double)});
    return packChunks(sources, team);
}

// Stores the in-memory image `image`, closed here in any case, at `path`: copied out (its fresh pages
// mapped on the team when `team`), resealed, written under the temporary name of `file` (made here
// when null), synced and renamed over the path. Throws "cannot create results file <path>" or
// "cannot write <path>: <reason>".
void storeImage(hid_t image, const std::string& path, std::unique_ptr<ReplacementFile> file, bool team) {
    std::vector<unsigned char> bytes;
    {
        QuietErrors quiet;
        ssize_t size = H5Fflush(image, H5F_SCOPE_GLOBAL) < 0 ? -1 : H5Fget_file_image(image, nullptr, 0);
        if (size > 0) {
            // The copy's fresh pages (tens of megabytes for a large grid) are mapped on the team.
            if (team) reserveOnTeam(bytes, static_cast<std::size_t>(size));
            bytes.resize(static_cast<std::size_t>(size));
            size = H5Fget_file_image(image, bytes.data(), bytes.size());
        }
        const bool closed = H5Fclose(image) >= 0;
        if (size <= 0 || !closed) writeFailure(path, "HDF5 cannot build the file image");
    }
    resealSresSuperblock(bytes);
    if (!file) file = std::make_unique<ReplacementFile>(path);
    if (!file->isOpen()) throw std::runtime_error("cannot create results file " + path);
    file->write(bytes.data(), bytes.size());
    int err = file->finish(true) ? 0 : file->error();
    if (err == 0) err = file->replaceTarget();
    if (err != 0) writeFailure(path, std::strerror(err));
}

}  // namespace

// The writer thread of background mode and its queue of writes, run in call order. After a failure
// the queued writes are dropped and the failure is kept for the caller.
struct SresWriter::Queue {
    std::mutex mutex;
    std::condition_variable queued;                             // a write queued, or the end asked
    std::condition_variable done;                               // a write ended
    std::deque<std::pair<bool, std::function<void()>>> writes;  // (a step, the write)
    int steps = 0;                                              // steps queued or running
    bool running = false;
    bool ending = false;
    std::exception_ptr failure;
    bool failureThrown = false;
    std::thread thread;

    Queue() : thread([this] { work(); }) {}

    void work() {
        std::unique_lock lock(mutex);
        for (;;) {
            queued.wait(lock, [&] { return ending || !writes.empty(); });
            if (writes.empty()) return;
            auto [step, write] = std::move(writes.front());
            writes.pop_front();
            running = true;
            const bool skip = failure != nullptr;
            lock.unlock();
            std::exception_ptr failed;
            if (!skip) {
                try {
                    write();
                } catch (...) {
                    failed = std::current_exception();
                }
            }
            write = nullptr;  // the write's arrays are freed before a waiting step queues more
            lock.lock();
            if (failed && !failure) failure = failed;
            running = false;
            steps -= step ? 1 : 0;
            done.notify_all();
        }
    }
    void wait(std::unique_lock<std::mutex>& lock) {
        done.wait(lock, [&] { return writes.empty() && !running; });
    }
    // Throws the kept failure (it stays kept).
    void rethrow() {
        if (!failure) return;
        failureThrown = true;
        std::rethrow_exception(failure);
    }
    ~Queue() {
        {
            std::unique_lock lock(mutex);
            wait(lock);
            ending = true;
        }
        queued.notify_all();
        thread.join();
    }
};

SresWriter::SresWriter() = default;

void SresWriter::setBackground(bool background) {
    if (background == (queue_ != nullptr)) return;
    if (background) {
        queue_ = std::make_unique<Queue>();
        return;
    }
    std::exception_ptr failure;
    {
        std::unique_lock lock(queue_->mutex);
        queue_->wait(lock);
        failure = queue_->failure;
    }
    queue_.reset();
    if (failure) std::rethrow_exception(failure);
}

void SresWriter::settle() const {
    if (!queue_) return;
    std::unique_lock lock(queue_->mutex);
    queue_->wait(lock);
    queue_->rethrow();
}

void SresWriter::enqueue(bool large, std::function<void()> write) {
    {
        std::unique_lock lock(queue_->mutex);
        queue_->rethrow();
        if (large) {
            queue_->done.wait(lock, [&] { return queue_->steps < 2 || queue_->failure; });
            queue_->rethrow();
            ++queue_->steps;
        }
        queue_->writes.emplace_back(large, std::move(write));
    }
    queue_->queued.notify_one();
}

void SresWriter::beginWrite() {
    if (queue_ && image_ < 0) {
        std::unique_lock lock(queue_->mutex);
        queue_->rethrow();
        return;
    }
    settle();
    finishImage();
}

std::int64_t SresWriter::openFile() const {
    if (queue_) {
        std::unique_lock lock(queue_->mutex);
        queue_->wait(lock);
    }
    return openStored();
}

std::int64_t SresWriter::openStored() const {
    Handle fapl = fileAccessList();
    for (int attempt = 0; attempt < kOpenAttempts; ++attempt) {
        const hid_t id = quietOpen(path_, fapl.get());
        if (id >= 0) return id;
        if (attempt + 1 < kOpenAttempts) shortPause();
    }
    throw std::runtime_error("cannot open results file " + path_);
}

SresWriter::~SresWriter() {
    queue_.reset();
    if (image_ >= 0) {
        QuietErrors quiet;
        H5Fclose(image_);
    }
}

void SresWriter::dropImage() {
    if (image_ >= 0) H5Fclose(std::exchange(image_, -1));
    path_.clear();
}

void SresWriter::update(std::uint64_t bytes, const std::function<void(std::int64_t file)>& body) {
    QuietErrors quiet;
    if (image_ >= 0) {
        try {
            body(image_);
        } catch (...) {
            dropImage();
            throw;
        }
        return;
    }
    if (broken_) writeFailure(path_, "an earlier write to this file failed");
    reserveSpace(path_, bytes);
    const DeferredTermination defer;
    // Readers wait from the open to the close: they see the file as the last update left it.
    const SresTurn turn(path_, SresTurn::Kind::Write);
    const hid_t file = openStored();
    // A file that HDF5 cannot close is left to the process's end: HDF5 would only try to flush it.
    auto closeFile = [&] {
        if (H5Fclose(file) < 0) broken_ = true;
    };
    try {
        body(file);
    } catch (const Hdf5Failure& e) {
        closeFile();
        if (!e.ioReason.empty()) writeFailure(path_, e.ioReason);
        throw std::runtime_error(e.what());
    } catch (...) {
        closeFile();
        throw;
    }
    if (H5Fflush(file, H5F_SCOPE_GLOBAL) < 0) {
        const std::string reason = ioFailureReason();
        closeFile();
        writeFailure(path_, reason.empty() ? "HDF5 cannot flush the file" : reason);
    }
    if (H5Fclose(file) < 0) {
        broken_ = true;
        const std::string reason = ioFailureReason();
        writeFailure(path_, reason.empty() ? "HDF5 cannot close the file" : reason);
    }
}

std::size_t SresWriter::startFile(std::int32_t nx, std::int32_t ny, std::int32_t nz, std::size_t points,
                                  std::size_t cells, std::size_t ijk, std::size_t actnum) {
    if (queue_) {
        // A new file: a failure of the last file's queue not yet thrown is thrown here, once.
        std::exception_ptr failure;
        {
            std::unique_lock lock(queue_->mutex);
            queue_->wait(lock);
            if (!queue_->failureThrown) failure = queue_->failure;
            queue_->failure = nullptr;
            queue_->failureThrown = false;
        }
        if (failure) std::rethrow_exception(failure);
    }
    dropImage();
    broken_ = false;
    // The product of two 32-bit dimensions fits 64 bits; the third factor is checked before it is
    // applied, so huge dimensions are refused instead of overflowing.
    const std::int64_t layer = static_cast<std::int64_t>(nx) * ny;
    constexpr std::int64_t kMostCells = std::numeric_limits<std::int32_t>::max();
    if (nx < 0 || ny < 0 || nz < 0 || (nz > 0 && layer > kMostCells / nz))
        throw std::runtime_error("results file: grid dimensions out of range");
    const std::int64_t count = layer * nz;
    const auto c = static_cast<std::size_t>(count);
    checkSize("grid points", points, 24 * c);
    checkSize("grid cells", cells, 8 * c);
    checkSize("grid ijk", ijk, 3 * c);
    checkSize("grid actnum", actnum, c);

    cellCount_ = static_cast<std::int32_t>(count);
    stepIndex_ = 0;
    lastTime_ = 0.0;
    summaryStarted_ = false;
    pendingTimes_.clear();
    pendingRows_.clear();
    return c;
}

void SresWriter::create(const std::string& path, const std::string& title, const std::string& simulator,
                        std::int32_t nx, std::int32_t ny, std::int32_t nz, const std::vector<double>& points,
                        const std::vector<std::int32_t>& cells, const std::vector<std::int32_t>& ijk,
                        const std::vector<std::int32_t>& actnum) {
    const std::size_t c = startFile(nx, ny, nz, points.size(), cells.size(), ijk.size(), actnum.size());
    // The image lives in memory (no backing file) until finishImage stores it whole.
    QuietErrors quiet;
    image_ = createImage(path);
    path_ = path;
    const GridArrays grid{nx, ny, nz, c, points.data(), cells.data(), ijk.data(), actnum.data()};
    update(0, [&](hid_t f) { storeGrid(f, title, simulator, runFile_, grid, true); });
}

namespace {

// Frees the storage of every vector given.
template <class... Vectors>
void releaseAll(Vectors&... vectors) {
    (std::exchange(vectors, {}), ...);
}

}  // namespace

// The first image that writeSresStatic gathered, stored by the writer thread: built in memory as
// create, writeLgrGrid and writeStatics build it, with its chunks packed on that thread alone.
struct SresWriter::ImageJob {
    std::string path;
    bool runFile = false;
    SresFirstImage image;
    std::unique_ptr<ReplacementFile> file;

    void run() {
        QuietErrors quiet;
        const SresFirstImage& m = image;
        const hid_t f = createImage(path);
        try {
            const GridArrays grid{
                m.nx,           m.ny,         m.nz,           m.actnum.size(), m.points.data(),
                m.cells.data(), m.ijk.data(), m.actnum.data()};
            storeGrid(f, m.title, m.simulator, runFile, grid, false);
            // Each array is freed once the image holds it: the run's first step needs the memory.
            releaseAll(image.points, image.cells, image.ijk, image.actnum);
            if (!m.lgrParent.empty()) storeLgrGrid(f, m.lgrPoints, m.lgrCells, m.lgrParent, false);
            releaseAll(image.lgrPoints, image.lgrCells, image.lgrParent);
            std::vector<std::vector<PackedChunk>> packed = packStatics(m.statics, false);
            for (std::size_t i = 0; i < m.statics.size(); ++i) {
                StaticArray& a = image.statics[i];
                storeStatic(f, a.name, a.unit, a.values, &packed[i]);
                if (!a.display.empty()) storeLgrStatic(f, a.name, a.unit, a.display, false);
                releaseAll(a.values, a.display, packed[i]);
            }
        } catch (...) {
            H5Fclose(f);
            throw;
        }
        storeImage(f, path, std::move(file), false);
        // What this thread took for the image (its chunks, the image and its copy) sits in its own
        // arena, which the run's thread does not reuse: given back to the system at once.
#ifdef __GLIBC__
        malloc_trim(0);
#endif
    }
};

void SresWriter::storeFirstImage(const std::string& path, SresFirstImage&& image) {
    if (!queue_) {
        try {
            create(path, image.title, image.simulator, image.nx, image.ny, image.nz, image.points,
                   image.cells, image.ijk, image.actnum);
            writeLgrGrid(image.lgrPoints, image.lgrCells, image.lgrParent);
            writeStatics(image.statics);
        } catch (...) {
            dropImage();
            throw;
        }
        finishImage();
        return;
    }
    // Background mode: every size is checked and the temporary file made here; the writer thread
    // builds, packs and stores the image while the caller goes on.
    try {
        const std::size_t c = startFile(image.nx, image.ny, image.nz, image.points.size(), image.cells.size(),
                                        image.ijk.size(), image.actnum.size());
        const std::size_t l = image.lgrParent.size();
        if (l > 0) {
            checkSize("display-cell points", image.lgrPoints.size(), 24 * l);
            checkSize("display cells", image.lgrCells.size(), 8 * l);
        }
        for (const StaticArray& a : image.statics)
            checkSize(("static array " + a.name).c_str(), a.values.size(), c);
        auto job = std::make_shared<ImageJob>();
        job->file = std::make_unique<ReplacementFile>(path);
        if (!job->file->isOpen()) throw std::runtime_error("cannot create results file " + path);
        job->path = path;
        job->runFile = runFile_;
        job->image = std::move(image);
        path_ = path;
        enqueue(false, [job] { job->run(); });
    } catch (...) {
        dropImage();
        throw;
    }
}

namespace {

// Bob Jenkins' lookup3 hash (byte by byte), the checksum of the HDF5 1.10 file format.
std::uint32_t lookup3(const unsigned char* k, std::size_t length) {
    const auto rot = [](std::uint32_t x, int r) { return (x << r) | (x >> (32 - r)); };
    std::uint32_t a = 0xdeadbeefu + static_cast<std::uint32_t>(length), b = a, c = a;
    const auto word = [&](std::size_t at, std::size_t n) {
        std::uint32_t w = 0;
        for (std::size_t i = 0; i < n; ++i) w += static_cast<std::uint32_t>(k[at + i]) << (8 * i);
        return w;
    };
    while (length > 12) {
        a += word(0, 4);
        b += word(4, 4);
        c += word(8, 4);
        a -= c;
        a ^= rot(c, 4);
        c += b;
        b -= a;
        b ^= rot(a, 6);
        a += c;
        c -= b;
        c ^= rot(b, 8);
        b += a;
        a -= c;
        a ^= rot(c, 16);
        c += b;
        b -= a;
        b ^= rot(a, 19);
        a += c;
        c -= b;
        c ^= rot(b, 4);
        b += a;
        length -= 12;
        k += 12;
    }
    if (length == 0) return c;
    a += word(0, std::min<std::size_t>(length, 4));
    if (length > 4) b += word(4, std::min<std::size_t>(length - 4, 4));
    if (length > 8) c += word(8, length - 8);
    c ^= b;
    c -= rot(b, 14);
    a ^= c;
    a -= rot(c, 11);
    b ^= a;
    b -= rot(a, 25);
    c ^= b;
    c -= rot(b, 16);
    a ^= c;
    a -= rot(c, 4);
    b ^= a;
    b -= rot(a, 14);
    c ^= b;
    c -= rot(b, 24);
    return c;
}

}  // namespace

// The image of a file still open clears the superblock's "open for writing" flags but keeps the
// checksum of the open superblock (libhdf5 1.10): the checksum is made again for the bytes stored.
void resealSresSuperblock(std::vector<unsigned char>& bytes) {
    if (bytes.size() < 12 || bytes[8] < 2) return;
    const std::size_t end = 12 + 4 * static_cast<std::size_t>(bytes[9]);
    if (bytes.size() < end + 4) return;
    const std::uint32_t sum = lookup3(bytes.data(), end);
    for (int i = 0; i < 4; ++i) bytes[end + i] = static_cast<unsigned char>(sum >> (8 * i));
}

bool clearSresWriteFlags(std::vector<unsigned char>& bytes) {
    // Superblock 3: byte 11 holds the file-consistency flags (bit 0 open for writing, bit 2 SWMR).
    if (bytes.size() < 12 || bytes[8] < 3 || bytes[11] == 0) return false;
    bytes[11] = 0;
    resealSresSuperblock(bytes);
    return true;
}

void SresWriter::finishImage() {
    if (image_ < 0) return;
    try {
        storeImage(std::exchange(image_, -1), path_, nullptr, true);
    } catch (...) {
        path_.clear();
        throw;
    }
}

void SresWriter::writeStatic(const std::string& name, const std::string& unit,
                             const std::vector<double>& values) {
    if (path_.empty()) return;
    checkSize(("static array " + name).c_str(), values.size(), static_cast<std::size_t>(cellCount_));
    settle();
    update(spaceFor(8 * values.size(), 1), [&](hid_t f) { storeStatic(f, name, unit, values, nullptr); });
}

void SresWriter::writeStatics(const std::vector<StaticArray>& arrays) {
    if (path_.empty()) return;
    settle();
    for (const StaticArray& a : arrays)
        checkSize(("static array " + a.name).c_str(), a.values.size(), static_cast<std::size_t>(cellCount_));
    const std::vector<std::vector<PackedChunk>> packed = packStatics(arrays, true);
    for (std::size_t i = 0; i < arrays.size(); ++i) {
        const StaticArray& a = arrays[i];
        update(spaceFor(8 * a.values.size(), 1),
               [&](hid_t f) { storeStatic(f, a.name, a.unit, a.values, &packed[i]); });
        writeLgrStatic(a.name, a.unit, a.display);
    }
}

void SresWriter::writeLgrGrid(const std::vector<double>& points, const std::vector<std::int32_t>& cells,
                              const std::vector<std::int32_t>& parent) {
    if (path_.empty() || parent.empty()) return;
    const std::size_t l = parent.size();
    checkSize("display-cell points", points.size(), 24 * l);
    checkSize("display cells", cells.size(), 8 * l);
    settle();
    update(spaceFor(8 * points.size() + 4 * (cells.size() + l), 5),
           [&](hid_t f) { storeLgrGrid(f, points, cells, parent, true); });
}

void SresWriter::writeLgrStatic(const std::string& name, const std::string& unit,
                                const std::vector<double>& values) {
    if (path_.empty() || values.empty()) return;
    settle();
    update(spaceFor(8 * values.size(), 1), [&](hid_t f) { storeLgrStatic(f, name, unit, values, true); });
}

void SresWriter::writeWells(const std::string& well, const std::string& type, const std::vector<double>& path,
                            const std::vector<std::int32_t>& cells) {
    if (path_.empty()) return;
    if (path.size() % 3 != 0)
        throw std::runtime_error("results file: the track of well " + well + " is not a list of points");
    beginWrite();
    if (queue_)
        enqueue(false, [this, well, type, path, cells] { storeWell(well, type, path, cells); });
    else
        storeWell(well, type, path, cells);
}

void SresWriter::storeWell(const std::string& well, const std::string& type, const std::vector<double>& path,
                           const std::vector<std::int32_t>& cells) {
    update(spaceFor(8 * path.size() + 4 * cells.size() + well.size(), 3), [&](hid_t f) {
        Handle wells = openGroup(f, sres::kWells);
        Handle group = createGroup(wells.get(), well);
        writeStringAttribute(group.get(), sres::kWellType, type);
        createDataset(group.get(), sres::kPath, H5T_IEEE_F64LE, H5T_NATIVE_DOUBLE, path.data(),
                      path.size() / 3, 3, false);
        createDataset(group.get(), sres::kCells, H5T_STD_I32LE, H5T_NATIVE_INT32, cells.data(), cells.size(),
                      0, false);
    });
}

void SresWriter::writeStepArrays(double timeDays, const std::vector<StepArray>& gridArrays,
                                 const std::vector<StepArray>& displayArrays) {
    if (path_.empty()) return;
    if (queue_) {
        // The caller may change its arrays after the call: the queued write keeps copies.
        writeOwnedStep(timeDays, std::vector<StepArray>(gridArrays), std::vector<StepArray>(displayArrays));
        return;
    }
    finishImage();
    storeStep(sres::stepName(stepIndex_), timeDays, gridArrays, displayArrays, true);
    ++stepIndex_;
    lastTime_ = std::max(lastTime_, timeDays);
}

void SresWriter::writeOwnedStep(double timeDays, std::vector<StepArray>&& gridArrays,
                                std::vector<StepArray>&& displayArrays) {
    if (path_.empty()) return;
    if (!queue_) {
        writeStepArrays(timeDays, gridArrays, displayArrays);
        return;
    }
    beginWrite();
    enqueue(true, [this, name = sres::stepName(stepIndex_), timeDays, grid = std::move(gridArrays),
                   display = std::move(displayArrays)] { storeStep(name, timeDays, grid, display, false); });
    ++stepIndex_;
    lastTime_ = std::max(lastTime_, timeDays);
}

void SresWriter::storeStep(const std::string& name, double timeDays, const std::vector<StepArray>& gridArrays,
                           const std::vector<StepArray>& displayArrays, bool team) {
    std::uint64_t payload = 8 * kSeriesChunkRows;  // a new chunk of steps/time
    for (const auto* arrays : {&gridArrays, &displayArrays})
        for (const StepArray& a : *arrays) payload += 4 * a.values.size() + a.name.size() + a.unit.size();
    // The compressed arrays' chunks are packed beforehand, all of them on the thread team.
    std::vector<PackSource> sources;
    for (const auto* arrays : {&gridArrays, &displayArrays})
        for (const StepArray& a : *arrays)
            sources.push_back({a.values.data(), compressed(true, a.values.size(), 0) ? a.values.size() : 0,
                               sizeof(float), sizeof(float)});
    const std::vector<std::vector<PackedChunk>> packed = packChunks(sources, team);
    update(spaceFor(payload, 2 + gridArrays.size() + displayArrays.size()), [&](hid_t f) {
        Handle steps = openGroup(f, sres::kSteps);
        Handle step = createGroup(steps.get(), name);
        writeDoubleAttribute(step.get(), sres::kTime, timeDays);
        std::size_t index = 0;
        auto writeArrays = [&](hid_t loc, const std::vector<StepArray>& arrays) {
            for (const StepArray& a : arrays) {
                Handle ds = createDataset(loc, a.name, H5T_IEEE_F32LE, H5T_NATIVE_FLOAT, a.values.data(),
                                          a.values.size(), 0, true, &packed[index++]);
                writeStringAttribute(ds.get(), sres::kUnitAttribute, a.unit);
            }
        };
        writeArrays(step.get(), gridArrays);
        if (!displayArrays.empty()) {
            Handle lgr = createGroup(step.get(), sres::kLgr);
            writeArrays(lgr.get(), displayArrays);
        }
        Handle times(H5Dopen2(steps.get(), sres::kTime, H5P_DEFAULT), H5Dclose);
        if (!times.valid()) hdf5Failure("open dataset", sres::path(sres::kSteps, sres::kTime));
        appendRows(times.get(), sres::path(sres::kSteps, sres::kTime), &timeDays, 1, 0);
    });
}

void SresWriter::setSummaryColumns(const std::vector<std::string>& names,
                                   const std::vector<std::string>& units) {
    if (path_.empty() || summaryStarted_) return;
    // Queued rows hold one value per column; another column count would make them unreadable.
    if (!pendingTimes_.empty() && names.size() != summaryNames_.size())
        throw std::runtime_error("summary columns changed while rows are queued");
    summaryNames_ = names;
    summaryUnits_ = units;
}

void SresWriter::appendSummaryRow(double timeDays, const std::vector<double>& values) {
    if (path_.empty()) return;
    if (values.size() != summaryNames_.size()) throw std::runtime_error("summary row size mismatch");
    pendingTimes_.push_back(timeDays);
    pendingRows_.insert(pendingRows_.end(), values.begin(), values.end());
}

void SresWriter::flushSummary() {
    if (path_.empty()) return;
    if (pendingTimes_.empty() && summaryStarted_) return;
    beginWrite();
    const bool start = !summaryStarted_;
    const std::size_t k = summaryNames_.size();
    if (queue_) {
        // The names and units are needed only by the write that starts the summary.
        enqueue(false, [this, start, names = start ? summaryNames_ : std::vector<std::string>{},
                        units = start ? summaryUnits_ : std::vector<std::string>{}, k, times = pendingTimes_,
                        rows = pendingRows_] { storeSummary(start, names, units, k, times, rows); });
    } else {
        storeSummary(start, summaryNames_, summaryUnits_, k, pendingTimes_, pendingRows_);
    }
    summaryStarted_ = true;
    for (const double t : pendingTimes_) lastTime_ = std::max(lastTime_, t);
    pendingTimes_.clear();
    pendingRows_.clear();
}

void SresWriter::storeSummary(bool start, const std::vector<std::string>& names,
                              const std::vector<std::string>& units, std::size_t columns,
                              const std::vector<double>& times, const std::vector<double>& rows) {
    const hsize_t k = columns;
    // The rows, and the new chunks of 256 rows that they may start in both series.
    std::uint64_t payload = 8 * (times.size() + 2 * kSeriesChunkRows) * (k + 1);
    if (start)
        for (const auto* texts : {&names, &units})
            for (const std::string& t : *texts) payload += t.size() + 1;
    update(spaceFor(payload, 2), [&](hid_t f) {
        Handle summary = openGroup(f, sres::kSummary);
        if (start) {
            createExtendible(summary.get(), sres::kTime, 0);
            // A table without columns keeps only its times: a series needs at least one column.
            if (k > 0) createExtendible(summary.get(), sres::kData, k);
            writeStringAttribute(summary.get(), sres::kNames, joinLines(names));
            writeStringAttribute(summary.get(), sres::kUnits, joinLines(units));
        }
        if (!times.empty()) {
            const hsize_t n = times.size();
            if (k > 0) {
                Handle data(H5Dopen2(summary.get(), sres::kData, H5P_DEFAULT), H5Dclose);
                if (!data.valid()) hdf5Failure("open dataset", sres::path(sres::kSummary, sres::kData));
                appendRows(data.get(), sres::path(sres::kSummary, sres::kData), rows.data(), n, k);
            }
            Handle timesSet(H5Dopen2(summary.get(), sres::kTime, H5P_DEFAULT), H5Dclose);
            if (!timesSet.valid()) hdf5Failure("open dataset", sres::path(sres::kSummary, sres::kTime));
            appendRows(timesSet.get(), sres::path(sres::kSummary, sres::kTime), times.data(), n, 0);
        }
    });
}

void SresWriter::markComplete() {
    if (path_.empty()) return;
    beginWrite();
    if (queue_) {
        enqueue(false, [this, end = lastTime_] { storeComplete(end); });
        settle();
    } else {
        storeComplete(lastTime_);
    }
}

void SresWriter::writeLog(const std::string& text) {
    if (path_.empty()) return;
    beginWrite();
    if (queue_)
        enqueue(false, [this, text] { storeLog(text); });
    else
        storeLog(text);
}

void SresWriter::storeLog(const std::string& text) {
    update(spaceFor(text.size() + 64, 1),
           [&](hid_t f) { writeStringAttribute(f, sres::kLogAttribute, text); });
}

void SresWriter::storeComplete(double endDays) {
    update(spaceFor(64, 1), [&](hid_t f) {
        writeDoubleAttribute(f, sres::kEndAttribute, endDays);
        writeStringAttribute(f, sres::kRunAttribute, sres::kComplete);
    });
}

}  // namespace zan

namespace zan {

namespace {

// A dataset of the base file read whole as doubles, with its dimensions; empty when it is missing
// or of another rank than `rank`.
std::vector<double> readBaseDoubles(hid_t file, const std::string& name, int rank,
                                    std::vector<hsize_t>& dims) {
    dims.clear();
    Handle ds(H5Dopen2(file, name.c_str(), H5P_DEFAULT), H5Dclose);
    if (!ds.valid()) return {};
    Handle space(H5Dget_space(ds.get()), H5Sclose);
    if (!space.valid() || H5Sget_simple_extent_ndims(space.get()) != rank) return {};
    dims.assign(static_cast<std::size_t>(rank), 0);
    H5Sget_simple_extent_dims(space.get(), dims.data(), nullptr);
    hsize_t count = 1;
    for (const hsize_t d : dims) count *= d;
    // A series of report times or summary rows: no more values than the file has bytes for.
    hsize_t fileBytes = 0;
    H5Fget_filesize(file, &fileBytes);
    if (count > fileBytes / sizeof(double) + 1) return {};
    std::vector<double> values(static_cast<std::size_t>(count));
    if (count > 0 && H5Dread(ds.get(), H5T_NATIVE_DOUBLE, H5S_ALL, H5S_ALL, H5P_DEFAULT, values.data()) < 0)
        return {};
    return values;
}

std::string readBaseString(hid_t location, const std::string& attribute) {
    if (H5Aexists(location, attribute.c_str()) <= 0) return {};
    Handle attr(H5Aopen(location, attribute.c_str(), H5P_DEFAULT), H5Aclose);
    Handle type(attr.valid() ? H5Aget_type(attr.get()) : -1, H5Tclose);
    if (!type.valid() || H5Tget_class(type.get()) != H5T_STRING || H5Tis_variable_str(type.get()) > 0)
        return {};
    std::string text(H5Tget_size(type.get()), '\0');
    if (text.empty() || H5Aread(attr.get(), type.get(), text.data()) < 0) return {};
    return text.substr(0, text.find('\0'));
}

// The number of leading entries of `times` up to `day`, with the tolerance of the carried table rows.
std::size_t countUntil(const std::vector<double>& times, double day) {
    std::size_t n = 0;
    while (n < times.size() && !(times[n] > day * 1.000000000001 + 1e-9)) ++n;
    return n;
}

}  // namespace

SresBaseFile::SresBaseFile(const std::string& path) : path_(path) {
    QuietErrors quiet;
    Handle fapl(H5Pcreate(H5P_FILE_ACCESS), H5Pclose);
#if H5_VERSION_GE(1, 10, 7)
    if (fapl.valid()) H5Pset_file_locking(fapl.get(), false, true);
#endif
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) {
        fault_ = std::strerror(errno);
        return;
    }
    if (!S_ISREG(st.st_mode)) {
        fault_ = "not a regular file";
        return;
    }
    id_ = H5Fopen(path.c_str(), H5F_ACC_RDONLY, fapl.get());
    if (id_ >= 0) return;
    // A writer killed inside an update leaves the write flags set, which libhdf5 refuses.
    std::vector<unsigned char> bytes;
    if (std::ifstream in(path, std::ios::binary);
        in && static_cast<std::uint64_t>(st.st_size) < (1ull << 32)) {
        bytes.resize(static_cast<std::size_t>(st.st_size));
        if (!in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size())))
            bytes.clear();
    }
    if (clearSresWriteFlags(bytes) && H5Pset_fapl_core(fapl.get(), 1 << 20, false) >= 0 &&
        H5Pset_file_image(fapl.get(), bytes.data(), bytes.size()) >= 0)
        id_ = H5Fopen((path + " (read in memory)").c_str(), H5F_ACC_RDONLY, fapl.get());
    if (id_ < 0) fault_ = "HDF5 cannot open it";
}

SresBaseFile::~SresBaseFile() {
    if (id_ >= 0) H5Fclose(id_);
}

SresCarry SresWriter::carryReports(const SresBaseFile& base, double untilDay) {
    SresCarry carry;
    if (path_.empty() || !base.isOpen()) return carry;
    settle();
    finishImage();
    const hid_t b = base.id();
    std::vector<std::string> notes;
    std::vector<hsize_t> dims;
    std::vector<double> stepTimes;
    std::vector<std::string> wells;
    {
        QuietErrors quiet;
        Handle baseDims(H5Dopen2(b, sres::path(sres::kGrid, sres::kDims).c_str(), H5P_DEFAULT), H5Dclose);
        std::int32_t d[3] = {-1, -1, -1};
        Handle space(baseDims.valid() ? H5Dget_space(baseDims.get()) : -1, H5Sclose);
        const bool three = space.valid() && H5Sget_simple_extent_npoints(space.get()) == 3 &&
                           H5Dread(baseDims.get(), H5T_NATIVE_INT32, H5S_ALL, H5S_ALL, H5P_DEFAULT, d) >= 0;
        const std::int64_t cells = std::int64_t{d[0]} * d[1] * d[2];
        if (!three || d[0] < 0 || d[1] < 0 || d[2] < 0 || cells != cellCount_)
            notes.push_back("its grid differs");
        else
            stepTimes = readBaseDoubles(b, sres::path(sres::kSteps, sres::kTime), 1, dims);
        stepTimes.resize(countUntil(stepTimes, untilDay));
        // Only steps whose groups are there, in their order.
        std::size_t whole = 0;
        while (whole < stepTimes.size() &&
               H5Lexists(b, sres::path(sres::kSteps, sres::stepName(static_cast<int>(whole))).c_str(),
                         H5P_DEFAULT) > 0)
            ++whole;
        stepTimes.resize(whole);
        if (H5Lexists(b, sres::kWells, H5P_DEFAULT) > 0) {
            Handle group(H5Gopen2(b, sres::kWells, H5P_DEFAULT), H5Gclose);
            hsize_t next = 0;
            const auto collect = [](hid_t, const char* name, const H5L_info_t*, void* out) -> herr_t {
                static_cast<std::vector<std::string>*>(out)->emplace_back(name);
                return 0;
            };
            if (group.valid() &&
                H5Literate(group.get(), H5_INDEX_NAME, H5_ITER_NATIVE, &next, collect, &wells) < 0)
                wells.clear();
            std::sort(wells.begin(), wells.end());
        }
    }
    hsize_t baseBytes = 0;
    H5Fget_filesize(b, &baseBytes);
    if (!stepTimes.empty() || !wells.empty())
        update(spaceFor(baseBytes, 2 * (stepTimes.size() + wells.size())), [&](hid_t f) {
            for (const std::string& well : wells) {
                const std::string at = sres::path(sres::kWells, well);
                check(H5Ocopy(b, at.c_str(), f, at.c_str(), H5P_DEFAULT, H5P_DEFAULT), "copy group", at);
            }
            for (std::size_t i = 0; i < stepTimes.size(); ++i) {
                const std::string at = sres::path(sres::kSteps, sres::stepName(static_cast<int>(i)));
                check(H5Ocopy(b, at.c_str(), f, at.c_str(), H5P_DEFAULT, H5P_DEFAULT), "copy group", at);
            }
            if (stepTimes.empty()) return;
            Handle times(H5Dopen2(f, sres::path(sres::kSteps, sres::kTime).c_str(), H5P_DEFAULT), H5Dclose);
            if (!times.valid()) hdf5Failure("open dataset", sres::path(sres::kSteps, sres::kTime));
            appendRows(times.get(), sres::path(sres::kSteps, sres::kTime), stepTimes.data(), stepTimes.size(),
                       0);
        });
    carry.steps = stepTimes.size();
    carry.wells = wells;
    stepIndex_ = static_cast<std::uint32_t>(carry.steps);
    if (!stepTimes.empty()) {
        carry.lastStepDay = stepTimes.back();
        lastTime_ = std::max(lastTime_, stepTimes.back());
    }

    // The summary rows, when the base has the same columns.
    std::vector<double> rowTimes, rows;
    {
        QuietErrors quiet;
        std::string names;
        if (H5Lexists(b, sres::kSummary, H5P_DEFAULT) > 0) {
            Handle summary(H5Gopen2(b, sres::kSummary, H5P_DEFAULT), H5Gclose);
            if (summary.valid()) names = readBaseString(summary.get(), sres::kNames);
        }
        const std::size_t k = summaryNames_.size();
        if (names.empty() && H5Lexists(b, sres::kSummary, H5P_DEFAULT) <= 0) {
            // A base without a summary group carries no rows.
        } else if (names != joinLines(summaryNames_) || k == 0) {
            notes.push_back("its summary columns differ");
        } else {
            rowTimes = readBaseDoubles(b, sres::path(sres::kSummary, sres::kTime), 1, dims);
            rows = readBaseDoubles(b, sres::path(sres::kSummary, sres::kData), 2, dims);
            if (dims.size() != 2 || dims[1] != k) rows.clear();
            const std::size_t whole = std::min(rowTimes.size(), rows.size() / k);
            rowTimes.resize(
                countUntil(std::vector<double>(rowTimes.begin(), rowTimes.begin() + whole), untilDay));
            rows.resize(rowTimes.size() * k);
        }
    }
    if (!rowTimes.empty()) {
        pendingTimes_ = rowTimes;
        pendingRows_ = rows;
        carry.rows = rowTimes.size();
        flushSummary();
    }
    for (const std::string& n : notes) carry.note += (carry.note.empty() ? "" : "; ") + n;
    return carry;
}

}  // namespace zan
