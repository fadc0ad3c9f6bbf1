#include "SSLPinning.h"

#include <openssl/bio.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>
#include <memory>
#include <vector>

namespace {

struct X509Free
{
    void operator()(X509 *x) const { X509_free(x); }
};
struct PKeyFree
{
    void operator()(EVP_PKEY *k) const { EVP_PKEY_free(k); }
};
using X509Ptr = std::unique_ptr<X509, X509Free>;
using PKeyPtr = std::unique_ptr<EVP_PKEY, PKeyFree>;

X509Ptr toX509(const QByteArray &der)
{
    const auto *data = reinterpret_cast<const unsigned char *>(der.constData());
    return X509Ptr(d2i_X509(nullptr, &data, long(der.size())));
}

X509Ptr toX509(const QSslCertificate &certificate)
{
    return toX509(certificate.toDer());
}

QByteArray pemOfKey(EVP_PKEY *key)
{
    if (!key)
        return QByteArray();
    BIO *bio = BIO_new(BIO_s_mem());
    QByteArray pem;
    if (PEM_write_bio_PUBKEY(bio, key) == 1) {
        char *data = nullptr;
        const long length = BIO_get_mem_data(bio, &data);
        pem = QByteArray(data, int(length));
    }
    BIO_free(bio);
    return pem;
}

bool isSignedBy(X509 *subject, X509 *issuer)
{
    if (!subject || !issuer || X509_check_issued(issuer, subject) != X509_V_OK)
        return false;
    EVP_PKEY *key = X509_get0_pubkey(issuer);
    return key && X509_verify(subject, key) == 1;
}

bool isSignedByKey(X509 *subject, const QByteArray &pemKey)
{
    BIO *bio = BIO_new_mem_buf(pemKey.constData(), int(pemKey.size()));
    PKeyPtr key(PEM_read_bio_PUBKEY(bio, nullptr, nullptr, nullptr));
    BIO_free(bio);
    return subject && key && X509_verify(subject, key.get()) == 1;
}

// The certificates of the chain that chain up from the leaf.
std::vector<X509Ptr> verifiedPart(const QList<QSslCertificate> &chain)
{
    std::vector<X509Ptr> part;
    for (const QSslCertificate &certificate : chain) {
        X509Ptr x = toX509(certificate);
        if (!x || (!part.empty() && !isSignedBy(part.back().get(), x.get())))
            break;
        part.push_back(std::move(x));
    }
    return part;
}

QByteArray derOf(X509 *x)
{
    unsigned char *out = nullptr;
    const int length = i2d_X509(x, &out);
    QByteArray der;
    if (length > 0)
        der = QByteArray(reinterpret_cast<const char *>(out), length);
    OPENSSL_free(out);
    return der;
}

} // namespace

QByteArray SSLPinning::publicKeyData(const QSslCertificate &certificate)
{
    X509Ptr x = toX509(certificate);
    return x ? pemOfKey(X509_get0_pubkey(x.get())) : QByteArray();
}

int SSLPinning::matchPinnedCertificate(const QList<QSslCertificate> &chain,
                                       const QList<QByteArray> &pinnedDER)
{
    const std::vector<X509Ptr> part = verifiedPart(chain);
    for (size_t i = 0; i < part.size(); ++i) {
        if (pinnedDER.contains(derOf(part[i].get())))
            return int(i);
    }
    if (part.empty())
        return -1;
    for (const QByteArray &der : pinnedDER) {
        X509Ptr pinned = toX509(der);
        if (isSignedBy(part.back().get(), pinned.get()))
            return int(part.size());
    }
    return -1;
}

int SSLPinning::matchPinnedPublicKey(const QList<QSslCertificate> &chain,
                                     const QList<QByteArray> &pinnedKeys)
{
    const std::vector<X509Ptr> part = verifiedPart(chain);
    for (size_t i = 0; i < part.size(); ++i) {
        if (pinnedKeys.contains(pemOfKey(X509_get0_pubkey(part[i].get()))))
            return int(i);
    }
    if (part.empty())
        return -1;
    for (const QByteArray &key : pinnedKeys) {
        if (isSignedByKey(part.back().get(), key))
            return int(part.size());
    }
    return -1;
}

bool SSLPinning::pinCoversErrors(int index, const QList<QSslError> &errors)
{
    if (index < 0)
        return false;
    for (const QSslError &error : errors) {
        switch (error.error()) {
        case QSslError::NoError:
        case QSslError::SelfSignedCertificate:
        case QSslError::SelfSignedCertificateInChain:
        case QSslError::UnableToGetLocalIssuerCertificate:
        case QSslError::UnableToGetIssuerCertificate:
        case QSslError::UnableToVerifyFirstCertificate:
        case QSslError::CertificateUntrusted:
            break;
        case QSslError::HostNameMismatch:
            if (index != 0)
                return false;
            break;
        default:
            return false;
        }
    }
    return true;
}
