/*
 * Checks the text and level of what AppLogger emits, the box drawn around a line for the console,
 * and the separation of the logger from PlainConsole. LogCapture collects the logger's events and
 * ConsoleCapture the plain lines, each for as long as the object lives, so a test creates them
 * before it logs. The format rows choose a call by number, because each level is a different
 * function.
 */
#include "support/log_capture.h"
#include "utils/logger.h"
#include "utils/plain_console.h"

#include <QTest>

class TestLogger : public QObject
{
    Q_OBJECT

private slots:
    void lineFormats_data();
    void lineFormats();
    void errorAttachesTheErrorObject();
    void boxedPrinterDrawsEightyColumnBoxes();
    void plainChannelPrintsInDevelopment();
};

void TestLogger::lineFormats_data()
{
    QTest::addColumn<int>("operation");
    QTest::addColumn<QString>("expected");
    QTest::addColumn<int>("level");
    QTest::newRow("debug") << 0 << QStringLiteral("[API] 请求: GET x") << int(LogLevel::Debug);
    QTest::newRow("info") << 1 << QStringLiteral("[API] 请求: GET x") << int(LogLevel::Info);
    // Success has no level of its own: it is an Info line whose message gets a check mark after
    // the tag.
    QTest::newRow("success") << 2 << QStringLiteral("[API] ✅ 请求: GET x") << int(LogLevel::Info);
    QTest::newRow("warning") << 3 << QStringLiteral("[API] 请求: GET x") << int(LogLevel::Warning);
    // A missing error object is still written out, as ": null" after the message.
    QTest::newRow("error without object") << 4 << QStringLiteral("[API] 请求: GET x: null") << int(LogLevel::Error);
    QTest::newRow("error with object") << 5 << QStringLiteral("[API] 请求: GET x: boom") << int(LogLevel::Error);
    // Without a tag argument the line carries the default tag, SMS_APP.
    QTest::newRow("error without tag") << 6 << QStringLiteral("[SMS_APP] 请求: GET x: boom") << int(LogLevel::Error);
}

void TestLogger::lineFormats()
{
    QFETCH(int, operation);
    QFETCH(QString, expected);
    QFETCH(int, level);
    LogCapture capture;
    const QString message = QStringLiteral("请求: GET x");
    const QString tag = QStringLiteral("API");
    switch (operation) {
    case 0:
        AppLogger::debug(message, tag);
        break;
    case 1:
        AppLogger::info(message, tag);
        break;
    case 2:
        AppLogger::success(message, tag);
        break;
    case 3:
        AppLogger::warning(message, tag);
        break;
    case 4:
        AppLogger::error(message, std::nullopt, tag);
        break;
    case 5:
        AppLogger::error(message, QStringLiteral("boom"), tag);
        break;
    case 6:
        AppLogger::error(message, QStringLiteral("boom"));
        break;
    }
    QCOMPARE(capture.lines(), QStringList{expected});
    QCOMPARE(int(capture.events().first().level), level);
}

void TestLogger::errorAttachesTheErrorObject()
{
    LogCapture capture;
    AppLogger::error(QStringLiteral("请求异常"), QStringLiteral("超时"), QStringLiteral("API"));
    // The error text is kept apart in the event as well as being joined to the line, so an output
    // can read it without parsing.
    QCOMPARE(capture.events().first().error, std::optional<QString>(QStringLiteral("超时")));
}

void TestLogger::boxedPrinterDrawsEightyColumnBoxes()
{
    // The line break in the message must become two rows, each with its own left border. The
    // checks compare whole rows, so nothing may follow the text, neither padding nor a right
    // border.
    const QStringList box = ConsoleLogger::boxed({LogLevel::Warning, QStringLiteral("[MAIN] 两行\n第二行"), {}});
    QVERIFY(box.first().startsWith(QChar(0x250C)));
    QVERIFY(box.last().startsWith(QChar(0x2514)));
    QCOMPARE(box.first().size(), 80);
    QCOMPARE(box.last().size(), 80);
    QVERIFY(box.contains(QStringLiteral("│ [MAIN] 两行")));
    QVERIFY(box.contains(QStringLiteral("│ 第二行")));
}

void TestLogger::plainChannelPrintsInDevelopment()
{
    ConsoleCapture console;
    LogCapture capture;
    PlainConsole::print(QStringLiteral("🚀 [REQUEST] GET http://127.0.0.1/api"));
    AppLogger::info(QStringLiteral("x"), QStringLiteral("MAIN"));
    // Each channel holds just its own line: the logger's text must not show up on the plain
    // console, nor the plain line among the events.
    QCOMPARE(console.lines(), QStringList{QStringLiteral("🚀 [REQUEST] GET http://127.0.0.1/api")});
    QCOMPARE(capture.lines(), QStringList{QStringLiteral("[MAIN] x")});
}

// The guiless main creates a QCoreApplication, so tests added here cannot use widgets.
QTEST_GUILESS_MAIN(TestLogger)
#include "tst_logger.moc"
