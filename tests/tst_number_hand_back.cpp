#include "models/phone_session_model.h"
#include "services/number_sessions.h"
#include "services/waiting_numbers_record.h"
#include "support/log_capture.h"
#include "support/reception_page.h"
#include "support/sandbox_fixture.h"
#include "support/ui.h"
#include "utils/clock.h"
#include "utils/user_manager.h"

#include <QAccessible>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <qcoro/qcorotask.h>

#include <memory>

using namespace std::chrono_literals;

// Every rented number is handed back once: a failed release with the SMS is tried again, one
// operation of a number at a time, an SMS without a code counts as received, and the numbers still
// waiting survive the client's end.
class TestNumberHandBack : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void aFailedReleaseWithTheCodeIsTriedAgainUntilItGoesThrough();
    void aRefusedReleaseWithTheCodeIsNotTriedAgain();
    void aReleaseOutTakesNoSecondOperation();
    void aBatchLeavesOutANumberWhoseReleaseIsOut();
    void anSmsWithoutACodeIsReceivedAndHandedBackOnce();
    void aRefusedBatchIsSentAgainWithoutTheNumbersHandedBack();
    void waitingNumbersComeBackAfterTheClientEnded();
    void anotherAccountSeesNoneOfThem();
    void anUnreadableRecordIsPutAside();

private:
    std::vector<sandbox::RecordedRequest> requests(const char *path) const
    {
        return _sandbox->server().requestsTo("POST", path);
    }
    // The numbers a request named.
    static QStringList numbersOf(const sandbox::RecordedRequest &request)
    {
        QStringList numbers;
        const auto body = request.json();
        for (const auto &number : body.at("numbers"))
            numbers << QString::fromStdString(number.get<std::string>());
        return numbers;
    }
    // The card's countdown or status text ("08:20", "已收到").
    static QString timeText(PhoneSessionCard *card);

    std::unique_ptr<SandboxFixture> _sandbox;
    std::unique_ptr<ManualClock> _clock;
    std::unique_ptr<NumberSessions> _numbers;
    QTemporaryDir _records;
};

namespace {

const char *kRelease = "/api/v1/phone/release";
const char *kBlacklist = "/api/v1/phone/black";
const char *kCode = "/api/v1/phone/code";

std::string envelope(const std::string &data)
{
    return R"({"code":200,"msg":"操作成功","data":)" + data + "}";
}

std::string refusal(const std::string &msg)
{
    return R"({"code":500,"msg":")" + msg + R"("})";
}

// A code query's answer with one SMS.
std::string codeAnswer(const std::string &code, const std::string &content)
{
    return envelope(R"([{"content":")" + content + R"(","code":")" + code + R"(","id":77}])");
}

} // namespace

QString TestNumberHandBack::timeText(PhoneSessionCard *card)
{
    const QStringList texts = Ui::visibleTexts(card);
    for (const QString &text : texts)
        if (text == QStringLiteral("已收到") || text == QStringLiteral("已过期") ||
            (text.size() == 5 && text.at(2) == QLatin1Char(':')))
            return text;
    return QString();
}

void TestNumberHandBack::initTestCase()
{
    _sandbox = std::make_unique<SandboxFixture>();
}

void TestNumberHandBack::init()
{
    _sandbox->reset();
    const QString token = _sandbox->signIn();
    QVERIFY(!token.isEmpty());
    UserManager::currentToken = token;
    _sandbox->server().clearRequests();
    _clock = std::make_unique<ManualClock>();
    Clock::setInstance(_clock.get());
    QDir(_records.path()).removeRecursively();
    QDir().mkpath(_records.path());
    _numbers = std::make_unique<NumberSessions>();
    _numbers->setRecordDirectory(_records.path());
}

void TestNumberHandBack::cleanup()
{
    _numbers.reset();
    Clock::setInstance(nullptr);
    _clock.reset();
}

