#pragma once
// Internal to the study-language tools: the reverse translator's signal that a native section
// cannot be written as study statements, so that the section stays native. Never leaves the library.
#include <stdexcept>

namespace zan::zanl::detail {

class ValueErr : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

}  // namespace zan::zanl::detail
