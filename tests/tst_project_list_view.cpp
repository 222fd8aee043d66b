#include "models/project_model.h"
#include "screens/info_reception/project_list_view.h"
#include "screens/info_reception/reception_style.h"
#include "support/ui.h"
#include "utils/price_text.h"
#include "widgets/common/busy_spinner.h"
#include "widgets/common/custom_button.h"
#include "widgets/common/icons.h"

#include <QAccessible>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QScreen>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>
#include <QWheelEvent>

#include <functional>
#include <vector>

using namespace Qt::StringLiterals;

namespace {

Project makeProject(int index)
{
    Project project;
    project.code = QStringLiteral("P%1").arg(index, 5, 10, QLatin1Char('0'));
    project.name = QStringLiteral("项目 %1").arg(index);
    project.price = index * 0.5;
    return project;
}

std::vector<Project> makeProjects(int count)
{
    std::vector<Project> projects;
    projects.reserve(std::size_t(count));
    for (int index = 0; index < count; ++index)
        projects.push_back(makeProject(index));
    return projects;
}

// An active window holding the list between two line edits (the controls before and after it in
// the tab chain), as on the reception page.
struct ListFixture
{
    explicit ListFixture(int count, int listHeight = 400)
        : projects(makeProjects(count))
    {
        auto *layout = new QVBoxLayout(&window);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(0);
        before = new QLineEdit(&window);
        view = new ProjectListView(&window);
        view->setFixedHeight(listHeight);
        after = new QLineEdit(&window);
        layout->addWidget(before);
        layout->addWidget(view);
        layout->addWidget(after);
        view->setModel(&projects, &fetching);
        window.resize(480, listHeight + 2 * before->sizeHint().height());
        window.show();
        QApplication::setActiveWindow(&window);
        QVERIFY(QTest::qWaitForWindowActive(&window));
    }

    QScrollBar *bar() const { return view->verticalScrollBar(); }
    int viewHeight() const { return view->viewport()->height(); }
    int maximumFor(int rows) const { return std::max(0, rows * view->rowHeight() - viewHeight()); }

    // The projects whose rows are at least partly in view, by the offset.
    QPair<int, int> indexesInView() const
    {
        const int offset = bar()->value();
        const int last = std::min(int(projects.size()) - 1, (offset + viewHeight() - 1) / view->rowHeight());
        return {offset / view->rowHeight(), last};
    }

    void wheel(int angle, QPoint pixels = {})
    {
        QWidget *viewport = view->viewport();
        const QPointF at = viewport->rect().center();
        QWheelEvent event(at, viewport->mapToGlobal(at), pixels, QPoint(0, angle), Qt::NoButton, Qt::NoModifier,
                          Qt::NoScrollPhase, false);
        QApplication::sendEvent(viewport, &event);
    }

    std::vector<Project> projects;
    QSet<QString> fetching;
    QWidget window;
    QLineEdit *before = nullptr;
    QLineEdit *after = nullptr;
    ProjectListView *view = nullptr;
};

CustomButton *buttonOf(const QWidget *row)
{
    return row ? row->findChild<CustomButton *>() : nullptr;
}

// The row's labels, left to right and top to bottom: name, "ID: …", price.
QList<QLabel *> rowLabels(const QWidget *row)
{
    QList<QLabel *> labels = row->findChildren<QLabel *>();
    std::sort(labels.begin(), labels.end(),
              [](QLabel *a, QLabel *b) { return std::pair(a->x(), a->y()) < std::pair(b->x(), b->y()); });
    return labels;
}

// What the row shows: name, "ID: …", price and the button's text.
QStringList rowTexts(const QWidget *row)
{
    QStringList texts;
    for (QLabel *label : rowLabels(row))
        if (label->isVisibleTo(row))
            texts << label->text();
    texts << buttonOf(row)->text();
    return texts;
}

// True when some pixel of the row inside label's box is drawn in colour (the text's own colour
// shows where its glyphs are solid).
bool labelDrawsIn(QWidget *row, const QLabel *label, const QColor &colour)
{
    const QImage image = row->grab().toImage();
    const QRect box = label->geometry() & image.rect();
    for (int y = box.top(); y <= box.bottom(); ++y)
        for (int x = box.left(); x <= box.right(); ++x)
            if (image.pixelColor(x, y).rgb() == colour.rgb())
                return true;
    return false;
}

// The widget that has the keyboard focus is the button of the row of project index.
bool focusIsOn(ProjectListView *view, int index)
{
    QWidget *row = view->rowWidget(index);
    return row && QApplication::focusWidget() == buttonOf(row);
}

} // namespace

