// Code latency: from the moment a number's SMS can be fetched from the sandbox to its code painted
// on the number's card, over 50 numbers, in one process (the sandbox serves from its own threads;
// only time is measured here).
//
//   bench_code_latency [--numbers N]
//
// The client is the real HomeScreen, signed in against the sandbox; the numbers are rented through
// its NumberSessions while "账户充值" is shown, then "信息接收" shows their cards, as the user
// comes back to them. The sandbox hands a number its SMS once its SMS delay has passed since the
// number's first code query; the bench sets that first moment for every number, so that each SMS
// is due at a moment of its own:
// - in the order of the cards from the top, each one's query that can fetch it going out at least
//   kArrivalGap after the one before (the page scrolls to a card whose code comes, the next card
//   below it is in view by then, and the codes do not all come at once);
// - the time from the SMS to the query that fetches it spread evenly over the second between two
//   queries (a golden-ratio sequence), as SMS that come at any moment would.
// A number's latency runs from that due moment, on the sandbox's clock (the steady clock plus the
// offset it has been moved by), to the paint of the card's code label showing the code. Prints the
// median, the 95th percentile and the worst; goal: the 95th percentile at most 1.1 s. Informative:
// the part until the client has the code, and codes that came for a card out of view (painted only
// once the page has scrolled to them, if it does). A missed goal is printed as MISSED; it never
// fails the run.

#include "home_shell.h"
#include "measurement.h"
#include "models/phone_session_model.h"
#include "sandbox_server.h"
#include "screens/home/home_screen.h"
#include "screens/info_reception/phone_session_card.h"
#include "services/number_sessions.h"
#include "utils/app_config.h"
#include "utils/plain_console.h"

#include <QApplication>
#include <QEvent>
#include <QLabel>
#include <QPointer>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <limits>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

using namespace std::chrono_literals;
using namespace BenchMeasure;
using Steady = std::chrono::steady_clock;

namespace {

constexpr int kNumbers = 50;
constexpr auto kArrivalGap = 400ms; // between the queries that fetch two cards' codes
constexpr auto kLead = 1500ms;      // from setting the moments to the first fetching query
constexpr auto kSmsDelay = 2s;      // the sandbox's delay after a first query
constexpr auto kTail = 5s;          // after the last SMS was due, for its code to show
constexpr auto kStepTimeout = 20000ms;
constexpr double kGoalSeconds = 1.1; // 95th percentile
const std::string kCaptchaAnswer = "2468";

// A rental as the sandbox keys it: the number and the project it was rented for.
using RentalKey = std::pair<std::string, std::string>;

RentalKey keyOf(const PhoneSession &session)
{
    return {session.phoneInfo.number.toStdString(), session.projectCode.toStdString()};
}

double msBetween(Steady::time_point from, Steady::time_point to)
{
    return std::chrono::duration<double, std::milli>(to - from).count();
}

// One number on its card: when its code was due, reached the client and was painted.
struct Watched
{
    std::shared_ptr<PhoneSession> session;
    QPointer<QLabel> codeLabel;
    std::optional<Steady::time_point> arrived;
    bool arrivedOutOfView = false;
    std::optional<Steady::time_point> painted;
};

// Notes the first paint of each watched code label that shows its number's code.
class CodePaints : public QObject
{
public:
    std::map<QObject *, Watched> watched;

    bool eventFilter(QObject *object, QEvent *event) override
    {
        if (event->type() == QEvent::Paint) {
            const auto found = watched.find(object);
            if (found != watched.end() && !found->second.painted) {
                const PhoneSession &session = *found->second.session;
                if (session.hasReceivedCode() && static_cast<QLabel *>(object)->text() == *session.code)
                    found->second.painted = Steady::now();
            }
        }
        return QObject::eventFilter(object, event);
    }
};

class LatencyBench
{
public:
    LatencyBench(sandbox::SandboxServer &server, int numbers)
        : _server(server)
        , _numbers(numbers)
    {}

