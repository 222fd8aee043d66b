#include "sandbox_server.h"
#include "services/package_signature.h"
#include "support/signing_keys.h"

#include <QCryptographicHash>
#include <QFile>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <httplib.h>
#include <openssl/evp.h>
#include <openssl/pem.h>

#include <cstdio>
#include <memory>
#include <stdexcept>

// The sandbox with an update package: it announces the package with its checksum and signature,
// serves it with its length, and once it has gone out whole it answers as for a client that has
// installed it.

namespace {

using sandbox::Json;

const char kCheckPath[] = "/api/v1/client/version?client=1&version=1.0.3";

std::string randomBytes(size_t size)
{
    std::string bytes(size, '\0');
    QRandomGenerator generator(20261215);
    for (char &byte : bytes)
        byte = static_cast<char>(generator.bounded(256));
    return bytes;
}

std::string sha256Of(const std::string &bytes)
{
    return QCryptographicHash::hash(QByteArrayView(bytes.data(), qsizetype(bytes.size())), QCryptographicHash::Sha256)
        .toHex()
        .toStdString();
}

// Nothing when signature is publicKey's signature of bytes, else why not.
std::optional<QString> signatureProblem(const std::string &bytes, const std::optional<QString> &signature,
                                        const QString &publicKey)
{
    try {
        PackageSignature::verify(QByteArrayView(bytes.data(), qsizetype(bytes.size())), signature, publicKey);
        return std::nullopt;
    } catch (const std::runtime_error &error) {
        return QString::fromUtf8(error.what());
    }
}

std::optional<QString> signatureIn(const Json &data)
{
    if (!data.contains("signature"))
        return std::nullopt;
    return QString::fromStdString(data["signature"].get<std::string>());
}

// A fresh Ed25519 key written as PEM to path, as "openssl genpkey -algorithm ed25519" does; the
// base64 of its public key, or "" when it could not be written.
QString writeSigningKey(const QString &path)
{
    std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)> key(EVP_PKEY_Q_keygen(nullptr, nullptr, "ED25519"),
                                                            EVP_PKEY_free);
    unsigned char raw[32];
    size_t length = sizeof raw;
    if (!key || EVP_PKEY_get_raw_public_key(key.get(), raw, &length) != 1)
        return {};
    FILE *file = std::fopen(QFile::encodeName(path).constData(), "wb");
    if (!file)
        return {};
    const bool written = PEM_write_PrivateKey(file, key.get(), nullptr, nullptr, 0, nullptr, nullptr) == 1;
    std::fclose(file);
    return written ? QString::fromLatin1(QByteArray(reinterpret_cast<const char *>(raw), qsizetype(length)).toBase64())
                   : QString();
}

// A sandbox announcing 1.0.4 with a package of the given bytes, and a client that keeps its
// connection (so that each request is answered after the previous one is done).
class UpdatingSandbox
{
public:
    explicit UpdatingSandbox(const std::string &archive, sandbox::ServerOptions options = {})
    {
        options.seed.latestVersion = "1.0.4";
        options.seed.updatePackage = sandbox::UpdatePackage::fromArchive(archive);
        server = std::make_unique<sandbox::SandboxServer>(options);
        if (server->start()) {
            client = std::make_unique<httplib::Client>(server->baseUrl());
            client->set_keep_alive(true);
            client->set_read_timeout(30, 0);
        }
    }

    // The version answer's "data", or null.
    Json check(const char *path = kCheckPath)
    {
        const httplib::Result result = client->Get(path);
        const Json answer = result ? Json::parse(result->body, nullptr, false) : Json();
        return answer.is_object() && answer.contains("data") ? answer["data"] : Json();
    }

    std::string packagePath() const { return "/download/velmora-client-1.0.4.zip"; }

    std::unique_ptr<sandbox::SandboxServer> server;
    std::unique_ptr<httplib::Client> client;
};

} // namespace

class TestSandboxUpdate : public QObject
{
    Q_OBJECT

private slots:
    void announcesThePackageWithItsChecksum();
    void signaturesAnnounced_data();
    void signaturesAnnounced();
    void servedPackageCountsAsInstalled();
    void brokenOffDownloadDoesNotCount();
    void resetOffersThePackageAgain();
};

void TestSandboxUpdate::announcesThePackageWithItsChecksum()
{
    const std::string archive = randomBytes(300 * 1024);
    UpdatingSandbox sandbox(archive);
    QVERIFY(sandbox.client);

    const Json data = sandbox.check();
    QCOMPARE(data["code"].dump(), std::string("2"));
    QCOMPARE(data["version"].get<std::string>(), std::string("1.0.4"));
    QCOMPARE(data["download"].get<std::string>(), sandbox.server->publicUrl() + sandbox.packagePath());
    const std::string sha256 = data["sha256"].get<std::string>();
    QCOMPARE(sha256, sha256Of(archive));
    QVERIFY(QRegularExpression(QStringLiteral("^[0-9a-f]{64}$")).match(QString::fromStdString(sha256)).hasMatch());
    // Signed with the development key: it verifies against the .pub that --update-demo builds carry.
    QVERIFY(data["signature"].is_string());
    const std::optional<QString> problem =
        signatureProblem(archive, signatureIn(data), SigningKeys::developmentPublicKey());
    QVERIFY2(!problem, qPrintable(problem.value_or(QString())));

    const httplib::Result package = sandbox.client->Get(sandbox.packagePath());
    QVERIFY(package);
    QCOMPARE(package->status, 200);
    QCOMPARE(package->get_header_value("Content-Length"), std::to_string(archive.size()));
    QCOMPARE(package->get_header_value("Content-Type"), std::string("application/zip"));
    QVERIFY(package->body == archive);

    // Other names still get the placeholder.
    const httplib::Result other = sandbox.client->Get("/download/velmora-client-9.9.9.zip");
    QVERIFY(other);
    QCOMPARE(other->body.substr(0, 4), std::string("PK\x05\x06", 4));
}

