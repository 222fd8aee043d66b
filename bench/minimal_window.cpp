// The reference of the start-up benchmark: the smallest Qt Widgets window that shows what the
// client's first screen shows in essence (a frameless 930 x 600 window with Chinese text). It
// reports its first frames the same way the client does when VELMORA_BENCH_REPORT is set.

#include "platform/first_frame_watcher.h"

#include <QApplication>
#include <QLabel>
#include <QVBoxLayout>
#include <QWidget>

#include <chrono>
#include <cstdio>

namespace {

void benchLine(const char *event, std::optional<FirstFrameWatcher::Clock::time_point> at, const char *extra = "")
{
    const auto ns = at ? std::chrono::duration_cast<std::chrono::nanoseconds>(at->time_since_epoch()).count() : 0;
    std::printf("velmora-bench %s %lld%s\n", event, static_cast<long long>(ns), extra);
    std::fflush(stdout);
}

} // namespace

int main(int argc, char *argv[])
{
    // The same steps as the client reports, where the minimal window has them.
    benchLine("step-main", FirstFrameWatcher::Clock::now());
    QApplication application(argc, argv);
    benchLine("step-toolkit", FirstFrameWatcher::Clock::now());
    QWidget window;
    window.setWindowFlags(Qt::Window | Qt::FramelessWindowHint);
    window.resize(930, 600);
    auto *layout = new QVBoxLayout(&window);
    auto *label = new QLabel(QStringLiteral("欢迎回来，登录您的账户开始使用短信服务"), &window);
    label->setAlignment(Qt::AlignCenter);
    layout->addWidget(label);

    auto *frames = new FirstFrameWatcher(&window);
    QObject::connect(frames, &FirstFrameWatcher::firstFrameShown, frames, [frames] {
        benchLine("exposed", frames->exposedAt());
        benchLine("first-frame", frames->firstFrameAt(), frames->contentInFirstFrame() ? " content" : " empty");
    });
    QObject::connect(frames, &FirstFrameWatcher::contentShown, frames,
                     [frames] { benchLine("content-frame", frames->contentFrameAt()); });
    window.show();
    benchLine("step-shown", FirstFrameWatcher::Clock::now());
    return application.exec();
}
