/*
 * Drives the refund dialogs and the SMS help dialog through real widgets and checks what they
 * show, log and send to a sandbox server. Around each data row, init() signs in, makes a fresh
 * folder and installs picker and launcher backends that answer from _picks and _launchError and
 * record their calls, and cleanup() takes them out again. Except for the help test, a test builds
 * a Flow, starts the dialog's coroutine with open(), acts through clicks and choose(), then reads
 * strips, texts and recorded requests. Scripted answers and _launchError have to be set before the
 * click that uses them.
 */
#include "models/phone_session_model.h"
#include "platform/file_picker.h"
#include "platform/url_launcher.h"
#include "screens/info_reception/refund_application_dialog.h"
#include "screens/info_reception/refund_result_dialog.h"
#include "screens/info_reception/sms_help_dialog.h"
#include "support/log_capture.h"
#include "support/outside_text.h"
#include "support/sandbox_fixture.h"
#include "support/ui.h"
#include "utils/app_config.h"
#include "utils/user_manager.h"
#include "widgets/common/custom_button.h"
#include "widgets/common/message_strip.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QApplication>
#include <QChildEvent>
#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QLabel>
#include <QProgressBar>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

#include <algorithm>
#include <memory>
#include <optional>

using namespace std::chrono_literals;

namespace {

const QString kNumber = QStringLiteral("13812345678");
const QString kCode = QStringLiteral("482913");
const QString kSms = QStringLiteral("【微信】您的验证码是482913，5分钟内有效，请勿泄露。");
// The text expected in detailsShowWhatTheCodeHas_data() spells this id out as 880002, so the two
// have to change together.
constexpr std::int64_t kFreshCodeId = 880002;    // a code of the demo user without refund
constexpr std::int64_t kRefundedCodeId = 880001; // a code of the demo user already refunded
constexpr std::int64_t kUnknownCodeId = 990099;  // no code of the demo user
// These two paths serve both to script an answer and to pick out recorded requests. If one
// differed from the path the dialog posts to, the script would go unused and the request count
// would stay at 0.
const char *const kUpload = "/api/v1/public/uploadFile";
const char *const kRefund = "/api/v1/balance/refund";
// Expected when a choice leaves nothing usable: alone for a folder or for files that do not exist,
// and as the last line of the strip when the files were too large.
const QString kInvalidImages = QStringLiteral("请选择有效的图片文件（JPG/PNG，每张不超过5MB）");

using StripList = QList<QPair<QString, MessageStrip::Kind>>;

// Every strip shown over a window, in order (a strip replaces the one before it on screen).
class StripLog : public QObject
{
public:
    // Filtering the window is enough for strips that are its direct children, because Qt reports a
    // child to its own parent. A strip created under some other widget would not be logged.
    explicit StripLog(QWidget *window) { window->installEventFilter(this); }
    StripList strips;
    QStringList texts() const
    {
        QStringList out;
        for (const auto &strip : strips)
            out << strip.first;
        return out;
    }

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        // ChildPolished comes when the child is fully built. At ChildAdded it may still be inside
        // its base constructor, so the cast to MessageStrip would fail and there would be no text
        // to read.
        if (event->type() == QEvent::ChildPolished)
            if (auto *strip = qobject_cast<MessageStrip *>(static_cast<QChildEvent *>(event)->child()))
                strips << qMakePair(strip->text(), strip->kind());
        // Returning false lets the window handle the event as usual; the filter just watches.
        return false;
    }
};

// A window with the refund flow of one received code opened over it.
struct Flow
{
    // Prepares the window and the session but opens no dialog, which is left to open(). Passing
    // std::nullopt leaves that part of the session empty: Flow flow(std::nullopt) has no id but
    // keeps kCode and kSms.
    explicit Flow(std::optional<std::int64_t> id = kFreshCodeId, std::optional<QString> code = kCode,
                  std::optional<QString> content = kSms)
        : strips(&window)
    {
        window.resize(1000, 720);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        session = std::make_shared<PhoneSession>(PhoneInfo{kNumber, QStringLiteral("44"), QStringLiteral("1")},
                                                 QStringLiteral("wx"), QStringLiteral("微信"));
        session->code = std::move(code);
        session->content = std::move(content);
        session->id = id;
    }
    ~Flow()
    {
        // The flow ends with its window; its last steps run from the event loop.
        const auto dialogs = window.findChildren<OverlayDialog *>();
        for (OverlayDialog *dialog : dialogs)
            dialog->reject();
        // Spins the event loop until the coroutine has run to its end, for at most 5 seconds. The
        // members are destroyed right after this, so the coroutine has to be done with the window
        // by then. A flow that was not opened has no task and skips the wait.
        if (task)
            if (!QTest::qWaitFor([this] { return task->isReady(); }, 5000))
                qWarning("the refund flow did not end with its window");
    }

    void open()
    {
        // The Task is kept so that tests can ask isReady() whether the whole flow has ended, not
        // just one of its dialogs. The check below does not wait, so the dialog has to be visible
        // by the time run() first hands back control.
        task.emplace(RefundApplicationDialog::run(&window, session));
        QVERIFY(application());
    }

    // The open dialog of type T, if any (one that has closed no longer counts).
    template <typename T> T *open() const
    {
        // A closed dialog can stay a child of the window until it is deleted, so old ones may turn
        // up beside the current one. The two conditions drop them, and nullptr means that no such
        // dialog is open.
        const auto dialogs = window.findChildren<T *>();
        for (T *dialog : dialogs)
            if (dialog->isVisible() && !dialog->isFinished())
                return dialog;
        return nullptr;
    }
    RefundApplicationDialog *application() const { return open<RefundApplicationDialog>(); }
    RefundResultDialog *result() const { return open<RefundResultDialog>(); }

