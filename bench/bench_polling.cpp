// Polling of 100 waiting numbers against the sandbox: the code queries a number gets each second,
// counted at the sandbox, and the client's CPU beside the toolkit's floor, measured in one run.
//
//   bench_polling --floor build-release/bench/bench_polling_floor [--numbers N] [--stretch-s S]
//
// The sandbox runs in this process; what is measured runs in two child processes side by side:
// - the client: this program again with --client-child, the real HomeScreen in a frameless window,
//   signed in against the sandbox (its request lines go to /dev/null, as from a desktop launch
//   without a console). First (informative) its idle CPU on "信息接收" without numbers. Then it
//   rents the numbers through the home screen's NumberSessions, for ten services side by side,
//   while "账户充值" is shown, and is measured over one stretch there and one on "信息接收" with
//   all the cards, the pages switched by clicking the title bar's entries;
// - the floor (bench_polling_floor): QCoreApplication and QNetworkAccessManager only, posting the
//   same queries (same bodies, headers, token and server, one at a time per number) for as many
//   numbers of its own, rented on the sandbox beside the client's, each on the rhythm of one of
//   the client's. It runs through both stretches, so each ratio compares two processes measured
//   in the same seconds on the same machine: a machine busier in one stretch than in another
//   weighs on both figures alike.
// No SMS comes for the numbers. CPU is user plus system time of all the child's threads, from
// /proc/<pid>/stat, as % of one core; an informative line splits it into the main thread (where
// the client's own code runs) and the others (Qt's network thread above all). Every stretch begins
// and ends in the pause between two rounds of queries, so a number's count in it is whole: one per
// second is exactly the stretch's seconds. Goals: one query per number per second; the client's
// CPU at most 1.2 x the floor's on either page. A missed goal is printed as MISSED; it never fails
// the run.

#include "child_process.h"
#include "home_shell.h"
#include "measurement.h"
#include "sandbox_server.h"
#include "screens/home/home_screen.h"
#include "screens/info_reception/phone_session_card.h"
#include "services/number_sessions.h"

#include <QApplication>
#include <QFile>
#include <QSocketNotifier>
#include <QStringList>
#include <QUrl>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <unistd.h>
#include <vector>

using namespace std::chrono_literals;
using namespace BenchMeasure;
using Steady = std::chrono::steady_clock;

namespace {

constexpr int kNumbers = 100;
constexpr int kProjects = 10; // the numbers are rented for this many services side by side
constexpr int kStretchSeconds = 10;
constexpr auto kStartTimeout = 30s;
constexpr auto kStepTimeout = 20s; // a page switch, the renting of all the numbers
constexpr auto kIdleSettle = 3s;   // after the home screen is there: profile, catalogue, fade-in
constexpr auto kIdleStretch = 5s;  // the idle CPU is read over this
constexpr auto kSettle = 2s;       // after renting, a page switch or the floor's start
constexpr double kCpuRatioGoal = 1.2;
const std::string kCaptchaAnswer = "2468";
const QString kOtherPage = QStringLiteral("账户充值");
const QString kReceptionPage = QStringLiteral("信息接收");

// ---------------------------------------------------------------------------------------------
// The client child: commands on standard input, one a line, each answered on standard error with
// "velmora-bench <event> ...". Its standard output, where the client prints a line per request,
// goes to /dev/null, as a client started from the desktop has no console.

void report(const QString &line)
{
    std::fprintf(stderr, "velmora-bench %s\n", line.toUtf8().constData());
    std::fflush(stderr);
}

class ClientChild : public QObject
{
public:
    ClientChild()
        : _input(STDIN_FILENO, QSocketNotifier::Read)
    {
        connect(&_input, &QSocketNotifier::activated, this, &ClientChild::readCommands);
    }

