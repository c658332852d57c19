#pragma once
// The bytes hypre holds for the rank solver, counted from the sizes of its own arrays: a parallel
// CSR matrix's local part, and a BoomerAMG hierarchy's coarse levels.
#include <HYPRE_parcsr_ls.h>

#include <cstdint>

namespace zan::parallel {

// This rank's part of `m`: its diagonal and off-diagonal CSR arrays (row starts, columns, values),
// their transposes where hypre keeps them, and the off-diagonal columns' global numbers.
std::int64_t parCsrBytes(HYPRE_ParCSRMatrix m);

// This rank's part of the hierarchy `amg` set up: the operators of the levels below the finest (the
// finest is the caller's matrix), the interpolations and any separate restrictions, and each level's
// right-hand side and solution vectors. hypre's smoother weights and markers are not counted.
std::int64_t amgHierarchyBytes(HYPRE_Solver amg);

}  // namespace zan::parallel