void TestNumberHandBack::aFailedReleaseWithTheCodeIsTriedAgainUntilItGoesThrough()
{
    ReceptionPage page(_numbers.get());
    QVERIFY(page.rent(0));
    PhoneSessionCard *card = page.cards()[0];
    // The server fails twice (HTTP 500, then no answer it can read), then answers.
    _sandbox->script("POST", kRelease, 1, {.status = 500, .body = refusal("服务器错误")});
    _sandbox->script("POST", kRelease, 2, {.status = 502, .body = "Bad Gateway", .contentType = "text/plain"});
    _sandbox->script("POST", kCode, 1, {.body = codeAnswer("246810", "您的验证码是246810")});
    _clock->advance(1s);
    QTRY_VERIFY(Ui::visibleTexts(card).contains(QStringLiteral("246810")));
    QTRY_COMPARE(requests(kRelease).size(), 1u);
    QTRY_VERIFY(Ui::visibleTexts(card).contains(QStringLiteral("释放失败，正在重试")));

    // 1 s after the first failure, 2 s after the second.
    _clock->advance(999ms);
    QCoreApplication::processEvents();
    QCOMPARE(requests(kRelease).size(), 1u);
    _clock->advance(1ms);
    QTRY_COMPARE(requests(kRelease).size(), 2u);
    QTRY_VERIFY(!card->session()->isOperationOut());
    QVERIFY(Ui::visibleTexts(card).contains(QStringLiteral("释放失败，正在重试")));
    _clock->advance(2s);
    QTRY_COMPARE(requests(kRelease).size(), 3u);
    QTRY_VERIFY(!Ui::visibleTexts(card).contains(QStringLiteral("释放失败，正在重试")));
    QVERIFY(card->session()->isHandedBack());
    for (const auto &request : requests(kRelease))
        QCOMPARE(numbersOf(request), QStringList{page.number(card)});

    // Done: nothing more goes out, and the card keeps its code.
    _clock->advance(60s);
    QCoreApplication::processEvents();
    QCOMPARE(requests(kRelease).size(), 3u);
    QCOMPARE(timeText(card), QStringLiteral("已收到"));
}

void TestNumberHandBack::aRefusedReleaseWithTheCodeIsNotTriedAgain()
{
    LogCapture log;
    ReceptionPage page(_numbers.get());
    QVERIFY(page.rent(0));
    PhoneSessionCard *card = page.cards()[0];
    _sandbox->script("POST", kRelease, 1, {.body = refusal("号码已释放")});
    _sandbox->script("POST", kCode, 1, {.body = codeAnswer("246810", "您的验证码是246810")});
    _clock->advance(1s);
    QTRY_COMPARE(requests(kRelease).size(), 1u);
    QTRY_VERIFY(log.contains(QStringLiteral("[AutoRelease] 自动释放手机号失败: 号码已释放")));
    _clock->advance(60s);
    QCoreApplication::processEvents();
    QCOMPARE(requests(kRelease).size(), 1u);
    QVERIFY(!Ui::visibleTexts(card).contains(QStringLiteral("释放失败，正在重试")));
}

void TestNumberHandBack::aReleaseOutTakesNoSecondOperation()
{
    ReceptionPage page(_numbers.get());
    QVERIFY(page.rent(0));
    PhoneSessionCard *card = page.cards()[0];
    const QString number = page.number(card);
    _clock->advance(10s);
    auto *release = Ui::find<QAbstractButton>(card, QStringLiteral("释放"));
    auto *blacklist = Ui::find<QAbstractButton>(card, QStringLiteral("拉黑"));
    QTRY_VERIFY(release->isEnabled());
    _sandbox->script("POST", kRelease, 1, {.body = envelope("null"), .delay = 1500ms});
    QTest::mouseClick(release, Qt::LeftButton);
    QVERIFY(page.answerDialog(QStringLiteral("确定释放")));
    QTRY_COMPARE(requests(kRelease).size(), 1u);

    // Both actions are closed while it is out, and say why.
    QTRY_VERIFY(!release->isEnabled() && !blacklist->isEnabled());
    QCOMPARE(blacklist->accessibleDescription(), QStringLiteral("正在处理，请稍候"));
    QVERIFY(!Ui::act(blacklist, QAccessibleActionInterface::pressAction()) || !page.dialog());
    // Its polling pauses meanwhile.
    const auto queries = requests(kCode).size();
    _clock->advance(1s);
    QCoreApplication::processEvents();
    QCOMPARE(requests(kCode).size(), queries);
    // A second operation asked for the same number (a confirmation that stayed open) sends nothing.
    const NumberSessions::Outcome second = QCoro::waitFor(_numbers->blacklist(card->session()));
    QCOMPARE(second.kind, NumberSessions::Outcome::Kind::Failed);
    QCOMPARE(requests(kBlacklist).size(), 0u);

    QTRY_COMPARE(page.strip(), QStringLiteral("已释放手机号 ") + number);
    QCOMPARE(requests(kRelease).size(), 1u);
    QTRY_COMPARE(page.cards().size(), 0);
}

