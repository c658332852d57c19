// Set-up of the geomechanics solver: the mesh of grid and burden elements, the boundary
// conditions, rigid top and top load, the stiffness assembly and its factorisation.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <unordered_map>

#include "geomech/geomech_solver.hpp"
#include "geomech/hex_element.hpp"
#include "grid/grid.hpp"

namespace zan::geomech {
namespace {

struct TripleHash {
    std::size_t operator()(const std::array<long long, 3>& k) const {
        const auto h = (static_cast<std::uint64_t>(k[0]) * 73856093u) ^
                       (static_cast<std::uint64_t>(k[1]) * 19349663u) ^
                       (static_cast<std::uint64_t>(k[2]) * 83492791u);
        return static_cast<std::size_t>(h);
    }
};

// The LDLT factorisation reports failure only on an exactly zero pivot; a model without support
// (a rigid-body motion left free) gives pivots that are round-off of their diagonal entries instead.
bool positivePivots(const GeomechSolver::Factor& f) {
    const Eigen::VectorXd diagonal = f.stiffness.diagonal();
    const Eigen::VectorXd pivots = f.ldlt.vectorD();
    const auto& order = f.ldlt.permutationP().indices();
    for (Eigen::Index j = 0; j < diagonal.size(); ++j)
        if (!(pivots[order[j]] > 1e-12 * diagonal[j])) return false;
    return true;
}

constexpr std::size_t kDirectLimit = 30000;  // degrees of freedom still solved directly

}  // namespace

NodeBlock elementPositions(const std::vector<std::array<double, 3>>& nodes, const HexElement& element) {
    NodeBlock x;
    for (int n = 0; n < 8; ++n) x[n] = nodes[static_cast<std::size_t>(element.node[n])];
    return x;
}

std::vector<double> gradedLayers(const BurdenLayers& layers) {
    const int n = std::max(0, layers.count);
    std::vector<double> b(static_cast<std::size_t>(n) + 1, 0.0);
    if (n == 0) return b;
    const double g = layers.growth;
    const double first =
        g == 1.0 ? layers.thickness / n : (g - 1.0) * layers.thickness / (std::pow(g, n) - 1.0);
    for (int m = 0; m < n; ++m) b[m + 1] = b[m] + first * std::pow(g, m);
    return b;
}

void GeomechSolver::setup(const GeomechSpec& input, const Grid& grid, const std::vector<double>& bulkToPore,
                          const std::vector<double>& cellDepth, const std::vector<double>& pressure) {
    spec = input;
    if (grid.dualHalf > 0)
        throw std::runtime_error("*GEOMECH: dual porosity / permeability grids are not supported");
    if (!grid.ringRadii.empty() || !grid.ringCentreRadius.empty() || !grid.sectorAngles.empty())
        throw std::runtime_error("*GEOMECH: radial grids are not supported");
    const std::vector<MeshElementInfo> info = buildMesh(grid);
    assemble(info, grid.activeCells.size(), bulkToPore, cellDepth, pressure);
}

std::vector<MeshElementInfo> GeomechSolver::buildMesh(const Grid& grid) {
    const std::vector<double> side = gradedLayers(spec.sideburden);
    const std::vector<double> over = gradedLayers(spec.overburden);
    const std::vector<double> under = gradedLayers(spec.underburden);
    const int ns = static_cast<int>(side.size()) - 1;
    const int no = static_cast<int>(over.size()) - 1;
    const int nu = static_cast<int>(under.size()) - 1;
    const int nx = grid.nx;
    const int ny = grid.ny;
    const int nz = grid.nz;

    double length = std::max({1.0, side.back(), over.back(), under.back()});
    if (!grid.corners.empty()) {
        std::array<double, 3> lo = grid.corners[0][0];
        std::array<double, 3> hi = lo;
        for (const auto& cell : grid.corners)
            for (const auto& p : cell)
                for (int a = 0; a < 3; ++a) {
                    lo[a] = std::min(lo[a], p[a]);
                    hi[a] = std::max(hi[a], p[a]);
                }
        for (int a = 0; a < 3; ++a) length = std::max(length, hi[a] - lo[a]);
    }
    const double step = 1e-7 * length;

    nodes.clear();
    elements.clear();
    std::vector<MeshElementInfo> info;
    const std::size_t cellCount = static_cast<std::size_t>(nx) * ny * nz;
    if (cellCount == 0 || grid.corners.size() != cellCount) return info;

    std::unordered_map<std::array<long long, 3>, std::int32_t, TripleHash> seen;
    const auto offset = [](const std::vector<double>& minus, const std::vector<double>& plus, int index,
                           int node, int count) {
        if (index < 0) return -minus[static_cast<std::size_t>(-node)];
        if (index >= count) return plus[static_cast<std::size_t>(node - count)];
        return 0.0;
    };
    for (int k = -no; k < nz + nu; ++k)
        for (int j = -ns; j < ny + ns; ++j)
            for (int i = -ns; i < nx + ns; ++i) {
                const int ci = std::clamp(i, 0, nx - 1);
                const int cj = std::clamp(j, 0, ny - 1);
                const int ck = std::clamp(k, 0, nz - 1);
                const std::size_t column = static_cast<std::size_t>(ci + nx * (cj + ny * ck));
                NodeBlock x;
                for (int n = 0; n < 8; ++n) {
                    const int bx = n & 1, by = (n >> 1) & 1, bz = (n >> 2) & 1;
                    const int bi = i < 0 ? 0 : (i >= nx ? 1 : bx);
                    const int bj = j < 0 ? 0 : (j >= ny ? 1 : by);
                    const int bk = k < 0 ? 0 : (k >= nz ? 1 : bz);
                    x[n] = grid.corners[column][static_cast<std::size_t>(bi + 2 * bj + 4 * bk)];
                    x[n][0] += offset(side, side, i, i + bx, nx);
                    x[n][1] += offset(side, side, j, j + by, ny);
                    x[n][2] += offset(over, under, k, k + bz, nz);
                }
                const double thickness = 0.25 * (std::abs(x[4][2] - x[0][2]) + std::abs(x[5][2] - x[1][2]) +
                                                 std::abs(x[6][2] - x[2][2]) + std::abs(x[7][2] - x[3][2]));
                if (!(thickness > 1e-6 * length)) continue;

                HexElement e;
                for (int n = 0; n < 8; ++n) {
                    const std::array<long long, 3> key = {std::llround(x[n][0] / step),
                                                          std::llround(x[n][1] / step),
                                                          std::llround(x[n][2] / step)};
                    const auto [it, inserted] =
                        seen.try_emplace(key, static_cast<std::int32_t>(nodes.size()));
                    if (inserted) nodes.push_back(x[n]);
                    e.node[n] = it->second;
                }
                const bool reservoir = i >= 0 && i < nx && j >= 0 && j < ny && k >= 0 && k < nz;
                if (reservoir) {
                    const std::size_t g = static_cast<std::size_t>(i + nx * (j + ny * k));
                    e.youngModulus =
                        spec.elasticModulusCells.empty() ? spec.elasticModulus : spec.elasticModulusCells[g];
                    e.poissonRatio =
                        spec.poissonRatioCells.empty() ? spec.poissonRatio : spec.poissonRatioCells[g];
                    e.biot = spec.biotCells.empty() ? spec.biotCoefficient : spec.biotCells[g];
                    e.cell = g < grid.globalToActive.size() ? grid.globalToActive[g] : -1;
                } else {
                    const BurdenLayers& set =
                        k < 0 ? spec.overburden : (k >= nz ? spec.underburden : spec.sideburden);
                    e.youngModulus = set.elasticModulus;
                    e.poissonRatio = set.poissonRatio;
                    e.biot = 0.0;
                    e.cell = -1;
                }
                if (!(e.youngModulus > 0.0) || !(e.poissonRatio > -1.0 && e.poissonRatio < 0.5))
                    throw std::runtime_error("*GEOMECH: element needs E > 0 and -1 < nu < 0.5");
                e.top = k == -no ? 1 : 0;
                elements.push_back(e);
                MeshElementInfo m;
                m.ordinal = {i + ns, j + ns, k + no};
                m.xMin = i == -ns;
                m.xMax = i == nx + ns - 1;
                m.yMin = j == -ns;
                m.yMax = j == ny + ns - 1;
                m.bottom = k == nz + nu - 1;
                info.push_back(m);
            }
    return info;
}

void GeomechSolver::assemble(const std::vector<MeshElementInfo>& info, std::size_t activeCount,
                             const std::vector<double>& bulkToPore, const std::vector<double>& cellDepth,
                             const std::vector<double>& pressure) {
    const std::size_t ndof = 3 * nodes.size();
    const int overburdenLayers = std::max(0, spec.overburden.count);

    // Rollers on the sides unless declared free, the base held vertically, the top free.
    fixedDof.assign(ndof, 0);
    for (std::size_t e = 0; e < elements.size(); ++e) {
        const MeshElementInfo& m = info[e];
        for (int n = 0; n < 8; ++n) {
            const std::size_t node = static_cast<std::size_t>(elements[e].node[n]);
            const int bx = n & 1, by = (n >> 1) & 1, bz = (n >> 2) & 1;
            if ((m.xMin && bx == 0 && !spec.freeBoundary[SideXMin]) ||
                (m.xMax && bx == 1 && !spec.freeBoundary[SideXMax]))
                fixedDof[3 * node] = 1;
            if ((m.yMin && by == 0 && !spec.freeBoundary[SideYMin]) ||
                (m.yMax && by == 1 && !spec.freeBoundary[SideYMax]))
                fixedDof[3 * node + 1] = 1;
            if (m.bottom && bz == 1) fixedDof[3 * node + 2] = 1;
        }
    }

    // A rigid top ties every vertical displacement of the top surface to the first one.
    tiedTo.assign(ndof, -1);
    if (spec.rigidTop) {
        std::int64_t master = -1;
        for (const HexElement& e : elements) {
            if (!e.top) continue;
            for (int n = 0; n < 4; ++n) {
                const std::int64_t d = 3 * static_cast<std::int64_t>(e.node[n]) + 2;
                if (fixedDof[static_cast<std::size_t>(d)])
                    throw std::runtime_error(
                        "*GMTOPLOAD *RIGID: a top node is fixed vertically (single-layer model without "
                        "under-burden?)");
                if (master < 0)
                    master = d;
                else if (d != master)
                    tiedTo[static_cast<std::size_t>(d)] = static_cast<std::int32_t>(master);
            }
        }
    }

    load.assign(ndof, 0.0);
    std::vector<std::uint8_t> surface(nodes.size(), 0);
    std::vector<std::uint8_t> reservoirTop(nodes.size(), 0);
    std::vector<Eigen::Triplet<double, std::int32_t>> triplets;
    triplets.reserve(elements.size() * 576 + ndof);
    const auto mapped = [&](std::size_t d) {
        return tiedTo[d] >= 0 ? tiedTo[d] : static_cast<std::int32_t>(d);
    };
    ElementMatrix ke;
    ElementVector q;
    const double g = 1.0 / std::sqrt(3.0);
    for (std::size_t idx = 0; idx < elements.size(); ++idx) {
        HexElement& e = elements[idx];
        const NodeBlock x = elementPositions(nodes, e);
        e.volume = hexStiffness(x, e.youngModulus, e.poissonRatio, ke, q);
        for (int r = 0; r < 24; ++r) {
            const std::size_t row = 3 * static_cast<std::size_t>(e.node[r / 3]) + r % 3;
            if (fixedDof[row]) continue;
            for (int c = 0; c < 24; ++c) {
                const std::size_t col = 3 * static_cast<std::size_t>(e.node[c / 3]) + c % 3;
                if (fixedDof[col]) continue;
                triplets.emplace_back(mapped(row), mapped(col), ke[24 * r + c]);
            }
        }
        if (e.top) {
            for (int n = 0; n < 4; ++n) surface[static_cast<std::size_t>(e.node[n])] = 1;
            if (spec.topLoad != 0.0) {
                // Consistent nodal forces of the load on the face's horizontal projection.
                for (int p = 0; p < 4; ++p) {
                    const double xi = (p & 1) ? g : -g;
                    const double eta = (p & 2) ? g : -g;
                    double xXi = 0.0, xEta = 0.0, yXi = 0.0, yEta = 0.0;
                    for (int a = 0; a < 4; ++a) {
                        const double ra = (a & 1) ? 1.0 : -1.0;
                        const double sa = (a & 2) ? 1.0 : -1.0;
                        const double dXi = ra * (1.0 + sa * eta) / 4.0;
                        const double dEta = sa * (1.0 + ra * xi) / 4.0;
                        xXi += dXi * x[a][0];
                        xEta += dEta * x[a][0];
                        yXi += dXi * x[a][1];
                        yEta += dEta * x[a][1];
                    }
                    const double area = std::abs(xXi * yEta - yXi * xEta);
                    for (int a = 0; a < 4; ++a) {
                        const double ra = (a & 1) ? 1.0 : -1.0;
                        const double sa = (a & 2) ? 1.0 : -1.0;
                        const double shape = (1.0 + ra * xi) * (1.0 + sa * eta) / 4.0;
                        load[3 * static_cast<std::size_t>(e.node[a]) + 2] += spec.topLoad * shape * area;
                    }
                }
            }
        }
        if (e.cell >= 0 && info[idx].ordinal[2] == overburdenLayers)
            for (int n = 0; n < 4; ++n) reservoirTop[static_cast<std::size_t>(e.node[n])] = 1;
    }
    for (std::size_t d = 0; d < ndof; ++d)
        if (fixedDof[d] || tiedTo[d] >= 0)
            triplets.emplace_back(static_cast<std::int32_t>(d), static_cast<std::int32_t>(d), 1.0);
    for (std::size_t n = 0; n < nodes.size(); ++n) {
        if (surface[n]) surfaceNodes.push_back(static_cast<std::int32_t>(n));
        if (reservoirTop[n]) reservoirTopNodes.push_back(static_cast<std::int32_t>(n));
    }

    factor = std::make_shared<Factor>();
    const auto size = static_cast<Eigen::Index>(ndof);
    factor->stiffness.resize(size, size);
    factor->stiffness.setFromTriplets(triplets.begin(), triplets.end());
    factor->stiffness.makeCompressed();
    iterative = ndof > kDirectLimit;
    if (iterative) {
        factor->cg.setMaxIterations(5000);
        factor->cg.setTolerance(1e-12);
        factor->cg.compute(factor->stiffness);
    } else {
        factor->ldlt.compute(factor->stiffness);
        if (factor->ldlt.info() != Eigen::Success || !positivePivots(*factor))
            throw std::runtime_error("*GEOMECH: stiffness factorisation failed (unconstrained model?)");
    }

    bulkModulus.assign(activeCount, 0.0);
    biot.assign(activeCount, 0.0);
    grainStorage.assign(activeCount, 0.0);
    volumetricStrain.assign(activeCount, 0.0);
    cellDisplacement.assign(activeCount, {0.0, 0.0, 0.0});
    cellStress.assign(activeCount, {0.0, 0.0, 0.0, 0.0, 0.0, 0.0});
    failureIndex.assign(activeCount, 0.0);
    depth = cellDepth;
    referencePressure = pressure;
    std::vector<std::uint8_t> hasElement(activeCount, 0);
    for (const HexElement& e : elements) {
        if (e.cell < 0) continue;
        const auto c = static_cast<std::size_t>(e.cell);
        hasElement.at(c) = 1;
        const double modulus = e.youngModulus / (3.0 * (1.0 - 2.0 * e.poissonRatio));
        bulkModulus[c] = modulus;
        biot[c] = e.biot;
        const double ratio = bulkToPore.at(c);
        const double storage = (e.biot - 1.0 / ratio) * (1.0 - e.biot) / modulus;
        grainStorage[c] = storage > 0.0 ? storage : 0.0;
    }
    for (std::size_t c = 0; c < activeCount; ++c)
        if (!hasElement[c])
            throw std::runtime_error("*GEOMECH: active cell " + std::to_string(c) +
                                     " has no element (zero thickness?)");
    displacement.assign(ndof, 0.0);
}

}  // namespace zan::geomech
