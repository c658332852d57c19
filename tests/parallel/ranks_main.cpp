// The main of the test programs that run under mpirun: MPI for the process's life, the results
// printed by rank 0 alone, and a failure on any rank the failure of every rank.
#include <gtest/gtest.h>

#include <cstdint>

#include "parallel/ranks.hpp"

int main(int argc, char** argv) {
    namespace par = zan::parallel;
    par::RunRanks ranks(argc, argv);
    testing::InitGoogleTest(&argc, argv);
    if (par::rank() != 0)
        delete testing::UnitTest::GetInstance()->listeners().Release(
            testing::UnitTest::GetInstance()->listeners().default_result_printer());
    const int failed = RUN_ALL_TESTS() != 0 ? 1 : 0;
    return par::sumOverRanks(std::int64_t(failed)) > 0 ? 1 : 0;
}
