#include "toolkit/sha256.h"

#include <gtest/gtest.h>

#include <QCryptographicHash>
#include <QRandomGenerator>

namespace {

// Known digests: the empty text, "abc", and the two-block text of FIPS 180-2's examples.
TEST(Sha256Test, GivesTheKnownDigests)
{
    const struct {
        QByteArray data;
        QByteArray hex;
    } cases[] = {
        {"", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
        {"abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
        {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
         "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(toolkit::Sha256::hash(c.data).toHex(), c.hex) << c.data.constData();
}

// Data given in pieces of any size hashes as the whole does, and as Qt's own SHA-256 does.
TEST(Sha256Test, PiecesGiveTheDigestOfTheWhole)
{
    QByteArray data(3 * 1024 * 1024 + 17, Qt::Uninitialized);
    QRandomGenerator random(1256);
    for (char &byte : data)
        byte = char(random.bounded(256));
    const QByteArray expected = QCryptographicHash::hash(data, QCryptographicHash::Sha256);
    for (const qsizetype piece : {qsizetype(1), qsizetype(63), qsizetype(64), qsizetype(65),
                                  qsizetype(1 << 20), data.size()}) {
        toolkit::Sha256 sha;
        for (qsizetype at = 0; at < data.size(); at += piece)
            sha.addData(QByteArrayView(data).sliced(at, qMin(piece, data.size() - at)));
        EXPECT_EQ(sha.result(), expected) << "pieces of " << piece;
    }
}

} // namespace
