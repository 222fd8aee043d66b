/*
 * Tests the advanced options section against the sandbox server: loading its two dictionaries,
 * reporting changes, and keyboard and accessibility use. Each test sets up the server's answers,
 * then builds a Panel, which hosts the widget in a real window and collects its optionsChanged
 * signals. Checks go through visible controls found by name and through the collected changes. The
 * order matters, because the widget starts loading when it is created, even while collapsed.
 */
#include "screens/info_reception/advanced_options_widget.h"
#include "support/log_capture.h"
#include "support/sandbox_fixture.h"
#include "support/ui.h"
#include "utils/user_manager.h"
#include "widgets/common/busy_spinner.h"
#include "widgets/common/toggle_switch.h"

#include <QAbstractItemView>
#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QTest>
#include <QVBoxLayout>

#include <memory>

namespace {

// Both dictionaries come from this one route and differ only in the query, so an override here
// answers both.
const char *const kDictPath = "/api/v1/dict-data/option-select";

// data is inserted as raw JSON, so a test can also pass something that is not a list.
std::string dictAnswer(const std::string &data)
{
    return R"({"code":200,"msg":"查询成功","data":)" + data + "}";
}

// A refusal is told by the code in the body; answered with HTTP status 200 it still counts as a
// failed call. The message is inserted unescaped, so it must not contain quotes or backslashes.
std::string refusal(const std::string &message)
{
    return R"({"code":500,"msg":")" + message + R"("})";
}

sandbox::Override answerWith(const std::string &body)
{
    sandbox::Override answer;
    answer.body = body;
    return answer;
}

// The section as it sits in the project panel: a white column about 420 px wide.
struct Panel
{
    // Owns the section through Qt's parent-child tree; options is only a pointer into it.
    QWidget window;
    AdvancedOptionsWidget *options = nullptr;
    // The reports in order of arrival. Tests clear this after loading when they want the user's
    // changes alone.
    std::vector<AdvancedOptionsChange> changes;

    // Answers for the dictionary route must be in place before this runs, since the section begins
    // to load here.
    Panel()
    {
        window.resize(420, 360);
        window.setAutoFillBackground(true);
        QPalette palette = window.palette();
        palette.setColor(QPalette::Window, Qt::white);
        window.setPalette(palette);
        auto *layout = new QVBoxLayout(&window);
        layout->setContentsMargins(16, 8, 16, 8);
        options = new AdvancedOptionsWidget(&window);
        layout->addWidget(options);
        layout->addStretch(1);
        QObject::connect(options, &AdvancedOptionsWidget::optionsChanged,
                         [this](const AdvancedOptionsChange &change) { changes.push_back(change); });
        window.show();
        window.activateWindow();
        // Only a warning, so tests that do not depend on the focus can still pass.
        if (!QTest::qWaitForWindowActive(&window))
            qWarning("window not active");
    }

    QAbstractButton *header() { return Ui::find<QAbstractButton>(&window, QStringLiteral("高级选项")); }
    void toggle() { QTest::mouseClick(header(), Qt::LeftButton); }
    // Does nothing when already open, whereas toggle() would close the section.
    void expand()
    {
        if (!options->isExpanded())
            toggle();
    }

    // Gives widget the focus as Tab would (it may hold the focus already, from the window's
    // activation or a click).
    static void tabTo(QWidget *widget)
    {
        // Setting the focus on a widget that already has it sends no event, so the Tab reason
        // would be lost without clearing it first.
        widget->clearFocus();
        widget->setFocus(Qt::TabFocusReason);
    }

    // Ui::find skips hidden widgets, so this is nullptr while the section is collapsed, loading or
    // showing an error. formShown() relies on that, and callers must wait for the form before
    // using the result.
    QComboBox *dropdown(const QString &name) { return Ui::find<QComboBox>(&window, name); }
    QLineEdit *numbers() { return Ui::find<QLineEdit>(&window, QStringLiteral("指定号码")); }
    ToggleSwitch *connectionSwitch() { return Ui::find<ToggleSwitch>(&window, QStringLiteral("是否开启对接码")); }
    QAbstractButton *retry() { return Ui::find<QAbstractButton>(&window, QStringLiteral("重试")); }
    bool formShown() { return dropdown(QStringLiteral("归属地")) != nullptr; }
    // findChild() also finds hidden widgets, so visibility is checked separately.
    BusySpinner *spinner()
    {
        auto *spinner = options->findChild<BusySpinner *>();
        return spinner && spinner->isVisible() ? spinner : nullptr;
    }
    // The visible text below the header (the error, when there is one).
    QStringList texts() { return Ui::visibleTexts(options); }

