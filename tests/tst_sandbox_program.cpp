/*
 * Starts the sandbox executable as a child process and judges it from outside, by its HTTP
 * answers, its printed lines and its exit code. One test reads the address from the program's
 * output, signs in, rents numbers and sends a fixed sequence of release and blacklist requests,
 * then ends the program and compares the whole log with the lines expected. That sequence depends
 * on its order, as each request changes what the next one meets. The other test passes unusable
 * option values and expects the program to end by itself before it listens.
 */
#include <QProcess>
#include <QRegularExpression>
#include <QTest>

#include <httplib.h>
#include <nlohmann/json.hpp>

#include <memory>
#include <string>

// The sandbox program as a person runs it (./dev sandbox, ./dev run): the options it reads and the
// log it prints, in which a person checks that each number was released exactly once.

namespace {

using Json = nlohmann::ordered_json;

// Given to the program at start and sent back by signIn, so signing in needs no reading of the
// captcha.
const std::string kCaptcha = "1357";

// The sandbox program, started on a free loopback port with a fixed captcha answer and the given
// options, its output collected.
struct SandboxProgram
{
    // Returns without waiting for the program to start; a failed start shows later, as an empty
    // address() or a failed waitForFinished().
    explicit SandboxProgram(const QStringList &options)
    {
        process.setProgram(QStringLiteral(VELMORA_SANDBOX_PROGRAM));
        // The options under test come last, so one passed without its value, such as a lone
        // "--fail-release", ends the command line and really lacks it.
        process.setArguments(QStringList{QStringLiteral("--port"), QStringLiteral("0"),
                                         QStringLiteral("--captcha-answer"), QString::fromStdString(kCaptcha)} +
                             options);
        process.start();
    }
    ~SandboxProgram()
    {
        // Reached with a running program when a failed check returns early from a test; after
        // stop() there is nothing left to end.
        if (process.state() != QProcess::NotRunning) {
            process.kill();
            process.waitForFinished();
        }
    }
    // Everything printed so far, line by line (a Windows program ends its lines with "\r\n").
    QStringList lines()
    {
        // Reading drains the process's buffer, so the text is kept in output: each call returns
        // everything since the start, and a line that arrived in two pieces is whole by the next
        // call.
        output += QString::fromUtf8(process.readAllStandardOutput());
        QStringList lines;
        for (const QString &line : output.split(QLatin1Char('\n'), Qt::SkipEmptyParts))
            lines << line.trimmed();
        return lines;
    }
    // The address it says it listens on; "" when it ends (or stays silent for 30 s) before that.
    std::string address()
    {
        static const QRegularExpression listening(QStringLiteral("listening on (\\S+)"));
        // Looks before it waits, because the line may already have been read. The wait fails when
        // the program ends or 30 s pass without new output, and that ends the loop.
        do {
            for (const QString &line : lines())
                if (const QRegularExpressionMatch found = listening.match(line); found.hasMatch())
                    return found.captured(1).toStdString();
        } while (process.waitForReadyRead(30000));
        return {};
    }
    // Ends the program; what it printed.
    QStringList stop()
    {
        process.kill();
        // Lines still in the pipe are collected while waiting, so lines() returns them too.
        process.waitForFinished();
        return lines();
    }

    QProcess process;
    QString output;
};

// Null when no response came, a discarded value when the body isn't JSON (parsing doesn't throw
// here). Neither is an object, so callers test is_object() before using a key.
Json answerOf(const httplib::Result &result)
{
    return result ? Json::parse(result->body, nullptr, false) : Json();
}

// Signs in as the demo user over client; "" when that failed.
std::string signIn(httplib::Client &client)
{
    const Json captcha = answerOf(client.Get("/api/v1/captcha"));
    if (!captcha.is_object() || !captcha["id"].is_string())
        return {};
    // The login has to name the captcha it answers, so the id just fetched goes back as "uuid".
    const Json login = {{"username", "demo"}, {"password", "demo123"}, {"code", kCaptcha}, {"uuid", captcha["id"]}};
    const Json answer = answerOf(client.Post("/api/v1/login", login.dump(), "application/json"));
    return answer.is_object() && answer["token"].is_string() ? answer["token"].get<std::string>() : std::string();
}

} // namespace