    QCoro::Task<> start(QString captcha)
    {
        const auto token = co_await bench::signIn(QStringLiteral("demo"), QStringLiteral("demo123"), captcha);
        if (!token) {
            report(QStringLiteral("failed sign-in"));
            co_return;
        }
        _shell = std::make_unique<bench::HomeShell>();
        if (!co_await _shell->waitForProfile(std::chrono::duration_cast<std::chrono::milliseconds>(kStartTimeout)))
            report(QStringLiteral("failed profile"));
        else
            report(QStringLiteral("home-ready"));
    }

private:
    void readCommands()
    {
        char buffer[4096];
        const ssize_t got = ::read(STDIN_FILENO, buffer, sizeof buffer);
        if (got <= 0) {
            // The driver has gone.
            _input.setEnabled(false);
            QCoreApplication::quit();
            return;
        }
        _pending.append(buffer, qsizetype(got));
        qsizetype end;
        while ((end = _pending.indexOf('\n')) >= 0) {
            const QString line = QString::fromUtf8(_pending.left(end)).trimmed();
            _pending.remove(0, end + 1);
            handle(line);
        }
    }

    QCoro::Task<> handle(QString line)
    {
        const QStringList words = line.split(QLatin1Char(' '), Qt::SkipEmptyParts);
        const QString command = words.value(0);
        if (command == QLatin1String("quit")) {
            QCoreApplication::quit();
        } else if (command == QLatin1String("page") && _shell) {
            const QString title = words.value(1);
            const bool shown =
                co_await _shell->showPage(title, std::chrono::duration_cast<std::chrono::milliseconds>(kStepTimeout));
            const int cards = int(_shell->home()->findChildren<PhoneSessionCard *>().size());
            report((shown ? QStringLiteral("page-shown ") : QStringLiteral("failed page ")) + title +
                   QStringLiteral(" %1").arg(cards));
        } else if (command == QLatin1String("rent") && _shell) {
            // rent <count> <project code>:<percent-encoded name>...
            std::vector<Project> projects;
            for (const QString &word : words.mid(2)) {
                Project project;
                project.code = word.section(QLatin1Char(':'), 0, 0);
                project.name = QUrl::fromPercentEncoding(word.section(QLatin1Char(':'), 1).toUtf8());
                projects.push_back(project);
            }
            const int count = words.value(1).toInt();
            const auto rented = co_await _shell->rent(projects, count);
            if (int(rented.size()) < count) {
                report(QStringLiteral("failed rent %1 of %2: ").arg(rented.size()).arg(count) + _shell->lastFailure());
            } else {
                // When each number's polling started, for the floor to start its numbers alike.
                QString line = QStringLiteral("rented");
                for (const bench::Rented &number : rented)
                    line += QLatin1Char(' ') + QString::number(bench::steadyNs(number.at));
                report(line);
            }
        } else {
            report(QStringLiteral("failed command ") + line);
        }
    }

    QSocketNotifier _input;
    QByteArray _pending;
    std::unique_ptr<bench::HomeShell> _shell;
};

int runClientChild(int argc, char *argv[], const QString &captcha)
{
    QApplication application(argc, argv);
    bench::prepareApplication(application);
    ClientChild child;
    child.start(captcha);
    // Ends as the window's close would: nothing is released.
    return application.exec();
}

// ---------------------------------------------------------------------------------------------
// The driver

struct CpuTimes
{
    double all = 0;
    double mainThread = 0; // the GUI thread; the others are the network thread and helpers
};

std::optional<CpuTimes> cpuTimes(qint64 pid)
{
    const auto all = cpuSeconds(pid);
    const auto mainThread = cpuSecondsFrom(QStringLiteral("/proc/%1/task/%1/stat").arg(pid));
    if (!all || !mainThread)
        return std::nullopt;
    return CpuTimes{*all, *mainThread};
}

using Child = ChildProcess;

Steady::time_point fromNs(const QString &ns)
{
    return Steady::time_point(std::chrono::nanoseconds(ns.toLongLong()));
}

// The first moment from earliest on that lies in the middle of the pause between two rounds of
// queries, for numbers whose once-a-second rhythms started between first and last.
Steady::time_point betweenRounds(Steady::time_point first, Steady::time_point last, Steady::time_point earliest)
{
    const auto spread = std::clamp<Steady::duration>(last - first, 0s, 1s);
    Steady::time_point point = first + (Steady::duration(1s) + spread) / 2;
    if (point < earliest)
        point += ((earliest - point) / 1s + 1) * Steady::duration(1s);
    return point;
}

// A rented number and the project it was rented for, as its code query names them.
struct Polled
{
    std::string number;
    std::string projectCode;