    QAbstractButton *button(const QString &text) const
    {
        // Looks in the application first and in the result when no application is open, so one
        // call serves both stages of the flow. With neither open the answer is nullptr.
        QWidget *dialog = application() ? static_cast<QWidget *>(application()) : result();
        return dialog ? Ui::find<QAbstractButton>(dialog, text) : nullptr;
    }
    bool shows(const QString &text) const
    {
        QWidget *dialog = application() ? static_cast<QWidget *>(application()) : result();
        // Compares whole texts, not parts: asking for 验证码： would not match a row that reads 验证码：无.
        return dialog && Ui::visibleTexts(dialog).contains(text);
    }
    // The names of the chosen images as listed, top to bottom.
    QStringList listedImages() const
    {
        QStringList names;
        // Works from the delete buttons, whose accessible name is 删除, a space and the file name.
        // That prefix is 3 characters long, so mid(3) turns "删除 first.png" into "first.png". Call
        // it while the application is open, since the search starts from that dialog.
        const auto buttons = application()->findChildren<QToolButton *>();
        for (QToolButton *button : buttons)
            if (button->isVisibleTo(&window) && button->accessibleName().startsWith(QStringLiteral("删除 ")))
                names << button->accessibleName().mid(3);
        return names;
    }
    QString strip() const
    {
        MessageStrip *strip = MessageStrip::current(&window);
        return strip ? strip->text() : QString();
    }
    // Needs a strip on screen, so the tests call it after a check that one was shown.
    MessageStrip::Kind stripKind() const { return MessageStrip::current(&window)->kind(); }

    // The order of these members matters. The window is built first because strips installs its
    // filter on it, and it is destroyed last, after the task and the session. It is mutable
    // because the const helpers pass a plain pointer to it.
    mutable QWidget window;
    StripLog strips;
    std::shared_ptr<PhoneSession> session;
    std::optional<QCoro::Task<>> task;
};

std::string envelope(const std::string &data, const std::string &msg = "上传成功")
{
    // data is pasted in as raw JSON, so a string value would have to bring its own quotes.
    // envelope("{}") ends in "data":{} and envelope("null") in a JSON null, not in a text.
    return R"({"code":200,"msg":")" + msg + R"(","data":)" + data + "}";
}

} // namespace

// Apart from initTestCase(), init() and cleanup(), Qt Test runs each private slot as a test. A
// slot ending in _data fills the table first, and the test then runs once per row, reading it with
// QFETCH. One object serves the whole run, so whatever a test changes in the members is set back
// in init() or cleanup().
class TestRefundDialogs : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    // Help
    void helpOffersCustomerService_data();
    void helpOffersCustomerService();

    // Application: content and images
    void detailsShowWhatTheCodeHas_data();
    void detailsShowWhatTheCodeHas();
    void submitNeedsAnImage();
    void imageLimits_data();
    void imageLimits();
    void theDialogGrowsButStaysInTheWindow();
    void fileNamesShowAsTheirCharacters_data();
    void fileNamesShowAsTheirCharacters();
    void pickerProblemsAreReported_data();
    void pickerProblemsAreReported();
    void onlyCancelClosesTheApplication();

    // Application: submitting
    void aMissingCodeIdSendsNothing();
    void failuresKeepTheDialogAndItsImages_data();
    void failuresKeepTheDialogAndItsImages();
    void anUploadWithoutPathIsLeftOut();
    void aRepeatedApplicationClosesWithANotice();
    void successShowsTheVoucher_data();
    void successShowsTheVoucher();

    // Customer service
    void aLinkThatCannotOpenIsShown_data();
    void aLinkThatCannotOpenIsShown();

private:
    // Files for the picker: real PNG bytes, padded to bytes when given (decoders stop at the end
    // marker). A negative size names a file that does not exist.
    QString image(const QString &name, qint64 bytes = 0);
    // Lets the picker answer files (or error) at its next call.
    void pickNext(QStringList files, std::optional<QString> error = std::nullopt);
    // Picks files through "选择图片" and waits until the dialog has taken them in.
    void choose(Flow &flow, const QStringList &files);
    std::vector<sandbox::RecordedRequest> requests(const char *path) const
    {
        return _sandbox->server().requestsTo("POST", path);
    }

    std::unique_ptr<SandboxFixture> _sandbox;
    std::unique_ptr<QTemporaryDir> _files;
    // Answers waiting for the picker, oldest first. When the list is empty the picker answers with
    // no files and no error.
    QList<FilePicker::Result> _picks;
    QList<FilePicker::TypeGroup> _pickTypes;
    QList<bool> _pickMultiple;
    QList<QUrl> _asked;    // canLaunch
    QList<QUrl> _launched; // launch
    // While this is set, canLaunch answers false and launch returns this text. While it is empty,
    // canLaunch answers true and launch returns no error.
    std::optional<QString> _launchError;
};

void TestRefundDialogs::initTestCase()
{
    // Made once for the whole run; init() resets it so that the tests can share one server.
    _sandbox = std::make_unique<SandboxFixture>();
}

void TestRefundDialogs::init()
{
    _sandbox->reset();
    const QString token = _sandbox->signIn();
    QVERIFY(!token.isEmpty());
    UserManager::currentToken = token;
    // Clears the record after signing in, because some tests check that no request at all was sent
    // and others count them.
    _sandbox->server().clearRequests();
    _files = std::make_unique<QTemporaryDir>();
    QVERIFY(_files->isValid());

    _picks.clear();
    _pickTypes.clear();
    _pickMultiple.clear();
    FilePicker::setBackend(
        [this](QWidget *, FilePicker::TypeGroup types, bool multiple) -> QCoro::Task<FilePicker::Result> {
            // Both arguments are recorded before the answer is given, so _pickTypes.size() doubles
            // as the number of picker calls, and choose() waits on it. Nothing is awaited in here,
            // so the task is already finished when the dialog receives it.
            _pickTypes << types;
            _pickMultiple << multiple;
            co_return _picks.isEmpty() ? FilePicker::Result{} : _picks.takeFirst();
        });
    _asked.clear();
    _launched.clear();
    _launchError.reset();
    // The first function is canLaunch, the second launch. Each records the url before it answers,
    // so a test can see that launch was tried even after canLaunch had said no.
    UrlLauncher::setBackend({[this](const QUrl &url) {
                                 _asked << url;
                                 return !_launchError;
                             },
                             [this](const QUrl &url) {
                                 _launched << url;
                                 return _launchError;
                             }});
}

