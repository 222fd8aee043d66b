/*
 * Drives a CustomButton through Qt Test and checks both how it behaves and how it paints. Most
 * tests put the button in a shown window, bring it into a state with simulated input or setters,
 * and then read signals, the accessibility interface or pixels grabbed from the widget. Tests with
 * a matching _data slot run once for each row of its table. Effects that come through the event
 * loop, such as animation and layout, are polled with the QTRY macros, while effects that must be
 * there at once are compared directly.
 */
#include "support/ui.h"
#include "utils/colors.h"
#include "utils/theme.h"
#include "widgets/common/common_style.h"
#include "widgets/common/custom_button.h"

#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QSignalSpy>
#include <QTest>
#include <QHBoxLayout>
#include <QVBoxLayout>

// A window holding one "登录" button that fills its width, as on the login form.
struct ButtonFixture
{
    ButtonFixture()
    {
        // With a 400 pixel window, no layout margins and only a vertical alignment, the button
        // gets the full 400 pixels of width but keeps its own height instead of stretching to 120.
        window.resize(400, 120);
        auto *layout = new QVBoxLayout(&window);
        layout->setContentsMargins(0, 0, 0, 0);
        button = new CustomButton(QStringLiteral("登录"), ButtonType::primary);
        button->setFullWidth(true);
        layout->addWidget(button, 0, Qt::AlignTop);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
    }

    QWidget window;
    // Not owned here: adding the button to the layout makes it a child of the window, which
    // deletes it together with the fixture.
    CustomButton *button = nullptr;
};

// The routes by which a user, code or an assistive tool can trigger the button; each has its own
// case in clickRunsTheActionUnlessLoading().
enum class ClickWay { Mouse, Space, Enter, ClickCall, AccessiblePress };
// Registers the enums as meta-types so that they can be columns in the test tables.
Q_DECLARE_METATYPE(ClickWay)
Q_DECLARE_METATYPE(ButtonSize)

class TestCustomButton : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test calls a slot ending in _data to fill the table for the test of the same name and
    // does not run it as a test itself, so the two names must stay in step.
    void clickRunsTheActionUnlessLoading_data();
    void clickRunsTheActionUnlessLoading();
    void pressScalesDownAndBack();
    void loadingPressDoesNotAnimate();
    void loadingLooksGreyWithAMovingSpinner();
    void accessibleAsABusyButton();
    void buttonTypes_data();
    void buttonTypes();
    void fullWidthAndHeight();
    void labelReadsOnItsBackground_data();
    void labelReadsOnItsBackground();
    void loadingTextStandsInForTheLabel();
    void smallerSizesKeepTheWholeLabel_data();
    void smallerSizesKeepTheWholeLabel();
};

void TestCustomButton::clickRunsTheActionUnlessLoading_data()
{
    // The column names and types here must match the QFETCH lines in the test. Five ways, each
    // with and without loading, give ten rows.
    QTest::addColumn<ClickWay>("way");
    QTest::addColumn<bool>("loading");
    const QList<QPair<const char *, ClickWay>> ways = {{"mouse", ClickWay::Mouse},
                                                       {"space", ClickWay::Space},
                                                       {"enter", ClickWay::Enter},
                                                       {"click()", ClickWay::ClickCall},
                                                       {"accessible press", ClickWay::AccessiblePress}};
    for (const auto &[name, way] : ways) {
        QTest::addRow("%s", name) << way << false;
        QTest::addRow("%s while loading", name) << way << true;
    }
}

