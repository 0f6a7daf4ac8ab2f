// Storage for the engine's large working arrays: a vector whose new elements
// are left uninitialised, for arrays every element of which is written before
// it is read. Kept between calls, such a vector costs neither a fill nor fresh
// pages from the system once it has grown to its size.
#pragma once

#include <memory>
#include <new>
#include <utility>
#include <vector>

namespace engine::detail {

template <typename T>
struct UninitialisedAllocator : std::allocator<T> {
    template <typename U>
    struct rebind {
        using other = UninitialisedAllocator<U>;
    };
    UninitialisedAllocator() = default;
    template <typename U>
    UninitialisedAllocator(const UninitialisedAllocator<U>&) noexcept {}
    // Value-initialisation (what resize asks for) becomes default-initialisation.
    template <typename U>
    void construct(U* p) noexcept {
        ::new (static_cast<void*>(p)) U;
    }
    template <typename U, typename... Args>
    void construct(U* p, Args&&... args) {
        ::new (static_cast<void*>(p)) U(std::forward<Args>(args)...);
    }
};

template <typename T>
using Workspace = std::vector<T, UninitialisedAllocator<T>>;

}  // namespace engine::detail