    // Chooses the entry labelled label from the keyboard: opens the list, walks to the entry,
    // confirms with Return.
    bool choose(const QString &name, const QString &label)
    {
        QComboBox *box = dropdown(name);
        if (!box)
            return false;
        // The list is opened and used by key presses, so the signals are those of a real choice,
        // including when the entry is already the current one.
        box->setFocus(Qt::TabFocusReason);
        QTest::keyClick(box, Qt::Key_F4);
        QAbstractItemView *list = box->view();
        if (!QTest::qWaitFor([list] { return list->isVisible(); }))
            return false;
        // Home gives the walk a known start. The loop takes at most count() steps, so a label that
        // is not in the list ends in false instead of an endless search.
        QTest::keyClick(list, Qt::Key_Home);
        for (int i = 0; i < box->count() && list->currentIndex().data().toString() != label; ++i)
            QTest::keyClick(list, Qt::Key_Down);
        if (list->currentIndex().data().toString() != label)
            return false;
        QTest::keyClick(list, Qt::Key_Return);
        // Waiting for the list to close keeps the next key press from landing in it.
        return QTest::qWaitFor([list] { return !list->isVisible(); });
    }

    static QStringList entries(QComboBox *box)
    {
        QStringList labels;
        for (int i = 0; i < box->count(); ++i)
            labels << box->itemText(i);
        return labels;
    }

    // What the reported changes set, member by member, in order ("province=44").
    QStringList reported() const
    {
        // A change carries only the members it sets, and each change becomes one line. Choosing a
        // province gives "province=44", a finished load "provinces=3 operators=3". An empty value
        // still prints as "province=", which tells a cleared choice from a member that was not
        // set.
        QStringList lines;
        for (const AdvancedOptionsChange &change : changes) {
            QStringList set;
            if (change.province)
                set << QStringLiteral("province=") + *change.province;
            if (change.operatorCode)
                set << QStringLiteral("operatorCode=") + *change.operatorCode;
            if (change.connectionUsed)
                set << (*change.connectionUsed ? QStringLiteral("connectionUsed=true")
                                               : QStringLiteral("connectionUsed=false"));
            if (change.numbers)
                set << QStringLiteral("numbers=") + *change.numbers;
            if (change.provinces)
                set << QStringLiteral("provinces=%1").arg(change.provinces->size());
            if (change.operators)
                set << QStringLiteral("operators=%1").arg(change.operators->size());
            lines << set.join(u' ');
        }
        return lines;
    }
};

} // namespace

// The sandbox is shared by the whole run, while each test builds its own Panel. init() brings
// server and token back to a known state, so tests do not depend on their order.
class TestAdvancedOptions : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    // Loading
    void showsEachDictionaryWithItsEntries_data();
    void showsEachDictionaryWithItsEntries();
    void asksForBothDictionariesAtOnce();
    void aFailedLoadShowsItsText_data();
    void aFailedLoadShowsItsText();
    void aRefusedDictionaryIsNamed();
    void withoutATokenNothingIsRequested();
    void retryLoadsAgainAndShowsTheForm();
    void aLateAnswerIsIgnored();

    // Changes
    void reportsEachChoiceAtOnce_data();
    void reportsEachChoiceAtOnce();
    void reportsTheNumbersAsTyped_data();
    void reportsTheNumbersAsTyped();
    void switchReportsOnAndOff();

    // The section
    void headerExpandsAndCollapsesFromTheKeyboard();
    void collapsingKeepsTheValues();
    void selectionsSurviveAReload();

private:
    std::unique_ptr<SandboxFixture> _sandbox;
};

namespace {
// Two provinces; the second one's value is a JSON number.
const std::string kTwoEntries = R"([{"label":"广东","value":"44"},{"label":"北京","value":11}])";
} // namespace

