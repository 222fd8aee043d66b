#include "models/phone_session_model.h"
#include "screens/info_reception/phone_session_card.h"
#include "screens/info_reception/reception_style.h"
#include "support/ui.h"
#include "utils/clock.h"
#include "utils/colors.h"
#include "utils/theme.h"
#include "widgets/common/message_strip.h"

#include <QAbstractAnimation>
#include <QClipboard>
#include <QGuiApplication>
#include <QLabel>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QMimeData>
#include <QTest>
#include <QVBoxLayout>

#include <map>
#include <memory>
#include <optional>

using namespace std::chrono_literals;

namespace {

const QString kNumber = QStringLiteral("13812345678");
const QString kCode = QStringLiteral("482913");
// Contains the digits of kCode, so change the two together. Lookups compare whole texts, so the
// SMS label is not mistaken for the code label.
const QString kSms = QStringLiteral("【微信】您的验证码是482913，5分钟内有效，请勿泄露。");

// One card in a window laid out as on the reception page, between two neighbours.
struct CardFixture
{
    explicit CardFixture(const QString &projectName = QStringLiteral("微信注册"), int width = 700)
    {
        window.resize(width, 480);
        QPalette palette = window.palette();
        palette.setColor(QPalette::Window, Theme::background);
        window.setPalette(palette);
        auto *layout = new QVBoxLayout(&window);
        layout->setContentsMargins(24, 24, 24, 24);
        above = new QLabel(QStringLiteral("上一张"), &window);
        // Shared with the card: a test changes the session through this pointer and the card shows
        // the change after refresh().
        session = std::make_shared<PhoneSession>(
            PhoneInfo{kNumber, QStringLiteral("44"), QStringLiteral("1")}, QStringLiteral("wx"), projectName);
        card = new PhoneSessionCard(session, &window);
        card->setOriginText(QStringLiteral("广东 / 中国移动"));
        below = new QLabel(QStringLiteral("下一张"), &window);
        layout->addWidget(above);
        layout->addWidget(card);
        layout->addWidget(below);
        // Takes up the spare height, so the card is not stretched to fill the window.
        layout->addStretch(1);
        window.show();
        // Geometry and grabbed pictures mean something only once the window is shown and laid out.
        QVERIFY(QTest::qWaitForWindowExposed(&window));
    }