class TestSandboxProgram : public QObject
{
    Q_OBJECT

private slots:
    void releasesAreLoggedWithTheirOutcome_data();
    void releasesAreLoggedWithTheirOutcome();
    void unusableCountsEndTheProgram_data();
    void unusableCountsEndTheProgram();
};

void TestSandboxProgram::releasesAreLoggedWithTheirOutcome_data()
{
    QTest::addColumn<bool>("quiet");
    QTest::newRow("logged") << false;
    QTest::newRow("quiet") << true;
}

void TestSandboxProgram::releasesAreLoggedWithTheirOutcome()
{
    QFETCH(bool, quiet);
    QStringList options{QStringLiteral("--fail-release"), QStringLiteral("1"), QStringLiteral("--refuse-release"),
                        QStringLiteral("P1002")};
    if (quiet)
        options << QStringLiteral("--quiet");
    SandboxProgram sandbox(options);
    const std::string address = sandbox.address();
    QVERIFY2(!address.empty(), qPrintable(sandbox.lines().join(QLatin1Char('\n'))));
    httplib::Client client(address);
    client.set_read_timeout(30, 0);
    const std::string token = signIn(client);
    QVERIFY(!token.empty());
    const httplib::Headers bearer{{"Authorization", "Bearer " + token}};
    const auto rent = [&](const std::string &projectCode) {
        const Json answer =
            answerOf(client.Get("/api/v1/phone/search?connectionUsed=false&projectCode=" + projectCode, bearer));
        // Takes the first number offered; "" stands for a failed request or an empty list.
        return answer.is_object() && answer["data"].is_array() && !answer["data"].empty()
                   ? answer["data"][0]["number"].get<std::string>()
                   : std::string();
    };
    // Two numbers of the project that can be released, and one of the project that
    // --refuse-release names.
    const std::string a = rent("P1001");
    const std::string b = rent("P1001");
    const std::string kept = rent("P1002");
    QVERIFY(!a.empty() && !b.empty() && !kept.empty());

    struct Request
    {
        std::string path;
        std::string projectCode;
        std::vector<std::string> numbers;
        int status;  // HTTP
        // Differs from the HTTP status when a request is refused: the blacklist request below gets
        // HTTP 200 with code 500.
        int code;    // the envelope's
        QString log; // the line it adds, after "[sandbox] "
    };
    const QString numberA = QString::fromStdString(a);
    const QString numberB = QString::fromStdString(b);
    // The order matters. The first request uses up the one failure of "--fail-release 1" and
    // leaves a unreleased; the second can then release a and b with no "released before" in its
    // line; the third repeats a and gets that remark.
    const std::vector<Request> requests{
        {"/api/v1/phone/release",
         "P1001",
         {a},
         500,
         500,
         QStringLiteral("release P1001 [%1] -> 500 failed (--fail-release)").arg(numberA)},
        {"/api/v1/phone/release",
         "P1001",
         {a, b},
         200,
         200,
         QStringLiteral("release P1001 [%1, %2] -> 200 success").arg(numberA, numberB)},
        {"/api/v1/phone/release",
         "P1001",
         {a},
         200,
         200,
         QStringLiteral("release P1001 [%1] -> 200 success, released before: [%1]").arg(numberA)},
        {"/api/v1/phone/black",
         "P1002",
         {kept},
         200,
         500,
         QStringLiteral("blacklist P1002 [%1] -> 200 refused: 项目维护中，暂不能释放或拉黑号码")
             .arg(QString::fromStdString(kept))},
        {"/api/v1/phone/release",
         "P1001",
         {"19900000000"},
         200,
         500,
         QStringLiteral("release P1001 [19900000000] -> 200 refused: 号码 19900000000 不存在或不属于当前用户")},
    };
    // Stays empty with --quiet, so the comparison below then demands that no such line was
    // printed.
    QStringList expected;
    for (const Request &request : requests) {
        const Json body = {{"numbers", request.numbers}, {"projectCode", request.projectCode}};
        const httplib::Result result = client.Post(request.path, bearer, body.dump(), "application/json");
        QVERIFY(result);
        QCOMPARE(result->status, request.status);
        QCOMPARE(answerOf(result)["code"].get<int>(), request.code);
        if (!quiet)
            expected << QStringLiteral("[sandbox] ") + request.log;
    }

    // One line per release or blacklist request, in the order they came, beside the line of each
    // request; --quiet prints neither.
    const QStringList printed = sandbox.stop();
    const QString all = printed.join(QLatin1Char('\n'));
    QStringList logged;
    for (const QString &line : printed)
        if (line.startsWith(QLatin1String("[sandbox] release ")) ||
            line.startsWith(QLatin1String("[sandbox] blacklist ")))
            logged << line;
    QVERIFY2(logged == expected, qPrintable(all));
    // Matches part of a line, so it counts the four release requests and the blacklist request: 5.
    QCOMPARE(printed.filter(QStringLiteral("[sandbox] POST /api/v1/phone/")).size(), quiet ? 0 : 5);
    // Matches whole lines, so only the request failed by the option counts.
    QCOMPARE(printed.count(QStringLiteral("[sandbox] POST /api/v1/phone/release -> 500")), quiet ? 0 : 1);
    // The start-up text tells a person what the option does.
    QVERIFY2(printed.contains(QStringLiteral("Release requests: the first 1 answer HTTP 500 and release nothing.")),
             qPrintable(all));
}