void TestRefundDialogs::cleanup()
{
    // Both backends capture this, so they are taken out after each test and none stays installed
    // once the test object is gone.
    FilePicker::setBackend({});
    UrlLauncher::setBackend({});
    UserManager::currentToken.reset();
    _files.reset();
}

QString TestRefundDialogs::image(const QString &name, qint64 bytes)
{
    const QString path = _files->filePath(name);
    if (bytes < 0)
        return path;
    QImage picture(24, 16, QImage::Format_RGB32);
    picture.fill(Qt::darkCyan);
    const bool jpeg = name.endsWith(QStringLiteral(".jpg")) || name.endsWith(QStringLiteral(".jpeg"));
    if (!picture.save(path, jpeg ? "JPG" : "PNG"))
        return QString();
    QFile file(path);
    // Append keeps the picture's bytes, which WriteOnly would truncate. The conditions run from
    // left to right: open the file, give up if the picture is already larger than bytes, since
    // resizing would cut it, and then grow it to exactly that size.
    if (bytes > 0 && (!file.open(QIODevice::Append) || file.size() > bytes || !file.resize(bytes)))
        return QString();
    return path;
}

void TestRefundDialogs::pickNext(QStringList files, std::optional<QString> error)
{
    _picks << FilePicker::Result{std::move(files), std::move(error)};
}

void TestRefundDialogs::choose(Flow &flow, const QStringList &files)
{
    // Earlier choices in the same test count too, so the wait is for one call more than before and
    // not for a fixed number; imageLimits() chooses twice in some rows.
    const qsizetype before = _pickTypes.size();
    pickNext(files);
    QAbstractButton *select = flow.button(QStringLiteral("选择图片"));
    QVERIFY(select && select->isEnabled());
    QTest::mouseClick(select, Qt::LeftButton);
    QTRY_COMPARE(_pickTypes.size(), before + 1);
}

// ---------------------------------------------------------------------------------------------
// Help

void TestRefundDialogs::helpOffersCustomerService_data()
{
    QTest::addColumn<QString>("action");
    QTest::addColumn<bool>("contact");
    QTest::newRow("知道了") << QStringLiteral("知道了") << false;
    QTest::newRow("联系客服") << QStringLiteral("联系客服") << true;
    // Not a button label: the test turns this row into a key press, which has to give the same
    // answer as 知道了.
    QTest::newRow("Escape") << QStringLiteral("Escape") << false;
}

void TestRefundDialogs::helpOffersCustomerService()
{
    QFETCH(QString, action);
    QFETCH(bool, contact);
    QWidget window;
    window.resize(800, 600);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    // The dialog is shown before ask() hands back its task, so it can be looked up without
    // waiting.
    QCoro::Task<bool> asked = SmsHelpDialog::ask(&window);
    auto *dialog = window.findChild<SmsHelpDialog *>();
    QVERIFY(dialog && dialog->isVisible());
    QCOMPARE(Ui::visibleTexts(dialog),
             (QStringList{QStringLiteral("收到的验证码有问题？"), QStringLiteral("如果您遇到以下问题："),
                          QStringLiteral("• 验证码延迟接收"), QStringLiteral("• 验证码格式异常"),
                          QStringLiteral("• 收到多条验证码"), QStringLiteral("• 其他接收问题"),
                          QStringLiteral("请联系客服人员协助处理。")}));
    if (action == QStringLiteral("联系客服"))
        Ui::grabIfAsked(&window, QStringLiteral("sms-help"), 300);

    if (action == QStringLiteral("Escape"))
        QTest::keyClick(dialog, Qt::Key_Escape);
    else
        QTest::mouseClick(Ui::find<QAbstractButton>(dialog, action), Qt::LeftButton);
    QTRY_VERIFY(asked.isReady());
    // isReady() has been waited for, so waitFor() hands over the answer at once. It takes the task
    // by move, so asked must not be used after this.
    QCOMPARE(QCoro::waitFor(std::move(asked)), contact);
    // Looks the dialog up again because the earlier pointer may belong to a deleted object by now.
    // Being gone and being hidden are both accepted.
    QVERIFY(!window.findChild<SmsHelpDialog *>() || !window.findChild<SmsHelpDialog *>()->isVisible());
    QVERIFY(_launched.isEmpty()); // the screen opens the link, not the help
}

// ---------------------------------------------------------------------------------------------
// Application: content and images

void TestRefundDialogs::detailsShowWhatTheCodeHas_data()
{
    QTest::addColumn<bool>("complete");
    QTest::addColumn<QStringList>("shown");
    // A prefix that none of the visible texts may have; an empty one skips the check.
    QTest::addColumn<QString>("absent");
    QTest::newRow("everything") << true
                                << QStringList{QStringLiteral("验证码：") + kCode, QStringLiteral("短信内容：") + kSms,
                                               QStringLiteral("验证码ID：880002")}
                                << QString();
    // Without a code and a message their rows stay and read 无, while the id row is left out
    // altogether.
    QTest::newRow("nothing") << false << QStringList{QStringLiteral("验证码：无"), QStringLiteral("短信内容：无")}
                             << QStringLiteral("验证码ID：");
}

void TestRefundDialogs::detailsShowWhatTheCodeHas()
{
    QFETCH(bool, complete);
    QFETCH(QStringList, shown);
    QFETCH(QString, absent);
    Flow flow(complete ? std::optional<std::int64_t>(kFreshCodeId) : std::nullopt,
              complete ? std::optional<QString>(kCode) : std::nullopt,
              complete ? std::optional<QString>(kSms) : std::nullopt);
    flow.open();
    QVERIFY(flow.shows(QStringLiteral("退款申请 - ") + kNumber));
    QCOMPARE(flow.application()->accessibleName(), QStringLiteral("退款申请 - ") + kNumber);
    for (const QString &text : shown)
        QVERIFY2(flow.shows(text), qPrintable(text));
    if (!absent.isEmpty()) {
        const QStringList texts = Ui::visibleTexts(flow.application());
        // shows() matches whole texts, so it could not rule out an id row with some number in it;
        // a search by prefix can.
        QVERIFY(std::none_of(texts.begin(), texts.end(), [&](const QString &t) { return t.startsWith(absent); }));
    }
    for (const QString &note :
         {QStringLiteral("上传图片凭证（最多3张，每张不超过5MB）："), QStringLiteral("申请说明："),
          QStringLiteral("• 请上传相关截图作为退款凭证"), QStringLiteral("• 支持JPG、PNG格式，每张不超过5MB"),
          QStringLiteral("• 最多可上传3张图片"), QStringLiteral("• 申请成功后请保存退款凭证号")})
        QVERIFY2(flow.shows(note), qPrintable(note));
    QVERIFY(!flow.shows(QStringLiteral("正在上传图片...")));
}

