// Start-up and memory of the client beside a minimal Qt Widgets window, measured in one run.
//
//   bench_startup --client build-release/velmora --minimal build-release/bench/bench_minimal_window [--runs N]
//                 [--startups N]
//
// Both programs run with VELMORA_BENCH_REPORT set and print "velmora-bench <event> <steady-clock ns>"
// lines: when each step of their start-up ended ("step-<name>"), when their window was first
// exposed and painted, and (the client) when the login screen has its captcha and when the home
// screen is shown. The client signs in by itself against the sandbox that this program runs
// in-process. Memory is read from /proc (Linux). Every figure is the median over the runs (the
// home screen's memory also run by run), printed beside its goal; nothing here fails on a figure.

#include "measurement.h"
#include "sandbox_server.h"

#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStringList>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <map>
#include <optional>
#include <string>
#include <thread>
#include <vector>

using namespace std::chrono_literals;
using namespace BenchMeasure;
using Clock = std::chrono::steady_clock;

namespace {

const std::string kCaptchaAnswer = "2468";
constexpr auto kStartTimeout = 20s;
constexpr auto kSignInTimeout = 30s;
constexpr auto kSettleMinimal = 1000ms; // after the minimal window's first frame
constexpr auto kSettleLogin = 1500ms;   // after the captcha: the entrance animation has ended
constexpr auto kSignInDelay = 2500ms;   // the client signs in this long after its captcha
constexpr auto kSettleHome = 5000ms;    // after the home screen: page load, fade-in, heap trim
constexpr auto kIdleWindow = 3000ms;    // CPU time is read over this idle stretch

struct Memory
{
    double rssMb = 0;
    double privateMb = 0;
};

// Resident and private memory of a process, from /proc.
std::optional<Memory> readMemory(qint64 pid)
{
    Memory memory;
    bool haveRss = false;
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly))
        return std::nullopt;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith("VmRSS:")) {
            memory.rssMb = line.mid(6).trimmed().split(' ').value(0).toDouble() / 1024.0;
            haveRss = true;
        }
    }
    QFile rollup(QStringLiteral("/proc/%1/smaps_rollup").arg(pid));
    if (rollup.open(QIODevice::ReadOnly)) {
        for (const QByteArray &line : rollup.readAll().split('\n')) {
            if (line.startsWith("Private_Clean:") || line.startsWith("Private_Dirty:"))
                memory.privateMb += line.mid(line.indexOf(':') + 1).trimmed().split(' ').value(0).toDouble() / 1024.0;
        }
    }
    return haveRss ? std::optional<Memory>(memory) : std::nullopt;
}

// One launched program and the bench events it has reported.
class Child
{
public:
    Child(const QString &program, const QProcessEnvironment &environment)
    {
        _process.setProgram(program);
        _process.setProcessEnvironment(environment);
        _process.setProcessChannelMode(QProcess::SeparateChannels);
        _process.setStandardErrorFile(QProcess::nullDevice());
        _launched = Clock::now();
        _process.start();
    }

    ~Child()
    {
        if (_process.state() != QProcess::NotRunning) {
            _process.kill();
            _process.waitForFinished(5000);
        }
    }

    qint64 pid() const { return _process.processId(); }

    // Reads lines until event has been reported; false on time-out or exit.
    bool waitFor(const std::string &event, Clock::duration timeout)
    {
        const auto deadline = Clock::now() + timeout;
        while (!_events.count(event)) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
            if (left.count() <= 0 || _process.state() == QProcess::NotRunning)
                return false;
            if (!_process.canReadLine())
                _process.waitForReadyRead(int(std::min<long long>(left.count(), 200)));
            while (_process.canReadLine())
                parse(QString::fromUtf8(_process.readLine()).trimmed());
        }
        return true;
    }

    // Milliseconds from launching to the reported moment of event.
    std::optional<double> msSinceLaunch(const std::string &event) const
    {
        const auto found = _events.find(event);
        if (found == _events.end() || found->second.first <= 0)
            return std::nullopt;
        const long long launched =
            std::chrono::duration_cast<std::chrono::nanoseconds>(_launched.time_since_epoch()).count();
        return double(found->second.first - launched) / 1e6;
    }

    QString detail(const std::string &event) const
    {
        const auto found = _events.find(event);
        return found == _events.end() ? QString() : found->second.second;
    }