    QCoro::Task<int> run()
    {
        std::pair<QString, QString> project;
        _server.withState([this, &project](sandbox::SandboxState &state) {
            // No SMS until the bench sets the moments.
            state.smsDelay = std::chrono::hours(24);
            state.users.at(0).maxLockNumber = _numbers + 10;
            state.users.at(0).balance = 1e6;
            state.nextCaptchaAnswer = kCaptchaAnswer;
            project = {QString::fromStdString(state.projects.at(0).code),
                       QString::fromStdString(state.projects.at(0).name)};
        });
        if (!co_await bench::signIn(QStringLiteral("demo"), QStringLiteral("demo123"),
                                    QString::fromStdString(kCaptchaAnswer)))
            co_return fail("the client did not sign in");
        _shell = std::make_unique<bench::HomeShell>();
        if (!co_await _shell->waitForProfile(kStepTimeout))
            co_return fail("the home screen did not load the profile");
        if (!co_await _shell->showPage(QStringLiteral("账户充值"), kStepTimeout))
            co_return fail("the home screen did not show 账户充值");
        Project rented;
        rented.code = project.first;
        rented.name = project.second;
        const std::vector<Project> projects{rented};
        const auto times = co_await _shell->rent(projects, _numbers);
        if (int(times.size()) != _numbers)
            co_return fail(qPrintable(
                QStringLiteral("the client rented %1 numbers: %2").arg(times.size()).arg(_shell->lastFailure())));
        if (!co_await _shell->showPage(QStringLiteral("信息接收"), kStepTimeout))
            co_return fail("the home screen did not show 信息接收");
        if (!watchCards())
            co_return fail("the cards' code labels were not found");

        const Steady::time_point lastFetch = setDueMoments(times);
        // Named, not a temporary of the co_await expression (see HomeShell::showPage).
        std::function<bool()> allPainted = [this] {
            return std::all_of(_paints.watched.begin(), _paints.watched.end(),
                               [](const auto &entry) { return entry.second.painted.has_value(); });
        };
        QCoro::Task<bool> painting = bench::waitUntil(
            std::move(allPainted),
            std::chrono::duration_cast<std::chrono::milliseconds>(lastFetch + kTail - Steady::now()), 100ms);
        co_await painting;
        printFigures();
        co_return 0;
    }

private:
    int fail(const char *why)
    {
        std::printf("Code latency: %s\n", why);
        return 1;
    }

    // Every card's code label ("******" while the number waits), in the order of the cards.
    bool watchCards()
    {
        NumberSessions *numbers = _shell->numbers();
        std::map<const PhoneSession *, PhoneSessionCard *> cards;
        for (PhoneSessionCard *card : _shell->home()->findChildren<PhoneSessionCard *>())
            cards[card->session().get()] = card;
        for (const auto &session : numbers->sessions()) {
            const auto card = cards.find(session.get());
            if (card == cards.end())
                return false;
            QLabel *code = nullptr;
            for (QLabel *label : card->second->findChildren<QLabel *>())
                if (label->text() == QLatin1String("******"))
                    code = label;
            if (!code)
                return false;
            code->installEventFilter(&_paints);
            _paints.watched[code] = Watched{session, code, {}, false, {}};
            _order.push_back(code);
        }
        QObject::connect(
            numbers, &NumberSessions::codeArrived, numbers, [this](const NumberSessions::SessionPtr &session) {
                for (auto &[label, watched] : _paints.watched) {
                    if (watched.session == session && !watched.arrived) {
                        watched.arrived = Steady::now();
                        watched.arrivedOutOfView = !watched.codeLabel || watched.codeLabel->visibleRegion().isEmpty();
                    }
                }
            });
        return true;
    }

    // When each SMS is due (see the top of the file); the last of the moments. A number's queries
    // go out whole seconds after its rental; its first query is taken to have been the sandbox's
    // SMS delay before its moment.
    Steady::time_point setDueMoments(const std::vector<bench::Rented> &rented)
    {
        std::map<QString, Steady::time_point> polledFrom;
        for (const bench::Rented &number : rented)
            polledFrom[number.number] = number.at;
        std::map<RentalKey, Steady::time_point> due;
        Steady::time_point fetch = Steady::now() + kLead - kArrivalGap;
        Steady::time_point last = fetch;
        for (std::size_t index = 0; index < _order.size(); ++index) {
            const PhoneSession &session = *_paints.watched.at(_order[index]).session;
            // The number's first query at least kArrivalGap after the one before.
            const Steady::time_point start = polledFrom[session.phoneInfo.number];
            const auto earliest = fetch + kArrivalGap;
            fetch = start + ((earliest - start + 1s - Steady::duration(1)) / 1s) * Steady::duration(1s);
            const double wait = std::fmod(double(index) * 0.6180339887, 1.0);
            due[keyOf(session)] =
                fetch - std::chrono::duration_cast<Steady::duration>(std::chrono::duration<double>(wait));
            last = std::max(last, fetch);
        }
        _server.withState([&due](sandbox::SandboxState &state) {
            state.smsDelay = kSmsDelay;
            for (sandbox::Rental &rental : state.rentals) {
                const auto found = due.find({rental.number, rental.projectCode});
                if (found != due.end())
                    rental.firstQueryAt = found->second + state.clock.offset() - state.smsDelay;
            }
        });
        return last;
    }

