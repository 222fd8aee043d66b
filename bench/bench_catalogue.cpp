// The project catalogue under load: a ProjectListView in a 480 x 600 window holding 10,000
// projects, as after a long session of loading pages, scrolled beside a plain QListView.
//
//   bench_catalogue [--count N]
//
// Prints, each beside its goal:
// - the time from setModel() to the first frame that shows the rows (and, informative, the same
//   in fresh views after the first);
// - for two scroll passes from the top to the bottom, one by wheel notches and one by pages
//   (Page Down), each step timed until its frame is painted: the median and the 99th-percentile
//   step of the catalogue and of a plain QListView over the same names in a window of the same
//   size, which is the toolkit's floor for a list, and the two ratios catalogue / plain, with the
//   worst step of each as an informative figure (and, for each view, its number of steps and how
//   far a step scrolled on average). The ratios are the verdict rather than absolute times, so that
//   a slow or busy machine slows both lists alike: the two views take the same steps in
//   alternating turns of a few hundred steps (the page pass over several rounds from the top), and
//   each figure is taken over all the steps of its view;
// - the row widgets alive, and the memory the list and its view hold (the plain view's own
//   memory is measured apart and left out). Memory is read from /proc (Linux).
// A missed goal is printed as MISSED; it never fails the run.

#include "measurement.h"
#include "models/project_model.h"
#include "platform/first_frame_watcher.h"
#include "screens/info_reception/project_list_view.h"
#include "screens/info_reception/reception_style.h"
#include "widgets/common/busy_spinner.h"

#include <QApplication>
#include <QFile>
#include <QKeyEvent>
#include <QLabel>
#include <QListView>
#include <QScrollBar>
#include <QStringListModel>
#include <QStyledItemDelegate>
#include <QVBoxLayout>
#include <QWheelEvent>
#include <QWindow>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

using namespace std::chrono_literals;
using namespace BenchMeasure;
using Clock = std::chrono::steady_clock;

namespace {

constexpr QSize kWindowSize{480, 600};
constexpr int kProjects = 10000;
constexpr int kColdRuns = 5;       // fresh views measured from setModel() to their first frame
constexpr auto kFrameTimeout = 2s; // for one frame to be painted
constexpr int kTurnSteps = 250;    // steps one view takes before the other one's turn
constexpr int kWheelRounds = 1;    // top-to-bottom runs of each view by wheel notches...
constexpr int kPageRounds = 3;     // ...and by pages, which are far fewer steps
constexpr auto kPassBudget = 20s;  // a pass (both views, all rounds) stops here on a machine that slow
constexpr double kFirstFrameGoalMs = 50;
constexpr double kStepRatioGoal = 1.5; // catalogue / plain list, at the median and the 99th percentile
constexpr int kRowWidgetGoal = 20;

double msBetween(Clock::time_point from, Clock::time_point to)
{
    return std::chrono::duration<double, std::milli>(to - from).count();
}

// Resident memory of this process in MB, from /proc.
double rssMb()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').value(0).toDouble() / 1024.0;
    }
    return 0;
}

// Runs the event loop until done() or the time-out; false on time-out.
template <typename Done> bool spinUntil(Done done, Clock::duration timeout)
{
    const auto deadline = Clock::now() + timeout;
    while (!done()) {
        if (Clock::now() > deadline)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    return true;
}

void settle(Clock::duration time)
{
    const auto until = Clock::now() + time;
    spinUntil([&] { return Clock::now() >= until; }, time + 1s);
}

std::vector<Project> makeProjects(int count)
{
    std::vector<Project> projects;
    projects.reserve(std::size_t(count));
    for (int index = 0; index < count; ++index) {
        Project project;
        project.code = QStringLiteral("P%1").arg(index, 6, 10, QLatin1Char('0'));
        project.name = index % 7 == 0 ? QStringLiteral("一个名字很长很长的项目，需要在行里省略显示 %1").arg(index)
                                      : QStringLiteral("项目 %1").arg(index);
        project.price = (index % 400) * 0.25;
        projects.push_back(project);
    }
    return projects;
}

// Counts the paint events of one widget: a scroll step is over when its frame has been painted.
class PaintCounter : public QObject
{
public:
    explicit PaintCounter(QWidget *widget)
        : QObject(widget)
    {
        widget->installEventFilter(this);
    }
    int count() const { return _count; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Paint)
            ++_count;
        return QObject::eventFilter(watched, event);
    }

private:
    int _count = 0;
};

