#include "services/request_timeouts.h"
#include "support/raw_server.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QSignalSpy>
#include <QTest>

#include <memory>

using namespace std::chrono_literals;

Q_DECLARE_METATYPE(RequestTimeouts::Expired)

// The open and idle limits of a request, against a loopback server that answers at once, in
// pieces, or never.
class TestRequestTimeouts : public QObject
{
    Q_OBJECT

private slots:
    void theLimitThatRunsOutAbortsTheReply_data();
    void theLimitThatRunsOutAbortsTheReply();
};

void TestRequestTimeouts::theLimitThatRunsOutAbortsTheReply_data()
{
    QTest::addColumn<QString>("scheme");
    QTest::addColumn<int>("trickleMs"); // 0: the answer at once; -1: no answer at all
    QTest::addColumn<RequestTimeouts::Expired>("expired");
    QTest::newRow("an answer at once") << "http" << 0 << RequestTimeouts::Expired::None;
    // Each piece well within the idle limit, the whole answer far longer than it.
    QTest::newRow("an answer that trickles") << "http" << 60 << RequestTimeouts::Expired::None;
    QTest::newRow("a server that takes the request and says nothing") << "http" << -1
                                                                      << RequestTimeouts::Expired::Idle;
    // The peer never answers the ClientHello: the request never gets under way.
    QTest::newRow("a stalled TLS handshake") << "https" << -1 << RequestTimeouts::Expired::Open;
}

void TestRequestTimeouts::theLimitThatRunsOutAbortsTheReply()
{
    QFETCH(QString, scheme);
    QFETCH(int, trickleMs);
    QFETCH(RequestTimeouts::Expired, expired);
    RawServer server;
    const QByteArray body = R"({"code":200,"msg":"一点一点地到达"})";
    if (trickleMs >= 0)
        server.setReply("HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Length: " +
                        QByteArray::number(body.size()) + "\r\nConnection: close\r\n\r\n" + body);
    if (trickleMs > 0)
        server.setTrickle(std::chrono::milliseconds(trickleMs), 8);

    QNetworkAccessManager network;
    std::unique_ptr<QNetworkReply> reply(network.get(QNetworkRequest(QUrl(server.baseUrl(scheme) + QStringLiteral("/x")))));
    // The limit that is not meant to run out is far away.
    const auto open = expired == RequestTimeouts::Expired::Open ? 400ms : 10s;
    const auto idle = expired == RequestTimeouts::Expired::Open ? 10s : 400ms;
    RequestTimeouts timeouts(reply.get(), open, idle);
    QSignalSpy finished(reply.get(), &QNetworkReply::finished);
    QVERIFY(finished.wait(5000));
    timeouts.stop();

    QCOMPARE(timeouts.expired(), expired);
    if (expired == RequestTimeouts::Expired::None) {
        QCOMPARE(reply->error(), QNetworkReply::NoError);
        QCOMPARE(reply->readAll(), body);
    } else {
        QCOMPARE(reply->error(), QNetworkReply::OperationCanceledError);
    }
}

QTEST_GUILESS_MAIN(TestRequestTimeouts)
#include "tst_request_timeouts.moc"
