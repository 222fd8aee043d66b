// The floor the polling benchmark compares the client with: QCoreApplication and
// QNetworkAccessManager, nothing of the client, posting each number's code query once a second,
// never two at a time for a number, with the client's body, headers and token (a number is
// given with the project it was rented for and when its rhythm starts).
//
//   bench_polling_floor --url http://127.0.0.1:PORT --token TOKEN [--anchor NS] NUMBER:PROJECT:OFFSET_MS...
//
// Each number's seconds start OFFSET_MS after the anchor, a steady-clock moment in nanoseconds
// (the clock every process of the machine shares; by default the floor's own start), or a whole
// number of seconds after that, and its first query goes out a second after its start. Prints
// "velmora-bench started <steady-clock ns>" on standard error once every number is set. Runs
// until it is ended.

#include <QCoreApplication>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QStringList>
#include <QTimer>
#include <QUrl>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <memory>
#include <optional>
#include <vector>

namespace {

struct Number
{
    QByteArray body;
    QTimer timer;
    QNetworkReply *reply = nullptr; // the query that is out
};

// {"Numbers":["<number>"],"projectCode":"<code>"}, as the client writes it.
QByteArray queryBody(const QString &number, const QString &projectCode)
{
    return QByteArrayLiteral("{\"Numbers\":[\"") + number.toUtf8() + QByteArrayLiteral("\"],\"projectCode\":\"") +
           projectCode.toUtf8() + QByteArrayLiteral("\"}");
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication application(argc, argv);
    QString url;
    QString token;
    QStringList numbers;
    std::optional<std::chrono::steady_clock::time_point> anchor;
    const QStringList args = QCoreApplication::arguments();
    for (int i = 1; i < args.size(); ++i) {
        const bool hasValue = i + 1 < args.size();
        if (args[i] == QLatin1String("--url") && hasValue)
            url = args[++i];
        else if (args[i] == QLatin1String("--token") && hasValue)
            token = args[++i];
        else if (args[i] == QLatin1String("--anchor") && hasValue)
            anchor = std::chrono::steady_clock::time_point(std::chrono::nanoseconds(args[++i].toLongLong()));
        else
            numbers << args[i];
    }
    if (url.isEmpty() || token.isEmpty() || numbers.isEmpty()) {
        std::fprintf(stderr, "usage: bench_polling_floor --url URL --token TOKEN [--anchor NS] NUMBER:PROJECT:OFFSET_MS...\n");
        return 2;
    }

    QNetworkAccessManager manager;
    manager.setRedirectPolicy(QNetworkRequest::SameOriginRedirectPolicy);
    QNetworkRequest request(QUrl(url + QStringLiteral("/api/v1/phone/code")));
    request.setRawHeader("User-Agent", "Velmora-Desktop-Client/1.0.0");
    request.setRawHeader("Content-Type", "application/json; charset=UTF-8");
    request.setRawHeader("Authorization", "Bearer " + token.toUtf8());

    std::vector<std::unique_ptr<Number>> polled;
    const auto started = std::chrono::steady_clock::now();
    const auto from = anchor.value_or(started);
    for (qsizetype i = 0; i < numbers.size(); ++i) {
        auto number = std::make_unique<Number>();
        Number *entry = number.get();
        entry->body = queryBody(numbers[i].section(QLatin1Char(':'), 0, 0), numbers[i].section(QLatin1Char(':'), 1, 1));
        // The client's timers are precise as well.
        entry->timer.setTimerType(Qt::PreciseTimer);
        entry->timer.setInterval(1000);
        QObject::connect(&entry->timer, &QTimer::timeout, &manager, [&manager, &request, entry] {
            if (entry->reply)
                return;
            entry->reply = manager.post(request, entry->body);
            QObject::connect(entry->reply, &QNetworkReply::finished, &manager, [entry] {
                entry->reply->readAll();
                entry->reply->deleteLater();
                entry->reply = nullptr;
            });
        });
        const auto offset = std::chrono::milliseconds(numbers[i].section(QLatin1Char(':'), 2, 2).toLongLong());
        auto start = from + offset;
        const auto now = std::chrono::steady_clock::now();
        if (start < now)
            start += std::chrono::ceil<std::chrono::seconds>(now - start);
        const auto wait = std::chrono::duration_cast<std::chrono::milliseconds>(start - now);
        QTimer::singleShot(std::max(wait, std::chrono::milliseconds(0)), Qt::PreciseTimer, &entry->timer,
                           [entry] { entry->timer.start(); });
        polled.push_back(std::move(number));
    }
    std::fprintf(stderr, "velmora-bench started %lld\n",
                 static_cast<long long>(
                     std::chrono::duration_cast<std::chrono::nanoseconds>(started.time_since_epoch()).count()));
    std::fflush(stderr);
    return application.exec();
}