private:
    void parse(const QString &line)
    {
        if (!line.startsWith(QLatin1String("velmora-bench ")))
            return;
        const QStringList parts = line.split(QLatin1Char(' '));
        const std::string event = parts.value(1).toStdString();
        _events[event] = {parts.value(2).toLongLong(), parts.value(3)};
    }

    QProcess _process;
    Clock::time_point _launched;
    std::map<std::string, std::pair<long long, QString>> _events;
};

// The steps of a start-up in their order, as the client reports them; the minimal window reports
// those it has (main, toolkit, shown) and its frames.
struct Step
{
    const char *event;
    const char *label;
};

constexpr Step kSteps[] = {
    {"step-main", "main() entered: libraries loaded"},
    {"step-toolkit", "QApplication: platform, display"},
    {"step-look", "font and palette"},
    {"step-single-instance", "single instance: hand-over check"},
    {"step-event-loop", "event loop running"},
    {"step-screen-built", "login screen built"},
    {"step-shown", "window shown"},
    {"exposed", "window mapped"},
    {"content-frame", "first frame painted"},
};
// What the client does once its first frame is out.
constexpr Step kStepsAfterFirstFrame[] = {
    {"step-listening", "listening for later starts"},
    {"step-icon", "application icon"},
    {"step-login-state", "login state restored (keychain)"},
};

struct Figures
{
    std::vector<double> firstFrame; // launch to the first frame that shows the window's content
    std::vector<double> blank;      // window exposed to that frame: what shows before is bare
    std::vector<double> emptyFirst; // 1 when the first frame on the screen was bare
    std::vector<double> rss, privateMemory;
    std::vector<double> rssLogin, privateLogin, rssHome, privateHome, idleCpu;
    // Per step: when it ended (ms since launch) and how long it took after the step before it.
    std::map<std::string, std::vector<double>> stepAt, stepTime;
};

