// The project catalogue under load: a ProjectListView in a 480 x 600 window holding 10,000
// projects, as after a long session of loading pages.
//
//   bench_catalogue [--count N]
//
// Prints, each beside its goal: the time from setModel() to the first frame that shows the rows,
// the time per scroll step (a wheel notch, then a page) from the top to the bottom with each
// frame painted, the row widgets alive, and the memory the list and its view hold. Memory is read
// from /proc (Linux). A missed goal is printed as MISSED; it never fails the run.

#include "models/project_model.h"
#include "platform/first_frame_watcher.h"
#include "screens/info_reception/project_list_view.h"
#include "widgets/common/busy_spinner.h"

#include <QApplication>
#include <QFile>
#include <QKeyEvent>
#include <QLabel>
#include <QScrollBar>
#include <QVBoxLayout>
#include <QWheelEvent>
#include <QWindow>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <memory>
#include <optional>
#include <vector>

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

namespace {

constexpr QSize kWindowSize{480, 600};
constexpr int kProjects = 10000;
constexpr int kColdRuns = 5;        // fresh views measured from setModel() to their first frame
constexpr auto kFrameTimeout = 2s;  // for one frame to be painted
constexpr auto kScrollBudget = 15s; // a pass stops here on a machine that slow
constexpr double kFirstFrameGoalMs = 50;
constexpr double kMedianStepGoalMs = 8;
constexpr double kWorstStepGoalMs = 16;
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

struct Steps
{
    std::vector<double> ms;
    int missingFrames = 0;
    bool reachedEnd = false;
};

struct Stats
{
    double median = 0;
    double worst = 0;
};

Stats statsOf(std::vector<double> values)
{
    if (values.empty())
        return {};
    std::sort(values.begin(), values.end());
    const std::size_t middle = values.size() / 2;
    const double median = values.size() % 2 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
    return {median, values.back()};
}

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

class Bench
{
public:
    Bench()
    {
        _window.setWindowTitle(QStringLiteral("bench_catalogue"));
        _window.resize(kWindowSize);
        _layout = new QVBoxLayout(&_window);
        _layout->setContentsMargins(0, 0, 0, 0);
        // The list is never the first text the client draws: the panel's title above it has set
        // up the fonts, as the screens before it have in the client.
        _layout->addWidget(new QLabel(QStringLiteral("项目列表"), &_window));
    }

    bool showWindow()
    {
        _window.show();
        return spinUntil([&] { return _window.windowHandle() && _window.windowHandle()->isExposed(); }, 10s);
    }

    // A fresh, empty view in the shown window; its own first frame is let by.
    ProjectListView *newView()
    {
        delete _view;
        _view = new ProjectListView(&_window);
        _layout->addWidget(_view);
        settle(150ms);
        return _view;
    }

    // From setModel() to the first frame flushed with the rows painted.
    std::optional<double> firstFrame(const std::vector<Project> &projects, const QSet<QString> &fetching)
    {
        ProjectListView *view = newView();
        auto watcher = std::make_unique<FirstFrameWatcher>(&_window);
        const auto start = Clock::now();
        view->setModel(&projects, &fetching);
        if (!spinUntil([&] { return watcher->contentFrameAt().has_value(); }, kFrameTimeout))
            return std::nullopt;
        return msBetween(start, *watcher->contentFrameAt());
    }

    // From the top to the bottom, one step() at a time, each until its frame has been painted.
    template <typename Step> Steps scroll(Step step, Clock::duration budget, int &mostRows)
    {
        Steps steps;
        QScrollBar *bar = _view->verticalScrollBar();
        bar->setValue(0);
        settle(100ms);
        PaintCounter paints(_view->viewport());
        const auto deadline = Clock::now() + budget;
        while (bar->value() < bar->maximum() && Clock::now() < deadline) {
            const int before = paints.count();
            const auto start = Clock::now();
            step();
            // The frame is painted when the posted update request is delivered.
            if (!spinUntil([&] { return paints.count() > before; }, kFrameTimeout))
                ++steps.missingFrames;
            steps.ms.push_back(msBetween(start, Clock::now()));
            mostRows = std::max(mostRows, rowWidgetsAlive(_view));
        }
        steps.reachedEnd = bar->value() == bar->maximum();
        return steps;
    }

    void wheelNotch()
    {
        QWidget *viewport = _view->viewport();
        const QPointF at = viewport->rect().center();
        QWheelEvent event(at, viewport->mapToGlobal(at), QPoint(), QPoint(0, -120), Qt::NoButton, Qt::NoModifier,
                          Qt::NoScrollPhase, false);
        QApplication::sendEvent(viewport, &event);
    }

    void pageDown()
    {
        QKeyEvent press(QEvent::KeyPress, Qt::Key_PageDown, Qt::NoModifier);
        QApplication::sendEvent(_view, &press);
        QKeyEvent release(QEvent::KeyRelease, Qt::Key_PageDown, Qt::NoModifier);
        QApplication::sendEvent(_view, &release);
    }

    ProjectListView *view() const { return _view; }

private:
    QWidget _window;
    QVBoxLayout *_layout = nullptr;
    ProjectListView *_view = nullptr;
};

void printSteps(const char *what, const Steps &steps)
{
    const Stats stats = statsOf(steps.ms);
    std::printf("%s: %zu steps%s", what, steps.ms.size(),
                steps.reachedEnd ? " to the end" : " (time budget spent before the end)");
    if (steps.missingFrames)
        std::printf("; %d steps painted no frame", steps.missingFrames);
    std::printf("\n");
    verdictLine("  median per step", stats.median, "ms", "<= 8 ms", stats.median <= kMedianStepGoalMs);
    verdictLine("  worst step", stats.worst, "ms", "<= 16 ms", stats.worst <= kWorstStepGoalMs);
}

} // namespace

int main(int argc, char *argv[])
{
    QApplication application(argc, argv);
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
            const Stats later = statsOf(std::vector<double>(firstFrames.begin() + 1, firstFrames.end()));
            std::printf("%-34s %8.2f ms  (informative: median of %zu more fresh views)\n", "  again, in a fresh view",
                        later.median, firstFrames.size() - 1);
        }
    }
    std::printf("\n");

    int mostRows = rowWidgetsAlive(bench.view());
    const Steps wheel = bench.scroll([&] { bench.wheelNotch(); }, kScrollBudget, mostRows);
    printSteps("Wheel notches, top to bottom", wheel);
    const Steps pages = bench.scroll([&] { bench.pageDown(); }, kScrollBudget, mostRows);
    printSteps("Pages, top to bottom", pages);
    std::printf("\n");

    const int widgets = int(bench.view()->findChildren<QWidget *>().size());
    std::printf("%-34s %8d     (goal <= %d)  %s\n", "row widgets alive, most", mostRows, kRowWidgetGoal,
                mostRows <= kRowWidgetGoal ? "OK" : "MISSED");
    std::printf("%-34s %8d     (informative: rows, their labels and buttons, scroll bar)\n", "widgets inside the view",
                widgets);
    const double rssEnd = rssMb();
    std::printf("%-34s %8.1f MB  (informative; the projects %.1f MB, the views, caches and frames %.1f MB)\n",
                "RSS growth of holding the list", rssEnd - rssEmpty, rssData - rssEmpty, rssEnd - rssData);
    std::printf("%-34s %8.1f MB  (informative)\n", "RSS at the end", rssEnd);
    return 0;
}
