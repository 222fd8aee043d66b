#include "services/waiting_numbers_record.h"
#include "support/log_capture.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <limits>

#ifndef Q_OS_WIN
#include <csignal>
#include <sys/resource.h>
#endif

namespace {

constexpr std::int64_t kUser = 42;
const QString kLogPrefix = QStringLiteral("[WAITING_NUMBERS] ");

std::vector<WaitingNumber> threeNumbers()
{
    return {
        {QStringLiteral("13800000001"), QStringLiteral("P1001"), QStringLiteral("微信"), QStringLiteral("广东"),
         QStringLiteral("移动"), 1'700'000'000'000},
        {QStringLiteral("17000000002"), QStringLiteral("P1002"), QStringLiteral("抖音 极速版"), QStringLiteral("浙江"),
         QStringLiteral("联通"), 1'700'000'030'500},
        {QStringLiteral("19900000003"), QStringLiteral("P0007"), QStringLiteral("淘宝/天猫「测试」"),
         QStringLiteral("未知"), QStringLiteral(""), 1'699'999'999'001},
    };
}

QByteArray contentOf(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void write(const QString &path, const QByteArray &content)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QCOMPARE(file.write(content), content.size());
}

// The records put aside beside path.
QStringList asideFiles(const QString &path)
{
    const QFileInfo info(path);
    return info.dir().entryList({info.fileName() + QStringLiteral(".unreadable-*")}, QDir::Files);
}

// A record of one number in the shape the record writes, with text in place of its members.
QByteArray recordOf(const QByteArray &userId, const QByteArray &numbers)
{
    return QByteArray(R"({"userId":)") + userId + R"(,"numbers":)" + numbers + "}";
}

const char *const kGoodNumber = R"({"number":"138","projectCode":"P1","projectName":"微信","origin":"广东",)"
                                R"("operator":"移动","rentedAt":1700000000000})";

} // namespace

// The on-disk list of each account's numbers still waiting for their SMS, as the next start of the
// client reads it after a crash.
class TestWaitingNumbersRecord : public QObject
{
    Q_OBJECT

private slots:
    void init();

    void roundTripKeepsOrderAndReplacesTheList();
    void recordIsTheOwnersAlone();
    void emptySaveRemovesTheRecord();
    void anotherAccountSeesNothing();
    void unreadableRecordIsPutAside_data();
    void unreadableRecordIsPutAside();
    void recordsPutAsideTwiceKeepBoth();
    void remainingSeconds_data();
    void remainingSeconds();
    void saveWhereNothingCanBeWrittenFails();
    void failedRewriteKeepsTheOldRecord();

private:
    std::unique_ptr<QTemporaryDir> _directory;
    std::unique_ptr<WaitingNumbersRecord> _record;
};

void TestWaitingNumbersRecord::init()
{
    _directory = std::make_unique<QTemporaryDir>();
    QVERIFY(_directory->isValid());
    // A folder still to be made, as the application data folder is at a first start.
    _record = std::make_unique<WaitingNumbersRecord>(_directory->filePath(QStringLiteral("data")));
}

void TestWaitingNumbersRecord::roundTripKeepsOrderAndReplacesTheList()
{
    const std::vector<WaitingNumber> numbers = threeNumbers();
    QVERIFY(_record->save(kUser, numbers));
    QCOMPARE(QFileInfo(_record->pathFor(kUser)).fileName(), QStringLiteral("waiting-numbers-42.json"));
    QVERIFY(_record->load(kUser) == numbers);
    // Another instance, as at the next start.
    QVERIFY(WaitingNumbersRecord(_record->directory()).load(kUser) == numbers);

    // A number whose SMS came is dropped from the list: the record holds the rest only.
    const std::vector<WaitingNumber> rest = {numbers[2], numbers[0]};
    QVERIFY(_record->save(kUser, rest));
    QVERIFY(_record->load(kUser) == rest);
    QCOMPARE(QDir(_record->directory()).entryList(QDir::Files), QStringList{QStringLiteral("waiting-numbers-42.json")});
}

void TestWaitingNumbersRecord::recordIsTheOwnersAlone()
{
    const QString path = _record->pathFor(kUser);
    QVERIFY(_record->save(kUser, threeNumbers()));
    // Nothing but the numbers: no secret of the session goes into it.
    const QByteArray content = contentOf(path);
    QVERIFY(!content.isEmpty());
    QVERIFY(!content.contains("token"));
    QVERIFY(!content.contains("password"));
#ifdef Q_OS_WIN
    QSKIP("the profile's folder keeps the record to its owner on Windows");
#else
    const auto othersMayRead = [&] {
        return (QFile::permissions(path) & (QFileDevice::ReadGroup | QFileDevice::WriteGroup | QFileDevice::ReadOther |
                                            QFileDevice::WriteOther)) != 0;
    };
    QVERIFY(!othersMayRead());
    // A record left readable by others (by hand, or by an older client) is closed on the next save.
    QVERIFY(QFile::setPermissions(path, QFile::permissions(path) | QFileDevice::ReadGroup | QFileDevice::ReadOther));
    QVERIFY(othersMayRead());
    QVERIFY(_record->save(kUser, {threeNumbers()[1]}));
    QVERIFY(!othersMayRead());
#endif
}

