// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// How the process's heap takes memory from the system.

#include <cstddef>
#include <memory>
#include <memory_resource>
#include <mutex>
#include <new>
#include <vector>

// Sets aside Bytes of address space at the end of the heap, asks the system to back it
// with large pages where it can, and keeps memory the program frees for its own later
// use. Listing and planning a hundred thousand entries touches tens of megabytes of
// fresh heap; in small pages each touch is a fault, which on a virtual machine costs as
// much as a rename. Nothing is touched here: the resident set grows only as the heap is
// used. For a short-lived program: freed memory goes back to the system only when the
// process ends.
void ReserveHeapInLargePages(std::size_t bytes);

// A block of at least Bytes of fresh, zeroed memory that the system backs with large
// pages where it can: a mapping of its own, aligned to a large page and a whole number of
// them long, so that touching it faults once for each large page, not once for each small
// one. Null when the system has no memory to give.
void* TakeLargePageBlock(std::size_t bytes);
// Gives back a block that TakeLargePageBlock(Bytes) gave.
void GiveBackLargePageBlock(void* block, std::size_t bytes);

// An allocator for the long arrays that hold an entry of a large library each: an array
// of half a megabyte or more takes a block of large pages of its own (TakeLargePageBlock),
// a shorter one comes from the heap as usual.
template <typename T>
class LargePageAllocator {
  public:
    using value_type = T;
    // The least size of an array that gets a block of its own: a quarter of a large page,
    // so that the arrays of a list of some tens of thousands of entries have one.
    static constexpr std::size_t kLeastBytes = std::size_t{512} << 10;

    LargePageAllocator() = default;
    template <typename U>
    LargePageAllocator(const LargePageAllocator<U>&) {}

    T* allocate(std::size_t count) {
        if (count > std::size_t(-1) / sizeof(T)) throw std::bad_array_new_length();
        if (count * sizeof(T) < kLeastBytes) return std::allocator<T>().allocate(count);
        if (void* block = TakeLargePageBlock(count * sizeof(T))) return static_cast<T*>(block);
        throw std::bad_alloc();
    }
    void deallocate(T* array, std::size_t count) {
        if (count * sizeof(T) < kLeastBytes)
            std::allocator<T>().deallocate(array, count);
        else
            GiveBackLargePageBlock(array, count * sizeof(T));
    }

    template <typename U>
    bool operator==(const LargePageAllocator<U>&) const {
        return true;
    }
};

// A vector whose array, once long, lies in large pages.
template <typename T>
using LargeVector = std::vector<T, LargePageAllocator<T>>;

// Memory for the many small arrays of one piece of work over a large library (the names
// of each of its folders, say): taken from the system in blocks of large pages, handed
// out one after the other, and given back all at once when the arena goes. What is given
// back to the arena before is not used again. Several threads may take from it at once.
class LargePageArena : public std::pmr::memory_resource {
  public:
    LargePageArena();

  private:
    class Blocks : public std::pmr::memory_resource {
        void* do_allocate(std::size_t bytes, std::size_t alignment) override;
        void do_deallocate(void* block, std::size_t bytes, std::size_t alignment) override;
        bool do_is_equal(const std::pmr::memory_resource& other) const noexcept override;
    };

    void* do_allocate(std::size_t bytes, std::size_t alignment) override;
    void do_deallocate(void*, std::size_t, std::size_t) override {}
    bool do_is_equal(const std::pmr::memory_resource& other) const noexcept override {
        return this == &other;
    }

    Blocks blocks_;
    std::mutex mutex_;
    std::pmr::monotonic_buffer_resource arena_;
};
