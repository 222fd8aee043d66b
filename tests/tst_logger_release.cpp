// Built with the logger of a release build.
#include "utils/logger.h"
#include "utils/plain_console.h"

#include <QTest>

// Expects AppLogger to drop every level, errors included, while PlainConsole goes on printing.
class TestLoggerRelease : public QObject
{
    Q_OBJECT

private slots:
    void appLoggerPrintsNothingButThePlainChannelDoes()
    {
        QList<LogEvent> events;
        // Registering an output makes the silence measurable: an event that got through would land
        // in this list.
        AppLogger::logger().addOutput([&events](const LogEvent &event) { events.append(event); });
        QStringList plain;
        PlainConsole::setOutput([&plain](const QString &line) { plain << line; });

        AppLogger::debug(QStringLiteral("a"), QStringLiteral("API"));
        AppLogger::info(QStringLiteral("b"), QStringLiteral("API"));
        AppLogger::success(QStringLiteral("c"), QStringLiteral("API"));
        AppLogger::warning(QStringLiteral("d"), QStringLiteral("API"));
        AppLogger::error(QStringLiteral("e"), QStringLiteral("f"), QStringLiteral("API"));
        // Sent after the five logger calls, this line must be the only one in the plain list,
        // which also shows that the logger does not write there.
        PlainConsole::print(QStringLiteral("🚀 [REQUEST] GET https://example.invalid/api/v1/user"));

        QVERIFY(events.isEmpty());
        QCOMPARE(plain, QStringList{QStringLiteral("🚀 [REQUEST] GET https://example.invalid/api/v1/user")});
        // Replaces the lambda, which refers to a list that ends with this function.
        PlainConsole::setOutput(nullptr);
    }

    void noLevelIsEnabled_data()
    {
        QTest::addColumn<int>("level");
        QTest::newRow("debug") << int(LogLevel::Debug);
        QTest::newRow("info") << int(LogLevel::Info);
        QTest::newRow("warning") << int(LogLevel::Warning);
        QTest::newRow("error") << int(LogLevel::Error);
    }

    void noLevelIsEnabled()
    {
        // Callers skip building lines that nothing prints (one per request, for example).
        QFETCH(int, level);
        // The level travels through the data table as an int and is turned back into the enum
        // here.
        QVERIFY(!AppLogger::isEnabled(LogLevel(level)));
    }
};

QTEST_GUILESS_MAIN(TestLoggerRelease)
#include "tst_logger_release.moc"