void TestRefundDialogs::submitNeedsAnImage()
{
    Flow flow;
    flow.open();
    // The pointer is kept through the whole test: choosing and deleting images has to switch this
    // same button on and off, not replace it.
    QAbstractButton *submit = flow.button(QStringLiteral("提交申请"));
    QVERIFY(submit && !submit->isEnabled());
    QVERIFY(flow.button(QStringLiteral("取消"))->isEnabled());

    // 1572864 bytes are 1.5 times 1048576, which the list has to show as 1.50MB.
    choose(flow, {image(QStringLiteral("first.png"), 1572864), image(QStringLiteral("second.jpg"))});
    QCOMPARE(flow.strip(), QStringLiteral("已选择 2 张图片"));
    QCOMPARE(flow.stripKind(), MessageStrip::Kind::Success);
    QVERIFY(submit->isEnabled());
    QCOMPARE(flow.listedImages(), (QStringList{QStringLiteral("first.png"), QStringLiteral("second.jpg")}));
    // selectedImages() holds full paths in the order picked, while the list shows bare file names.
    QCOMPARE(flow.application()->selectedImages(), (QStringList{_files->filePath(QStringLiteral("first.png")),
                                                                _files->filePath(QStringLiteral("second.jpg"))}));
    QVERIFY(flow.shows(QStringLiteral("1.50MB")));
    QVERIFY(Ui::find<QLabel>(flow.application(), QStringLiteral("second.jpg")));
    QCOMPARE(_pickTypes.size(), 1);
    QCOMPARE(_pickTypes[0].label, QStringLiteral("图片文件"));
    QCOMPARE(_pickTypes[0].extensions,
             (QStringList{QStringLiteral("jpg"), QStringLiteral("jpeg"), QStringLiteral("png")}));
    QVERIFY(_pickMultiple[0]);
    Ui::grabIfAsked(&flow.window, QStringLiteral("refund-two-images"), 400);

    QTest::mouseClick(Ui::find<QAbstractButton>(flow.application(), QStringLiteral("删除 first.png")), Qt::LeftButton);
    QTRY_COMPARE(flow.listedImages(), QStringList{QStringLiteral("second.jpg")});
    // One image is left, so the application can still be submitted. The next deletion empties the
    // list and the button goes off again.
    QVERIFY(submit->isEnabled());
    QTest::mouseClick(Ui::find<QAbstractButton>(flow.application(), QStringLiteral("删除 second.jpg")), Qt::LeftButton);
    QTRY_VERIFY(flow.listedImages().isEmpty());
    QVERIFY(!submit->isEnabled());
    QVERIFY(flow.application()->selectedImages().isEmpty());
    // Choosing and deleting stay local: images are uploaded on submitting, not when they are
    // picked.
    QVERIFY(requests(kUpload).empty());
}

void TestRefundDialogs::imageLimits_data()
{
    QTest::addColumn<int>("chosenBefore");
    QTest::addColumn<QList<qint64>>("picked"); // sizes of pick0.png, pick1.png, ...; negative: missing
    QTest::addColumn<QStringList>("listed");
    QTest::addColumn<QStringList>("strips");
    QTest::addColumn<bool>("selectShown");
    // The number counts the files taken by this choice, not those listed in total. In the first
    // row two are listed already, one of the three picked fits under the limit of 3, and the strip
    // says 1. With the list full, the select button is no longer offered.
    const QString one = QStringLiteral("已选择 1 张图片");
    QTest::newRow("two chosen, three picked: the first is taken")
        << 2 << QList<qint64>{1000, 1000, 1000}
        << QStringList{QStringLiteral("old0.png"), QStringLiteral("old1.png"), QStringLiteral("pick0.png")}
        << QStringList{one} << false;
    // 5 * 1024 * 1024 is 5242880, so the limit counts in units of 1024 and includes the limit
    // itself.
    QTest::newRow("exactly 5 MB is accepted")
        << 0 << QList<qint64>{5242880} << QStringList{QStringLiteral("pick0.png")} << QStringList{one} << true;
    // Every file too large is named in the one strip, above the result.
    QTest::newRow("one byte more is refused")
        << 0 << QList<qint64>{5242881} << QStringList{}
        << QStringList{QStringLiteral("pick0.png 超过5MB，已忽略\n") + kInvalidImages} << true;
    // pick0.png has 6000000 bytes and is dropped, while pick1.png is added after old0.png. Both
    // messages share one strip, joined by a line break, and the file name at its start makes the
    // test expect a notice instead of a success.
    QTest::newRow("a large one among valid ones")
        << 1 << QList<qint64>{6000000, 1000} << QStringList{QStringLiteral("old0.png"), QStringLiteral("pick1.png")}
        << QStringList{QStringLiteral("pick0.png 超过5MB，已忽略\n") + one} << true;
    QTest::newRow("two large ones and a valid one")
        << 0 << QList<qint64>{6000000, 1000, 5300000} << QStringList{QStringLiteral("pick1.png")}
        << QStringList{QStringLiteral("pick0.png 超过5MB，已忽略\npick2.png 超过5MB，已忽略\n") + one} << true;
    // A file that does not exist gets no line of its own. If another file was taken, the strip
    // reads as a plain success; if none was, as in the next row, kInvalidImages is shown.
    QTest::newRow("a missing file is skipped silently")
        << 0 << QList<qint64>{-1, 1000} << QStringList{QStringLiteral("pick1.png")} << QStringList{one} << true;
    QTest::newRow("only missing files") << 0 << QList<qint64>{-1} << QStringList{} << QStringList{kInvalidImages}
                                        << true;
}