void TestAdvancedOptions::initTestCase()
{
    _sandbox = std::make_unique<SandboxFixture>();
}

void TestAdvancedOptions::init()
{
    // Reset comes first, as it also drops answers left by the previous test that could disturb the
    // sign-in.
    _sandbox->reset();
    const QString token = _sandbox->signIn();
    QVERIFY(!token.isEmpty());
    UserManager::currentToken = token;
    // Removes the sign-in's own calls, so tests can count requests from zero.
    _sandbox->server().clearRequests();
}

void TestAdvancedOptions::cleanup()
{
    // The token is shared by the whole process and would otherwise outlive the test.
    UserManager::currentToken.reset();
}

void TestAdvancedOptions::showsEachDictionaryWithItsEntries_data()
{
    QTest::addColumn<QString>("data"); // the route's "data", or "" for the sandbox's own dictionaries
    QTest::addColumn<QStringList>("provinces");
    QTest::addColumn<int>("operatorCount");
    QTest::newRow("two entries") << QString::fromStdString(kTwoEntries)
                                 << QStringList{QStringLiteral("不限制"), QStringLiteral("广东"),
                                                QStringLiteral("北京")}
                                 << 3;
    // An empty list of provinces means that only their number is checked. The counts include the
    // "不限制" entry that the section puts in front, just as two entries give 3 above.
    QTest::newRow("sandbox dictionaries") << QString() << QStringList() << 5;
}

void TestAdvancedOptions::showsEachDictionaryWithItsEntries()
{
    QFETCH(QString, data);
    QFETCH(QStringList, provinces);
    QFETCH(int, operatorCount);
    if (!data.isEmpty())
        _sandbox->answer("GET", kDictPath, 200, dictAnswer(data.toStdString()));
    Panel panel;
    // The first change marks the end of loading, because both lists are reported together.
    QTRY_COMPARE(panel.changes.size(), size_t(1));
    Ui::grabIfAsked(&panel.window, QStringLiteral("advanced_options_collapsed"));
    // Loaded while collapsed: only the header shows.
    QVERIFY(!panel.options->isExpanded());
    QVERIFY(!panel.formShown());
    QVERIFY(panel.header());

    panel.expand();
    QVERIFY(panel.formShown());
    QComboBox *province = panel.dropdown(QStringLiteral("归属地"));
    QComboBox *operatorBox = panel.dropdown(QStringLiteral("运营商"));
    QVERIFY(operatorBox);
    if (provinces.isEmpty())
        QCOMPARE(province->count(), 11);
    else
        QCOMPARE(Panel::entries(province), provinces);
    QCOMPARE(province->itemText(0), QStringLiteral("不限制"));
    QCOMPARE(operatorBox->count(), operatorCount);
    QCOMPARE(operatorBox->itemText(0), QStringLiteral("不限制"));
    QCOMPARE(province->currentText(), QStringLiteral("不限制"));
    QCOMPARE(operatorBox->currentText(), QStringLiteral("不限制"));
    // The new lists are reported once, as shown.
    const AdvancedOptionsChange &loaded = panel.changes.front();
    QCOMPARE(panel.reported(),
             QStringList{QStringLiteral("provinces=%1 operators=%2").arg(province->count()).arg(operatorCount)});
    // The reported list contains the leading "不限制" entry as well, so its positions match those of
    // the drop-down.
    for (int i = 0; i < province->count(); ++i)
        QCOMPARE(loaded.provinces->at(size_t(i)).label, province->itemText(i));
    // Captions above the controls, the two drop-downs side by side at equal width.
    for (const QString &caption : {QStringLiteral("归属地"), QStringLiteral("运营商"), QStringLiteral("指定号码"),
                                   QStringLiteral("是否开启对接码")})
        QVERIFY2(panel.texts().contains(caption), qPrintable(caption));
    QCOMPARE(province->width(), operatorBox->width());
    // The distance from the right edge of the first drop-down to the left edge of the second.
    QCOMPARE(operatorBox->mapTo(&panel.window, QPoint()).x() -
                 (province->mapTo(&panel.window, QPoint()).x() + province->width()),
             16);
    QCOMPARE(panel.numbers()->placeholderText(), QStringLiteral("多个号码用英文逗号,隔开"));
    QVERIFY(panel.connectionSwitch() && !panel.connectionSwitch()->isChecked());
    Ui::grabIfAsked(&panel.window, QStringLiteral("advanced_options_form"));
}

