#include "core/table.hpp"

#include <stdexcept>
#include <utility>

namespace zan {

Table::Table(std::vector<double>&& xs, std::vector<double>&& ys, std::int32_t extrapolateFlag,
             const std::string& name)
    : x(std::move(xs)), y(std::move(ys)), extrapolate(extrapolateFlag) {
    if (x.empty() || x.size() != y.size()) {
        throw std::runtime_error("table " + name + ": empty or size mismatch");
    }
    for (std::size_t i = 1; i < x.size(); ++i) {
        if (!(x[i] > x[i - 1])) {
            throw std::runtime_error("table " + name + ": abscissa not strictly increasing at row " +
                                     std::to_string(i + 1));
        }
    }
}

}  // namespace zan
