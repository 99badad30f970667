// Arrays of megabytes that the threads of a run fill: uninitialised, and on huge pages where the
// system gives them for the asking. On a virtual machine the first touch of each small page costs
// some ten microseconds; a huge page costs a fraction of its 512 small ones.
#pragma once

#include <sys/mman.h>

#include <algorithm>
#include <cstddef>
#include <cstdlib>
#include <memory>
#include <new>
#include <type_traits>

namespace sepdrin {

struct FreeDeleter {
    void operator()(void* p) const { std::free(p); }
};

template <typename T>
using LargeArray = std::unique_ptr<T[], FreeDeleter>;

// `count` values left as they come: each is to be written before it is read.
template <typename T>
LargeArray<T> largeArray(std::size_t count)
{
    static_assert(std::is_trivially_default_constructible_v<T> && std::is_trivially_destructible_v<T>);
    constexpr std::size_t kHugePage = std::size_t{2} << 20;
    const std::size_t bytes = std::max<std::size_t>(count * sizeof(T), 1);
    void* p = nullptr;
    if (bytes < kHugePage / 2) {
        p = std::malloc(bytes);
    } else {
        const std::size_t whole = (bytes + kHugePage - 1) / kHugePage * kHugePage;
        p = std::aligned_alloc(kHugePage, whole);
        // Only a wish: where huge pages are not to be had, the small ones serve.
        if (p) ::madvise(p, whole, MADV_HUGEPAGE);
    }
    if (!p) throw std::bad_alloc();
    return LargeArray<T>(static_cast<T*>(p));
}

}  // namespace sepdrin
