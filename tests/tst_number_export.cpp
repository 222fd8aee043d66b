/*
 * Checks how rented numbers become a CSV file, from the text of one field up to a click on the
 * page's export button. The file cases build rows with NumberRecordsCsv and read whole documents
 * back with a strict parser of their own, so the writer is not checked by its own code. The page
 * cases rent numbers on a ReceptionPage with the sandbox answering, replace the save dialog
 * through FilePicker's backend, and look at the message strip and the disk. Two further cases open
 * the real dialog. init and cleanup renew the sandbox state, token, clock and sessions around each
 * case, and cleanup takes them down in an order that matters.
 */
#include "models/json.h"
#include "models/phone_session_model.h"
#include "platform/file_picker.h"
#include "services/number_records_csv.h"
#include "services/number_sessions.h"
#include "support/reception_page.h"
#include "support/sandbox_fixture.h"
#include "support/ui.h"
#include "utils/clock.h"
#include "utils/user_manager.h"
#include "widgets/common/message_strip.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QLineEdit>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>

#include <qcoro/qcorotask.h>

#include <memory>
#include <optional>

using namespace std::chrono_literals;

// "导出" on the reception page: the numbers shown written as a CSV file that a spreadsheet reads
// back field for field and never runs as a formula.
class TestNumberExport : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    // The file
    void hostileTextsReadBackAsTheyWere_data();
    void hostileTextsReadBackAsTheyWere();
    void aRowReadsAsTheCard_data();
    void aRowReadsAsTheCard();
    void theSaveDialogOffersTheNameAndCsvFiles_data();
    void theSaveDialogOffersTheNameAndCsvFiles();
    void theSaveDialogOpensInDocumentsOrElseHome_data();
    void theSaveDialogOpensInDocumentsOrElseHome();

    // The page
    void exportIsThereOnlyWithNumbers();
    void theChosenFileGetsTheCardsInTheirOrder();
    void aFailedWriteSaysSoAndLeavesNoFile_data();
    void aFailedWriteSaysSoAndLeavesNoFile();
    void cancellingWritesNothing();

private:
    // Answers the save dialog with path (none: cancelled), noting what it was asked.
    void answerSaveDialog(std::optional<QString> path);
    // Finds the button by its visible text, so the cases also depend on the label.
    static QAbstractButton *exportButton(const ReceptionPage &page)
    {
        return Ui::find<QAbstractButton>(page.screen, QStringLiteral("导出"));
    }

    // Made once in initTestCase and reset before each case, unlike the clock and the sessions,
    // which are made anew.
    std::unique_ptr<SandboxFixture> _sandbox;
    // Installed as the global Clock, so it may be destroyed only after the instance has been
    // reset.
    std::unique_ptr<ManualClock> _clock;
    std::unique_ptr<NumberSessions> _numbers;
    // What the replaced dialog was asked, in call order; a size of 1 shows that it was opened
    // exactly once.
    QStringList _suggestedNames;
    QList<FilePicker::TypeGroup> _types;
};

