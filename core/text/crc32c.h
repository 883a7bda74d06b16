// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The CRC-32C (Castagnoli) checksum, as iSCSI and ext4 compute it, by which each record
// of a journal tells whether it reads back as it was written.

#include <QByteArrayView>
#include <QtGlobal>

// The CRC-32C of Bytes; 0 for none. Computed by the processor where it can.
quint32 Crc32c(QByteArrayView bytes);

// As Crc32c, always from tables, as on a processor without the instruction.
quint32 Crc32cByTables(QByteArrayView bytes);
