/*
 * Exercises a note that opens as an overlay inside a window, and the round corner button that
 * opens it. WindowFixture provides a shown and active window, and openDialog() puts the note on it
 * as a child. The cases then act through mouse, keyboard or accessibility actions and look at the
 * panel's geometry, the checked tab, the visible item labels and the focus. Results that may
 * arrive later, such as a resize, a section change or the deletion of a closed note, are awaited
 * with the QTRY macros; what must happen within a click is compared at once.
 */
#include "screens/auth/auth_style.h"
#include "screens/auth/developer_button.h"
#include "screens/auth/developer_dialog.h"
#include "support/ui.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QApplication>
#include <QGraphicsOpacityEffect>
#include <QLabel>
#include <QPointer>
#include <QSignalSpy>
#include <QTest>

namespace {

// Matches the accessible name or the widget's "text" property, so labels and buttons can be found
// by what they display even if no accessible name was set. The first match in findChildren order
// is returned, or null.
template <typename T> T *findByAccessibleName(QWidget *root, const QString &name)
{
    const auto candidates = root->findChildren<T *>();
    for (T *candidate : candidates)
        if (candidate->accessibleName() == name || candidate->property("text").toString() == name)
            return candidate;
    return nullptr;
}

// The section items the user can see now.
QList<QLabel *> visibleItemLabels(DeveloperDialog *dialog)
{
    // Gathers the items of all sections first, so that the result tells which sections are on
    // screen. If items of a second section were visible too, they would be in the list and a
    // comparison with one section's items would fail.
    QStringList allItems;
    for (const DeveloperSection &section : dialog->sections())
        allItems << section.items;
    QList<QLabel *> labels;
    const auto candidates = dialog->findChildren<QLabel *>();
    for (QLabel *label : candidates)
        if (label->isVisible() && allItems.contains(label->text()))
            labels << label;
    return labels;
}

QStringList texts(const QList<QLabel *> &labels)
{
    QStringList result;
    for (QLabel *label : labels)
        result << label->text();
    return result;
}

// The login screen stand-in: a shown, active top-level window.
struct WindowFixture
{
    explicit WindowFixture(QSize size = QSize(800, 600))
    {
        // The size is set before the window is shown, and the activation is awaited because the
        // Escape and Tab cases rely on QApplication::focusWidget().
        window.resize(size);
        window.show();
        QApplication::setActiveWindow(&window);
        QVERIFY(QTest::qWaitForWindowActive(&window));
    }

    DeveloperDialog *openDialog()
    {
        // The window is the parent. A test that closes the note should hold it in a QPointer,
        // since closing also deletes it.
        auto *dialog = new DeveloperDialog(&window);
        dialog->open();
        return dialog;
    }

    QWidget window;
};

enum class CloseWay { OutsideClick, CloseButton, Escape };

} // namespace

// Lets QVariant carry the enum, which addColumn and QFETCH need. The macro specialises a Qt
// template and therefore has to stand outside the unnamed namespace.
Q_DECLARE_METATYPE(CloseWay)

class TestDeveloperDialog : public QObject
{
    Q_OBJECT

private slots:
    void panelSizeFollowsTheWindow_data();
    void panelSizeFollowsTheWindow();
    void closes_data();
    void closes();
    void clickInsidePanelKeepsItOpen();
    void opensOnTheFirstSectionWithItsTexts();
    void clickingATabShowsItsSection();
    void clickingTheSelectedTabChangesNothing();
    void aTabsToggleActionShowsItsSection();
    void tabKeyStaysInsideTheNote();
    void developerButtonOpensTheNote_data();
    void developerButtonOpensTheNote();
    void developerButtonHoverShowsTheLabel();
    void developerButtonSitsInTheCorner();
};