void TestAdvancedOptions::asksForBothDictionariesAtOnce()
{
    sandbox::Override slow = answerWith(dictAnswer(kTwoEntries));
    // The delay leaves time to look at the loading state before the first answer arrives.
    slow.delay = std::chrono::milliseconds(500);
    _sandbox->server().setOverride("GET", kDictPath, slow);
    LogCapture log;
    Panel panel;
    panel.expand();

    // Both requests reach the platform before either answer is back; meanwhile a spinner shows.
    QTRY_COMPARE(_sandbox->server().requestsTo("GET", kDictPath).size(), size_t(2));
    // The dictionary calls log each answer, so no such line means that neither answer has been
    // handled yet.
    QVERIFY(log.startingWith(QStringLiteral("[DICT] 获取字典数据")).isEmpty());
    QVERIFY(panel.spinner());
    QVERIFY(!panel.formShown());
    // No text means neither the form's captions nor an error are on show.
    QVERIFY(panel.texts().isEmpty());
    QVERIFY(panel.changes.empty());

    QTRY_VERIFY(panel.formShown());
    QVERIFY(!panel.spinner());
    // Two answers, but one report.
    QCOMPARE(panel.changes.size(), size_t(1));
}

void TestAdvancedOptions::aFailedLoadShowsItsText_data()
{
    QTest::addColumn<QString>("body");
    QTest::addColumn<QString>("shown");
    // Both dictionaries get the same answer; the provinces' failure is the one shown.
    QTest::newRow("both refused") << QString::fromStdString(refusal("字典服务维护中"))
                                  << QStringLiteral("Exception: 获取归属地数据失败: 字典服务维护中");
    // The code says success, yet data of the wrong type counts as a failure, and the text then
    // ends with the answer's own message.
    QTest::newRow("data is no list") << QString::fromStdString(dictAnswer(R"({"label":"广东"})"))
                                     << QStringLiteral("Exception: 获取归属地数据失败: 查询成功");
    // One bad element spoils the whole list. This text comes from reading the element and lacks
    // the dictionary's name.
    QTest::newRow("an element is no object")
        << QString::fromStdString(dictAnswer(R"([{"label":"广东","value":"44"},5])"))
        << QStringLiteral("\"data\" 应为JSON对象，实际为整数 5");
}

void TestAdvancedOptions::aFailedLoadShowsItsText()
{
    QFETCH(QString, body);
    QFETCH(QString, shown);
    _sandbox->answer("GET", kDictPath, 200, body.toStdString());
    LogCapture log;
    Panel panel;
    panel.expand();

    QTRY_VERIFY(panel.retry());
    QVERIFY(panel.texts().contains(shown));
    QVERIFY(!panel.formShown());
    QVERIFY(!panel.spinner());
    QVERIFY(panel.changes.empty());
    // Collects the error events alone, since the log also holds the ordinary lines of the calls.
    const QList<LogEvent> errors = [&] {
        QList<LogEvent> found;
        for (const LogEvent &event : log.events())
            if (event.level == LogLevel::Error)
                found << event;
        return found;
    }();
    // Both dictionaries got the bad answer, but the section logs a single error, carrying the same
    // text as it shows.
    QCOMPARE(errors.size(), 1);
    QVERIFY2(errors.first().line.startsWith(QStringLiteral("[AdvancedOptionsWidget] 加载字典失败")),
             qPrintable(errors.first().line));
    QCOMPARE(errors.first().error, std::optional<QString>(shown));
    if (QByteArray(QTest::currentDataTag()) == "both refused")
        Ui::grabIfAsked(&panel.window, QStringLiteral("advanced_options_error"));
}

