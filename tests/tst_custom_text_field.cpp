/*
 * Drives single-line form fields the way a user would and checks what they then show: masking,
 * error text, border, focus and signals. Each case builds a FormFixture, adds fields to it, gives
 * them validators where needed and shows the window before it looks at anything, because
 * visibility and focus mean nothing earlier. Validators return an error text, or no value when the
 * input passes; a case calls validate() or validateAll() and reads the result back from the
 * labels, the border and the accessible description. Cases with a matching _data slot run once per
 * row of that table.
 */
#include "utils/theme.h"
#include "widgets/common/common_style.h"
#include "widgets/common/custom_text_field.h"
#include "widgets/common/icons.h"

#include <QAbstractButton>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>

namespace {

// Compares the whole name and returns the first match in findChildren order, searching all levels
// below root. Without a match the result is null, so a caller has to check it before clicking on
// it.
template <typename T> T *findByAccessibleName(QWidget *root, const QString &name)
{
    const auto candidates = root->findChildren<T *>();
    for (T *candidate : candidates)
        if (candidate->accessibleName() == name)
            return candidate;
    return nullptr;
}

// The error labels the user can see under the inputs.
QStringList visibleErrorTexts(QWidget *root)
{
    QStringList texts;
    const auto labels = root->findChildren<QLabel *>();
    // An error label is recognised by its text colour, so a label that stays in the layout but is
    // hidden does not count, nor does a visible label in another colour. isVisible() is also false
    // for all children of a window that has not been shown, so call this after show().
    for (QLabel *label : labels)
        if (label->isVisible() && label->palette().color(QPalette::WindowText) == Theme::error)
            texts << label->text();
    return texts;
}

// The password rules of the login form.
std::optional<QString> passwordRule(const QString &text)
{
    // The empty check has to come first: an empty text is also shorter than 6 and would otherwise
    // get the length message. "12345" has size 5 and fails, "123456" has size 6 and passes.
    if (text.isEmpty())
        return QStringLiteral("请输入密码");
    if (text.size() < 6)
        return QStringLiteral("密码至少6位字符");
    return std::nullopt;
}

std::optional<QString> requiredRule(const QString &text, const QString &error)
{
    // The explicit optional is needed because QString and std::nullopt have no common type for the
    // conditional operator.
    return text.isEmpty() ? std::optional<QString>(error) : std::nullopt;
}

// A shown and active window with the form's fields, one under the other.
struct FormFixture
{
    CustomTextField *add(const QString &label, Icons::Kind icon, bool obscure = false)
    {
        // The window is the parent and so owns the field; tests must not delete it. The
        // placeholder is built from the label: "账户" gives "请输入账户".
        auto *field = new CustomTextField(label, QStringLiteral("请输入") + label, Icons::icon(icon, Theme::fieldHint),
                                          obscure, &window);
        layout->addWidget(field);
        fields << field;
        return field;
    }

    void show()
    {
        window.resize(400, 400);
        window.show();
        // Keyboard focus goes to widgets of the active window, so the focus and typing cases
        // depend on this activation and on the wait after it.
        QApplication::setActiveWindow(&window);
        QVERIFY(QTest::qWaitForWindowActive(&window));
    }

    // Has to stay above layout: members are initialised in the order of declaration, and the
    // layout is constructed on this window.
    QWidget window;
    QVBoxLayout *layout = new QVBoxLayout(&window);
    // Plain pointers in the order of the add() calls, owned by the window. The list can go
    // straight to validateAll().
    QList<CustomTextField *> fields;
};

} // namespace

class TestCustomTextField : public QObject
{
    Q_OBJECT

private slots:
    void eyeButtonOnlyOnObscureFields_data();
    void eyeButtonOnlyOnObscureFields();
    void eyeButtonTogglesStartingHidden();
    void validatorErrorShowsAndClears_data();
    void validatorErrorShowsAndClears();
    void borderStates_data();
    void borderStates();
    void noValidationWhileTyping();
    void validateAllChecksEveryField();
    void labelNamesTheInputAndSignalsReachTheForm();
};

void TestCustomTextField::eyeButtonOnlyOnObscureFields_data()
{
    QTest::addColumn<bool>("obscure");
    QTest::newRow("account") << false;
    QTest::newRow("password") << true;
}

void TestCustomTextField::eyeButtonOnlyOnObscureFields()
{
    QFETCH(bool, obscure);
    FormFixture form;
    CustomTextField *field = form.add(QStringLiteral("密码"), Icons::Kind::Lock, obscure);
    form.show();
    field->setText(QStringLiteral("secret12"));
    QCOMPARE(field->findChildren<QAbstractButton *>().size(), obscure ? 1 : 0);
    QCOMPARE(field->lineEdit()->echoMode(), obscure ? QLineEdit::Password : QLineEdit::Normal);
    // Both sides are booleans. A masked field displays other characters than "secret12", so the
    // left side is false exactly when obscure is true.
    QCOMPARE(field->lineEdit()->displayText() == QStringLiteral("secret12"), !obscure);
}