namespace {

const char *kSearch = "/api/v1/phone/search";
const char *kCode = "/api/v1/phone/code";

// Puts data into the answer as it stands, without quoting, so it must already be JSON text: "[]"
// gives an envelope whose data is an empty array.
std::string envelope(const std::string &data)
{
    return R"({"code":200,"msg":"操作成功","data":)" + data + "}";
}

// The records of a CSV text as RFC 4180 reads them: fields separated by commas, every record ended
// by CR LF, a quoted field holding anything with its quotes doubled. Nothing for any other text: a
// bare CR or LF outside quotes, a quote inside an unquoted field, text after a closing quote, an
// unclosed quote or a last record without its CR LF. Spreadsheet programs may also split fields at
// semicolons and tabs (LibreOffice's import offers all three checked): other separators read so.
std::optional<QList<QStringList>> parseCsv(const QString &text, const QString &separators = QStringLiteral(","))
{
    // Each turn of the loop reads one field and then what ends it. The text a,"b""c" followed by
    // CR LF gives one record with the fields a and b"c. An empty text gives no records, which is
    // not an error.
    QList<QStringList> records;
    QStringList record;
    qsizetype at = 0;
    const qsizetype end = text.size();
    while (at < end) {
        QString field;
        if (text[at] == QLatin1Char('"')) {
            // Inside quotes separators and line breaks are plain content. The first quote that is
            // not doubled closes the field and is stepped over.
            for (++at;; ++at) {
                if (at >= end)
                    return std::nullopt;
                if (text[at] != QLatin1Char('"')) {
                    field += text[at];
                } else if (at + 1 < end && text[at + 1] == QLatin1Char('"')) {
                    // Two quotes stand for one: add a single quote here and skip the second, while
                    // the loop's own step skips the first.
                    field += QLatin1Char('"');
                    ++at;
                } else {
                    ++at;
                    break;
                }
            }
        } else {
            for (; at < end && !separators.contains(text[at]) && text[at] != QLatin1Char('\r') &&
                   text[at] != QLatin1Char('\n');
                 ++at) {
                if (text[at] == QLatin1Char('"'))
                    return std::nullopt;
                field += text[at];
            }
        }
        // Empty fields are added too, so a,,b has three fields and a separator right before CR LF
        // leaves an empty last one.
        record << field;
        if (text.mid(at, 2) == QStringLiteral("\r\n")) {
            records << record;
            record.clear();
            // CR LF is taken as a pair; a CR or LF alone matches neither branch that goes on and
            // makes the text invalid.
            at += 2;
        } else if (at < end - 1 && separators.contains(text[at])) {
            // A separator counts only when something follows it. In "a," the comma is the last
            // character, so the text is refused for want of CR LF instead of losing its empty
            // second field.
            ++at;
        } else {
            return std::nullopt;
        }
    }
    if (!record.isEmpty())
        return std::nullopt;
    return records;
}

// The records of a file written by the export: it must begin with the byte-order mark.
std::optional<QList<QStringList>> readExport(const QByteArray &data, const QString &separators = QStringLiteral(","))
{
    if (!data.startsWith("\xEF\xBB\xBF"))
        return std::nullopt;
    // Decoding replaces invalid bytes with U+FFFD, so encoding the result again gives different
    // bytes and exposes them.
    const QByteArray rest = data.mid(3);
    // One mark, not two, and nothing that is not UTF-8.
    if (rest.startsWith("\xEF\xBB\xBF") || QString::fromUtf8(rest).toUtf8() != rest)
        return std::nullopt;
    return parseCsv(QString::fromUtf8(rest), separators);
}

// The order fixes the indices used by the cases: 0 project, 1 number, 2 place and operator, 3 time
// of renting, 4 state, 5 SMS text, 6 code.
const QStringList kHeader{QStringLiteral("项目"),     QStringLiteral("号码"), QStringLiteral("归属地/运营商"),
                          QStringLiteral("租用时间"), QStringLiteral("状态"), QStringLiteral("短信内容"),
                          QStringLiteral("验证码")};

// A file that cannot be opened gives empty bytes, which readExport then refuses because the
// byte-order mark is absent.
QByteArray contents(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

void TestNumberExport::initTestCase()
{
    _sandbox = std::make_unique<SandboxFixture>();
}

// Runs before each test function and before each of its data rows, so rows share no numbers or
// recorded questions.
void TestNumberExport::init()
{
    _sandbox->reset();
    const QString token = _sandbox->signIn();
    QVERIFY(!token.isEmpty());
    // The token and the clock are put in place before the sessions object is made, so that it
    // finds both from its start.
    UserManager::currentToken = token;
    _clock = std::make_unique<ManualClock>();
    Clock::setInstance(_clock.get());
    _numbers = std::make_unique<NumberSessions>();
    _suggestedNames.clear();
    _types.clear();
}

void TestNumberExport::cleanup()
{
    // The installed backend refers to this object and one case's path. Clearing it also matters to
    // the cases that expect the real dialog.
    FilePicker::setSaveBackend({});
    // Work the case left queued runs now, while the sessions, token and clock it may use still
    // exist.
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
    _numbers.reset();
    UserManager::currentToken.reset();
    // The sessions are gone by here; the global pointer is reset before the clock it points to is
    // destroyed.
    Clock::setInstance(nullptr);
    _clock.reset();
}

void TestNumberExport::answerSaveDialog(std::optional<QString> path)
{
    // The coroutine has nothing to wait for, so the answer is ready as soon as the page asks.
    FilePicker::setSaveBackend(
        [this, path](QWidget *, QString suggestedName, FilePicker::TypeGroup types) -> QCoro::Task<FilePicker::Result> {
            _suggestedNames << suggestedName;
            _types << types;
            // Cancelling is an empty list without an error, which keeps it apart from a dialog
            // that failed.
            co_return FilePicker::Result{path ? QStringList{*path} : QStringList{}, std::nullopt};
        });
}

void TestNumberExport::hostileTextsReadBackAsTheyWere_data()
{
    QTest::addColumn<QString>("text");
    // What a spreadsheet must show: the text, with an apostrophe before one it would run.
    QTest::addColumn<QString>("shown");

    // Two kinds of row: same expects the text back unchanged, guarded expects one apostrophe in
    // front, so "-2+3" comes back as "'-2+3".
    const auto same = [](const char *name, const QString &text) { QTest::newRow(name) << text << text; };
    const auto guarded = [](const char *name, const QString &text) {
        QTest::newRow(name) << text << QLatin1Char('\'') + text;
    };
    same("chinese", QStringLiteral("【星聊】您的验证码是 246810，5分钟内有效。"));
    same("empty", QString());
    same("commas", QStringLiteral("a,b,,c,"));
    // Semicolons and tabs matter for the second reading, which splits at them too; unquoted, this
    // text would fall apart into five fields.
    same("semicolons", QStringLiteral("a;b;;c;"));
    same("a tab inside", QStringLiteral("a\tb\t"));
    same("quotes", QStringLiteral("他说\"你好\"，\"\"空\"\""));
    same("a quote alone", QStringLiteral("\""));
    same("LF", QStringLiteral("第一行\n第二行"));
    same("CR", QStringLiteral("第一行\r第二行"));
    same("CRLF", QStringLiteral("第一行\r\n第二行\r\n"));
    // The text looks like CSV itself. To survive, its quotes must be doubled inside an outer pair,
    // or it would end the record early.
    same("a quoted CSV line inside", QStringLiteral("\"x\",\"y\"\r\n\"z\""));
    same("right-to-left override", QStringLiteral("\u202Egnp.exe 验证码 1234"));
    same("right-to-left mark inside", QStringLiteral("code\u202E4321"));
    // Formula signs count at the very start only, so neither this text nor the next one, which
    // begins with a blank, gets an apostrophe.
    same("formula signs not first", QStringLiteral("1+1=2 -3 @home"));
    same("a blank before =", QStringLiteral(" =1+1"));
    guarded("leading =", QStringLiteral("=HYPERLINK(\"http://evil.example\",\"点我\")"));
    guarded("leading +", QStringLiteral("+1+cmd|' /C calc'!A0"));
    guarded("leading -", QStringLiteral("-2+3"));
    guarded("leading @", QStringLiteral("@SUM(1+1)*cmd|' /C calc'!A0"));
    // A tab or CR in front is guarded as well, although the formula sign comes second.
    guarded("leading tab", QStringLiteral("\t=1+1"));
    guarded("leading CR", QStringLiteral("\r=1+1"));
    // Guarding and quoting together: the apostrophe belongs inside the quotes, directly before the
    // equals sign, and the inner quotes are still doubled.
    guarded("leading = with a comma, quotes and a line break", QStringLiteral("=\"a\",\"b\"\r\n=1"));
}

void TestNumberExport::hostileTextsReadBackAsTheyWere()
{
    QFETCH(QString, text);
    QFETCH(QString, shown);
    // The text as the SMS, its code, and the project's name.
    auto session = std::make_shared<PhoneSession>(
        PhoneInfo{QStringLiteral("13800000001"), QStringLiteral("44"), QStringLiteral("1")}, QStringLiteral("P1001"),
        text);
    // One text goes into three columns, so the first, a middle and the last field of a record are
    // tested alike.
    session->content = text;
    session->code = text;
    // The session is listed twice to show that a difficult last field does not spill into the
    // following record. The place comes from the callback, not from the codes in PhoneInfo.
    const QByteArray data = NumberRecordsCsv::document(
        {session, session}, [](const PhoneSession &) { return QStringLiteral("广东 / 中国移动"); });

    // As RFC 4180 reads it, and as a spreadsheet that also splits at semicolons and tabs.
    for (const QString &separators : {QStringLiteral(","), QStringLiteral(",;\t")}) {
        const auto records = readExport(data, separators);
        QVERIFY2(records, data.toHex(' ').constData());
        // The header and two records. A text that broke out of its field would change this count
        // or the field count below.
        QCOMPARE(records->size(), 3);
        QCOMPARE(records->at(0), kHeader);
        for (int index : {1, 2}) {
            const QStringList &record = records->at(index);
            // Checked before the fields are read: a mismatch returns from the test, so the indices
            // below stay in range.
            QCOMPARE(record.size(), kHeader.size());
            QCOMPARE(record[0], shown);
            QCOMPARE(record[1], QStringLiteral("13800000001"));
            QCOMPARE(record[2], QStringLiteral("广东 / 中国移动"));
            QCOMPARE(record[5], shown);
            QCOMPARE(record[6], shown);
        }
    }
}

void TestNumberExport::aRowReadsAsTheCard_data()
{
    QTest::addColumn<QString>("content");
    QTest::addColumn<QString>("code");
    QTest::addColumn<PhoneSession::HandBack>("handBack");
    QTest::addColumn<int>("secondsLater");
    QTest::addColumn<QString>("state");

    const auto waiting = PhoneSession::HandBack::Waiting;
    // With the row at 600 seconds this marks the limit: at 599 a number is still waiting, at 600
    // it has run out.
    QTest::newRow("waiting") << QString() << QString() << waiting << 599 << "等待中";
    QTest::newRow("its release on the way")
        << QString() << QString() << PhoneSession::HandBack::OperationOut << 30 << "等待中";
    // A received SMS decides the state first: it outweighs the hand-back here and the 700 seconds
    // two rows further on. An SMS without a code counts as well.
    QTest::newRow("a code") << "验证码 246810"
                            << "246810" << PhoneSession::HandBack::HandedBack << 30 << "已收到";
    QTest::newRow("an SMS without a code") << "您已成功注册" << QString() << waiting << 30 << "已收到";
    QTest::newRow("a code, its time run out since") << "验证码 1"
                                                    << "1" << waiting << 700 << "已收到";
    QTest::newRow("released without an SMS")
        << QString() << QString() << PhoneSession::HandBack::HandedBack << 30 << "已释放";
    QTest::newRow("time run out") << QString() << QString() << waiting << 600 << "已过期";
}

void TestNumberExport::aRowReadsAsTheCard()
{
    QFETCH(QString, content);
    QFETCH(QString, code);
    QFETCH(PhoneSession::HandBack, handBack);
    QFETCH(int, secondsLater);
    QFETCH(QString, state);
    PhoneSession session(PhoneInfo{QStringLiteral("13800000001"), QStringLiteral("44"), QStringLiteral("1")},
                         QStringLiteral("P1001"), QStringLiteral("星聊"));
    // This date is long past, yet rows with little time gone by expect the waiting state. The age
    // must therefore follow the clock advanced below, while this stamp fills the time column.
    session.rentedAtMs = QDateTime(QDate(2024, 5, 1), QTime(15, 30, 8)).toMSecsSinceEpoch(); // local time
    // An empty column leaves the field as it was constructed, which stands for no SMS, instead of
    // assigning an empty text.
    if (!content.isEmpty())
        session.content = content;
    if (!code.isEmpty())
        session.code = code;
    session.handBack = handBack;
    _clock->advance(std::chrono::seconds(secondsLater));

    QCOMPARE(NumberRecordsCsv::row(session, QStringLiteral("广东 / 中国移动")),
             (QStringList{QStringLiteral("星聊"), QStringLiteral("13800000001"), QStringLiteral("广东 / 中国移动"),
                          QStringLiteral("2024-05-01 15:30:08"), state, content, code}));
}

void TestNumberExport::theSaveDialogOffersTheNameAndCsvFiles_data()
{
    QTest::addColumn<QString>("action"); // save, cancel or close (the parent goes away)
    QTest::newRow("save under a name without its extension") << QStringLiteral("save");
    QTest::newRow("cancel") << QStringLiteral("cancel");
    QTest::newRow("parent closed while open") << QStringLiteral("close");
}

void TestNumberExport::theSaveDialogOffersTheNameAndCsvFiles()
{
    QFETCH(QString, action);
    QTemporaryDir folder;
    auto parent = std::make_unique<QWidget>();
    parent->show();
    const QString suggested = QStringLiteral("号码记录-20240501-1530.csv");

    // The system's dialog, opened without a nested event loop.
    auto task = FilePicker::saveFile(parent.get(), suggested, {QStringLiteral("CSV 文件"), {QStringLiteral("csv")}});
    // The dialog is there as soon as the call returns: the coroutine runs that far before it first
    // suspends.
    auto *dialog = parent->findChild<QFileDialog *>();
    QVERIFY(dialog);
    QVERIFY(dialog->isVisible());
    // Still pending while the dialog is open, so the caller is not blocked in the meantime.
    QVERIFY(!task.isReady());
    QCOMPARE(dialog->acceptMode(), QFileDialog::AcceptSave);
    QCOMPARE(dialog->nameFilters(), QStringList{QStringLiteral("CSV 文件 (*.csv)")});
    QCOMPARE(dialog->defaultSuffix(), QStringLiteral("csv"));
    // fileNameEdit is the object name inside Qt's own dialog widget, so the case relies on that
    // dialog and not on a native one.
    auto *name = dialog->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"));
    QVERIFY(name);
    QCOMPARE(name->text(), suggested);

    if (action == QLatin1String("save")) {
        dialog->setDirectory(folder.path());
        // Typed without an extension; the default suffix has to turn it into 记录.csv.
        name->setText(QStringLiteral("记录"));
        // accept is protected in QFileDialog, so it is invoked by name through the meta-object.
        QVERIFY(QMetaObject::invokeMethod(dialog, "accept")); // as the save button does
    } else if (action == QLatin1String("cancel")) {
        dialog->reject();
    } else {
        // Destroying the parent takes its child dialog along; the waiting task must still complete
        // and not hang.
        parent.reset();
    }
    const FilePicker::Result result = QCoro::waitFor(std::move(task));
    QCOMPARE(result.files, action == QLatin1String("save") ? QStringList{folder.filePath(QStringLiteral("记录.csv"))}
                                                           : QStringList{});
    // Cancel and close both give no files. The error tells them apart: it is set when the dialog
    // vanished, not when the user declined.
    QCOMPARE(bool(result.error), action == QLatin1String("close"));
    if (parent)
        QTRY_VERIFY(!parent->findChild<QFileDialog *>());
}

void TestNumberExport::theSaveDialogOpensInDocumentsOrElseHome_data()
{
    QTest::addColumn<bool>("documentsExists");
    QTest::newRow("documents folder") << true;
    QTest::newRow("no documents folder") << false; // not the working directory
}

void TestNumberExport::theSaveDialogOpensInDocumentsOrElseHome()
{
#ifdef Q_OS_WIN
    QSKIP("The documents folder is the shell's own on Windows; HOME does not move it");
#else
    QFETCH(bool, documentsExists);
    QTemporaryDir home;
    const QByteArray oldHome = qgetenv("HOME");
    const QByteArray oldConfig = qgetenv("XDG_CONFIG_HOME");
    qputenv("HOME", QFile::encodeName(home.path()));
    // The user's configuration may name another documents folder, so it is moved into the empty
    // home as well; what remains is the default, Documents under HOME.
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(home.filePath(QStringLiteral(".config"))));
    const auto restore = qScopeGuard([&] {
        qputenv("HOME", oldHome);
        qputenv("XDG_CONFIG_HOME", oldConfig);
    });
    if (documentsExists)
        QVERIFY(QDir(home.path()).mkdir(QStringLiteral("Documents")));
    const QString expected = documentsExists ? home.filePath(QStringLiteral("Documents")) : home.path();

    auto parent = std::make_unique<QWidget>();
    parent->show();
    auto task = FilePicker::saveFile(parent.get(), QStringLiteral("号码记录.csv"),
                                     {QStringLiteral("CSV 文件"), {QStringLiteral("csv")}});
    auto *dialog = parent->findChild<QFileDialog *>();
    QVERIFY(dialog);
    // Both sides are resolved to canonical paths because the temporary folder may be reached
    // through a symbolic link.
    QCOMPARE(QFileInfo(dialog->directory().absolutePath()).canonicalFilePath(), QFileInfo(expected).canonicalFilePath());
    // Closing the dialog lets the task finish before the parent and the temporary home go away.
    dialog->reject();
    QVERIFY(QCoro::waitFor(std::move(task)).files.isEmpty());
#endif
}

void TestNumberExport::exportIsThereOnlyWithNumbers()
{
    {
        // The inner scope destroys this page while the sessions in _numbers live on, which sets up
        // the second page below.
        ReceptionPage page(_numbers.get());
        QAbstractButton *button = exportButton(page);
        QVERIFY(button);
        QAccessibleInterface *accessible = QAccessible::queryAccessibleInterface(button);
        QVERIFY(accessible);
        QCOMPARE(accessible->text(QAccessible::Name), QStringLiteral("导出"));
        QVERIFY(!button->isEnabled());

        QVERIFY(page.rent(0));
        QVERIFY(button->isEnabled());
        // Read through the interface fetched before renting, so assistive tools see the change
        // too.
        QVERIFY(accessible->state().disabled == false);
    }
    // A page opened over numbers rented before offers it at once.
    ReceptionPage again(_numbers.get());
    QVERIFY(exportButton(again)->isEnabled());

    // The last number gone: nothing to export.
    auto released = _numbers->release(_numbers->sessions().front());
    // The release is answered through the event loop, so the card disappears some time after the
    // call.
    QTRY_VERIFY(again.cards().isEmpty());
    QVERIFY(!exportButton(again)->isEnabled());
}

void TestNumberExport::theChosenFileGetsTheCardsInTheirOrder()
{
    // Two numbers, of province 44 (广东 in the sandbox's dictionary) and of an operator no
    // dictionary names; the older one has got an SMS that a spreadsheet would run.
    _sandbox->script("GET", kSearch, 1,
                     {.body = envelope(R"([{"number":"13800000001","origin":"44","operator":"9"}])")});
    _sandbox->script("GET", kSearch, 2,
                     {.body = envelope(R"([{"number":"13800000002","origin":"44","operator":"9"}])")});
    // One text with a leading formula sign, quotes, commas and a line break, so guarding and
    // quoting are both needed on the way through the page.
    const QString sms = QStringLiteral("=HYPERLINK(\"http://evil.example\",\"点我\")\r\n验证码,246810");
    Json record = Json::object();
    record["content"] = sms.toStdString();
    record["code"] = "246810";
    record["id"] = 77;
    Json answer = Json::array();
    answer.push_back(record);
    _sandbox->answer("POST", kCode, 200, envelope(answer.dump()));
    ReceptionPage page(_numbers.get());
    QVERIFY(page.rent(0));
    // The step lets the sessions ask for the code again; the SMS arrives while this is still the
    // only number.
    _clock->advance(1s);
    QTRY_VERIFY(_numbers->sessions().front()->hasReceivedCode());
    // From here on the code request finds nothing, so the second number stays without an SMS. This
    // must be set before it is rented.
    _sandbox->answer("POST", kCode, 200, envelope("[]"));
    QVERIFY(page.rent(1));
    QTRY_VERIFY(page.idle());
    // Wait until the card shows the province by name. The operator has no dictionary entry and
    // appears as its bare code, 9.
    QTRY_VERIFY(Ui::visibleTexts(page.cards()[0]).contains(QStringLiteral("广东 / 9")));
    // The newest number comes first: cards[0] is 13800000002, and the export has to keep that
    // order.
    const QList<PhoneSessionCard *> cards = page.cards();
    QCOMPARE(cards.size(), 2);

    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("记录.csv"));
    answerSaveDialog(path);
    // Taken on both sides of the export because the minute may change in between; the suggested
    // name may match either. A time of 15:30 on 1 May 2024 gives 号码记录-20240501-1530.csv.
    const QDateTime before = QDateTime::currentDateTime();
    QTest::mouseClick(exportButton(page), Qt::LeftButton);
    QTRY_COMPARE(page.strip(), QStringLiteral("已导出 2 条号码记录"));
    const QDateTime after = QDateTime::currentDateTime();
    QCOMPARE(page.stripKind(), MessageStrip::Kind::Success);

