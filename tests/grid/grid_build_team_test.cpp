// The grid build on a team of threads gives the grid of the one-thread build bit for bit: the same
// active cells with the same volumes, centres and extents, and the same connections and boundary
// faces in the same order, on a faulted grid with inactive cells large enough to use the team.

#include <gtest/gtest.h>

#include <omp.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "grid/cell_geometry.hpp"
#include "grid/grid.hpp"
#include "grid/grid_fixtures.hpp"

namespace zan::grid_team {
namespace {

constexpr std::int32_t kNi = 48, kNj = 37, kNk = 14;  // 24864 cells per continuum

bool sameBits(double a, double b) {
    return std::memcmp(&a, &b, sizeof a) == 0;
}

bool sameBits(const Vec3& a, const Vec3& b) {
    return sameBits(a[0], b[0]) && sameBits(a[1], b[1]) && sameBits(a[2], b[2]);
}

// Index of the first difference between two lists (same length assumed), or -1.
template <class T, class Same>
long firstDifference(const std::vector<T>& a, const std::vector<T>& b, Same same) {
    for (std::size_t k = 0; k < a.size(); ++k) {
        if (!same(a[k], b[k])) return static_cast<long>(k);
    }
    return -1;
}

void expectSameGrid(const Grid& serial, const Grid& team) {
    EXPECT_EQ(team.activeCells, serial.activeCells);
    EXPECT_EQ(team.globalToActive, serial.globalToActive);
    ASSERT_EQ(team.bulkVolume.size(), serial.bulkVolume.size());
    ASSERT_EQ(team.centres.size(), serial.centres.size());
    ASSERT_EQ(team.extents.size(), serial.extents.size());
    auto sameDouble = [](double a, double b) { return sameBits(a, b); };
    auto sameVec = [](const Vec3& a, const Vec3& b) { return sameBits(a, b); };
    EXPECT_EQ(firstDifference(serial.bulkVolume, team.bulkVolume, sameDouble), -1);
    EXPECT_EQ(firstDifference(serial.centres, team.centres, sameVec), -1);
    EXPECT_EQ(firstDifference(serial.extents, team.extents, sameVec), -1);

    ASSERT_EQ(team.connections.size(), serial.connections.size());
    EXPECT_EQ(firstDifference(serial.connections, team.connections,
                              [](const CellConnection& a, const CellConnection& b) {
                                  return a.cell1 == b.cell1 && a.cell2 == b.cell2 && a.kind == b.kind &&
                                         sameBits(a.trans, b.trans) && sameBits(a.area, b.area) &&
                                         sameBits(a.geomFactor1, b.geomFactor1) &&
                                         sameBits(a.geomFactor2, b.geomFactor2);
                              }),
              -1);
    ASSERT_EQ(team.connectionCentres.size(), serial.connectionCentres.size());
    EXPECT_EQ(firstDifference(serial.connectionCentres, team.connectionCentres, sameVec), -1);
    ASSERT_EQ(team.boundaryFaces.size(), serial.boundaryFaces.size());
    EXPECT_EQ(firstDifference(serial.boundaryFaces, team.boundaryFaces,
                              [](const BoundaryFace& a, const BoundaryFace& b) {
                                  return a.cell == b.cell && a.axis == b.axis && a.side == b.side &&
                                         sameBits(a.area, b.area) && sameBits(a.centre, b.centre) &&
                                         sameBits(a.geomFactor, b.geomFactor);
                              }),
              -1);
    EXPECT_EQ(team.nonNeighbourCount, serial.nonNeighbourCount);
    EXPECT_EQ(team.cellConnectionStart, serial.cellConnectionStart);
    EXPECT_EQ(team.cellConnections, serial.cellConnections);
}

struct Case {
    const char* name;
    std::int32_t layerMatched;
    NinePoint ninePoint;
    bool dual;
};

// Columns on vertical pillars, dipping along i and j and thrown by a fault at i = 20, with varying
// permeability, face multipliers and a volume multiplier; a twentieth of the cells and one column
// inactive. Built with one thread and with four.
TEST(GridBuildTeam, FourThreadsBuildTheOneThreadGridBitForBit) {
    const std::vector<Case> cases = {
        {"overlap search across the fault", 0, NinePoint::Off, false},
        {"nine-point diagonals", 0, NinePoint::IJ, false},
        {"layer-matched faces", 1, NinePoint::Off, false},
        {"dual permeability", 0, NinePoint::Off, true},
    };
    const int threadsBefore = omp_get_max_threads();
    for (const Case& tc : cases) {
        SCOPED_TRACE(tc.name);
        std::vector<CellCorners> corners = testing::shiftedColumns(
            kNi, kNj, kNk, [](int i, int j) { return 0.137 * i + 0.071 * j + (i >= 20 ? 2.45 : 0.0); });
        const std::size_t layerCells = corners.size();
        std::int32_t layers = kNk;
        Grid::BuildInput in;
        if (tc.dual) {
            corners.insert(corners.end(), corners.begin(), corners.end());
            layers = 2 * kNk;
            in.dualHalf = kNk;
            in.dualPerm = true;
            in.sigmaK.resize(layerCells);
            for (std::size_t g = 0; g < layerCells; ++g) in.sigmaK[g] = 0.01 * static_cast<double>(g % 5);
        }
        const std::size_t n = corners.size();
        in.permI.resize(n);
        in.permJ.resize(n);
        in.permK.resize(n);
        in.transI.resize(n);
        in.volumeMultiplier.resize(n);
        std::vector<std::int32_t> activity(n, 1);
        for (std::size_t g = 0; g < n; ++g) {
            in.permI[g] = 1e-13 * (1.0 + 0.1 * static_cast<double>(g % 13));
            in.permJ[g] = 2e-13 * (1.0 + 0.05 * static_cast<double>(g % 7));
            in.permK[g] = 1e-14 * (1.0 + 0.3 * static_cast<double>(g % 3));
            in.transI[g] = g % 11 == 0 ? 0.5 : 1.0;
            in.volumeMultiplier[g] = g % 17 == 0 ? 2.0 : 1.0;
            const std::size_t column = g % (static_cast<std::size_t>(kNi) * kNj);
            if (g % 20 == 7 || column == 5 * kNi + 30) activity[g] = 0;
        }
        in.layerMatched = tc.layerMatched;
        in.ninePoint = tc.ninePoint;

        Grid serial, team;
        omp_set_num_threads(1);
        serial.build(kNi, kNj, layers, corners, activity, in, 1e-12);
        omp_set_num_threads(4);
        team.build(kNi, kNj, layers, corners, activity, in, 1e-12);
        omp_set_num_threads(threadsBefore);

        // The fixture shows what it is meant to: inactive cells and, across the fault and the dip,
        // non-neighbour connections.
        EXPECT_LT(serial.activeCount(), static_cast<std::int32_t>(n));
        EXPECT_GT(serial.activeCount(), 20000);
        if (tc.layerMatched == 0) {
            EXPECT_GT(serial.nonNeighbourCount, 1000);
        }
        expectSameGrid(serial, team);
    }
}

// Volumes and centres the caller computed from the same corners (the geological build does) give
// the grid the build computes itself, bit for bit, with and without a volume multiplier and in
// both centre schemes; lists of another length are not taken.
TEST(GridBuildTeam, VolumesAndCentresGivenByTheCallerGiveTheSameGrid) {
    const std::vector<CellCorners> corners = testing::shiftedColumns(
        kNi, kNj, kNk, [](int i, int j) { return 0.137 * i + 0.071 * j + (i >= 20 ? 2.45 : 0.0); });
    const std::size_t n = corners.size();
    std::vector<std::int32_t> activity(n, 1);
    for (std::size_t g = 0; g < n; g += 20) activity[g] = 0;
    for (const int scheme : {0, 1}) {
        for (const bool multiplied : {false, true}) {
            SCOPED_TRACE("scheme " + std::to_string(scheme) + (multiplied ? ", volume multiplier" : ""));
            Grid::BuildInput in = testing::isotropic(n, 1e-13);
            in.transScheme = scheme;
            if (multiplied) {
                in.volumeMultiplier.assign(n, 1.0);
                for (std::size_t g = 0; g < n; g += 17) in.volumeMultiplier[g] = 2.5;
            }
            std::vector<double> volumes(n);
            std::vector<Vec3> centres(n);
            for (std::size_t g = 0; g < n; ++g) {
                const VolumeCentroid vc = cellVolumeCentroid(corners[g]);
                volumes[g] = vc.volume;
                centres[g] = scheme == 1 ? cornerMean(corners[g]) : vc.centroid;
            }
            Grid computed, given, wrongLength;
            computed.build(kNi, kNj, kNk, corners, activity, in, 1e-12);
            Grid::BuildInput known = in;
            known.knownVolumes = &volumes;
            known.knownCentres = &centres;
            given.build(kNi, kNj, kNk, corners, activity, known, 1e-12);
            expectSameGrid(computed, given);
            const std::vector<double> shortVolumes(volumes.begin(), volumes.end() - 1);
            const std::vector<Vec3> zeroCentres(n + 1, Vec3{});
            known.knownVolumes = &shortVolumes;
            known.knownCentres = &zeroCentres;
            wrongLength.build(kNi, kNj, kNk, corners, activity, known, 1e-12);
            expectSameGrid(computed, wrongLength);
        }
    }
}

}  // namespace
}  // namespace zan::grid_team
