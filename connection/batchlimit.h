#pragma once

#include <QString>
#include <QtGlobal>

namespace db {

// SQL Server takes a batch of at most 65,536 network packets, so the packet size the
// connection asks for at login bounds the largest script that can run as one batch.
constexpr int kDefaultPacketSize = 4096;
constexpr int kLargestPacketSize = 32767;

// The most bytes of batch text (UTF-16) that fit in 65,536 packets of `packetSize` bytes,
// each packet losing its 8-byte header and the batch its 22-byte header block.
qint64 largestBatchBytes(int packetSize);

// The packet size a batch of `textBytes` bytes of UTF-16 text needs: 0 when the default size
// carries it, else the smallest size that does, or -1 when even the largest does not.
int packetSizeForBatch(qint64 textBytes);

// The text of the refusal of a batch of `textBytes` bytes when at most `limitBytes` fit.
QString batchTooLargeMessage(qint64 textBytes, qint64 limitBytes);

} // namespace db
