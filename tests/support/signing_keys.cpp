/*
 * Loads the sandbox's development key pair from the paths PackageSigner names. Either function
 * throws when its file cannot be used, so a test stops there and not at a later signature check.
 */
#include "signing_keys.h"

#include <QFile>

#include <stdexcept>

namespace SigningKeys {

sandbox::PackageSigner developmentSigner()
{
    std::string error;
    std::optional<sandbox::PackageSigner> signer =
        sandbox::PackageSigner::fromPemFile(sandbox::PackageSigner::developmentKeyPath(), &error);
    if (!signer)
        throw std::runtime_error(error);
    return *signer;
}

QString developmentPublicKey()
{
    QFile file(QString::fromStdString(sandbox::PackageSigner::developmentPublicKeyPath()));
    if (!file.open(QIODevice::ReadOnly))
        throw std::runtime_error("cannot read the development public key");
    // Trimming drops the line end of the file.
    return QString::fromLatin1(file.readAll()).trimmed();
}

} // namespace SigningKeys