    QWidget window;
    std::shared_ptr<PhoneSession> session;
    // The card and both labels belong to window through their Qt parent and go with it, so nothing
    // here deletes them.
    PhoneSessionCard *card = nullptr;
    QLabel *above = nullptr;
    QLabel *below = nullptr;
};

// The visible label that reads exactly text.
QLabel *labelReading(QWidget *root, const QString &text)
{
    // Hidden labels are skipped and the text must match in full. Returns null when none matches,
    // which tests use to check that a text is absent.
    const auto labels = root->findChildren<QLabel *>();
    for (QLabel *label : labels)
        if (label->isVisibleTo(root->window()) && label->text() == text)
            return label;
    return nullptr;
}

// The visible icon label named name for assistive technology.
QLabel *iconNamed(QWidget *root, const QString &name)
{
    // The pixmap check keeps out a text label that has the same accessible name.
    const auto labels = root->findChildren<QLabel *>();
    for (QLabel *label : labels)
        if (label->isVisibleTo(root->window()) && label->accessibleName() == name && !label->pixmap().isNull())
            return label;
    return nullptr;
}

// Null stands for a button that is not there, and several tests check just that.
QAbstractButton *buttonNamed(QWidget *root, const QString &name)
{
    return Ui::find<QAbstractButton>(root, name);
}

// Coarse on purpose of comparison: a test states the family it expects, so a theme may shift a
// shade without failing it.
enum class Tone { Grey, Green, Red, Other };

// The colour family a reader sees.
Tone toneOf(const QColor &colour)
{
    const QColor hsv = colour.toHsv();
    // Must come before the hue checks: a pure grey has hue -1, which would otherwise count as Red
    // through hue <= 20.
    if (hsv.hsvSaturationF() < 0.3)
        return Tone::Grey;
    const int hue = hsv.hsvHue();
    if (hue >= 90 && hue <= 180)
        return Tone::Green;
    // Red lies across the end of the hue circle, so 350 and 10 both belong to it.
    if (hue <= 20 || hue >= 340)
        return Tone::Red;
    return Tone::Other;
}

QColor textColour(const QLabel *label)
{
    return label->palette().color(QPalette::WindowText);
}

// Compares channel by channel and ignores alpha. The tolerance absorbs rounding when colours are
// blended and drawn.
bool near(const QColor &a, const QColor &b, int tolerance = 2)
{
    return qAbs(a.red() - b.red()) <= tolerance && qAbs(a.green() - b.green()) <= tolerance &&
           qAbs(a.blue() - b.blue()) <= tolerance;
}

// The most frequent opaque colour in area of image: the background behind sparse text.
QColor mostFrequentColour(const QImage &image, const QRect &area)
{
    std::map<QRgb, int> counts;
    // An area that reaches past the picture is cut to it, so pixel() is not asked for a point
    // outside.
    const QRect clipped = area.intersected(image.rect());
    for (int y = clipped.top(); y <= clipped.bottom(); ++y)
        for (int x = clipped.left(); x <= clipped.right(); ++x) {
            const QRgb pixel = image.pixel(x, y);
            // A translucent pixel does not hold the colour finally seen, so it is left out.
            if (qAlpha(pixel) == 255)
                ++counts[pixel];
        }
    QRgb best = 0;
    // Starts below any real count. On a tie the first colour in map order stays, and with no
    // opaque pixel at all the result is black.
    int most = -1;
    for (const auto &[pixel, count] : counts)
        if (count > most) {
            best = pixel;
            most = count;
        }
    return QColor::fromRgb(best);
}

// Keeps null and empty apart: a null text becomes no value, while "" becomes a value that is
// empty. The state table uses both.
std::optional<QString> optionalText(const QString &text)
{
    return text.isNull() ? std::nullopt : std::optional<QString>(text);
}

// The width a label with label's font asks for text, measured apart from the card.
int textWidth(const QLabel *label, const QString &text)
{
    // A fresh label carries no width set by the card or its layout, so its size hint depends on
    // the text and the font alone.
    QLabel probe(text);
    probe.setFont(label->font());
    return probe.sizeHint().width();
}

// The visible label whose text looks like a countdown or "已收到".
QLabel *countdownLabel(QWidget *card)
{
    // Anchored at both ends, so an SMS that merely contains a time or these words is not taken for
    // the countdown.
    static const QRegularExpression countdown(QStringLiteral(R"(^(\d\d:\d\d|已收到)$)"));
    for (QLabel *label : card->findChildren<QLabel *>())
        if (label->isVisibleTo(card) && countdown.match(label->text()).hasMatch())
            return label;
    return nullptr;
}

QLabel *lockLabel(QWidget *card)
{
    // Matched by its ending, since the number of seconds in front changes with each tick.
    for (QLabel *label : card->findChildren<QLabel *>())
        if (label->isVisibleTo(card) && label->text().endsWith(QStringLiteral("秒后可操作")))
            return label;
    return nullptr;
}

// Counts the layout requests that reach the watched widgets.
class LayoutRequests : public QObject
{
public:
    // One counter can watch several objects and adds their requests up. Qt drops the filter when
    // the counter is destroyed.
    void watch(QObject *object) { object->installEventFilter(this); }
    int count() const { return _count; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::LayoutRequest)
            ++_count;
        // The event is only counted, not consumed: the widget still gets it and lays itself out.
        return QObject::eventFilter(watched, event);
    }

private:
    int _count = 0;
};

} // namespace

// Lets Tone be used as a test data column. The macro must stand outside any namespace, hence its
// place after the anonymous one.
Q_DECLARE_METATYPE(Tone)

class TestPhoneSessionCard : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void showsTheSessionState_data();
    void showsTheSessionState();
    void smsTextsShowAsPlainText();
    void anArrivalIsAnnouncedOnItsLabel_data();
    void anArrivalIsAnnouncedOnItsLabel();
    void actionsEmitOnlyWhileOperable();
    void formatsRemainingTime_data();
    void formatsRemainingTime();
    void copyButtonsFillTheClipboard_data();
    void copyButtonsFillTheClipboard();
    void feedbackNeedsACodeAndAvailability_data();
    void feedbackNeedsACodeAndAvailability();
    void highlightChangesTheFrame_data();
    void highlightChangesTheFrame();
    void textsReadOnTheirBackground_data();
    void textsReadOnTheirBackground();
    void longTextsFitTheWidth();
    void naturalHeightMatchesTheScrollStep();
    void entryAnimationEndsInPlace();
    void tickingTextsSitInTheirRow_data();
    void tickingTextsSitInTheirRow();
    void aTickThatKeepsTheSizesLaysNothingOut();

private:
    std::unique_ptr<ManualClock> _clock;
};