void TestCustomButton::clickRunsTheActionUnlessLoading()
{
    QFETCH(ClickWay, way);
    QFETCH(bool, loading);
    ButtonFixture fixture;
    CustomButton *button = fixture.button;
    // Focus is requested before loading starts, because a loading button is disabled and a
    // disabled widget cannot take focus.
    button->setFocus();
    button->setLoading(loading);
    QSignalSpy clicked(button, &QAbstractButton::clicked);

    switch (way) {
    case ClickWay::Mouse:
        QTest::mouseClick(button, Qt::LeftButton, {}, button->rect().center());
        break;
    case ClickWay::Space:
        QTest::keyClick(button, Qt::Key_Space);
        break;
    case ClickWay::Enter:
        QTest::keyClick(button, Qt::Key_Return);
        break;
    case ClickWay::ClickCall:
        button->click();
        break;
    case ClickWay::AccessiblePress: {
        QAccessibleInterface *accessible = QAccessible::queryAccessibleInterface(button);
        QVERIFY(accessible && accessible->actionInterface());
        accessible->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
        break;
    }
    }
    // The accessibility press animates the click: the button goes down at once and the click
    // arrives a moment later. A loading button does not even go down.
    if (loading) {
        // The click count alone would prove little for the accessible press, whose click comes
        // late: it would still be 0 here even if a click were on its way. Not being down shows
        // that none was started.
        QVERIFY(!button->isDown());
        QCOMPARE(clicked.count(), 0);
    } else {
        // The mouse, key and click() cases have already counted their click by now; the polling is
        // for the accessible press.
        QTRY_COMPARE(clicked.count(), 1);
    }

    // Once the login is over the button works again.
    if (loading) {
        // The same spy goes on counting, so a total of exactly 1 shows both that the blocked
        // attempt added nothing and that this click, which is emitted before click() returns, got
        // through.
        button->setLoading(false);
        button->click();
        QCOMPARE(clicked.count(), 1);
    }
}

void TestCustomButton::pressScalesDownAndBack()
{
    ButtonFixture fixture;
    CustomButton *button = fixture.button;
    QCOMPARE(button->pressScale(), 1.0);
    QTest::mousePress(button, Qt::LeftButton, {}, button->rect().center());
    // The mouse stays down until the scale has reached its pressed value, so the release that
    // follows tests the whole way back up to 1.0.
    QTRY_COMPARE(button->pressScale(), Theme::buttonPressedScale);
    QTest::mouseRelease(button, Qt::LeftButton, {}, button->rect().center());
    QTRY_COMPARE(button->pressScale(), 1.0);
}

void TestCustomButton::loadingPressDoesNotAnimate()
{
    ButtonFixture fixture;
    CustomButton *button = fixture.button;
    button->setLoading(true);
    // The press animation starts only from the pressed signal.
    QSignalSpy pressed(button, &QAbstractButton::pressed);
    QTest::mousePress(button, Qt::LeftButton, {}, button->rect().center());
    QCOMPARE(pressed.count(), 0);
    QVERIFY(!button->isDown());
    // The scale is read at once, when an animation would hardly have moved it. The firm evidence
    // is the pressed count of 0 above, since without that signal no animation starts.
    QCOMPARE(button->pressScale(), 1.0);
    QTest::mouseRelease(button, Qt::LeftButton, {}, button->rect().center());
    QCOMPARE(button->pressScale(), 1.0);
}

void TestCustomButton::loadingLooksGreyWithAMovingSpinner()
{
    ButtonFixture fixture;
    CustomButton *button = fixture.button;
    // Left of the content: the gradient starts at the brand colour.
    const QPoint side(4, button->height() / 2);
    const QColor normal = button->grab().toImage().pixelColor(side);
    // Loose limits that only ask for a clearly blue colour, so a small change of the brand shade
    // does not break the test.
    QVERIFY2(normal.blue() > 200 && normal.red() < 150, qPrintable(normal.name()));

    button->setLoading(true);
    const QImage first = button->grab().toImage();
    // Worked over pure white, red is 0.3 * 156 + 0.7 * 255, about 225, and blue is 0.3 * 175 + 0.7
    // * 255, about 231. That passes the limit of 200 with a difference of about 6, well under 16.
    const QColor grey = first.pixelColor(side);
    // #9CA3AF at 30 % over a light background: a pale, nearly neutral grey.
    QVERIFY2(grey.red() > 200 && qAbs(grey.red() - grey.blue()) < 16, qPrintable(grey.name()));
    // Each poll grabs a new image and compares it with the first one; a single differing frame is
    // enough to show that something moves.
    QTRY_VERIFY(button->grab().toImage() != first);

    button->setLoading(false);
    // An exact match with the first sample, so no trace of the grey may remain after loading.
    QCOMPARE(button->grab().toImage().pixelColor(side), normal);
}