class TestProjectListView : public QObject
{
    Q_OBJECT

private slots:
    void buildsOnlyTheRowsInView();
    void rowsFollowTheOffset_data();
    void rowsFollowTheOffset();
    void rowsAreReadInScreenOrder();
    void rowShowsTheProject_data();
    void rowShowsTheProject();
    void busyProjectOnlyDisablesItsOwnRow();
    void restingButtonsLookAsIfPaintedThemselves();
    void buttonReportsTheProjectItShows_data();
    void buttonReportsTheProjectItShows();
    void scrolledReportsOffsetAndMaximum_data();
    void scrolledReportsOffsetAndMaximum();
    void scrolledFrameMatchesAFreshPaint();
    void loadingMoreAddsASpinnerRow();
    void refreshKeepsTheOffset();
    void tabReachesEveryProject();
    void focusFollowsItsProject();
};

void TestProjectListView::buildsOnlyTheRowsInView()
{
    ListFixture list(10000);
    const int rowsInView = list.viewHeight() / list.view->rowHeight() + 2;
    QVERIFY(list.view->findChildren<CustomButton *>().size() <= rowsInView + 1);
    QVERIFY(list.view->findChildren<QLabel *>().size() <= 3 * (rowsInView + 1));

    // Through the whole list: the pool never grows, and the end shows the last project.
    for (int step = 1; step <= 40; ++step)
        list.bar()->setValue(list.bar()->maximum() * step / 40);
    QCOMPARE(list.bar()->value(), list.bar()->maximum());
    QVERIFY(list.view->findChildren<CustomButton *>().size() <= rowsInView + 1);
    QVERIFY(list.view->rowWidget(0) == nullptr);
    QWidget *last = list.view->rowWidget(9999);
    QVERIFY(last);
    QCOMPARE(rowTexts(last), (QStringList{QStringLiteral("项目 9999"), QStringLiteral("ID: P09999"),
                                          QStringLiteral("¥4999.50"), QStringLiteral("获取号码")}));
    QCOMPARE(last->geometry().bottom(), list.viewHeight() - 1);
}

void TestProjectListView::rowsFollowTheOffset_data()
{
    QTest::addColumn<int>("offset");
    QTest::addColumn<int>("height");
    QTest::newRow("top") << 0 << 400;
    QTest::newRow("part of a row") << 33 << 400;
    QTest::newRow("a few rows down") << 5 * 66 + 10 << 400;
    QTest::newRow("far down, back up") << 300 * 66 + 17 << 400;
    QTest::newRow("a low view") << 50 * 66 + 40 << 90;
}

void TestProjectListView::rowsFollowTheOffset()
{
    QFETCH(int, offset);
    QFETCH(int, height);
    ListFixture list(1000, height);
    // Down to the far end first, so that every row of the pool has been bound more than once.
    list.bar()->setValue(list.bar()->maximum());
    list.bar()->setValue(offset);
    QCOMPARE(list.bar()->value(), offset);

    const auto [first, last] = list.indexesInView();
    for (int index = std::max(0, first - 3); index <= last + 3; ++index) {
        QWidget *row = list.view->rowWidget(index);
        if (index < first || index > last) {
            QVERIFY2(!row, qPrintable(QString::number(index)));
            continue;
        }
        QVERIFY2(row && row->isVisible(), qPrintable(QString::number(index)));
        QCOMPARE(row->geometry(), QRect(0, index * list.view->rowHeight() - offset, list.view->viewport()->width(),
                                        list.view->rowHeight()));
        QCOMPARE(rowTexts(row).first(), list.projects[std::size_t(index)].name);
    }
    // No other row is left on show.
    int shown = 0;
    for (CustomButton *button : list.view->findChildren<CustomButton *>())
        shown += button->isVisible() ? 1 : 0;
    QCOMPARE(shown, last - first + 1);
}