// The plain list's rows are as tall as the catalogue's, so that a wheel notch moves both lists by
// the same distance and a page brings about as many rows into view (a QListView pages by its
// current item, which takes it a row or two less far: the pass prints how far a step went).
class CatalogueHeightDelegate : public QStyledItemDelegate
{
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        return {QStyledItemDelegate::sizeHint(option, index).width(), Theme::catalogueRowHeight};
    }
};

// The step times of one view over every round of one pass.
struct Steps
{
    std::vector<double> ms;
    int missingFrames = 0;
    qint64 pixels = 0;   // scrolled in all
    int rounds = 0;      // top-to-bottom runs begun
    int roundsEnded = 0; // ...and ended at the bottom
};

int rowWidgetsAlive(const ProjectListView *view)
{
    int rows = 0;
    for (QWidget *child : view->viewport()->findChildren<QWidget *>(Qt::FindDirectChildrenOnly))
        rows += qobject_cast<BusySpinner *>(child) ? 0 : 1;
    return rows;
}

void verdictLine(const char *name, double value, const char *unit, const char *goal, bool met)
{
    std::printf("%-34s %8.2f %-3s (goal %s)  %s\n", name, value, unit, goal, met ? "OK" : "MISSED");
}

// A window like the catalogue's panel: a title above the list, which fills the rest.
class ListWindow
{
public:
    explicit ListWindow(const QString &title)
    {
        _window.setWindowTitle(title);
        _window.resize(kWindowSize);
        _layout = new QVBoxLayout(&_window);
        _layout->setContentsMargins(0, 0, 0, 0);
        // The list is never the first text the client draws: the panel's title above it has set
        // up the fonts, as the screens before it have in the client.
        _layout->addWidget(new QLabel(QStringLiteral("项目列表"), &_window));
    }

    bool show()
    {
        _window.show();
        return spinUntil([&] { return _window.windowHandle() && _window.windowHandle()->isExposed(); }, 10s);
    }

    QWidget *window() { return &_window; }
    QVBoxLayout *layout() const { return _layout; }

private:
    QWidget _window;
    QVBoxLayout *_layout = nullptr;
};

// One view as it is scrolled: its frames counted, its steps timed.
class Scroller
{
public:
    explicit Scroller(QAbstractScrollArea *view)
        : _view(view)
        , _paints(std::make_unique<PaintCounter>(view->viewport()))
    {}

    // Back to the top, for a new round.
    void toTop()
    {
        // An item view pages from its current item: that is the first one again.
        if (auto *items = qobject_cast<QAbstractItemView *>(_view); items && items->model())
            items->setCurrentIndex(items->model()->index(0, 0));
        _view->verticalScrollBar()->setValue(0);
    }

    bool atEnd() const { return _view->verticalScrollBar()->value() >= _view->verticalScrollBar()->maximum(); }

    // Up to count steps towards the bottom, each until its frame has been painted.
    void take(const std::function<void(QAbstractScrollArea *)> &step, int count, Clock::time_point deadline,
              Steps &steps, const std::function<void()> &afterStep)
    {
        for (int taken = 0; taken < count && !atEnd() && Clock::now() < deadline; ++taken) {
            const int before = _paints->count();
            const int from = _view->verticalScrollBar()->value();
            const auto start = Clock::now();
            step(_view);
            // The frame is painted when the posted update request is delivered.
            if (!spinUntil([&] { return _paints->count() > before; }, kFrameTimeout))
                ++steps.missingFrames;
            steps.ms.push_back(msBetween(start, Clock::now()));
            steps.pixels += _view->verticalScrollBar()->value() - from;
            if (afterStep)
                afterStep();
        }
    }

private:
    QAbstractScrollArea *_view;
    std::unique_ptr<PaintCounter> _paints; // a child of the viewport while the scroller lasts
};

