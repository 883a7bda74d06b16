// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/heap.h"

#include <malloc.h>
#include <sys/mman.h>
#include <unistd.h>

#include <climits>
#include <cstdint>
#include <cstdlib>

namespace {

constexpr std::size_t kLargePageSize = std::size_t{2} << 20;

std::size_t WholeLargePages(std::size_t bytes) {
    return (bytes + kLargePageSize - 1) & ~(kLargePageSize - 1);
}

}  // namespace

void ReserveHeapInLargePages(std::size_t bytes) {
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
    const std::uintptr_t start = (before + kLargePageSize - 1) & ~(kLargePageSize - 1);
    const std::uintptr_t end = after & ~(kLargePageSize - 1);
    if (after > before && end > start)
        madvise(reinterpret_cast<void*>(start), end - start, MADV_HUGEPAGE);
    free(block);
    mallopt(M_TOP_PAD, 128 * 1024);  // the default, once the reserve is in place
}

void* TakeLargePageBlock(std::size_t bytes) {
    const std::size_t size = WholeLargePages(bytes);
    // A large page longer than the block, so that an aligned start lies within it; what
    // lies before that start and after the block's end is given back at once.
    const std::size_t mappedSize = size + kLargePageSize;
    void* mapped =
        mmap(nullptr, mappedSize, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (mapped == MAP_FAILED) return nullptr;
    const auto first = reinterpret_cast<std::uintptr_t>(mapped);
    const std::uintptr_t start = (first + kLargePageSize - 1) & ~(kLargePageSize - 1);
    if (start > first) munmap(mapped, start - first);
    const std::uintptr_t end = start + size;
    if (first + mappedSize > end) munmap(reinterpret_cast<void*>(end), first + mappedSize - end);
    madvise(reinterpret_cast<void*>(start), size, MADV_HUGEPAGE);
    return reinterpret_cast<void*>(start);
}

void GiveBackLargePageBlock(void* block, std::size_t bytes) {
    if (block != nullptr) munmap(block, WholeLargePages(bytes));
}

void* LargePageArena::Blocks::do_allocate(std::size_t bytes, std::size_t) {
    if (void* block = TakeLargePageBlock(bytes)) return block;
    throw std::bad_alloc();
}

void LargePageArena::Blocks::do_deallocate(void* block, std::size_t bytes, std::size_t) {
    GiveBackLargePageBlock(block, bytes);
}

bool LargePageArena::Blocks::do_is_equal(const std::pmr::memory_resource& other) const noexcept {
    return this == &other;
}

// The first block is one large page; each further one is larger than the one before.
LargePageArena::LargePageArena() : arena_(kLargePageSize, &blocks_) {}

void* LargePageArena::do_allocate(std::size_t bytes, std::size_t alignment) {
    const std::lock_guard<std::mutex> lock(mutex_);
    return arena_.allocate(bytes, alignment);
}
