/*
 * Opens dialogs over a small form and checks how they close, whom they tell and where the focus
 * goes. ScreenFixture supplies an active window, and the tests open a ConfirmDialog on its screen
 * either directly or through ConfirmDialog::ask. The answer is followed along two paths: the
 * closed signal, which comes within the closing call, and coroutines that await the result and
 * store it in a shared optional, empty until then. A closed dialog is deleted later from the event
 * loop, so once that runs it can be looked at only through a QPointer.
 */
#include "support/ui.h"
#include "widgets/common/confirm_dialog.h"
#include "widgets/common/overlay_dialog.h"

#include <QAccessible>
#include <QApplication>
#include <QLineEdit>
#include <QPointer>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>

#include <optional>

namespace {

// Awaits dialog's result the way a screen's flow does and stores it in *out.
QCoro::Task<> awaitResult(OverlayDialog *dialog, std::shared_ptr<std::optional<int>> out)
{
    const int result = co_await dialog->result();
    *out = result;
}

QCoro::Task<> awaitAsk(QWidget *host, std::shared_ptr<std::optional<bool>> out, OverlayDialog::Options options)
{
    const bool confirmed = co_await ConfirmDialog::ask(
        host, QStringLiteral("释放手机号"), QStringLiteral("确定要释放手机号 13800000000 吗？"),
        QStringLiteral("确定释放"), ButtonType::primary, ButtonTone::warning, options);
    *out = confirmed;
}

// A screen stand-in: an active window with a screen widget holding two inputs, the second one
// focused, as when the user opens a confirmation from a form.
struct ScreenFixture
{
    ScreenFixture()
    {
        window.resize(800, 600);
        screen = new QWidget(&window);
        auto *layout = new QVBoxLayout(screen);
        first = new QLineEdit(screen);
        second = new QLineEdit(screen);
        layout->addWidget(first);
        layout->addWidget(second);
        layout->addStretch(1);
        // The window has no layout, so the screen gets its size here once and does not follow
        // later resizes of the window.
        screen->resize(window.size());
        window.show();
        QApplication::setActiveWindow(&window);
        QVERIFY(QTest::qWaitForWindowActive(&window));
        // Set once the window is active, because QApplication::focusWidget() reports a widget only
        // in the active window, and the focus tests start from second.
        second->setFocus(Qt::TabFocusReason);
    }

    // The returned pointer is not the caller's to delete: the dialog goes by itself once closed,
    // or with the screen or window beneath it.
    ConfirmDialog *openConfirm(OverlayDialog::Options options = {})
    {
        auto *dialog =
            new ConfirmDialog(screen, QStringLiteral("拉黑手机号"),
                              QStringLiteral("确定要拉黑手机号 13800000000 吗？\n拉黑后将无法再使用此号码。"),
                              QStringLiteral("确定拉黑"), ButtonType::primary, ButtonTone::danger, options);
        dialog->open();
        return dialog;
    }

    QWidget window;
    QWidget *screen = nullptr;
    QLineEdit *first = nullptr;
    QLineEdit *second = nullptr;
};

enum class Way { Confirm, Cancel, Escape, OutsideClick, InsideClick, CloseCall, Done };

} // namespace

// Lets Way travel through a QVariant, which addColumn and QFETCH need; the macro has to stand at
// global scope.
Q_DECLARE_METATYPE(Way)

class TestOverlayDialog : public QObject
{
    Q_OBJECT

private slots:
    void closingWays_data();
    void closingWays();
    void coversTheWindowAndIsADialog();
    void focusStaysInsideAndComesBack();
    void hostDestroyedWhileOpen_data();
    void hostDestroyedWhileOpen();
    void askGivesTheAnswer_data();
    void askGivesTheAnswer();
    void resultAfterClosingCompletesAtOnce();
};

void TestOverlayDialog::closingWays_data()
{
    QTest::addColumn<Way>("way");
    QTest::addColumn<bool>("escapeAllowed");
    QTest::addColumn<bool>("outsideAllowed");
    QTest::addColumn<std::optional<int>>("expected"); // nothing: the dialog stays open

    const std::optional<int> open;
    const int rejected = OverlayDialog::Rejected;
    QTest::newRow("confirm button") << Way::Confirm << true << true << std::optional<int>(OverlayDialog::Accepted);
    QTest::newRow("cancel button") << Way::Cancel << true << true << std::optional<int>(rejected);
    QTest::newRow("buttons only: confirm")
        << Way::Confirm << false << false << std::optional<int>(OverlayDialog::Accepted);
    QTest::newRow("buttons only: cancel") << Way::Cancel << false << false << std::optional<int>(rejected);
    // In the Escape and outside-click rows the other option is set the opposite way, so a dialog
    // that mixed up the two options would fail.
    QTest::newRow("escape allowed") << Way::Escape << true << false << std::optional<int>(rejected);
    QTest::newRow("escape ignored") << Way::Escape << false << true << open;
    QTest::newRow("outside click allowed") << Way::OutsideClick << false << true << std::optional<int>(rejected);
    QTest::newRow("outside click ignored") << Way::OutsideClick << true << false << open;
    QTest::newRow("click on the panel") << Way::InsideClick << true << true << open;
    // With both options off, closing from code still works: they limit only what the user may do
    // with Escape and the backdrop.
    QTest::newRow("close()") << Way::CloseCall << false << false << std::optional<int>(rejected);
    QTest::newRow("done() with an own code") << Way::Done << false << false << std::optional<int>(7);
}