void TestProjectListView::rowsAreReadInScreenOrder()
{
    // Assistive technology walks the accessible tree; the pooled rows must come in the order on
    // the screen however the pool has rotated.
    ListFixture list(300);
    const auto readRows = [&] {
        QList<QObject *> rows;
        std::function<void(QAccessibleInterface *)> walk = [&](QAccessibleInterface *node) {
            for (int child = 0; child < node->childCount(); ++child) {
                QAccessibleInterface *item = node->child(child);
                if (item->object() && item->object()->objectName() == QLatin1String("catalogueRow")) {
                    if (!item->state().invisible)
                        rows << item->object();
                    continue;
                }
                walk(item);
            }
        };
        walk(QAccessible::queryAccessibleInterface(list.view));
        return rows;
    };
    const auto rowsOnScreen = [&] {
        QList<QObject *> rows;
        const auto [first, last] = list.indexesInView();
        for (int index = first; index <= last; ++index)
            rows << list.view->rowWidget(index);
        return rows;
    };
    const QList<int> moves = {-120, -120, -120, 120, 120, 120, 120, -60, -120 * 9, 120 * 4, -120 * 30, 120};
    for (int move : moves) {
        list.wheel(move);
        QCOMPARE(readRows(), rowsOnScreen());
    }
}

void TestProjectListView::rowShowsTheProject_data()
{
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("name");
    QTest::addColumn<double>("price");
    QTest::addColumn<QStringList>("texts");
    QTest::addColumn<QString>("accessibleName");

    QTest::newRow("priced") << u"wx"_s << u"微信"_s << 12.5
                            << QStringList{u"微信"_s, u"ID: wx"_s, u"¥12.50"_s, u"获取号码"_s}
                            << u"微信，ID: wx，¥12.50"_s;
    QTest::newRow("free") << u"tg"_s << u"Telegram"_s << 0.0
                          << QStringList{u"Telegram"_s, u"ID: tg"_s, u"¥0.00"_s, u"获取号码"_s}
                          << u"Telegram，ID: tg，¥0.00"_s;
    QTest::newRow("no name") << u"x1"_s << QString() << 3.0
                             << QStringList{u"未知项目"_s, u"ID: x1"_s, u"¥3.00"_s, u"获取号码"_s}
                             << u"未知项目，ID: x1，¥3.00"_s;
    QTest::newRow("unreadable") << u"error"_s << u"数据解析失败"_s << 0.0
                                << QStringList{u"数据解析失败"_s, u"ID: error"_s, u"¥0.00"_s, u"获取号码"_s}
                                << u"数据解析失败，ID: error，¥0.00"_s;
    QTest::newRow("markup stays text") << u"h"_s << u"<b>粗体</b>"_s << 1.0
                                       << QStringList{u"<b>粗体</b>"_s, u"ID: h"_s, u"¥1.00"_s, u"获取号码"_s}
                                       << u"<b>粗体</b>，ID: h，¥1.00"_s;
}

void TestProjectListView::rowShowsTheProject()
{
    QFETCH(QString, code);
    QFETCH(QString, name);
    QFETCH(double, price);
    QFETCH(QStringList, texts);
    QFETCH(QString, accessibleName);
    ListFixture list(3);
    Project &project = list.projects[1];
    project = Project{};
    project.code = code;
    if (!name.isNull())
        project.name = name;
    project.price = price;
    list.view->refresh();

    QWidget *row = list.view->rowWidget(1);
    QVERIFY(row);
    QCOMPARE(rowTexts(row), texts);
    QCOMPARE(row->accessibleName(), accessibleName);
    // Name, code and price each in their own colour.
    const QList<QLabel *> labels = rowLabels(row);
    const QList<QColor> colours = {Theme::catalogueName, Theme::catalogueCode, Theme::cataloguePrice};
    for (int label = 0; label < 3; ++label)
        QVERIFY2(labelDrawsIn(row, labels[label], colours[label]), qPrintable(labels[label]->text()));
    // The button says what it does and, to a screen reader, which project it does it for.
    QAccessibleInterface *button = QAccessible::queryAccessibleInterface(buttonOf(row));
    QCOMPARE(button->role(), QAccessible::Button);
    QCOMPARE(button->text(QAccessible::Name), QStringLiteral("获取号码"));
    QCOMPARE(button->text(QAccessible::Description), texts.first());
}

