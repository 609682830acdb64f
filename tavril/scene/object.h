#pragma once

namespace tavril {

// Base of every shared object of the library. The count is a plain integer:
// objects belong to the one thread that builds and renders the scene.
class Object {
public:
    Object() = default;
    Object(const Object&) = delete;
    Object& operator=(const Object&) = delete;
    virtual ~Object() = default;

    void addRef() { ++m_refCount; }

    // Deletes the object when the last reference goes.
    void release()
    {
        if (--m_refCount == 0) {
            delete this;
        }
    }

    int refCount() const { return m_refCount; }

private:
    int m_refCount = 0;
};

} // namespace tavril
