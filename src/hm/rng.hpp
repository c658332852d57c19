#pragma once
// The random-number generator of the history-match stages: MT19937-64 with its own uniform,
// index and normal draws, so that one seed gives one sequence on every platform.
#include <cstdint>
#include <random>

namespace zan::hm {

class Rng {
  public:
    explicit Rng(std::uint64_t seed = std::mt19937_64::default_seed) : engine_(seed) {}

    std::uint64_t next() { return engine_(); }
    // One output times 2^-64, drawn again while it rounds to 1: [0, 1).
    double uniform();
    // A uniform integer in [0, m - 1] for m >= 1 (multiply-shift with rejection); 0 for m = 0.
    std::uint64_t index(std::uint64_t m);
    // A standard normal deviate by the polar method; the companion deviate is discarded.
    double normal();

  private:
    std::mt19937_64 engine_;
};

}  // namespace zan::hm