void TestProjectListView::busyProjectOnlyDisablesItsOwnRow()
{
    ListFixture list(200, 300);
    list.projects[1].name = QStringLiteral("一个名字非常非常长的项目，长到一行放不下，只能省略显示的项目名称");
    list.fetching.insert(list.projects[1].code);
    list.view->refresh();

    CustomButton *busy = buttonOf(list.view->rowWidget(1));
    QCOMPARE(busy->text(), QStringLiteral("获取中"));
    QVERIFY(!busy->isEnabled());
    QCOMPARE(busy->accessibleDescription(), list.projects[1].name);
    for (int index : {0, 2, 3}) {
        CustomButton *button = buttonOf(list.view->rowWidget(index));
        QCOMPARE(button->text(), QStringLiteral("获取号码"));
        QVERIFY(button->isEnabled());
    }
    // The long name is cut to its room, whole in the tooltip and for assistive technology.
    const QList<QLabel *> labels = rowLabels(list.view->rowWidget(1));
    QLabel *name = labels.first();
    QVERIFY(name->text().endsWith(QStringLiteral("…")));
    QVERIFY(name->geometry().right() < labels.last()->x());
    QCOMPARE(name->toolTip(), list.projects[1].name);
    QVERIFY(list.view->rowWidget(1)->accessibleName().startsWith(list.projects[1].name));
    Ui::grabIfAsked(&list.window, QStringLiteral("project_list_view"), 300);

    // Narrower, as the page's left panel in a small window: the name gives way, the price and
    // button keep their room.
    list.window.resize(320, list.window.height());
    QTRY_COMPARE(list.view->rowWidget(0)->width(), list.view->viewport()->width());
    for (int index : {0, 1}) {
        const QList<QLabel *> narrow = rowLabels(list.view->rowWidget(index));
        QVERIFY(narrow.first()->geometry().right() < narrow.last()->x());
        QVERIFY(narrow.last()->geometry().right() < buttonOf(list.view->rowWidget(index))->x());
        QCOMPARE(narrow.last()->text(), PriceText::yuan(list.projects[std::size_t(index)].price));
    }
    Ui::grabIfAsked(&list.window, QStringLiteral("project_list_view_narrow"), 300);
    list.window.resize(480, list.window.height());

    // Scrolled on, the row that showed the busy project shows others, which are not busy; back
    // up, the busy project is busy again.
    for (int offset = 0; offset <= 40 * list.view->rowHeight(); offset += list.view->rowHeight() / 2) {
        list.bar()->setValue(offset);
        const auto [first, last] = list.indexesInView();
        for (int index = first; index <= last; ++index) {
            CustomButton *button = buttonOf(list.view->rowWidget(index));
            QCOMPARE(button->isEnabled(), index != 1);
            QCOMPARE(button->text(), index == 1 ? QStringLiteral("获取中") : QStringLiteral("获取号码"));
        }
    }
    list.view->scrollToTop();
    QCOMPARE(buttonOf(list.view->rowWidget(1))->text(), QStringLiteral("获取中"));

    // The number has come: the button is usable again.
    list.fetching.clear();
    list.view->refresh();
    QVERIFY(buttonOf(list.view->rowWidget(1))->isEnabled());
    QCOMPARE(buttonOf(list.view->rowWidget(1))->text(), QStringLiteral("获取号码"));
}

