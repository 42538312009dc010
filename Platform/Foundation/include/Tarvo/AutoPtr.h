#ifndef Tarvo_Foundation_AutoPtr_INCLUDED
#define Tarvo_Foundation_AutoPtr_INCLUDED

#include "Tarvo/Config.h"
#include "Tarvo/Exception.h"

#include <cstddef>
#include <utility>

namespace Tarvo {

/// An intrusive smart pointer for classes with duplicate() and release()
/// (RefCountedObject). Constructing from a raw pointer takes over the
/// reference the object was created with; pass shared = true to take a new one.
/// Dereferencing an empty AutoPtr throws NullPointerException.
template <class C>
class AutoPtr
{
public:
    AutoPtr() noexcept: _ptr(nullptr) {}
    AutoPtr(std::nullptr_t) noexcept: _ptr(nullptr) {}
    AutoPtr(C* ptr) noexcept: _ptr(ptr) {}
    AutoPtr(C* ptr, bool shared) noexcept: _ptr(ptr) { if (shared && _ptr) _ptr->duplicate(); }
    AutoPtr(const AutoPtr& ptr) noexcept: _ptr(ptr._ptr) { if (_ptr) _ptr->duplicate(); }
    AutoPtr(AutoPtr&& ptr) noexcept: _ptr(ptr._ptr) { ptr._ptr = nullptr; }

    template <class Other>
    AutoPtr(const AutoPtr<Other>& ptr) noexcept: _ptr(const_cast<Other*>(ptr.get())) { if (_ptr) _ptr->duplicate(); }

    ~AutoPtr() { if (_ptr) _ptr->release(); }

    AutoPtr& assign(C* ptr) noexcept
    {
        if (_ptr != ptr)
        {
            if (_ptr) _ptr->release();
            _ptr = ptr;
        }
        return *this;
    }

    AutoPtr& assign(C* ptr, bool shared) noexcept
    {
        if (_ptr != ptr)
        {
            if (shared && ptr) ptr->duplicate();
            if (_ptr) _ptr->release();
            _ptr = ptr;
        }
        return *this;
    }

    AutoPtr& operator=(C* ptr) noexcept { return assign(ptr); }
    AutoPtr& operator=(const AutoPtr& ptr) noexcept { return assign(ptr._ptr, true); }
    AutoPtr& operator=(AutoPtr&& ptr) noexcept
    {
        if (this != &ptr)
        {
            if (_ptr) _ptr->release();
            _ptr = ptr._ptr;
            ptr._ptr = nullptr;
        }
        return *this;
    }

    void reset() noexcept { assign(nullptr); }
    void swap(AutoPtr& ptr) noexcept { std::swap(_ptr, ptr._ptr); }

    /// Casts to a subclass; empty when the object is not one.
    template <class Other>
    AutoPtr<Other> cast() const noexcept
    {
        Other* pOther = dynamic_cast<Other*>(_ptr);
        return AutoPtr<Other>(pOther, true);
    }

    C* operator->() const
    {
        if (!_ptr) throw NullPointerException();
        return _ptr;
    }

    C& operator*() const
    {
        if (!_ptr) throw NullPointerException();
        return *_ptr;
    }

    C* get() const noexcept { return _ptr; }
    operator C*() const noexcept { return _ptr; }
    bool isNull() const noexcept { return _ptr == nullptr; }
    bool operator!() const noexcept { return _ptr == nullptr; }

    /// Gives up the reference without releasing it.
    C* duplicate() const noexcept { if (_ptr) _ptr->duplicate(); return _ptr; }

private:
    C* _ptr;
};

} // namespace Tarvo

#endif