    // The dialog offered a name of this minute and CSV files.
    QCOMPARE(_suggestedNames.size(), 1);
    const auto nameAt = [](const QDateTime &time) -> QString {
        return QStringLiteral("号码记录-") + time.toString(QStringLiteral("yyyyMMdd-HHmm")) + QStringLiteral(".csv");
    };
    QVERIFY2(_suggestedNames[0] == nameAt(before) || _suggestedNames[0] == nameAt(after),
             qPrintable(_suggestedNames[0]));
    QCOMPARE(_types[0].extensions, QStringList{QStringLiteral("csv")});
    QVERIFY(_types[0].label.contains(QStringLiteral("CSV")));

    const auto records = readExport(contents(path));
    QVERIFY(records);
    QCOMPARE(records->size(), 3);
    QCOMPARE(records->at(0), kHeader);
    for (int index = 0; index < 2; ++index) {
        // Record 0 is the header, so card 0 is found in record 1.
        const QStringList &record = records->at(index + 1);
        const PhoneSession &session = *cards[index]->session();
        QCOMPARE(record[0], session.projectName);
        QCOMPARE(record[1], page.number(cards[index]));
        // The origin as the card shows it.
        QCOMPARE(record[2], QStringLiteral("广东 / 9"));
        QVERIFY(Ui::visibleTexts(cards[index]).contains(record[2]));
        const QDateTime rented = QDateTime::fromString(record[3], QStringLiteral("yyyy-MM-dd HH:mm:ss"));
        QVERIFY2(rented.isValid(), qPrintable(record[3]));
        // The numbers were rented before the first time was taken, and the column holds whole
        // seconds; two minutes of slack cover both.
        QVERIFY(rented >= before.addSecs(-120) && rented <= after);
    }
    const QStringList &newer = records->at(1);
    QCOMPARE(newer[1], QStringLiteral("13800000002"));
    QCOMPARE(newer[4], QStringLiteral("等待中"));
    // Without an SMS both columns are empty but present, so the record keeps its seven fields.
    QCOMPARE(newer[5], QString());
    QCOMPARE(newer[6], QString());
    const QStringList &older = records->at(2);
    QCOMPARE(older[1], QStringLiteral("13800000001"));
    QCOMPARE(older[4], QStringLiteral("已收到"));
    // The apostrophe is the one difference from the SMS received; its line break and commas come
    // back intact.
    QCOMPARE(older[5], QLatin1Char('\'') + sms);
    QCOMPARE(older[6], QStringLiteral("246810"));
}