void TestPhoneSessionCard::init()
{
    // The clock stands still until a test advances it. A session made at 100 s and a clock
    // advanced by 30 s make a session 30 s old.
    _clock = std::make_unique<ManualClock>(100s);
    Clock::setInstance(_clock.get());
}

void TestPhoneSessionCard::cleanup()
{
    // Uninstalled before it is destroyed, otherwise Clock would be left with a pointer to a dead
    // object.
    Clock::setInstance(nullptr);
    _clock.reset();
}

void TestPhoneSessionCard::showsTheSessionState_data()
{
    QTest::addColumn<int>("elapsed");
    QTest::addColumn<QString>("code");    // null: none
    QTest::addColumn<QString>("content"); // null: none
    QTest::addColumn<bool>("highlighted");
    QTest::addColumn<bool>("operable");
    QTest::addColumn<QString>("lock"); // empty: no lock text
    QTest::addColumn<QString>("time");
    QTest::addColumn<Tone>("timeTone");
    QTest::addColumn<QString>("status");
    QTest::addColumn<QString>("codeText");
    QTest::addColumn<QString>("contentText");

    const QString none;
    const QString waiting = QStringLiteral("等待接收...");
    const QString stars = QStringLiteral("******");
    const QString received = QStringLiteral("已收到");
    const QString remaining = QStringLiteral("剩余时间");
    QTest::newRow("locked") << 0 << none << none << false << false << QStringLiteral("10秒后可操作")
                            << QStringLiteral("10:00") << Tone::Grey << remaining << stars << waiting;
    QTest::newRow("locked-last-second") << 9 << none << QString(QLatin1String("")) << false << false
                                        << QStringLiteral("1秒后可操作") << QStringLiteral("09:51") << Tone::Grey
                                        << remaining << stars << waiting;
    QTest::newRow("unlocked") << 10 << none << none << false << true << QString() << QStringLiteral("09:50")
                              << Tone::Grey << remaining << stars << waiting;
    QTest::newRow("waiting-last-minute") << 541 << none << none << false << true << QString()
                                         << QStringLiteral("00:59") << Tone::Red << remaining << stars << waiting;
    QTest::newRow("received") << 30 << kCode << kSms << true << false << QString() << received << Tone::Green
                              << received << kCode << kSms;
    // An SMS without a code is a received SMS: its number went back with it, so release and
    // blacklist stay closed and the countdown ends, also after the 600 seconds.
    QTest::newRow("content-without-code") << 30 << QString(QLatin1String("")) << kSms << false << false << QString()
                                          << received << Tone::Green << received << stars << kSms;
    QTest::newRow("content-without-code-after-its-time")
        << 600 << QString(QLatin1String("")) << kSms << false << false << QString() << received << Tone::Green
        << received << stars << kSms;
}

void TestPhoneSessionCard::showsTheSessionState()
{
    QFETCH(int, elapsed);
    QFETCH(QString, code);
    QFETCH(QString, content);
    QFETCH(bool, highlighted);
    QFETCH(bool, operable);
    QFETCH(QString, lock);
    QFETCH(QString, time);
    QFETCH(Tone, timeTone);
    QFETCH(QString, status);
    QFETCH(QString, codeText);
    QFETCH(QString, contentText);

    CardFixture f;
    f.session->updateCodeInfo(optionalText(code), optionalText(content), std::nullopt);
    _clock->advance(std::chrono::seconds(elapsed));
    f.card->setHighlighted(highlighted);
    f.card->refresh();

    QAbstractButton *release = buttonNamed(f.card, QStringLiteral("释放"));
    QAbstractButton *blacklist = buttonNamed(f.card, QStringLiteral("拉黑"));
    QVERIFY(release && blacklist);
    QCOMPARE(release->isEnabled(), operable);
    QCOMPARE(blacklist->isEnabled(), operable);

    const QStringList texts = Ui::visibleTexts(f.card);
    const QStringList lockTexts = texts.filter(QStringLiteral("秒后可操作"));
    QCOMPARE(lockTexts, lock.isEmpty() ? QStringList() : QStringList{lock});

    QLabel *timeLabel = labelReading(f.card, time);
    QVERIFY2(timeLabel, qPrintable(texts.join(QLatin1Char('|'))));
    QCOMPARE(toneOf(textColour(timeLabel)), timeTone);
    QLabel *statusIcon = iconNamed(f.card, status);
    QVERIFY(statusIcon);

    QLabel *codeLabel = labelReading(f.card, codeText);
    QVERIFY(codeLabel);
    QVERIFY(labelReading(f.card, contentText));
    QVERIFY(texts.contains(QStringLiteral("微信注册")));
    QVERIFY(texts.contains(kNumber));
    QVERIFY(texts.contains(QStringLiteral("广东 / 中国移动")));

    const bool hasCode = !code.isEmpty();
    QCOMPARE(bool(buttonNamed(f.card, QStringLiteral("复制验证码"))), hasCode);
    // Asked for until an SMS (with or without a code) is there.
    QCOMPARE(bool(labelReading(f.card, QStringLiteral("查询中..."))), contentText == QStringLiteral("等待接收..."));
    if (hasCode)
        QCOMPARE(toneOf(textColour(codeLabel)), Tone::Green);

    Ui::grabIfAsked(&f.window, QStringLiteral("card-") + QLatin1String(QTest::currentDataTag()), 50);
}