void TestWaitingNumbersRecord::emptySaveRemovesTheRecord()
{
    QVERIFY(_record->save(kUser, threeNumbers()));
    QVERIFY(QFile::exists(_record->pathFor(kUser)));
    LogCapture log;
    QVERIFY(_record->save(kUser, {}));
    QVERIFY(!QFile::exists(_record->pathFor(kUser)));
    QVERIFY(_record->load(kUser).empty());
    // Nothing to remove is no failure either.
    QVERIFY(_record->save(kUser, {}));
    QCOMPARE(log.startingWith(kLogPrefix + QStringLiteral("无法")), QStringList());
}

void TestWaitingNumbersRecord::anotherAccountSeesNothing()
{
    QVERIFY(_record->save(kUser, threeNumbers()));
    LogCapture log;
    QVERIFY(_record->load(kUser + 1).empty());
    QVERIFY(_record->load(-kUser).empty());
    QCOMPARE(log.lines(), QStringList());
    // The other account's record is left alone, and the two records live side by side.
    QVERIFY(_record->save(kUser + 1, {threeNumbers()[1]}));
    QVERIFY(_record->load(kUser) == threeNumbers());
    QVERIFY(_record->load(kUser + 1) == std::vector<WaitingNumber>{threeNumbers()[1]});
    QVERIFY(asideFiles(_record->pathFor(kUser)).isEmpty());
}

void TestWaitingNumbersRecord::unreadableRecordIsPutAside_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QString>("reason");

    const QString notJson = QStringLiteral("不是有效的JSON");
    const QString badShape = QStringLiteral("格式错误");
    QTest::newRow("empty file") << QByteArray() << notJson;
    QTest::newRow("not JSON") << QByteArray("waiting: 13800000001\n") << notJson;
    QTest::newRow("cut off mid-write") << recordOf("42", "[" + QByteArray(kGoodNumber) + "]").left(60) << notJson;
    QTest::newRow("an array at the top") << (QByteArray("[") + kGoodNumber + "]") << badShape;
    QTest::newRow("userId as text") << recordOf(R"("42")", "[]") << badShape;
    QTest::newRow("userId as a decimal") << recordOf("42.0", "[]") << badShape;
    QTest::newRow("userId missing") << (QByteArray(R"({"numbers":[)") + kGoodNumber + "]}") << badShape;
    QTest::newRow("numbers missing") << QByteArray(R"({"userId":42})") << badShape;
    QTest::newRow("numbers an object") << recordOf("42", kGoodNumber) << badShape;
    QTest::newRow("a number that is text") << recordOf("42", R"(["13800000001"])") << badShape;
    QByteArray noName = QByteArray(kGoodNumber).replace(R"("projectName":"微信",)", "");
    QTest::newRow("a number without its project name") << recordOf("42", "[" + noName + "]") << badShape;
    QByteArray numericNumber = QByteArray(kGoodNumber).replace(R"("number":"138")", R"("number":138)");
    QTest::newRow("the number as an integer") << recordOf("42", "[" + numericNumber + "]") << badShape;
    QByteArray textTime = QByteArray(kGoodNumber).replace("1700000000000", R"("1700000000000")");
    QTest::newRow("the rental time as text") << recordOf("42", "[" + textTime + "]") << badShape;
    // A good number before a bad one: none of the list comes back, not the first half.
    QTest::newRow("the second number broken")
        << recordOf("42", "[" + QByteArray(kGoodNumber) + R"(,{"number":1}])") << badShape;
    QTest::newRow("another account's id inside")
        << recordOf("43", "[" + QByteArray(kGoodNumber) + "]") << QStringLiteral("属于其他账户 43");
    QTest::newRow("far too large") << QByteArray(2 * 1024 * 1024, ' ') << QStringLiteral("文件过大");
}

void TestWaitingNumbersRecord::unreadableRecordIsPutAside()
{
    QFETCH(QByteArray, content);
    QFETCH(QString, reason);

    const QString path = _record->pathFor(kUser);
    QVERIFY(QDir().mkpath(_record->directory()));
    write(path, content);

    LogCapture log;
    QVERIFY(_record->load(kUser).empty());
    QVERIFY(!QFile::exists(path));
    const QStringList aside = asideFiles(path);
    QCOMPARE(aside.size(), 1);
    // Kept as it was, for whoever looks into it.
    QCOMPARE(contentOf(QFileInfo(path).dir().filePath(aside.first())), content);
    const QStringList lines = log.startingWith(kLogPrefix + QStringLiteral("待收码号码记录无法读取，已移至 "));
    QCOMPARE(lines.size(), 1);
    QVERIFY2(lines.first().contains(aside.first()), qPrintable(lines.first()));
    QVERIFY2(lines.first().contains(reason), qPrintable(lines.first()));

    // Read once: the next start finds nothing, and a new list is saved and read as usual.
    log.clear();
    QVERIFY(_record->load(kUser).empty());
    QCOMPARE(log.lines(), QStringList());
    QVERIFY(_record->save(kUser, threeNumbers()));
    QVERIFY(_record->load(kUser) == threeNumbers());
}