void wheelNotch(QAbstractScrollArea *view)
{
    QWidget *viewport = view->viewport();
    const QPointF at = viewport->rect().center();
    QWheelEvent event(at, viewport->mapToGlobal(at), QPoint(), QPoint(0, -120), Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
    QApplication::sendEvent(viewport, &event);
}

void pageDown(QAbstractScrollArea *view)
{
    QKeyEvent press(QEvent::KeyPress, Qt::Key_PageDown, Qt::NoModifier);
    QApplication::sendEvent(view, &press);
    QKeyEvent release(QEvent::KeyRelease, Qt::Key_PageDown, Qt::NoModifier);
    QApplication::sendEvent(view, &release);
}

struct Pass
{
    Steps catalogue;
    Steps plain;
};

class Bench
{
public:
    Bench()
        : _catalogueWindow(QStringLiteral("bench_catalogue"))
    {}

    bool showWindow() { return _catalogueWindow.show(); }

    // A fresh, empty view in the shown window; its own first frame is let by.
    ProjectListView *newView()
    {
        delete _view;
        _view = new ProjectListView(_catalogueWindow.window());
        _catalogueWindow.layout()->addWidget(_view);
        settle(150ms);
        return _view;
    }

    // From setModel() to the first frame flushed with the rows painted.
    std::optional<double> firstFrame(const std::vector<Project> &projects, const QSet<QString> &fetching)
    {
        ProjectListView *view = newView();
        auto watcher = std::make_unique<FirstFrameWatcher>(_catalogueWindow.window());
        const auto start = Clock::now();
        view->setModel(&projects, &fetching);
        if (!spinUntil([&] { return watcher->contentFrameAt().has_value(); }, kFrameTimeout))
            return std::nullopt;
        return msBetween(start, *watcher->contentFrameAt());
    }

    // The plain QListView over the projects' names, in a window of its own beside the catalogue's.
    bool showPlainList(const std::vector<Project> &projects)
    {
        QStringList names;
        names.reserve(qsizetype(projects.size()));
        for (const Project &project : projects)
            names.append(project.name);
        _plainWindow = std::make_unique<ListWindow>(QStringLiteral("bench_catalogue: QListView"));
        _plainModel = std::make_unique<QStringListModel>(names);
        _plainView = new QListView(_plainWindow->window());
        _plainView->setItemDelegate(new CatalogueHeightDelegate(_plainView));
        _plainView->setUniformItemSizes(true);
        // Pixel by pixel, as the catalogue scrolls; with one line per notch, a notch is one row.
        _plainView->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
        _plainView->setModel(_plainModel.get());
        _plainWindow->layout()->addWidget(_plainView);
        // Side by side: neither window covers the other.
        const QRect frame = _catalogueWindow.window()->frameGeometry();
        _plainWindow->window()->move(frame.right() + 20, frame.top());
        if (!_plainWindow->show())
            return false;
        settle(150ms);
        return true;
    }

    // Both views from the top to the bottom, rounds times, taking step in alternating turns.
    Pass scroll(void (*step)(QAbstractScrollArea *), int rounds, int &mostRows)
    {
        Pass pass;
        Scroller catalogue(_view);
        Scroller plain(_plainView);
        const auto countRows = [&] { mostRows = std::max(mostRows, rowWidgetsAlive(_view)); };
        const auto deadline = Clock::now() + kPassBudget;
        for (int round = 0; round < rounds && Clock::now() < deadline; ++round) {
            catalogue.toTop();
            plain.toTop();
            settle(100ms);
            ++pass.catalogue.rounds;
            ++pass.plain.rounds;
            while ((!catalogue.atEnd() || !plain.atEnd()) && Clock::now() < deadline) {
                catalogue.take(step, kTurnSteps, deadline, pass.catalogue, countRows);
                // Whatever the turn left queued is handled before the other view's turn.
                settle(10ms);
                plain.take(step, kTurnSteps, deadline, pass.plain, {});
                settle(10ms);
            }
            pass.catalogue.roundsEnded += catalogue.atEnd() ? 1 : 0;
            pass.plain.roundsEnded += plain.atEnd() ? 1 : 0;
        }
        return pass;
    }

    ProjectListView *view() const { return _view; }

private:
    ListWindow _catalogueWindow;
    ProjectListView *_view = nullptr;
    std::unique_ptr<ListWindow> _plainWindow;
    std::unique_ptr<QStringListModel> _plainModel;
    QListView *_plainView = nullptr;
};

void printStepsRun(const char *who, const Steps &steps)
{
    std::printf("  %-10s %6zu steps in %d round%s, %.0f px a step", who, steps.ms.size(), steps.rounds,
                steps.rounds == 1 ? "" : "s", steps.ms.empty() ? 0.0 : double(steps.pixels) / double(steps.ms.size()));
    if (steps.roundsEnded < steps.rounds)
        std::printf(" (time budget spent before the end)");
    if (steps.missingFrames)
        std::printf("; %d steps painted no frame", steps.missingFrames);
    std::printf("\n");
}

void ratioLine(const char *name, double catalogueMs, double plainMs)
{
    const double ratio = plainMs > 0 ? catalogueMs / plainMs : 0;
    const bool met = plainMs > 0 && ratio <= kStepRatioGoal;
    std::printf("  %-24s %8.2f ms %8.2f ms %7.2f x  (goal <= %.1f x)  %s\n", name, catalogueMs, plainMs, ratio,
                kStepRatioGoal, met ? "OK" : "MISSED");
}

void printPass(const char *what, const Pass &pass)
{
    std::printf("%s, top to bottom, in turns of %d steps:\n", what, kTurnSteps);
    printStepsRun("catalogue", pass.catalogue);
    printStepsRun("QListView", pass.plain);
    const Stats catalogue = statsOf(pass.catalogue.ms, 0.99);
    const Stats plain = statsOf(pass.plain.ms, 0.99);
    std::printf("  %-24s %11s %11s %9s\n", "per step", "catalogue", "QListView", "ratio");
    ratioLine("median", catalogue.median, plain.median);
    ratioLine("99th percentile", catalogue.percentile, plain.percentile);
    std::printf("  %-24s %8.2f ms %8.2f ms            (informative)\n", "worst", catalogue.worst, plain.worst);
}

} // namespace