void TestProjectListView::restingButtonsLookAsIfPaintedThemselves()
{
    ListFixture list(20);
    // The same button painted by itself, where the rows' buttons are (their font and palette).
    auto *lone = new CustomButton(QStringLiteral("获取号码"), ButtonType::primary, list.view->rowWidget(0));
    lone->setButtonSize(ButtonSize::small);
    lone->setIconKind(Icons::Kind::Phone);
    CustomButton *first = buttonOf(list.view->rowWidget(0));
    lone->resize(first->size());
    const QImage resting = lone->grab().toImage();
    // The rows have been painted once: from now on the resting ones come from the shared image.
    QCoreApplication::processEvents();
    for (int index : {0, 1, 4})
        QCOMPARE(buttonOf(list.view->rowWidget(index))->grab().toImage(), resting);

    // A busy or focused button paints itself; at rest again it looks as before.
    list.fetching.insert(list.projects[1].code);
    list.view->refresh();
    QVERIFY(buttonOf(list.view->rowWidget(1))->grab().toImage() != resting);
    first->setFocus(Qt::TabFocusReason);
    QVERIFY(first->grab().toImage() != resting);
    list.before->setFocus(Qt::TabFocusReason);
    list.fetching.clear();
    list.view->refresh();
    QCOMPARE(buttonOf(list.view->rowWidget(1))->grab().toImage(), resting);
    QCOMPARE(first->grab().toImage(), resting);
}

void TestProjectListView::buttonReportsTheProjectItShows_data()
{
    QTest::addColumn<int>("offset");
    QTest::addColumn<int>("index");
    QTest::newRow("first screen") << 0 << 2;
    QTest::newRow("after a wheel notch") << 66 << 6;
    QTest::newRow("far down") << 4321 * 66 + 20 << 4324;
    QTest::newRow("last") << -1 << 9999;
}

void TestProjectListView::buttonReportsTheProjectItShows()
{
    QFETCH(int, offset);
    QFETCH(int, index);
    ListFixture list(10000);
    list.bar()->setValue(offset < 0 ? list.bar()->maximum() : offset);
    QSignalSpy requested(list.view, &ProjectListView::getNumberRequested);

    CustomButton *button = buttonOf(list.view->rowWidget(index));
    QVERIFY(button);
    QTest::mouseClick(button, Qt::LeftButton, {}, button->rect().center());
    QCOMPARE(requested.count(), 1);
    QCOMPARE(requested.first().first().toInt(), index);

    // A busy project's button asks nothing.
    list.fetching.insert(list.projects[std::size_t(index)].code);
    list.view->refresh();
    QTest::mouseClick(button, Qt::LeftButton, {}, button->rect().center());
    QCOMPARE(requested.count(), 1);
}

void TestProjectListView::scrolledReportsOffsetAndMaximum_data()
{
    QTest::addColumn<QString>("action"); // a key, or one of "wheel", "pixels", "bar"
    QTest::addColumn<int>("expected");   // offset afterwards; -1: the maximum

    QTest::newRow("wheel notch") << u"wheel"_s << 66;
    QTest::newRow("touchpad pixels") << u"pixels"_s << 25;
    QTest::newRow("Down") << u"Down"_s << 66;
    QTest::newRow("PageDown") << u"PgDown"_s << 400;
    QTest::newRow("End") << u"End"_s << -1;
    QTest::newRow("scroll bar") << u"bar"_s << 1234;
}

void TestProjectListView::scrolledReportsOffsetAndMaximum()
{
    QFETCH(QString, action);
    QFETCH(int, expected);
    ListFixture list(500);
    const int maximum = list.maximumFor(500);
    QCOMPARE(list.bar()->maximum(), maximum);
    if (expected < 0)
        expected = maximum;
    list.view->setFocus(Qt::TabFocusReason);
    QSignalSpy scrolled(list.view, &ProjectListView::scrolled);

    if (action == QLatin1String("wheel"))
        list.wheel(-120);
    else if (action == QLatin1String("pixels"))
        list.wheel(-120, QPoint(0, -25));
    else if (action == QLatin1String("bar"))
        list.bar()->setValue(1234);
    else
        QTest::keyClick(list.view, QKeySequence::fromString(action)[0].key());

    QCOMPARE(scrolled.count(), 1);
    QCOMPARE(scrolled.first().at(0).toInt(), expected);
    QCOMPARE(scrolled.first().at(1).toInt(), maximum);
    QCOMPARE(list.bar()->value(), expected);

    // And back to the top the same way.
    scrolled.clear();
    QTest::keyClick(list.view, Qt::Key_Home);
    QCOMPARE(scrolled.count(), 1);
    QCOMPARE(scrolled.first().at(0).toInt(), 0);
}