    std::string key() const { return number + " " + projectCode; }
};

struct Stretch
{
    double seconds = 0;
    std::optional<double> cpuPercent;
    std::optional<double> mainThreadPercent;
    std::map<std::string, int> counts; // code queries per number (Polled::key())
};

// A child measured over a stretch and the numbers whose queries are its own.
struct Measured
{
    Child *child;
    const std::vector<Polled> *numbers;
};

// CPU of each child and the code queries the sandbox received for its numbers, over the same
// seconds from start; the first child's reports are read meanwhile.
std::vector<Stretch> measure(const std::vector<Measured> &children, sandbox::SandboxServer &server,
                             Steady::time_point start, int seconds)
{
    std::vector<Stretch> stretches(children.size());
    std::map<std::string, std::size_t> owner; // Polled::key() -> index into children
    for (std::size_t i = 0; i < children.size(); ++i)
        for (const Polled &polled : *children[i].numbers) {
            stretches[i].counts[polled.key()] = 0;
            owner[polled.key()] = i;
        }
    Child &pumped = *children.front().child;
    pumped.pumpUntil(start);
    server.clearRequests();
    std::vector<std::optional<CpuTimes>> before;
    for (const Measured &measured : children)
        before.push_back(cpuTimes(measured.child->pid()));
    const auto from = Steady::now();
    pumped.pumpUntil(start + std::chrono::seconds(seconds));
    const auto requests = server.requestsTo("POST", "/api/v1/phone/code");
    std::vector<std::optional<CpuTimes>> after;
    for (const Measured &measured : children)
        after.push_back(cpuTimes(measured.child->pid()));
    const double elapsed = std::chrono::duration<double>(Steady::now() - from).count();
    for (std::size_t i = 0; i < children.size(); ++i) {
        stretches[i].seconds = elapsed;
        if (before[i] && after[i] && elapsed > 0) {
            stretches[i].cpuPercent = 100.0 * (after[i]->all - before[i]->all) / elapsed;
            stretches[i].mainThreadPercent = 100.0 * (after[i]->mainThread - before[i]->mainThread) / elapsed;
        }
    }
    for (const sandbox::RecordedRequest &request : requests) {
        const sandbox::Json body = request.json();
        if (!body.is_object() || !body.contains("Numbers") || !body["Numbers"].is_array() || body["Numbers"].empty() ||
            !body["Numbers"][0].is_string() || !body.contains("projectCode") || !body["projectCode"].is_string())
            continue;
        const std::string key =
            Polled{body["Numbers"][0].get<std::string>(), body["projectCode"].get<std::string>()}.key();
        if (const auto found = owner.find(key); found != owner.end())
            ++stretches[found->second].counts[key];
    }
    return stretches;
}

// name followed by spaces up to the figures' column (a Chinese character takes two columns).
std::string padded(const char *name)
{
    const QString text = QString::fromUtf8(name);
    int columns = 0;
    for (const QChar c : text)
        columns += c.unicode() >= 0x1100 ? 2 : 1;
    return text.toStdString() + std::string(std::size_t(std::max(0, 30 - columns)), ' ');
}

void queryLine(const char *name, const Stretch &stretch, int seconds, bool withGoal)
{
    if (stretch.counts.empty() || stretch.seconds <= 0) {
        std::printf("%s n/a\n", padded(name).c_str());
        return;
    }
    int fewest = stretch.counts.begin()->second;
    int most = fewest;
    long total = 0;
    for (const auto &[number, count] : stretch.counts) {
        fewest = std::min(fewest, count);
        most = std::max(most, count);
        total += count;
    }
    const double rate = double(total) / double(stretch.counts.size()) / stretch.seconds;
    std::printf("%s %6.2f /s a number (spread %.2f-%.2f /s: %d-%d queries in %.2f s", padded(name).c_str(), rate,
                fewest / stretch.seconds, most / stretch.seconds, fewest, most, stretch.seconds);
    if (withGoal) {
        const bool met = fewest == seconds && most == seconds;
        std::printf("; goal 1.00 /s, %d each)  %s\n", seconds, met ? "OK" : "MISSED");
    } else {
        std::printf("; informative)\n");
    }
}

void cpuLine(const char *name, const std::optional<Stretch> &client, const std::optional<Stretch> &floor)
{
    if (!client || !floor || !client->cpuPercent || !floor->cpuPercent || *floor->cpuPercent <= 0) {
        std::printf("%s n/a\n", padded(name).c_str());
        return;
    }
    const double ratio = *client->cpuPercent / *floor->cpuPercent;
    std::printf("%s %6.2f %%  (floor %.2f %%, %.2fx, goal <= %.1fx)  %s\n", padded(name).c_str(), *client->cpuPercent,
                *floor->cpuPercent, ratio, kCpuRatioGoal, ratio <= kCpuRatioGoal ? "OK" : "MISSED");
    // Where it went: the GUI thread, where the client's own code runs, and the others (Qt's network
    // thread above all).
    const double main = client->mainThreadPercent.value_or(0);
    const double floorMain = floor->mainThreadPercent.value_or(0);
    std::printf("%s %6.2f %% + %.2f %%  (floor %.2f %% + %.2f %%; informative)\n",
                padded("  main thread + the others").c_str(), main, *client->cpuPercent - main, floorMain,
                *floor->cpuPercent - floorMain);
}

struct Results
{
    // The client's numbers with their projects, when each number's polling started and the token
    // they are asked for with; the floor polls as many numbers of its own on the same rhythm.
    std::vector<Polled> numbers;
    std::vector<Steady::time_point> rentedAt; // earliest first
    QString token;
    std::vector<Polled> floorNumbers;

