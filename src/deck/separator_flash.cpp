// Stand-in for the separator flash until the compositional flash is part of the build: it checks
// and normalises the feed like the real flash, then reports that the flash itself is missing.
#include "deck/separator_flash.hpp"

#include <cstddef>
#include <stdexcept>

namespace zan {

namespace {

constexpr std::size_t kMaxFlashComponents = 23;

}  // namespace

std::vector<double> separatorFlash(const EosSpec& /*eos*/, std::vector<double>& feed) {
    if (feed.empty()) throw std::runtime_error("separator gas: empty feed");
    double sum = 0.0;
    for (double& z : feed) {
        if (z < 0.0) z = 0.0;
        sum += z;
    }
    // Written as a negated positive test so that a NaN sum counts as empty too.
    if (!(sum > 0.0)) throw std::runtime_error("separator gas: empty feed");
    for (double& z : feed) z /= sum;
    if (feed.size() > kMaxFlashComponents) throw std::runtime_error("flash: at most 23 components supported");
    throw std::runtime_error("separator gas: the compositional flash is not available in this build");
}

}  // namespace zan
