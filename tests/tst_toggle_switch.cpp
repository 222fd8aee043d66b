/*
 * Drives a real ToggleSwitch in a shown window and judges it by the colours it paints. Each row
 * builds a fresh SwitchFixture, brings the switch into a state by clicks, setChecked() or focus,
 * and samples single pixels of a grabbed image. Sliding and repainting take time, so pixel checks
 * that may come too early are retried. The sampled points are fixed coordinates that hold only for
 * the size checked in keepsItsCompactSize().
 */
#include "support/ui.h"
#include "utils/colors.h"
#include "utils/theme.h"
#include "widgets/common/common_style.h"
#include "widgets/common/toggle_switch.h"

#include <QHBoxLayout>
#include <QImage>
#include <QTest>

namespace {

// A white window holding one switch at its size hint.
struct SwitchFixture
{
    QWidget window;
    ToggleSwitch *toggle = nullptr;

    // The focus checks need an active window. If it does not become active this only warns, so the
    // other cases still run.
    SwitchFixture()
    {
        window.resize(120, 60);
        window.setAutoFillBackground(true);
        QPalette palette = window.palette();
        palette.setColor(QPalette::Window, Qt::white);
        window.setPalette(palette);
        auto *layout = new QHBoxLayout(&window);
        toggle = new ToggleSwitch(&window);
        toggle->setAccessibleName(QStringLiteral("开关"));
        layout->addWidget(toggle, 0, Qt::AlignCenter);
        window.show();
        window.activateWindow();
        if (!QTest::qWaitForWindowActive(&window))
            qWarning("window not active");
    }

    // Renders the switch anew on each call, which is what lets the retrying checks see progress.
    // The point is used as an image pixel, so it equals a widget position at a device pixel ratio
    // of 1.
    QColor pixel(QPoint at) const { return toggle->grab().toImage().pixelColor(at); }
};

// Allows for blended edges: each channel may differ by up to 8, so 255 against 247 passes and 255
// against 246 does not. Alpha is not compared.
bool near(const QColor &a, const QColor &b)
{
    return qAbs(a.red() - b.red()) <= 8 && qAbs(a.green() - b.green()) <= 8 && qAbs(a.blue() - b.blue()) <= 8;
}

QString describe(const QColor &colour)
{
    return colour.name();
}

} // namespace

class TestToggleSwitch : public QObject
{
    Q_OBJECT

private slots:
    void keepsItsCompactSize();
    void knobSlidesToTheOnEnd_data();
    void knobSlidesToTheOnEnd();
    void ringOnlyForKeyboardFocus_data();
    void ringOnlyForKeyboardFocus();
};

void TestToggleSwitch::keepsItsCompactSize()
{
    SwitchFixture fixture;
    QCOMPARE(fixture.toggle->size(), QSize(36, 20));
}

void TestToggleSwitch::knobSlidesToTheOnEnd_data()
{
    QTest::addColumn<int>("clicks");
    QTest::addColumn<bool>("on");
    QTest::newRow("untouched") << 0 << false;
    QTest::newRow("clicked once") << 1 << true;
    QTest::newRow("clicked twice") << 2 << false;
}

void TestToggleSwitch::knobSlidesToTheOnEnd()
{
    QFETCH(int, clicks);
    QFETCH(bool, on);
    SwitchFixture fixture;
    for (int i = 0; i < clicks; ++i)
        QTest::mouseClick(fixture.toggle, Qt::LeftButton);
    QCOMPARE(fixture.toggle->isChecked(), on);

    // Sampled on the middle line: the knob (white) at one end, the track's colour at the other.
    const QPoint left(9, 10);
    // Mirrors the left point: 9 pixels in from the last column, 35, of a switch 36 wide.
    const QPoint right(26, 10);
    const QColor track = on ? Theme::switchTrackOn : Theme::switchTrackOff;
    const QPoint knobAt = on ? right : left;
    const QPoint trackAt = on ? left : right;
    // The knob is still sliding right after a click, so the grab is repeated until the colour fits
    // or the time runs out.
    QTRY_VERIFY2(near(fixture.pixel(knobAt), Theme::switchKnob), qPrintable(describe(fixture.pixel(knobAt))));
    QTRY_VERIFY2(near(fixture.pixel(trackAt), track), qPrintable(describe(fixture.pixel(trackAt))));
    Ui::grabIfAsked(&fixture.window, QStringLiteral("toggle_switch_%1").arg(on ? u"on" : u"off"));
}

void TestToggleSwitch::ringOnlyForKeyboardFocus_data()
{
    QTest::addColumn<bool>("keyboard");
    QTest::addColumn<bool>("on");
    QTest::newRow("tab, off") << true << false;
    QTest::newRow("tab, on") << true << true;
    QTest::newRow("click, on") << false << true;
}

void TestToggleSwitch::ringOnlyForKeyboardFocus()
{
    QFETCH(bool, keyboard);
    QFETCH(bool, on);
    SwitchFixture fixture;
    ToggleSwitch *toggle = fixture.toggle;
    // The switch may have received focus when the window was shown. Focus given to a widget that
    // already has it sends no new event, so the Tab reason would never arrive.
    toggle->clearFocus();
    if (keyboard) {
        toggle->setChecked(on);
        toggle->setFocus(Qt::TabFocusReason);
    } else {
        // The click both focuses the switch and turns it on from off, so the only mouse row is an
        // "on" row.
        QTest::mouseClick(toggle, Qt::LeftButton);
    }
    // Focus is there in both branches; only the reason it came for differs.
    QVERIFY(toggle->hasFocus());
    // The ring runs along the track's edge; inside it a light line keeps it apart from a
    // brand-coloured track.
    const QPoint edge(18, 1);
    const QPoint inside(18, 2);
    if (keyboard) {
        QTRY_VERIFY2(near(fixture.pixel(edge), Theme::focusRing), qPrintable(describe(fixture.pixel(edge))));
        // Checked once, without a retry: the ring was found on the edge just before, so the
        // repaint has happened.
        QVERIFY2(!near(fixture.pixel(inside), Theme::focusRing), qPrintable(describe(fixture.pixel(inside))));
    } else {
        QTRY_VERIFY2(near(fixture.pixel(edge), Theme::switchTrackOn), qPrintable(describe(fixture.pixel(edge))));
        QVERIFY2(near(fixture.pixel(inside), Theme::switchTrackOn), qPrintable(describe(fixture.pixel(inside))));
    }
    // The row's name becomes part of a file name: "tab, off" loses its comma and gives
    // toggle_switch_focus_tab_off.
    Ui::grabIfAsked(&fixture.window,
                    QStringLiteral("toggle_switch_focus_%1")
                        .arg(QString::fromUtf8(QTest::currentDataTag()).remove(u',').replace(u' ', u'_')));
}

QTEST_MAIN(TestToggleSwitch)
#include "tst_toggle_switch.moc"
