// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/text/crc32c.h"

#include <array>
#include <cstring>

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#include <nmmintrin.h>
#define NOMTIDE_CRC32C_SSE42 1
#endif

namespace {

// The reversed polynomial of CRC-32C.
constexpr quint32 kPolynomial = 0x82F63B78;

// Table[0] advances the checksum by one byte; Table[k] by one byte followed by k zero
// bytes, so that eight bytes are taken at a time, each through a table of its own.
using Tables = std::array<std::array<quint32, 256>, 8>;

constexpr Tables MakeTables() {
    Tables tables{};
    for (quint32 byte = 0; byte < 256; ++byte) {
        quint32 crc = byte;
        for (int bit = 0; bit < 8; ++bit) crc = (crc >> 1) ^ ((crc & 1) != 0 ? kPolynomial : 0);
        tables[0][byte] = crc;
    }
    for (std::size_t k = 1; k < tables.size(); ++k) {
        for (std::size_t byte = 0; byte < 256; ++byte)
            tables[k][byte] = (tables[k - 1][byte] >> 8) ^ tables[0][tables[k - 1][byte] & 0xFF];
    }
    return tables;
}

constexpr Tables kTables = MakeTables();

// The four bytes at At as a little-endian number, whatever the machine's order.
quint32 Word(const unsigned char* at) {
    return quint32(at[0]) | quint32(at[1]) << 8 | quint32(at[2]) << 16 | quint32(at[3]) << 24;
}

quint32 TableCrc32c(QByteArrayView bytes) {
    quint32 crc = 0xFFFFFFFF;
    const auto* at = reinterpret_cast<const unsigned char*>(bytes.data());
    qsizetype left = bytes.size();
    for (; left >= 8; left -= 8, at += 8) {
        const quint32 low = crc ^ Word(at);
        const quint32 high = Word(at + 4);
        crc = kTables[7][low & 0xFF] ^ kTables[6][(low >> 8) & 0xFF] ^
              kTables[5][(low >> 16) & 0xFF] ^ kTables[4][low >> 24] ^ kTables[3][high & 0xFF] ^
              kTables[2][(high >> 8) & 0xFF] ^ kTables[1][(high >> 16) & 0xFF] ^
              kTables[0][high >> 24];
    }
    for (; left > 0; --left, ++at) crc = (crc >> 8) ^ kTables[0][(crc ^ *at) & 0xFF];
    return ~crc;
}

#ifdef NOMTIDE_CRC32C_SSE42
// The processor's own CRC-32C instruction, eight bytes at a time: a journal record is
// checksummed in a few nanoseconds, where the tables take several times as long.
__attribute__((target("sse4.2"))) quint32 InstructionCrc32c(QByteArrayView bytes) {
    quint64 crc = 0xFFFFFFFF;
    const char* at = bytes.data();
    qsizetype left = bytes.size();
    for (; left >= 8; left -= 8, at += 8) {
        quint64 word;
        std::memcpy(&word, at, sizeof word);
        crc = _mm_crc32_u64(crc, word);
    }
    auto crc32 = static_cast<quint32>(crc);
    for (; left > 0; --left, ++at) crc32 = _mm_crc32_u8(crc32, static_cast<unsigned char>(*at));
    return ~crc32;
}

bool HasInstruction() {
    // Static initialisers may run before the runtime has looked at the processor.
    __builtin_cpu_init();
    return __builtin_cpu_supports("sse4.2");
}

const bool kHasInstruction = HasInstruction();
#endif

}  // namespace

quint32 Crc32c(QByteArrayView bytes) {
#ifdef NOMTIDE_CRC32C_SSE42
    if (kHasInstruction) return InstructionCrc32c(bytes);
#endif
    return TableCrc32c(bytes);
}

quint32 Crc32cByTables(QByteArrayView bytes) {
    return TableCrc32c(bytes);
}