    Steady::time_point firstRented() const { return rentedAt.front(); }
    Steady::time_point lastRented() const { return rentedAt.back(); }

    std::optional<double> idleCpu;
    // Each page's stretch: the client and, in the same seconds, the floor.
    std::optional<Stretch> other;
    std::optional<Stretch> floorBesideOther;
    std::optional<Stretch> reception;
    std::optional<Stretch> floorBesideReception;
};

// Signs the client in, reads its idle CPU, shows the other page and rents the numbers there.
// Whether it got that far; the failure is printed.
bool prepareClient(Child &client, sandbox::SandboxServer &server, int numbers, const QString &projects,
                   Results &results)
{
    if (!client.waitFor(QStringLiteral("home-ready"), kStartTimeout)) {
        std::printf("  the client did not reach the home screen %s\n", qPrintable(client.failure()));
        return false;
    }
    server.withState([&results](sandbox::SandboxState &state) {
        for (const auto &[issued, userId] : state.tokens)
            if (userId == state.users.at(0).userId)
                results.token = QString::fromStdString(issued);
    });

    client.pumpUntil(Steady::now() + kIdleSettle);
    const auto idleBefore = cpuTimes(client.pid());
    const auto idleFrom = Steady::now();
    client.pumpUntil(idleFrom + kIdleStretch);
    const auto idleAfter = cpuTimes(client.pid());
    if (idleBefore && idleAfter)
        results.idleCpu = 100.0 * (idleAfter->all - idleBefore->all) /
                          std::chrono::duration<double>(Steady::now() - idleFrom).count();

    client.send(QStringLiteral("page ") + kOtherPage);
    if (!client.waitFor(QStringLiteral("page-shown"), kStepTimeout)) {
        std::printf("  the client did not show %s %s\n", qPrintable(kOtherPage), qPrintable(client.failure()));
        return false;
    }
    std::size_t rentedBefore = 0;
    server.withState([&rentedBefore](sandbox::SandboxState &state) { rentedBefore = state.rentals.size(); });
    client.send(QStringLiteral("rent %1 %2").arg(numbers).arg(projects));
    const auto rented = client.waitFor(QStringLiteral("rented"), kStepTimeout);
    if (!rented) {
        std::printf("  the client rented no numbers: %s\n", qPrintable(client.failure()));
        return false;
    }
    for (const QString &at : *rented)
        results.rentedAt.push_back(fromNs(at));
    if (results.rentedAt.empty() || results.token.isEmpty()) {
        std::printf("  the client rented no numbers\n");
        return false;
    }
    server.withState([&results, rentedBefore](sandbox::SandboxState &state) {
        for (std::size_t i = rentedBefore; i < state.rentals.size(); ++i)
            results.numbers.push_back({state.rentals[i].number, state.rentals[i].projectCode});
    });
    return !results.numbers.empty();
}

// The floor's own numbers, rented on the sandbox for the same user and projects as the client's,
// so that its queries are answered alike and counted apart.
void rentFloorNumbers(sandbox::SandboxServer &server, Results &results)
{
    server.withState([&results](sandbox::SandboxState &state) {
        const auto &user = state.users.at(0);
        for (std::size_t i = 0; i < results.numbers.size(); ++i) {
            sandbox::Rental rental;
            rental.userId = user.userId;
            rental.number = "1880000" + std::to_string(1000 + i);
            rental.projectCode = results.numbers[i].projectCode;
            rental.origin = "44";
            rental.operatorCode = "1";
            rental.rentedAt = sandbox::SteadyClock::now();
            state.rentals.push_back(rental);
            results.floorNumbers.push_back({rental.number, rental.projectCode});
        }
    });
}

// Starts the floor with each of its numbers on the rhythm of the client's number of the same
// index (which number gets which start does not matter).
std::unique_ptr<Child> startFloor(const QString &program, const QProcessEnvironment &environment,
                                  sandbox::SandboxServer &server, const Results &results)
{
    QStringList arguments{QStringLiteral("--url"),    QString::fromStdString(server.baseUrl()),
                          QStringLiteral("--token"),  results.token,
                          QStringLiteral("--anchor"), QString::number(bench::steadyNs(results.firstRented()))};
    for (std::size_t i = 0; i < results.floorNumbers.size(); ++i) {
        const auto offset = results.rentedAt[std::min(i, results.rentedAt.size() - 1)] - results.firstRented();
        arguments << QString::fromStdString(
            results.floorNumbers[i].number + ":" + results.floorNumbers[i].projectCode + ":" +
            std::to_string(std::chrono::duration_cast<std::chrono::milliseconds>(offset).count()));
    }
    auto floor = std::make_unique<Child>(program, arguments, environment);
    if (!floor->waitFor(QStringLiteral("started"), kStartTimeout)) {
        std::printf("  the floor did not start\n");
        return nullptr;
    }
    return floor;
}

// The client on each page with the floor beside it. Fills in what it got to.
void runStretches(const QString &self, const QString &floorProgram, const QProcessEnvironment &environment,
                  sandbox::SandboxServer &server, int numbers, int seconds, const QString &projects, Results &results)
{
    Child client(
        self, {QStringLiteral("--client-child"), QStringLiteral("--captcha"), QString::fromStdString(kCaptchaAnswer)},
        environment);
    if (!prepareClient(client, server, numbers, projects, results))
        return;
    rentFloorNumbers(server, results);
    const auto floor = startFloor(floorProgram, environment, server, results);
    if (!floor)
        return;
    const auto nextStart = [&results] {
        return betweenRounds(results.firstRented(), results.lastRented(), Steady::now() + kSettle);
    };
    const std::vector<Measured> both{{&client, &results.numbers}, {floor.get(), &results.floorNumbers}};

    auto stretches = measure(both, server, nextStart(), seconds);
    results.other = stretches[0];
    results.floorBesideOther = stretches[1];

    client.send(QStringLiteral("page ") + kReceptionPage);
    const auto shown = client.waitFor(QStringLiteral("page-shown"), kStepTimeout);
    if (!shown || shown->value(1).toInt() != int(results.numbers.size())) {
        std::printf("  the client did not show %s with the cards %s\n", qPrintable(kReceptionPage),
                    qPrintable(client.failure()));
        return;
    }
    stretches = measure(both, server, nextStart(), seconds);
    results.reception = stretches[0];
    results.floorBesideReception = stretches[1];
    if (!client.quit(5s))
        std::printf("  the client did not quit when asked\n");
}

int runDriver(const QString &floorProgram, int numbers, int seconds)
{
    sandbox::ServerOptions options;
    // Every query of a stretch is kept for counting (the client's and the floor's, about
    // numbers x seconds each).
    options.recordedRequestLimit = std::size_t(numbers) * std::size_t(seconds) * 8 + 1000;
    options.recordedBodyLimit = 1024;
    // The client's and the floor's connections (up to six each) are all served at once, so that
    // neither waits for a worker the other holds.
    options.workerThreads = 16;
    sandbox::SandboxServer server(options);
    if (!server.start()) {
        std::fprintf(stderr, "bench_polling: the sandbox did not start\n");
        return 1;
    }
    QStringList projects;
    server.withState([numbers, &projects](sandbox::SandboxState &state) {
        // No SMS comes while the bench runs; the demo user may hold every number and pay for them.
        state.smsDelay = std::chrono::hours(24);
        state.users.at(0).maxLockNumber = numbers + 10;
        state.users.at(0).balance = 1e6;
        state.nextCaptchaAnswer = kCaptchaAnswer;
        for (int extra = 0; int(state.numberPool.size()) < numbers + 20; ++extra)
            state.numberPool.push_back({"1990000" + std::to_string(1000 + extra), "44", "1"});
        for (int i = 0; i < kProjects && i < int(state.projects.size()); ++i)
            projects << QString::fromStdString(state.projects[std::size_t(i)].code) + QLatin1Char(':') +
                            QString::fromLatin1(
                                QUrl::toPercentEncoding(QString::fromStdString(state.projects[std::size_t(i)].name)));
    });

    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("VELMORA_API_BASE_URL"), QString::fromStdString(server.baseUrl()));

