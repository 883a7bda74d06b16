// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/heap.h"

#include <malloc.h>
#include <sys/mman.h>
#include <unistd.h>

#include <climits>
#include <cstdint>
#include <cstdlib>

void ReserveHeapInLargePages(std::size_t bytes) {
    constexpr std::uintptr_t kLargePage = std::uintptr_t{2} << 20;
    const int reserve = bytes > INT_MAX / 2 ? INT_MAX / 2 : static_cast<int>(bytes);
    // Blocks up to 32 MB come from the heap rather than from mappings of their own, and
    // freed memory stays in it (the heap shrinks only when twice the reserve is free).
    mallopt(M_MMAP_THRESHOLD, 32 << 20);
    mallopt(M_TRIM_THRESHOLD, 2 * reserve);
    // The next growth of the heap takes Bytes more than it needs.
    mallopt(M_TOP_PAD, reserve);
    const auto before = reinterpret_cast<std::uintptr_t>(sbrk(0));
    void* block = malloc(std::size_t{1} << 20);
    const auto after = reinterpret_cast<std::uintptr_t>(sbrk(0));
    if (block == nullptr) return;
    // Only what the heap grew by, in whole large pages.
    const std::uintptr_t start = (before + kLargePage - 1) & ~(kLargePage - 1);
    const std::uintptr_t end = after & ~(kLargePage - 1);
    if (after > before && end > start)
        madvise(reinterpret_cast<void*>(start), end - start, MADV_HUGEPAGE);
    free(block);
    mallopt(M_TOP_PAD, 128 * 1024);  // the default, once the reserve is in place
}