void TestPhoneSessionCard::smsTextsShowAsPlainText()
{
    // An SMS is the sender's text: markup in it is shown as it is, never read as rich text.
    const QString sms = QStringLiteral("<b>【星聊】</b>验证码 <a href=\"x\">1234</a><img src=\"y\">");
    CardFixture f;
    f.session->updateCodeInfo(std::nullopt, sms, std::nullopt);
    f.card->refresh();
    // Finding the label by the full raw text already shows that no markup was stripped. The format
    // check then makes sure that it is not interpreted when drawn.
    QLabel *content = labelReading(f.card, sms);
    QVERIFY(content);
    QCOMPARE(content->textFormat(), Qt::PlainText);
}

void TestPhoneSessionCard::anArrivalIsAnnouncedOnItsLabel_data()
{
    QTest::addColumn<QString>("code"); // "" for an SMS without a code
    QTest::addColumn<QString>("spoken");
    QTest::newRow("a code") << kCode << kCode;
    QTest::newRow("an SMS without a code") << "" << kSms;
}

void TestPhoneSessionCard::anArrivalIsAnnouncedOnItsLabel()
{
    QFETCH(QString, code);
    QFETCH(QString, spoken);
    CardFixture f;
    f.session->updateCodeInfo(code.isEmpty() ? std::nullopt : std::optional<QString>(code), kSms, 7);
    // The label must show the new text before the announcement, which is attached to that label.
    f.card->refresh();
    // The alert event itself reaches a platform's accessibility bridge only (the offscreen
    // platform has none); what it names is the label, described as the new code.
    f.card->announceArrival();
    QLabel *label = labelReading(f.card, spoken);
    QVERIFY(label);
    QCOMPARE(label->accessibleDescription(), QStringLiteral("新验证码"));
}

void TestPhoneSessionCard::actionsEmitOnlyWhileOperable()
{
    CardFixture f;
    QSignalSpy released(f.card, &PhoneSessionCard::releaseRequested);
    QSignalSpy blacklisted(f.card, &PhoneSessionCard::blacklistRequested);
    QAbstractButton *release = buttonNamed(f.card, QStringLiteral("释放"));
    QAbstractButton *blacklist = buttonNamed(f.card, QStringLiteral("拉黑"));
    QVERIFY(release && blacklist);

    // The session is new and locked, so both buttons are disabled and the clicks have no effect.
    QTest::mouseClick(release, Qt::LeftButton);
    QTest::mouseClick(blacklist, Qt::LeftButton);
    QCOMPARE(released.count() + blacklisted.count(), 0);

    // Exactly the length of the lock, so the buttons open on this refresh.
    _clock->advance(10s);
    f.card->refresh();
    QTest::mouseClick(release, Qt::LeftButton);
    QCOMPARE(released.count(), 1);
    QTest::mouseClick(blacklist, Qt::LeftButton);
    QCOMPARE(blacklisted.count(), 1);

    // A code closes both actions again, so the counts below stay at 1 from the earlier clicks.
    f.session->updateCodeInfo(kCode, kSms, 7);
    f.card->refresh();
    QTest::mouseClick(release, Qt::LeftButton);
    QTest::mouseClick(blacklist, Qt::LeftButton);
    QCOMPARE(released.count(), 1);
    QCOMPARE(blacklisted.count(), 1);
}

