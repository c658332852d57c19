#include "parallel/ranks.hpp"

#include <mpi.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <stdexcept>
#include <string>

namespace zan::parallel {

namespace {

bool started = false;
double reductionTime = 0.0, exchangeTime = 0.0;
std::int64_t exchangeVolume = 0;

// Adds the wall time of its life to `total`.
class Stopwatch {
  public:
    explicit Stopwatch(double& total) : total_(total), start_(MPI_Wtime()) {}
    ~Stopwatch() { total_ += MPI_Wtime() - start_; }
    Stopwatch(const Stopwatch&) = delete;
    Stopwatch& operator=(const Stopwatch&) = delete;

  private:
    double& total_;
    double start_;
};

void check(int status, const char* what) {
    if (status != MPI_SUCCESS) throw std::runtime_error(std::string("MPI: ") + what + " failed");
}

template <class T>
T reduce(T value, MPI_Datatype type, MPI_Op op) {
    if (!started) return value;
    T out{};
    const Stopwatch watch(reductionTime);
    check(MPI_Allreduce(&value, &out, 1, type, op, MPI_COMM_WORLD), "reduction");
    return out;
}

}  // namespace

bool launchedByMpirun() {
    return std::getenv("OMPI_COMM_WORLD_SIZE") != nullptr || std::getenv("PMIX_RANK") != nullptr ||
           std::getenv("PMI_RANK") != nullptr;
}

RunRanks::RunRanks(int& argc, char**& argv) {
    if (started || !launchedByMpirun()) return;
    check(MPI_Init(&argc, &argv), "start");
    started = true;
}

RunRanks::~RunRanks() {
    if (!started) return;
    MPI_Finalize();
    started = false;
}

int rank() {
    int r = 0;
    if (started) check(MPI_Comm_rank(MPI_COMM_WORLD, &r), "rank");
    return r;
}

int rankCount() {
    int n = 1;
    if (started) check(MPI_Comm_size(MPI_COMM_WORLD, &n), "size");
    return n;
}

double sumOverRanks(double value) {
    return reduce(value, MPI_DOUBLE, MPI_SUM);
}
double maxOverRanks(double value) {
    return reduce(value, MPI_DOUBLE, MPI_MAX);
}
double minOverRanks(double value) {
    return reduce(value, MPI_DOUBLE, MPI_MIN);
}
std::int64_t sumOverRanks(std::int64_t value) {
    return reduce<std::int64_t>(value, MPI_INT64_T, MPI_SUM);
}
bool allRanks(bool value) {
    return reduce<int>(value ? 1 : 0, MPI_INT, MPI_LAND) != 0;
}

void sumOverRanks(std::vector<double>& values) {
    if (!started || values.empty()) return;
    const Stopwatch watch(reductionTime);
    check(MPI_Allreduce(MPI_IN_PLACE, values.data(), static_cast<int>(values.size()), MPI_DOUBLE, MPI_SUM,
                        MPI_COMM_WORLD),
          "reduction");
}

void maxOverRanks(std::vector<double>& values) {
    if (!started || values.empty()) return;
    const Stopwatch watch(reductionTime);
    check(MPI_Allreduce(MPI_IN_PLACE, values.data(), static_cast<int>(values.size()), MPI_DOUBLE, MPI_MAX,
                        MPI_COMM_WORLD),
          "reduction");
}

double reductionSeconds() {
    return reductionTime;
}
double exchangeSeconds() {
    return exchangeTime;
}
std::int64_t exchangedBytes() {
    return exchangeVolume;
}
void addExchange(double seconds, std::int64_t bytes) {
    exchangeTime += seconds;
    exchangeVolume += bytes;
}

std::string rankTimesLine(std::int64_t newtonIterations) {
    // Read before the reduction below adds to them.
    std::vector<double> largest = {exchangeTime, reductionTime,
                                   static_cast<double>(exchangeVolume) /
                                       static_cast<double>(std::max<std::int64_t>(1, newtonIterations))};
    maxOverRanks(largest);
    char line[160];
    std::snprintf(line, sizeof line,
                  "ranks: exchange %.2f s, reductions %.2f s, exchanged %.0f bytes per rank and Newton "
                  "iteration\n",
                  largest[0], largest[1], largest[2]);
    return line;
}

void abortRanks(int code) {
    if (started) MPI_Abort(MPI_COMM_WORLD, code);
}

}  // namespace zan::parallel
