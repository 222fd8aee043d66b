/*
 * Drives real windows to check that KeyboardFocus tells focus from the keyboard apart from focus
 * that came another way, and that the control repaints when the answer changes. FocusWindow puts a
 * line edit above the control and gives it the focus first, so each test starts with the control
 * unfocused. Focus is then moved by hand with a chosen reason, and PaintCounter shows whether a
 * repaint followed. Paints arrive through the event loop, which is why they are awaited while the
 * state is compared at once.
 */
#include "widgets/common/keyboard_focus.h"

#include <QLineEdit>
#include <QScrollArea>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>

namespace {

// Counts the paint events of a widget.
class PaintCounter : public QObject
{
public:
    explicit PaintCounter(QWidget *widget) { widget->installEventFilter(this); }
    int count = 0;

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::Paint)
            ++count;
        // False passes the event on, so the watched widget still paints as usual.
        return false;
    }
};

// A window with a field that holds the focus first, and the control under test.
struct FocusWindow
{
    QWidget window;
    QLineEdit *before = nullptr;

    // Takes over the control by making it a child of the window member, which deletes its children
    // when it goes. The control must therefore be created with new and not be deleted by the test.
    explicit FocusWindow(QWidget *control)
    {
        window.resize(300, 200);
        auto *layout = new QVBoxLayout(&window);
        before = new QLineEdit(&window);
        layout->addWidget(before);
        control->setParent(&window);
        layout->addWidget(control);
        window.show();
        window.activateWindow();
        if (!QTest::qWaitForWindowActive(&window))
            qWarning("window not active");
        before->setFocus(Qt::OtherFocusReason);
    }
};

} // namespace

// Whether a control's focus came from the keyboard, for the ring it paints only then.
class TestKeyboardFocus : public QObject
{
    Q_OBJECT

private slots:
    void onlyKeyboardFocusShows_data();
    void onlyKeyboardFocusShows();
    void theControlTakesThePolicy_data();
    void theControlTakesThePolicy();
    void aScrollAreaRepaintsItsViewport();
};

void TestKeyboardFocus::onlyKeyboardFocusShows_data()
{
    QTest::addColumn<Qt::FocusReason>("reason");
    QTest::addColumn<bool>("shown");
    QTest::newRow("Tab") << Qt::TabFocusReason << true;
    QTest::newRow("Shift+Tab") << Qt::BacktabFocusReason << true;
    QTest::newRow("a shortcut") << Qt::ShortcutFocusReason << true;
    QTest::newRow("a click") << Qt::MouseFocusReason << false;
    QTest::newRow("the program") << Qt::OtherFocusReason << false;
    QTest::newRow("a popup closing") << Qt::PopupFocusReason << false;
}

void TestKeyboardFocus::onlyKeyboardFocusShows()
{
    QFETCH(Qt::FocusReason, reason);
    QFETCH(bool, shown);
    auto *control = new QWidget;
    control->setFixedSize(80, 30);
    auto *focus = new KeyboardFocus(control);
    FocusWindow fixture(control);
    QTRY_VERIFY(fixture.before->hasFocus());
    QSignalSpy changed(focus, &KeyboardFocus::changed);
    PaintCounter paints(control);

    control->setFocus(reason);
    QVERIFY(control->hasFocus());
    QCOMPARE(focus->isShown(), shown);
    // The signal counts once in the rows with shown false too: it follows the focus, not the ring.
    QCOMPARE(changed.size(), 1);
    QTRY_VERIFY(paints.count > 0);

    // Gone with the focus, whatever brought it.
    paints.count = 0;
    // Leaving with a Tab reason shows that only the reason for gaining the focus matters; the
    // state must still drop to false.
    fixture.before->setFocus(Qt::TabFocusReason);
    QVERIFY(!control->hasFocus());
    QVERIFY(!focus->isShown());
    QCOMPARE(changed.size(), 2);
    QTRY_VERIFY(paints.count > 0);
}

void TestKeyboardFocus::theControlTakesThePolicy_data()
{
    QTest::addColumn<Qt::FocusPolicy>("policy");
    QTest::newRow("strong") << Qt::StrongFocus;
    QTest::newRow("Tab only") << Qt::TabFocus;
}

void TestKeyboardFocus::theControlTakesThePolicy()
{
    QFETCH(Qt::FocusPolicy, policy);
    QWidget control;
    QCOMPARE(control.focusPolicy(), Qt::NoFocus);
    new KeyboardFocus(&control, policy);
    QCOMPARE(control.focusPolicy(), policy);
}

void TestKeyboardFocus::aScrollAreaRepaintsItsViewport()
{
    auto *area = new QScrollArea;
    auto *focus = new KeyboardFocus(area);
    FocusWindow fixture(area);
    QTRY_VERIFY(fixture.before->hasFocus());
    // A scroll area draws its content on the viewport, a separate child widget, so the paints are
    // counted there and not on the area itself.
    PaintCounter paints(area->viewport());
    area->setFocus(Qt::TabFocusReason);
    QVERIFY(focus->isShown());
    QTRY_VERIFY(paints.count > 0);
}

QTEST_MAIN(TestKeyboardFocus)
#include "tst_keyboard_focus.moc"