std::optional<double> median(std::vector<double> values)
{
    if (values.empty())
        return std::nullopt;
    std::sort(values.begin(), values.end());
    const size_t middle = values.size() / 2;
    return values.size() % 2 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

void recordFrames(const Child &child, Figures &figures)
{
    const auto content = child.msSinceLaunch("content-frame");
    const auto exposed = child.msSinceLaunch("exposed");
    if (content)
        figures.firstFrame.push_back(*content);
    if (content && exposed)
        figures.blank.push_back(std::max(0.0, *content - *exposed));
    figures.emptyFirst.push_back(child.detail("first-frame") == QLatin1String("content") ? 0 : 1);
}

// The steps a launch has reported so far (the ones after the first frame only once they are out).
void recordSteps(const Child &child, Figures &figures)
{
    double previous = 0;
    const auto record = [&](const Step &step) {
        if (const auto at = child.msSinceLaunch(step.event)) {
            figures.stepAt[step.event].push_back(*at);
            figures.stepTime[step.event].push_back(std::max(0.0, *at - previous));
            previous = *at;
        }
    };
    for (const Step &step : kSteps)
        record(step);
    for (const Step &step : kStepsAfterFirstFrame)
        record(step);
}

// A launch that only takes the first frame: start-up time is the noisiest figure, so it gets more
// samples than the memory runs can give.
bool runFirstFrameOnly(const QString &program, const QProcessEnvironment &environment, Figures &figures)
{
    Child child(program, environment);
    if (!child.waitFor("content-frame", kStartTimeout))
        return false;
    recordFrames(child, figures);
    recordSteps(child, figures);
    return true;
}

bool runMinimal(const QString &program, const QProcessEnvironment &environment, Figures &figures)
{
    Child child(program, environment);
    if (!child.waitFor("content-frame", kStartTimeout))
        return false;
    recordFrames(child, figures);
    recordSteps(child, figures);
    std::this_thread::sleep_for(kSettleMinimal);
    if (const auto memory = readMemory(child.pid())) {
        figures.rss.push_back(memory->rssMb);
        figures.privateMemory.push_back(memory->privateMb);
    }
    return true;
}

bool runClient(const QString &program, QProcessEnvironment environment, sandbox::SandboxServer &server,
               Figures &figures)
{
    server.withState([](sandbox::SandboxState &state) { state.nextCaptchaAnswer = kCaptchaAnswer; });
    environment.insert(QStringLiteral("VELMORA_BENCH_ACCOUNT"), QStringLiteral("demo"));
    environment.insert(QStringLiteral("VELMORA_BENCH_PASSWORD"), QStringLiteral("demo123"));
    environment.insert(QStringLiteral("VELMORA_BENCH_CAPTCHA"), QString::fromStdString(kCaptchaAnswer));
    environment.insert(QStringLiteral("VELMORA_BENCH_SIGN_IN_DELAY_MS"),
                       QString::number(std::chrono::milliseconds(kSignInDelay).count()));
    Child child(program, environment);
    if (!child.waitFor("content-frame", kStartTimeout))
        return false;
    recordFrames(child, figures);

    if (!child.waitFor("login-ready", kStartTimeout))
        return false;
    std::this_thread::sleep_for(kSettleLogin);
    if (const auto memory = readMemory(child.pid())) {
        figures.rssLogin.push_back(memory->rssMb);
        figures.privateLogin.push_back(memory->privateMb);
    }

    if (!child.waitFor("home-ready", kSignInTimeout))
        return false;
    std::this_thread::sleep_for(kSettleHome);
    if (const auto memory = readMemory(child.pid())) {
        figures.rssHome.push_back(memory->rssMb);
        figures.privateHome.push_back(memory->privateMb);
    }
    const auto before = cpuSeconds(child.pid());
    std::this_thread::sleep_for(kIdleWindow);
    const auto after = cpuSeconds(child.pid());
    if (before && after)
        figures.idleCpu.push_back(100.0 * (*after - *before) / std::chrono::duration<double>(kIdleWindow).count());
    recordSteps(child, figures);
    return true;
}

// One line of the report: the client's figure, the minimal window's, their ratio and the verdict.
void ratioLine(const char *name, std::optional<double> client, std::optional<double> minimal, const char *unit,
               std::optional<double> limit)
{
    if (!client || !minimal || *minimal <= 0) {
        std::printf("%-22s n/a\n", name);
        return;
    }
    const double ratio = *client / *minimal;
    char goal[64] = "no goal";
    const char *verdict = "";
    if (limit) {
        std::snprintf(goal, sizeof goal, "goal <= %.1fx", *limit);
        verdict = ratio <= *limit ? "OK" : "MISSED";
    }
    std::printf("%-22s %7.1f %-3s (minimal %.1f %s, %.2fx, %s)  %s\n", name, *client, unit, *minimal, unit, ratio, goal,
                verdict);
}

std::optional<double> medianOf(const std::map<std::string, std::vector<double>> &samples, const char *event)
{
    const auto found = samples.find(event);
    return found == samples.end() ? std::nullopt : median(found->second);
}

// A line per step: when it ended and how long it took in the client, that time as a share of the
// minimal window's whole start to first frame, and when the minimal window ended the same step.
void stepLines(const Figures &client, const Figures &minimal)
{
    const std::optional<double> total = median(minimal.firstFrame);
    std::printf("\nStart-up steps, median ms since launch; each step's own time also as a share of the minimal\n"
                "window's start to first frame (%.1f ms)\n",
                total.value_or(0));
    std::printf("  %-36s %8s %8s %7s %9s\n", "step", "client", "step", "share", "minimal");
    const auto line = [&](const Step &step) {
        const auto at = medianOf(client.stepAt, step.event);
        const auto time = medianOf(client.stepTime, step.event);
        const auto reference = medianOf(minimal.stepAt, step.event);
        char share[16] = "-";
        if (time && total && *total > 0)
            std::snprintf(share, sizeof share, "%.0f %%", 100.0 * *time / *total);
        char theirs[16] = "-";
        if (reference)
            std::snprintf(theirs, sizeof theirs, "%.1f", *reference);
        if (at && time)
            std::printf("  %-36s %8.1f %8.1f %7s %9s\n", step.label, *at, *time, share, theirs);
        else
            std::printf("  %-36s %8s %8s %7s %9s\n", step.label, "n/a", "n/a", share, theirs);
    };
    for (const Step &step : kSteps)
        line(step);
    std::printf("  after the first frame:\n");
    for (const Step &step : kStepsAfterFirstFrame)
        line(step);
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication application(argc, argv);
    QString client;
    QString minimal;
    int runs = 5;
    int startups = 12;
    const QStringList args = QCoreApplication::arguments();
    for (int i = 1; i + 1 < args.size(); i += 2) {
        if (args[i] == QLatin1String("--client"))
            client = args[i + 1];
        else if (args[i] == QLatin1String("--minimal"))
            minimal = args[i + 1];
        else if (args[i] == QLatin1String("--runs"))
            runs = std::max(1, args[i + 1].toInt());
        else if (args[i] == QLatin1String("--startups"))
            startups = std::max(0, args[i + 1].toInt());
    }
    if (client.isEmpty() || minimal.isEmpty()) {
        std::fprintf(stderr, "usage: bench_startup --client PATH --minimal PATH [--runs N] [--startups N]\n");
        return 2;
    }

    sandbox::SandboxServer server;
    if (!server.start()) {
        std::fprintf(stderr, "bench_startup: the sandbox did not start\n");
        return 1;
    }
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("VELMORA_BENCH_REPORT"), QStringLiteral("1"));
    // Every launch of the client talks to the sandbox, never to the platform's real address.
    environment.insert(QStringLiteral("VELMORA_API_BASE_URL"), QString::fromStdString(server.baseUrl()));

    Figures clientFigures;
    Figures minimalFigures;
    int failures = 0;
    for (int run = 1; run <= runs; ++run) {
        std::printf("run %d of %d ...\n", run, runs);
        std::fflush(stdout);
        // Alternating, so both see the same state of the machine's caches.
        if (!runMinimal(minimal, environment, minimalFigures)) {
            std::printf("  the minimal window did not report its first frame\n");
            ++failures;
        }
        if (!runClient(client, environment, server, clientFigures)) {
            std::printf("  the client did not reach the home screen\n");
            ++failures;
        }
    }
    if (startups > 0) {
        std::printf("%d more launches of each, up to the first frame ...\n", startups);
        std::fflush(stdout);
    }
    for (int launch = 1; launch <= startups; ++launch) {
        if (!runFirstFrameOnly(minimal, environment, minimalFigures))
            ++failures;
        if (!runFirstFrameOnly(client, environment, clientFigures))
            ++failures;
    }
    server.stop();

    std::printf("\nStart-up and memory, median of %d runs (client vs. minimal Qt Widgets window); the first\n"
                "frame over %d launches of each\n",
                runs, runs + startups);
    ratioLine("first frame", median(clientFigures.firstFrame), median(minimalFigures.firstFrame), "ms", 1.2);
    ratioLine("window mapped", medianOf(clientFigures.stepAt, "exposed"), medianOf(minimalFigures.stepAt, "exposed"),
              "ms", 1.2);
    const auto blank = median(clientFigures.blank);
    const auto emptyFirst = median(clientFigures.emptyFirst);
    if (blank && emptyFirst) {
        const bool painted = *emptyFirst == 0;
        std::printf("%-22s %7.1f ms  (minimal %.1f ms; first frame shows the screen: %s, goal: yes)  %s\n",
                    "exposed, not painted", *blank, median(minimalFigures.blank).value_or(0), painted ? "yes" : "no",
                    painted ? "OK" : "MISSED");
    }
    ratioLine("RSS, login screen", median(clientFigures.rssLogin), median(minimalFigures.rss), "MB", std::nullopt);
    ratioLine("private, login screen", median(clientFigures.privateLogin), median(minimalFigures.privateMemory), "MB",
              std::nullopt);
    ratioLine("RSS, home screen", median(clientFigures.rssHome), median(minimalFigures.rss), "MB", 1.8);
    // Every sign-in on its own: a median can hide the one in two or three that keeps more.
    for (size_t signIn = 0; signIn < clientFigures.rssHome.size(); ++signIn) {
        const std::string name = "  sign-in " + std::to_string(signIn + 1);
        ratioLine(name.c_str(), clientFigures.rssHome[signIn], median(minimalFigures.rss), "MB", 1.8);
    }
    ratioLine("private, home screen", median(clientFigures.privateHome), median(minimalFigures.privateMemory), "MB",
              std::nullopt);
    if (const auto cpu = median(clientFigures.idleCpu))
        std::printf("%-22s %7.2f %%   (home screen idle, goal 0)  %s\n", "idle CPU", *cpu,
                    *cpu < 0.5 ? "OK" : "MISSED");
    stepLines(clientFigures, minimalFigures);
    if (failures)
        std::printf("\n%d of %d launches did not complete; their figures are missing above.\n", failures,
                    2 * (runs + startups));
    return failures ? 1 : 0;
}