void TestPhoneSessionCard::formatsRemainingTime_data()
{
    QTest::addColumn<qint64>("seconds");
    QTest::addColumn<QString>("text");
    QTest::newRow("full") << qint64(600) << QStringLiteral("10:00");
    QTest::newRow("minute and a second") << qint64(61) << QStringLiteral("01:01");
    QTest::newRow("seconds only") << qint64(9) << QStringLiteral("00:09");
    // From zero downwards the text is not 00:00 but the word for received, which is why an expired
    // session shows it too.
    QTest::newRow("zero") << qint64(0) << QStringLiteral("已收到");
    QTest::newRow("over") << qint64(-5) << QStringLiteral("已收到");
}

void TestPhoneSessionCard::formatsRemainingTime()
{
    QFETCH(qint64, seconds);
    QFETCH(QString, text);
    QCOMPARE(PhoneSessionCard::formatRemainingTime(seconds), text);
}

void TestPhoneSessionCard::copyButtonsFillTheClipboard_data()
{
    QTest::addColumn<QString>("button");
    QTest::addColumn<QString>("copied");
    QTest::addColumn<QString>("message");
    // A code stays out of clipboard histories; a number is an ordinary copy.
    QTest::addColumn<bool>("privately");
    QTest::newRow("number") << QStringLiteral("复制") << kNumber << QStringLiteral("已复制") << false;
    QTest::newRow("code") << QStringLiteral("复制验证码") << kCode << QStringLiteral("验证码已复制") << true;
}

void TestPhoneSessionCard::copyButtonsFillTheClipboard()
{
    QFETCH(QString, button);
    QFETCH(QString, copied);
    QFETCH(QString, message);
    QFETCH(bool, privately);

    CardFixture f;
    f.session->updateCodeInfo(kCode, kSms, 7);
    f.card->refresh();
    QGuiApplication::clipboard()->setText(QStringLiteral("vorher"));

    QAbstractButton *copy = buttonNamed(f.card, button);
    QVERIFY(copy);
    QCOMPARE(copy->toolTip(), button);
    QTest::mouseClick(copy, Qt::LeftButton);
    QCOMPARE(QGuiApplication::clipboard()->text(), copied);
    // What clipboard managers read: the marks of a private copy, or none.
    const QMimeData *data = QGuiApplication::clipboard()->mimeData();
    QVERIFY(data);
#ifdef Q_OS_WIN
    const QByteArray dwordZero(4, '\0');
    for (const char *format : {"ExcludeClipboardContentFromMonitorProcessing", "CanIncludeInClipboardHistory",
                               "CanUploadToCloudClipboard"}) {
        const QString type =
            QStringLiteral("application/x-qt-windows-mime;value=\"%1\"").arg(QLatin1StringView(format));
        QCOMPARE(data->hasFormat(type), privately);
        if (privately)
            QCOMPARE(data->data(type), dwordZero);
    }
#else
    QCOMPARE(data->hasFormat(QStringLiteral("x-kde-passwordManagerHint")), privately);
    if (privately)
        QCOMPARE(data->data(QStringLiteral("x-kde-passwordManagerHint")), QByteArrayLiteral("secret"));
#endif
    MessageStrip *strip = MessageStrip::current(f.card);
    QVERIFY(strip);
    QCOMPARE(strip->text(), message);
    QCOMPARE(strip->kind(), MessageStrip::Kind::Success);

    _clock->advance(999ms);
    QVERIFY(MessageStrip::current(f.card));
    _clock->advance(1ms);
    QVERIFY(!MessageStrip::current(f.card));
}

void TestPhoneSessionCard::feedbackNeedsACodeAndAvailability_data()
{
    QTest::addColumn<bool>("hasCode");
    QTest::addColumn<bool>("available");
    QTest::newRow("code, available") << true << true;
    QTest::newRow("code, not available") << true << false;
    QTest::newRow("no code, available") << false << true;
}

void TestPhoneSessionCard::feedbackNeedsACodeAndAvailability()
{
    QFETCH(bool, hasCode);
    QFETCH(bool, available);

    CardFixture f;
    // Past the lock, so a missing button can only be due to the code or the availability.
    _clock->advance(20s);
    if (hasCode)
        f.session->updateCodeInfo(kCode, kSms, 7);
    f.card->setFeedbackAvailable(available);
    f.card->refresh();

    QAbstractButton *feedback = buttonNamed(f.card, QStringLiteral("问题反馈"));
    QCOMPARE(bool(feedback), hasCode && available);
    // For two of the three rows the missing button is the expected result, and there is nothing to
    // click.
    if (!feedback)
        return;
    Ui::grabIfAsked(&f.window, QStringLiteral("card-feedback"));
    QSignalSpy requested(f.card, &PhoneSessionCard::feedbackRequested);
    QTest::mouseClick(feedback, Qt::LeftButton);
    QCOMPARE(requested.count(), 1);
}

