/*
 * Feeds a table of Qt network errors to ReplyErrors::isHttpLevel and compares each result with the
 * flag stored beside the error. QtTest runs the _data slot first and then calls the test slot once
 * per row, handing over values through the two named columns. No request is sent, so the outcome
 * depends on the enum value alone.
 */
#include "services/reply_errors.h"

#include <QTest>

// Which errors of a finished reply still leave an answer to read.
class TestReplyErrors : public QObject
{
    Q_OBJECT

private slots:
    void httpLevelErrorsLeaveAnAnswer_data();
    void httpLevelErrorsLeaveAnAnswer();
};

void TestReplyErrors::httpLevelErrorsLeaveAnAnswer_data()
{
    QTest::addColumn<QNetworkReply::NetworkError>("error");
    QTest::addColumn<bool>("httpLevel");
    // A reply without an error counts as HTTP level too, so success and refusal by status fall on
    // the same side.
    QTest::newRow("none") << QNetworkReply::NoError << true;
    QTest::newRow("403") << QNetworkReply::ContentAccessDenied << true;
    QTest::newRow("404") << QNetworkReply::ContentNotFoundError << true;
    QTest::newRow("401") << QNetworkReply::AuthenticationRequiredError << true;
    QTest::newRow("other content error") << QNetworkReply::UnknownContentError << true;
    // Qt reports status 400 under this protocol error, so it is true, while ProtocolUnknownError
    // and ProtocolFailure further down are false.
    QTest::newRow("400") << QNetworkReply::ProtocolInvalidOperationError << true;
    QTest::newRow("500") << QNetworkReply::InternalServerError << true;
    QTest::newRow("503") << QNetworkReply::ServiceUnavailableError << true;
    QTest::newRow("other server error") << QNetworkReply::UnknownServerError << true;
    QTest::newRow("refused") << QNetworkReply::ConnectionRefusedError << false;
    QTest::newRow("closed") << QNetworkReply::RemoteHostClosedError << false;
    QTest::newRow("time-out") << QNetworkReply::TimeoutError << false;
    QTest::newRow("aborted") << QNetworkReply::OperationCanceledError << false;
    QTest::newRow("TLS") << QNetworkReply::SslHandshakeFailedError << false;
    QTest::newRow("proxy") << QNetworkReply::ProxyConnectionRefusedError << false;
    QTest::newRow("unknown scheme") << QNetworkReply::ProtocolUnknownError << false;
    QTest::newRow("broken protocol") << QNetworkReply::ProtocolFailure << false;
}

void TestReplyErrors::httpLevelErrorsLeaveAnAnswer()
{
    QFETCH(QNetworkReply::NetworkError, error);
    QFETCH(bool, httpLevel);
    QCOMPARE(ReplyErrors::isHttpLevel(error), httpLevel);
}

QTEST_GUILESS_MAIN(TestReplyErrors)
#include "tst_reply_errors.moc"
