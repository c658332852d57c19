#pragma once
// The rock of a *GEOMECH case as a linear-elastic body of 8-node hexahedra: one element per grid
// cell plus graded over-, under- and side-burden. Set up once per run, it answers pore-pressure
// changes with displacements and per-cell strains, stresses, failure index and subsidence. SI units;
// z is depth (positive z displacement is downward); stresses are positive in tension.

#include <Eigen/IterativeLinearSolvers>
#include <Eigen/SparseCholesky>
#include <Eigen/SparseCore>
#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/geomech_spec.hpp"
#include "geomech/hex_element.hpp"

namespace zan {
struct Grid;
class ReportArrayList;

// Reads consecutive words of a restart record from a position.
struct WordCursor {
    const std::vector<double>& words;
    std::size_t position = 0;

    // Replaces `v` with the next `n` words and advances; false (nothing changed) when fewer remain.
    bool read(std::vector<double>& v, std::size_t n);
};
}  // namespace zan

namespace zan::geomech {

// Distances of the layer boundaries of a burden set from the reservoir: count + 1 values from 0.
std::vector<double> gradedLayers(const BurdenLayers& layers);

struct HexElement {
    std::array<std::int32_t, 8> node{};  // node indices in the local node order
    double youngModulus = 0.0;           // Pa
    double poissonRatio = 0.0;
    double biot = 0.0;       // 0 for burden elements
    std::int32_t cell = -1;  // active cell, or -1 for burden and inactive cells
    double volume = 0.0;     // m3, from the assembly
    std::uint8_t top = 0;    // 1 in the topmost element layer
};

// Element bookkeeping handed from the mesh to the boundary conditions during set-up.
struct MeshElementInfo {
    std::array<std::int32_t, 3> ordinal{};  // (i + ns, j + ns, k + no) in the extended index space
    bool xMin = false;
    bool xMax = false;
    bool yMin = false;
    bool yMax = false;
    bool bottom = false;
};

struct GeomechSolver {
    using SparseMatrix = Eigen::SparseMatrix<double>;

    // The stiffness and its one factorisation (direct or preconditioned conjugate gradients).
    struct Factor {
        SparseMatrix stiffness;
        Eigen::SimplicialLDLT<SparseMatrix> ldlt;
        Eigen::ConjugateGradient<SparseMatrix, Eigen::Lower | Eigen::Upper, Eigen::IncompleteCholesky<double>>
            cg;
    };

    GeomechSpec spec;
    std::vector<std::array<double, 3>> nodes;
    std::vector<HexElement> elements;
    std::vector<std::uint8_t> fixedDof;     // per degree of freedom: held at zero
    std::vector<std::int32_t> tiedTo;       // per degree of freedom: -1 or the master of a rigid top
    std::vector<double> displacement;       // per degree of freedom, m
    std::vector<double> load;               // external top load, N
    std::vector<double> volumetricStrain;   // per active cell
    std::vector<double> bulkModulus;        // per active cell, drained, Pa
    std::vector<double> biot;               // per active cell
    std::vector<double> grainStorage;       // per active cell, 1/Pa
    std::vector<double> depth;              // per active cell, m
    std::vector<double> referencePressure;  // per active cell, Pa
    std::vector<double> lastPressureChange;
    std::vector<std::array<double, 3>> cellDisplacement;  // per active cell, mean nodal displacement
    std::vector<std::array<double, 6>> cellStress;        // per active cell, total stress, Pa
    std::vector<double> failureIndex;                     // per active cell, shear stress / strength
    std::vector<std::int32_t> surfaceNodes;
    std::vector<std::int32_t> reservoirTopNodes;
    double surfaceSubsidence = 0.0;
    double reservoirSubsidence = 0.0;
    std::shared_ptr<Factor> factor;
    bool iterative = false;

    // Builds the mesh, constraints and stiffness and factorises it. The per-active-cell inputs are
    // bulk over pore volume, cell-centre depth and the initial pressure.
    void setup(const GeomechSpec& spec, const Grid& grid, const std::vector<double>& bulkToPore,
               const std::vector<double>& depth, const std::vector<double>& referencePressure);

    // Displacements and cell results for the change of each active cell's pressure from the reference.
    void solve(const std::vector<double>& pressureChange);

    std::string summary() const;
    // The report arrays of the last solve: displacements, volumetric strain, stresses and, with an
    // initial stress state, the failure index, in the deck's units.
    void addReportArrays(ReportArrayList& list) const;
    std::vector<double> packState() const;
    // Puts packed results back into a solver set up for the same case; false on any mismatch.
    bool restoreState(const std::vector<double>& words);

  private:
    std::vector<MeshElementInfo> buildMesh(const Grid& grid);
    void assemble(const std::vector<MeshElementInfo>& info, std::size_t activeCount,
                  const std::vector<double>& bulkToPore, const std::vector<double>& depth,
                  const std::vector<double>& referencePressure);
};

// The positions of an element's eight nodes in the local node order.
NodeBlock elementPositions(const std::vector<std::array<double, 3>>& nodes, const HexElement& element);

}  // namespace zan::geomech