void TestCustomTextField::eyeButtonTogglesStartingHidden()
{
    FormFixture form;
    CustomTextField *field = form.add(QStringLiteral("密码"), Icons::Kind::Lock, true);
    form.show();
    field->setText(QStringLiteral("secret12"));

    // Two rounds show that the button works in both directions more than once: hidden, shown,
    // hidden, shown, hidden. The button is looked up anew by its current name, since that name
    // changes with the state.
    for (int round = 0; round < 2; ++round) {
        auto *show = findByAccessibleName<QAbstractButton>(field, QStringLiteral("显示密码"));
        QVERIFY(show);
        QVERIFY(field->isTextHidden());
        QVERIFY(field->lineEdit()->displayText() != QStringLiteral("secret12"));
        QTest::mouseClick(show, Qt::LeftButton);

        auto *hide = findByAccessibleName<QAbstractButton>(field, QStringLiteral("隐藏密码"));
        // The same button object now carries the other name. If the field replaced its button
        // instead, the pointer found before the click would not match.
        QCOMPARE(hide, show);
        QVERIFY(!field->isTextHidden());
        QCOMPARE(field->lineEdit()->displayText(), QStringLiteral("secret12"));
        QTest::mouseClick(hide, Qt::LeftButton);
    }
    QVERIFY(field->isTextHidden());
    QCOMPARE(field->text(), QStringLiteral("secret12"));
}

void TestCustomTextField::validatorErrorShowsAndClears_data()
{
    QTest::addColumn<QString>("bad");
    QTest::addColumn<QString>("error");
    QTest::newRow("empty") << QString() << QStringLiteral("请输入密码");
    // Five characters is the longest text that still breaks the minimum of 6.
    QTest::newRow("five characters") << QStringLiteral("12345") << QStringLiteral("密码至少6位字符");
}

void TestCustomTextField::validatorErrorShowsAndClears()
{
    QFETCH(QString, bad);
    QFETCH(QString, error);
    FormFixture form;
    CustomTextField *field = form.add(QStringLiteral("密码"), Icons::Kind::Lock, true);
    field->setValidator(passwordRule);
    form.show();
    // The window gives its first input the focus; this case is about the field at rest.
    field->lineEdit()->clearFocus();

    field->setText(bad);
    // The error reaches the user in three ways, all checked below: a visible label, the border
    // colour and the description that assistive technology reads from the input.
    QVERIFY(!field->validate());
    QCOMPARE(visibleErrorTexts(&form.window), QStringList{error});
    QCOMPARE(field->borderColor(), Theme::error);
    QCOMPARE(field->lineEdit()->accessibleDescription(), error);

    // Exactly the shortest accepted text. The second validate() has to remove all traces of the
    // first error, not just return true.
    field->setText(QStringLiteral("123456"));
    QVERIFY(field->validate());
    QVERIFY(visibleErrorTexts(&form.window).isEmpty());
    QCOMPARE(field->borderColor(), Theme::border);
    QVERIFY(field->lineEdit()->accessibleDescription().isEmpty());
}

void TestCustomTextField::borderStates_data()
{
    QTest::addColumn<bool>("focused");
    QTest::addColumn<bool>("withError");
    QTest::addColumn<QColor>("color");
    QTest::addColumn<qreal>("width");
    // The four rows cover each combination of the two flags. Colour and width follow separate
    // rules: an error wins over focus for the colour, while focus alone decides the width, so a
    // focused field with an error is Theme::error at 1.5.
    QTest::newRow("rest") << false << false << Theme::border << 1.0;
    QTest::newRow("focused") << true << false << Theme::brand << 1.5;
    QTest::newRow("error") << false << true << Theme::error << 1.0;
    QTest::newRow("focused with error") << true << true << Theme::error << 1.5;
}

void TestCustomTextField::borderStates()
{
    QFETCH(bool, focused);
    QFETCH(bool, withError);
    QFETCH(QColor, color);
    QFETCH(qreal, width);
    FormFixture form;
    CustomTextField *account = form.add(QStringLiteral("账户"), Icons::Kind::Person);
    CustomTextField *other = form.add(QStringLiteral("验证码"), Icons::Kind::Shield);
    account->setValidator([](const QString &text) { return requiredRule(text, QStringLiteral("请输入账户")); });
    form.show();
    // Moves the focus away from account, the window's first input, so that the rows without focus
    // really test a field at rest.
    other->lineEdit()->setFocus();
    if (withError)
        QVERIFY(!account->validate());
    if (focused)
        QTest::mouseClick(account->lineEdit(), Qt::LeftButton);
    // Waits for the focus before the border is read, because the border depends on it. In the rows
    // without focus this passes at once.
    QTRY_COMPARE(account->lineEdit()->hasFocus(), focused);
    QCOMPARE(account->borderColor(), color);
    QCOMPARE(account->borderWidth(), width);
}

