/*
 * Forwards ownership, counting and comparison to one std::shared_ptr member, so copies share a
 * single count. The two dereference operators test for null before they touch the object, while
 * get() hands out the raw pointer unchecked. Wrapping a raw pointer begins a count of its own.
 */
#ifndef Tarvo_Foundation_SharedPtr_INCLUDED
#define Tarvo_Foundation_SharedPtr_INCLUDED

#include "Tarvo/Exception.h"

#include <memory>

namespace Tarvo {

/// A shared owning pointer for classes without an intrusive count. A thin
/// layer over std::shared_ptr whose dereference of an empty pointer throws
/// NullPointerException instead of being undefined.
template <class C>
class SharedPtr
{
public:
    SharedPtr() noexcept = default;
    SharedPtr(std::nullptr_t) noexcept {}
    explicit SharedPtr(C* ptr): _ptr(ptr) {}
    // Joins the count of `other` through std(); compiles only where Other* converts to C*, such as
    // derived to base.
    template <class Other>
    SharedPtr(const SharedPtr<Other>& other) noexcept: _ptr(other.std()) {}
    SharedPtr(std::shared_ptr<C> ptr) noexcept: _ptr(std::move(ptr)) {}

    // Drops the old reference and starts a fresh count, so `ptr` must not already belong to
    // another SharedPtr, or it would be deleted twice.
    SharedPtr& operator=(C* ptr) { _ptr.reset(ptr); return *this; }
    void reset() noexcept { _ptr.reset(); }
    void assign(C* ptr) { _ptr.reset(ptr); }

    C* operator->() const
    {
        if (!_ptr) throw NullPointerException();
        return _ptr.get();
    }

    C& operator*() const
    {
        if (!_ptr) throw NullPointerException();
        return *_ptr;
    }

    C* get() const noexcept { return _ptr.get(); }
    bool isNull() const noexcept { return !_ptr; }
    explicit operator bool() const noexcept { return static_cast<bool>(_ptr); }
    bool operator!() const noexcept { return !_ptr; }
    long referenceCount() const noexcept { return _ptr.use_count(); }
    const std::shared_ptr<C>& std() const noexcept { return _ptr; }

    friend bool operator==(const SharedPtr& a, const SharedPtr& b) noexcept { return a._ptr == b._ptr; }
    friend bool operator!=(const SharedPtr& a, const SharedPtr& b) noexcept { return a._ptr != b._ptr; }

private:
    std::shared_ptr<C> _ptr;
};

} // namespace Tarvo

#endif
