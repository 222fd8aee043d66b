/*
 * Loads or generates an Ed25519 private key through OpenSSL and gives signatures and the public
 * key as base64 text. A key file that cannot be used is reported through an empty result and an
 * error text, while failures in generated(), sign() and publicKey() throw std::runtime_error.
 * Copies of a signer share one key, which is freed with the last of them.
 */
#include "package_signer.h"

#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/pem.h>

#include <cstdio>
#include <stdexcept>
#include <vector>

namespace sandbox {

namespace {

// A 64-byte signature needs 4 * 22 + 1 = 89 bytes of room and gives 88 characters; a 32-byte key
// gives 44. The returned length leaves out the terminating zero.
std::string base64Of(const unsigned char *bytes, size_t size)
{
    // 4 characters for every 3 bytes begun, and the terminating zero EVP_EncodeBlock writes.
    std::vector<unsigned char> text(4 * ((size + 2) / 3) + 1);
    const int length = EVP_EncodeBlock(text.data(), bytes, int(size));
    return std::string(reinterpret_cast<const char *>(text.data()), size_t(length));
}

// Reports the oldest queued error and empties the queue, so that a later failure is not explained
// by a leftover of this one.
std::string openSslError()
{
    const unsigned long code = ERR_get_error();
    ERR_clear_error();
    if (code == 0)
        return "unknown OpenSSL error";
    char text[256];
    ERR_error_string_n(code, text, sizeof text);
    return text;
}

} // namespace

std::string PackageSigner::developmentKeyPath()
{
    // The directory is a string literal set at build time, so the path does not depend on the
    // working directory.
    return VELMORA_SANDBOX_SOURCE_DIR "/dev_update_signing_key.pem";
}

std::string PackageSigner::developmentPublicKeyPath()
{
    return VELMORA_SANDBOX_SOURCE_DIR "/dev_update_signing_key.pub";
}

PackageSigner::PackageSigner(std::shared_ptr<EVP_PKEY> key)
    : _key(std::move(key))
{}

std::optional<PackageSigner> PackageSigner::fromPemFile(const std::string &path, std::string *error)
{
    const auto fail = [error](std::string reason) -> std::optional<PackageSigner> {
        if (error)
            *error = std::move(reason);
        return std::nullopt;
    };
    FILE *file = std::fopen(path.c_str(), "rb");
    if (!file)
        return fail("cannot open " + path);
    EVP_PKEY *key = PEM_read_PrivateKey(file, nullptr, nullptr, nullptr);
    std::fclose(file);
    if (!key)
        return fail(path + " holds no private key in PEM: " + openSslError());
    // Owned before the type check, so that a key of another kind is freed on the early return.
    std::shared_ptr<EVP_PKEY> owned(key, EVP_PKEY_free);
    if (EVP_PKEY_get_id(key) != EVP_PKEY_ED25519)
        return fail(path + " holds no Ed25519 key");
    return PackageSigner(std::move(owned));
}

PackageSigner PackageSigner::generated()
{
    EVP_PKEY *key = EVP_PKEY_Q_keygen(nullptr, nullptr, "ED25519");
    if (!key)
        throw std::runtime_error("cannot generate an Ed25519 key: " + openSslError());
    return PackageSigner(std::shared_ptr<EVP_PKEY>(key, EVP_PKEY_free));
}

std::string PackageSigner::sign(std::string_view bytes) const
{
    std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> context(EVP_MD_CTX_new(), EVP_MD_CTX_free);
    unsigned char signature[64];
    // Goes in as the room available and comes back as the bytes written.
    size_t length = sizeof signature;
    static const unsigned char kNothing = 0;
    // An empty view may hold a null pointer; the data then points at a real byte while the length
    // stays 0.
    const auto *data = bytes.empty() ? &kNothing : reinterpret_cast<const unsigned char *>(bytes.data());
    // Ed25519 hashes the message itself: no digest of its own, and the whole message in one call.
    if (!context || EVP_DigestSignInit(context.get(), nullptr, nullptr, nullptr, _key.get()) != 1 ||
        EVP_DigestSign(context.get(), signature, &length, data, bytes.size()) != 1)
        throw std::runtime_error("cannot sign: " + openSslError());
    return base64Of(signature, length);
}

std::string PackageSigner::publicKey() const
{
    unsigned char key[32];
    size_t length = sizeof key;
    if (EVP_PKEY_get_raw_public_key(_key.get(), key, &length) != 1)
        throw std::runtime_error("cannot read the public key: " + openSslError());
    return base64Of(key, length);
}

} // namespace sandbox
