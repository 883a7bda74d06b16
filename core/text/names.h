// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Names on disk and their text: the one decoder that the listing, the rename and the
// plan share.

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

// The name as text, or false when its bytes are not valid UTF-8. The decoded text
// gives back exactly the same bytes, so that a name built from it names this entry.
bool DecodeName(QByteArrayView raw, QString* name);
// As DecodeName, with the text appended to Text; Text stays as it was when false.
bool AppendDecodedName(QByteArrayView raw, QString* text);

// Whether every byte of Raw is ASCII: then its bytes are its text, one unit each.
bool IsAsciiName(QByteArrayView raw);

// The bytes of Name on disk: its UTF-8 form.
QByteArray EncodeName(const QString& name);
// As EncodeName, written over Bytes, whose memory is used again where it can be.
void EncodeNameInto(QStringView name, QByteArray* bytes);

// Name for showing only: undecodable bytes become replacement characters.
QString NameForDisplay(QByteArrayView raw);
