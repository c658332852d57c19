#pragma once
// Small results files for the result-access tests, written with the suite's own results writer.
#include <hdf5.h>

#include <cstdint>
#include <exception>
#include <functional>
#include <map>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "output/output_fixtures.hpp"
#include "output/sres_writer.hpp"

namespace post::testing {

using zan::testing::readText;
using zan::testing::ScratchDir;

// The message of the error `f` raises; empty when it raises none.
inline std::string errorOf(const std::function<void()>& f) {
    try {
        f();
    } catch (const std::exception& e) {
        return e.what();
    }
    return "";
}

struct FixtureStep {
    double time = 0.0;
    std::vector<zan::StepArray> arrays;
};

struct FixtureWell {
    std::string name, type;
    std::vector<double> path;  // three per point
    std::vector<std::int32_t> cells;
};

// A box grid of nx x ny x nz cells of dx x dy x dz whose top face lies at z = top; layer K = 1 is
// the top layer.
struct Fixture {
    int nx = 2, ny = 2, nz = 1;
    double dx = 1.0, dy = 1.0, dz = 1.0, top = 0.0;
    std::string title = "fixture";
    std::vector<std::int32_t> actnum;  // empty: all active
    std::vector<std::pair<std::string, std::vector<double>>> statics;
    std::map<std::string, std::string> staticUnits;  // DEPTH is in m unless given here
    std::vector<FixtureWell> wells;
    std::vector<FixtureStep> steps;
    std::vector<std::string> summaryNames, summaryUnits;
    std::vector<std::pair<double, std::vector<double>>> summaryRows;

    int cells() const { return nx * ny * nz; }

    void write(zan::SresWriter& w, const std::string& path) const {
        const int n = cells();
        std::vector<double> points;
        std::vector<std::int32_t> corners, ijk;
        for (int k = 0; k < nz; ++k)
            for (int j = 0; j < ny; ++j)
                for (int i = 0; i < nx; ++i) {
                    const double zLow = top - (k + 1) * dz, zHigh = top - k * dz;
                    for (const double z : {zLow, zHigh}) {
                        const double xy[4][2] = {{i * dx, j * dy},
                                                 {(i + 1) * dx, j * dy},
                                                 {(i + 1) * dx, (j + 1) * dy},
                                                 {i * dx, (j + 1) * dy}};
                        for (const auto& p : xy) {
                            corners.push_back(static_cast<std::int32_t>(points.size() / 3));
                            points.insert(points.end(), {p[0], p[1], z});
                        }
                    }
                    ijk.insert(ijk.end(), {i + 1, j + 1, k + 1});
                }
        std::vector<std::int32_t> act = actnum.empty() ? std::vector<std::int32_t>(n, 1) : actnum;
        w.create(path, title, "fixture writer", nx, ny, nz, points, corners, ijk, act);
        for (const auto& [name, values] : statics) {
            const auto unit = staticUnits.find(name);
            w.writeStatic(name,
                          unit != staticUnits.end() ? unit->second
                          : name == "DEPTH"         ? "m"
                                                    : "",
                          values);
        }
        w.finishImage();
        for (const FixtureWell& well : wells) w.writeWells(well.name, well.type, well.path, well.cells);
        for (const FixtureStep& s : steps) w.writeStepArrays(s.time, s.arrays, {});
        if (!summaryNames.empty()) {
            w.setSummaryColumns(summaryNames, summaryUnits);
            for (const auto& [t, row] : summaryRows) w.appendSummaryRow(t, row);
            w.flushSummary();
        }
    }

    void write(const std::string& path) const {
        zan::SresWriter w;
        write(w, path);
    }
};

inline zan::StepArray stepArray(const std::string& name, const std::vector<double>& v,
                                const std::string& unit = "") {
    return {name, unit, std::vector<float>(v.begin(), v.end())};
}

// Replaces one dataset of a stored file by an int dataset of the given values (or, with
// `asText`, a fixed-length string dataset that cannot be read as numbers).
inline void replaceDataset(const std::string& file, const std::string& name,
                           const std::vector<std::int32_t>& values, bool asText = false) {
    const hid_t f = H5Fopen(file.c_str(), H5F_ACC_RDWR, H5P_DEFAULT);
    if (f < 0) throw std::runtime_error("test: cannot open " + file);
    H5Ldelete(f, name.c_str(), H5P_DEFAULT);
    const hsize_t dims[1] = {values.size()};
    const hid_t space = H5Screate_simple(1, dims, nullptr);
    const hid_t type = asText ? H5Tcopy(H5T_C_S1) : H5Tcopy(H5T_NATIVE_INT32);
    if (asText) H5Tset_size(type, 4);
    const hid_t ds = H5Dcreate2(f, name.c_str(), type, space, H5P_DEFAULT, H5P_DEFAULT, H5P_DEFAULT);
    if (!asText)
        H5Dwrite(ds, H5T_NATIVE_INT32, H5S_ALL, H5S_ALL, H5P_DEFAULT, values.data());
    else {
        std::vector<char> text(4 * values.size(), 'x');
        H5Dwrite(ds, type, H5S_ALL, H5S_ALL, H5P_DEFAULT, text.data());
    }
    H5Dclose(ds);
    H5Tclose(type);
    H5Sclose(space);
    H5Fclose(f);
}

}  // namespace post::testing