void TestNumberExport::aFailedWriteSaysSoAndLeavesNoFile_data()
{
    // Paths are relative to the temporary root made below, where folder and locked exist and
    // missing does not.
    QTest::addColumn<QString>("where");
    QTest::newRow("a folder that is not there") << "missing/记录.csv";
    QTest::newRow("a folder's own path") << "folder";
    QTest::newRow("a folder that cannot be written") << "locked/记录.csv";
}

void TestNumberExport::aFailedWriteSaysSoAndLeavesNoFile()
{
    QFETCH(QString, where);
    QTemporaryDir root;
    QVERIFY(QDir(root.path()).mkdir(QStringLiteral("folder")));
    QVERIFY(QDir(root.path()).mkdir(QStringLiteral("locked")));
    const QString locked = root.filePath(QStringLiteral("locked"));
    // Without write permission no file can be created inside, while read and execute still allow
    // the folder to be listed for the checks at the end.
    QVERIFY(QFile::setPermissions(locked, QFileDevice::ReadOwner | QFileDevice::ExeOwner));
    // The permission must come back before the temporary root removes its tree. This guard is
    // declared after root and so runs before it, also on a skip or failure.
    const auto unlock = qScopeGuard([&] {
        QFile::setPermissions(locked, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    });
    if (where.startsWith(QStringLiteral("locked"))) {
        // An administrator (root) writes anywhere; Windows keeps no such bits on folders.
        QFile probe(locked + QStringLiteral("/probe"));
        // Probing tells whether the permission has effect for this user, which the bits alone do
        // not show.
        if (probe.open(QIODevice::WriteOnly)) {
            probe.close();
            probe.remove();
            QSKIP("this user can write to a folder without write permission");
        }
    }
    const QString path = root.filePath(where);

    ReceptionPage page(_numbers.get());
    QVERIFY(page.rent(0));
    answerSaveDialog(path);
    QTest::mouseClick(exportButton(page), Qt::LeftButton);
    QTRY_VERIFY(page.strip().startsWith(QStringLiteral("导出失败: ")));
    QVERIFY2(page.strip().size() > QStringLiteral("导出失败: ").size(), qPrintable(page.strip())); // with a reason
    QCOMPARE(page.stripKind(), MessageStrip::Kind::Error);

    // Nothing written, nor a half-written file left beside it.
    QVERIFY(!QFileInfo(path).isFile());
    for (const QString &folder : {QStringLiteral("folder"), QStringLiteral("locked")})
        QVERIFY(QDir(root.filePath(folder)).isEmpty());
    // Hidden entries are listed as well, to catch temporary files, and missing must not have been
    // created on the way. The listing is sorted by name, hence the order.
    QCOMPARE(QDir(root.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
             (QStringList{QStringLiteral("folder"), QStringLiteral("locked")}));
}

void TestNumberExport::cancellingWritesNothing()
{
    ReceptionPage page(_numbers.get());
    QVERIFY(page.rent(0));
    answerSaveDialog(std::nullopt);
    QTest::mouseClick(exportButton(page), Qt::LeftButton);
    // Proves that the click reached the dialog; otherwise the empty strip below would also fit a
    // click that did nothing.
    QTRY_COMPARE(_suggestedNames.size(), 1);
    // Gives a message that might follow the cancelled dialog its chance to appear before the strip
    // is read.
    QCoreApplication::processEvents();
    QCOMPARE(page.strip(), QString());
    // The button is there for the next try.
    QVERIFY(exportButton(page)->isEnabled());
}

QTEST_MAIN(TestNumberExport)
#include "tst_number_export.moc"
