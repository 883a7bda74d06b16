// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/text/names.h"

#include <algorithm>

#include <QStringDecoder>

// Converts names between their bytes on disk and UTF-16 text, with a short path for pure ASCII,
// where each byte is one code unit. DecodeName accepts bytes only if encoding its text gives them
// back, and AppendDecodedName goes through it for names that are not ASCII. EncodeNameInto does by
// hand what EncodeName leaves to Qt, while NameForDisplay gives text that may not lead back to the
// entry.
bool IsAsciiName(QByteArrayView raw) {
    return std::all_of(raw.begin(), raw.end(), [](char c) { return (c & 0x80) == 0; });
}

bool DecodeName(QByteArrayView raw, QString* name) {
    if (IsAsciiName(raw)) {
        *name = QString::fromLatin1(raw);
        return true;
    }
    // ConvertInitialBom keeps a leading byte order mark as a character of the text. Qt would
    // otherwise drop it, and the comparison below would refuse the name.
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless |
                                                     QStringDecoder::Flag::ConvertInitialBom);
    QString text = decoder(raw);
    if (decoder.hasError() || text.toUtf8() != raw) return false;
    *name = std::move(text);
    return true;
}

QByteArray EncodeName(const QString& name) {
    return name.toUtf8();
}

void EncodeNameInto(QStringView name, QByteArray* bytes) {
    // Written straight into the memory Bytes holds: a byte for each unit while they are
    // ASCII, as most names are, then three bytes at most for each; a surrogate (a character
    // beyond the first plane, or a lone one) is left to Qt's encoder.
    const qsizetype size = name.size();
    const char16_t* in = name.utf16();
    bytes->resize(size);
    qsizetype ascii = 0;
    for (char* out = bytes->data(); ascii < size && in[ascii] < 0x80; ++ascii)
        out[ascii] = static_cast<char>(in[ascii]);
    if (ascii == size) return;
    bytes->resize(ascii + (size - ascii) * 3);
    // The pointer is taken afresh because the resize may have moved the memory; the ASCII bytes
    // already written are kept.
    auto* const start = reinterpret_cast<unsigned char*>(bytes->data());
    unsigned char* out = start + ascii;
    for (qsizetype i = ascii; i < size; ++i) {
        const char16_t unit = in[i];
        // U+00E5, for example, takes the two-byte form: 0xC0 | 3 gives 0xC3, and 0x80 | 0x25 gives
        // 0xA5.
        if (unit < 0x80) {
            *out++ = static_cast<unsigned char>(unit);
        } else if (unit < 0x800) {
            *out++ = static_cast<unsigned char>(0xC0 | (unit >> 6));
            *out++ = static_cast<unsigned char>(0x80 | (unit & 0x3F));
        } else if (unit < 0xD800 || unit > 0xDFFF) {
            *out++ = static_cast<unsigned char>(0xE0 | (unit >> 12));
            *out++ = static_cast<unsigned char>(0x80 | ((unit >> 6) & 0x3F));
            *out++ = static_cast<unsigned char>(0x80 | (unit & 0x3F));
        } else {
            *bytes = name.toUtf8();
            return;
        }
    }
    // Cuts off the unused part of the worst-case size: "a" and U+00E5 reserve 1 + 3 bytes but fill
    // 3.
    bytes->truncate(out - start);
}

QString NameForDisplay(QByteArrayView raw) {
    return QString::fromUtf8(raw);
}

bool AppendDecodedName(QByteArrayView raw, QString* text) {
    if (IsAsciiName(raw)) {
        text->append(QLatin1StringView(raw.data(), raw.size()));
        return true;
    }
    QString name;
    if (!DecodeName(raw, &name)) return false;
    text->append(name);
    return true;
}
