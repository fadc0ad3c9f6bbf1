#pragma once

#include <QByteArray>
#include <QList>
#include <QSslCertificate>
#include <QSslError>

// Judges a server's certificate chain against pinned certificates or public keys. Only the
// part of the presented chain that really chains up from the leaf counts (each certificate
// signed by the next), so a server cannot pass by merely appending a pinned certificate it
// does not hold the key of; a pinned issuer that the server left out of its chain counts
// when it signed the last certificate of that part.
namespace SSLPinning {

// The public key of a certificate as PEM text of its SubjectPublicKeyInfo; keys are compared
// by these bytes. Empty for a certificate without a readable key.
QByteArray publicKeyData(const QSslCertificate &certificate);

// Where the chain meets a pin: the index of the matching certificate in the chain, the
// chain's length for a pinned issuer beyond it, or -1 when nothing matches.
int matchPinnedCertificate(const QList<QSslCertificate> &chain, const QList<QByteArray> &pinnedDER);
int matchPinnedPublicKey(const QList<QSslCertificate> &chain, const QList<QByteArray> &pinnedKeys);

// Whether the errors the default check found are all answered by a pin matched at `index`:
// chain-of-trust errors are, a wrong host name only when the leaf itself is pinned, and
// anything else (an expired or revoked certificate, say) never.
bool pinCoversErrors(int index, const QList<QSslError> &errors);

} // namespace SSLPinning
