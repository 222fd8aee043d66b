// The cost of a wide answer on the window's thread: an answer is decoded and its masked log copy
// written where the reply arrives, so whatever they take, the window stands still for.
//
//   bench_wide_answer [--runs N]
//
// Prints, each beside its goal, the median and the largest of N runs (20 by default) of decoding
// plus masking:
// - an answer whose "data" object has 100,000 members (about 1.3 MB), refused before decoding;
// - the widest answer still accepted, 10,000 members, decoded and masked in full;
// - for scale, an answer of 60,000 members in ten objects of 6,000 (accepted: each object is
//   within the limit), decoded and masked in full.
// A missed goal is printed as MISSED; it never fails the run.

#include "measurement.h"
#include "models/json.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QString>

#include <cstdio>
#include <string>
#include <vector>

namespace {

constexpr double kGoalMs = 50.0; // a little over three frames at 60 Hz

std::string wideObject(int members, int offset = 0)
{
    std::string text = "{";
    for (int index = 0; index < members; ++index) {
        if (index > 0)
            text += ',';
        text += "\"member" + std::to_string(offset + index) + "\":" + std::to_string(index);
    }
    return text + "}";
}

std::string answerWith(const std::string &data)
{
    return R"({"code":200,"msg":"查询成功","token":"secret","data":)" + data + "}";
}

// Decodes and masks body as a reply does, runs times; returns the milliseconds of each run.
std::vector<double> timeAnswer(const std::string &body, int runs, bool expectDecoded)
{
    const QString bodyText = QString::fromStdString(body);
    std::vector<double> samples;
    for (int run = 0; run < runs; ++run) {
        QElapsedTimer timer;
        timer.start();
        const JsonParseResult parsed = parseJson(body);
        const QString logged = bodyTextWithoutToken(bodyText, parsed);
        samples.push_back(double(timer.nsecsElapsed()) / 1e6);
        if (parsed.value.has_value() != expectDecoded || logged.isEmpty()) {
            std::fprintf(stderr, "bench_wide_answer: the answer was %s\n",
                         parsed.value ? "decoded although too wide" : qPrintable(parsed.error));
            return {};
        }
    }
    return samples;
}

bool report(const char *name, const std::vector<double> &samples)
{
    if (samples.empty())
        return false;
    const BenchMeasure::Stats stats = BenchMeasure::statsOf(samples, 0.95);
    const bool met = stats.worst <= kGoalMs;
    std::printf("%-44s %8.2f ms median %8.2f ms worst  (goal worst <= %.0f ms)  %s\n", name, stats.median, stats.worst,
                kGoalMs, met ? "OK" : "MISSED");
    return true;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    int runs = 20;
    const QStringList arguments = app.arguments();
    const qsizetype runsAt = arguments.indexOf(QStringLiteral("--runs"));
    if (runsAt >= 0 && runsAt + 1 < arguments.size())
        runs = qMax(1, arguments.at(runsAt + 1).toInt());

    std::string tenObjects = "[";
    for (int object = 0; object < 10; ++object)
        tenObjects += (object > 0 ? "," : "") + wideObject(6000, object * 6000);
    tenObjects += "]";

    std::printf("Wide answers, decoded and masked on the window's thread (%d runs each):\n", runs);
    bool ok =
        report("100,000 members in one object (refused)", timeAnswer(answerWith(wideObject(100000)), runs, false));
    ok = report("10,000 members in one object (accepted)", timeAnswer(answerWith(wideObject(10000)), runs, true)) && ok;
    ok = report("60,000 members in ten objects (accepted)", timeAnswer(answerWith(tenObjects), runs, true)) && ok;
    return ok ? 0 : 1;
}
