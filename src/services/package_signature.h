#pragma once

#include <QByteArrayView>
#include <QString>

#include <optional>

// The detached Ed25519 signature of an update package: the platform signs the package's bytes with
// its private key, the client verifies them with the public key it was built with (OpenSSL).
class PackageSignature
{
public:
    // Throws std::runtime_error unless signature is the signature of message under publicKey.
    // signature: base64 of the 64-byte signature, nothing or "" when the package came unsigned;
    // publicKey: base64 of the 32-byte Ed25519 public key. The reason begins "更新包缺少签名",
    // "更新包签名无效" or, for a key that is none, "无法校验更新包签名".
    static void verify(QByteArrayView message, const std::optional<QString> &signature, const QString &publicKey);
    // The same for the bytes of the file at path; also throws when the file cannot be read.
    static void verifyFile(const QString &path, const std::optional<QString> &signature, const QString &publicKey);
};