void TestDeveloperDialog::panelSizeFollowsTheWindow_data()
{
    QTest::addColumn<QSize>("window");
    QTest::addColumn<QSize>("panel");
    // The numbers fit a panel of 85% of the window's width up to 550, and 75% of its height up to
    // 650. A width of 500 gives 425, while 800 would give 680 and is held at 550. A height of 600
    // gives 450, while 1000 would give 750 and is held at 650.
    QTest::newRow("800 x 600") << QSize(800, 600) << QSize(550, 450);
    QTest::newRow("500 x 400") << QSize(500, 400) << QSize(425, 300);
    QTest::newRow("login window") << QSize(930, 600) << QSize(550, 450);
    QTest::newRow("tall window") << QSize(1200, 1000) << QSize(550, 650);
}

void TestDeveloperDialog::panelSizeFollowsTheWindow()
{
    QFETCH(QSize, window);
    QFETCH(QSize, panel);
    // Starts at a size that no row uses, so each row brings a real resize while the note is open,
    // and the panel has to follow it.
    WindowFixture fixture(QSize(1000, 1000));
    DeveloperDialog *dialog = fixture.openDialog();
    QWidget *shown = dialog->findChild<QWidget *>(QStringLiteral("developerPanel"));
    QVERIFY(shown);

    fixture.window.resize(window);
    // The note must cover the whole window. Waiting for that first makes sure the resize has
    // reached the note before the panel is measured.
    QTRY_COMPARE(dialog->geometry(), QRect(QPoint(0, 0), window));
    QCOMPARE(shown->size(), panel);
    QCOMPARE(dialog->panelSize(), panel);
    QCOMPARE(shown->geometry().center(), dialog->rect().center());
}

void TestDeveloperDialog::closes_data()
{
    QTest::addColumn<CloseWay>("way");
    QTest::newRow("click outside the panel") << CloseWay::OutsideClick;
    QTest::newRow("close button") << CloseWay::CloseButton;
    QTest::newRow("escape") << CloseWay::Escape;
}

void TestDeveloperDialog::closes()
{
    QFETCH(CloseWay, way);
    WindowFixture fixture;
    // Becomes null when the note is deleted, which is how the end of this test tells deletion from
    // mere hiding.
    QPointer<DeveloperDialog> dialog = fixture.openDialog();
    QSignalSpy closed(dialog.data(), &DeveloperDialog::closed);
    switch (way) {
    case CloseWay::OutsideClick:
        // In the 800 x 600 window the 550 x 450 panel is centred and starts at about (125, 75), so
        // (10, 10) lies well outside it.
        QTest::mouseClick(dialog, Qt::LeftButton, {}, QPoint(10, 10));
        break;
    case CloseWay::CloseButton: {
        auto *close = findByAccessibleName<QAbstractButton>(dialog, QStringLiteral("关闭"));
        QVERIFY(close);
        QTest::mouseClick(close, Qt::LeftButton);
        break;
    }
    case CloseWay::Escape:
        // Escape is sent to whatever has the focus, as a real key press would be. The note can
        // react only if the focus is inside it, so that is checked first.
        QVERIFY(dialog->isAncestorOf(QApplication::focusWidget()));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
        break;
    }
    // The signal must have come exactly once by the time the input call returns. The deletion may
    // follow later, hence the wait on the next line.
    QCOMPARE(closed.count(), 1);
    QTRY_VERIFY(dialog.isNull());
}

void TestDeveloperDialog::clickInsidePanelKeepsItOpen()
{
    WindowFixture fixture;
    QPointer<DeveloperDialog> dialog = fixture.openDialog();
    QSignalSpy closed(dialog.data(), &DeveloperDialog::closed);
    const QRect panel = dialog->panelGeometry();
    // The event goes to the dialog itself, in its own coordinates, at a point 30 px from the
    // panel's left edge and 10 px above its lower end. The dialog has to tell from the position
    // that this is still the panel.
    QTest::mouseClick(dialog, Qt::LeftButton, {}, panel.topLeft() + QPoint(30, panel.height() - 10));
    // Here the click lands on a child of the panel instead, so a press on the content must not
    // close the note either.
    QTest::mouseClick(visibleItemLabels(dialog).first(), Qt::LeftButton);
    // A press that starts on the panel and ends outside it is no click outside.
    QTest::mousePress(dialog, Qt::LeftButton, {}, panel.center());
    // The release at (5, 5) alone would count as outside; where the press began has to decide.
    QTest::mouseRelease(dialog, Qt::LeftButton, {}, QPoint(5, 5));
    // A dialog closes within the click that closes it: nothing to wait for.
    QCOMPARE(closed.count(), 0);
    QVERIFY(dialog && dialog->isVisible());
}

