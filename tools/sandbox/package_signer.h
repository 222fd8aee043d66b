#pragma once

#include <openssl/types.h>

#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace sandbox {

// Signs update packages as the platform does: the detached Ed25519 signature of the package's
// bytes, in base64, which the version answer carries as "signature".
class PackageSigner
{
public:
    // The development key pair beside the sandbox's sources (README.md there): the private key the
    // sandbox signs with unless told otherwise (PEM), and its public key as the base64 text of its
    // 32 bytes, which only the sandbox and --update-demo builds of the client trust.
    static std::string developmentKeyPath();
    static std::string developmentPublicKeyPath();

    // The Ed25519 private key of a PEM file ("openssl genpkey -algorithm ed25519"); nothing, with
    // the reason in error, when the file cannot be read or holds another kind of key.
    static std::optional<PackageSigner> fromPemFile(const std::string &path, std::string *error = nullptr);
    // A fresh key that nobody trusts.
    static PackageSigner generated();

    // Base64 of the 64-byte signature of bytes.
    std::string sign(std::string_view bytes) const;
    // Base64 of the 32-byte public key.
    std::string publicKey() const;

private:
    explicit PackageSigner(std::shared_ptr<EVP_PKEY> key);

    std::shared_ptr<EVP_PKEY> _key;
};

} // namespace sandbox
