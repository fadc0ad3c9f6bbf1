/*
 * Runs AES-256-CBC through OpenSSL's EVP interface in either direction. Both public functions call
 * crypt, which fills the key buffer, opens a cipher context, feeds all the data in one update and
 * ends with the padding step. Any failing step returns no value.
 */
#include "NSData+ZVKF.h"

#include <openssl/evp.h>

#include <array>
#include <memory>

namespace {

constexpr int KeySize = 32;
constexpr int BlockSize = 16;

std::optional<QByteArray> crypt(const QByteArray &data, const QString &key, bool encrypt)
{
    const QByteArray keyBytes = key.toUtf8();
    if (keyBytes.size() > KeySize)
        return std::nullopt;
    std::array<unsigned char, KeySize> keyBuffer{};
    std::copy(keyBytes.cbegin(), keyBytes.cend(), keyBuffer.begin());
    const std::array<unsigned char, BlockSize> iv{};

    // The deleter frees the context on every return path, the early failures included.
    std::unique_ptr<EVP_CIPHER_CTX, decltype(&EVP_CIPHER_CTX_free)> context(EVP_CIPHER_CTX_new(),
                                                                           &EVP_CIPHER_CTX_free);
    if (!context
        || EVP_CipherInit_ex(context.get(), EVP_aes_256_cbc(), nullptr, keyBuffer.data(), iv.data(),
                             encrypt ? 1 : 0)
               != 1)
        return std::nullopt;

    // Encryption adds up to one block of padding, so one extra block is enough room. For example,
    // 20 bytes encrypt to 32, and the buffer holds 36.
    QByteArray output(data.size() + BlockSize, Qt::Uninitialized);
    auto *out = reinterpret_cast<unsigned char *>(output.data());
    int written = 0;
    if (EVP_CipherUpdate(context.get(), out, &written, reinterpret_cast<const unsigned char *>(data.constData()),
                         int(data.size()))
        != 1)
        return std::nullopt;
    int last = 0;
    // When decrypting, this step checks and strips the padding, so a wrong key or damaged data
    // usually fails here.
    if (EVP_CipherFinal_ex(context.get(), out + written, &last) != 1)
        return std::nullopt;
    // Trimmed to what update and final wrote, which is shorter than the input after decryption.
    output.resize(written + last);
    return output;
}

} // namespace

std::optional<QByteArray> zvbrAES256EncryptWithKey(const QByteArray &data, const QString &key)
{
    return crypt(data, key, true);
}

std::optional<QByteArray> zvbrAES256DecryptWithKey(const QByteArray &data, const QString &key)
{
    return crypt(data, key, false);
}
