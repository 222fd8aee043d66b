// A stand-in client for the end-to-end update test: it runs the real update flow over a real
// screen and, once the updater has installed the package it brought (marked by a file beside the
// executable) and started it again, says so.
//
// Environment: VELMORA_API_BASE_URL (the platform), VELMORA_E2E_OUT (a directory for its reports:
// "driver-<pid>.log" with its log lines, "restarted" after the restart, "failed" when the update
// stopped).

#include "screens/update/forced_update_dialog.h"
#include "screens/update/update_flow.h"
#include "screens/update/update_progress_dialog.h"
#include "utils/logger.h"
#include "widgets/common/custom_button.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPointer>
#include <QTimer>
#include <QVBoxLayout>
#include <QWidget>

namespace {

bool writeReport(const QString &directory, const QString &name, const QString &text)
{
    QFile file(QDir(directory).filePath(name));
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    file.write(text.toUtf8());
    return file.flush();
}

} // namespace

int main(int argc, char *argv[])
{
    QApplication application(argc, argv);
    const QString out = qEnvironmentVariable("VELMORA_E2E_OUT");
    if (out.isEmpty())
        return 64;

    auto logFile = std::make_shared<QFile>(
        QDir(out).filePath(QStringLiteral("driver-%1.log").arg(QCoreApplication::applicationPid())));
    if (logFile->open(QIODevice::WriteOnly | QIODevice::Append)) {
        AppLogger::logger().addOutput([logFile](const LogEvent &event) {
            logFile->write(event.line.toUtf8() + '\n');
            logFile->flush();
        });
    }

    const QString installed = QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("update-installed.txt"));
    if (QFile::exists(installed)) {
        AppLogger::info(QStringLiteral("更新后重新启动: ") + QCoreApplication::applicationFilePath(),
                        QStringLiteral("E2E"));
        return writeReport(out, QStringLiteral("restarted"), QCoreApplication::applicationFilePath()) ? 0 : 65;
    }

    QWidget window;
    window.resize(930, 600);
    auto *layout = new QVBoxLayout(&window);
    auto *screen = new QWidget(&window);
    auto *column = new QVBoxLayout(screen);
    column->addWidget(new QLineEdit(screen));
    layout->addWidget(screen);
    window.show();

    UpdateFlow::checkUpdateOnStartup(screen);

    // The user: accepts the forced update as soon as it is offered, and reports an update that
    // came to an end without the updater.
    QTimer user;
    user.setInterval(100);
    QObject::connect(&user, &QTimer::timeout, &window, [&window, out] {
        if (auto *forced = window.findChild<ForcedUpdateDialog *>(); forced && !forced->isOpening())
            forced->updateButton()->click();
        auto *progress = window.findChild<UpdateProgressDialog *>();
        if (progress && progress->hasEnded() && !progress->statusText().startsWith(QStringLiteral("更新器已启动"))) {
            writeReport(out, QStringLiteral("failed"), progress->statusText());
            QCoreApplication::exit(2);
        }
    });
    user.start();
    QTimer::singleShot(120000, &window, [out] {
        writeReport(out, QStringLiteral("failed"), QStringLiteral("no update within 120 s"));
        QCoreApplication::exit(3);
    });
    return application.exec();
}