void TestSandboxProgram::unusableCountsEndTheProgram_data()
{
    QTest::addColumn<QStringList>("options");
    QTest::addColumn<bool>("usage"); // the usage text, else the option's complaint
    const QString option = QStringLiteral("--fail-release");
    QTest::newRow("a word") << QStringList{option, QStringLiteral("two")} << false;
    QTest::newRow("negative") << QStringList{option, QStringLiteral("-1")} << false;
    QTest::newRow("a fraction") << QStringList{option, QStringLiteral("1.5")} << false;
    QTest::newRow("empty") << QStringList{option, QString()} << false;
    // 99999999999 is above 2147483647, the largest 32-bit int.
    QTest::newRow("beyond an int") << QStringList{option, QStringLiteral("99999999999")} << false;
    QTest::newRow("missing") << QStringList{option} << true;
}

void TestSandboxProgram::unusableCountsEndTheProgram()
{
    QFETCH(QStringList, options);
    QFETCH(bool, usage);
    SandboxProgram sandbox(options);
    // The program must end unaided; one that accepted the value would go on serving and fail here
    // after 30 s.
    QVERIFY(sandbox.process.waitForFinished(30000));
    // Checked first, because the exit code means nothing after a crash.
    QCOMPARE(sandbox.process.exitStatus(), QProcess::NormalExit);
    QCOMPARE(sandbox.process.exitCode(), 2);
    const QString printed = sandbox.lines().join(QLatin1Char('\n'));
    QVERIFY2(!printed.contains(QLatin1String("listening on")), qPrintable(printed));
    // Complaints are expected on standard error and the usage text on standard output, which
    // lines() reads, so the two are kept apart.
    const QString complaint = QString::fromUtf8(sandbox.process.readAllStandardError());
    if (usage)
        QVERIFY2(printed.contains(QLatin1String("[--fail-release N]")), qPrintable(printed));
    else
        QVERIFY2(complaint.contains(QLatin1String("--fail-release takes a number of requests")), qPrintable(complaint));
}

// Needs no display: the test runs with a QCoreApplication.
QTEST_GUILESS_MAIN(TestSandboxProgram)
#include "tst_sandbox_program.moc"
