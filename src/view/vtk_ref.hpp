#pragma once
// A shared reference to a VTK object that keeps its class incomplete here, so that headers need
// no VTK headers: only the units that create, use or release the object include them.
#include <utility>

namespace post {

template <class T>
class VtkRef {
  public:
    VtkRef() = default;
    VtkRef(const VtkRef& other) : p_(other.p_) {
        if (p_) p_->Register(nullptr);
    }
    VtkRef& operator=(const VtkRef& other) {
        reset(other.p_);
        return *this;
    }
    ~VtkRef() { release(); }
    // Takes over the reference of a fresh T::New() object.
    static VtkRef adopt(T* fresh) {
        VtkRef r;
        r.p_ = fresh;
        return r;
    }
    // Shares an existing object (or none).
    void reset(T* other = nullptr) {
        if (other) other->Register(nullptr);
        release();
        p_ = other;
    }
    T* get() const { return p_; }
    T* operator->() const { return p_; }
    explicit operator bool() const { return p_ != nullptr; }

  private:
    void release() {
        if (p_) p_->UnRegister(nullptr);
        p_ = nullptr;
    }
    T* p_ = nullptr;
};

}  // namespace post