    std::printf("Polling %d waiting numbers (no SMS comes), stretches of %d s: the client with \"%s\" shown, then\n"
                "with \"%s\" and its %d cards; beside it in the same seconds the floor (QCoreApplication +\n"
                "QNetworkAccessManager) posting as many queries for numbers of its own; CPU is user + system\n"
                "time as %% of one core.\n",
                numbers, seconds, qPrintable(kOtherPage), qPrintable(kReceptionPage), numbers);
    std::fflush(stdout);

    Results results;
    runStretches(QCoreApplication::applicationFilePath(), floorProgram, environment, server, numbers, seconds,
                 projects.join(QLatin1Char(' ')), results);
    server.stop();

    if (!results.numbers.empty())
        std::printf("  %zu numbers rented; their queries go out within %.0f ms of each second\n",
                    results.numbers.size(),
                    std::chrono::duration<double, std::milli>(results.lastRented() - results.firstRented()).count());
    const Stretch none;
    queryLine("code queries, 账户充值", results.other.value_or(none), seconds, true);
    queryLine("code queries, 信息接收", results.reception.value_or(none), seconds, true);
    queryLine("code queries, floor", results.floorBesideOther.value_or(none), seconds, false);
    cpuLine("client CPU, 账户充值", results.other, results.floorBesideOther);
    cpuLine("client CPU, 信息接收", results.reception, results.floorBesideReception);
    if (results.idleCpu)
        std::printf("%s %6.2f %%  (signed in, 信息接收 without numbers; informative)\n",
                    padded("idle CPU, home screen").c_str(), *results.idleCpu);
    const bool complete =
        results.other && results.reception && results.floorBesideOther && results.floorBesideReception;
    if (!complete)
        std::printf("The run did not complete; the missing figures are n/a above.\n");
    return complete ? 0 : 1;
}

} // namespace

