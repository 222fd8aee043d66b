/*
 * Runs a captcha box against a sandbox server and checks what it shows, logs and hands to its
 * callback. One sandbox serves the whole run and is reset before each test, while open() builds a
 * fresh window and widget whose first fetch starts without a click. A test that needs a special
 * answer therefore registers it before open(), then waits on _ids or the accessible name, because
 * answers arrive through the event loop. Further fetches are triggered by mouse clicks. The
 * decoding of the image text is also tested directly, with no widget.
 */
#include "screens/auth/captcha_widget.h"
#include "support/log_capture.h"
#include "support/sandbox_fixture.h"
#include "support/ui.h"
#include "utils/app_config.h"
#include "widgets/common/message_strip.h"

#include <QBuffer>
#include <QImage>
#include <QSignalSpy>
#include <QTest>

namespace {

QByteArray pngBytes()
{
    QImage image(20, 10, QImage::Format_RGB32);
    image.fill(Qt::red);
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return png;
}

// Both arguments are spliced in unescaped, so the caller writes them as JSON: an id of "\"abc\""
// becomes a string, 12345 a number, and an empty one leaves the key out altogether. A backslash
// followed by n in data likewise reaches the parser as an escaped line break.
std::string captchaAnswer(const std::string &data, const std::string &id)
{
    return R"({"code":200,"msg":"操作成功","data":")" + data + "\"" + (id.empty() ? "" : ",\"id\":" + id) + "}";
}

} // namespace

class TestCaptchaWidget : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void imageBytes_data();
    void imageBytes();
    void showsImageAndHandsOverId_data();
    void showsImageAndHandsOverId();
    void undecodableImageShowsErrorIconAndStaysClickable();
    void failedFirstFetchOffersNoClick();
    void answerWithoutIdKeepsPreviousImageAndId();

private:
    // The window owns the returned widget, so the pointer holds until cleanup() or the next open()
    // replaces _window.
    CaptchaWidget *open();

    std::unique_ptr<SandboxFixture> _sandbox;
    std::unique_ptr<QWidget> _window;
    // Ids in the order the callback delivered them; the size doubles as the number of deliveries,
    // so a repeated id still counts.
    QStringList _ids;
};

void TestCaptchaWidget::initTestCase()
{
    _sandbox = std::make_unique<SandboxFixture>();
}

void TestCaptchaWidget::init()
{
    _sandbox->reset();
    _ids.clear();
}

void TestCaptchaWidget::cleanup()
{
    // Qt Test runs this even when a check has returned early from the test, so no widget lives on
    // to add its id to the next test's list.
    _window.reset();
}

CaptchaWidget *TestCaptchaWidget::open()
{
    _window = std::make_unique<QWidget>();
    _window->resize(400, 300);
    auto *captcha = new CaptchaWidget([this](QString id) { _ids << id; }, _window.get());
    captcha->move(20, 20);
    _window->show();
    return captcha;
}

void TestCaptchaWidget::imageBytes_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QByteArray>("bytes");
    const QByteArray png = pngBytes();
    const QString base64 = QString::fromLatin1(png.toBase64());
    QString wrapped = base64;
    // Works from the end to the front, so an insertion doesn't shift the positions still to come.
    // With 100 characters the breaks go in at 90, 80 and so on down to 10, with "\r\n" at the
    // multiples of 20 and " \n" at the others.
    for (int i = int(wrapped.size()) - 10; i > 0; i -= 10)
        wrapped.insert(i, i % 20 == 0 ? QStringLiteral("\r\n") : QStringLiteral(" \n"));
    QTest::newRow("data URI") << QStringLiteral("data:image/png;base64,") + base64 << png;
    QTest::newRow("bare Base64") << base64 << png;
    QTest::newRow("line breaks inside") << QStringLiteral("data:image/png;base64,") + wrapped << png;
    QTest::newRow("not Base64") << QStringLiteral("data:image/png;base64,@@@@!!") << QByteArray();
}

void TestCaptchaWidget::imageBytes()
{
    QFETCH(QString, text);
    QFETCH(QByteArray, bytes);
    LogCapture log;
    QCOMPARE(CaptchaWidget::_getImageBytes(text), bytes);
    // The empty expected result marks the row that must fail: it has to log one decoding error,
    // while the good rows must log none.
    QCOMPARE(log.startingWith(QStringLiteral("[CAPTCHA] Base64解码失败: ")).size(), bytes.isEmpty() ? 1 : 0);
}

void TestCaptchaWidget::showsImageAndHandsOverId_data()
{
    QTest::addColumn<QString>("data");
    QTest::addColumn<QString>("id");
    QTest::addColumn<QString>("expectedId");
    const QString base64 = QString::fromLatin1(pngBytes().toBase64());
    // The id column holds raw JSON, hence the inner quotes for a text id; expectedId is the plain
    // string the callback gets in either case.
    QTest::newRow("data URI, text id") << QStringLiteral("data:image/png;base64,") + base64 << QStringLiteral("\"abc\"")
                                       << QStringLiteral("abc");
    QTest::newRow("bare Base64, numeric id") << base64 << QStringLiteral("12345") << QStringLiteral("12345");
    // The doubled backslash keeps the escape as two characters in the JSON body; parsing turns it
    // into a real line break after the 40th character.
    QTest::newRow("escaped line breaks") << base64.left(40) + QStringLiteral("\\n") + base64.mid(40)
                                         << QStringLiteral("\"x\"") << QStringLiteral("x");
}