void TestPhoneSessionCard::highlightChangesTheFrame_data()
{
    QTest::addColumn<bool>("highlighted");
    QTest::addColumn<QColor>("border");
    QTest::addColumn<QColor>("otherBorder");
    QTest::addColumn<QColor>("fill");
    QTest::newRow("plain") << false << Theme::border << Theme::brand << Theme::surfaceMuted;
    // The highlighted fill is worked out as one tenth brand colour over the surface colour, since
    // the grabbed picture holds only the blended result.
    QTest::newRow("highlighted") << true << Theme::brand << Theme::border
                                 << Colors::over(Colors::withAlpha(Theme::brand, 0.1), Theme::surface);
}

void TestPhoneSessionCard::highlightChangesTheFrame()
{
    QFETCH(bool, highlighted);
    QFETCH(QColor, border);
    QFETCH(QColor, otherBorder);
    QFETCH(QColor, fill);

    CardFixture f;
    // Set and cleared again, so that the plain look is the one after a highlight.
    f.card->setHighlighted(true);
    f.card->setHighlighted(highlighted);
    QCOMPARE(f.card->isHighlighted(), highlighted);
    // The highlight is also told to assistive technology: the description is empty on a plain card
    // and filled on a highlighted one.
    QCOMPARE(f.card->accessibleDescription().isEmpty(), !highlighted);

    const QImage image = f.card->grab().toImage().convertToFormat(QImage::Format_ARGB32);
    // Across the middle, both side edges are drawn in the border colour, never in the other one.
    int borderPixels = 0;
    int otherPixels = 0;
    const int y = image.height() / 2;
    for (int x = 0; x < image.width(); ++x) {
        const QColor pixel = image.pixelColor(x, y);
        borderPixels += near(pixel, border) ? 1 : 0;
        otherPixels += near(pixel, otherBorder) ? 1 : 0;
    }
    // At least one pixel for the left edge and one for the right.
    QVERIFY2(borderPixels >= 2, qPrintable(QString::number(borderPixels)));
    QCOMPARE(otherPixels, 0);
    // Texts and icons cover less of the card than its fill, so the most frequent colour is the
    // fill.
    QVERIFY(near(mostFrequentColour(image, image.rect()), fill));
}

void TestPhoneSessionCard::textsReadOnTheirBackground_data()
{
    QTest::addColumn<int>("elapsed");
    QTest::addColumn<bool>("hasCode");
    QTest::addColumn<bool>("highlighted");
    // Four states in two frames make eight rows, because the highlight changes the background that
    // the texts are read against.
    for (bool highlighted : {false, true}) {
        const char *frame = highlighted ? "highlighted" : "plain";
        QTest::addRow("locked, %s", frame) << 0 << false << highlighted;
        QTest::addRow("last minute, %s", frame) << 541 << false << highlighted;
        QTest::addRow("expired, %s", frame) << 600 << false << highlighted;
        QTest::addRow("received, %s", frame) << 30 << true << highlighted;
    }
}

void TestPhoneSessionCard::textsReadOnTheirBackground()
{
    QFETCH(int, elapsed);
    QFETCH(bool, hasCode);
    QFETCH(bool, highlighted);

    CardFixture f;
    if (hasCode)
        f.session->updateCodeInfo(kCode, kSms, 7);
    _clock->advance(std::chrono::seconds(elapsed));
    f.card->setHighlighted(highlighted);
    f.card->refresh();

    // Texts are judged against the pixels really drawn behind them, not against a colour the theme
    // claims.
    const QImage image = f.card->grab().toImage().convertToFormat(QImage::Format_ARGB32);
    const auto labels = f.card->findChildren<QLabel *>();
    int checked = 0;
    for (QLabel *label : labels) {
        // Icon labels have no text, and hidden labels are not in the picture.
        if (!label->isVisibleTo(&f.window) || label->text().isEmpty())
            continue;
        // The picture starts at the card's corner, so a label's position is translated to the card
        // even when it sits inside another widget.
        const QRect area(label->mapTo(f.card, QPoint(0, 0)), label->size());
        const QColor background = mostFrequentColour(image, area);
        const qreal ratio = Colors::contrastRatio(textColour(label), background);
        // 4.5 to 1 is the WCAG AA minimum for text of normal size.
        QVERIFY2(ratio >= 4.5, qPrintable(QStringLiteral("%1: %2 on %3 is %4")
                                              .arg(label->text(), textColour(label).name(), background.name())
                                              .arg(ratio)));
        ++checked;
    }
    // Without this, a card with no visible text would pass.
    QVERIFY(checked > 0);
}

