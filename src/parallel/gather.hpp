#pragma once
// Gathers over the ranks of a run: lists of any length from every rank, in rank order, on every rank
// or on rank 0; the cell arrays of every rank's own cells in the whole grid's active order on rank 0
// and back; and work done on rank 0 alone whose failure stops every rank. Every call is collective;
// on a run of one rank each makes no MPI call and returns its input as it stands.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace zan::parallel {

struct RankDomain;

// Every rank's values, concatenated in rank order, on every rank; `counts` (when given) receives the
// length each rank gave.
std::vector<double> allGather(const std::vector<double>& values, std::vector<std::int32_t>* counts = nullptr);
std::vector<std::int32_t> allGather(const std::vector<std::int32_t>& values,
                                    std::vector<std::int32_t>* counts = nullptr);
std::vector<std::string> allGather(const std::vector<std::string>& values);
// On rank 0, every rank's values in rank order (with the lengths in `counts`); empty on the others.
std::vector<double> gatherToRoot(const std::vector<double>& values,
                                 std::vector<std::int32_t>* counts = nullptr);

// The element-by-element sum of every rank's values, added in rank order: the same bits on every
// rank and from run to run. Throws std::invalid_argument on every rank when the lengths differ.
void sumInRankOrder(std::vector<double>& values);

// Rank 0's text on every rank.
std::string broadcastText(const std::string& text);

// The `block` values per cell of this rank's own cells (local 0 .. owned-1 of `local`, which may go
// on with the ghosts) in the whole grid's active order on rank 0, empty on the others. Throws
// std::invalid_argument on every rank when a rank's array is too short or the own cells of the ranks
// do not cover every active cell once.
std::vector<double> gatherCells(const std::vector<double>& local, int block, const RankDomain& domain);
// The inverse: rank 0's `whole` array (block values per active cell of the whole grid) handed out as
// every rank's local array, own cells then ghosts. Throws std::invalid_argument on every rank when
// rank 0's array does not have the whole grid's length.
std::vector<double> scatterCells(const std::vector<double>& whole, int block, const RankDomain& domain);

// The first fault any rank names (the empty text when none does), on every rank: a rank that finds a
// fault on its own says so here, so that every rank stops rather than one.
std::string firstFault(const std::string& fault);

// Runs `work` on rank 0 while the others wait; when it throws, every rank throws std::runtime_error
// with its message, so that a failed write on rank 0 leaves no rank waiting at a later call.
void onRankZero(const std::function<void()>& work);

}  // namespace zan::parallel