void TestCaptchaWidget::showsImageAndHandsOverId()
{
    QFETCH(QString, data);
    QFETCH(QString, id);
    QFETCH(QString, expectedId);
    _sandbox->answer("GET", "/api/v1/captcha", 200, captchaAnswer(data.toStdString(), id.toStdString()));
    LogCapture log;
    CaptchaWidget *captcha = open();
    QTRY_COMPARE(_ids, QStringList{expectedId});
    QCOMPARE(captcha->accessibleName(), QStringLiteral("刷新验证码"));
    QCOMPARE(captcha->toolTip(), QStringLiteral("刷新验证码"));
    QVERIFY(captcha->isEnabled());
    QVERIFY(!captcha->showsDecodeError());
    QVERIFY(log.contains(QStringLiteral("[CAPTCHA] ✅ 验证码加载成功, ID: ") + expectedId));
    QVERIFY(log.contains(QStringLiteral("[CAPTCHA] 验证码加载完成")));
}

void TestCaptchaWidget::undecodableImageShowsErrorIconAndStaysClickable()
{
    // Valid Base64, but not a picture.
    _sandbox->answer("GET", "/api/v1/captcha", 200, captchaAnswer("bm90IGFuIGltYWdl", "\"bad\""));
    LogCapture log;
    CaptchaWidget *captcha = open();
    // The id is handed over even though its picture can't be decoded, so waiting for it also tells
    // that the answer was handled.
    QTRY_COMPARE(_ids, QStringList{QStringLiteral("bad")});
    QVERIFY(captcha->showsDecodeError());
    QCOMPARE(log.startingWith(QStringLiteral("[CAPTCHA] 验证码图片解码失败: ")).size(), 1);
    Ui::grabIfAsked(captcha, QStringLiteral("captcha_error"));

    // With the bad answer dropped, the click fetches the sandbox's standard one, whose picture
    // decodes and clears the error state.
    _sandbox->server().clearOverrides();
    QTest::mouseClick(captcha, Qt::LeftButton);
    QTRY_COMPARE(_ids.size(), 2);
    QVERIFY(!captcha->showsDecodeError());
    // One request from opening the widget and one from the click.
    QCOMPARE(_sandbox->server().requestsTo("GET", "/api/v1/captcha").size(), size_t(2));
    Ui::grabIfAsked(captcha, QStringLiteral("captcha_image"));
}

void TestCaptchaWidget::failedFirstFetchOffersNoClick()
{
    // The sandbox isn't reached at this address, so the first load fails as a network error, not
    // as a bad answer.
    AppConfig::setApiBaseUrl(QStringLiteral("http://127.0.0.1:1"));
    CaptchaWidget *captcha = open();
    // From its first frame the box shows the spinner, never the failure of a load not yet made.
    QCOMPARE(captcha->accessibleName(), QStringLiteral("验证码加载中"));
    QTRY_COMPARE(captcha->accessibleName(), QStringLiteral("加载失败"));
    MessageStrip *strip = MessageStrip::current(_window.get());
    QVERIFY(strip);
    QVERIFY2(strip->text().startsWith(QStringLiteral("获取验证码失败: 网络连接失败: ")), qPrintable(strip->text()));
    QVERIFY(!captcha->isEnabled());
    Ui::grabIfAsked(captcha, QStringLiteral("captcha_failed"));

    // The working address is restored before the click, so that a fetch started by mistake would
    // reach the sandbox and show up in requests().
    AppConfig::setApiBaseUrl(_sandbox->baseUrl());
    // A disabled button swallows the click, so clicked isn't even emitted.
    QSignalSpy clicked(captcha, &QAbstractButton::clicked);
    QTest::mouseClick(captcha, Qt::LeftButton);
    // A fetch would start within the click, with the spinner; there is none.
    QCOMPARE(clicked.count(), 0);
    QVERIFY(!captcha->isLoading());
    QVERIFY(_sandbox->server().requests().empty());
    QVERIFY(_ids.isEmpty());
}

void TestCaptchaWidget::answerWithoutIdKeepsPreviousImageAndId()
{
    CaptchaWidget *captcha = open();
    QTRY_COMPARE(_ids.size(), 1);
    // Remembered from the standard answer, to show below that the incomplete answer doesn't
    // replace it.
    const std::optional<QString> firstId = captcha->captchaId();

    _sandbox->answer("GET", "/api/v1/captcha", 200, captchaAnswer("aGVsbG8=", ""));
    LogCapture log;
    QTest::mouseClick(captcha, Qt::LeftButton);
    QTRY_VERIFY(MessageStrip::current(_window.get()));
    QCOMPARE(MessageStrip::current(_window.get())->text(), QStringLiteral("验证码数据格式错误"));
    // The message may appear before loading has ended, so the end of loading is awaited separately
    // before the kept state is compared.
    QTRY_VERIFY(!captcha->isLoading());
    QCOMPARE(captcha->captchaId(), firstId);
    // Still the first delivery: the callback isn't called again, neither with an empty id nor with
    // the old one.
    QCOMPARE(_ids.size(), 1);
    QVERIFY(!captcha->showsDecodeError());
    QCOMPARE(captcha->accessibleName(), QStringLiteral("刷新验证码"));
    QVERIFY(log.contains(QStringLiteral("[CAPTCHA] 验证码数据格式错误: imageData: aGVsbG8=, captchaId: null")));
}

QTEST_MAIN(TestCaptchaWidget)
#include "tst_captcha_widget.moc"
