#include "toolkit/sha256.h"

#include "toolkit/failure.h"

#ifdef TOOLKIT_SHA256_FROM_OPENSSL
#include <openssl/evp.h>
#else
#include <QCryptographicHash>
#endif

namespace toolkit {

#ifdef TOOLKIT_SHA256_FROM_OPENSSL

struct Sha256::State {
    EVP_MD_CTX *context = EVP_MD_CTX_new();
    ~State() { EVP_MD_CTX_free(context); }
};

Sha256::Sha256() : m_state(std::make_unique<State>())
{
    if (!m_state->context || EVP_DigestInit_ex(m_state->context, EVP_sha256(), nullptr) != 1)
        throw Failure(QStringLiteral("The SHA-256 digest could not be started."));
}

void Sha256::addData(QByteArrayView data)
{
    if (EVP_DigestUpdate(m_state->context, data.data(), size_t(data.size())) != 1)
        throw Failure(QStringLiteral("The SHA-256 digest could not take more data."));
}

QByteArray Sha256::result()
{
    QByteArray digest(EVP_MAX_MD_SIZE, Qt::Uninitialized);
    unsigned int length = 0;
    if (EVP_DigestFinal_ex(m_state->context, reinterpret_cast<unsigned char *>(digest.data()),
                           &length) != 1)
        throw Failure(QStringLiteral("The SHA-256 digest could not be finished."));
    digest.truncate(int(length));
    return digest;
}

#else

struct Sha256::State {
    QCryptographicHash hash{QCryptographicHash::Sha256};
};

Sha256::Sha256() : m_state(std::make_unique<State>()) {}

void Sha256::addData(QByteArrayView data)
{
    m_state->hash.addData(data);
}

QByteArray Sha256::result()
{
    return m_state->hash.result();
}

#endif

Sha256::~Sha256() = default;

QByteArray Sha256::hash(QByteArrayView data)
{
    Sha256 sha;
    sha.addData(data);
    return sha.result();
}

} // namespace toolkit
