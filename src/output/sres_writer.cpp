#include "output/sres_writer.hpp"

#include <hdf5.h>

#include <cstdio>
#include <limits>
#include <stdexcept>
#include <type_traits>
#include <utility>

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

[[noreturn]] void hdf5Failure(const std::string& what, const std::string& name) {
    throw std::runtime_error("HDF5: cannot " + what + " " + name);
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
    if (H5Aexists(loc, name.c_str()) > 0) H5Adelete(loc, name.c_str());
    Handle space = scalarSpace();
    Handle attr(H5Acreate2(loc, name.c_str(), H5T_NATIVE_DOUBLE, space.get(), H5P_DEFAULT, H5P_DEFAULT),
                H5Aclose);
    if (!attr.valid()) hdf5Failure("create attribute", name);
    check(H5Awrite(attr.get(), H5T_NATIVE_DOUBLE, &value), "write attribute", name);
}

// Scalar attribute of a fixed-length, null-terminated string type sized to the text plus its null.
void writeStringAttribute(hid_t loc, const std::string& name, const std::string& text) {
    if (H5Aexists(loc, name.c_str()) > 0) H5Adelete(loc, name.c_str());
    Handle type(H5Tcopy(H5T_C_S1), H5Tclose);
    if (!type.valid() || H5Tset_size(type.get(), text.size() + 1) < 0 ||
        H5Tset_strpad(type.get(), H5T_STR_NULLTERM) < 0)
        hdf5Failure("create attribute", name);
    Handle space = scalarSpace();
    Handle attr(H5Acreate2(loc, name.c_str(), type.get(), space.get(), H5P_DEFAULT, H5P_DEFAULT), H5Aclose);
    if (!attr.valid()) hdf5Failure("create attribute", name);
    check(H5Awrite(attr.get(), type.get(), text.c_str()), "write attribute", name);
}

// A fixed-size dataset of n rows (m columns; rank 1 when m is 0), written whole. Compressible
// datasets above 512 elements are chunked with shuffle and deflate level 4.
Handle createDataset(hid_t loc, const std::string& name, hid_t fileType, hid_t memType, const void* data,
                     hsize_t n, hsize_t m, bool compressible) {
    Handle space = makeSpace(n, m);
    Handle dcpl(H5Pcreate(H5P_DATASET_CREATE), H5Pclose);
    if (!space.valid() || !dcpl.valid()) hdf5Failure("create dataset", name);
    if (compressible && n * (m > 0 ? m : 1) > kCompressAbove) {
        const hsize_t chunk[2] = {n < kMaxChunkRows ? n : kMaxChunkRows, m};
        if (H5Pset_chunk(dcpl.get(), m == 0 ? 1 : 2, chunk) < 0 || H5Pset_shuffle(dcpl.get()) < 0 ||
            H5Pset_deflate(dcpl.get(), 4) < 0)
            hdf5Failure("create dataset", name);
    }
    Handle ds(H5Dcreate2(loc, name.c_str(), fileType, space.get(), H5P_DEFAULT, dcpl.get(), H5P_DEFAULT),
              H5Dclose);
    if (!ds.valid()) hdf5Failure("create dataset", name);
    if (n > 0) check(H5Dwrite(ds.get(), memType, H5S_ALL, H5S_ALL, H5P_DEFAULT, data), "write dataset", name);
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

// Opens the file read-write with HDF5's automatic error printing silenced; -1 on failure.
hid_t quietOpen(const std::string& path, hid_t fapl) {
    unsigned isV2 = 1;
    H5Eauto_is_v2(H5E_DEFAULT, &isV2);
    hid_t id = -1;
#ifndef H5_NO_DEPRECATED_SYMBOLS
    if (!isV2) {
        H5E_auto1_t func = nullptr;
        void* data = nullptr;
        H5Eget_auto1(&func, &data);
        H5Eset_auto1(nullptr, nullptr);
        id = H5Fopen(path.c_str(), H5F_ACC_RDWR, fapl);
        H5Eset_auto1(func, data);
        return id;
    }
#endif
    H5E_auto2_t func = nullptr;
    void* data = nullptr;
    H5Eget_auto2(H5E_DEFAULT, &func, &data);
    H5Eset_auto2(H5E_DEFAULT, nullptr, nullptr);
    id = H5Fopen(path.c_str(), H5F_ACC_RDWR, fapl);
    H5Eset_auto2(H5E_DEFAULT, func, data);
    return id;
}

// A short pause between open attempts, without giving up the processor.
void shortPause() {
    volatile double sum = 0.0;
    for (int i = 0; i < 2000000; ++i) sum = sum + 1.0;
}

// The open file, flushed (global scope) before it is closed.
class OpenFile {
  public:
    explicit OpenFile(const SresWriter& writer) : file_(writer.openFile(), H5Fclose) {}
    hid_t get() const { return file_.get(); }
    void flush() const { H5Fflush(file_.get(), H5F_SCOPE_GLOBAL); }

  private:
    Handle file_;
};

void checkSize(const char* what, std::size_t have, std::size_t want) {
    if (have != want)
        throw std::runtime_error(std::string("results file: ") + what + " holds " + std::to_string(have) +
                                 " values, expected " + std::to_string(want));
}

}  // namespace

