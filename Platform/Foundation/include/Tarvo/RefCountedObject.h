#ifndef Tarvo_Foundation_RefCountedObject_INCLUDED
#define Tarvo_Foundation_RefCountedObject_INCLUDED

#include "Tarvo/Config.h"
#include <atomic>

namespace Tarvo {

/// A base for objects shared through AutoPtr. The count is atomic, so
/// references may be taken and dropped from several threads; the object
/// itself is not made thread-safe by this. Starts with a count of one.
class RefCountedObject
{
public:
    RefCountedObject(): _counter(1) {}

    void duplicate() const noexcept { _counter.fetch_add(1, std::memory_order_relaxed); }

    void release() const noexcept
    {
        if (_counter.fetch_sub(1, std::memory_order_acq_rel) == 1)
            delete this;
    }

    int referenceCount() const noexcept { return _counter.load(std::memory_order_relaxed); }

protected:
    virtual ~RefCountedObject() = default;

private:
    RefCountedObject(const RefCountedObject&) = delete;
    RefCountedObject& operator=(const RefCountedObject&) = delete;

    mutable std::atomic<int> _counter;
};

} // namespace Tarvo

#endif
