#include "sandbox_server.h"

#include <QCryptographicHash>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QTest>

#include <httplib.h>

#include <memory>

// The sandbox with an update package: it announces the package with its checksum, serves it with
// its length, and once it has gone out whole it answers as for a client that has installed it.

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

// A sandbox announcing 1.0.4 with a package of the given bytes, and a client that keeps its
// connection (so that each request is answered after the previous one is done).
class UpdatingSandbox
{
public:
    explicit UpdatingSandbox(const std::string &archive)
    {
        sandbox::ServerOptions options;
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

void TestSandboxUpdate::servedPackageCountsAsInstalled()
{
    UpdatingSandbox sandbox(randomBytes(300 * 1024));
    QVERIFY(sandbox.client);
    // A client of the latest version gets no package at any time.
    const Json current = sandbox.check("/api/v1/client/version?client=1&version=1.0.4");
    QCOMPARE(current["code"].dump(), std::string("1"));
    QVERIFY(!current.contains("sha256"));
    QCOMPARE(sandbox.check()["code"].dump(), std::string("2"));

    QVERIFY(sandbox.client->Get(sandbox.packagePath()));

    const Json after = sandbox.check();
    QCOMPARE(after["code"].dump(), std::string("1"));
    QCOMPARE(after["download"].get<std::string>(), std::string());
    QVERIFY(!after.contains("sha256"));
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
}

QTEST_GUILESS_MAIN(TestSandboxUpdate)
#include "tst_sandbox_update.moc"
