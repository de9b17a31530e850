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

// A batch of more than this many bytes of UTF-16 text asks for kLargeBatchPacketSize: fewer,
// larger packets save the client and the server work per megabyte, which a small batch does
// not notice.
constexpr qint64 kLargeBatchThresholdBytes = 1024 * 1024;
// Under the 8,060 bytes above which older servers take a packet's buffer from memory outside
// their buffer pool (Microsoft advises care there), and about twice the default.
constexpr int kLargeBatchPacketSize = 8000;

// Whether the default packet size carries a batch of `textBytes` bytes of UTF-16 text.
bool fitsDefaultPacketSize(qint64 textBytes);

// The packet size to ask for a batch of `textBytes` bytes of UTF-16 text: 0 to keep the
// default (a small batch), kLargeBatchPacketSize for a large one, a larger size where 65,536
// packets of that one cannot carry the batch, or -1 when even the largest size cannot.
int packetSizeForBatch(qint64 textBytes);

// The text of the refusal of a batch of `textBytes` bytes when at most `limitBytes` fit.
QString batchTooLargeMessage(qint64 textBytes, qint64 limitBytes);

// What a batch asks for at login through a given driver.
struct PacketSizeChoice {
    // Whether a packet size the driver can ask for carries the batch; when not, `refusal`
    // says why (batchTooLargeMessage) and nothing may be sent.
    bool fits = true;
    // What the connection string adds (";Packet Size=N"); empty when the default suits.
    QString attribute;
    QString refusal;
};

// The packet size for a batch of `textBytes` bytes of UTF-16 text through `odbcDriver`. Only
// FreeTDS takes a packet size in the connection string; another driver keeps its default,
// which is fine as long as that carries the batch.
PacketSizeChoice choosePacketSize(qint64 textBytes, const QString &odbcDriver);

} // namespace db
