#pragma once

#include <QByteArray>
#include <QString>

namespace updates {

// Whether the signature is a valid Ed25519 signature of the bytes under the
// raw 32-byte public key. Any malformed key or signature is a no.
bool isSignedBy(const QByteArray &publicKey, const QByteArray &signature, const uchar *data, qsizetype size);

// The same for a whole file, read without copying it into memory.
bool isFileSignedBy(const QByteArray &publicKey, const QByteArray &signature, const QString &path);

} // namespace updates
