// Results-file reader: the input is either a whole file (first byte even: the rest of the bytes as
// they stand, mostly mutations of a stored results file) or a recipe (odd) for a well-formed HDF5
// file whose datasets have types, shapes, sizes and values from the bytes, close to what the grid
// asks for. The case is opened and every property read at every step; each must either succeed or
// throw std::runtime_error.
#include <hdf5.h>

#include <fuzzer/FuzzedDataProvider.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "fuzz/fuzz_support.hpp"
#include "output/sres_writer.hpp"
#include "post/result_case.hpp"
#include "post/sres_reader.hpp"

namespace {

constexpr std::size_t kLargest = 4096;

std::size_t countNear(FuzzedDataProvider& in, std::size_t want) {
    switch (in.ConsumeIntegralInRange<int>(0, 7)) {
        case 0:
            return want > 0 ? want - 1 : 0;
        case 1:
            return want + 1;
        case 2:
            return in.ConsumeIntegralInRange<std::size_t>(0, 64);
        default:
            return want <= kLargest ? want : in.ConsumeIntegralInRange<std::size_t>(0, 64);
    }
}

// One dataset: absent, or of a type and shape from the bytes, holding `want` values mostly.
void datasetFrom(FuzzedDataProvider& in, hid_t file, const std::string& name, std::size_t want, bool reals) {
    const int kind = in.ConsumeIntegralInRange<int>(0, 9);
    if (kind == 0) return;
    const std::size_t n = std::min(countNear(in, want), kLargest);
    const bool table = in.ConsumeIntegralInRange<int>(0, 7) == 0;
    const hsize_t dims[2] = {n, 1};
    const hid_t space = H5Screate_simple(table ? 2 : 1, dims, nullptr);
    const hid_t stored = kind == 1   ? H5T_NATIVE_INT64
                         : kind == 2 ? H5T_NATIVE_FLOAT
                         : kind == 3 ? (reals ? H5T_NATIVE_INT32 : H5T_NATIVE_DOUBLE)
                         : reals     ? H5T_NATIVE_DOUBLE
                                     : H5T_NATIVE_INT32;
    const hid_t ds = H5Dcreate2(file, name.c_str(), stored, space, H5P_DEFAULT, H5P_DEFAULT, H5P_DEFAULT);
    if (ds >= 0) {
        std::vector<double> values(n);
        for (double& v : values) {
            if (in.remaining_bytes() == 0) break;
            v = reals ? in.ConsumeFloatingPoint<double>()
                      : static_cast<double>(in.ConsumeIntegralInRange<int>(-2, 40));
        }
        if (n > 0) H5Dwrite(ds, H5T_NATIVE_DOUBLE, H5S_ALL, H5S_ALL, H5P_DEFAULT, values.data());
        if (in.ConsumeBool()) {
            const std::string unit = in.ConsumeRandomLengthString(8);
            const hid_t type = H5Tcopy(H5T_C_S1);
            H5Tset_size(type, unit.size() + 1);
            const hid_t scalar = H5Screate(H5S_SCALAR);
            const hid_t attr = H5Acreate2(ds, "unit", type, scalar, H5P_DEFAULT, H5P_DEFAULT);
            if (attr >= 0) {
                H5Awrite(attr, type, unit.c_str());
                H5Aclose(attr);
            }
            H5Sclose(scalar);
            H5Tclose(type);
        }
        H5Dclose(ds);
    }
    H5Sclose(space);
}

void textAttribute(hid_t object, const char* name, const std::string& text) {
    const hid_t type = H5Tcopy(H5T_C_S1);
    H5Tset_size(type, text.size() + 1);
    const hid_t scalar = H5Screate(H5S_SCALAR);
    const hid_t attr = H5Acreate2(object, name, type, scalar, H5P_DEFAULT, H5P_DEFAULT);
    if (attr >= 0) {
        H5Awrite(attr, type, text.c_str());
        H5Aclose(attr);
    }
    H5Sclose(scalar);
    H5Tclose(type);
}

// Creates the groups above a dataset name.
void createGroups(hid_t file, const std::string& name) {
    for (std::size_t slash = name.find('/'); slash != std::string::npos; slash = name.find('/', slash + 1)) {
        const std::string group = name.substr(0, slash);
        if (H5Lexists(file, group.c_str(), H5P_DEFAULT) > 0) continue;
        const hid_t g = H5Gcreate2(file, group.c_str(), H5P_DEFAULT, H5P_DEFAULT, H5P_DEFAULT);
        if (g >= 0) H5Gclose(g);
    }
}

void writeRecipe(FuzzedDataProvider& in, const std::string& path) {
    // The file format the suite's writer uses; the reader refuses older ones unread.
    const hid_t fapl = H5Pcreate(H5P_FILE_ACCESS);
    H5Pset_libver_bounds(fapl, H5F_LIBVER_V110, H5F_LIBVER_V110);
    const hid_t file = H5Fcreate(path.c_str(), H5F_ACC_TRUNC, H5P_DEFAULT, fapl);
    H5Pclose(fapl);
    if (file < 0) zan::fuzz::finding("cannot create " + path);
    const int nx = in.ConsumeIntegralInRange<int>(0, 4), ny = in.ConsumeIntegralInRange<int>(0, 3),
              nz = in.ConsumeIntegralInRange<int>(0, 3);
    const std::size_t n = static_cast<std::size_t>(nx * ny * nz);
    textAttribute(file, "title", in.ConsumeRandomLengthString(8));
    struct Entry {
        std::string name;
        std::size_t want;
        bool reals;
    };
    std::vector<Entry> entries = {
        {"grid/points", 24 * n, true},  {"grid/cells", 8 * n, false},   {"grid/ijk", 3 * n, false},
        {"grid/actnum", n, false},      {"static/PORO", n, true},       {"steps/time", 2, true},
        {"steps/000000/SWAT", n, true}, {"steps/000001/SWAT", n, true}, {"summary/time", 3, true},
        {"summary/data", 6, true},      {"wells/P/cells", 1, false},    {"wells/P/path", 6, true},
        {"lgr/parent", 1, false},       {"lgr/points", 24, true},       {"lgr/cells", 8, false}};
    // grid/dims first, mostly the grid's.
    createGroups(file, "grid/dims");
    {
        const hsize_t three[1] = {in.ConsumeIntegralInRange<hsize_t>(0, 4)};
        const hid_t space = H5Screate_simple(1, three, nullptr);
        const hid_t ds =
            H5Dcreate2(file, "grid/dims", H5T_NATIVE_INT32, space, H5P_DEFAULT, H5P_DEFAULT, H5P_DEFAULT);
        std::int32_t dims[4] = {nx, ny, nz, 0};
        if (in.ConsumeIntegralInRange<int>(0, 5) == 0)
            dims[in.ConsumeIntegralInRange<int>(0, 2)] = in.ConsumeIntegral<std::int32_t>();
        if (ds >= 0) {
            if (three[0] > 0) H5Dwrite(ds, H5T_NATIVE_INT32, H5S_ALL, H5S_ALL, H5P_DEFAULT, dims);
            H5Dclose(ds);
        }
        H5Sclose(space);
    }
    for (const Entry& e : entries) {
        createGroups(file, e.name);
        datasetFrom(in, file, e.name, e.want, e.reals);
    }
    if (H5Lexists(file, "summary", H5P_DEFAULT) > 0) {
        const hid_t g = H5Gopen2(file, "summary", H5P_DEFAULT);
        if (g >= 0) {
            textAttribute(g, "names", in.ConsumeBool() ? "FOPR\nWBHP:P" : in.ConsumeRandomLengthString(16));
            textAttribute(g, "units", in.ConsumeRandomLengthString(8));
            H5Gclose(g);
        }
    }
    H5Fclose(file);
}

void readWhole(const std::string& path) {
    const auto rc = post::ResultCase::open(path, "");
    for (const post::PropertyInfo& p : rc->propertyList()) {
        const int steps = p.kind == 0 ? 1 : std::min(rc->stepCount(), 3);
        for (int s = 0; s < steps; ++s) rc->values(p.name, s);
    }
    rc->refresh();
}

void writeSeeds(const std::string& dir) {
    // A small results file of the suite's own writer, as a whole file (form byte 0).
    const std::string path = zan::fuzz::scratchFolder() + "/seed.sres.h5";
    {
        zan::SresWriter w;
        std::vector<double> points;
        std::vector<std::int32_t> corners;
        for (int m = 0; m < 8; ++m) {
            corners.push_back(m);
            points.insert(points.end(),
                          {double(m % 4 == 1 || m % 4 == 2), double(m % 4 >= 2), double(m < 4 ? -1 : 0)});
        }
        w.create(path, "seed", "fuzz", 1, 1, 1, points, corners, {1, 1, 1}, {1});
        w.writeStatic("PORO", "", {0.25});
        w.finishImage();
        w.writeWells("P", "producer", {0.5, 0.5, 0, 0.5, 0.5, -1}, {0});
        w.writeStepArrays(0.0, {{"SWAT", "", {0.2f}}}, {});
        w.writeStepArrays(10.0, {{"SWAT", "", {0.3f}}}, {});
        w.setSummaryColumns({"FOPR", "WBHP:P"}, {"SM3/DAY", "BARSA"});
        w.appendSummaryRow(0.0, {0.0, 0.0});
        w.appendSummaryRow(10.0, {5.0, 200.0});
        w.flushSummary();
    }
    std::FILE* f = std::fopen(path.c_str(), "rb");
    std::vector<std::uint8_t> bytes = {0};
    for (int c; f && (c = std::fgetc(f)) != EOF;) bytes.push_back(static_cast<std::uint8_t>(c));
    if (f) std::fclose(f);
    zan::fuzz::writeSeed(dir, "writer_file", bytes);
    // Recipes.
    zan::fuzz::writeSeed(dir, "recipe_zeros", std::vector<std::uint8_t>(96, 1));
    std::vector<std::uint8_t> counting(512);
    for (std::size_t i = 0; i < counting.size(); ++i)
        counting[i] = static_cast<std::uint8_t>(i * 37 + 11) | 1u;
    counting[0] = 1;
    zan::fuzz::writeSeed(dir, "recipe_counting", counting);
}

}  // namespace

// The HDF5 library itself loses a little memory on damaged files (inside H5F_open, once per open
// attempt, and in its block free lists); that is not the reader's to mend and would stop every run
// at once. The reader's own identifiers are closed by scope guards.
extern "C" const char* __lsan_default_suppressions() {
    return "leak:libhdf5_serial.so\n";
}

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    H5Eset_auto2(H5E_DEFAULT, nullptr, nullptr);
    post::setOpenRetryDelayMs(0);
    zan::fuzz::writeSeedsWhenAsked(writeSeeds);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const std::string path = zan::fuzz::scratchFolder() + "/case.sres.h5";
    if (size == 0) return 0;
    if (data[0] % 2 == 0) {
        zan::fuzz::writeBytes(path, data + 1, size - 1);
    } else {
        FuzzedDataProvider in(data + 1, size - 1);
        writeRecipe(in, path);
    }
    zan::fuzz::expectSuccessOrError([&] { readWhole(path); });
    return 0;
}
