#include "platform/clipboard.h"
#include "screens/home/code_auto_copy.h"
#include "support/reception_page.h"
#include "support/sandbox_fixture.h"
#include "support/ui.h"
#include "utils/clock.h"
#include "utils/storage_helper.h"
#include "utils/user_manager.h"

#include <QAccessible>
#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>
#include <QTest>

#include <memory>

using namespace std::chrono_literals;

// "到码自动复制": arriving codes on the clipboard at once, privately, while the switch is on.
class TestCodeAutoCopy : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void theSwitchIsOffUntilTurnedOnAndRemembered();
    void anArrivingCodeIsCopiedOnlyWhileTheSwitchIsOn_data();
    void anArrivingCodeIsCopiedOnlyWhileTheSwitchIsOn();
    void ofTwoCodesAtOnceTheNewestStays();

private:
    // Rents a number of each of the first count projects and waits until no query is out.
    bool rentNumbers(ReceptionPage &page, int count);

    std::unique_ptr<SandboxFixture> _sandbox;
    std::unique_ptr<TemporarySettings> _settings;
    std::unique_ptr<ManualClock> _clock;
    std::unique_ptr<NumberSessions> _numbers;
    QList<QPair<QString, Clipboard::Kind>> _copies;
};

namespace {

std::string codeAnswer(const std::string &code)
{
    return R"({"code":200,"msg":"查询成功","data":[{"content":"您的验证码是)" + code + R"(","code":")" + code +
           R"(","id":1}]})";
}

} // namespace

void TestCodeAutoCopy::initTestCase()
{
    _sandbox = std::make_unique<SandboxFixture>();
    _settings = std::make_unique<TemporarySettings>();
}

void TestCodeAutoCopy::init()
{
    _settings->clear();
    _sandbox->reset();
    const QString token = _sandbox->signIn();
    QVERIFY(!token.isEmpty());
    UserManager::currentToken = token;
    _clock = std::make_unique<ManualClock>();
    Clock::setInstance(_clock.get());
    _numbers = std::make_unique<NumberSessions>();
    _copies.clear();
    Clipboard::setBackend({.copy = [this](const QString &text, Clipboard::Kind kind) -> std::optional<QString> {
        _copies.append({text, kind});
        return std::nullopt;
    }});
}

void TestCodeAutoCopy::cleanup()
{
    Clipboard::setBackend({});
    _numbers.reset();
    Clock::setInstance(nullptr);
    _clock.reset();
}

bool TestCodeAutoCopy::rentNumbers(ReceptionPage &page, int count)
{
    for (int index = 0; index < count; ++index)
        if (!page.rent(index))
            return false;
    return QTest::qWaitFor([&] { return page.idle(); });
}

void TestCodeAutoCopy::theSwitchIsOffUntilTurnedOnAndRemembered()
{
    {
        ReceptionPage page(_numbers.get());
        auto *toggle = Ui::find<QAbstractButton>(page.screen, QStringLiteral("到码自动复制"));
        QVERIFY(toggle);
        QVERIFY(!toggle->isChecked());
        QVERIFY(!StorageHelper::codeAutoCopyEnabled());
        QVERIFY(Ui::act(toggle, QAccessibleActionInterface::toggleAction()));
        QVERIFY(StorageHelper::codeAutoCopyEnabled());
    }
    ReceptionPage again(_numbers.get());
    QVERIFY(Ui::find<QAbstractButton>(again.screen, QStringLiteral("到码自动复制"))->isChecked());
}

void TestCodeAutoCopy::anArrivingCodeIsCopiedOnlyWhileTheSwitchIsOn_data()
{
    QTest::addColumn<bool>("on");
    QTest::addColumn<bool>("pageShown");
    QTest::newRow("off") << false << true;
    QTest::newRow("on, page shown") << true << true;
    QTest::newRow("on, another page shown") << true << false;
}

void TestCodeAutoCopy::anArrivingCodeIsCopiedOnlyWhileTheSwitchIsOn()
{
    QFETCH(bool, on);
    QFETCH(bool, pageShown);
    StorageHelper::setCodeAutoCopyEnabled(on);
    // Made before any page, as the home screen makes it.
    QPointer<QWidget> reception;
    CodeAutoCopy copy(_numbers.get(), [&]() -> QWidget * { return pageShown ? reception.data() : nullptr; });
    ReceptionPage page(_numbers.get());
    reception = page.screen;
    QVERIFY(rentNumbers(page, 1));
    _sandbox->script("POST", "/api/v1/phone/code", 1, {.body = codeAnswer("246810")});
    _clock->advance(1s);
    QTRY_VERIFY(page.shows(QStringLiteral("246810")));
    if (!on) {
        QVERIFY(_copies.isEmpty());
        QVERIFY(!page.strip().contains(QStringLiteral("已复制")));
        return;
    }
    // Copied privately, at once, whichever page is in front; the strip only where it is seen.
    QCOMPARE(_copies.size(), 1);
    QCOMPARE(_copies[0].first, QStringLiteral("246810"));
    QCOMPARE(_copies[0].second, Clipboard::Kind::Private);
    QCOMPARE(page.strip(), pageShown ? QStringLiteral("验证码 246810 已复制") : QString());
    // The card's announcement says it too.
    QLabel *code = nullptr;
    for (QLabel *label : page.cards()[0]->findChildren<QLabel *>())
        if (label->text() == QStringLiteral("246810"))
            code = label;
    QVERIFY(code);
    QCOMPARE(code->accessibleDescription(), QStringLiteral("新验证码，已复制"));
}

void TestCodeAutoCopy::ofTwoCodesAtOnceTheNewestStays()
{
    StorageHelper::setCodeAutoCopyEnabled(true);
    Clipboard::setBackend({});
    QPointer<QWidget> reception;
    CodeAutoCopy copy(_numbers.get(), [&]() -> QWidget * { return reception.data(); });
    ReceptionPage page(_numbers.get());
    reception = page.screen;
    QVERIFY(rentNumbers(page, 2));
    // Both answer in the same second: the one that came last is on the clipboard.
    _sandbox->script("POST", "/api/v1/phone/code", 1, {.body = codeAnswer("111111")});
    _sandbox->script("POST", "/api/v1/phone/code", 2, {.body = codeAnswer("222222")});
    _clock->advance(1s);
    QTRY_VERIFY(page.shows(QStringLiteral("111111")) && page.shows(QStringLiteral("222222")));
    QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("222222"));
    QCOMPARE(page.strip(), QStringLiteral("验证码 222222 已复制"));
    // Through the real clipboard: marked private.
    const QMimeData *data = QGuiApplication::clipboard()->mimeData();
    QVERIFY(data);
#ifndef Q_OS_WIN
    QCOMPARE(data->data(QStringLiteral("x-kde-passwordManagerHint")), QByteArrayLiteral("secret"));
#endif
}

QTEST_MAIN(TestCodeAutoCopy)
#include "tst_code_auto_copy.moc"
