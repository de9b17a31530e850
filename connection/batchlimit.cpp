#include "connection/batchlimit.h"

#include "connection/connectionstring.h"

#include <QLocale>

namespace db {

namespace {
constexpr qint64 kPacketsPerBatch = 65536;
constexpr qint64 kPacketHeaderBytes = 8;
constexpr qint64 kBatchHeaderBytes = 22; // ALL_HEADERS with the transaction descriptor
} // namespace

qint64 largestBatchBytes(int packetSize)
{
    return kPacketsPerBatch * (qint64(packetSize) - kPacketHeaderBytes) - kBatchHeaderBytes;
}

bool fitsDefaultPacketSize(qint64 textBytes)
{
    return textBytes <= largestBatchBytes(kDefaultPacketSize);
}

int packetSizeForBatch(qint64 textBytes)
{
    if (textBytes <= kLargeBatchThresholdBytes)
        return 0;
    if (textBytes <= largestBatchBytes(kLargeBatchPacketSize))
        return kLargeBatchPacketSize;
    if (textBytes > largestBatchBytes(kLargestPacketSize))
        return -1;
    const qint64 payload =
        (textBytes + kBatchHeaderBytes + kPacketsPerBatch - 1) / kPacketsPerBatch;
    return int(payload + kPacketHeaderBytes);
}

QString batchTooLargeMessage(qint64 textBytes, qint64 limitBytes)
{
    QLocale c = QLocale::c();
    c.setNumberOptions(QLocale::DefaultNumberOptions); // with thousands separators
    return QStringLiteral("The script is too large to send as one batch: its text takes %1 bytes, "
                          "and the server takes at most %2 bytes in one batch. Nothing was sent.")
        .arg(c.toString(textBytes), c.toString(limitBytes));
}

PacketSizeChoice choosePacketSize(qint64 textBytes, const QString &odbcDriver)
{
    PacketSizeChoice choice;
    const bool driverTakesPacketSize = isFreeTdsDriver(odbcDriver);
    const int size = packetSizeForBatch(textBytes);
    if (size < 0 || (!driverTakesPacketSize && !fitsDefaultPacketSize(textBytes))) {
        const int largest = driverTakesPacketSize ? kLargestPacketSize : kDefaultPacketSize;
        choice.fits = false;
        choice.refusal = batchTooLargeMessage(textBytes, largestBatchBytes(largest));
        return choice;
    }
    if (size > 0 && driverTakesPacketSize)
        choice.attribute = QStringLiteral(";Packet Size=%1").arg(size);
    return choice;
}

} // namespace db