void TestNumberHandBack::aBatchLeavesOutANumberWhoseReleaseIsOut()
{
    ReceptionPage page(_numbers.get());
    QVERIFY(page.rent(0));
    QVERIFY(page.rent(0));
    PhoneSessionCard *newest = page.cards()[0];
    const QString older = page.number(page.cards()[1]);
    _clock->advance(10s);
    _sandbox->script("POST", kRelease, 1, {.body = envelope("null"), .delay = 1500ms});
    QTest::mouseClick(Ui::find<QAbstractButton>(newest, QStringLiteral("释放")), Qt::LeftButton);
    QVERIFY(page.answerDialog(QStringLiteral("确定释放")));
    QTRY_COMPARE(requests(kRelease).size(), 1u);

    QTest::mouseClick(Ui::find<QAbstractButton>(page.screen, QStringLiteral("批量释放")), Qt::LeftButton);
    QTRY_VERIFY(page.dialog());
    QVERIFY(page.answerDialog(QStringLiteral("确定释放")));
    // The batch names only the other number, and counts only it.
    QTRY_COMPARE(page.strip(), QStringLiteral("批量释放完成: 成功1个"));
    QCOMPARE(requests(kRelease).size(), 2u);
    QCOMPARE(numbersOf(requests(kRelease)[1]), QStringList{older});
    QTRY_COMPARE(page.cards().size(), 0);
    QCOMPARE(requests(kRelease).size(), 2u);
}

void TestNumberHandBack::anSmsWithoutACodeIsReceivedAndHandedBackOnce()
{
    ReceptionPage page(_numbers.get());
    QVERIFY(page.rent(0));
    PhoneSessionCard *card = page.cards()[0];
    _clock->advance(10s);
    QTRY_VERIFY(page.idle());
    const auto queries = requests(kCode).size();
    _sandbox->script("POST", kCode, 1, {.body = codeAnswer("", "您的账号正在登录")});
    _clock->advance(1s);
    QTRY_VERIFY(Ui::visibleTexts(card).contains(QStringLiteral("您的账号正在登录")));
    QTRY_COMPARE(requests(kRelease).size(), 1u);
    QTRY_VERIFY(card->session()->isHandedBack());
    // Received: the countdown has ended and there is nothing to release by hand.
    QCOMPARE(timeText(card), QStringLiteral("已收到"));
    QVERIFY(!Ui::find<QAbstractButton>(card, QStringLiteral("释放"))->isEnabled());
    QVERIFY(!Ui::find<QAbstractButton>(card, QStringLiteral("拉黑"))->isEnabled());
    // Also once its 600 seconds are over: received, not expired, and released once.
    _clock->advance(600s);
    card->refresh();
    QCOMPARE(timeText(card), QStringLiteral("已收到"));
    QCoreApplication::processEvents();
    QCOMPARE(requests(kRelease).size(), 1u);
    QCOMPARE(requests(kCode).size(), queries + 1);
}

void TestNumberHandBack::aRefusedBatchIsSentAgainWithoutTheNumbersHandedBack()
{
    ReceptionPage page(_numbers.get());
    QVERIFY(page.rent(0));
    QVERIFY(page.rent(0));
    const QString withCode = page.number(page.cards()[1]);
    const QString waiting = page.number(page.cards()[0]);
    _sandbox->script("POST", kCode, 1, {.body = codeAnswer("246810", "您的验证码是246810")});
    _clock->advance(1s);
    QTRY_COMPARE(requests(kRelease).size(), 1u);
    QTRY_VERIFY(page.idle());

    // The platform refuses a request that names a number it no longer holds.
    _sandbox->script("POST", kRelease, 1, {.body = refusal("号码 " + withCode.toStdString() + " 不存在")});
    QTest::mouseClick(Ui::find<QAbstractButton>(page.screen, QStringLiteral("批量释放")), Qt::LeftButton);
    QVERIFY(page.answerDialog(QStringLiteral("确定释放")));
    QTRY_COMPARE(page.strip(), QStringLiteral("批量释放完成: 成功1个"));
    const auto sent = requests(kRelease);
    QCOMPARE(sent.size(), 3u);
    QCOMPARE(numbersOf(sent[1]).size(), 2);
    QCOMPARE(numbersOf(sent[2]), QStringList{waiting});
}