void TestWaitingNumbersRecord::recordsPutAsideTwiceKeepBoth()
{
    const QString path = _record->pathFor(kUser);
    QVERIFY(QDir().mkpath(_record->directory()));
    write(path, "first");
    QVERIFY(_record->load(kUser).empty());
    write(path, "second");
    QVERIFY(_record->load(kUser).empty());
    QByteArrayList contents;
    for (const QString &name : asideFiles(path))
        contents << contentOf(QFileInfo(path).dir().filePath(name));
    std::sort(contents.begin(), contents.end());
    QCOMPARE(contents, (QByteArrayList{"first", "second"}));
}

void TestWaitingNumbersRecord::remainingSeconds_data()
{
    QTest::addColumn<qint64>("rentedAtMs");
    QTest::addColumn<qint64>("nowMs");
    QTest::addColumn<qint64>("remaining");

    constexpr qint64 rented = 1'700'000'000'000;
    constexpr qint64 max = std::numeric_limits<qint64>::max();
    constexpr qint64 min = std::numeric_limits<qint64>::min();
    QTest::newRow("just rented") << rented << rented << qint64(600);
    QTest::newRow("0.9 s in") << rented << rented + 900 << qint64(600);
    QTest::newRow("1 s in") << rented << rented + 1000 << qint64(599);
    QTest::newRow("599.9 s in") << rented << rented + 599'900 << qint64(1);
    QTest::newRow("600 s in") << rented << rented + 600'000 << qint64(0);
    QTest::newRow("a day over") << rented << rented + 86'400'000 << qint64(0);
    QTest::newRow("clock moved back by an hour") << rented << rented - 3'600'000 << qint64(600);
    QTest::newRow("clock moved back by 1 ms") << rented << rented - 1 << qint64(600);
    // Times read from a damaged or edited record: no overflow on the way.
    QTest::newRow("rented at the earliest time") << min << max << qint64(0);
    QTest::newRow("rented at the latest time") << max << min << qint64(600);
    QTest::newRow("rented before the epoch") << qint64(-5'000) << qint64(0) << qint64(595);
}

void TestWaitingNumbersRecord::remainingSeconds()
{
    QFETCH(qint64, rentedAtMs);
    QFETCH(qint64, nowMs);
    QFETCH(qint64, remaining);
    QCOMPARE(qint64(WaitingNumbersRecord::remainingSeconds(rentedAtMs, nowMs)), remaining);
}

void TestWaitingNumbersRecord::saveWhereNothingCanBeWrittenFails()
{
    // A folder below a file cannot be made, whoever the user is.
    const QString blocker = _directory->filePath(QStringLiteral("a-file"));
    write(blocker, "x");
    WaitingNumbersRecord record(QDir(blocker).filePath(QStringLiteral("data")));
    LogCapture log;
    QVERIFY(!record.save(kUser, threeNumbers()));
    const QStringList lines = log.startingWith(kLogPrefix + QStringLiteral("无法保存待收码号码记录 "));
    QCOMPARE(lines.size(), 1);
    QVERIFY2(lines.first().contains(QStringLiteral("waiting-numbers-42.json")), qPrintable(lines.first()));
    QVERIFY(record.load(kUser).empty());
}

void TestWaitingNumbersRecord::failedRewriteKeepsTheOldRecord()
{
#ifdef Q_OS_WIN
    QSKIP("needs a limit on the size of files written (POSIX)");
#else
    const std::vector<WaitingNumber> old = {threeNumbers()[0]};
    QVERIFY(_record->save(kUser, old));
    std::vector<WaitingNumber> longer;
    for (int index = 0; index < 50; ++index)
        longer.push_back(threeNumbers()[index % 3]);

    // No file of this process may grow past 100 bytes while the longer list is written (which
    // refuses even root, unlike permissions): a record rewritten in place would be cut off, or
    // emptied, half way.
    struct rlimit before = {};
    QCOMPARE(::getrlimit(RLIMIT_FSIZE, &before), 0);
    const auto previousHandler = std::signal(SIGXFSZ, SIG_IGN);
    struct rlimit limited = before;
    limited.rlim_cur = 100;
    QCOMPARE(::setrlimit(RLIMIT_FSIZE, &limited), 0);
    bool saved = true;
    {
        LogCapture log;
        saved = _record->save(kUser, longer);
        ::setrlimit(RLIMIT_FSIZE, &before);
        std::signal(SIGXFSZ, previousHandler);

        QCOMPARE(log.startingWith(kLogPrefix + QStringLiteral("无法保存待收码号码记录 ")).size(), 1);
    }
    QVERIFY(!saved);
    QVERIFY(_record->load(kUser) == old);
    // Nothing half-written is left beside it.
    QCOMPARE(QDir(_record->directory()).entryList(QDir::Files), QStringList{QStringLiteral("waiting-numbers-42.json")});
#endif
}

QTEST_GUILESS_MAIN(TestWaitingNumbersRecord)
#include "tst_waiting_numbers_record.moc"
