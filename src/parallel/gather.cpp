#include "parallel/gather.hpp"

#include <mpi.h>

#include <algorithm>
#include <climits>
#include <cstdio>
#include <numeric>
#include <stdexcept>
#include <string>

#include "parallel/rank_domain.hpp"
#include "parallel/ranks.hpp"

namespace zan::parallel {

namespace {

void check(int status, const char* what) {
    if (status != MPI_SUCCESS) throw std::runtime_error(std::string("MPI: ") + what + " failed");
}

int messageLength(std::size_t n) {
    if (n > static_cast<std::size_t>(INT_MAX)) throw std::length_error("MPI: a gathered list is too long");
    return static_cast<int>(n);
}

MPI_Datatype typeOf(const double*) {
    return MPI_DOUBLE;
}
MPI_Datatype typeOf(const std::int32_t*) {
    return MPI_INT32_T;
}
MPI_Datatype typeOf(const char*) {
    return MPI_CHAR;
}

// The offsets of the ranks' parts in a list of their concatenated parts.
std::vector<int> offsetsOf(const std::vector<int>& counts) {
    std::vector<int> offsets(counts.size(), 0);
    long long total = 0;
    for (std::size_t r = 0; r < counts.size(); ++r) {
        offsets[r] = static_cast<int>(total);
        total += counts[r];
        if (total > INT_MAX) throw std::length_error("MPI: a gathered list is too long");
    }
    return offsets;
}

template <class T>
std::vector<T> allGatherOf(const std::vector<T>& values, std::vector<std::int32_t>* counts) {
    if (rankCount() == 1) {
        if (counts) *counts = {static_cast<std::int32_t>(values.size())};
        return values;
    }
    const int n = rankCount();
    int mine = messageLength(values.size());
    std::vector<int> lengths(static_cast<std::size_t>(n), 0);
    check(MPI_Allgather(&mine, 1, MPI_INT, lengths.data(), 1, MPI_INT, MPI_COMM_WORLD), "gather");
    const std::vector<int> offsets = offsetsOf(lengths);
    std::vector<T> out(static_cast<std::size_t>(offsets.back() + lengths.back()));
    check(MPI_Allgatherv(values.data(), mine, typeOf(values.data()), out.data(), lengths.data(),
                         offsets.data(), typeOf(out.data()), MPI_COMM_WORLD),
          "gather");
    if (counts) counts->assign(lengths.begin(), lengths.end());
    return out;
}

template <class T>
std::vector<T> gatherToRootOf(const std::vector<T>& values, std::vector<std::int32_t>* counts) {
    if (rankCount() == 1) {
        if (counts) *counts = {static_cast<std::int32_t>(values.size())};
        return values;
    }
    const int n = rankCount();
    const bool root = rank() == 0;
    int mine = messageLength(values.size());
    std::vector<int> lengths(root ? static_cast<std::size_t>(n) : 0, 0);
    check(MPI_Gather(&mine, 1, MPI_INT, lengths.data(), 1, MPI_INT, 0, MPI_COMM_WORLD), "gather");
    std::vector<int> offsets;
    std::vector<T> out;
    if (root) {
        offsets = offsetsOf(lengths);
        out.resize(static_cast<std::size_t>(offsets.back() + lengths.back()));
    }
    check(MPI_Gatherv(values.data(), mine, typeOf(values.data()), out.data(), lengths.data(), offsets.data(),
                      typeOf(values.data()), 0, MPI_COMM_WORLD),
          "gather");
    if (counts) counts->assign(lengths.begin(), lengths.end());
    return out;
}

// The first fault any rank found, thrown on every rank; nothing when none did.
void throwAnyFault(const std::string& fault) {
    const std::string first = firstFault(fault);
    if (!first.empty()) throw std::invalid_argument(first);
}

}  // namespace

std::string firstFault(const std::string& fault) {
    for (const std::string& f : allGather(std::vector<std::string>{fault}))
        if (!f.empty()) return f;
    return {};
}

std::vector<double> allGather(const std::vector<double>& values, std::vector<std::int32_t>* counts) {
    return allGatherOf(values, counts);
}

std::vector<std::int32_t> allGather(const std::vector<std::int32_t>& values,
                                    std::vector<std::int32_t>* counts) {
    return allGatherOf(values, counts);
}

std::vector<std::string> allGather(const std::vector<std::string>& values) {
    if (rankCount() == 1) return values;
    // Each rank's texts as one run of characters and their lengths.
    std::string text;
    std::vector<std::int32_t> lengths;
    for (const std::string& v : values) {
        text += v;
        lengths.push_back(messageLength(v.size()));
    }
    const std::vector<std::int32_t> allLengths = allGather(lengths);
    const std::vector<char> allText = allGatherOf(std::vector<char>(text.begin(), text.end()), nullptr);
    std::vector<std::string> out;
    out.reserve(allLengths.size());
    std::size_t at = 0;
    for (std::int32_t n : allLengths) {
        out.emplace_back(allText.data() + at, static_cast<std::size_t>(n));
        at += static_cast<std::size_t>(n);
    }
    return out;
}

std::vector<double> gatherToRoot(const std::vector<double>& values, std::vector<std::int32_t>* counts) {
    return gatherToRootOf(values, counts);
}

void sumInRankOrder(std::vector<double>& values) {
    if (rankCount() == 1) return;
    std::vector<std::int32_t> counts;
    const std::vector<double> all = allGather(values, &counts);
    for (std::int32_t c : counts)
        if (static_cast<std::size_t>(c) != values.size())
            throw std::invalid_argument("sum over ranks: the ranks give lists of different lengths");
    std::fill(values.begin(), values.end(), 0.0);
    for (std::size_t r = 0, at = 0; r < counts.size(); ++r)
        for (double& v : values) v += all[at++];
}

std::string broadcastText(const std::string& text) {
    if (rankCount() == 1) return text;
    long long length = static_cast<long long>(text.size());
    check(MPI_Bcast(&length, 1, MPI_LONG_LONG, 0, MPI_COMM_WORLD), "broadcast");
    std::string out = rank() == 0 ? text : std::string(static_cast<std::size_t>(length), '\0');
    check(MPI_Bcast(out.data(), messageLength(out.size()), MPI_CHAR, 0, MPI_COMM_WORLD), "broadcast");
    return out;
}

std::vector<double> gatherCells(const std::vector<double>& local, int block, const RankDomain& domain) {
    const auto b = static_cast<std::size_t>(block);
    const auto owned = static_cast<std::size_t>(domain.owned);
    std::string fault;
    if (block < 1 || local.size() < owned * b || domain.localToWhole.size() < owned) {
        char text[160];
        std::snprintf(text, sizeof text, "cell gather: rank %d gives %zu values for %zu own cells of %d",
                      rank(), local.size(), owned, block);
        fault = text;
    }
    const std::size_t sent = fault.empty() ? owned : 0;
    const std::vector<std::int32_t> mine(domain.localToWhole.begin(),
                                         domain.localToWhole.begin() + static_cast<std::ptrdiff_t>(sent));
    const std::vector<double> values(local.begin(), local.begin() + static_cast<std::ptrdiff_t>(sent * b));
    const std::vector<std::int32_t> cells = gatherToRootOf(mine, nullptr);
    const std::vector<double> gathered = gatherToRoot(values);
    std::vector<double> whole;
    if (rank() == 0 && fault.empty()) {
        const auto n = static_cast<std::size_t>(domain.wholeActiveCount);
        whole.assign(n * b, 0.0);
        std::vector<char> seen(n, 0);
        for (std::size_t k = 0; k < cells.size() && fault.empty(); ++k) {
            const std::int32_t c = cells[k];
            if (c < 0 || static_cast<std::size_t>(c) >= n || seen[static_cast<std::size_t>(c)]) {
                fault = "cell gather: active cell " + std::to_string(c) +
                        (c < 0 || static_cast<std::size_t>(c) >= n ? " is out of range" : " is owned twice");
                break;
            }
            seen[static_cast<std::size_t>(c)] = 1;
            std::copy_n(gathered.begin() + static_cast<std::ptrdiff_t>(k * b), b,
                        whole.begin() + static_cast<std::ptrdiff_t>(static_cast<std::size_t>(c) * b));
        }
        if (fault.empty() && cells.size() != n)
            fault = "cell gather: the ranks own " + std::to_string(cells.size()) + " of " +
                    std::to_string(n) + " active cells";
    }
    throwAnyFault(fault);
    return whole;
}

std::vector<double> scatterCells(const std::vector<double>& whole, int block, const RankDomain& domain) {
    const auto b = static_cast<std::size_t>(block);
    const auto n = static_cast<std::size_t>(domain.wholeActiveCount);
    std::string fault;
    if (block < 1 || (rank() == 0 && whole.size() != n * b))
        fault = "cell scatter: " + std::to_string(whole.size()) + " values for " + std::to_string(n) +
                " active cells of " + std::to_string(block);
    std::vector<std::int32_t> counts;
    const std::vector<std::int32_t> cells = gatherToRootOf(domain.localToWhole, &counts);
    // Rank 0 lays out each rank's cells' values in that rank's local order.
    std::vector<double> send;
    std::vector<int> lengths, offsets;
    if (rank() == 0 && fault.empty()) {
        send.reserve(cells.size() * b);
        for (std::int32_t c : cells) {
            if (c < 0 || static_cast<std::size_t>(c) >= n) {
                fault = "cell scatter: active cell " + std::to_string(c) + " is out of range";
                break;
            }
            send.insert(send.end(),
                        whole.begin() + static_cast<std::ptrdiff_t>(static_cast<std::size_t>(c) * b),
                        whole.begin() + static_cast<std::ptrdiff_t>(static_cast<std::size_t>(c + 1) * b));
        }
        for (std::int32_t c : counts) lengths.push_back(messageLength(static_cast<std::size_t>(c) * b));
        offsets = offsetsOf(lengths);
    }
    throwAnyFault(fault);
    if (rankCount() == 1) return send;
    std::vector<double> out(domain.localToWhole.size() * b);
    check(MPI_Scatterv(send.data(), lengths.data(), offsets.data(), MPI_DOUBLE, out.data(),
                       messageLength(out.size()), MPI_DOUBLE, 0, MPI_COMM_WORLD),
          "scatter");
    return out;
}

void onRankZero(const std::function<void()>& work) {
    if (rankCount() == 1) {
        work();
        return;
    }
    std::string fault;
    if (rank() == 0) {
        try {
            work();
        } catch (const std::exception& e) {
            fault = e.what();
            if (fault.empty()) fault = "rank 0 failed";
        }
    }
    const std::string message = broadcastText(fault);
    if (!message.empty()) throw std::runtime_error(message);
}

}  // namespace zan::parallel
