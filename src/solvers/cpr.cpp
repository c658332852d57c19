// CPR preconditioner, non-template parts: weight names and settings, the inner pressure GMRES and
// the pressure-matrix dump.
#include "solvers/cpr.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "solvers/fgmres.hpp"
#include "solvers/givens.hpp"

namespace zan {

std::span<double> takeSpareTail(std::vector<std::span<double>>& spare, std::size_t count) {
    if (count == 0) return {};
    for (std::size_t r = spare.size(); r-- > 0;) {
        const std::span<double> s = spare[r];
        if (s.size() < count) continue;
        // The start rounded down to a cache line, so that the streamed arrays begin on one.
        const std::uintptr_t start = reinterpret_cast<std::uintptr_t>(s.data() + (s.size() - count));
        const std::uintptr_t aligned = start / 64 * 64;
        if (aligned < reinterpret_cast<std::uintptr_t>(s.data())) continue;
        double* first = s.data() + (aligned - reinterpret_cast<std::uintptr_t>(s.data())) / sizeof(double);
        spare[r] = s.first(static_cast<std::size_t>(first - s.data()));
        return {first, count};
    }
    return {};
}

const char* cprWeightsName(CprWeights kind) {
    switch (kind) {
        case CprWeights::TrueImpes:
            return "true-IMPES";
        case CprWeights::QuasiImpes:
            return "quasi-IMPES";
        case CprWeights::TotalMass:
            break;
    }
    return "total mass";
}

CprWeights cprWeightsFromSetting(const char* value, bool hasTemperature) {
    if (value == nullptr) return hasTemperature ? CprWeights::TrueImpes : CprWeights::TotalMass;
    if (std::strcmp(value, "trueimpes") == 0) return CprWeights::TrueImpes;
    if (std::strcmp(value, "qimpes") == 0) return CprWeights::QuasiImpes;
    return CprWeights::TotalMass;
}

void cprPressureGmres(const CsrMatrix& a, AmgHierarchy& amg, const double* b, double* x, double tolerance,
                      std::vector<double>& basis, std::vector<double>& directions, std::vector<double>& work,
                      std::vector<double>& hessenberg, std::vector<double>& cosines,
                      std::vector<double>& sines, std::vector<double>& residuals) {
    cprPressureGmres(a, amg, nullptr, b, x, tolerance, basis, directions, work, hessenberg, cosines, sines,
                     residuals);
}

void cprPressureGmres(const CsrMatrix& a, AmgHierarchy& amg, const double* rowScale, const double* b,
                      double* x, double tolerance, std::vector<double>& basis,
                      std::vector<double>& directions, std::vector<double>& work,
                      std::vector<double>& hessenberg, std::vector<double>& cosines,
                      std::vector<double>& sines, std::vector<double>& residuals) {
    constexpr std::int32_t kBudget = 30;  // iterations in all
    constexpr std::int32_t kCycle = 30;   // iterations per restart cycle
    const std::int64_t n = a.rows;
    const auto un = static_cast<std::size_t>(n);
    if (basis.size() < un * (kCycle + 1)) basis.resize(un * (kCycle + 1));
    if (directions.size() < un * kCycle) directions.resize(un * kCycle);
    if (work.size() < un) work.resize(un);
    hessenberg.assign(static_cast<std::size_t>(kCycle + 1) * kCycle, 0.0);
    cosines.assign(kCycle, 0.0);
    sines.assign(kCycle, 0.0);
    residuals.assign(kCycle + 1, 0.0);
    double* hess = hessenberg.data();
    const auto H = [&](std::int32_t row, std::int32_t col) -> double& {
        return hess[static_cast<std::size_t>(col) * (kCycle + 1) + row];
    };
    const auto vec = [&](std::vector<double>& v, std::int32_t k) {
        return v.data() + static_cast<std::size_t>(k) * un;
    };
    double* w = work.data();
    double* g = residuals.data();

    std::fill(x, x + n, 0.0);
    const double beta0 = krylovNorm(n, b);
    if (beta0 == 0.0) return;

    std::int32_t total = 0;
    while (total < kBudget) {
        double* v0 = vec(basis, 0);
        a.residual(b, x, v0);
        const double beta = krylovNorm(n, v0);
        if (tolerance >= beta / beta0) return;
        for (std::int64_t i = 0; i < n; ++i) v0[i] /= beta;
        std::fill(g, g + kCycle + 1, 0.0);
        g[0] = beta;

        bool converged = false;
        bool stalled = false;
        std::int32_t k = 0;
        for (std::int32_t j = 0; j < kCycle && total < kBudget; ++j) {
            double* zj = vec(directions, j);
            if (rowScale != nullptr) {
                // w is free until A z is formed: it carries the scaled direction into the V-cycle.
                const double* vj = vec(basis, j);
                for (std::int64_t i = 0; i < n; ++i) w[i] = rowScale[i] * vj[i];
                amg.apply(w, zj);
            } else {
                amg.apply(vec(basis, j), zj);
            }
            a.multiply(zj, w);
            for (std::int32_t q = 0; q <= j + 1; ++q) H(q, j) = 0.0;
            const double wnorm = gramSchmidtTwice(n, j + 1, basis.data(), w, &H(0, j));
            H(j + 1, j) = wnorm;
            if (wnorm > 0.0) {
                double* next = vec(basis, j + 1);
                for (std::int64_t i = 0; i < n; ++i) next[i] = w[i] / wnorm;
            }
            ++total;
            const GivensOutcome step =
                givensStep(&H(0, j), j, cosines.data(), sines.data(), g, beta0, tolerance);
            if (step.stalled) {
                // A direction that adds nothing would make the projected system singular.
                stalled = true;
                break;
            }
            k = j + 1;
            if (step.converged) {
                converged = true;
                break;
            }
            if (wnorm == 0.0) break;
        }
        if (k > 0) {
            double y[kCycle];
            for (std::int32_t i = k - 1; i >= 0; --i) {
                double s = g[i];
                for (std::int32_t l = i + 1; l < k; ++l) s -= H(i, l) * y[l];
                y[i] = s / H(i, i);
            }
            for (std::int32_t i = 0; i < k; ++i) {
                const double* zi = vec(directions, i);
                for (std::int64_t e = 0; e < n; ++e) x[e] += y[i] * zi[e];
            }
        }
        if (converged || stalled) return;
    }
}

bool writePressureMatrix(const char* path, const CsrMatrix& a) {
    std::FILE* f = std::fopen(path, "wb");
    if (f == nullptr) return false;
    const std::int32_t rows = a.rows;
    const std::int32_t nnz = a.nonZeros();
    bool ok = std::fwrite(&rows, sizeof rows, 1, f) == 1 && std::fwrite(&nnz, sizeof nnz, 1, f) == 1;
    ok = ok && std::fwrite(a.rowPtr.data(), sizeof(std::int32_t), a.rowPtr.size(), f) == a.rowPtr.size();
    ok = ok && std::fwrite(a.colIdx.data(), sizeof(std::int32_t), a.colIdx.size(), f) == a.colIdx.size();
    ok = ok && std::fwrite(a.values.data(), sizeof(double), a.values.size(), f) == a.values.size();
    ok = (std::fclose(f) == 0) && ok;
    return ok;
}

bool dumpPressureMatrixOnce(PressureMatrixDump& dump, const CsrMatrix& a) {
    if (dump.path.empty() || dump.done) return false;
    dump.done = true;
    return writePressureMatrix(dump.path.c_str(), a);
}

}  // namespace zan
