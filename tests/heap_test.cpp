// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/heap.h"

#include <gtest/gtest.h>

#include <QFile>

#include <cstdlib>
#include <utility>
#include <vector>

namespace {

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

}  // namespace