    void printFigures()
    {
        // When each SMS was there to fetch, as the sandbox has it, on the steady clock.
        std::map<RentalKey, Steady::time_point> due;
        _server.withState([&due](sandbox::SandboxState &state) {
            for (const sandbox::Rental &rental : state.rentals)
                if (rental.firstQueryAt)
                    due[{rental.number, rental.projectCode}] =
                        Steady::time_point(*rental.firstQueryAt + state.smsDelay -
                                           std::chrono::duration_cast<Steady::duration>(state.clock.offset()));
        });
        std::vector<double> shown;       // a code never painted counts as never: infinitely late
        std::vector<double> shownInView; // of the codes whose card was in view when they came
        std::vector<double> answered;
        int missing = 0;
        int outOfView = 0;
        for (const auto &[label, watched] : _paints.watched) {
            const auto found = due.find(keyOf(*watched.session));
            if (found == due.end() || !watched.painted) {
                ++missing;
                shown.push_back(std::numeric_limits<double>::infinity());
                continue;
            }
            shown.push_back(msBetween(found->second, *watched.painted) / 1000.0);
            if (watched.arrived && !watched.arrivedOutOfView)
                shownInView.push_back(shown.back());
            if (watched.arrived)
                answered.push_back(msBetween(found->second, *watched.arrived) / 1000.0);
            outOfView += watched.arrivedOutOfView ? 1 : 0;
        }
        std::printf("Code latency over %d numbers, from the SMS on the sandbox to its code painted on the card (cards\n"
                    "from the top, their codes fetched at least %.1f s apart)\n",
                    _numbers, std::chrono::duration<double>(kArrivalGap).count());
        if (shown.empty()) {
            std::printf("%-30s n/a (no numbers)\n", "code on the card");
            return;
        }
        const Stats latency = statsOf(shown, 0.95);
        const auto seconds = [](double value) {
            return std::isinf(value) ? std::string("  never") : QString::asprintf("%6.3f s", value).toStdString();
        };
        std::printf("%-30s %s\n", "median", seconds(latency.median).c_str());
        std::printf("%-30s %s  (goal <= %.1f s)  %s\n", "95th percentile", seconds(latency.percentile).c_str(),
                    kGoalSeconds, latency.percentile <= kGoalSeconds ? "OK" : "MISSED");
        std::printf("%-30s %s\n", "worst", seconds(latency.worst).c_str());
        const Stats client = statsOf(answered, 0.95);
        std::printf("%-30s %6.3f s  (median; 95th percentile %.3f s; informative)\n", "  of which until the answer",
                    client.median, client.percentile);
        if (outOfView) {
            // Their card is painted only once the page has scrolled it into view.
            const Stats inView = statsOf(shownInView, 0.95);
            std::printf("  %d of the codes came for a card out of view; the %zu others: median %.3f s, 95th\n"
                        "  percentile %.3f s, worst %.3f s (informative)\n",
                        outOfView, shownInView.size(), inView.median, inView.percentile, inView.worst);
        }
        if (missing)
            std::printf("  %d of %d codes were never painted (counted as never above)\n", missing, _numbers);
    }

    sandbox::SandboxServer &_server;
    int _numbers;
    std::unique_ptr<bench::HomeShell> _shell;
    CodePaints _paints;
    std::vector<QObject *> _order; // the code labels, cards from the top
};

// Qt's warnings while the bench runs, each once with how often it came, for the end of the report
// rather than among the figures.
std::map<QString, int> &qtWarnings()
{
    static std::map<QString, int> warnings;
    return warnings;
}

void keepWarning(QtMsgType type, const QMessageLogContext &, const QString &message)
{
    if (type != QtDebugMsg && type != QtInfoMsg)
        ++qtWarnings()[message];
}

QCoro::Task<> runAndQuit(LatencyBench &bench)
{
    const int status = co_await bench.run();
    QCoreApplication::exit(status);
}

} // namespace

int main(int argc, char *argv[])
{
    qInstallMessageHandler(keepWarning);
    QApplication application(argc, argv);
    bench::prepareApplication(application);
    int numbers = kNumbers;
    const QStringList args = QCoreApplication::arguments();
    for (int i = 1; i + 1 < args.size(); i += 2) {
        if (args[i] == QLatin1String("--numbers"))
            numbers = std::max(1, args[i + 1].toInt());
    }
    sandbox::SandboxServer server;
    if (!server.start()) {
        std::fprintf(stderr, "bench_code_latency: the sandbox did not start\n");
        return 1;
    }
    AppConfig::setApiBaseUrl(QString::fromStdString(server.baseUrl()));
    // The client's request lines would bury the figures.
    PlainConsole::setOutput([](const QString &) {});
    LatencyBench bench(server, numbers);
    runAndQuit(bench);
    const int status = application.exec();
    qInstallMessageHandler(nullptr);
    server.stop();
    for (const auto &[message, count] : qtWarnings())
        std::printf("  Qt warning, %d x: %s (informative)\n", count, qPrintable(message));
    return status;
}