void TestCustomButton::accessibleAsABusyButton()
{
    ButtonFixture fixture;
    // The interface is fetched once and read again after each change, so its answers have to
    // follow the button's current state.
    QAccessibleInterface *accessible = QAccessible::queryAccessibleInterface(fixture.button);
    QVERIFY(accessible);
    QCOMPARE(accessible->role(), QAccessible::Button);
    QCOMPARE(accessible->text(QAccessible::Name), QStringLiteral("登录"));
    QVERIFY(accessible->text(QAccessible::Description).isEmpty());

    fixture.button->setLoading(true);
    QCOMPARE(accessible->text(QAccessible::Name), QStringLiteral("登录"));
    // Only the presence of a description is required while loading, so its wording can change
    // freely.
    QVERIFY(!accessible->text(QAccessible::Description).isEmpty());
    QVERIFY(accessible->state().disabled);

    fixture.button->setLoading(false);
    QVERIFY(accessible->text(QAccessible::Description).isEmpty());
    QVERIFY(!accessible->state().disabled);
}

void TestCustomButton::buttonTypes_data()
{
    QTest::addColumn<ButtonType>("type");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QColor>("labelColor");
    // The white is wrapped in QColor because a row value must have exactly the type of its column;
    // a bare Qt::white is a Qt::GlobalColor.
    QTest::newRow("primary") << ButtonType::primary << QStringLiteral("ButtonType.primary") << QColor(Qt::white);
    QTest::newRow("secondary") << ButtonType::secondary << QStringLiteral("ButtonType.secondary") << QColor(Qt::white);
    QTest::newRow("outline") << ButtonType::outline << QStringLiteral("ButtonType.outline") << Theme::brand;
    QTest::newRow("text") << ButtonType::text << QStringLiteral("ButtonType.text") << Theme::brand;
}

void TestCustomButton::buttonTypes()
{
    QFETCH(ButtonType, type);
    QFETCH(QString, name);
    QFETCH(QColor, labelColor);
    QCOMPARE(toString(type), name);
    // This button is never shown, so labelColor() has to give its answer without any painting.
    CustomButton button(QStringLiteral("登录"), type);
    QCOMPARE(button.labelColor(), labelColor);
}

void TestCustomButton::fullWidthAndHeight()
{
    ButtonFixture fixture;
    QCOMPARE(fixture.button->width(), 400);
    QCOMPARE(fixture.button->height(), 48);

    fixture.button->setFullWidth(false);
    // The new width arrives only when the layout runs again, hence the polling. The limit is half
    // the window, well clear of the former 400.
    QTRY_VERIFY(fixture.button->width() < 200);
    fixture.button->setFixedHeight(56);
    QTRY_COMPARE(fixture.button->height(), 56);
}

namespace {

// The looks in which labelReadsOnItsBackground() grabs the button.
enum class State { Normal, Hovered, Pressed, Disabled };

// The label's colour as painted: the pixel inside the label's area that stands out most from the
// background next to the label.
QColor paintedLabel(const QImage &image, const QRect &label, const QColor &background)
{
    QColor best = background;
    // A colour has a contrast of 1.0 with itself, so this is the lowest possible start. If no
    // pixel stands out, the background itself is returned and the caller's 3:1 check fails. Glyph
    // edges are blended with the background, which is why the strongest pixel is taken and not an
    // average.
    qreal bestContrast = 1.0;
    // QRect's bottom() and right() are the last row and column inside the rectangle, so both loops
    // include them.
    for (int y = label.top(); y <= label.bottom(); ++y)
        for (int x = label.left(); x <= label.right(); ++x) {
            const QColor pixel = image.pixelColor(x, y);
            const qreal contrast = Colors::contrastRatio(pixel, background);
            if (contrast > bestContrast) {
                bestContrast = contrast;
                best = pixel;
            }
        }
    return best;
}

} // namespace

