// Inverse of one dense block of any size up to kMaxBlockSize: one instance of the equilibrated LU
// for every block size, on stack storage, and an unrolled copy of its arithmetic for the small
// blocks of the black-oil and two-phase systems.
#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <utility>

#include <Eigen/Core>
#include <Eigen/LU>

#include "solvers/block_system.hpp"

namespace zan {

namespace {

void identityBlock(int n, double* out) {
    for (int i = 0; i < n * n; ++i) out[i] = 0.0;
    for (int i = 0; i < n; ++i) out[i * n + i] = 1.0;
}

// Whether all N x N values are finite, with one test instead of one per value: each value times zero
// is +-0 when finite and not a number otherwise, and so is their sum.
template <int N>
bool allFinite(const double* v) {
    double sum[N];
#pragma GCC unroll 16
    for (int r = 0; r < N; ++r) {
        sum[r] = v[r * N] * 0.0;
#pragma GCC unroll 16
        for (int c = 1; c < N; ++c) sum[r] += v[r * N + c] * 0.0;
    }
    double total = sum[0];
#pragma GCC unroll 16
    for (int r = 1; r < N; ++r) total += sum[r];
    return total == 0.0;
}

// The same equilibrated LU with partial pivoting for blocks of at most four rows, unrolled: the
// pivots, the divisions of the pivot columns and the rank-one updates in the library's order, then the
// unit-lower and upper solves on the permuted identity as its small-panel kernel does them (subtract
// the finished rows in ascending order, then multiply by the reciprocal of the pivot). Every value goes
// through the same operations, so the inverse is the same to the bit.
template <int N>
void invertSmall(const double* in, double* out) {
    double a[N][N];
#pragma GCC unroll 16
    for (int r = 0; r < N; ++r)
#pragma GCC unroll 16
        for (int c = 0; c < N; ++c) a[r][c] = in[r * N + c];
    if (!allFinite<N>(&a[0][0])) {
        identityBlock(N, out);
        return;
    }
    double rowScale[N];
    double colScale[N];
#pragma GCC unroll 16
    for (int r = 0; r < N; ++r) {
        double s = std::abs(a[r][0]);
#pragma GCC unroll 16
        for (int c = 1; c < N; ++c) s = std::max(s, std::abs(a[r][c]));
        if (!(s > 0.0)) {
            identityBlock(N, out);
            return;
        }
        rowScale[r] = 1.0 / s;
#pragma GCC unroll 16
        for (int c = 0; c < N; ++c) a[r][c] *= rowScale[r];
    }
#pragma GCC unroll 16
    for (int c = 0; c < N; ++c) {
        double t = std::abs(a[0][c]);
#pragma GCC unroll 16
        for (int r = 1; r < N; ++r) t = std::max(t, std::abs(a[r][c]));
        if (!(t > 0.0)) {
            identityBlock(N, out);
            return;
        }
        colScale[c] = 1.0 / t;
#pragma GCC unroll 16
        for (int r = 0; r < N; ++r) a[r][c] *= colScale[c];
    }
    // LU in place, rows swapped to the largest magnitude of each column (the first one on ties).
    int swapWith[N];
#pragma GCC unroll 16
    for (int k = 0; k < N; ++k) {
        int best = k;
        double biggest = std::abs(a[k][k]);
#pragma GCC unroll 16
        for (int r = k + 1; r < N; ++r) {
            const double v = std::abs(a[r][k]);
            if (v > biggest) {
                biggest = v;
                best = r;
            }
        }
        swapWith[k] = best;
        if (biggest != 0.0) {
            if (best != k)
#pragma GCC unroll 16
                for (int c = 0; c < N; ++c) std::swap(a[k][c], a[best][c]);
            const double pivot = a[k][k];
#pragma GCC unroll 16
            for (int r = k + 1; r < N; ++r) a[r][k] /= pivot;
        }
#pragma GCC unroll 16
        for (int r = k + 1; r < N; ++r)
#pragma GCC unroll 16
            for (int c = k + 1; c < N; ++c) a[r][c] -= a[r][k] * a[k][c];
    }
    // x = the identity with the rows swapped as in the LU, then solved by L and by U in place.
    double x[N][N];
#pragma GCC unroll 16
    for (int r = 0; r < N; ++r)
#pragma GCC unroll 16
        for (int c = 0; c < N; ++c) x[r][c] = r == c ? 1.0 : 0.0;
#pragma GCC unroll 16
    for (int k = 0; k < N; ++k)
        if (swapWith[k] != k)
#pragma GCC unroll 16
            for (int c = 0; c < N; ++c) std::swap(x[k][c], x[swapWith[k]][c]);
#pragma GCC unroll 16
    for (int j = 1; j < N; ++j)
#pragma GCC unroll 16
        for (int k = 0; k < j; ++k) {
            const double l = a[j][k];
#pragma GCC unroll 16
            for (int c = 0; c < N; ++c) x[j][c] -= x[k][c] * l;
        }
#pragma GCC unroll 16
    for (int j = N - 1; j >= 0; --j) {
#pragma GCC unroll 16
        for (int k = j + 1; k < N; ++k) {
            const double u = a[j][k];
#pragma GCC unroll 16
            for (int c = 0; c < N; ++c) x[j][c] -= x[k][c] * u;
        }
        const double inverse = 1.0 / a[j][j];
#pragma GCC unroll 16
        for (int c = 0; c < N; ++c) x[j][c] *= inverse;
    }
// inverse(A) = diag(C) * inverse(equilibrated) * diag(R)
#pragma GCC unroll 16
    for (int r = 0; r < N; ++r)
#pragma GCC unroll 16
        for (int c = 0; c < N; ++c) x[r][c] = x[r][c] * colScale[r] * rowScale[c];
    if (!allFinite<N>(&x[0][0])) {
        identityBlock(N, out);
        return;
    }
#pragma GCC unroll 16
    for (int r = 0; r < N; ++r)
#pragma GCC unroll 16
        for (int c = 0; c < N; ++c) out[r * N + c] = x[r][c];
}

}  // namespace

void invertBlock(int n, const double* in, double* out) {
    switch (n) {
        case 1:
            return invertSmall<1>(in, out);
        case 2:
            return invertSmall<2>(in, out);
        case 3:
            return invertSmall<3>(in, out);
        case 4:
            return invertSmall<4>(in, out);
        default:
            break;
    }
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
