#include "updates/framework/Signature.h"

#include <QFile>
#include <memory>
#include <openssl/evp.h>

namespace updates {

bool isSignedBy(const QByteArray &publicKey, const QByteArray &signature, const uchar *data, qsizetype size)
{
    if (publicKey.size() != 32 || signature.size() != 64)
        return false;
    const std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)> key(
        EVP_PKEY_new_raw_public_key(EVP_PKEY_ED25519, nullptr, reinterpret_cast<const uchar *>(publicKey.constData()), 32),
        &EVP_PKEY_free);
    const std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> context(EVP_MD_CTX_new(), &EVP_MD_CTX_free);
    if (!key || !context || EVP_DigestVerifyInit(context.get(), nullptr, nullptr, nullptr, key.get()) != 1)
        return false;
    static const uchar nothing = 0;
    return EVP_DigestVerify(context.get(), reinterpret_cast<const uchar *>(signature.constData()), 64, size ? data : &nothing,
               static_cast<size_t>(size))
        == 1;
}

bool isFileSignedBy(const QByteArray &publicKey, const QByteArray &signature, const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const qint64 size = file.size();
    if (size == 0)
        return isSignedBy(publicKey, signature, nullptr, 0);
    const uchar *data = file.map(0, size);
    return data && isSignedBy(publicKey, signature, data, size);
}

} // namespace updates