// This macro specialises a Qt template and so has to stand outside the unnamed namespace, and
// before State is first used as a column.
Q_DECLARE_METATYPE(State)

void TestCustomButton::labelReadsOnItsBackground_data()
{
    QTest::addColumn<ButtonType>("type");
    QTest::addColumn<ButtonTone>("tone");
    QTest::addColumn<State>("state");
    const QList<QPair<const char *, ButtonType>> types = {{"primary", ButtonType::primary},
                                                          {"secondary", ButtonType::secondary},
                                                          {"outline", ButtonType::outline},
                                                          {"text", ButtonType::text}};
    const QList<QPair<const char *, ButtonTone>> tones = {{"brand", ButtonTone::brand},
                                                          {"warning", ButtonTone::warning},
                                                          {"notice", ButtonTone::notice},
                                                          {"danger", ButtonTone::danger}};
    const QList<QPair<const char *, State>> states = {{"normal", State::Normal},
                                                      {"hovered", State::Hovered},
                                                      {"pressed", State::Pressed},
                                                      {"disabled", State::Disabled}};
    // Four types, four tones and four states give 64 rows, with tags such as "primary brand
    // normal".
    for (const auto &[typeName, type] : types)
        for (const auto &[toneName, tone] : tones)
            for (const auto &[stateName, state] : states)
                QTest::addRow("%s %s %s", typeName, toneName, stateName) << type << tone << state;
}

// Every kind, tone and state paints its label legibly: the contrast between the label and the
// background around it is at least 3:1 (the least for large or bold text and for controls).
void TestCustomButton::labelReadsOnItsBackground()
{
    QFETCH(ButtonType, type);
    QFETCH(ButtonTone, tone);
    QFETCH(State, state);
    QWidget window;
    QPalette palette = window.palette();
    // Fixes the window colour to the theme's surface, so the result does not hang on the desktop's
    // palette.
    palette.setColor(QPalette::Window, Theme::surface);
    window.setPalette(palette);
    window.setAutoFillBackground(true);
    window.resize(240, 80);
    auto *button = new CustomButton(QStringLiteral("确定释放"), type, &window);
    button->setTone(tone);
    button->setGeometry(20, 16, 200, 48);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));

    const QPoint spot(8, button->height() / 2); // inside the button, left of the label
    switch (state) {
    case State::Normal:
        break;
    case State::Hovered:
        QTest::mouseMove(button, spot);
        // The enter event may come a little after the simulated move, so wait for it before
        // grabbing.
        QTRY_VERIFY(button->underMouse());
        break;
    case State::Pressed:
        QTest::mousePress(button, Qt::LeftButton, {}, spot);
        QVERIFY(button->isDown());
        // Waits for the press animation to end, so that the image shows the settled pressed look
        // and not a frame on the way.
        QTRY_COMPARE(button->pressScale(), Theme::buttonPressedScale);
        break;
    case State::Disabled:
        button->setEnabled(false);
        break;
    }

    const QImage image = button->grab().toImage();
    // Rebuilds the label's font to find where the text lies, so size and weight must match what
    // the button paints with. If they drift apart, the box and the two sample points move off the
    // label.
    QFont labelFont = button->font();
    labelFont.setPixelSize(Theme::buttonLabelPx);
    labelFont.setWeight(QFont::DemiBold);
    const int labelWidth = QFontMetrics(labelFont).horizontalAdvance(button->text());
    // For a label 64 pixels wide in the 200 by 48 button, the box starts at x = 68 and ends at
    // 131, over rows 16 to 31. The background is then sampled at x = 56 and x = 143, in row 23.
    const QRect label(QPoint((button->width() - labelWidth) / 2, button->height() / 2 - 8), QSize(labelWidth, 16));
    // The background on both sides of the label: a gradient differs from one end to the other.
    const QList<QPoint> sides = {QPoint(label.left() - 12, label.center().y()),
                                 QPoint(label.right() + 12, label.center().y())};
    for (const QPoint &side : sides) {
        const QColor background = image.pixelColor(side);
        const QColor painted = paintedLabel(image, label, background);
        const qreal contrast = Colors::contrastRatio(painted, background);
        QVERIFY2(contrast >= 3.0, qPrintable(QStringLiteral("label %1 on %2: %3:1")
                                                 .arg(painted.name(), background.name())
                                                 .arg(contrast, 0, 'f', 2)));
    }
    // Spaces in the row's tag become underscores, as in "button_primary_brand_normal".
    Ui::grabIfAsked(button,
                    QStringLiteral("button_%1")
                        .arg(QString::fromLatin1(QTest::currentDataTag()).replace(QLatin1Char(' '), QLatin1Char('_'))));
    // The press is held until after the last use of the button's image, then released so that the
    // next row starts with no mouse button down.
    if (state == State::Pressed)
        QTest::mouseRelease(button, Qt::LeftButton, {}, spot);
}

