#pragma once
// The ranks of a run. A process started by mpirun joins the other ranks through MPI; any other
// process is a run of one rank and makes no MPI call (starting MPI alone costs most of a second).
// The reductions below are the same on every rank and cost nothing on one.
#include <cstdint>
#include <string>
#include <vector>

namespace zan::parallel {

// Starts MPI for the process's life when mpirun started it: one object, made first in main.
class RunRanks {
  public:
    RunRanks(int& argc, char**& argv);
    ~RunRanks();
    RunRanks(const RunRanks&) = delete;
    RunRanks& operator=(const RunRanks&) = delete;
};

bool launchedByMpirun();  // the launcher's variables are in the environment
int rank();               // 0 on a run of one rank
int rankCount();          // 1 on a run of one rank

double sumOverRanks(double value);
double maxOverRanks(double value);
double minOverRanks(double value);
std::int64_t sumOverRanks(std::int64_t value);
bool allRanks(bool value);                       // true only where every rank's value is true
void sumOverRanks(std::vector<double>& values);  // element by element, in place
void maxOverRanks(std::vector<double>& values);  // element by element, in place
// The time this rank spent in the reductions above and in ghost exchanges (GhostExchange adds its
// own), and the bytes its exchanges sent, since the process started.
double reductionSeconds();
double exchangeSeconds();
std::int64_t exchangedBytes();
void addExchange(double seconds, std::int64_t bytes);
// Collective: "ranks: exchange X s, reductions Y s, exchanged B bytes per rank and Newton
// iteration" with the largest time and volume of any rank, the volume over `newtonIterations`.
std::string rankTimesLine(std::int64_t newtonIterations);

// Ends every rank of the run with `code` (a fault one rank met while the others may wait on it);
// returns only on a run of one rank.
void abortRanks(int code);

}  // namespace zan::parallel
