#pragma once

#include <QByteArray>
#include <QString>
#include <optional>

// AES-256 in CBC mode with PKCS#7 padding and an all-zero initialisation vector (the
// format other copies of the framework read and write). The key is the key text's UTF-8
// bytes filled up with zero bytes to 32. Nothing on failure, and for a key text longer
// than 32 bytes (rather than encrypting with a key other than the one given).
std::optional<QByteArray> zvbrAES256EncryptWithKey(const QByteArray &data, const QString &key);
std::optional<QByteArray> zvbrAES256DecryptWithKey(const QByteArray &data, const QString &key);