void TestRefundDialogs::imageLimits()
{
    QFETCH(int, chosenBefore);
    QFETCH(QList<qint64>, picked);
    QFETCH(QStringList, listed);
    QFETCH(QStringList, strips);
    QFETCH(bool, selectShown);
    Flow flow;
    flow.open();
    if (chosenBefore > 0) {
        QStringList old;
        for (int i = 0; i < chosenBefore; ++i)
            old << image(QStringLiteral("old%1.png").arg(i));
        choose(flow, old);
    }
    QStringList files;
    for (int i = 0; i < picked.size(); ++i)
        files << image(QStringLiteral("pick%1.png").arg(i), picked[i]);
    // Drops the strip of the first choice, so that the comparison covers the tested choice alone.
    flow.strips.strips.clear();
    choose(flow, files);
    QCOMPARE(flow.strips.texts(), strips);
    // Green only when the whole choice was taken.
    for (const auto &strip : std::as_const(flow.strips.strips))
        QCOMPARE(strip.second, strip.first.startsWith(QStringLiteral("已选择")) ? MessageStrip::Kind::Success
                                                                                : MessageStrip::Kind::Notice);
    QCOMPARE(flow.strip(), strips.last());
    QCOMPARE(flow.listedImages(), listed);
    // button() gives nullptr when the select button is not offered, so the conversion to bool
    // tests whether it is there.
    QCOMPARE(bool(flow.button(QStringLiteral("选择图片"))), selectShown);
    QCOMPARE(flow.button(QStringLiteral("提交申请"))->isEnabled(), !listed.isEmpty());
    if (picked.contains(5242880))
        QVERIFY(flow.shows(QStringLiteral("5.00MB")));
}

void TestRefundDialogs::fileNamesShowAsTheirCharacters_data()
{
    // Names a file can have that a rich-text reading would restyle, hide or reorder.
    QTest::addColumn<QString>("name");
    QTest::newRow("markup and an image") << QStringLiteral("<b>bold<img src=x width=4000>.png");
    QTest::newRow("a comment") << QStringLiteral("看得见<!-- 藏起来 -->的.png");
    QTest::newRow("entities") << QStringLiteral("&lt;b&gt; &amp;amp; &#x41;.png");
    // Far too wide for a panel of 500 pixels, which still has to keep that width.
    QTest::newRow("a long name without spaces") << QString(200, QLatin1Char('W')) + QStringLiteral(".png");
    QTest::newRow("a right-to-left override") << QStringLiteral("\u202Egnp.exe.png");
}

void TestRefundDialogs::fileNamesShowAsTheirCharacters()
{
#ifdef Q_OS_WIN
    // Windows does not allow characters such as < and > in file names, so these files could not be
    // created there.
    QSKIP("such names cannot be files on Windows");
#endif
    QFETCH(QString, name);
    Flow flow;
    flow.open();
    choose(flow, {image(name)});
    QTRY_COMPARE(flow.listedImages(), QStringList{name});
    RefundApplicationDialog *dialog = flow.application();
    QWidget *row = Ui::find(dialog, name);
    QVERIFY(row);
    // The label may cut a long name, so the tooltip, the accessible text and the delete button
    // each have to carry it in full.
    QCOMPARE(OutsideText::readableToolTip(row), name);
    auto *label = Ui::find<QLabel>(row, name);
    QVERIFY(label);
    // The name as it is, or cut in the middle when the row is too narrow for it.
    const QString shown = OutsideText::readable(label);
    if (shown != name) {
        // 0x2026 is the ellipsis. For a label reading ab…yz, the name has to begin with ab and end
        // with yz. Requiring cut > 0 also fails a changed text without an ellipsis, where indexOf
        // gives -1, and one with nothing in front of it.
        const qsizetype cut = shown.indexOf(QChar(0x2026));
        QVERIFY2(cut > 0, qPrintable(shown));
        QVERIFY(name.startsWith(shown.left(cut)) && name.endsWith(shown.mid(cut + 1)));
    }
    // The name has to be the first line of the accessible text; later lines are not compared.
    QCOMPARE(OutsideText::accessibleText(label).section(QLatin1Char('\n'), 0, 0), name);
    QVERIFY(flow.button(QStringLiteral("删除 ") + name));
    QCOMPARE(dialog->panel()->width(), 500);
}

void TestRefundDialogs::theDialogGrowsButStaysInTheWindow()
{
    Flow flow;
    flow.open();
    RefundApplicationDialog *dialog = flow.application();
    const int before = dialog->panel()->height();
    QCOMPARE(dialog->panel()->width(), 500);
    choose(flow, {image(QStringLiteral("a.png")), image(QStringLiteral("b.png"))});
    QVERIFY(dialog->panel()->height() > before);

    // In a low window the panel keeps its margin and its buttons; the middle scrolls.
    flow.window.resize(1000, 480);
    // The dialog follows the window's size through the event loop, so this waits for it before any
    // geometry is read.
    QTRY_COMPARE(dialog->size(), flow.window.size());
    // A margin of 24 on each side leaves the panel 952 by 432 of the 1000 by 480 window.
    const QRect inside = flow.window.rect().adjusted(24, 24, -24, -24);
    QVERIFY(inside.contains(dialog->panel()->geometry()));
    for (const QString &text : {QStringLiteral("取消"), QStringLiteral("提交申请")}) {
        QAbstractButton *button = flow.button(text);
        // A button's position is relative to its own parent, so its corner is mapped into the
        // panel's coordinates first. A button pushed out of the panel by the image list would then
        // fail the check.
        const QRect shown(button->mapTo(dialog->panel(), QPoint(0, 0)), button->size());
        QVERIFY2(dialog->panel()->rect().contains(shown), qPrintable(text));
    }
    Ui::grabIfAsked(&flow.window, QStringLiteral("refund-low-window"), 300);
}