void TestDeveloperDialog::opensOnTheFirstSectionWithItsTexts()
{
    WindowFixture fixture;
    DeveloperDialog *dialog = fixture.openDialog();
    QVERIFY(findByAccessibleName<QLabel>(dialog, QStringLiteral("开发者的话")));
    QVERIFY(findByAccessibleName<QLabel>(dialog, QStringLiteral("用技术和用心，重新定义行业标准")));
    QVERIFY(findByAccessibleName<QLabel>(dialog, QStringLiteral("用心做产品，用技术改变世界")));

    const QStringList titles{QStringLiteral("技术理念"), QStringLiteral("开发标准"), QStringLiteral("用户承诺")};
    for (int i = 0; i < titles.size(); ++i) {
        auto *tab = findByAccessibleName<QAbstractButton>(dialog, titles.at(i));
        QVERIFY2(tab, qPrintable(titles.at(i)));
        // Exactly one tab is checked after opening, the one at index 0.
        QCOMPARE(tab->isChecked(), i == 0);
    }

    // The escapes spell out the first emoji together with U+FE0F, a variation selector that cannot
    // be seen in an editor. Without it the comparison would fail on text that looks the same.
    const QStringList expected{QString::fromUtf16(u"\U0001F6E0\uFE0F 现代化技术栈，告别过时的开发方式"),
                               QStringLiteral("🎨 响应式设计，适配各种屏幕尺寸"),
                               QStringLiteral("🔒 企业级安全架构，保护每一份数据"),
                               QStringLiteral("⚡ 高性能优化，毫秒级响应体验")};
    QCOMPARE(texts(visibleItemLabels(dialog)), expected);
}

void TestDeveloperDialog::clickingATabShowsItsSection()
{
    WindowFixture fixture;
    DeveloperDialog *dialog = fixture.openDialog();
    // Waits until the opening has ended, so that the click meets a note at rest.
    QTRY_VERIFY(!dialog->isOpening());
    auto *promise = findByAccessibleName<QAbstractButton>(dialog, QStringLiteral("用户承诺"));
    QTest::mouseClick(promise, Qt::LeftButton);
    QVERIFY(promise->isChecked());
    QVERIFY(!findByAccessibleName<QAbstractButton>(dialog, QStringLiteral("技术理念"))->isChecked());
    // The tab is checked at once, but the items are awaited: the list has to settle on those of
    // the third section alone.
    QTRY_COMPARE(texts(visibleItemLabels(dialog)), dialog->sections().at(2).items);

    // Keyboard: Tab reaches the selected tab, the arrow keys move between the tabs and select.
    QVERIFY(promise->focusPolicy() & Qt::TabFocus);
    promise->setFocus(Qt::TabFocusReason);
    // From index 2 the Left key goes to index 1. Focus and selection move together, so no further
    // key is needed to choose the tab.
    QTest::keyClick(promise, Qt::Key_Left);
    auto *standards = findByAccessibleName<QAbstractButton>(dialog, QStringLiteral("开发标准"));
    QCOMPARE(QApplication::focusWidget(), standards);
    QVERIFY(standards->isChecked());
    QTRY_COMPARE(
        texts(visibleItemLabels(dialog)),
        (QStringList{QStringLiteral("✅ 零警告的代码质量标准"),
                     QStringLiteral("🧪 完整的测试覆盖和质量检查"),
                     QStringLiteral("📱 现代化UI设计语言和交互模式"), QStringLiteral("🔄 持续集成和自动化部署")}));
}

