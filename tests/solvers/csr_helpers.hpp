#pragma once
// Small CSR matrices for the solver tests: built from rows of (column, value) pairs, and their dense
// form for comparisons with Eigen.
#include <Eigen/Dense>

#include <cstdint>
#include <utility>
#include <vector>

#include "solvers/sparse_kernels.hpp"

namespace zan::testing {

// Builds a CSR matrix from rows of (column, value) pairs, in the given (possibly unsorted) order.
inline CsrMatrix csrFromRows(const std::vector<std::vector<std::pair<int, double>>>& rowsIn, int cols = 0) {
    CsrMatrix m;
    m.rows = static_cast<std::int32_t>(rowsIn.size());
    m.cols = cols;
    m.rowPtr.assign(1, 0);
    for (const auto& row : rowsIn) {
        for (const auto& [c, v] : row) {
            m.colIdx.push_back(c);
            m.values.push_back(v);
        }
        m.rowPtr.push_back(static_cast<std::int32_t>(m.colIdx.size()));
    }
    return m;
}

inline Eigen::MatrixXd dense(const CsrMatrix& m) {
    Eigen::MatrixXd d = Eigen::MatrixXd::Zero(m.rows, m.columns());
    for (int i = 0; i < m.rows; ++i)
        for (int p = m.rowPtr[i]; p < m.rowPtr[i + 1]; ++p) d(i, m.colIdx[p]) += m.values[p];
    return d;
}

}  // namespace zan::testing