void TestOverlayDialog::closingWays()
{
    QFETCH(Way, way);
    QFETCH(bool, escapeAllowed);
    QFETCH(bool, outsideAllowed);
    QFETCH(std::optional<int>, expected);
    ScreenFixture fixture;
    QPointer<ConfirmDialog> dialog = fixture.openConfirm({escapeAllowed, outsideAllowed});
    auto result = std::make_shared<std::optional<int>>();
    awaitResult(dialog, result);
    QSignalSpy closed(dialog.data(), &OverlayDialog::closed);

    switch (way) {
    case Way::Confirm:
        QTest::mouseClick(Ui::find<QAbstractButton>(dialog, QStringLiteral("确定拉黑")), Qt::LeftButton);
        break;
    case Way::Cancel:
        QTest::mouseClick(Ui::find<QAbstractButton>(dialog, QStringLiteral("取消")), Qt::LeftButton);
        break;
    case Way::Escape:
        // Sent to the widget with the focus, as a real key press would be, so the dialog has to
        // catch it from a widget inside it.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
        break;
    case Way::OutsideClick:
        // (10, 10) lies on the backdrop, since the panel stands in the middle of the 800 x 600
        // window.
        QTest::mouseClick(dialog, Qt::LeftButton, {}, QPoint(10, 10));
        break;
    case Way::InsideClick:
        QTest::mouseClick(dialog, Qt::LeftButton, {}, dialog->panelGeometry().topLeft() + QPoint(8, 8));
        // A press on the panel released on the backdrop is no click outside either.
        QTest::mousePress(dialog, Qt::LeftButton, {}, dialog->panelGeometry().center());
        // The release point alone would look like an outside click, so the place of the press has
        // to count as well.
        QTest::mouseRelease(dialog, Qt::LeftButton, {}, QPoint(5, 5));
        break;
    case Way::CloseCall:
        dialog->close();
        break;
    case Way::Done:
        dialog->done(7);
        break;
    }

    if (!expected) {
        // Closing happens within the event that closes; nothing closed it.
        QCOMPARE(closed.count(), 0);
        QVERIFY(dialog && dialog->isVisible());
        QVERIFY(!dialog->isFinished());
        QVERIFY(!result->has_value());
        QVERIFY(Ui::find<QAbstractButton>(dialog, QStringLiteral("取消")));
        return;
    }
    // Exactly one signal, and already delivered: closing twice, or only later from the event loop,
    // would both fail here.
    QCOMPARE(closed.count(), 1);
    QCOMPARE(closed.first().first().toInt(), *expected);
    QTRY_COMPARE(*result, expected);
    QTRY_VERIFY(dialog.isNull());
}

void TestOverlayDialog::coversTheWindowAndIsADialog()
{
    ScreenFixture fixture;
    ConfirmDialog *dialog = fixture.openConfirm();
    QCOMPARE(dialog->geometry(), fixture.window.rect());
    // The screen keeps its 800 x 600 here, so following the window to 500 x 400 shows that the
    // dialog takes its size from the window and not from the screen it was opened on.
    fixture.window.resize(500, 400);
    QTRY_COMPARE(dialog->geometry(), fixture.window.rect());
    QVERIFY(dialog->rect().contains(dialog->panelGeometry()));
    QCOMPARE(dialog->panelGeometry().center(), dialog->rect().center());

    QAccessibleInterface *accessible = QAccessible::queryAccessibleInterface(dialog);
    QVERIFY(accessible);
    QCOMPARE(accessible->role(), QAccessible::Dialog);
    QCOMPARE(accessible->text(QAccessible::Name), QStringLiteral("拉黑手机号"));
    QVERIFY(Ui::visibleTexts(dialog).contains(
        QStringLiteral("确定要拉黑手机号 13800000000 吗？\n拉黑后将无法再使用此号码。")));
    Ui::grabIfAsked(&fixture.window, QStringLiteral("confirm_dialog"), 700);

    // The window beneath takes no clicks while the dialog is open.
    QTest::mouseClick(dialog, Qt::LeftButton, {}, fixture.first->geometry().center());
    QVERIFY(!fixture.first->hasFocus());
}

