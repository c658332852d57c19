#pragma once
// Restarted flexible GMRES, right-preconditioned (by the CPR preconditioner in the simulator). The
// preconditioned directions are stored, so the preconditioner may change from one iteration to the
// next. Norms and inner products of more than 50000 entries run on the OpenMP team, summed in thread
// order so that a given thread count always gives the same result.
#include <cstdint>
#include <functional>
#include <memory>
#include <new>
#include <span>
#include <type_traits>
#include <utility>
#include <vector>

namespace zan {

struct FgmresResult {
    std::int32_t iterations = 0;  // Krylov iterations over all restart cycles
    double residual = 0.0;        // last relative residual: true at a cycle start, Givens estimate inside
    bool converged = false;       // residual <= tolerance was reached
};

// An allocator that leaves new elements of trivial types uninitialised: a large Krylov basis then
// only takes memory for the vectors that a solve actually writes (the system maps untouched pages
// on first write), instead of the whole restart length on its first use.
template <class T>
struct UninitialisedAllocator : std::allocator<T> {
    using value_type = T;
    UninitialisedAllocator() noexcept = default;
    template <class U>
    UninitialisedAllocator(const UninitialisedAllocator<U>&) noexcept {}
    template <class U>
    void construct(U* p) noexcept(std::is_nothrow_default_constructible_v<U>) {
        ::new (static_cast<void*>(p)) U;
    }
    template <class U, class... Args>
    void construct(U* p, Args&&... args) {
        ::new (static_cast<void*>(p)) U(std::forward<Args>(args)...);
    }
};

// Work arrays reused by every call; they grow when needed and keep their capacity. Every vector of
// the basis and of the directions is written before it is read, so only the vectors of the longest
// cycle so far take memory. The new vector of iteration j is formed in V_{j+1}'s place. A vector
// that a call keeps in spare memory leaves its place here untouched.
struct FgmresWorkspace {
    using Vectors = std::vector<double, UninitialisedAllocator<double>>;
    Vectors basis;                   // nN x (m+1): V_0 .. V_m, vector k at offset k*nN
    Vectors directions;              // nN x m: Z_k = M^-1 V_k
    std::vector<double> hessenberg;  // (m+1) x m, column j at offset j*(m+1)
    std::vector<double> cosines;     // m
    std::vector<double> sines;       // m
    std::vector<double> residuals;   // m+1: the rotated right-hand side g
};

// y = Op(x) for vectors of the system size.
using LinearMap = std::function<void(const double* x, double* y)>;

// Largest restart length; also bounds the per-thread inner-product buffers.
inline constexpr std::int32_t kFgmresMaxRestart = 120;

// Solves A x = b with x as initial guess (overwritten). op computes A x, precond computes M^-1 v.
// The relative residual is ||b - A x|| / ||b||; b = 0 gives x = 0. maxIterations below 1 does no
// iteration and returns the true residual of the initial guess. `spare` is memory of the caller's
// that nothing reads during the call (its contents are lost; it overlaps neither b nor x): the call
// keeps in it as many of its vectors as fit whole, in the order a cycle writes them, instead of
// taking memory of its own for them. Where the vectors live does not change a bit of the result.
FgmresResult cprFgmres(FgmresWorkspace& ws, std::int32_t size, const LinearMap& op, const LinearMap& precond,
                       const double* b, double* x, double tolerance, std::int32_t maxIterations,
                       std::int32_t restart, std::span<const std::span<double>> spare = {});

// Vector kernels shared with the inner pressure solve of the CPR preconditioner: parallel above
// kKrylovSerialMax entries, where inner products add fixed chunks of the vectors in chunk order, so
// that they do not depend on the thread count.
inline constexpr std::int64_t kKrylovSerialMax = 50000;
double krylovDot(std::int64_t n, const double* a, const double* b);
double krylovNorm(std::int64_t n, const double* a);

// Orthogonalises w against the k vectors basis[0..k) (each of length n, stored one after the other)
// by classical Gram-Schmidt done twice; adds the coefficients of both passes to h[0..k). Returns the
// norm of the orthogonalised w, equal to krylovNorm(n, w). k is at most 128.
double gramSchmidtTwice(std::int64_t n, std::int32_t k, const double* basis, double* w, double* h);
// The same with the k vectors anywhere in memory: basis[q] is vector q.
double gramSchmidtTwice(std::int64_t n, std::int32_t k, const double* const* basis, double* w, double* h);

}  // namespace zan