void TestCustomButton::loadingTextStandsInForTheLabel()
{
    ButtonFixture fixture;
    CustomButton *button = fixture.button;
    button->setText(QStringLiteral("获取号码"));
    button->setLoadingText(QStringLiteral("获取中"));
    button->setLoading(true);
    // text() itself returns the loading text while loading, so the button has to keep the real
    // label elsewhere to bring it back afterwards.
    QCOMPARE(button->text(), QStringLiteral("获取中"));
    QVERIFY(!button->isEnabled());
    QAccessibleInterface *accessible = QAccessible::queryAccessibleInterface(button);
    QCOMPARE(accessible->text(QAccessible::Name), QStringLiteral("获取中"));
    button->setLoading(false);
    QCOMPARE(button->text(), QStringLiteral("获取号码"));
    QVERIFY(button->isEnabled());
}

void TestCustomButton::smallerSizesKeepTheWholeLabel_data()
{
    QTest::addColumn<ButtonSize>("size");
    QTest::addColumn<int>("height");
    QTest::newRow("medium") << ButtonSize::medium << Theme::buttonMediumHeight;
    QTest::newRow("small") << ButtonSize::small << Theme::buttonSmallHeight;
}

void TestCustomButton::smallerSizesKeepTheWholeLabel()
{
    QFETCH(ButtonSize, size);
    QFETCH(int, height);
    QWidget window;
    auto *layout = new QHBoxLayout(&window);
    auto *button = new CustomButton(QStringLiteral("批量释放"), ButtonType::outline);
    button->setButtonSize(size);
    button->setIconKind(Icons::Kind::Delete);
    layout->addWidget(button);
    // The stretch takes up spare width, so the button stays near the width it asks for and the
    // check below measures that request.
    layout->addStretch();
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QCOMPARE(button->height(), height);
    // Room for the icon, the gap and the label, so nothing is cut with an ellipsis.
    QFont font = button->font();
    // As in labelReadsOnItsBackground(), the font is rebuilt with the weight and pixel size of the
    // label. Padding is left out of the sum, so it is a lower bound for the width.
    font.setWeight(QFont::DemiBold);
    font.setPixelSize(size == ButtonSize::small ? Theme::buttonSmallLabelPx : Theme::buttonMediumLabelPx);
    QVERIFY(button->width() >= QFontMetrics(font).horizontalAdvance(button->text()) + Theme::buttonIconSpacing +
                                   (size == ButtonSize::small ? Theme::buttonSmallIconPx : Theme::buttonMediumIconPx));
}

// Provides main() with an application object and runs the private slots. The moc output is
// included below because the Q_OBJECT class is declared in a .cpp file.
QTEST_MAIN(TestCustomButton)
#include "tst_custom_button.moc"
