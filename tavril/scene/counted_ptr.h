/*
 * Keeps objects alive through a count stored in the object itself, reached by addRef and release.
 * Each non-null pointer owns one reference: copies add one, moves hand theirs over, and
 * destruction gives it up. Copying assignments all go through assign, while the comparisons look
 * only at addresses.
 */
#pragma once

#include "tavril/scene/object.h"

#include <cstddef>
#include <type_traits>
#include <utility>

namespace tavril {

// Intrusive counted pointer to an Object. Assignment retains the new target
// before it releases the old one, so a new target that only the old one held
// stays alive.
template <typename T> class CountedPtr {
public:
    CountedPtr() = default;
    CountedPtr(std::nullptr_t) { }
    // Adds a reference of its own, so a pointer obtained from detach and wrapped here again would
    // be counted twice.
    CountedPtr(T* object)
        : m_object(object)
    {
        retain();
    }
    // Written out because a template is never used as the copy constructor.
    CountedPtr(const CountedPtr& other)
        : m_object(other.m_object)
    {
        retain();
    }
    CountedPtr(CountedPtr&& other) noexcept
        : m_object(other.m_object)
    {
        other.m_object = nullptr;
    }

    // Takes part only where U* converts to T*, so a pointer to a derived class becomes one to its
    // base but not the reverse.
    template <typename U, typename = std::enable_if_t<std::is_convertible_v<U*, T*>>>
    CountedPtr(const CountedPtr<U>& other)
        : m_object(other.get())
    {
        retain();
    }

    // CountedPtr<U> is a different class whose member is private here, so the reference is taken
    // over through detach.
    template <typename U, typename = std::enable_if_t<std::is_convertible_v<U*, T*>>>
    CountedPtr(CountedPtr<U>&& other) noexcept
        : m_object(other.detach())
    {
    }

    ~CountedPtr()
    {
        if (m_object) {
            m_object->release();
        }
    }

    CountedPtr& operator=(const CountedPtr& other) { return assign(other.m_object); }
    CountedPtr& operator=(T* object) { return assign(object); }
    CountedPtr& operator=(std::nullptr_t) { return assign(nullptr); }

    template <typename U, typename = std::enable_if_t<std::is_convertible_v<U*, T*>>>
    CountedPtr& operator=(const CountedPtr<U>& other)
    {
        return assign(other.get());
    }

    CountedPtr& operator=(CountedPtr&& other) noexcept
    {
        // Without this test, moving a pointer onto itself would empty it and drop its reference.
        if (this != &other) {
            T* previous = m_object;
            m_object = other.m_object;
            other.m_object = nullptr;
            if (previous) {
                previous->release();
            }
        }
        return *this;
    }

    void reset() { assign(nullptr); }

    T* get() const { return m_object; }
    T& operator*() const { return *m_object; }
    T* operator->() const { return m_object; }
    // Explicit, so a pointer does not turn silently into a number in arithmetic or comparisons.
    explicit operator bool() const { return m_object != nullptr; }

    // Hands the reference over to the caller without touching the count.
    T* detach()
    {
        T* object = m_object;
        m_object = nullptr;
        return object;
    }

private:
    void retain()
    {
        if (m_object) {
            m_object->addRef();
        }
    }

    CountedPtr& assign(T* object)
    {
        // The same object is already counted once for this pointer, so the count stays as it is.
        if (object == m_object) {
            return *this;
        }
        if (object) {
            object->addRef();
        }
        // The member is switched before the release, since releasing may run a destructor that
        // reaches this pointer again; it then sees the new target.
        T* previous = m_object;
        m_object = object;
        if (previous) {
            previous->release();
        }
        return *this;
    }

    T* m_object = nullptr;
};

template <typename T, typename U> bool operator==(const CountedPtr<T>& a, const CountedPtr<U>& b)
{
    return a.get() == b.get();
}
template <typename T, typename U> bool operator!=(const CountedPtr<T>& a, const CountedPtr<U>& b)
{
    return a.get() != b.get();
}
template <typename T, typename U> bool operator==(const CountedPtr<T>& a, const U* b)
{
    return a.get() == b;
}
template <typename T, typename U> bool operator!=(const CountedPtr<T>& a, const U* b)
{
    return a.get() != b;
}
template <typename T, typename U> bool operator==(const U* a, const CountedPtr<T>& b)
{
    return a == b.get();
}
template <typename T, typename U> bool operator!=(const U* a, const CountedPtr<T>& b)
{
    return a != b.get();
}
// The nullptr overloads are needed because U cannot be deduced from a bare nullptr in the raw
// pointer versions.
template <typename T> bool operator==(const CountedPtr<T>& a, std::nullptr_t)
{
    return !a;
}
template <typename T> bool operator!=(const CountedPtr<T>& a, std::nullptr_t)
{
    return static_cast<bool>(a);
}
template <typename T> bool operator==(std::nullptr_t, const CountedPtr<T>& a)
{
    return !a;
}
template <typename T> bool operator!=(std::nullptr_t, const CountedPtr<T>& a)
{
    return static_cast<bool>(a);
}

// Creates an object already held, so no count-0 object is ever passed around.
template <typename T, typename... Args> CountedPtr<T> makeCounted(Args&&... args)
{
    return CountedPtr<T>(new T(std::forward<Args>(args)...));
}

} // namespace tavril
