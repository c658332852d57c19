#include "parallel/ghost_exchange.hpp"

#include <mpi.h>

#include <algorithm>
#include <map>
#include <numeric>
#include <stdexcept>
#include <string>

#include "parallel/ranks.hpp"

namespace zan::parallel {

namespace {

void check(int status, const char* what) {
    if (status != MPI_SUCCESS) throw std::runtime_error(std::string("MPI: ") + what + " failed");
}

}  // namespace

GhostExchange::GhostExchange(const std::vector<std::int32_t>& ownedGlobal,
                             const std::vector<std::int32_t>& ghostGlobal,
                             const std::vector<std::int32_t>& ghostOwner)
    : owned_(static_cast<std::int32_t>(ownedGlobal.size())),
      ghosts_(static_cast<std::int32_t>(ghostGlobal.size())) {
    const int ranks = rankCount(), self = rank();
    if (ghostOwner.size() != ghostGlobal.size())
        throw std::invalid_argument("ghost exchange: one owner per ghost is needed");
    std::string fault;
    std::map<int, Neighbour> byRank;
    for (std::size_t k = 0; k < ghostGlobal.size(); ++k) {
        const int owner = ghostOwner[k];
        if (owner < 0 || owner >= ranks || owner == self) {
            if (fault.empty())
                fault = "ghost exchange: ghost cell " + std::to_string(ghostGlobal[k]) + " has owner " +
                        std::to_string(owner) + " on rank " + std::to_string(self) + " of " +
                        std::to_string(ranks);
            continue;
        }
        byRank[owner].receive.push_back(owned_ + static_cast<std::int32_t>(k));
    }
    // Every rank learns of a fault before the lists are sent, so that none waits for a rank that stopped.
    if (!allRanks(fault.empty()))
        throw std::invalid_argument(fault.empty() ? "ghost exchange: another rank's ghost lists are wrong"
                                                  : fault);
    if (ranks > 1) {
        // Each rank tells each owner which of its cells it reads.
        std::vector<int> askCount(ranks, 0), askStart(ranks, 0), answerCount(ranks, 0), answerStart(ranks, 0);
        for (auto& [owner, n] : byRank) askCount[owner] = static_cast<int>(n.receive.size());
        check(MPI_Alltoall(askCount.data(), 1, MPI_INT, answerCount.data(), 1, MPI_INT, MPI_COMM_WORLD),
              "counts");
        std::partial_sum(askCount.begin(), askCount.end() - 1, askStart.begin() + 1);
        std::partial_sum(answerCount.begin(), answerCount.end() - 1, answerStart.begin() + 1);
        std::vector<std::int32_t> asked(ghostGlobal.size()),
            answered(answerStart.back() + answerCount.back());
        for (auto& [owner, n] : byRank)
            for (std::size_t k = 0; k < n.receive.size(); ++k)
                asked[askStart[owner] + k] = ghostGlobal[n.receive[k] - owned_];
        check(MPI_Alltoallv(asked.data(), askCount.data(), askStart.data(), MPI_INT32_T, answered.data(),
                            answerCount.data(), answerStart.data(), MPI_INT32_T, MPI_COMM_WORLD),
              "ghost lists");
        std::vector<std::int32_t> order(ownedGlobal.size());
        std::iota(order.begin(), order.end(), 0);
        std::sort(order.begin(), order.end(),
                  [&](std::int32_t a, std::int32_t b) { return ownedGlobal[a] < ownedGlobal[b]; });
        for (int r = 0; r < ranks; ++r)
            for (int k = 0; k < answerCount[r]; ++k) {
                const std::int32_t cell = answered[answerStart[r] + k];
                const auto it = std::lower_bound(
                    order.begin(), order.end(), cell,
                    [&](std::int32_t local, std::int32_t g) { return ownedGlobal[local] < g; });
                if (it == order.end() || ownedGlobal[*it] != cell) {
                    if (fault.empty())
                        fault = "ghost exchange: rank " + std::to_string(r) + " reads cell " +
                                std::to_string(cell) + " from rank " + std::to_string(self) +
                                ", which does not own it";
                    continue;
                }
                byRank[r].send.push_back(*it);
            }
        if (!allRanks(fault.empty()))
            throw std::invalid_argument(fault.empty() ? "ghost exchange: another rank's ghost lists are wrong"
                                                      : fault);
    }
    for (auto& [r, n] : byRank) {
        n.rank = r;
        neighbours_.push_back(std::move(n));
    }
}

void GhostExchange::exchange(std::vector<double>& values, int block) const {
    if (block < 1 || values.size() != static_cast<std::size_t>(owned_ + ghosts_) * block)
        throw std::invalid_argument("ghost exchange: " + std::to_string(values.size()) + " values for " +
                                    std::to_string(owned_ + ghosts_) + " cells of " + std::to_string(block));
    exchange(values.data(), values.size(), block);
}

void GhostExchange::exchange(double* values, std::size_t size, int block) const {
    if (block < 1 || size < static_cast<std::size_t>(owned_ + ghosts_) * block)
        throw std::invalid_argument("ghost exchange: " + std::to_string(size) + " values for " +
                                    std::to_string(owned_ + ghosts_) + " cells of " + std::to_string(block));
    if (neighbours_.empty()) return;
    const double start = MPI_Wtime();
    const std::size_t b = static_cast<std::size_t>(block);
    sent_.resize(neighbours_.size());
    received_.resize(neighbours_.size());
    std::vector<MPI_Request> requests;
    requests.reserve(2 * neighbours_.size());
    std::int64_t bytes = 0;
    for (std::size_t n = 0; n < neighbours_.size(); ++n) {
        received_[n].resize(neighbours_[n].receive.size() * b);
        requests.emplace_back();
        check(MPI_Irecv(received_[n].data(), static_cast<int>(received_[n].size()), MPI_DOUBLE,
                        neighbours_[n].rank, 0, MPI_COMM_WORLD, &requests.back()),
              "receive");
    }
    for (std::size_t n = 0; n < neighbours_.size(); ++n) {
        std::vector<double>& out = sent_[n];
        out.resize(neighbours_[n].send.size() * b);
        for (std::size_t k = 0; k < neighbours_[n].send.size(); ++k)
            std::copy_n(values + std::size_t(neighbours_[n].send[k]) * b, b, out.begin() + k * b);
        bytes += static_cast<std::int64_t>(out.size() * sizeof(double));
        requests.emplace_back();
        check(MPI_Isend(out.data(), static_cast<int>(out.size()), MPI_DOUBLE, neighbours_[n].rank, 0,
                        MPI_COMM_WORLD, &requests.back()),
              "send");
    }
    check(MPI_Waitall(static_cast<int>(requests.size()), requests.data(), MPI_STATUSES_IGNORE), "exchange");
    for (std::size_t n = 0; n < neighbours_.size(); ++n)
        for (std::size_t k = 0; k < neighbours_[n].receive.size(); ++k)
            std::copy_n(received_[n].begin() + k * b, b, values + std::size_t(neighbours_[n].receive[k]) * b);
    addExchange(MPI_Wtime() - start, bytes);
}

std::int64_t GhostExchange::bytesSent(int block) const {
    std::int64_t cells = 0;
    for (const Neighbour& n : neighbours_) cells += static_cast<std::int64_t>(n.send.size());
    return cells * block * static_cast<std::int64_t>(sizeof(double));
}

}  // namespace zan::parallel