void TestAdvancedOptions::aRefusedDictionaryIsNamed()
{
    // Provinces and operators share one route and are asked for at once, so which dictionary the
    // sandbox's first or second call was is known only afterwards, from the order it received
    // them. Each load has one of its two calls refused; loads are retried until each dictionary
    // has been the refused one while the other was fine.
    const sandbox::Override refused = answerWith(refusal("暂无权限"));
    // The first load has its second call refused; after that the two positions take turns.
    int refusedCall = 2;
    _sandbox->script("GET", kDictPath, refusedCall, refused);
    Panel panel;
    panel.expand();
    QSet<QString> seen;
    // Which dictionary arrives first can differ from load to load, so the number of rounds is not
    // known. The limit of 40 ends the loop if one dictionary never gets refused, and the check
    // after it then fails.
    for (int load = 0; load < 40 && seen.size() < 2; ++load) {
        QTRY_VERIFY(panel.retry());
        const auto calls = _sandbox->server().requestsTo("GET", kDictPath);
        QCOMPARE(calls.size(), size_t(2));
        // Calls are kept in the order received and ordinals start at 1, so the refused call 2 is
        // at index 1.
        const std::string dictionary = calls[size_t(refusedCall - 1)].query.at("dictType");
        const QString expected = dictionary == "busi_operator"
                                     ? QStringLiteral("Exception: 获取运营商数据失败: 暂无权限")
                                     : QStringLiteral("Exception: 获取归属地数据失败: 暂无权限");
        QVERIFY2(panel.texts().contains(expected), qPrintable(panel.texts().join(u'|')));
        seen.insert(QString::fromStdString(dictionary));

        // Switches between the two calls: 3 - 2 = 1, then 3 - 1 = 2.
        refusedCall = 3 - refusedCall;
        _sandbox->server().clearRequests();
        // Ordinals count from now, so the script has to be set after the last load has ended and
        // before the click starts the next.
        _sandbox->script("GET", kDictPath, refusedCall, refused);
        QTest::mouseClick(panel.retry(), Qt::LeftButton);
        QVERIFY(!panel.retry()); // loading again
    }
    QCOMPARE(seen.size(), 2);
    // One good dictionary is not enough for a report.
    QVERIFY(panel.changes.empty());
}

void TestAdvancedOptions::withoutATokenNothingIsRequested()
{
    UserManager::currentToken.reset();
    Panel panel;
    panel.expand();
    // Checked without waiting: the missing token is noticed before anything asynchronous begins.
    QVERIFY(panel.texts().contains(QStringLiteral("用户未登录")));
    QVERIFY(!panel.spinner());
    QTest::mouseClick(panel.retry(), Qt::LeftButton);
    QVERIFY(panel.texts().contains(QStringLiteral("用户未登录")));
    // Lets pending events run, so a request that had been queued would have its chance to go out
    // before the check.
    QCoreApplication::processEvents();
    QVERIFY(_sandbox->server().requests().empty());
    QVERIFY(panel.changes.empty());
}

void TestAdvancedOptions::retryLoadsAgainAndShowsTheForm()
{
    const sandbox::Override refused = answerWith(refusal("服务繁忙"));
    // The first load makes calls 1 and 2, which are both refused. The retry makes calls 3 and 4
    // and gets the sandbox's usual dictionaries.
    _sandbox->script("GET", kDictPath, 1, refused);
    _sandbox->script("GET", kDictPath, 2, refused);
    Panel panel;
    panel.expand();
    QTRY_VERIFY(panel.retry());
    QVERIFY(panel.texts().contains(QStringLiteral("Exception: 获取归属地数据失败: 服务繁忙")));

    QTest::mouseClick(panel.retry(), Qt::LeftButton);
    QVERIFY(panel.spinner());
    QTRY_VERIFY(panel.formShown());
    QVERIFY(!panel.texts().contains(QStringLiteral("Exception: 获取归属地数据失败: 服务繁忙")));
    // Two loads of two calls each; a retry asks for both dictionaries again.
    QCOMPARE(_sandbox->server().requestsTo("GET", kDictPath).size(), size_t(4));
    QCOMPARE(panel.dropdown(QStringLiteral("归属地"))->count(), 11);
    // The failed load left no report, so this is the only one.
    QCOMPARE(panel.reported(), QStringList{QStringLiteral("provinces=11 operators=5")});
}