void TestPhoneSessionCard::longTextsFitTheWidth()
{
    const QString name = QStringLiteral("一个名字非常非常长的项目，长得一行放不下，只能在末尾用省略号截断显示");
    // With margins of 24 on each side, a window 360 wide leaves 312 for the card.
    CardFixture f(name, 360);
    f.session->updateCodeInfo(std::nullopt, kSms + kSms, std::nullopt);
    f.card->refresh();
    QLabel *title = nullptr;
    // Searched by accessible name, which keeps the full project name while the visible text is cut
    // short.
    for (QLabel *label : f.card->findChildren<QLabel *>())
        if (label->accessibleName() == name)
            title = label;
    QVERIFY(title);
    QVERIFY(title->text().endsWith(QChar(0x2026)));
    QVERIFY(title->text().size() < name.size());
    // The shortened text has to fit its label, or the ellipsis itself would be clipped.
    QVERIFY(title->sizeHint().width() <= title->width());
    QVERIFY(f.card->accessibleName().startsWith(name));
    // The SMS wraps: the card grows until every line shows.
    QLabel *sms = labelReading(f.card, kSms + kSms);
    QVERIFY(sms);
    // Retried, because the height for a wrapped text is settled by later layout passes in the
    // event loop.
    QTRY_VERIFY(sms->height() >= sms->heightForWidth(sms->width()));
    QVERIFY(f.card->height() > Theme::numberCardHeight);
    Ui::grabIfAsked(&f.window, QStringLiteral("card-narrow"));

    f.window.resize(1600, 480);
    // The whole name returns once there is room, so the card must shorten from the full name and
    // not from the text last shown.
    QTRY_COMPARE(title->text(), name);
}

void TestPhoneSessionCard::naturalHeightMatchesTheScrollStep()
{
    // The owner scrolls by whole cards, so a card with a one-line SMS stays close to that step.
    CardFixture f;
    f.session->updateCodeInfo(kCode, QStringLiteral("【微信】验证码482913"), 7);
    f.card->refresh();
    // The size hint, not the current height, which the layout may have set differently.
    const int height = f.card->sizeHint().height();
    QVERIFY2(qAbs(height - Theme::numberCardHeight) <= 12, qPrintable(QString::number(height)));
}

void TestPhoneSessionCard::entryAnimationEndsInPlace()
{
    CardFixture f;
    // Places and picture at rest, to compare with during the animation and after it.
    const QRect place = f.card->geometry();
    const QRect belowPlace = f.below->geometry();
    const QImage settled = f.window.grab().toImage();

    QAbstractAnimation *entry = f.card->entryAnimation();
    QVERIFY(entry);
    QCOMPARE(entry->duration(), 800);
    f.card->startEntryAnimation();
    QCOMPARE(entry->state(), QAbstractAnimation::Running);
    // Jumps to a quarter of the 800 ms, so the check does not depend on how fast the machine is.
    entry->setCurrentTime(200);
    // On the way the card looks different, yet nothing in the layout has moved.
    QVERIFY(f.window.grab().toImage() != settled);
    Ui::grabIfAsked(&f.window, QStringLiteral("card-entering"));
    QCOMPARE(f.card->geometry(), place);
    QCOMPARE(f.below->geometry(), belowPlace);

    // The animation runs in real time, not on the manual clock, so this really waits for its end.
    QTRY_COMPARE(entry->state(), QAbstractAnimation::Stopped);
    QCOMPARE(f.card->geometry(), place);
    QCOMPARE(f.below->geometry(), belowPlace);
    // A leftover effect would go on altering how the card is drawn. The picture compared next must
    // equal the one at rest pixel by pixel.
    QVERIFY(!f.card->graphicsEffect());
    QCOMPARE(f.window.grab().toImage(), settled);
}

void TestPhoneSessionCard::tickingTextsSitInTheirRow_data()
{
    QTest::addColumn<int>("from");
    QTest::addColumn<int>("to");
    QTest::addColumn<int>("codeAt"); // -1: no code
    // Each row crosses a moment when the texts change in kind: the lock ends at 10 s, the last
    // minute begins around 540 s, the time is up at 600 s, and a code arrives at 42 s.
    QTest::newRow("through the lock") << 0 << 12 << -1;
    QTest::newRow("into the last minute") << 535 << 545 << -1;
    QTest::newRow("into expiry") << 595 << 602 << -1;
    QTest::newRow("a code comes") << 40 << 44 << 42;
}

