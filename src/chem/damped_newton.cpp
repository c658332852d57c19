// Damped Newton on at most 40 unknowns with forward-derivative Jacobians.
#include <Eigen/LU>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>

#include "chem/equilibrium.hpp"
#include "chem/equilibrium_internal.hpp"

namespace zan::chem {

void NewtonResidual::values(const std::vector<double>& y, std::vector<double>& r) const {
    if (values_ != nullptr) {
        values_(object_, y, r);
        return;
    }
    const std::vector<AD<40>> constants(y.begin(), y.end());
    std::vector<AD<40>> rows;
    call_(object_, constants, rows);
    r.resize(rows.size());
    for (std::size_t i = 0; i < rows.size(); ++i) r[i] = rows[i].value;
}

bool equilibrium_internal::fullPivotSolve(int n, int m, const std::vector<double>& J,
                                          std::vector<double>& B) {
    const Eigen::Map<const Eigen::MatrixXd> a(J.data(), n, n);
    Eigen::Map<Eigen::MatrixXd> b(B.data(), n, m);
    const Eigen::FullPivLU<Eigen::MatrixXd> lu(a);
    if (!lu.isInvertible()) return false;
    b = lu.solve(Eigen::MatrixXd(b));
    return true;
}

bool dampedNewton(std::vector<double>& y, int n, const NewtonResidual& residual, int& its, int nLog,
                  double& fmax, int posIndex, int logBegin, int logEnd, bool trace) {
    constexpr double kHuge = std::numeric_limits<double>::max();
    // Beyond 40 unknowns the derivative slots cannot hold the Jacobian.
    if (n > 40) return false;
    std::vector<AD<40>> seeded(static_cast<std::size_t>(n));
    std::vector<double> trial(static_cast<std::size_t>(n)), trialF;
    std::vector<AD<40>> F;
    std::vector<double> J(static_cast<std::size_t>(n) * n), f(static_cast<std::size_t>(n)),
        dy(static_cast<std::size_t>(n));
    for (int it = 0;; ++it) {
        for (int i = 0; i < n; ++i) seeded[i] = AD<40>(y[i], i);
        residual(seeded, F);
        fmax = 0.0;
        int at = 0;
        bool finite = true;
        for (int i = 0; i < n; ++i) {
            f[i] = F[i].value;
            for (int j = 0; j < n; ++j) J[i + j * n] = F[i].d[j];
            const double a = std::fabs(f[i]);
            if (!(a <= kHuge)) finite = false;
            if (a > fmax) {
                fmax = a;
                at = i;
            }
        }
        if (!finite) fmax = std::numeric_limits<double>::infinity();
        ++its;
        if (trace) {
            std::fprintf(stderr, "    it %3d fmax %.3e at %d  y:", it, fmax, at);
            for (int i = 0; i < n; ++i) std::fprintf(stderr, " %.4g", y[i]);
            std::fprintf(stderr, "\n");
        }
        if (!finite) return false;
        if (fmax < 1e-13) return true;
        for (int i = 0; i < n; ++i) dy[i] = -f[i];
        if (!equilibrium_internal::fullPivotSolve(n, 1, J, dy)) return false;

        double sc = 1.0;
        for (int i = 0; i < n; ++i)
            if (i < nLog || (i >= logBegin && i < logEnd)) sc = std::max(sc, 0.5 * std::fabs(dy[i]));
        if (posIndex >= 0 && posIndex < n && y[posIndex] + dy[posIndex] / sc < 0.0) {
            const double d = y[posIndex] < 1e-300 ? 9e-301 : 0.9 * y[posIndex];
            sc = std::max(sc, -dy[posIndex] / d);
        }
        for (double& d : dy) d /= sc;

        double alpha = 1.0;
        bool accepted = false;
        for (int t = 0; t < 12 && !accepted; ++t) {
            for (int i = 0; i < n; ++i) trial[i] = std::fma(alpha, dy[i], y[i]);
            residual.values(trial, trialF);
            double h = 0.0;
            for (int i = 0; i < n; ++i) {
                const double a = std::fabs(trialF[i]);
                if (!(a <= kHuge)) {
                    h = std::numeric_limits<double>::infinity();
                    break;
                }
                h = std::max(h, a);
            }
            if (h < (1.0 - 1e-4 * alpha) * fmax || fmax < 1e-10)
                accepted = true;
            else
                alpha *= 0.5;
        }
        if (trace) {
            std::fprintf(stderr, "      sc %.3g alpha %.3g dy:", sc, alpha);
            for (int i = 0; i < n; ++i) std::fprintf(stderr, " %.3g", dy[i]);
            std::fprintf(stderr, "\n");
        }
        double step = 0.0;
        for (int i = 0; i < n; ++i) {
            const double d = alpha * dy[i];
            y[i] += d;
            step = std::max(step, std::fabs(d));
        }
        if (fmax < 1e-11 && step < 1e-12) return true;
        if (it + 1 >= 200) return false;
    }
}

}  // namespace zan::chem