void TestAdvancedOptions::aLateAnswerIsIgnored()
{
    // A refusal, which the section would log had it read the answers.
    sandbox::Override slow = answerWith(refusal("服务繁忙"));
    slow.delay = std::chrono::milliseconds(200);
    _sandbox->server().setOverride("GET", kDictPath, slow);
    LogCapture log;
    Panel panel;
    // Waiting for both requests makes sure the answers are still under way when the section is
    // deleted.
    QTRY_COMPARE(_sandbox->server().requestsTo("GET", kDictPath).size(), size_t(2));
    // Deleting a child takes it out of its parent, so the window will not delete it a second time.
    delete panel.options;
    // Both answers arrive after the section is gone (the dictionary calls log each answer).
    QTRY_COMPARE(log.startingWith(QStringLiteral("[DICT] 获取字典数据")).size(), 2);
    // Gives anything still waiting for the answers a chance to run before the log is searched for
    // errors.
    QCoreApplication::processEvents();
    for (const LogEvent &event : log.events())
        QVERIFY2(event.level != LogLevel::Error, qPrintable(event.line));
}

void TestAdvancedOptions::reportsEachChoiceAtOnce_data()
{
    QTest::addColumn<QString>("dropdown");
    QTest::addColumn<QString>("member");
    // The second column is the member's name as Panel::reported() prints it.
    QTest::newRow("province") << QStringLiteral("归属地") << QStringLiteral("province");
    QTest::newRow("operator") << QStringLiteral("运营商") << QStringLiteral("operatorCode");
}

void TestAdvancedOptions::reportsEachChoiceAtOnce()
{
    QFETCH(QString, dropdown);
    QFETCH(QString, member);
    _sandbox->answer("GET", kDictPath, 200, dictAnswer(kTwoEntries));
    Panel panel;
    panel.expand();
    QTRY_VERIFY(panel.formShown());
    // Drops the report of the loaded lists, so that only choices are left.
    panel.changes.clear();
    QComboBox *box = panel.dropdown(dropdown);

    // Choosing the same entry again is reported again. "不限制" stands for an empty value, and the
    // numeric 11 in the dictionary is reported as the text "11".
    const QList<QPair<QString, QString>> choices = {{QStringLiteral("广东"), QStringLiteral("44")},
                                                    {QStringLiteral("不限制"), QString()},
                                                    {QStringLiteral("不限制"), QString()}, // the same once more
                                                    {QStringLiteral("北京"), QStringLiteral("11")}};
    QStringList expected;
    for (const auto &[label, value] : choices) {
        QVERIFY2(panel.choose(dropdown, label), qPrintable(label));
        QCOMPARE(box->currentText(), label);
        expected << member + QLatin1Char('=') + value;
        // Compared after each choice, which shows that the report comes at once and that one
        // choice makes exactly one report.
        QCOMPARE(panel.reported(), expected);
    }
}

void TestAdvancedOptions::reportsTheNumbersAsTyped_data()
{
    QTest::addColumn<QString>("typed");
    QTest::newRow("two numbers") << QStringLiteral("111,222");
    // Shows that the text is passed on as it is, without trimming or checking.
    QTest::newRow("spaces and a trailing comma are kept") << QStringLiteral(" 13, x,");
}

