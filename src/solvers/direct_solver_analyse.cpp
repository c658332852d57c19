// Symbolic analysis of the direct solver's sparse LU (column ordering and elimination tree).
#include <vector>

#include "solvers/direct_solver_factors.hpp"

namespace zan::directlu {

namespace {

// The ordering and block size of the analysis in progress on this thread.
thread_local DirectSolver::Ordering orderingInUse = DirectSolver::Ordering::ScalarColamd;
thread_local int blockSizeInUse = 1;

}  // namespace

void cellOrdering(const DirectSolver::Matrix& a, int blockSize, DirectSolver::Ordering ordering,
                  ColumnOrdering::PermutationType& perm) {
    using StorageIndex = DirectSolver::Matrix::StorageIndex;
    const Eigen::Index size = a.cols();
    const int bn = blockSize > 0 && a.rows() == size && size % blockSize == 0 ? blockSize : 1;
    const Eigen::Index cells = size / bn;
    ColumnOrdering::PermutationType cellPerm;
    if (ordering == DirectSolver::Ordering::CellsNatural) {
        cellPerm.setIdentity(cells);
    } else {
        // Block (i, j) is stored when its scalar entries are; the blocks of a block column are read
        // from its first scalar column, whose rows are ascending.
        std::vector<Eigen::Triplet<double, StorageIndex>> entries;
        entries.reserve(static_cast<std::size_t>(a.nonZeros() / bn / bn + cells));
        for (Eigen::Index j = 0; j < cells; ++j) {
            StorageIndex last = -1;
            for (DirectSolver::Matrix::InnerIterator it(a, j * bn); it; ++it) {
                const auto i = static_cast<StorageIndex>(it.row() / bn);
                if (i == last) continue;
                entries.emplace_back(i, static_cast<StorageIndex>(j), 1.0);
                last = i;
            }
        }
        DirectSolver::Matrix graph(cells, cells);
        graph.setFromTriplets(entries.begin(), entries.end());
        if (ordering == DirectSolver::Ordering::CellsColamd) {
            Eigen::COLAMDOrdering<StorageIndex>()(graph, cellPerm);
        } else {
            // The minimum-degree routine returns the inverse of the permutation the LU applies to
            // columns.
            ColumnOrdering::PermutationType inverse;
            Eigen::AMDOrdering<StorageIndex>()(graph, inverse);
            cellPerm = inverse.inverse();
        }
    }
    perm.resize(size);
    for (Eigen::Index c = 0; c < cells; ++c)
        for (int r = 0; r < bn; ++r)
            perm.indices()[c * bn + r] = static_cast<StorageIndex>(cellPerm.indices()[c] * bn + r);
}

void ColumnOrdering::operator()(const DirectSolver::Matrix& a, PermutationType& perm) const {
    using StorageIndex = DirectSolver::Matrix::StorageIndex;
    switch (orderingInUse) {
        case DirectSolver::Ordering::ScalarColamd:
            Eigen::COLAMDOrdering<StorageIndex>()(a, perm);
            return;
        case DirectSolver::Ordering::ScalarAmd: {
            PermutationType inverse;
            Eigen::AMDOrdering<StorageIndex>()(a, inverse);
            perm = inverse.inverse();
            return;
        }
        case DirectSolver::Ordering::Cells:
        case DirectSolver::Ordering::CellsColamd:
        case DirectSolver::Ordering::CellsNatural:
            cellOrdering(a, blockSizeInUse, orderingInUse, perm);
            return;
    }
}

void analysePattern(DirectSolver::Factors& f, const DirectSolver::Matrix& m, DirectSolver::Ordering ordering,
                    int blockSize) {
    struct InUse {
        InUse(DirectSolver::Ordering o, int b) {
            orderingInUse = o;
            blockSizeInUse = b;
        }
        ~InUse() {
            orderingInUse = DirectSolver::Ordering::ScalarColamd;
            blockSizeInUse = 1;
        }
    } inUse(ordering, blockSize);
    f.lu.analyzePattern(m);
}

}  // namespace zan::directlu
