// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/heap.h"

#include <gtest/gtest.h>

#include <QFile>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <thread>
#include <utility>
#include <vector>

namespace {

// Whether the region of the process's memory that holds Address is marked for large pages
// ("hg" among its flags in /proc/self/smaps).
bool MarkedForLargePages(const void* address) {
    QFile smaps(QStringLiteral("/proc/self/smaps"));
    if (!smaps.open(QIODevice::ReadOnly)) return false;
    const auto at = reinterpret_cast<quintptr>(address);
    bool inside = false;
    for (const QByteArray& line : smaps.readAll().split('\n')) {
        const QList<QByteArray> fields = line.simplified().split(' ');
        if (fields.size() >= 5 && fields[0].contains('-')) {
            const QList<QByteArray> range = fields[0].split('-');
            inside =
                at >= range[0].toULongLong(nullptr, 16) && at < range[1].toULongLong(nullptr, 16);
        } else if (inside && line.startsWith("VmFlags:")) {
            return fields.contains("hg");
        }
    }
    return false;
}

constexpr std::size_t kLargePage = std::size_t{2} << 20;

// The largest region of the heap that is marked for large pages ("hg" among its flags
// in /proc/self/smaps), as its first address and the one after it.
std::pair<quintptr, quintptr> LargestLargePagedHeapRegion() {
    QFile smaps(QStringLiteral("/proc/self/smaps"));
    if (!smaps.open(QIODevice::ReadOnly)) return {0, 0};
    std::pair<quintptr, quintptr> largest{0, 0};
    std::pair<quintptr, quintptr> region{0, 0};
    bool heap = false;
    for (const QByteArray& line : smaps.readAll().split('\n')) {
        const QList<QByteArray> fields = line.simplified().split(' ');
        if (fields.size() >= 5 && fields[0].contains('-')) {  // a region's first line
            const QList<QByteArray> range = fields[0].split('-');
            region = {range[0].toULongLong(nullptr, 16), range[1].toULongLong(nullptr, 16)};
            heap = fields.size() >= 6 && fields[5] == "[heap]";
        } else if (heap && line.startsWith("VmFlags:") && fields.contains("hg") &&
                   region.second - region.first > largest.second - largest.first) {
            largest = region;
        }
    }
    return largest;
}

TEST(ReserveHeapInLargePages, TheHeapServesBlocksFromAReserveMarkedForLargePages) {
    constexpr std::size_t kReserve = std::size_t{64} << 20;
    ReserveHeapInLargePages(kReserve);
    const auto [first, end] = LargestLargePagedHeapRegion();
    // The reserve, less the part before its first whole large page and its last one.
    EXPECT_GE(end - first, kReserve - (std::size_t{4} << 20));
    // Small blocks, as a listing makes them, come from it: ten megabytes of them.
    std::vector<void*> blocks;
    int inside = 0;
    for (int i = 0; i < 100000; ++i) {
        blocks.push_back(std::malloc(100));
        const auto address = reinterpret_cast<quintptr>(blocks.back());
        inside += address >= first && address < end;
    }
    for (void* block : blocks) std::free(block);
    EXPECT_GT(inside, 75000);  // all but the start of the heap, before the first large page
}

TEST(TakeLargePageBlock, GivesZeroedWholeLargePagesMarkedForThem) {
    const std::size_t bytes = kLargePage + 1000;
    auto* block = static_cast<unsigned char*>(TakeLargePageBlock(bytes));
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(block) % kLargePage, 0u);
    EXPECT_TRUE(MarkedForLargePages(block));
    // Two whole large pages, the second marked as well, every byte zero and writable.
    EXPECT_TRUE(MarkedForLargePages(block + 2 * kLargePage - 1));
    bool zero = true;
    for (std::size_t i = 0; i < 2 * kLargePage; i += 4096) zero = zero && block[i] == 0;
    EXPECT_TRUE(zero);
    block[2 * kLargePage - 1] = 1;
    GiveBackLargePageBlock(block, bytes);
    EXPECT_FALSE(MarkedForLargePages(block));
}

TEST(LargeVector, ALongArrayLiesInLargePagesOfItsOwn) {
    LargeVector<std::uint32_t> longer(LargePageAllocator<std::uint32_t>::kLeastBytes / 4);
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(longer.data()) % kLargePage, 0u);
    EXPECT_TRUE(MarkedForLargePages(longer.data()));
    // Grown by one, it moves to a block of its own again, its contents with it.
    longer.back() = 7;
    longer.push_back(8);
    EXPECT_EQ(longer[longer.size() - 2], 7u);
    EXPECT_TRUE(MarkedForLargePages(longer.data()));
}

TEST(LargePageArena, TwoThreadsTakeSeparateBlocksFromLargePages) {
    LargePageArena arena;
    // Ten megabytes in small blocks from each thread at once, each block filled with its
    // own mark: none overlaps another.
    constexpr int kBlocks = 50000;
    std::vector<unsigned char*> taken[2];
    const auto take = [&arena, &taken](int thread) {
        for (int i = 0; i < kBlocks; ++i) {
            auto* block = static_cast<unsigned char*>(arena.allocate(200, 8));
            std::fill(block, block + 200, static_cast<unsigned char>(thread + 1));
            taken[thread].push_back(block);
        }
    };
    std::thread other(take, 1);
    take(0);
    other.join();
    for (int thread = 0; thread < 2; ++thread) {
        for (unsigned char* block : taken[thread]) {
            ASSERT_EQ(reinterpret_cast<std::uintptr_t>(block) % 8, 0u);
            ASSERT_TRUE(std::all_of(block, block + 200,
                                    [thread](unsigned char c) { return c == thread + 1; }));
        }
    }
    EXPECT_TRUE(MarkedForLargePages(taken[0].front()));
    EXPECT_TRUE(MarkedForLargePages(taken[1].back()));
}

}  // namespace