void TestCustomTextField::noValidationWhileTyping()
{
    FormFixture form;
    CustomTextField *field = form.add(QStringLiteral("密码"), Icons::Kind::Lock, true);
    // Counts validator runs. The lambda holds a reference to it, so it may run only while this
    // function is active.
    int runs = 0;
    field->setValidator([&runs](const QString &text) {
        ++runs;
        return passwordRule(text);
    });
    form.show();
    field->lineEdit()->setFocus();
    // Three characters and a Backspace leave "ab", too short for the rule. A field that validated
    // on each change would have raised runs and shown an error by now.
    QTest::keyClicks(field->lineEdit(), QStringLiteral("abc"));
    QTest::keyClick(field->lineEdit(), Qt::Key_Backspace);
    QCOMPARE(runs, 0);
    QVERIFY(visibleErrorTexts(&form.window).isEmpty());

    // An error shown by the last validation stays until the next one.
    QVERIFY(!field->validate());
    // The text is now "abdefg", 6 characters and therefore valid, yet the old message must still
    // be there. The next validate() clears it.
    QTest::keyClicks(field->lineEdit(), QStringLiteral("defg"));
    QCOMPARE(visibleErrorTexts(&form.window), QStringList{QStringLiteral("密码至少6位字符")});
    QVERIFY(field->validate());
    // One run for each of the two validate() calls, none for the eight key presses.
    QCOMPARE(runs, 2);
}

void TestCustomTextField::validateAllChecksEveryField()
{
    FormFixture form;
    CustomTextField *account = form.add(QStringLiteral("账户"), Icons::Kind::Person);
    CustomTextField *password = form.add(QStringLiteral("密码"), Icons::Kind::Lock, true);
    CustomTextField *captcha = form.add(QStringLiteral("验证码"), Icons::Kind::Shield);
    account->setValidator([](const QString &text) { return requiredRule(text, QStringLiteral("请输入账户")); });
    password->setValidator(passwordRule);
    captcha->setValidator([](const QString &text) { return requiredRule(text, QStringLiteral("请输入验证码")); });
    form.show();

    // All three errors must appear after one call, so validateAll() may not stop at the first
    // field that fails.
    QVERIFY(!CustomTextField::validateAll(form.fields));
    QCOMPARE(visibleErrorTexts(&form.window),
             (QStringList{QStringLiteral("请输入账户"), QStringLiteral("请输入密码"), QStringLiteral("请输入验证码")}));

    account->setText(QStringLiteral("alice"));
    password->setText(QStringLiteral("secret12"));
    // The same call clears the errors of the two corrected fields and keeps the one that remains.
    // The overall result stays false while a single field fails.
    QVERIFY(!CustomTextField::validateAll(form.fields));
    QCOMPARE(visibleErrorTexts(&form.window), QStringList{QStringLiteral("请输入验证码")});

    captcha->setText(QStringLiteral("a1b2"));
    QVERIFY(CustomTextField::validateAll(form.fields));
    QVERIFY(visibleErrorTexts(&form.window).isEmpty());
}

void TestCustomTextField::labelNamesTheInputAndSignalsReachTheForm()
{
    FormFixture form;
    CustomTextField *account = form.add(QStringLiteral("账户"), Icons::Kind::Person);
    form.show();
    // Finds the input by the label's text alone, which proves that the label became the input's
    // accessible name.
    auto *input = findByAccessibleName<QLineEdit>(&form.window, QStringLiteral("账户"));
    QCOMPARE(input, account->lineEdit());
    QCOMPARE(input->placeholderText(), QStringLiteral("请输入账户"));

    QSignalSpy changed(account, &CustomTextField::textChanged);
    QSignalSpy entered(account, &CustomTextField::returnPressed);
    input->setFocus();
    QTest::keyClicks(input, QStringLiteral("bo"));
    QTest::keyClick(input, Qt::Key_Return);
    // One change for each typed character, "b" and then "bo". Return adds no change; it is counted
    // by the other spy.
    QCOMPARE(changed.count(), 2);
    QCOMPARE(changed.last().first().toString(), QStringLiteral("bo"));
    QCOMPARE(entered.count(), 1);
    QCOMPARE(account->text(), QStringLiteral("bo"));
}

// Supplies main() with a QApplication and runs the private slots as test cases. The moc file is
// included below because the Q_OBJECT class is defined in this source file.
QTEST_MAIN(TestCustomTextField)
#include "tst_custom_text_field.moc"
