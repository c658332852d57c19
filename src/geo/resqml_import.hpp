#pragma once
// The working values of one RESQML import shared by its geometry and its cell-data steps.
#include <cstdint>
#include <string>
#include <vector>

#include "geo/geo_model.hpp"
#include "geo/resqml_access.hpp"

namespace zan::geo {

struct ResqmlImport {
    explicit ResqmlImport(const std::string& path) : package(path) {}
    EpcPackage package;
    std::string gridUuid;
    pugi::xml_node grid;
    std::int32_t ni = 0;
    std::int32_t nj = 0;
    std::int32_t nk = 0;
    bool kUp = false;
    std::vector<double> geometryFlags;  // per cell in file order, 1 = the cell has geometry
    std::int32_t propertiesStored = 0;
    std::int32_t faultFaces = 0;

    std::size_t cells() const { return std::size_t(ni) * std::size_t(nj) * std::size_t(nk); }
    // The output cell of a file cell: file layers run upward when K points up.
    std::size_t outputCell(std::size_t fileCell) const {
        const std::size_t layer = std::size_t(ni) * std::size_t(nj);
        const std::size_t kf = fileCell / layer;
        return fileCell % layer + layer * (kUp ? std::size_t(nk) - 1 - kf : kf);
    }
    // Values in file cell order reordered into output cell order.
    std::vector<double> toOutputOrder(std::vector<double> values) const;
};

// A value read from a file as an index: truncated toward zero, -1 when it is not a finite number
// in range.
std::int64_t truncatedIndex(double value);

// Cell properties, activity and fault connection sets of the chosen grid.
void importCellData(ResqmlImport& w, GeoModel& model);

}  // namespace zan::geo
