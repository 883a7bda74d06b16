// SPDX-License-Identifier: GPL-3.0-or-later
// The checksum of journal records, against the published CRC-32C check values.
#include "core/text/crc32c.h"

#include <QByteArray>

#include <gtest/gtest.h>

namespace {

TEST(Crc32cTest, PublishedCheckValues) {
    QByteArray ascending(32, '\0');
    for (int i = 0; i < 32; ++i) ascending[i] = static_cast<char>(i);
    struct Case {
        const char* name;
        QByteArray bytes;
        quint32 crc;
    };
    const Case cases[] = {
        {"none", QByteArray(), 0},
        {"123456789", "123456789", 0xE3069283},  // eight at a time, then one
        {"32 zeros", QByteArray(32, '\0'), 0x8A9136AA},
        {"32 x FF", QByteArray(32, '\xFF'), 0x62A8AB43},
        {"0 to 31", ascending, 0x46DD794E},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Crc32c(c.bytes), c.crc) << c.name;
        EXPECT_EQ(Crc32cByTables(c.bytes), c.crc) << c.name;
    }
    // The same bytes at every alignment and every length, both ways.
    const QByteArray text = "The quick brown fox jumps over the lazy dog";
    for (int skip = 0; skip < 8; ++skip) {
        const QByteArray shifted = QByteArray(skip, 'x') + text;
        EXPECT_EQ(Crc32c(QByteArrayView(shifted).sliced(skip)), 0x22620404u) << skip;
        EXPECT_EQ(Crc32cByTables(QByteArrayView(shifted).sliced(skip)), 0x22620404u) << skip;
    }
    for (qsizetype length = 0; length <= text.size(); ++length)
        EXPECT_EQ(Crc32c(text.first(length)), Crc32cByTables(text.first(length))) << length;
}

}  // namespace