void TestNumberHandBack::waitingNumbersComeBackAfterTheClientEnded()
{
    const std::int64_t account = 10001;
    QStringList rented;
    {
        // A client that rented two numbers and ended without closing (killed): nothing released.
        _numbers->setAccount(account);
        ReceptionPage page(_numbers.get());
        QVERIFY(page.rent(0));
        QVERIFY(page.rent(1));
        rented << page.number(page.cards()[0]) << page.number(page.cards()[1]);
        QTRY_VERIFY(page.idle());
        _numbers.reset();
    }
    QCOMPARE(requests(kRelease).size(), 0u);
    // 100 s later the same account signs in again.
    auto stored = WaitingNumbersRecord(_records.path()).load(account);
    QCOMPARE(stored.size(), 2u);
    for (WaitingNumber &number : stored)
        number.rentedAtMs -= 100'000;
    QVERIFY(WaitingNumbersRecord(_records.path()).save(account, stored));

    _numbers = std::make_unique<NumberSessions>();
    _numbers->setRecordDirectory(_records.path());
    ReceptionPage page(_numbers.get());
    _numbers->setAccount(account);
    QTRY_COMPARE(page.cards().size(), 2);
    QStringList shown;
    for (PhoneSessionCard *card : page.cards()) {
        shown << page.number(card);
        // The remaining time, give or take the second the test took.
        QVERIFY2(QStringList({QStringLiteral("08:20"), QStringLiteral("08:19")}).contains(timeText(card)),
                 qPrintable(timeText(card)));
    }
    QCOMPARE(shown, rented);
    // Polled again: the code comes and each number goes back once.
    _sandbox->server().clearRequests();
    _sandbox->script("POST", kCode, 1, {.body = codeAnswer("135790", "您的验证码是135790")});
    _sandbox->script("POST", kCode, 2, {.body = codeAnswer("246810", "您的验证码是246810")});
    _clock->advance(1s);
    QTRY_VERIFY(page.shows(QStringLiteral("135790")) && page.shows(QStringLiteral("246810")));
    QTRY_COMPARE(requests(kRelease).size(), 2u);
    QStringList released;
    for (const auto &request : requests(kRelease))
        released << numbersOf(request);
    released.sort();
    rented.sort();
    QCOMPARE(released, rented);
    // Nothing waits any more: the record is empty.
    QTRY_VERIFY(WaitingNumbersRecord(_records.path()).load(account).empty());
}

void TestNumberHandBack::anotherAccountSeesNoneOfThem()
{
    const std::int64_t now = QDateTime::currentMSecsSinceEpoch();
    QVERIFY(
        WaitingNumbersRecord(_records.path())
            .save(10001, {WaitingNumber{QStringLiteral("13800000001"), QStringLiteral("P1001"), QStringLiteral("星聊"),
                                        QStringLiteral("44"), QStringLiteral("1"), now - 10'000},
                          WaitingNumber{QStringLiteral("13800000002"), QStringLiteral("P1001"), QStringLiteral("星聊"),
                                        QStringLiteral("44"), QStringLiteral("1"), now - 700'000}}));
    ReceptionPage page(_numbers.get());
    _numbers->setAccount(10002);
    QCoreApplication::processEvents();
    QCOMPARE(page.cards().size(), 0);

    // The account itself gets the one whose time has not run out.
    auto own = std::make_unique<NumberSessions>();
    own->setRecordDirectory(_records.path());
    own->setAccount(10001);
    QCOMPARE(own->sessions().size(), 1u);
    QCOMPARE(own->sessions()[0]->phoneInfo.number, QStringLiteral("13800000001"));
    QCOMPARE(own->sessions()[0]->remainingSeconds(), 590);
}

void TestNumberHandBack::anUnreadableRecordIsPutAside()
{
    LogCapture log;
    const QString path = WaitingNumbersRecord(_records.path()).pathFor(10001);
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("{\"userId\":10001,\"numbers\":[{\"number\":");
    file.close();
    ReceptionPage page(_numbers.get());
    _numbers->setAccount(10001);
    QCOMPARE(page.cards().size(), 0);
    QVERIFY(!QFile::exists(path));
    QCOMPARE(QDir(_records.path()).entryList(QDir::Files).size(), 1);
    // The client goes on: a number rented now is recorded afresh.
    QVERIFY(page.rent(0));
    QCOMPARE(WaitingNumbersRecord(_records.path()).load(10001).size(), 1u);
}

QTEST_MAIN(TestNumberHandBack)
#include "tst_number_hand_back.moc"