int main(int argc, char *argv[])
{
    QApplication application(argc, argv);
    // The plain list scrolls one single step, a row, per notch, as the catalogue does; the
    // catalogue does not read this setting.
    QApplication::setWheelScrollLines(1);
    int count = kProjects;
    const QStringList args = QCoreApplication::arguments();
    for (int i = 1; i + 1 < args.size(); i += 2) {
        if (args[i] == QLatin1String("--count"))
            count = std::max(1, args[i + 1].toInt());
    }

    Bench bench;
    if (!bench.showWindow()) {
        std::fprintf(stderr, "bench_catalogue: the window was never exposed\n");
        return 1;
    }
    bench.newView();
    const double rssEmpty = rssMb();

    const std::vector<Project> projects = makeProjects(count);
    // A few number requests in progress, as while the user works.
    QSet<QString> fetching;
    for (int index = 3; index < count; index += 997)
        fetching.insert(projects[std::size_t(index)].code);
    const double rssData = rssMb();

    std::printf("Project catalogue: %d projects in a %dx%d window\n\n", count, kWindowSize.width(),
                kWindowSize.height());
    // The first view pays for what the process does once (the row fonts, the button's icon); the
    // ones after it show the list's own cost.
    std::vector<double> firstFrames;
    for (int run = 0; run < kColdRuns; ++run) {
        if (const auto ms = bench.firstFrame(projects, fetching))
            firstFrames.push_back(*ms);
    }
    if (firstFrames.empty()) {
        std::printf("setModel to first frame: no frame was painted\n");
    } else {
        const double first = firstFrames.front();
        verdictLine("setModel to first frame", first, "ms", "<= 50 ms", first <= kFirstFrameGoalMs);
        if (firstFrames.size() > 1) {
            const Stats later = statsOf(std::vector<double>(firstFrames.begin() + 1, firstFrames.end()), 0.5);
            std::printf("%-34s %8.2f ms  (informative: median of %zu more fresh views)\n", "  again, in a fresh view",
                        later.median, firstFrames.size() - 1);
        }
    }
    std::printf("\n");

    // The plain list is shown only now, so that it changes nothing in the first frames above; what
    // it holds is kept out of the catalogue's memory figures below.
    const double rssBeforePlain = rssMb();
    if (!bench.showPlainList(projects)) {
        std::fprintf(stderr, "bench_catalogue: the QListView window was never exposed\n");
        return 1;
    }
    const double rssPlain = rssMb() - rssBeforePlain;

    int mostRows = rowWidgetsAlive(bench.view());
    const Pass wheel = bench.scroll(wheelNotch, kWheelRounds, mostRows);
    printPass("Wheel notches", wheel);
    const Pass pages = bench.scroll(pageDown, kPageRounds, mostRows);
    printPass("Pages", pages);
    std::printf("\n");

    const int widgets = int(bench.view()->findChildren<QWidget *>().size());
    std::printf("%-34s %8d     (goal <= %d)  %s\n", "row widgets alive, most", mostRows, kRowWidgetGoal,
                mostRows <= kRowWidgetGoal ? "OK" : "MISSED");
    std::printf("%-34s %8d     (informative: rows, their labels and buttons, scroll bar)\n", "widgets inside the view",
                widgets);
    const double rssEnd = rssMb();
    std::printf("%-34s %8.1f MB  (informative; the projects %.1f MB, the views, caches and frames %.1f MB)\n",
                "RSS growth of holding the list", rssEnd - rssEmpty - rssPlain, rssData - rssEmpty,
                rssEnd - rssData - rssPlain);
    std::printf("%-34s %8.1f MB  (informative; not counted above)\n", "  the QListView's window, shown", rssPlain);
    std::printf("%-34s %8.1f MB  (informative)\n", "RSS at the end", rssEnd);
    return 0;
}