void TestProjectListView::scrolledFrameMatchesAFreshPaint()
{
    // The list moves what it has painted rather than painting it all again: what is on the
    // screen after each step must be what a full paint gives.
    ListFixture list(500);
    const auto onScreen = [&] {
        const QPoint at = list.view->mapTo(&list.window, QPoint(0, 0));
        return list.window.screen()
            ->grabWindow(list.window.winId(), at.x(), at.y(), list.view->width(), list.view->height())
            .toImage()
            .convertToFormat(QImage::Format_RGB32);
    };
    const auto painted = [&] { return list.view->grab().toImage().convertToFormat(QImage::Format_RGB32); };
    QTRY_VERIFY(onScreen() == painted());
    QCOMPARE(onScreen().size(), list.view->size());
    const QList<std::function<void()>> steps = {
        [&] { list.wheel(-120); },
        [&] { list.wheel(-120, QPoint(0, -25)); },
        [&] { list.wheel(-120, QPoint(0, 13)); },
        [&] { list.wheel(-120 * 7); },
        [&] { QTest::keyClick(list.view, Qt::Key_PageDown); },
        [&] { QTest::keyClick(list.view, Qt::Key_End); },
        [&] { list.wheel(120); },
        [&] { QTest::keyClick(list.view, Qt::Key_Home); },
    };
    for (int step = 0; step < steps.size(); ++step) {
        // Half-way the list takes the keyboard focus and draws its focus ring, which stays put.
        if (step == steps.size() / 2)
            list.view->setFocus(Qt::TabFocusReason);
        const int before = list.bar()->value();
        steps[step]();
        QVERIFY2(list.bar()->value() != before, qPrintable(QString::number(step)));
        QTRY_VERIFY2(onScreen() == painted(), qPrintable(QString::number(step)));
    }
}

void TestProjectListView::loadingMoreAddsASpinnerRow()
{
    ListFixture list(30);
    const int maximum = list.maximumFor(30);
    list.bar()->setValue(maximum);
    QVERIFY(!list.view->findChild<BusySpinner *>()->isVisible());

    list.view->setLoadingMore(true);
    QVERIFY(list.view->isLoadingMore());
    QCOMPARE(list.bar()->maximum(), maximum + list.view->rowHeight());
    QSignalSpy scrolled(list.view, &ProjectListView::scrolled);
    list.view->scrollToTop();
    list.wheel(-120 * 100);
    QCOMPARE(scrolled.last().at(0).toInt(), maximum + list.view->rowHeight());
    QCOMPARE(scrolled.last().at(1).toInt(), maximum + list.view->rowHeight());

    // Centred in the row under the last project, and announced as busy.
    auto *spinner = list.view->findChild<BusySpinner *>();
    QVERIFY(spinner->isVisible());
    const QRect lastRow = list.view->rowWidget(29)->geometry();
    QVERIFY(qAbs(spinner->geometry().center().y() - (lastRow.bottom() + 1 + list.view->rowHeight() / 2)) <= 1);
    QVERIFY(qAbs(spinner->geometry().center().x() - lastRow.center().x()) <= 1);
    QAccessibleInterface *accessible = QAccessible::queryAccessibleInterface(spinner);
    QCOMPARE(accessible->role(), QAccessible::ProgressBar);
    QVERIFY(accessible->valueInterface());
    QCOMPARE(accessible->valueInterface()->maximumValue().toInt(), 0);
    list.view->setFocus(Qt::TabFocusReason);
    Ui::grabIfAsked(&list.window, QStringLiteral("project_list_view_loading_more"), 300);

    // The page has come: its projects take the spinner's place.
    for (int index = 30; index < 40; ++index)
        list.projects.push_back(makeProject(index));
    list.view->setLoadingMore(false);
    list.view->refresh();
    QVERIFY(!spinner->isVisible());
    QCOMPARE(list.bar()->maximum(), list.maximumFor(40));
    QCOMPARE(rowTexts(list.view->rowWidget(30)).first(), QStringLiteral("项目 30"));
}

