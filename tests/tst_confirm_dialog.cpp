/*
 * Opens the confirmation dialog over an active window in three shapes and checks what the user and
 * a screen reader get from it. Each data row builds one dialog, starts ConfirmDialog::ask()
 * through a small coroutine and waits until the opening is over before it measures positions. The
 * confirming button is clicked last, since the click ends the question and delivers the answer the
 * coroutine stores.
 */
#include "support/ui.h"
#include "utils/theme.h"
#include "widgets/common/common_style.h"
#include "widgets/common/confirm_dialog.h"
#include "widgets/common/text_label.h"

#include <QApplication>
#include <QTest>
#include <QVBoxLayout>

#include <qcoro/qcorotask.h>

#include <memory>

namespace {

// The shapes a confirmation takes.
enum class Shape { Plain, WithBody, IconAndBodyOnly };

// The coroutine may resume after its caller has moved on, so the result lives in shared storage of
// which the coroutine keeps its own reference.
QCoro::Task<> awaitAsk(ConfirmDialog *dialog, std::shared_ptr<std::optional<bool>> out)
{
    *out = co_await ConfirmDialog::ask(dialog);
}

} // namespace

// QTest stores column values as QVariant, which needs the enum registered as a metatype.
Q_DECLARE_METATYPE(Shape)

// The one confirmation: title, optional message, optional body, the two buttons.
class TestConfirmDialog : public QObject
{
    Q_OBJECT

private slots:
    void theColumnHoldsTitleMessageBodyAndButtons_data();
    void theColumnHoldsTitleMessageBodyAndButtons();
};

void TestConfirmDialog::theColumnHoldsTitleMessageBodyAndButtons_data()
{
    QTest::addColumn<Shape>("shape");
    QTest::addColumn<QString>("description");
    QTest::addColumn<int>("buttonHeight");
    QTest::newRow("plain") << Shape::Plain << "确定要<b>释放</b>吗？" << Theme::confirmButtonHeight;
    // The description is the message followed by the text of each body line, joined with line
    // breaks, even for the line nested in a box.
    QTest::newRow("with a body") << Shape::WithBody << "确定要<b>释放</b>吗？\n项目：星聊\n价格：¥1.00"
                                 << Theme::buttonMediumHeight;
    // Without a message the description starts at the body, with no empty first line.
    QTest::newRow("an icon and a body only")
        << Shape::IconAndBodyOnly << "项目：星聊\n价格：¥1.00" << Theme::buttonMediumHeight;
}

void TestConfirmDialog::theColumnHoldsTitleMessageBodyAndButtons()
{
    QFETCH(Shape, shape);
    QFETCH(QString, description);
    QFETCH(int, buttonHeight);
    QWidget window;
    window.resize(800, 600);
    window.show();
    QApplication::setActiveWindow(&window);
    QVERIFY(QTest::qWaitForWindowActive(&window));

    // Null for the shape without a question; the later checks use isEmpty() to decide whether a
    // message label must exist.
    const QString message = shape == Shape::IconAndBodyOnly ? QString() : QStringLiteral("确定要<b>释放</b>吗？");
    // A body of two lines, the second inside a box of its own.
    const auto body = [](QWidget *panel) -> QList<QWidget *> {
        auto *box = new QWidget(panel);
        auto *boxColumn = new QVBoxLayout(box);
        boxColumn->addWidget(TextLabel::create(QStringLiteral("价格：¥1.00"), 14, Theme::text, box));
        // The order of this list is the order expected on screen. The box is returned as a whole
        // and its label comes along inside it.
        return {TextLabel::create(QStringLiteral("项目：星聊"), 14, Theme::text, panel), box};
    };
    ConfirmDialog *dialog = nullptr;
    if (shape == Shape::Plain) {
        // The plain shape goes through the short constructor, the other two through the one that
        // takes content and layout.
        dialog = new ConfirmDialog(&window, QStringLiteral("释放"), message, QStringLiteral("确定"));
    } else {
        ConfirmDialog::Layout layout{.buttonSize = ButtonSize::medium};
        if (shape == Shape::IconAndBodyOnly)
            layout.titleIcon = ConfirmDialog::TitleIcon{
                .kind = Icons::Kind::Warning, .colour = Theme::warning, .accessibleName = QStringLiteral("警告")};
        dialog = new ConfirmDialog(
            &window,
            {.title = QStringLiteral("释放"), .message = message, .body = body, .confirmText = QStringLiteral("确定")},
            layout, {});
    }
    // Empty until the user answers, so "no answer yet" differs from a "no".
    auto answer = std::make_shared<std::optional<bool>>();
    // A QCoro task starts at once and runs on when its handle is dropped, so ignoring the return
    // value still opens the dialog.
    awaitAsk(dialog, answer);
    // Positions are compared below, so they are read once the dialog has stopped opening.
    QTRY_VERIFY(!dialog->isOpening());

    QCOMPARE(dialog->accessibleName(), QStringLiteral("释放"));
    QCOMPARE(dialog->accessibleDescription(), description);
    // Markup in a text is shown as it is.
    QLabel *title = Ui::find<QLabel>(dialog, QStringLiteral("释放"));
    QVERIFY(title);
    // With rich text the tags would be interpreted and vanish from view.
    QCOMPARE(title->textFormat(), Qt::PlainText);
    QLabel *question = message.isEmpty() ? nullptr : Ui::find<QLabel>(dialog, message);
    QCOMPARE(bool(question), !message.isEmpty());

    // Top to bottom: the title, the message, the body in its order, the buttons.
    const auto top = [dialog](QWidget *widget) { return widget->mapTo(dialog, QPoint(0, 0)).y(); };
    // Holds three entries for the plain shape (title, message, cancel), five with a body and four
    // for the icon shape, which has no message.
    QList<int> tops{top(title)};
    if (question)
        tops << top(question);
    if (shape != Shape::Plain)
        tops << top(Ui::find<QLabel>(dialog, QStringLiteral("项目：星聊")))
             << top(Ui::find<QLabel>(dialog, QStringLiteral("价格：¥1.00")));
    tops << top(dialog->cancelButton());
    // Compares neighbours strictly, so two parts on the same height fail as well. The printed
    // index names the lower of the pair.
    for (qsizetype index = 1; index < tops.size(); ++index)
        QVERIFY2(tops[index - 1] < tops[index], qPrintable(QString::number(index)));
    // The buttons share one row, which is why a single one of them stands for the row in the list
    // above.
    QCOMPARE(top(dialog->confirmButton()), top(dialog->cancelButton()));
    QCOMPARE(dialog->cancelButton()->height(), buttonHeight);
    QCOMPARE(dialog->confirmButton()->height(), buttonHeight);

    // The icon is found through the accessible name given in the layout, and must be missing from
    // the other two shapes.
    QLabel *icon = Ui::find<QLabel>(dialog, QStringLiteral("警告"));
    QCOMPARE(bool(icon), shape == Shape::IconAndBodyOnly);
    if (icon)
        QVERIFY(icon->mapTo(dialog, QPoint(0, 0)).x() < title->mapTo(dialog, QPoint(0, 0)).x());

    // "取消" has the focus; the confirming button answers yes.
    QTRY_COMPARE(QApplication::focusWidget(), dialog->cancelButton());
    QTest::mouseClick(dialog->confirmButton(), Qt::LeftButton);
    // The answer is stored when the coroutine resumes, so it is waited for; an empty optional does
    // not equal true.
    QTRY_COMPARE(*answer, std::optional<bool>(true));
}

QTEST_MAIN(TestConfirmDialog)
#include "tst_confirm_dialog.moc"
