#pragma once

#include <QByteArray>
#include <QByteArrayView>

#include <memory>

namespace toolkit {

// SHA-256 of data given in pieces. Where the build found OpenSSL's libcrypto it does the work,
// with the processor's SHA instructions where there are any: about eight times the speed of
// QCryptographicHash, whose software version takes longer than reading and decoding a
// script together. Elsewhere it is QCryptographicHash.
class Sha256 {
public:
    Sha256();
    ~Sha256();
    Sha256(const Sha256 &) = delete;
    Sha256 &operator=(const Sha256 &) = delete;

    void addData(QByteArrayView data);
    // The 32-byte digest of everything added. Adding data afterwards is not allowed.
    QByteArray result();

    static QByteArray hash(QByteArrayView data);

private:
    struct State;
    std::unique_ptr<State> m_state;
};

} // namespace toolkit
