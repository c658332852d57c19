// Inverse of one dense block of any size up to kMaxBlockSize: one instance of the equilibrated LU
// for every block size, on stack storage.
#include <stdexcept>

#include <Eigen/Core>
#include <Eigen/LU>

#include "solvers/block_system.hpp"

namespace zan {

namespace {

void identityBlock(int n, double* out) {
    for (int i = 0; i < n * n; ++i) out[i] = 0.0;
    for (int i = 0; i < n; ++i) out[i * n + i] = 1.0;
}

}  // namespace

void invertBlock(int n, const double* in, double* out) {
    if (n < 1 || n > kMaxBlockSize) throw std::invalid_argument("invertBlock: block size out of range");
    using Mat =
        Eigen::Matrix<double, Eigen::Dynamic, Eigen::Dynamic, Eigen::RowMajor, kMaxBlockSize, kMaxBlockSize>;
    using View = Eigen::Matrix<double, Eigen::Dynamic, Eigen::Dynamic, Eigen::RowMajor>;
    Mat a = Eigen::Map<const View>(in, n, n);
    if (!a.allFinite()) {
        identityBlock(n, out);
        return;
    }
    double rowScale[kMaxBlockSize];
    double colScale[kMaxBlockSize];
    for (int r = 0; r < n; ++r) {
        const double s = a.row(r).cwiseAbs().maxCoeff();
        if (!(s > 0.0)) {
            identityBlock(n, out);
            return;
        }
        rowScale[r] = 1.0 / s;
        a.row(r) *= rowScale[r];
    }
    for (int c = 0; c < n; ++c) {
        const double t = a.col(c).cwiseAbs().maxCoeff();
        if (!(t > 0.0)) {
            identityBlock(n, out);
            return;
        }
        colScale[c] = 1.0 / t;
        a.col(c) *= colScale[c];
    }
    // inverse(A) = diag(C) * inverse(equilibrated) * diag(R)
    Mat inv = Eigen::PartialPivLU<Mat>(a).solve(Mat::Identity(n, n));
    for (int r = 0; r < n; ++r) inv.row(r) *= colScale[r];
    for (int c = 0; c < n; ++c) inv.col(c) *= rowScale[c];
    if (!inv.allFinite()) {
        identityBlock(n, out);
        return;
    }
    Eigen::Map<View>(out, n, n) = inv;
}

}  // namespace zan