void TestDeveloperDialog::aTabsToggleActionShowsItsSection()
{
    WindowFixture fixture;
    DeveloperDialog *dialog = fixture.openDialog();
    QTRY_VERIFY(!dialog->isOpening());
    auto *promise = findByAccessibleName<QAbstractButton>(dialog, QStringLiteral("用户承诺"));
    // Goes through the accessibility interface instead of a mouse or key event. The outcome has to
    // equal that of a click: the tab checked, the former one unchecked, the section shown.
    QVERIFY(Ui::act(promise, QAccessibleActionInterface::toggleAction()));
    QVERIFY(promise->isChecked());
    QVERIFY(!findByAccessibleName<QAbstractButton>(dialog, QStringLiteral("技术理念"))->isChecked());
    QTRY_COMPARE(texts(visibleItemLabels(dialog)), dialog->sections().at(2).items);
    // The chosen tab's Toggle leaves it chosen.
    Ui::act(promise, QAccessibleActionInterface::toggleAction());
    QVERIFY(promise->isChecked());
    QTRY_COMPARE(texts(visibleItemLabels(dialog)), dialog->sections().at(2).items);
}

void TestDeveloperDialog::clickingTheSelectedTabChangesNothing()
{
    WindowFixture fixture;
    DeveloperDialog *dialog = fixture.openDialog();
    QTRY_VERIFY(!dialog->isOpening());
    // Holds the label pointers and not just their texts, so the last comparison also notices
    // labels that were rebuilt with equal texts.
    const QList<QLabel *> before = visibleItemLabels(dialog);
    QSignalSpy changed(dialog, &DeveloperDialog::selectedIndexChanged);
    auto *selected = findByAccessibleName<QAbstractButton>(dialog, QStringLiteral("技术理念"));
    QTest::mouseClick(selected, Qt::LeftButton);
    // A change of section starts within the click; none started.
    QCOMPARE(changed.count(), 0);
    // A running section change would have put an opacity effect on something inside the note.
    QVERIFY(!dialog->findChild<QGraphicsOpacityEffect *>());
    QVERIFY(selected->isChecked());
    QCOMPARE(dialog->selectedIndex(), 0);
    // The very same item labels, nothing rebuilt.
    QCOMPARE(visibleItemLabels(dialog), before);
}

void TestDeveloperDialog::tabKeyStaysInsideTheNote()
{
    WindowFixture fixture;
    DeveloperButton button(&fixture.window); // something focusable under the note
    button.show();
    DeveloperDialog *dialog = fixture.openDialog();
    QSet<QWidget *> visited;
    // Six steps forward and then six back. The focus is checked before each key, so a single step
    // out of the note to the button beneath it fails the test.
    for (int i = 0; i < 12; ++i) {
        QWidget *focus = QApplication::focusWidget();
        QVERIFY2(dialog->isAncestorOf(focus), qPrintable(focus ? focus->objectName() : QStringLiteral("none")));
        visited.insert(focus);
        QTest::keyClick(focus, i < 6 ? Qt::Key_Tab : Qt::Key_Backtab);
    }
    // The close button and the selected tab are both reached.
    QVERIFY(visited.contains(findByAccessibleName<QAbstractButton>(dialog, QStringLiteral("关闭"))));
    // Staying inside is not enough: a focus stuck on one widget would pass the loop but fail here.
    QVERIFY(visited.contains(findByAccessibleName<QAbstractButton>(dialog, QStringLiteral("技术理念"))));
}

void TestDeveloperDialog::developerButtonOpensTheNote_data()
{
    QTest::addColumn<int>("key");
    // Key 0 stands for a mouse click in this table; the other rows hold a Qt::Key value.
    QTest::newRow("click") << 0;
    QTest::newRow("space") << int(Qt::Key_Space);
    QTest::newRow("enter") << int(Qt::Key_Return);
}