void TestOverlayDialog::focusStaysInsideAndComesBack()
{
    ScreenFixture fixture;
    QCOMPARE(QApplication::focusWidget(), fixture.second);
    ConfirmDialog *dialog = fixture.openConfirm();
    auto *cancel = Ui::find<QAbstractButton>(dialog, QStringLiteral("取消"));
    auto *confirm = Ui::find<QAbstractButton>(dialog, QStringLiteral("确定拉黑"));
    // "取消" first, so that a stray Enter does not confirm.
    QCOMPARE(QApplication::focusWidget(), cancel);

    QList<QWidget *> forward;
    // Two buttons and four steps make two full rounds, so the wrap from the last button back to
    // the first is passed twice.
    for (int i = 0; i < 4; ++i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        forward << QApplication::focusWidget();
    }
    QCOMPARE(forward, (QList<QWidget *>{confirm, cancel, confirm, cancel}));
    // Backwards from cancel, the first button, must wrap to confirm, the last.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab);
    QCOMPARE(QApplication::focusWidget(), confirm);

    // Something beneath that takes the focus gives it back.
    fixture.first->setFocus(Qt::OtherFocusReason);
    QTRY_VERIFY(dialog->isAncestorOf(QApplication::focusWidget()));

    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    // Back to second, which had the focus when the dialog opened, and not to first, which took it
    // from the dialog in between.
    QCOMPARE(QApplication::focusWidget(), fixture.second);
}

void TestOverlayDialog::hostDestroyedWhileOpen_data()
{
    QTest::addColumn<bool>("wholeWindow");
    QTest::newRow("the screen closes") << false;
    QTest::newRow("the window closes") << true;
}

// A host that goes away must not leave a flow waiting: the awaited result becomes Rejected. The
// fixture sits in a unique_ptr so that it can be destroyed in mid-test, while result is shared and
// outlives it.
void TestOverlayDialog::hostDestroyedWhileOpen()
{
    QFETCH(bool, wholeWindow);
    auto fixture = std::make_unique<ScreenFixture>();
    QPointer<ConfirmDialog> dialog = fixture->openConfirm();
    auto result = std::make_shared<std::optional<int>>();
    awaitResult(dialog, result);

    // Deleting the screen takes it out of the window's children, so the window does not delete it
    // again later; fixture->screen must not be used after this.
    if (wholeWindow)
        fixture.reset();
    else
        delete fixture->screen;

    QTRY_COMPARE(*result, std::optional<int>(OverlayDialog::Rejected));
    QTRY_VERIFY(dialog.isNull());
    if (fixture)
        QVERIFY(fixture->window.findChildren<OverlayDialog *>().isEmpty());
}

void TestOverlayDialog::askGivesTheAnswer_data()
{
    QTest::addColumn<QString>("button");
    QTest::addColumn<bool>("confirmed");
    QTest::newRow("confirm") << QStringLiteral("确定释放") << true;
    QTest::newRow("cancel") << QStringLiteral("取消") << false;
    // No button text means the Escape key, which the test sends instead of a click.
    QTest::newRow("escape") << QString() << false;
}

void TestOverlayDialog::askGivesTheAnswer()
{
    QFETCH(QString, button);
    QFETCH(bool, confirmed);
    ScreenFixture fixture;
    auto answer = std::make_shared<std::optional<bool>>();
    awaitAsk(fixture.screen, answer, {});
    // Found without waiting, as ask opens the dialog before the coroutine first suspends.
    auto *dialog = fixture.window.findChild<ConfirmDialog *>();
    QVERIFY(dialog && dialog->isVisible());
    QCOMPARE(Ui::visibleTexts(dialog),
             (QStringList{QStringLiteral("释放手机号"), QStringLiteral("确定要释放手机号 13800000000 吗？")}));
    if (button.isEmpty())
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    else
        QTest::mouseClick(Ui::find<QAbstractButton>(dialog, button), Qt::LeftButton);
    QTRY_COMPARE(*answer, std::optional<bool>(confirmed));
}

void TestOverlayDialog::resultAfterClosingCompletesAtOnce()
{
    ScreenFixture fixture;
    ConfirmDialog *dialog = fixture.openConfirm();
    // Two flows waiting on the same dialog both get its answer.
    auto first = std::make_shared<std::optional<int>>();
    auto second = std::make_shared<std::optional<int>>();
    awaitResult(dialog, first);
    awaitResult(dialog, second);
    // Nothing between here and the late await may run the event loop, or dialog could be a
    // dangling pointer by then.
    dialog->accept();
    dialog->reject(); // too late: the first answer stands
    auto late = std::make_shared<std::optional<int>>();
    awaitResult(dialog, late); // still alive until the event loop deletes it
    // Checked without waiting: awaiting a dialog already closed must finish within the call,
    // whereas the two flows suspended earlier may be resumed later.
    QCOMPARE(*late, std::optional<int>(OverlayDialog::Accepted));
    QTRY_COMPARE(*first, std::optional<int>(OverlayDialog::Accepted));
    QTRY_COMPARE(*second, std::optional<int>(OverlayDialog::Accepted));
}

QTEST_MAIN(TestOverlayDialog)
#include "tst_overlay_dialog.moc"