void TestProjectListView::refreshKeepsTheOffset()
{
    ListFixture list(100);
    list.bar()->setValue(1000);
    QSignalSpy scrolled(list.view, &ProjectListView::scrolled);
    list.projects[16].name = QStringLiteral("改名的项目");
    for (int index = 100; index < 110; ++index)
        list.projects.push_back(makeProject(index));
    list.view->refresh();
    QCOMPARE(list.bar()->value(), 1000);
    QCOMPARE(list.bar()->maximum(), list.maximumFor(110));
    QCOMPARE(scrolled.count(), 0);
    QCOMPARE(rowTexts(list.view->rowWidget(16)).first(), QStringLiteral("改名的项目"));

    // The owner starts over: an empty list at the top, then a first page.
    list.projects.clear();
    list.view->refresh();
    list.view->scrollToTop();
    QCOMPARE(list.bar()->value(), 0);
    for (CustomButton *button : list.view->findChildren<CustomButton *>())
        QVERIFY(!button->isVisible());
    list.projects = makeProjects(10);
    list.view->refresh();
    QCOMPARE(rowTexts(list.view->rowWidget(0)).first(), QStringLiteral("项目 0"));
}

void TestProjectListView::tabReachesEveryProject()
{
    ListFixture list(40, 300);
    list.fetching.insert(list.projects[7].code); // busy: Tab passes it by
    list.view->refresh();
    list.before->setFocus(Qt::TabFocusReason);
    QTest::keyClick(&list.window, Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget(), list.view);

    // Every project in turn, each scrolled fully into view as its button takes the focus.
    for (int index = 0; index < 40; ++index) {
        if (index == 7)
            continue;
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QVERIFY2(focusIsOn(list.view, index), qPrintable(QString::number(index)));
        const QRect row = list.view->rowWidget(index)->geometry();
        QVERIFY2(row.top() >= 0 && row.bottom() < list.viewHeight(), qPrintable(QString::number(index)));
    }
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget(), list.after);

    // Back in from below: the last row on the screen, then upwards through the rest.
    QTest::keyClick(list.after, Qt::Key_Backtab);
    QVERIFY(focusIsOn(list.view, 39));
    for (int index = 38; index >= 30; --index) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab);
        QVERIFY2(focusIsOn(list.view, index), qPrintable(QString::number(index)));
    }

    // A partly hidden row taking the focus from the keyboard comes fully into view.
    list.bar()->setValue(20 * list.view->rowHeight() + 30);
    CustomButton *partly = buttonOf(list.view->rowWidget(20));
    partly->setFocus(Qt::BacktabFocusReason);
    QCOMPARE(list.view->rowWidget(20)->y(), 0);
}

void TestProjectListView::focusFollowsItsProject()
{
    ListFixture list(200);
    list.bar()->setValue(3 * list.view->rowHeight());
    buttonOf(list.view->rowWidget(5))->setFocus(Qt::TabFocusReason);

    // Re-bound rows scroll past: the focus stays on project 5 while it is in view.
    for (int notch = 0; notch < 4; ++notch) {
        list.wheel(-60);
        QVERIFY(focusIsOn(list.view, 5));
    }
    // Out of view the list itself keeps the focus, so the keys still scroll it.
    list.wheel(-120 * 3);
    QVERIFY(!list.view->rowWidget(5));
    QCOMPARE(QApplication::focusWidget(), list.view);
    const int offset = list.bar()->value();
    QTest::keyClick(list.view, Qt::Key_Down);
    QCOMPARE(list.bar()->value(), offset + list.view->rowHeight());

    // A focused button turning busy leaves the focus with the list, where it was.
    list.bar()->setValue(0);
    buttonOf(list.view->rowWidget(2))->setFocus(Qt::TabFocusReason);
    list.fetching.insert(list.projects[2].code);
    list.view->refresh();
    QCOMPARE(QApplication::focusWidget(), list.view);
    QCOMPARE(list.bar()->value(), 0);
}

QTEST_MAIN(TestProjectListView)
#include "tst_project_list_view.moc"