void TestRefundDialogs::pickerProblemsAreReported_data()
{
    QTest::addColumn<QString>("pickerError");
    QTest::addColumn<bool>("pickFolder");
    QTest::addColumn<QString>("logged"); // the start of the one line logged, or nothing
    QTest::addColumn<QString>("shown");
    QTest::addColumn<int>("kind");
    QTest::newRow("picker failed") << QStringLiteral("权限不足") << false
                                   << QStringLiteral("[FileSelect] 文件选择失败: 权限不足")
                                   << QStringLiteral("选择文件失败: 权限不足") << int(MessageStrip::Kind::Error);
    // The folder is named like an image, so its name does not give it away. Handling it fails,
    // which logs one error and leaves nothing usable in the choice.
    QTest::newRow("a folder") << QString() << true << QStringLiteral("[FileSelect] 处理文件失败") << kInvalidImages
                              << int(MessageStrip::Kind::Notice);
    // Picking nothing is not a problem to report: no strip and no error line are expected, and
    // kind is not looked at.
    QTest::newRow("nothing picked") << QString() << false << QString() << QString() << 0;
}

void TestRefundDialogs::pickerProblemsAreReported()
{
    QFETCH(QString, pickerError);
    QFETCH(bool, pickFolder);
    QFETCH(QString, logged);
    QFETCH(QString, shown);
    QFETCH(int, kind);
    Flow flow;
    flow.open();
    // Started after open(), so that lines logged while the dialog opens are not counted.
    LogCapture log;
    if (!pickerError.isEmpty()) {
        // choose() queues files without an error, so this row queues its own answer and clicks by
        // itself. It is the first picker call of the test, hence the wait for 1.
        _picks << FilePicker::Result{{}, pickerError};
        QTest::mouseClick(flow.button(QStringLiteral("选择图片")), Qt::LeftButton);
        QTRY_COMPARE(_pickTypes.size(), 1);
    } else {
        QStringList files;
        if (pickFolder) {
            QVERIFY(QDir(_files->path()).mkdir(QStringLiteral("folder.png")));
            files << _files->filePath(QStringLiteral("folder.png"));
        }
        choose(flow, files);
    }
    QStringList errors;
    for (const LogEvent &event : log.events())
        if (event.level == LogLevel::Error)
            errors << event.line;
    // This has to come before errors[0] is read: a failed comparison ends the test, so the list is
    // known to hold one line there.
    QCOMPARE(errors.size(), logged.isEmpty() ? 0 : 1);
    if (!logged.isEmpty())
        QVERIFY2(errors[0].startsWith(logged), qPrintable(errors[0]));
    QCOMPARE(flow.strips.texts(), shown.isEmpty() ? QStringList() : QStringList{shown});
    if (!shown.isEmpty())
        QCOMPARE(int(flow.stripKind()), kind);
    QVERIFY(flow.listedImages().isEmpty());
    QVERIFY(flow.application());
}

void TestRefundDialogs::onlyCancelClosesTheApplication()
{
    Flow flow;
    flow.open();
    RefundApplicationDialog *dialog = flow.application();
    QTest::keyClick(dialog, Qt::Key_Escape);
    QTest::mouseClick(dialog, Qt::LeftButton, {}, QPoint(5, 5)); // on the backdrop
    QVERIFY(flow.application() == dialog);
    QTest::mouseClick(flow.button(QStringLiteral("取消")), Qt::LeftButton);
    // Waits for the whole flow to end, not just for the dialog to close, so that a result dialog
    // or a strip arriving late would be noticed below.
    QTRY_VERIFY(flow.task->isReady());
    QVERIFY(!flow.application());
    QVERIFY(!flow.result());
    QVERIFY(flow.strips.strips.isEmpty());
    // Requests to every path are counted here, so cancelling must not tell the server anything at
    // all.
    QVERIFY(_sandbox->server().requests().empty());
}

// ---------------------------------------------------------------------------------------------
// Application: submitting

void TestRefundDialogs::aMissingCodeIdSendsNothing()
{
    Flow flow(std::nullopt);
    flow.open();
    choose(flow, {image(QStringLiteral("a.png"))});
    QTest::mouseClick(flow.button(QStringLiteral("提交申请")), Qt::LeftButton);
    // There is no wait here: the id is checked before anything is sent, so the strip has to be up
    // as soon as the click returns.
    QCOMPARE(flow.strip(), QStringLiteral("验证码ID不存在，无法申请退款"));
    QCOMPARE(flow.stripKind(), MessageStrip::Kind::Error);
    QVERIFY(flow.application());
    QVERIFY(flow.button(QStringLiteral("提交申请"))->isEnabled());
    QVERIFY(flow.button(QStringLiteral("取消"))->isEnabled());
    QVERIFY(!flow.application()->isSubmitting());
    QVERIFY(!flow.application()->isUploading());
    QVERIFY(_sandbox->server().requests().empty());
}

void TestRefundDialogs::failuresKeepTheDialogAndItsImages_data()
{
    QTest::addColumn<bool>("signedIn");
    QTest::addColumn<qint64>("codeId");
    QTest::addColumn<int>("failingUpload"); // 0: none
    QTest::addColumn<int>("uploadStatus");
    QTest::addColumn<QString>("uploadAnswer");
    QTest::addColumn<QString>("shown");
    QTest::addColumn<int>("uploads");
    QTest::addColumn<int>("refunds");
    // The counts at the end of each row show how far the submission got. Signing in is checked
    // before the first upload, so both are 0 here.
    QTest::newRow("not signed in") << false << qint64(kFreshCodeId) << 0 << 0 << QString()
                                   << QStringLiteral("申请失败: Exception: 用户未登录") << 0 << 0;
    // Images go up one after another and the first failure stops the rest. The second answer is a
    // 500, so the third image is not sent: 2 uploads and no refund.
    QTest::newRow("second upload fails") << true << qint64(kFreshCodeId) << 2 << 500 << QStringLiteral("{}")
                                         << QStringLiteral("申请失败: Exception: 图片上传失败: 上传失败: HTTP 500") << 2
                                         << 0;
    // HTTP 200 and code 200 are not enough. Without data the upload counts as failed, and the
    // server's msg becomes the reason shown, even though it reads 上传成功.
    QTest::newRow("upload answer without data")
        << true << qint64(kFreshCodeId) << 1 << 200 << QString::fromStdString(R"({"code":200,"msg":"上传成功"})")
        << QStringLiteral("申请失败: Exception: 图片上传失败: 上传成功") << 1 << 0;
    // All three uploads succeed and the refund request itself is turned down, because the id is
    // not one of the demo user's: 3 uploads and 1 refund.
    QTest::newRow("refused") << true << qint64(kUnknownCodeId) << 0 << 0 << QString()
                             << QStringLiteral("申请失败: Exception: 验证码记录不存在") << 3 << 1;
}