int main(int argc, char *argv[])
{
    // The client child builds a QApplication of its own; the driver needs only the core.
    for (int i = 1; i < argc; ++i) {
        if (std::string(argv[i]) == "--client-child") {
            const QString captcha = i + 2 < argc && std::string(argv[i + 1]) == "--captcha"
                                        ? QString::fromLocal8Bit(argv[i + 2])
                                        : QString::fromStdString(kCaptchaAnswer);
            return runClientChild(argc, argv, captcha);
        }
    }
    QCoreApplication application(argc, argv);
    QString floor;
    int numbers = kNumbers;
    int seconds = kStretchSeconds;
    const QStringList args = QCoreApplication::arguments();
    for (int i = 1; i + 1 < args.size(); i += 2) {
        if (args[i] == QLatin1String("--floor"))
            floor = args[i + 1];
        else if (args[i] == QLatin1String("--numbers"))
            numbers = std::max(1, args[i + 1].toInt());
        else if (args[i] == QLatin1String("--stretch-s"))
            seconds = std::max(1, args[i + 1].toInt());
    }
    if (floor.isEmpty()) {
        std::fprintf(stderr, "usage: bench_polling --floor PATH [--numbers N] [--stretch-s S]\n");
        return 2;
    }
    return runDriver(floor, numbers, seconds);
}
