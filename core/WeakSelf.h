// The guard for callbacks that may outlive the object that handed them out:
// a callback holds a handle and reaches its owner only while the owner lives.
#pragma once

#include <memory>
#include <utility>

namespace halvorin {

// Kept by the owner as a member, made with `this`; callbacks capture
// handle(). Main thread only: the owner must not be destroyed while a
// callback is using the pointer lock() gave it.
template <class T>
class WeakSelf {
public:
    class Handle {
    public:
        Handle() = default;
        // The owner, or null once it is gone.
        T* lock() const {
            auto cell = m_cell.lock();
            return cell ? *cell : nullptr;
        }

    private:
        friend class WeakSelf;
        explicit Handle(std::weak_ptr<T*> cell) : m_cell(std::move(cell)) {}
        std::weak_ptr<T*> m_cell;
    };

    explicit WeakSelf(T* owner) : m_cell(std::make_shared<T*>(owner)) {}
    // A copy would answer for the wrong object.
    WeakSelf(const WeakSelf&) = delete;
    WeakSelf& operator=(const WeakSelf&) = delete;

    Handle handle() const { return Handle(m_cell); }

private:
    std::shared_ptr<T*> m_cell;
};

} // namespace halvorin
