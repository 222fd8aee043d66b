/*
 * Checks an update package against a detached Ed25519 signature and reports every failure as an
 * exception whose text can be shown to the user. verifyFile() obtains the file's bytes, mapped if
 * possible, and hands them to verify(), which decodes signature and key from base64 before OpenSSL
 * compares them with the message. Returning without an exception is the only sign of success, so
 * callers must not swallow the exception and carry on.
 */
#include "services/package_signature.h"

#include <QByteArray>
#include <QFile>

#include <openssl/err.h>
#include <openssl/evp.h>

#include <memory>
#include <stdexcept>

namespace {

constexpr qsizetype kPublicKeyBytes = 32;
constexpr qsizetype kSignatureBytes = 64;

std::runtime_error failure(const QString &text)
{
    return std::runtime_error(text.toStdString());
}

// The bytes of text in the standard base64 alphabet with its padding, or nothing when text is not
// exactly that (surrounding blanks aside) or does not hold size bytes.
std::optional<QByteArray> decodeBase64(const QString &text, qsizetype size)
{
    const QByteArray encoded = text.trimmed().toLatin1();
    const QByteArray::FromBase64Result decoded =
        QByteArray::fromBase64Encoding(encoded, QByteArray::AbortOnBase64DecodingErrors);
    // Encoding back must give the same text, which admits just one spelling per value. For a
    // single byte, "AA==" and "AB==" both carry zero, but only "AA==" comes back. A 32-byte key
    // therefore takes 44 characters and a 64-byte signature 88.
    if (!decoded || decoded.decoded.size() != size || decoded.decoded.toBase64() != encoded)
        return std::nullopt;
    return decoded.decoded;
}

const unsigned char *bytesOf(const QByteArray &bytes)
{
    return reinterpret_cast<const unsigned char *>(bytes.constData());
}

} // namespace

void PackageSignature::verify(QByteArrayView message, const std::optional<QString> &signature, const QString &publicKey)
{
    // Nothing, an empty text and mere blanks all count as unsigned, which gets its own message
    // apart from a malformed signature.
    if (!signature || signature->trimmed().isEmpty())
        throw failure(QStringLiteral("更新包缺少签名: 版本信息中没有 \"signature\"，此客户端只安装经过签名的更新包"));
    const std::optional<QByteArray> signatureBytes = decodeBase64(*signature, kSignatureBytes);
    if (!signatureBytes)
        throw failure(QStringLiteral("更新包签名无效: 签名不是%1字节的Base64文本").arg(kSignatureBytes));
    const std::optional<QByteArray> keyBytes = decodeBase64(publicKey, kPublicKeyBytes);
    if (!keyBytes)
        throw failure(
            QStringLiteral("无法校验更新包签名: 客户端的更新公钥不是%1字节的Base64文本").arg(kPublicKeyBytes));

    // Both OpenSSL objects are owned by unique_ptr, so the throws below free them; a refused key
    // or a failed allocation shows as null.
    std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)> key(
        EVP_PKEY_new_raw_public_key(EVP_PKEY_ED25519, nullptr, bytesOf(*keyBytes), size_t(keyBytes->size())),
        EVP_PKEY_free);
    std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> context(EVP_MD_CTX_new(), EVP_MD_CTX_free);
    // Ed25519 hashes the message itself: no digest of its own, and the whole message in one call.
    if (!key || !context || EVP_DigestVerifyInit(context.get(), nullptr, nullptr, nullptr, key.get()) != 1) {
        // OpenSSL queues its errors per thread; emptying the queue keeps these entries from being
        // taken for the failure of a later, unrelated call.
        ERR_clear_error();
        throw failure(QStringLiteral("无法校验更新包签名: OpenSSL不接受客户端的更新公钥"));
    }
    // An empty view may carry a null pointer, so a zero-length message points at this byte
    // instead, which is not read.
    static const unsigned char kNothing = 0;
    const auto *data = message.isEmpty() ? &kNothing : reinterpret_cast<const unsigned char *>(message.data());
    const int verdict = EVP_DigestVerify(context.get(), bytesOf(*signatureBytes), size_t(signatureBytes->size()), data,
                                         size_t(message.size()));
    ERR_clear_error();
    // Only 1 means a match; 0 for a mismatch and other values for errors are all rejected.
    if (verdict != 1)
        throw failure(QStringLiteral("更新包签名无效: 签名与更新包内容不符，或不是用客户端信任的密钥签署的（公钥 ") +
                      publicKey.trimmed() + QStringLiteral("）"));
}

void PackageSignature::verifyFile(const QString &path, const std::optional<QString> &signature,
                                  const QString &publicKey)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw failure(QStringLiteral("无法读取更新包: ") + file.errorString());
    const qint64 size = file.size();
    // A range of zero bytes cannot be mapped, so an empty file goes to verify() directly and still
    // needs a valid signature.
    if (size == 0) {
        verify(QByteArrayView(), signature, publicKey);
        return;
    }
    // Ed25519 takes the message whole; a mapped file keeps a large package out of the heap.
    if (const uchar *mapped = file.map(0, size)) {
        // The mapping lasts only while file is open, so the check has to finish before this
        // function returns.
        verify(QByteArrayView(mapped, qsizetype(size)), signature, publicKey);
        return;
    }
    // Fallback where mapping is not possible. A read that yields more or fewer bytes than the size
    // taken above is refused rather than verified in part.
    const QByteArray bytes = file.readAll();
    if (bytes.size() != size)
        throw failure(QStringLiteral("无法读取更新包: ") + file.errorString());
    verify(bytes, signature, publicKey);
}