std::int64_t SresWriter::openFile() const {
    Handle fapl = fileAccessList();
    for (int attempt = 0; attempt < kOpenAttempts; ++attempt) {
        const hid_t id = quietOpen(path_, fapl.get());
        if (id >= 0) return id;
        if (attempt + 1 < kOpenAttempts) shortPause();
    }
    throw std::runtime_error("cannot open results file " + path_);
}

void SresWriter::create(const std::string& path, const std::string& title, const std::string& simulator,
                        std::int32_t nx, std::int32_t ny, std::int32_t nz, const std::vector<double>& points,
                        const std::vector<std::int32_t>& cells, const std::vector<std::int32_t>& ijk,
                        const std::vector<std::int32_t>& actnum) {
    path_.clear();
    const std::int64_t count = static_cast<std::int64_t>(nx) * ny * nz;
    if (nx < 0 || ny < 0 || nz < 0 || count > std::numeric_limits<std::int32_t>::max())
        throw std::runtime_error("results file: grid dimensions out of range");
    const auto c = static_cast<std::size_t>(count);
    checkSize("grid points", points.size(), 24 * c);
    checkSize("grid cells", cells.size(), 8 * c);
    checkSize("grid ijk", ijk.size(), 3 * c);
    checkSize("grid actnum", actnum.size(), c);

    cellCount_ = static_cast<std::int32_t>(count);
    stepIndex_ = 0;
    summaryStarted_ = false;
    pendingTimes_.clear();
    pendingRows_.clear();

    Handle fapl = fileAccessList();
    Handle file(H5Fcreate(path.c_str(), H5F_ACC_TRUNC, H5P_DEFAULT, fapl.get()), H5Fclose);
    if (!file.valid()) throw std::runtime_error("cannot create results file " + path);
    const hid_t f = file.get();
    writeStringAttribute(f, "format", "SRES");
    writeStringAttribute(f, "title", title);
    writeStringAttribute(f, "simulator", simulator);
    writeDoubleAttribute(f, "version", 1.0);
    {
        Handle grid = createGroup(f, "grid");
        const std::int32_t dims[3] = {nx, ny, nz};
        createDataset(grid.get(), "dims", H5T_STD_I32LE, H5T_NATIVE_INT32, dims, 3, 0, false);
        createDataset(grid.get(), "points", H5T_IEEE_F64LE, H5T_NATIVE_DOUBLE, points.data(), 8 * c, 3, true);
        createDataset(grid.get(), "cells", H5T_STD_I32LE, H5T_NATIVE_INT32, cells.data(), c, 8, true);
        createDataset(grid.get(), "ijk", H5T_STD_I32LE, H5T_NATIVE_INT32, ijk.data(), c, 3, true);
        createDataset(grid.get(), "actnum", H5T_STD_I32LE, H5T_NATIVE_INT32, actnum.data(), c, 0, true);
    }
    createGroup(f, "static");
    createGroup(f, "wells");
    {
        Handle steps = createGroup(f, "steps");
        createExtendible(steps.get(), "time", 0);
    }
    createGroup(f, "summary");
    H5Fflush(f, H5F_SCOPE_GLOBAL);
    path_ = path;
}

void SresWriter::writeStatic(const std::string& name, const std::string& unit,
                             const std::vector<double>& values) {
    if (path_.empty()) return;
    checkSize(("static array " + name).c_str(), values.size(), static_cast<std::size_t>(cellCount_));
    OpenFile file(*this);
    Handle group = openGroup(file.get(), "static");
    Handle ds = createDataset(group.get(), name, H5T_IEEE_F64LE, H5T_NATIVE_DOUBLE, values.data(),
                              values.size(), 0, true);
    writeStringAttribute(ds.get(), "unit", unit);
    file.flush();
}

void SresWriter::writeLgrGrid(const std::vector<double>& points, const std::vector<std::int32_t>& cells,
                              const std::vector<std::int32_t>& parent) {
    if (path_.empty() || parent.empty()) return;
    const std::size_t l = parent.size();
    checkSize("display-cell points", points.size(), 24 * l);
    checkSize("display cells", cells.size(), 8 * l);
    OpenFile file(*this);
    Handle lgr = createGroup(file.get(), "lgr");
    createDataset(lgr.get(), "points", H5T_IEEE_F64LE, H5T_NATIVE_DOUBLE, points.data(), 8 * l, 3, true);
    createDataset(lgr.get(), "cells", H5T_STD_I32LE, H5T_NATIVE_INT32, cells.data(), l, 8, true);
    createDataset(lgr.get(), "parent", H5T_STD_I32LE, H5T_NATIVE_INT32, parent.data(), l, 0, true);
    createGroup(lgr.get(), "static");
    file.flush();
}