void TestRefundDialogs::failuresKeepTheDialogAndItsImages()
{
    QFETCH(bool, signedIn);
    QFETCH(qint64, codeId);
    QFETCH(int, failingUpload);
    QFETCH(int, uploadStatus);
    QFETCH(QString, uploadAnswer);
    QFETCH(QString, shown);
    QFETCH(int, uploads);
    QFETCH(int, refunds);
    if (!signedIn)
        UserManager::currentToken.reset();
    // failingUpload counts the calls from 1; the other uploads get the sandbox's own answer.
    if (failingUpload > 0)
        _sandbox->script("POST", kUpload, failingUpload, {.status = uploadStatus, .body = uploadAnswer.toStdString()});
    Flow flow(codeId);
    flow.open();
    const QStringList names{QStringLiteral("a.png"), QStringLiteral("b.jpg"), QStringLiteral("c.png")};
    choose(flow, {image(names[0]), image(names[1]), image(names[2])});
    QTest::mouseClick(flow.button(QStringLiteral("提交申请")), Qt::LeftButton);

    // The one wait of this test. Everything below is checked at once, so the dialog has to be
    // usable again by the time the error strip is up.
    QTRY_COMPARE(flow.strip(), shown);
    QCOMPARE(flow.stripKind(), MessageStrip::Kind::Error);
    QVERIFY(flow.application());
    // The list is unchanged after the failure, so the user can submit again without picking the
    // images anew.
    QCOMPARE(flow.listedImages(), names);
    QVERIFY(!flow.application()->isSubmitting());
    QVERIFY(!flow.application()->isUploading());
    auto *submit = qobject_cast<CustomButton *>(flow.button(QStringLiteral("提交申请")));
    QVERIFY(submit && submit->isEnabled() && !submit->isLoading());
    QVERIFY(flow.button(QStringLiteral("取消"))->isEnabled());
    QVERIFY(flow.button(QStringLiteral("删除 b.jpg"))->isEnabled());
    QVERIFY(!flow.shows(QStringLiteral("正在上传图片...")));
    QCOMPARE(int(requests(kUpload).size()), uploads);
    QCOMPARE(int(requests(kRefund).size()), refunds);
    QVERIFY(!flow.result());
}

void TestRefundDialogs::anUploadWithoutPathIsLeftOut()
{
    // Here data is present but holds no path, which drops that one image and lets the rest go on.
    // An answer with no data at all fails the whole submission, as in
    // failuresKeepTheDialogAndItsImages().
    _sandbox->script("POST", kUpload, 2, {.body = envelope("{}")});
    Flow flow;
    flow.open();
    choose(flow, {image(QStringLiteral("a.png")), image(QStringLiteral("b.png")), image(QStringLiteral("c.png"))});
    QTest::mouseClick(flow.button(QStringLiteral("提交申请")), Qt::LeftButton);
    QTRY_VERIFY(flow.result());
    QCOMPARE(requests(kUpload).size(), 3u);
    QCOMPARE(requests(kRefund).size(), 1u);
    const sandbox::Json body = requests(kRefund)[0].json();
    QCOMPARE(body["sessionId"].get<std::int64_t>(), kFreshCodeId);
    QCOMPARE(body["files"].size(), 2u);
    // A stored path ends in an underscore and the picked name. Finding a.png first and c.png
    // second shows that b.png was left out and the order kept.
    QVERIFY(QString::fromStdString(body["files"][0].get<std::string>()).endsWith(QStringLiteral("_a.png")));
    QVERIFY(QString::fromStdString(body["files"][1].get<std::string>()).endsWith(QStringLiteral("_c.png")));
}

void TestRefundDialogs::aRepeatedApplicationClosesWithANotice()
{
    Flow flow(kRefundedCodeId);
    flow.open();
    choose(flow, {image(QStringLiteral("a.png"))});
    QTest::mouseClick(flow.button(QStringLiteral("提交申请")), Qt::LeftButton);
    // The flow ends without a result dialog. The strip can still be read afterwards because it is
    // shown over the window, not inside the dialog that has closed.
    QTRY_VERIFY(flow.task->isReady());
    QVERIFY(!flow.application());
    QVERIFY(!flow.result());
    QCOMPARE(flow.strip(), QStringLiteral("该验证码已申请过退款，不可重复申请"));
    QCOMPARE(flow.stripKind(), MessageStrip::Kind::Notice);
}

void TestRefundDialogs::successShowsTheVoucher_data()
{
    QTest::addColumn<QString>("refundAnswer"); // empty: the sandbox's own
    QTest::addColumn<bool>("linkFails");
    QTest::newRow("voucher, link opens") << QString() << false;
    QTest::newRow("voucher, link fails") << QString() << true;
    // For the refund, unlike for an upload, a null data still counts as success; the result then
    // shows a dash where the voucher would be.
    QTest::newRow("no voucher") << QString::fromStdString(envelope("null", "退款申请已提交")) << false;
}

