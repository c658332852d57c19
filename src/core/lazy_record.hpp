#pragma once
// A record held apart from its owner: empty until first written, read as a default record meanwhile,
// copied deeply with the owner. It keeps data that only some runs use from costing memory in every
// element of a large per-cell list.
#include <memory>

namespace zan {

template <class T>
class LazyRecord {
  public:
    LazyRecord() = default;
    LazyRecord(const LazyRecord& other) : held_(copyOf(other)) {}
    LazyRecord(LazyRecord&&) noexcept = default;
    LazyRecord& operator=(const LazyRecord& other) {
        if (this != &other) held_ = copyOf(other);
        return *this;
    }
    LazyRecord& operator=(LazyRecord&&) noexcept = default;
    ~LazyRecord() = default;

    // Whether the record was written.
    bool holds() const noexcept { return held_ != nullptr; }
    // The record: a default-constructed one while none was written.
    const T& get() const noexcept { return held_ ? *held_ : kDefault; }
    // The record to write, created as a default record at the first call.
    T& getToWrite() {
        if (!held_) held_ = std::make_unique<T>();
        return *held_;
    }

  private:
    static std::unique_ptr<T> copyOf(const LazyRecord& other) {
        return other.held_ ? std::make_unique<T>(*other.held_) : nullptr;
    }
    static constexpr T kDefault{};
    std::unique_ptr<T> held_;
};

}  // namespace zan