void TestSandboxUpdate::signaturesAnnounced_data()
{
    QTest::addColumn<int>("signing");     // a sandbox::PackageSigning
    QTest::addColumn<QString>("key");     // "development", "own" (a key file of the test's) or "missing"
    QTest::addColumn<QString>("verdict"); // against the key's public key: "verifies", "fails" or "none"
    const auto row = [](const char *name, sandbox::PackageSigning signing, const char *key, const char *verdict) {
        QTest::newRow(name) << int(signing) << QString::fromLatin1(key) << QString::fromLatin1(verdict);
    };
    row("valid", sandbox::PackageSigning::Valid, "development", "verifies");
    row("another key", sandbox::PackageSigning::OtherKey, "development", "fails");
    row("other bytes", sandbox::PackageSigning::OtherBytes, "development", "fails");
    row("none", sandbox::PackageSigning::None, "development", "none");
    // --signing-key
    row("a key file of its own", sandbox::PackageSigning::Valid, "own", "verifies");
    row("a key file that is not there", sandbox::PackageSigning::Valid, "missing", "none");
}

void TestSandboxUpdate::signaturesAnnounced()
{
    QFETCH(int, signing);
    QFETCH(QString, key);
    QFETCH(QString, verdict);
    QTemporaryDir dir;
    sandbox::ServerOptions options;
    options.packageSigning = sandbox::PackageSigning(signing);
    QString publicKey = SigningKeys::developmentPublicKey();
    if (key == QLatin1String("own")) {
        options.signingKeyPath = dir.filePath(QStringLiteral("key.pem")).toStdString();
        publicKey = writeSigningKey(QString::fromStdString(options.signingKeyPath));
        QVERIFY(!publicKey.isEmpty());
    } else if (key == QLatin1String("missing")) {
        options.signingKeyPath = dir.filePath(QStringLiteral("no-such-key.pem")).toStdString();
    }
    const std::string archive = randomBytes(4096);
    UpdatingSandbox sandbox(archive, options);
    QVERIFY(sandbox.client);

    const Json data = sandbox.check();
    QCOMPARE(data["code"].dump(), std::string("2"));
    QCOMPARE(data["sha256"].get<std::string>(), sha256Of(archive));
    const std::optional<QString> signature = signatureIn(data);
    QCOMPARE(signature.has_value(), verdict != QLatin1String("none"));
    if (!signature)
        return;
    const std::optional<QString> problem = signatureProblem(archive, signature, publicKey);
    QVERIFY2(problem.has_value() == (verdict == QLatin1String("fails")), qPrintable(problem.value_or(QString())));
    // A key of its own is not the development key.
    if (key == QLatin1String("own"))
        QVERIFY(signatureProblem(archive, signature, SigningKeys::developmentPublicKey()));
}

void TestSandboxUpdate::servedPackageCountsAsInstalled()
{
    UpdatingSandbox sandbox(randomBytes(300 * 1024));
    QVERIFY(sandbox.client);
    // A client of the latest version gets no package at any time.
    const Json current = sandbox.check("/api/v1/client/version?client=1&version=1.0.4");
    QCOMPARE(current["code"].dump(), std::string("1"));
    QVERIFY(!current.contains("sha256"));
    QVERIFY(!current.contains("signature"));
    QCOMPARE(sandbox.check()["code"].dump(), std::string("2"));

    QVERIFY(sandbox.client->Get(sandbox.packagePath()));

    const Json after = sandbox.check();
    QCOMPARE(after["code"].dump(), std::string("1"));
    QCOMPARE(after["download"].get<std::string>(), std::string());
    QVERIFY(!after.contains("sha256"));
    QVERIFY(!after.contains("signature"));
}

void TestSandboxUpdate::brokenOffDownloadDoesNotCount()
{
    // Larger than what the socket buffers take in, so that the sandbox notices the client leave.
    UpdatingSandbox sandbox(randomBytes(32 * 1024 * 1024));
    QVERIFY(sandbox.client);
    size_t received = 0;
    const httplib::Result aborted =
        sandbox.client->Get(sandbox.packagePath(), [&received](const char *, size_t length) {
            received += length;
            return received < 256 * 1024;
        });
    QVERIFY(!aborted);

    // Stopping waits until the sandbox has given up sending.
    sandbox.server->stop();
    bool served = true;
    sandbox.server->withState([&served](sandbox::SandboxState &state) { served = state.updatePackageServed->load(); });
    QVERIFY(!served);
}

void TestSandboxUpdate::resetOffersThePackageAgain()
{
    const std::string archive = randomBytes(1024);
    UpdatingSandbox sandbox(archive);
    QVERIFY(sandbox.client);
    QVERIFY(sandbox.client->Get(sandbox.packagePath()));
    QCOMPARE(sandbox.check()["code"].dump(), std::string("1"));

    sandbox.server->reset();
    const Json data = sandbox.check();
    QCOMPARE(data["code"].dump(), std::string("2"));
    QCOMPARE(data["sha256"].get<std::string>(), sha256Of(archive));
    QVERIFY(!signatureProblem(archive, signatureIn(data), SigningKeys::developmentPublicKey()));
}

QTEST_GUILESS_MAIN(TestSandboxUpdate)
#include "tst_sandbox_update.moc"