void TestRefundDialogs::successShowsTheVoucher()
{
    QFETCH(QString, refundAnswer);
    QFETCH(bool, linkFails);
    if (!refundAnswer.isEmpty())
        _sandbox->script("POST", kRefund, 1, {.body = refundAnswer.toStdString()});
    if (linkFails)
        _launchError = QStringLiteral("没有浏览器");
    // The first upload takes a while, so that the dialog can be seen busy.
    _sandbox->script("POST", kUpload, 1, {.body = envelope(R"({"path":"/profile/upload/slow.png"})"), .delay = 1000ms});
    // The scripted answer names a path of its own, so that path is entered among the sandbox's
    // uploads by hand before the refund request refers to it.
    _sandbox->server().withState(
        [](sandbox::SandboxState &state) { state.uploads.insert("/profile/upload/slow.png"); });
    Flow flow;
    flow.open();
    choose(flow, {image(QStringLiteral("a.png")), image(QStringLiteral("b.png"))});
    auto *submit = qobject_cast<CustomButton *>(flow.button(QStringLiteral("提交申请")));
    QTest::mouseClick(submit, Qt::LeftButton);

    // These checks do not wait: the busy state has to be set when the click returns, and it lasts
    // while the first upload is held back for its second.
    QVERIFY(flow.application()->isSubmitting());
    QVERIFY(flow.application()->isUploading());
    QVERIFY(submit->isLoading() && !submit->isEnabled());
    QVERIFY(!flow.button(QStringLiteral("取消"))->isEnabled());
    QVERIFY(!flow.button(QStringLiteral("选择图片"))->isEnabled());
    QVERIFY(flow.shows(QStringLiteral("正在上传图片...")));
    QVERIFY(flow.application()->findChild<QProgressBar *>()->isVisible());
    // True in the first row alone, so the picture is not taken again for the other two.
    if (!linkFails && refundAnswer.isEmpty())
        Ui::grabIfAsked(&flow.window, QStringLiteral("refund-uploading"), 400);

    QTRY_VERIFY(flow.result());
    QVERIFY(!flow.application());
    RefundResultDialog *result = flow.result();
    QString voucher = QStringLiteral("—");
    // The sandbox makes up the voucher, so the expected text is read from its latest refund. With
    // a scripted refund answer the dash set above stays.
    if (refundAnswer.isEmpty())
        _sandbox->server().withState(
            [&](sandbox::SandboxState &state) { voucher = QString::fromStdString(state.refunds.back().voucher); });
    QCOMPARE(Ui::visibleTexts(result), (QStringList{QStringLiteral("申请成功"), QStringLiteral("退款申请已提交成功！"),
                                                    QStringLiteral("退款凭证号："), voucher,
                                                    QStringLiteral("请保存此凭证号，联系客服时请提供此号码。")}));
    // The delayed scripted upload and the one answered by the sandbox itself both have to reach
    // the refund request.
    QCOMPARE(requests(kRefund)[0].json()["files"].size(), 2u);
    auto *voucherLabel = Ui::find<QLabel>(result, voucher);
    QVERIFY(voucherLabel->textInteractionFlags().testFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard));
    QCOMPARE(QAccessible::queryAccessibleInterface(voucherLabel)->text(QAccessible::Name), voucher);
    if (!linkFails && refundAnswer.isEmpty())
        Ui::grabIfAsked(&flow.window, QStringLiteral("refund-result"), 300);

    // Outside click and Escape leave it open.
    QTest::keyClick(result, Qt::Key_Escape);
    QTest::mouseClick(result, Qt::LeftButton, {}, QPoint(5, 5));
    QVERIFY(flow.result() == result);

    auto *copy = Ui::find<QAbstractButton>(result, QStringLiteral("复制凭证号"));
    QVERIFY(copy);
    QCOMPARE(copy->toolTip(), QStringLiteral("复制凭证号"));
    QTest::mouseClick(copy, Qt::LeftButton);
    // The button copies what is shown, so in the row without a voucher the clipboard holds the
    // dash.
    QCOMPARE(QGuiApplication::clipboard()->text(), voucher);
    QCOMPARE(flow.strip(), QStringLiteral("已复制到剪贴板"));
    QCOMPARE(flow.stripKind(), MessageStrip::Kind::Success);

    // Drops the strip about copying, so that the last check sees just what contacting customer
    // service brings up.
    flow.strips.strips.clear();
    QTest::mouseClick(flow.button(QStringLiteral("联系客服")), Qt::LeftButton);
    QTRY_VERIFY(flow.task->isReady());
    QVERIFY(!flow.result());
    const QUrl link(AppConfig::customerServiceUrl());
    QCOMPARE(_asked, QList<QUrl>{link});
    // launch is expected in the row with a failing link too, although canLaunch has answered false
    // there.
    QCOMPARE(_launched, QList<QUrl>{link});
    QVERIFY(flow.strips.strips.isEmpty()); // the application has closed: nothing to show it on
}

// ---------------------------------------------------------------------------------------------
// Customer service

void TestRefundDialogs::aLinkThatCannotOpenIsShown_data()
{
    QTest::addColumn<bool>("launchable");
    QTest::newRow("opens") << true;
    QTest::newRow("cannot open") << false;
}

void TestRefundDialogs::aLinkThatCannotOpenIsShown()
{
    QFETCH(bool, launchable);
    if (!launchable)
        _launchError = QStringLiteral("没有浏览器");
    Flow flow;
    flow.open();
    LogCapture log;
    // Called directly while the application is open, so that a failed launch still has a dialog to
    // report to. In successShowsTheVoucher() the application has closed by then, and the same
    // failure leaves no strip.
    flow.application()->_contactCustomerService();
    const QUrl link(AppConfig::customerServiceUrl());
    QCOMPARE(_asked, QList<QUrl>{link});
    QCOMPARE(_launched, QList<QUrl>{link});
    // A link that cannot be opened is reported in the strip alone; the log has to stay empty in
    // both rows.
    QVERIFY(log.lines().isEmpty());
    if (launchable) {
        QVERIFY(flow.strips.strips.isEmpty());
        return;
    }
    QCOMPARE(flow.strip(), QStringLiteral("无法打开客服链接，请手动访问：") + AppConfig::customerServiceUrl());
    QCOMPARE(flow.stripKind(), MessageStrip::Kind::Error);
    QVERIFY(flow.application());
}

// Provides main() with the QApplication that the widgets need. The .moc include has to follow the
// class, because a Q_OBJECT class declared in a .cpp file gets its generated code compiled in the
// same place.
QTEST_MAIN(TestRefundDialogs)
#include "tst_refund_dialogs.moc"