void TestPhoneSessionCard::tickingTextsSitInTheirRow()
{
    // Second by second, the countdown and the lock text are as wide as their texts, flush against
    // the status icon and the card's right edge, as high as the row.
    QFETCH(int, from);
    QFETCH(int, to);
    QFETCH(int, codeAt);
    CardFixture f;
    // The release button stays in place through all ticks and serves as the measure for the row's
    // top and height.
    QWidget *release = buttonNamed(f.card, QStringLiteral("释放"));
    QVERIFY(release);
    QLabel *title = labelReading(f.card, QStringLiteral("微信注册"));
    QVERIFY(title);
    // From here on, the session is exactly second seconds old at the top of each pass, and the
    // advance at the end of the loop keeps it so.
    _clock->advance(std::chrono::seconds(from));
    for (int second = from; second <= to; ++second) {
        if (second == codeAt)
            f.session->updateCodeInfo(kCode, kSms, 7);
        f.card->refresh();
        // Delivers the layout requests that refresh() has posted; before that the geometry could
        // still be the old one.
        QCoreApplication::processEvents();
        const QString at = QStringLiteral("at %1 s").arg(second);

        QLabel *time = countdownLabel(f.card);
        QVERIFY2(time, qPrintable(at));
        QCOMPARE(time->width(), textWidth(time, time->text()));
        // The title ends at the card's right inner edge, so the two right edges must agree.
        QCOMPARE(time->geometry().right(), title->geometry().right());
        QCOMPARE(time->y(), release->y());
        QCOMPARE(time->height(), release->height());

        // The row with a code starts at 40 s, long after the lock, so no lock text is expected
        // there either.
        const bool locked = codeAt < 0 && second < PhoneSession::lockSeconds;
        QLabel *lock = lockLabel(f.card);
        QCOMPARE(bool(lock), locked);
        if (lock) {
            QLabel *icon = iconNamed(f.card, QStringLiteral("剩余时间"));
            QVERIFY(icon);
            QCOMPARE(lock->width(), textWidth(lock, lock->text()));
            // QRect::right() is the last column inside: x 100 and width 50 give 149. Adding 1
            // gives the true edge, and from there two row gaps lead to the icon.
            QCOMPARE(lock->geometry().right() + 1 + 2 * Theme::numberCardRowGap, icon->x());
            QCOMPARE(lock->y(), release->y());
            QCOMPARE(lock->height(), release->height());
        }
        _clock->advance(1s);
    }
}

void TestPhoneSessionCard::aTickThatKeepsTheSizesLaysNothingOut()
{
    // The page refreshes every card every second. A countdown whose new text is as wide as the old
    // one must not ask the layouts above the card for room: with a hundred cards that relaid the
    // whole list (each card's height for its width) every second.
    CardFixture f;
    // Past the lock, so only the countdown still changes and no lock text disappears during the
    // run.
    _clock->advance(20s);
    f.card->refresh();
    QCoreApplication::processEvents();
    QLabel *time = countdownLabel(f.card);
    QVERIFY(time);
    int sameWidth = 0;
    for (int second = 21; second <= 140; ++second) {
        // Measured before the tick, as the label is reused and its text changes in refresh().
        const int before = textWidth(time, time->text());
        _clock->advance(1s);
        // A new counter for each second starts at 0, and its filters vanish at the end of the
        // pass.
        LayoutRequests requests;
        requests.watch(f.card);
        requests.watch(&f.window);
        // Layout requests are posted events, so the count is complete only after the event loop
        // has run in the next line.
        f.card->refresh();
        QCoreApplication::processEvents();
        // Ties the loop to the clock: at second 21 there are 579 s left, shown as 09:39.
        QCOMPARE(time->text(), PhoneSessionCard::formatRemainingTime(600 - second));
        // Digits may differ in width, and a wider or narrower text is allowed to ask for a new
        // layout, so those seconds are not checked.
        if (textWidth(time, time->text()) != before)
            continue;
        ++sameWidth;
        QVERIFY2(requests.count() == 0, qPrintable(QStringLiteral("%1 -> %2").arg(second - 1).arg(second)));
    }
    // Most seconds leave the width alone.
    QVERIFY(sameWidth > 0);
}

// Widgets need a full QApplication, so the main function without a GUI will not do here.
QTEST_MAIN(TestPhoneSessionCard)
#include "tst_phone_session_card.moc"
