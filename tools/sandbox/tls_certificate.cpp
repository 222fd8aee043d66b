/*
 * Makes a P-256 key and a certificate signed with that same key, then writes both as PEM through
 * OpenSSL. Each field and the extension must be set before X509_sign(), because the signature
 * covers them. Owning pointers free the OpenSSL objects on every return.
 */
#include "tls_certificate.h"

#include <openssl/bio.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <memory>

namespace sandbox {

namespace {

bool addExtension(X509 *certificate, int nid, const char *value)
{
    X509V3_CTX context;
    X509V3_set_ctx_nodb(&context);
    // The certificate is both issuer and subject, as it signs itself.
    X509V3_set_ctx(&context, certificate, certificate, nullptr, nullptr, 0);
    X509_EXTENSION *extension = X509V3_EXT_conf_nid(nullptr, &context, nid, value);
    if (!extension)
        return false;
    // X509_add_ext() stores a copy, so the extension made here is freed whether or not it was
    // added.
    const bool added = X509_add_ext(certificate, extension, -1) == 1;
    X509_EXTENSION_free(extension);
    return added;
}

} // namespace

bool generateSelfSignedCertificate(const std::string &directory, TlsFiles &files)
{
    std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)> key(EVP_EC_gen("P-256"), EVP_PKEY_free);
    std::unique_ptr<X509, decltype(&X509_free)> certificate(X509_new(), X509_free);
    if (!key || !certificate)
        return false;
    // The field counts from zero: 2 means X.509 version 3, the one that allows extensions.
    X509_set_version(certificate.get(), 2);
    ASN1_INTEGER_set(X509_get_serialNumber(certificate.get()), 1);
    // Starting an hour back keeps the certificate valid for a client whose clock is slightly
    // behind.
    X509_gmtime_adj(X509_getm_notBefore(certificate.get()), -3600);
    X509_gmtime_adj(X509_getm_notAfter(certificate.get()), 24 * 3600);
    X509_set_pubkey(certificate.get(), key.get());
    X509_NAME *name = X509_get_subject_name(certificate.get());
    X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char *>("localhost"), -1, -1,
                               0);
    X509_set_issuer_name(certificate.get(), name);
    if (!addExtension(certificate.get(), NID_subject_alt_name, "DNS:localhost,IP:127.0.0.1"))
        return false;
    if (X509_sign(certificate.get(), key.get(), EVP_sha256()) == 0)
        return false;

    // The paths are set before anything is written, so after a false return they may name missing
    // or incomplete files.
    files.certificatePath = directory + "/cert.pem";
    files.privateKeyPath = directory + "/key.pem";
    // OpenSSL opens the files itself (BIO_new_file takes UTF-8 names on Windows too): a FILE * of
    // this program handed to OpenSSL's Windows DLL needs its "applink" shim, without which OpenSSL
    // ends the program.
    using File = std::unique_ptr<BIO, decltype(&BIO_free)>;
    File certificateFile(BIO_new_file(files.certificatePath.c_str(), "wb"), BIO_free);
    if (!certificateFile || PEM_write_bio_X509(certificateFile.get(), certificate.get()) != 1)
        return false;
    File keyFile(BIO_new_file(files.privateKeyPath.c_str(), "wb"), BIO_free);
    if (!keyFile || PEM_write_bio_PrivateKey(keyFile.get(), key.get(), nullptr, nullptr, 0, nullptr, nullptr) != 1)
        return false;
    // Buffered bytes may reach the file only here, so a full disk can first show up in the flush.
    return BIO_flush(certificateFile.get()) > 0 && BIO_flush(keyFile.get()) > 0;
}

} // namespace sandbox
