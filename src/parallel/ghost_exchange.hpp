#pragma once
// The exchange of overlap (ghost) values between ranks. A rank numbers its own cells first (local
// 0 .. owned-1, in the order given) and its ghosts after them; `exchange` copies each ghost's values
// from the rank that owns the cell, once per call, with one message to and from each neighbour.
#include <cstddef>
#include <cstdint>
#include <vector>

namespace zan::parallel {

class GhostExchange {
  public:
    GhostExchange() = default;
    // Collective: every rank calls it. `ownedGlobal` are the global indices of this rank's cells,
    // `ghostGlobal` those of its ghosts and `ghostOwner` the rank of each. Throws
    // std::invalid_argument when a ghost's owner is out of range or does not own the cell.
    GhostExchange(const std::vector<std::int32_t>& ownedGlobal, const std::vector<std::int32_t>& ghostGlobal,
                  const std::vector<std::int32_t>& ghostOwner);

    // Collective: `values` holds `block` values per local cell, own cells then ghosts; the ghosts'
    // values are overwritten with their owners'. Its time and bytes count in exchangeSeconds() and
    // exchangedBytes() (ranks.hpp).
    void exchange(std::vector<double>& values, int block) const;
    // The same on `values`, which holds at least that many values.
    void exchange(double* values, std::size_t size, int block) const;

    std::int32_t ownedCount() const { return owned_; }
    std::int32_t ghostCount() const { return ghosts_; }
    // Bytes this rank sends in one exchange of `block` values per cell.
    std::int64_t bytesSent(int block) const;

  private:
    struct Neighbour {
        int rank = 0;
        std::vector<std::int32_t> send;     // local indices of own cells the neighbour reads
        std::vector<std::int32_t> receive;  // local indices of ghosts it owns
    };
    std::int32_t owned_ = 0;
    std::int32_t ghosts_ = 0;
    std::vector<Neighbour> neighbours_;  // by increasing rank
    // The messages of one exchange, kept from call to call: an exchange allocates no message.
    mutable std::vector<std::vector<double>> sent_, received_;
};

}  // namespace zan::parallel