void TestAdvancedOptions::reportsTheNumbersAsTyped()
{
    QFETCH(QString, typed);
    Panel panel;
    panel.expand();
    QTRY_VERIFY(panel.formShown());
    panel.changes.clear();

    QLineEdit *field = panel.numbers();
    field->setFocus(Qt::TabFocusReason);
    QTest::keyClicks(field, typed);
    QStringList expected;
    // Each key press reports the whole field so far: "111,222" gives "numbers=1", "numbers=11" and
    // so on, 7 reports in all.
    for (qsizetype i = 1; i <= typed.size(); ++i)
        expected << QStringLiteral("numbers=") + typed.left(i);
    QCOMPARE(panel.reported(), expected);

    // Selecting everything changes no text, so the two key presses add just one report, with an
    // empty value.
    QTest::keyClick(field, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(field, Qt::Key_Backspace);
    QCOMPARE(panel.reported().constLast(), QStringLiteral("numbers="));
    QCOMPARE(panel.reported().size(), expected.size() + 1);
}

// Goes through mouse, keyboard and accessible action in turn. After each step it compares the
// reported value, and at most steps the checked state that assistive technology sees.
void TestAdvancedOptions::switchReportsOnAndOff()
{
    Panel panel;
    panel.expand();
    QTRY_VERIFY(panel.formShown());
    panel.changes.clear();
    ToggleSwitch *toggle = panel.connectionSwitch();
    QAccessibleInterface *accessible = QAccessible::queryAccessibleInterface(toggle);
    QCOMPARE(accessible->role(), QAccessible::CheckBox);
    QCOMPARE(accessible->text(QAccessible::Name), QStringLiteral("是否开启对接码"));

    QTest::mouseClick(toggle, Qt::LeftButton);
    QCOMPARE(panel.reported(), QStringList{QStringLiteral("connectionUsed=true")});
    QVERIFY(accessible->state().checked);
    // The click may already have given the switch the focus, so it is handed over again as Tab
    // would do it.
    Panel::tabTo(toggle);
    QTest::keyClick(toggle, Qt::Key_Space);
    QCOMPARE(panel.reported(),
             (QStringList{QStringLiteral("connectionUsed=true"), QStringLiteral("connectionUsed=false")}));
    QVERIFY(!accessible->state().checked);
    // The third change turns the switch on again, so the accessible toggle below has to report
    // false.
    QTest::keyClick(toggle, Qt::Key_Space);
    // The 400 milliseconds let the switch's animation finish before the picture is taken.
    Ui::grabIfAsked(&panel.window, QStringLiteral("advanced_options_switch_focus"), 400);
    // A screen reader's Toggle reports as a click does.
    QVERIFY(Ui::act(toggle, QAccessibleActionInterface::toggleAction()));
    QCOMPARE(panel.reported().last(), QStringLiteral("connectionUsed=false"));
    QVERIFY(!accessible->state().checked);
}

void TestAdvancedOptions::headerExpandsAndCollapsesFromTheKeyboard()
{
    Panel panel;
    // The load's own report must be in first, so that the count at the end of the test can show
    // that nothing was added.
    QTRY_COMPARE(panel.changes.size(), size_t(1));
    QAbstractButton *header = panel.header();
    QAccessibleInterface *accessible = QAccessible::queryAccessibleInterface(header);
    QCOMPARE(accessible->role(), QAccessible::Button);
    QCOMPARE(accessible->text(QAccessible::Name), QStringLiteral("高级选项"));
    // The header is a plain button to assistive technology; its open or closed state is told by
    // these flags, not by a checked state.
    QVERIFY(accessible->state().expandable);
    QVERIFY(accessible->state().collapsed && !accessible->state().expanded);

    Panel::tabTo(header);
    QTest::keyClick(header, Qt::Key_Space);
    QVERIFY(panel.options->isExpanded());
    QVERIFY(panel.formShown());
    QVERIFY(accessible->state().expanded && !accessible->state().collapsed);
    Ui::grabIfAsked(&panel.window, QStringLiteral("advanced_options_header_focus"));

    // Space opened the section and Return closes it, so both keys must work on the header.
    QTest::keyClick(header, Qt::Key_Return);
    QVERIFY(!panel.options->isExpanded());
    QVERIFY(!panel.formShown());
    QVERIFY(accessible->state().collapsed);

    QAccessibleActionInterface *actions = accessible->actionInterface();
    QVERIFY(actions);
    actions->doAction(QAccessibleActionInterface::pressAction());
    QVERIFY(panel.options->isExpanded());
    // It offers Press alone, as an expanding header does, and Press closes it again.
    QVERIFY(actions->actionNames().contains(QAccessibleActionInterface::pressAction()));
    QVERIFY(!actions->actionNames().contains(QAccessibleActionInterface::toggleAction()));
    QVERIFY(Ui::act(header, QAccessibleActionInterface::pressAction()));
    QVERIFY(!panel.options->isExpanded());
    QTRY_VERIFY(!panel.formShown());
    QVERIFY(Ui::act(header, QAccessibleActionInterface::pressAction()));
    QVERIFY(panel.options->isExpanded());

    // Code can set the state directly too, and the accessible state has to follow just as it does
    // after a click.
    panel.options->setExpanded(false);
    QVERIFY(!panel.formShown());
    QVERIFY(accessible->state().collapsed);
    // Opening and closing changes no value.
    QCOMPARE(panel.changes.size(), size_t(1));
}

void TestAdvancedOptions::collapsingKeepsTheValues()
{
    _sandbox->answer("GET", kDictPath, 200, dictAnswer(kTwoEntries));
    Panel panel;
    panel.expand();
    QTRY_VERIFY(panel.formShown());
    QVERIFY(panel.choose(QStringLiteral("归属地"), QStringLiteral("北京")));
    // "广东" is an operator here only because both dictionaries get the same answer.
    QVERIFY(panel.choose(QStringLiteral("运营商"), QStringLiteral("广东")));
    panel.numbers()->setFocus(Qt::TabFocusReason);
    QTest::keyClicks(panel.numbers(), QStringLiteral("139"));
    QTest::mouseClick(panel.connectionSwitch(), Qt::LeftButton);
    // Taken as a starting point, so the test need not know how many reports the steps above made.
    const size_t reported = panel.changes.size();

    panel.toggle();
    QVERIFY(!panel.formShown());
    panel.toggle();
    QVERIFY(panel.formShown());
    QCOMPARE(panel.dropdown(QStringLiteral("归属地"))->currentText(), QStringLiteral("北京"));
    QCOMPARE(panel.dropdown(QStringLiteral("运营商"))->currentText(), QStringLiteral("广东"));
    QCOMPARE(panel.numbers()->text(), QStringLiteral("139"));
    QVERIFY(panel.connectionSwitch()->isChecked());
    // Hiding and showing the form must not report the values again.
    QCOMPARE(panel.changes.size(), reported);
}

void TestAdvancedOptions::selectionsSurviveAReload()
{
    _sandbox->answer("GET", kDictPath, 200, dictAnswer(kTwoEntries));
    Panel panel;
    panel.expand();
    QTRY_VERIFY(panel.formShown());
    QVERIFY(panel.choose(QStringLiteral("归属地"), QStringLiteral("北京")));
    QVERIFY(panel.choose(QStringLiteral("运营商"), QStringLiteral("广东")));
    panel.changes.clear();

    // The user can only reload through 重试, which shows after a failure; here it is pressed while
    // the form shows, and that reload fails.
    const sandbox::Override refused = answerWith(refusal("服务繁忙"));
    // Ordinals count from now, so the first load is unaffected and both calls of the coming reload
    // are refused.
    _sandbox->script("GET", kDictPath, 1, refused);
    _sandbox->script("GET", kDictPath, 2, refused);
    QAbstractButton *hiddenRetry = nullptr;
    // panel.retry() sees only visible buttons, so the hidden one is searched for by its text among
    // all children.
    for (QAbstractButton *button : panel.options->findChildren<QAbstractButton *>())
        if (button->text() == QStringLiteral("重试"))
            hiddenRetry = button;
    QVERIFY(hiddenRetry && !hiddenRetry->isVisible());
    // click() works on a hidden button, where a simulated mouse click would need it on screen.
    hiddenRetry->click();
    QTRY_VERIFY(panel.retry());

    // A new dictionary that still holds both values: the selections are shown and not reported.
    _sandbox->answer("GET", kDictPath, 200,
                     dictAnswer(R"([{"label":"上海","value":"31"},{"label":"广东","value":"44"},)"
                                R"({"label":"北京","value":"11"}])"));
    // The two scripted refusals are used up by now, so this load gets the new dictionary. "上海" in
    // front moves the other entries down and "北京" now has its value as a string, so a selection
    // kept by position would show the wrong entry.
    QTest::mouseClick(panel.retry(), Qt::LeftButton);
    QTRY_VERIFY(panel.formShown());
    // Three entries plus "不限制".
    QCOMPARE(panel.dropdown(QStringLiteral("归属地"))->count(), 4);
    QCOMPARE(panel.dropdown(QStringLiteral("归属地"))->currentText(), QStringLiteral("北京"));
    QCOMPARE(panel.dropdown(QStringLiteral("运营商"))->currentText(), QStringLiteral("广东"));
    // The failed reload reported nothing, and the good one reports the new lists without repeating
    // the selections.
    QCOMPARE(panel.reported(), QStringList{QStringLiteral("provinces=4 operators=4")});
}

// Supplies main() with a QApplication, which the widgets need. The moc output is included because
// the test class is declared in a source file.
QTEST_MAIN(TestAdvancedOptions)
#include "tst_advanced_options.moc"