void SresWriter::writeLgrStatic(const std::string& name, const std::string& unit,
                                const std::vector<double>& values) {
    if (path_.empty() || values.empty()) return;
    OpenFile file(*this);
    Handle group = openGroup(file.get(), "lgr/static");
    Handle ds = createDataset(group.get(), name, H5T_IEEE_F64LE, H5T_NATIVE_DOUBLE, values.data(),
                              values.size(), 0, true);
    writeStringAttribute(ds.get(), "unit", unit);
    file.flush();
}

void SresWriter::writeWells(const std::string& well, const std::string& type, const std::vector<double>& path,
                            const std::vector<std::int32_t>& cells) {
    if (path_.empty()) return;
    if (path.size() % 3 != 0)
        throw std::runtime_error("results file: the track of well " + well + " is not a list of points");
    OpenFile file(*this);
    Handle wells = openGroup(file.get(), "wells");
    Handle group = createGroup(wells.get(), well);
    writeStringAttribute(group.get(), "type", type);
    createDataset(group.get(), "path", H5T_IEEE_F64LE, H5T_NATIVE_DOUBLE, path.data(), path.size() / 3, 3,
                  false);
    createDataset(group.get(), "cells", H5T_STD_I32LE, H5T_NATIVE_INT32, cells.data(), cells.size(), 0,
                  false);
    file.flush();
}

void SresWriter::writeStepArrays(double timeDays, const std::vector<StepArray>& gridArrays,
                                 const std::vector<StepArray>& displayArrays) {
    if (path_.empty()) return;
    char name[16];
    std::snprintf(name, sizeof name, "%06u", static_cast<unsigned>(stepIndex_));
    OpenFile file(*this);
    {
        Handle steps = openGroup(file.get(), "steps");
        Handle step = createGroup(steps.get(), name);
        writeDoubleAttribute(step.get(), "time", timeDays);
        auto writeArrays = [](hid_t loc, const std::vector<StepArray>& arrays) {
            for (const StepArray& a : arrays) {
                Handle ds = createDataset(loc, a.name, H5T_IEEE_F32LE, H5T_NATIVE_FLOAT, a.values.data(),
                                          a.values.size(), 0, true);
                writeStringAttribute(ds.get(), "unit", a.unit);
            }
        };
        writeArrays(step.get(), gridArrays);
        if (!displayArrays.empty()) {
            Handle lgr = createGroup(step.get(), "lgr");
            writeArrays(lgr.get(), displayArrays);
        }
        Handle times(H5Dopen2(steps.get(), "time", H5P_DEFAULT), H5Dclose);
        if (!times.valid()) hdf5Failure("open dataset", "steps/time");
        appendRows(times.get(), "steps/time", &timeDays, 1, 0);
    }
    file.flush();
    ++stepIndex_;
}

void SresWriter::setSummaryColumns(const std::vector<std::string>& names,
                                   const std::vector<std::string>& units) {
    if (path_.empty() || summaryStarted_) return;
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
    const hsize_t k = summaryNames_.size();
    OpenFile file(*this);
    {
        Handle summary = openGroup(file.get(), "summary");
        if (!summaryStarted_) {
            createExtendible(summary.get(), "time", 0);
            // A table without columns keeps only its times: a series needs at least one column.
            if (k > 0) createExtendible(summary.get(), "data", k);
            writeStringAttribute(summary.get(), "names", joinLines(summaryNames_));
            writeStringAttribute(summary.get(), "units", joinLines(summaryUnits_));
            summaryStarted_ = true;
        }
        if (!pendingTimes_.empty()) {
            const hsize_t rows = pendingTimes_.size();
            if (k > 0) {
                Handle data(H5Dopen2(summary.get(), "data", H5P_DEFAULT), H5Dclose);
                if (!data.valid()) hdf5Failure("open dataset", "summary/data");
                appendRows(data.get(), "summary/data", pendingRows_.data(), rows, k);
            }
            Handle times(H5Dopen2(summary.get(), "time", H5P_DEFAULT), H5Dclose);
            if (!times.valid()) hdf5Failure("open dataset", "summary/time");
            appendRows(times.get(), "summary/time", pendingTimes_.data(), rows, 0);
        }
    }
    file.flush();
    pendingTimes_.clear();
    pendingRows_.clear();
}

}  // namespace zan