void TestDeveloperDialog::developerButtonOpensTheNote()
{
    QFETCH(int, key);
    WindowFixture fixture(QSize(930, 600));
    auto *button = new DeveloperButton(&fixture.window);
    button->move(button->cornerPosition(fixture.window.size()));
    button->show();
    QCOMPARE(button->accessibleName(), QStringLiteral("开发者有话说"));

    // Opens the note in the way the row asks for. It is used again further down, so it must not
    // depend on the note being closed.
    auto press = [&] {
        if (key == 0) {
            // Aims at the circle, because the widget is wider than that and also has room for the
            // label.
            QTest::mouseClick(button, Qt::LeftButton, {}, button->circleRect().center());
        } else {
            button->setFocus(Qt::TabFocusReason);
            QTest::keyClick(button, Qt::Key(key));
        }
    };
    press();
    auto *dialog = fixture.window.findChild<DeveloperDialog *>();
    QVERIFY(dialog);
    QVERIFY(dialog->isVisible());
    QCOMPARE(dialog->geometry(), fixture.window.rect());
    QCOMPARE(dialog->selectedIndex(), 0);

    // Only one note at a time; a new opening starts on the first section again.
    QTest::mouseClick(findByAccessibleName<QAbstractButton>(dialog, QStringLiteral("用户承诺")), Qt::LeftButton);
    // Leaves the first section on purpose; otherwise the final check for index 0 could not tell a
    // fresh start from a remembered one.
    QCOMPARE(dialog->selectedIndex(), 2);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    QTRY_VERIFY(!fixture.window.findChild<DeveloperDialog *>());
    // Once the note has gone, the focus is back on the button that opened it, so keyboard users
    // continue where they were.
    QCOMPARE(QApplication::focusWidget(), button);
    press();
    press();
    // The second press goes directly to the button while the note is already open, and must not
    // add another one.
    QCOMPARE(fixture.window.findChildren<DeveloperDialog *>().size(), 1);
    QCOMPARE(fixture.window.findChild<DeveloperDialog *>()->selectedIndex(), 0);
}

void TestDeveloperDialog::developerButtonHoverShowsTheLabel()
{
    WindowFixture fixture(QSize(930, 600));
    auto *button = new DeveloperButton(&fixture.window);
    button->move(button->cornerPosition(fixture.window.size()));
    button->show();
    // Taken before the mouse arrives, as the picture to compare the hovered state with.
    const QImage rest = button->grab().toImage();

    QTest::mouseMove(button, button->circleRect().center());
    QTRY_VERIFY(button->isHovered());
    // The progress runs from 0.0 to 1.0. The label's colour is sampled only at the end, since it
    // could still be half transparent before.
    QTRY_COMPARE(button->hoverProgress(), 1.0);
    // The dark label appears right of the circle, 60 px from its left edge.
    const QPoint inLabel(button->circleRect().left() + Theme::developerLabelOffset + 4,
                         button->circleRect().center().y());
    // At rest the same point must be light, which shows that the dark pixel found next comes from
    // hovering.
    QVERIFY(rest.pixelColor(inLabel).lightness() > 200);
    const QColor label = button->grab().toImage().pixelColor(inLabel);
    QVERIFY2(label.alpha() > 200 && label.lightness() < 80, qPrintable(label.name(QColor::HexArgb)));

    // Moves the mouse to a point of the window away from the button, so the button is left and the
    // label goes back to 0.0.
    QTest::mouseMove(&fixture.window, QPoint(600, 100));
    QTRY_VERIFY(!button->isHovered());
    QTRY_COMPARE(button->hoverProgress(), 0.0);
}

void TestDeveloperDialog::developerButtonSitsInTheCorner()
{
    QWidget screen;
    screen.resize(930, 600);
    DeveloperButton button(&screen);
    button.move(button.cornerPosition(screen.size()));
    // circleRect() is in the button's coordinates; adding the button's position gives the circle's
    // place on the screen widget. No window has to be shown for this arithmetic.
    const QRect circle = button.circleRect().translated(button.pos());
    QCOMPARE(circle.size(), QSize(48, 48));
    QCOMPARE(circle.left(), 24);
    // QRect::bottom() is the last row inside the rectangle, hence the + 1. With a height of 600
    // and a 48 px circle starting at 528, bottom() is 575 and the margin is 600 - 576 = 24.
    QCOMPARE(screen.height() - (circle.bottom() + 1), 24);
    QCOMPARE(button.size(), button.sizeHint());
    // The widget has to reach past the place where the label starts, as a widget cannot paint
    // outside its own rectangle.
    QVERIFY(button.width() > Theme::developerLabelOffset + 60);
}

QTEST_MAIN(TestDeveloperDialog)
#include "tst_developer_dialog.moc"
