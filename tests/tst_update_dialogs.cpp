/*
 * Runs the update dialogs against servers started by the test itself, while process exit, the
 * updater's start, the file locations and the clock are replaced by hooks that the fixture
 * controls. init() installs these hooks in UpdateClient::system() and Clock, a case opens a window
 * and starts a dialog or the whole flow, and cleanup() undoes it. Downloads run in real time and
 * are awaited with QTRY macros; the waits after the updater's start pass only when a case calls
 * advance(). What the client did is read from the recorded steps, launches and exit codes, and
 * from the captured log.
 */
#include "screens/update/forced_update_dialog.h"
#include "screens/update/update_flow.h"
#include "screens/update/update_progress_dialog.h"
#include "services/api_service.h"
#include "services/update_client.h"
#include "support/log_capture.h"
#include "support/raw_server.h"
#include "support/signing_keys.h"
#include "support/ui.h"
#include "support/update_directory.h"
#include "support/update_flow_ending.h"
#include "support/zip_fixtures.h"
#include "utils/app_config.h"
#include "utils/clock.h"
#include "widgets/common/custom_button.h"

#include "sandbox_server.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QProgressBar>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>
#include <QVBoxLayout>

#include <qcoro/qcorotask.h>

#include <memory>
#include <optional>

using namespace std::chrono_literals;

// The forced-update dialog, and the update progress dialog from the download to the exit that
// hands over to the updater: what the user sees in each state, what would be started, and what
// stops the update.

namespace {

// Stores the flow's answer where a test can poll it without blocking. A QCoro task starts running
// when called and goes on after its Task object is dropped, so callers ignore the return value.
// The shared pointer is taken by value, which keeps the target alive even when a failed check has
// already left the test function.
QCoro::Task<> capture(QCoro::Task<bool> task, std::shared_ptr<std::optional<bool>> out)
{
    const bool result = co_await std::move(task);
    *out = result;
}

// Like capture(), for the result of an overlay dialog. The dialog is only borrowed here; it must
// still exist when the call is made, because result() is asked for at once.
QCoro::Task<> captureResult(OverlayDialog *dialog, std::shared_ptr<std::optional<int>> out)
{
    const int result = co_await dialog->result();
    *out = result;
}

using ZipFixtures::randomBytes;
using ZipFixtures::zipOf;

// Builds the complete bytes of an HTTP reply for RawServer. The status is the code with its
// reason, such as "404 Not Found", and the body is appended unchanged after the blank line.
QByteArray answer(const QByteArray &body, bool declareLength = true, const QByteArray &status = "200 OK")
{
    QByteArray head = "HTTP/1.1 " + status + "\r\nContent-Type: application/zip\r\nConnection: close\r\n";
    // Without this header only the closing of the connection marks the end of the body, so the
    // client cannot know the total while it downloads.
    if (declareLength)
        head += "Content-Length: " + QByteArray::number(body.size()) + "\r\n";
    return head + "\r\n" + body;
}

// One state the progress dialog passed through. The progress is a fraction, so 0.8 corresponds to
// the "80.0%" the dialog shows.
struct Step
{
    QString status;
    double progress;
};

// A path as the update client hands it over and logs it: in the system's separators.
QString native(const QString &path)
{
    return QDir::toNativeSeparators(path);
}

} // namespace

// Fixture shared by all cases. The hooks set in init() write into its members, so a case must
// finish its flow or leave it to cleanup() before those members are reused.
class TestUpdateDialogs : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test calls initTestCase() once, and init() and cleanup() around every test function and
    // every data row. A slot ending in _data supplies the rows for the slot of the same name.
    void initTestCase();
    void init();
    void cleanup();

    void forcedDialogAnswers_data();
    void forcedDialogAnswers();

    void performUpdateWithoutPackageShowsNothing_data();
    void performUpdateWithoutPackageShowsNothing();
    void statesFromDownloadToExit();
    void closingAfterTheStartStillExits();
    void downloadWithoutDeclaredLength();
    void downloadOfThreeMegabytes();
    void downloadFailures_data();
    void downloadFailures();
    void signedPackages_data();
    void signedPackages();
    void unsafeFileNameLandsAsUpdateZip();
    void updaterLookup_data();
    void updaterLookup();
    void updaterThatCannotStart();
    void updaterMustSayThatItRuns_data();
    void updaterMustSayThatItRuns();

private:
    QWidget *openScreen();
    UpdateProgressDialog *startDialog(const QString &download, PackageChecks checks = {});
    UpdateProgressDialog *dialog() const;
    QString privateDirectory() const;
    QString percentText() const;
    QList<Step> downloadSteps() const;
    void advance(std::chrono::milliseconds step);
    // What the updater of launch writes first into its log beside the extract directory.
    static void writeStartLine(const UpdaterLaunch &launch);

    // Root of every path a case uses; deleting it removes all downloads and planted updaters at
    // once.
    std::unique_ptr<QTemporaryDir> _temp;
    // Clock receives only the raw pointer, so this object must live as long as anything may still
    // ask for the time.
    std::unique_ptr<ManualClock> _clock;
    std::unique_ptr<QWidget> _window;
    // Owned by _window through its parent, so it becomes null by itself when the window is
    // destroyed.
    QPointer<QWidget> _screen;
    std::unique_ptr<LogCapture> _log;
    // Exit codes the client asked for, in order. The process runs on after such a request, so a
    // test can check both that one came and that none did.
    QList<int> _exits;
    // Every attempt to start the updater, including those that are made to fail.
    QList<UpdaterLaunch> _launches;
    // When set, the replaced start reports failure with this text; when empty, it succeeds.
    std::optional<QString> _startFailure;
    // The started updater writes its start line at once.
    bool _updaterSaysItRuns = true;
    // Filled only by startDialog(). Cases that go through UpdateFlow::performUpdate leave it empty
    // and look at the dialog itself.
    QList<Step> _steps;
    // PATH and the current directory belong to the whole process, so cleanup() needs the old
    // values to put them back.
    QString _savedPath;
    QString _savedDirectory;
    // The development key pair in the source tree: its private key's full path and its public key.
    QString _signingKeyPath;
    QString _publicKey;
};

void TestUpdateDialogs::initTestCase()
{
    // Found before init() moves into the test's own directories: under Wine the source tree's Unix
    // paths name files on the current drive, which is then another one.
    _signingKeyPath =
        QFileInfo(QString::fromStdString(sandbox::PackageSigner::developmentKeyPath())).absoluteFilePath();
    _publicKey = SigningKeys::developmentPublicKey();
}

void TestUpdateDialogs::init()
{
    _temp = std::make_unique<QTemporaryDir>();
    QVERIFY(_temp->isValid());
    // tmp serves as the temporary directory, app as the install directory, asset holds the updater
    // to extract, cwd becomes the current directory, and empty is the only entry in PATH.
    for (const char *dir : {"tmp", "app", "asset", "cwd", "empty"})
        QVERIFY(QDir(_temp->path()).mkpath(QString::fromLatin1(dir)));
    const QString asset = _temp->filePath(QStringLiteral("asset/updater"));
    QFile assetFile(asset);
    QVERIFY(assetFile.open(QIODevice::WriteOnly));
    // Written out, never run: the tests only see what would be started.
    assetFile.write("the updater program");
    // Flushes the bytes to disk before the client reads the asset.
    assetFile.close();

    UpdateClient::resetSystem();
    _exits.clear();
    _launches.clear();
    _startFailure.reset();
    _steps.clear();
    UpdaterSystem &system = UpdateClient::system();
    // Only records the code. A real exit would end the test program, along with the remaining
    // cases.
    system.exit = [this](int code) { _exits << code; };
    _updaterSaysItRuns = true;
    // Keeps to the contract the client relies on: false with the reason in error, or true. The
    // launch is recorded in both cases, before the outcome is decided.
    system.startDetached = [this](const UpdaterLaunch &launch, QString *error) {
        _launches << launch;
        if (_startFailure)
            *error = *_startFailure;
        else if (_updaterSaysItRuns)
            writeStartLine(launch);
        return !_startFailure;
    };
    const QString root = _temp->path();
    // The root is captured by value, since these hooks are called long after init() has returned.
    // The client takes its install directory from this path, here app; the executable itself is
    // never created.
    system.executablePath = [root]() -> QString { return root + QStringLiteral("/app/velmora-client"); };
    system.temporaryDirectory = [root]() -> QString { return root + QStringLiteral("/tmp"); };
    system.updaterAsset = asset;
    // As a build without an update public key, whatever this build carries; cases set one.
    system.updatePublicKey.clear();

    // Nothing is looked up outside the test's own directories.
    _savedPath = qEnvironmentVariable("PATH");
    // An existing directory without files, so that a search through PATH runs normally but finds
    // nothing, even on a machine that has an updater.exe somewhere.
    qputenv("PATH", _temp->filePath(QStringLiteral("empty")).toLocal8Bit());
    _savedDirectory = QDir::currentPath();
    // The current directory is one of the places searched for the updater, so it too has to be a
    // directory of the test's own.
    QDir::setCurrent(_temp->filePath(QStringLiteral("cwd")));

    _clock = std::make_unique<ManualClock>();
    // Installed before any dialog exists, so that every wait a dialog begins is measured on the
    // manual clock.
    Clock::setInstance(_clock.get());
    _log = std::make_unique<LogCapture>();
}

void TestUpdateDialogs::cleanup()
{
    // Comes first, while the log, the directories and the environment that an open flow may still
    // use are in place. Some cases return with their flow unfinished and depend on this call.
    UpdateFlowEnding::endFlows(_window, _clock);
    _log.reset();
    qputenv("PATH", _savedPath.toLocal8Bit());
    // Must happen before the temporary directory is deleted, because Windows does not remove a
    // directory that is some process's current one.
    QDir::setCurrent(_savedDirectory);
    _temp.reset();
}

// Builds a window with one screen that holds a focusable line edit, and shows it. Returns null
// when the window does not appear in time, which is why callers wrap the call in QVERIFY. A second
// call would destroy the previous window and everything in it.
QWidget *TestUpdateDialogs::openScreen()
{
    _window = std::make_unique<QWidget>();
    _window->resize(930, 600);
    auto *layout = new QVBoxLayout(_window.get());
    layout->setContentsMargins(0, 0, 0, 0);
    _screen = new QWidget(_window.get());
    auto *column = new QVBoxLayout(_screen);
    column->addWidget(new QLineEdit(_screen));
    column->addStretch(1);
    layout->addWidget(_screen);
    _window->show();
    if (!QTest::qWaitForWindowExposed(_window.get()))
        return nullptr;
    return _screen;
}

// Opens the dialog the way performUpdate does, recording every state it passes through.
UpdateProgressDialog *TestUpdateDialogs::startDialog(const QString &download, PackageChecks checks)
{
    // The screen becomes the parent, so openScreen() has to come first. The returned pointer is
    // valid only until the dialog closes; use dialog() to ask whether it still exists.
    auto *dialog = new UpdateProgressDialog(_screen, download, std::move(checks));
    // The state set by the constructor is read directly, since no signal could have been received
    // for it. It is therefore always _steps[0], and the connection below adds the rest in order.
    _steps << Step{dialog->statusText(), dialog->progress()};
    connect(dialog, &UpdateProgressDialog::statusChanged, this,
            [this](const QString &status, double progress) { _steps << Step{status, progress}; });
    dialog->open();
    // Called only after the connection is made; otherwise the first steps of the update would be
    // missing from _steps.
    dialog->_startUpdate();
    return dialog;
}

// Searches the window anew each time, so it gives null once the dialog has closed and been
// deleted, or when no window was opened.
UpdateProgressDialog *TestUpdateDialogs::dialog() const
{
    return _window ? _window->findChild<UpdateProgressDialog *>() : nullptr;
}

// Only computes the path beneath tmp. A case that needs the directory before the client makes it
// has to create it.
QString TestUpdateDialogs::privateDirectory() const
{
    return UpdateDirectory::in(_temp->filePath(QStringLiteral("tmp")));
}

// Returns the first visible text that ends in a percent sign, or an empty string when the dialog
// shows none.
QString TestUpdateDialogs::percentText() const
{
    const QStringList texts = Ui::visibleTexts(dialog());
    for (const QString &text : texts)
        if (text.endsWith(QLatin1Char('%')))
            return text;
    return {};
}

// Picks the steps that report received megabytes. The step "正在下载更新包..." announces the download but
// begins differently, so it is not among them.
QList<Step> TestUpdateDialogs::downloadSteps() const
{
    QList<Step> steps;
    for (const Step &step : _steps)
        if (step.status.startsWith(QStringLiteral("下载中... ")))
            steps << step;
    return steps;
}

void TestUpdateDialogs::writeStartLine(const UpdaterLaunch &launch)
{
    // Argument 2 is the extract directory and path() gives its parent, so ".../update_extract"
    // leads to ".../updater.log". Argument 0 is the package named in the line.
    QFile log(QFileInfo(launch.arguments.at(2)).path() + QStringLiteral("/updater.log"));
    // Appending keeps the line of an earlier run, which one of the cases below depends on. If the
    // file cannot be opened nothing is written, and to the client the updater then looks as if it
    // never ran.
    if (log.open(QIODevice::WriteOnly | QIODevice::Append))
        log.write(QStringLiteral("2026-12-16 08:00:00.000 更新器已启动: 更新包 %1\n").arg(launch.arguments.at(0)).toUtf8());
}

// Moves the manual clock, then lets the event loop deliver what the expired waits have queued, so
// that the next check sees their effect. Network traffic does not depend on this clock.
void TestUpdateDialogs::advance(std::chrono::milliseconds step)
{
    _clock->advance(step);
    QCoreApplication::processEvents();
}

// ---- The forced-update dialog ----

void TestUpdateDialogs::forcedDialogAnswers_data()
{
    QTest::addColumn<QString>("button");
    QTest::addColumn<int>("result");
    // The column holds plain integers because that is what OverlayDialog::result() yields, hence
    // the casts.
    QTest::newRow("立即更新") << "立即更新" << int(OverlayDialog::Accepted);
    QTest::newRow("退出应用") << "退出应用" << int(OverlayDialog::Rejected);
}

// Checks the dialog's content first, then that Escape and a click outside leave it open, and last
// that the button named by the row gives the expected result.
void TestUpdateDialogs::forcedDialogAnswers()
{
    QFETCH(QString, button);
    QFETCH(int, result);
    QVERIFY(openScreen());
    UpdateInfo info;
    info.hasUpdate = true;
    info.version = QStringLiteral("1.0.4");
    auto *forced = new ForcedUpdateDialog(_screen, info);
    auto out = std::make_shared<std::optional<int>>();
    // Awaiting the result before open() means that no closing, however early, can be missed.
    captureResult(forced, out);
    forced->open();
    // Texts, positions and clicks are only dependable once the opening has finished.
    QTRY_VERIFY(!forced->isOpening());

    QCOMPARE(forced->accessibleName(), QStringLiteral("强制更新"));
    // The whole list is compared, so an additional or reordered text fails as well. The button
    // captions are not part of it and are checked separately. The current version 1.0.3 does not
    // come from info, so this expectation has to follow the client's own version.
    QCOMPARE(Ui::visibleTexts(forced),
             (QStringList{QStringLiteral("强制更新"), QStringLiteral("当前版本: 1.0.3"), QStringLiteral("最新版本: 1.0.4"),
                          QStringLiteral("发现重要更新，必须立即更新才能继续使用。"),
                          QStringLiteral("注意：更新过程中应用将会重启"), QStringLiteral("⚠️ 如不更新，请选择退出应用")}));
    CustomButton *quit = forced->quitButton();
    CustomButton *update = forced->updateButton();
    QCOMPARE(quit->text(), QStringLiteral("退出应用"));
    QVERIFY(quit->buttonType() == ButtonType::text);
    QVERIFY(quit->tone() == ButtonTone::danger);
    QCOMPARE(update->text(), QStringLiteral("立即更新"));
    QVERIFY(update->tone() == ButtonTone::notice);
    // Both positions are mapped into the dialog, which makes them comparable whatever widgets the
    // buttons are nested in. Quitting stands to the left of updating.
    QVERIFY(quit->mapTo(forced, QPoint()).x() < update->mapTo(forced, QPoint()).x());

    // Only its two buttons close it.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    // The point lies near the corner of the overlay, outside the visible card.
    QTest::mouseClick(forced, Qt::LeftButton, {}, QPoint(5, 5));
    // Gives a closing that was only queued the chance to happen, so the two checks below cannot
    // pass too early.
    QCoreApplication::processEvents();
    QVERIFY(!out->has_value());
    QVERIFY(forced->isVisible());

    QTest::mouseClick(button == update->text() ? static_cast<QWidget *>(update) : quit, Qt::LeftButton);
    QTRY_VERIFY(out->has_value());
    // The first star reaches through the shared pointer, the second through the optional, which
    // the line above has shown to be filled.
    QCOMPARE(**out, result);
}

// ---- The progress dialog ----

void TestUpdateDialogs::performUpdateWithoutPackageShowsNothing_data()
{
    QTest::addColumn<bool>("hasUpdate");
    QTest::addColumn<QString>("download");
    // Each row breaks exactly one condition: here there is an address but no update, and in the
    // next row an update but no address.
    QTest::newRow("no update") << false << "https://cdn.example.com/p.zip";
    QTest::newRow("empty download") << true << "";
}

void TestUpdateDialogs::performUpdateWithoutPackageShowsNothing()
{
    QFETCH(bool, hasUpdate);
    QFETCH(QString, download);
    QVERIFY(openScreen());
    UpdateInfo info;
    info.hasUpdate = hasUpdate;
    info.download = download;
    auto out = std::make_shared<std::optional<bool>>();
    capture(UpdateFlow::performUpdate(_screen, info), out);
    // No event loop has run since the call, so this also checks that performUpdate answers at
    // once, without suspending.
    QVERIFY(out->has_value());
    QCOMPARE(**out, false);
    QVERIFY(!dialog());
}

// Follows one successful update from the server's announcement to the exit and checks each state,
// the exact launch, the log and the files on disk.
void TestUpdateDialogs::statesFromDownloadToExit()
{
    // The platform announces the package with its checksum; the check's answer drives the update.
    const QByteArray package = zipOf(randomBytes(200 * 1024));
    sandbox::ServerOptions options;
    options.seed.latestVersion = "1.0.4";
    options.seed.updatePackage = sandbox::UpdatePackage::fromArchive(package.toStdString());
    sandbox::SandboxServer server(options);
    QVERIFY(server.start());
    // The address is known only once the server has started, and it must be set before the check
    // for updates asks for it.
    AppConfig::setApiBaseUrl(QString::fromStdString(server.baseUrl()));
    // Runs an event loop until the coroutine has finished, so the reply can arrive while this line
    // waits.
    const std::optional<UpdateInfo> info = QCoro::waitFor(UpdateClient::checkForUpdate());
    QVERIFY(info && info->hasUpdate && info->sha256);

    QVERIFY(openScreen());
    startDialog(info->download, info->packageChecks());
    QCOMPARE(_steps.first().status, QStringLiteral("准备下载..."));
    QCOMPARE(_steps.first().progress, 0.0);
    // The download needs real time, but the manual clock has not moved. The dialog therefore stays
    // in its fourth state for as long as the checks below need.
    QTRY_VERIFY(!_launches.isEmpty());

    // 1 to 4: preparing, downloading up to 80 %, starting the updater, running it.
    QCOMPARE(_steps[1].status, QStringLiteral("正在下载更新包..."));
    QCOMPARE(_steps[1].progress, 0.0);
    const QList<Step> downloads = downloadSteps();
    QVERIFY(!downloads.isEmpty());
    QCOMPARE(downloads.last().status, QStringLiteral("下载中... 0.2MB / 0.2MB"));
    // The download covers the first 80 % of the bar, so a complete one ends at 0.8 and not at 1.0.
    QCOMPARE(downloads.last().progress, 0.8);
    QCOMPARE(_steps[_steps.size() - 2].status, QStringLiteral("正在启动更新器..."));
    QCOMPARE(_steps[_steps.size() - 2].progress, 0.8);
    QCOMPARE(_steps.last().status, QStringLiteral("正在执行更新..."));
    QCOMPARE(_steps.last().progress, 0.9);
    QCOMPARE(percentText(), QStringLiteral("90.0%"));
    QVERIFY(!Ui::find<CustomButton>(dialog(), QStringLiteral("关闭")));
    Ui::grabIfAsked(_window.get(), QStringLiteral("update_progress_running"), 400);

    // What is started, and with what.
    const QString directory = privateDirectory();
    const QString packagePath = native(directory + QStringLiteral("/velmora-client-1.0.4.zip"));
    // The name is updater.exe on every platform, although the asset file is called "updater".
    const QString updater = native(directory + QStringLiteral("/updater/updater.exe"));
    const QString client = native(_temp->filePath(QStringLiteral("app/velmora-client")));
    const QString extract = native(directory + QStringLiteral("/update_extract"));
    const QString install = native(_temp->filePath(QStringLiteral("app")));
    QCOMPARE(_launches.size(), 1);
    const UpdaterLaunch &launch = _launches.first();
    QCOMPARE(launch.program, updater);
    // The order is a contract with the updater: package, client, extract directory, install
    // directory. writeStartLine() relies on positions 0 and 2.
    QCOMPARE(launch.arguments, (QStringList{packagePath, client, extract, install}));
    // Compared with what Qt reports rather than with the path passed to setCurrent(), since the
    // system may have resolved links in it.
    QCOMPARE(launch.workingDirectory, QDir::currentPath());
    QCOMPARE(launch.environment.value(QStringLiteral("VELMORA_CLIENT_PID")),
             QString::number(QCoreApplication::applicationPid()));
    QCOMPARE(launch.environment.value(QStringLiteral("PATH")), qEnvironmentVariable("PATH"));
    QVERIFY(_log->contains(QStringLiteral("[UPDATER] 参数: ") + updater + QStringLiteral(" \"") + packagePath +
                           QStringLiteral("\" \"") + client + QStringLiteral("\" \"") + extract +
                           QStringLiteral("\" \"") + install + QLatin1Char('"')));
    QVERIFY(_log->contains(QStringLiteral("[UPDATER] ✅ ZIP文件下载完成: ") + packagePath));
    QVERIFY(_log->contains(QStringLiteral("[UPDATER] 从应用资源中提取updater.exe: ") + updater));
    QVERIFY(QFileInfo(extract).isDir());
    // The asset was written without execute permission, so on Unix the extracted copy must have
    // been given it.
    QVERIFY(QFileInfo(updater).isExecutable());
    QFile saved(packagePath);
    QVERIFY(saved.open(QIODevice::ReadOnly));
    QCOMPARE(saved.readAll(), package);

    // 5: two seconds later the updater runs in the background; three more and the client ends.
    advance(1999ms);
    QCOMPARE(_steps.last().status, QStringLiteral("正在执行更新..."));
    advance(1ms);
    QCOMPARE(dialog()->statusText(), QStringLiteral("更新器已启动，正在后台执行更新..."));
    QCOMPARE(percentText(), QStringLiteral("100.0%"));
    QVERIFY(dialog()->hasEnded());
    QVERIFY(Ui::visibleTexts(dialog()).contains(QStringLiteral("更新器已启动，应用将自动重启")));
    // Compared with the bar's own maximum, so the check does not depend on the range it uses.
    QCOMPARE(dialog()->findChild<QProgressBar *>()->value(), dialog()->findChild<QProgressBar *>()->maximum());
    QVERIFY(Ui::find<CustomButton>(dialog(), QStringLiteral("关闭")));
    Ui::grabIfAsked(_window.get(), QStringLiteral("update_progress_started"));
    // The same test of the boundary for the exit: nothing after 2999 ms, exactly one exit with
    // code 0 after 3000 ms.
    advance(2999ms);
    QVERIFY(_exits.isEmpty());
    advance(1ms);
    QCOMPARE(_exits, QList<int>{0});
    QTRY_VERIFY(!dialog());
}

// Once the updater runs, the exit no longer depends on the dialog. Closing it after two seconds
// ends the flow with false, yet the client still exits when the remaining three seconds are over.
void TestUpdateDialogs::closingAfterTheStartStillExits()
{
    RawServer server;
    server.setReply(answer(zipOf("payload")));
    QVERIFY(openScreen());
    UpdateInfo info;
    info.hasUpdate = true;
    info.download = server.baseUrl() + QStringLiteral("/client.zip");
    auto out = std::make_shared<std::optional<bool>>();
    capture(UpdateFlow::performUpdate(_screen, info), out);
    QTRY_COMPARE(_launches.size(), 1);
    advance(2s);
    QTest::mouseClick(Ui::find<CustomButton>(dialog(), QStringLiteral("关闭")), Qt::LeftButton);
    QTRY_VERIFY(out->has_value());
    QCOMPARE(**out, false);
    QVERIFY(!dialog());
    // The closing itself must not end the client; only the wait that is already running does.
    QVERIFY(_exits.isEmpty());
    advance(3s);
    QCOMPARE(_exits, QList<int>{0});
}

void TestUpdateDialogs::downloadWithoutDeclaredLength()
{
    const QByteArray package = zipOf(randomBytes(300 * 1024));
    RawServer server;
    server.setReply(answer(package, false));
    // Sends the reply in pieces of 64 KiB with pauses between them. The 300 KiB package takes
    // about five, which leaves time for the key press and the click during the download and yields
    // more than one progress step.
    server.setTrickle(30ms, 64 * 1024);
    QVERIFY(openScreen());
    startDialog(server.baseUrl() + QStringLiteral("/client.zip"));

    // While it arrives the bar stands still and only the megabytes count.
    QTRY_VERIFY(!downloadSteps().isEmpty());
    QCOMPARE(percentText(), QStringLiteral("0.0%"));
    // Neither Escape nor a click outside ends the update.
    QTest::keyClick(dialog(), Qt::Key_Escape);
    QTest::mouseClick(dialog(), Qt::LeftButton, {}, QPoint(5, 5));
    QTRY_VERIFY(!_launches.isEmpty());
    QVERIFY(dialog());
    // The end anchor rules out " / total" after the received amount, which must not appear when no
    // length was declared.
    const QRegularExpression megabytesOnly(QStringLiteral("^下载中\\.\\.\\. \\d+\\.\\dMB$"));
    const QList<Step> downloads = downloadSteps();
    QVERIFY(downloads.size() > 1);
    for (const Step &step : downloads) {
        QVERIFY2(megabytesOnly.match(step.status).hasMatch(), qPrintable(step.status));
        QCOMPARE(step.progress, 0.0);
    }
    // 307200 / 1048576 = 0.293, rounded to one decimal.
    QCOMPARE(downloads.last().status, QStringLiteral("下载中... 0.3MB"));
    // When it has ended the bar jumps to 80 %.
    qsizetype starting = 0;
    while (starting < _steps.size() && _steps[starting].status != QStringLiteral("正在启动更新器..."))
        ++starting;
    QVERIFY(starting < _steps.size());
    // The index cannot be -1, because _steps[0] is the "准备下载..." recorded before the update
    // started.
    QVERIFY(_steps[starting - 1].status.startsWith(QStringLiteral("下载中... ")));
    QCOMPARE(_steps[starting].progress, 0.8);
}

void TestUpdateDialogs::downloadOfThreeMegabytes()
{
    const qsizetype size = 3 * 1024 * 1024;
    // Leaves 1024 bytes for the archive's own records and asks for exactly 3145728 bytes in total.
    // The comparison below makes sure of that, since the texts "3.0MB / 3.0MB" depend on it.
    const QByteArray package = zipOf(randomBytes(size - 1024), size);
    QCOMPARE(package.size(), size);
    RawServer server;
    server.setReply(answer(package));
    QVERIFY(openScreen());
    startDialog(server.baseUrl() + QStringLiteral("/client.zip"));
    QTRY_VERIFY(!_launches.isEmpty());

    const QList<Step> downloads = downloadSteps();
    QVERIFY(!downloads.isEmpty());
    // Equal neighbours are allowed, because two reports may carry the same progress; only a step
    // backwards is an error.
    for (qsizetype i = 1; i < downloads.size(); ++i)
        QVERIFY(downloads[i].progress >= downloads[i - 1].progress);
    QVERIFY(downloads.last().status.endsWith(QStringLiteral(" / 3.0MB")));
    QCOMPARE(downloads.last().status, QStringLiteral("下载中... 3.0MB / 3.0MB"));
    // Compared as rounded text, the way the dialog shows it, so that tiny floating-point
    // differences do not matter.
    QCOMPARE(QString::number(downloads.last().progress * 100.0, 'f', 1), QStringLiteral("80.0"));
}

void TestUpdateDialogs::downloadFailures_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("logged");  // the detail of "下载ZIP文件失败" starts so
    QTest::addColumn<QString>("percent"); // where the bar stood; empty: anywhere
    QTest::newRow("404") << "404" << "下载失败: HTTP 404" << "0.0%";
    // The checksum and the zip format can be judged only on the complete file, so the bar already
    // stands at 80 %.
    QTest::newRow("checksum mismatch") << "checksum" << "更新包SHA-256校验失败: " << "80.0%";
    QTest::newRow("not a zip") << "not zip" << "更新包不是有效的ZIP文件" << "80.0%";
    // An empty prefix matches any detail, and the percentage is left open because it depends on
    // how much had arrived.
    QTest::newRow("cut short") << "cut" << "" << "";
    // The bar at 0.0% and the logged refusal show that the address is rejected before any data is
    // fetched.
    QTest::newRow("plain http elsewhere") << "http" << "拒绝下载非HTTPS地址: http://cdn.example.com/client.zip"
                                          << "0.0%";
    QTest::newRow("update directory is a link") << "symlink" << "更新目录是符号链接，已拒绝使用: " << "0.0%";
    // The 300 in the text is the idle limit set in downloadFailures(); the two must be changed
    // together.
    QTest::newRow("stalled after the headers") << "stalled" << "下载超时（300毫秒内未收到数据）" << "0.0%";
}

// Each kind prepares the server, the announcement or the disk so that one particular check fails.
// Afterwards all rows must look alike to the user: "下载失败", one logged reason, nothing started, and
// a client that keeps running once the dialog is closed.
void TestUpdateDialogs::downloadFailures()
{
    QFETCH(QString, kind);
    QFETCH(QString, logged);
    QFETCH(QString, percent);
    const QByteArray package = zipOf(randomBytes(64 * 1024));
    const std::chrono::milliseconds idleLimit = ApiService::idleTimeout();
    // The limit is shared by the whole process. The guard restores it even when a failed check
    // returns from the middle of the function.
    const auto restoreIdleLimit = qScopeGuard([idleLimit] { ApiService::setIdleTimeout(idleLimit); });
    RawServer server;
    UpdateInfo info;
    info.hasUpdate = true;
    info.download = server.baseUrl() + QStringLiteral("/client.zip");
    if (kind == QLatin1String("404")) {
        server.setReply(answer("<html>not found</html>", true, "404 Not Found"));
    } else if (kind == QLatin1String("checksum")) {
        server.setReply(answer(package));
        // Has the 64 digits of a SHA-256 in hex, but is not the checksum of this package.
        info.sha256 = QString(64, QLatin1Char('0'));
    } else if (kind == QLatin1String("not zip")) {
        // No checksum is announced here, so the test for a valid archive is the one that has to
        // refuse these bytes.
        server.setReply(answer(randomBytes(4096)));
    } else if (kind == QLatin1String("cut")) {
        QByteArray cut = answer(package);
        // The header still declares the full length, so the connection closes with 1000 bytes
        // missing.
        cut.chop(1000);
        server.setReply(cut);
    } else if (kind == QLatin1String("http")) {
        info.download = QStringLiteral("http://cdn.example.com/client.zip");
    } else if (kind == QLatin1String("stalled")) {
        // The headers come, then nothing for longer than the idle limit.
        server.setReply(answer(package));
        server.setTrickle(30s, 16 * 1024);
        ApiService::setIdleTimeout(300ms);
    } else if (kind == QLatin1String("symlink")) {
#ifdef Q_OS_WIN
        QSKIP("no Windows meaning: the update directory lies in the user's own temporary directory, which other "
              "users cannot reach, and is not checked for links there");
#endif
        server.setReply(answer(package));
        QVERIFY(QDir().mkpath(_temp->filePath(QStringLiteral("elsewhere"))));
        // Puts a link where the update directory belongs. Its target is another directory inside
        // the test's root, where anything written through the link would show up.
        QVERIFY(QFile::link(_temp->filePath(QStringLiteral("elsewhere")), privateDirectory()));
    }

    QVERIFY(openScreen());
    auto out = std::make_shared<std::optional<bool>>();
    capture(UpdateFlow::performUpdate(_screen, info), out);
    QTRY_VERIFY(dialog() && dialog()->hasEnded());
    QCOMPARE(dialog()->statusText(), QStringLiteral("下载失败"));
    QVERIFY(Ui::visibleTexts(dialog()).contains(QStringLiteral("下载失败")));
    if (!percent.isEmpty())
        QCOMPARE(percentText(), percent);
    QVERIFY(!Ui::visibleTexts(dialog()).contains(QStringLiteral("更新器已启动，应用将自动重启")));
    const QStringList failures = _log->startingWith(QStringLiteral("[UPDATER] 下载ZIP文件失败: "));
    QCOMPARE(failures.size(), 1);
    // Only the beginning is compared, because the detail may go on with values that differ between
    // runs, such as checksums or paths.
    QVERIFY2(failures.first().startsWith(QStringLiteral("[UPDATER] 下载ZIP文件失败: ") + logged),
             qPrintable(failures.first()));
    QVERIFY(_launches.isEmpty());
    // Nothing may have been written through the link. In the other rows the directory does not
    // exist, which isEmpty() reports as empty too.
    QVERIFY(QDir(_temp->filePath(QStringLiteral("elsewhere"))).isEmpty());
    if (kind == QLatin1String("404"))
        Ui::grabIfAsked(_window.get(), QStringLiteral("update_progress_failed"), 300);

    // "关闭" ends the update; the client runs on.
    CustomButton *close = Ui::find<CustomButton>(dialog(), QStringLiteral("关闭"));
    QVERIFY(close);
    QTest::mouseClick(close, Qt::LeftButton);
    QTRY_VERIFY(out->has_value());
    QCOMPARE(**out, false);
    QVERIFY(!dialog());
    // Twice the five seconds that a successful update needs from start to exit, so an exit still
    // pending would show.
    advance(10s);
    QVERIFY(_exits.isEmpty());
    QVERIFY(!_window->findChild<OverlayDialog *>());
}

void TestUpdateDialogs::signedPackages_data()
{
    QTest::addColumn<int>("signing");     // what the sandbox announces, a sandbox::PackageSigning
    QTest::addColumn<bool>("keyInBuild"); // the build carries the development public key
    QTest::addColumn<QString>("logged");  // the detail of "下载ZIP文件失败" starts so; empty: installs
    // Converts the enumeration to the integer column and reads the expected text as UTF-8;
    // signedPackages() casts the number back.
    const auto row = [](const char *name, sandbox::PackageSigning signing, bool keyInBuild, const char *logged) {
        QTest::newRow(name) << int(signing) << keyInBuild << QString::fromUtf8(logged);
    };
    const char *invalid = "更新包签名无效: 签名与更新包内容不符";
    row("signed", sandbox::PackageSigning::Valid, true, "");
    row("another key's signature", sandbox::PackageSigning::OtherKey, true, invalid);
    row("signature of other bytes", sandbox::PackageSigning::OtherBytes, true, invalid);
    row("no signature", sandbox::PackageSigning::None, true, "更新包缺少签名: ");
    // A build without a key installs as it always has, whatever the signature.
    row("no key, no signature", sandbox::PackageSigning::None, false, "");
    row("no key, another key's signature", sandbox::PackageSigning::OtherKey, false, "");
}

// The sandbox announces the same package with differing signatures, and only a build that carries
// a key judges them. An empty expected text means the update must reach the launch.
void TestUpdateDialogs::signedPackages()
{
    QFETCH(int, signing);
    QFETCH(bool, keyInBuild);
    QFETCH(QString, logged);
    const QByteArray package = zipOf(randomBytes(64 * 1024));
    sandbox::ServerOptions options;
    options.seed.latestVersion = "1.0.4";
    options.seed.updatePackage = sandbox::UpdatePackage::fromArchive(package.toStdString());
    options.packageSigning = sandbox::PackageSigning(signing);
    // The path goes through the file system's encoding, since the sandbox takes it as a plain
    // std::string.
    options.signingKeyPath = QFile::encodeName(_signingKeyPath).toStdString();
    sandbox::SandboxServer server(options);
    QVERIFY(server.start());
    AppConfig::setApiBaseUrl(QString::fromStdString(server.baseUrl()));
    // init() cleared the key, so the rows without one need no further step here.
    if (keyInBuild)
        UpdateClient::system().updatePublicKey = _publicKey;
    const std::optional<UpdateInfo> info = QCoro::waitFor(UpdateClient::checkForUpdate());
    QVERIFY(info && info->hasUpdate);

    QVERIFY(openScreen());
    auto out = std::make_shared<std::optional<bool>>();
    capture(UpdateFlow::performUpdate(_screen, *info), out);
    // Waits for either outcome, so a wrong one fails at the checks below with the logged reason
    // instead of running into the timeout.
    QTRY_VERIFY(!_launches.isEmpty() || (dialog() && dialog()->hasEnded()));
    const QStringList failures = _log->startingWith(QStringLiteral("[UPDATER] 下载ZIP文件失败: "));
    if (logged.isEmpty()) {
        QVERIFY2(failures.isEmpty(), qPrintable(failures.join(QLatin1Char('\n'))));
        QCOMPARE(_launches.size(), 1);
        QCOMPARE(_launches.first().arguments.first(),
                 native(privateDirectory() + QStringLiteral("/velmora-client-1.0.4.zip")));
        // The flow is still waiting on the manual clock at this point; cleanup() ends it.
        return;
    }

    // Refused after the download, before anything is started: "下载失败" with "关闭".
    QCOMPARE(dialog()->statusText(), QStringLiteral("下载失败"));
    QVERIFY(Ui::visibleTexts(dialog()).contains(QStringLiteral("下载失败")));
    // The package was received in full, and the refusal came before the step that would have
    // raised the bar to 90 %.
    QCOMPARE(percentText(), QStringLiteral("80.0%"));
    QCOMPARE(failures.size(), 1);
    QVERIFY2(failures.first().startsWith(QStringLiteral("[UPDATER] 下载ZIP文件失败: ") + logged),
             qPrintable(failures.first()));
    QVERIFY(_log->startingWith(QStringLiteral("[UPDATER] 正在启动更新器")).isEmpty());
    CustomButton *close = Ui::find<CustomButton>(dialog(), QStringLiteral("关闭"));
    QVERIFY(close);
    QTest::mouseClick(close, Qt::LeftButton);
    QTRY_VERIFY(out->has_value());
    QCOMPARE(**out, false);
    advance(10s);
    QVERIFY(_launches.isEmpty());
    QVERIFY(_exits.isEmpty());
}

void TestUpdateDialogs::unsafeFileNameLandsAsUpdateZip()
{
    RawServer server;
    server.setReply(answer(zipOf("payload")));
    QVERIFY(openScreen());
    // The encoded slashes keep the name inside one segment of the address; decoded it reads
    // "../../../evil.zip". Such a name must not become a path, so the package is stored under the
    // fixed name update.zip.
    startDialog(server.baseUrl() + QStringLiteral("/download/..%2F..%2F..%2Fevil.zip"));
    QTRY_COMPARE(_launches.size(), 1);
    QCOMPARE(_launches.first().arguments.first(), native(privateDirectory() + QStringLiteral("/update.zip")));
    QVERIFY(QFileInfo::exists(privateDirectory() + QStringLiteral("/update.zip")));
    QVERIFY(!QFileInfo::exists(_temp->filePath(QStringLiteral("evil.zip"))));
    QVERIFY(!QFileInfo::exists(_temp->filePath(QStringLiteral("tmp/evil.zip"))));
}

// The rows cover the places an updater can come from: the extracted asset, the working directory,
// the directory of the executable, and PATH. The last row has none at all, so the update must
// fail.
void TestUpdateDialogs::updaterLookup_data()
{
    QTest::addColumn<QString>("place"); // where an updater.exe lies; the asset is missing unless "asset"
    QTest::addColumn<QString>("found"); // the program started, relative to the test's directory
    QTest::addColumn<QString>("logLine");
    QTest::newRow("asset") << "asset" << "" << "[UPDATER] 从应用资源中提取updater.exe: ";
    QTest::newRow("working directory") << "cwd" << "cwd/updater.exe" << "[UPDATER] 找到updater.exe: ";
    QTest::newRow("beside the executable") << "app" << "app/updater.exe" << "[UPDATER] 找到updater.exe: ";
    QTest::newRow("second PATH directory") << "path" << "path2/updater.exe" << "[UPDATER] 在PATH中找到updater.exe: ";
    QTest::newRow("nowhere") << "" << "" << "[UPDATER] 未找到updater.exe: ";
}

void TestUpdateDialogs::updaterLookup()
{
    QFETCH(QString, place);
    QFETCH(QString, found);
    QFETCH(QString, logLine);
    // Creates the parent directories and a small file, and tells whether something was written.
    // The content does not matter, since the start is only recorded.
    const auto plant = [this](const QString &relative) {
        QDir().mkpath(QFileInfo(_temp->filePath(relative)).absolutePath());
        QFile file(_temp->filePath(relative));
        return file.open(QIODevice::WriteOnly) && file.write("updater") > 0;
    };
    // Names a resource that does not exist, so the extraction fails and the client has to search
    // the other places.
    if (place != QLatin1String("asset"))
        UpdateClient::system().updaterAsset = QStringLiteral(":/assets/no-such-updater.exe");
    if (place == QLatin1String("cwd") || place == QLatin1String("app")) {
        QVERIFY(plant(found));
    } else if (place == QLatin1String("path")) {
        // The first PATH entry exists but holds no updater, so the search has to go on to the
        // second. cleanup() restores the real PATH afterwards.
        QVERIFY(QDir().mkpath(_temp->filePath(QStringLiteral("path1"))));
        QVERIFY(plant(found));
        qputenv("PATH", (_temp->filePath(QStringLiteral("path1")) + QDir::listSeparator() +
                         _temp->filePath(QStringLiteral("path2")))
                            .toLocal8Bit());
    }

    RawServer server;
    server.setReply(answer(zipOf("payload")));
    QVERIFY(openScreen());
    startDialog(server.baseUrl() + QStringLiteral("/client.zip"));
    QTRY_VERIFY(!_launches.isEmpty() || dialog()->hasEnded());

    if (place.isEmpty()) {
        QVERIFY(_launches.isEmpty());
        QCOMPARE(dialog()->statusText(),
                 QStringLiteral("更新失败: 未找到updater.exe，请确保更新器已正确安装"));
        // A missing updater is noticed before the step "正在执行更新...", so the bar stays at 80 %.
        QCOMPARE(percentText(), QStringLiteral("80.0%"));
        QVERIFY(Ui::find<CustomButton>(dialog(), QStringLiteral("关闭")));
        QVERIFY(_log->contains(
            QStringLiteral("[UPDATER] 启动更新器失败: 未找到updater.exe，请确保更新器已正确安装")));
        QVERIFY(_log->contains(
            QStringLiteral("[UPDATER] 更新过程出错: 未找到updater.exe，请确保更新器已正确安装")));
    } else {
        // An empty found column stands for the copy extracted into the update directory; otherwise
        // the path is relative to the test's root.
        const QString program = native(found.isEmpty() ? privateDirectory() + QStringLiteral("/updater/updater.exe")
                                                       : _temp->filePath(found));
        QCOMPARE(_launches.size(), 1);
        QCOMPARE(_launches.first().program, program);
        QVERIFY(_log->contains(logLine + program));
    }
    // Whenever the asset is missing, the failed extraction is logged once, even if another place
    // then supplies the updater.
    if (place != QLatin1String("asset"))
        QCOMPARE(_log->startingWith(QStringLiteral("[UPDATER] 从资源中提取updater.exe失败: ")).size(), 1);
    if (!place.isEmpty() && place != QLatin1String("asset"))
        QVERIFY(_log->startingWith(QStringLiteral("[UPDATER] 未找到updater.exe")).isEmpty());
    if (place.isEmpty())
        QCOMPARE(_log->startingWith(logLine).size(), 1);
}

// The system refuses to start the program. Its reason must reach both the dialog and the log, and
// the client must not exit.
void TestUpdateDialogs::updaterThatCannotStart()
{
    _startFailure = QStringLiteral("No such file or directory");
    RawServer server;
    server.setReply(answer(zipOf("payload")));
    QVERIFY(openScreen());
    startDialog(server.baseUrl() + QStringLiteral("/client.zip"));
    QTRY_VERIFY(dialog()->hasEnded());
    QCOMPARE(dialog()->statusText(), QStringLiteral("更新失败: 无法启动更新器: No such file or directory"));
    // Unlike a missing updater, this failure comes after the step that sets the bar to 90 %.
    QCOMPARE(percentText(), QStringLiteral("90.0%"));
    QVERIFY(Ui::find<CustomButton>(dialog(), QStringLiteral("关闭")));
    QVERIFY(_log->contains(QStringLiteral("[UPDATER] 启动更新器失败: 无法启动更新器: No such file or directory")));
    advance(10s);
    QVERIFY(_exits.isEmpty());
}

// A process that was started may still not run (on Windows a missing library ends it before its
// first line): the client ends only once the updater has written that it runs, and stays open
// with the failure otherwise.
void TestUpdateDialogs::updaterMustSayThatItRuns_data()
{
    QTest::addColumn<bool>("earlierRun");     // the log already holds an earlier run's start line
    QTest::addColumn<int>("writtenAtMs");     // when the updater writes its line; -1: never
    QTest::addColumn<bool>("handsOver");
    // The line is there before the first look at 2000 ms, so the hand-over happens at the earliest
    // possible moment.
    QTest::newRow("within the two seconds") << false << 1500 << true;
    QTest::newRow("slow start, four seconds") << true << 4000 << true;
    QTest::newRow("never") << false << -1 << false;
    QTest::newRow("only an earlier run's line") << true << -1 << false;
    // Written 100 ms after the limit of 5000 ms, when the client has already given up; the late
    // line must not revive the update.
    QTest::newRow("after the limit") << false << 5100 << false;
}

void TestUpdateDialogs::updaterMustSayThatItRuns()
{
    QFETCH(bool, earlierRun);
    QFETCH(int, writtenAtMs);
    QFETCH(bool, handsOver);
    // The replaced start still succeeds but writes nothing, so this function alone decides when
    // the line appears.
    _updaterSaysItRuns = false;
    const QString updaterLog = privateDirectory() + QStringLiteral("/updater.log");
    if (earlierRun) {
        // The update directory as the client makes it: open to its user alone.
        QVERIFY(QDir().mkpath(privateDirectory()));
        QVERIFY(QFile::setPermissions(privateDirectory(),
                                      QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadUser |
                                          QFile::WriteUser | QFile::ExeUser));
        QFile log(updaterLog);
        QVERIFY(log.open(QIODevice::WriteOnly));
        // Has the same wording as a fresh start line but is already there before the launch, so
        // the client must not take it for the new updater's.
        log.write(QStringLiteral("2026-12-15 08:00:00.000 更新器已启动: 更新包 old.zip\n").toUtf8());
    }
    RawServer server;
    server.setReply(answer(zipOf("payload")));
    QVERIFY(openScreen());
    startDialog(server.baseUrl() + QStringLiteral("/client.zip"));
    QTRY_COMPARE(_launches.size(), 1);

    // Time since the updater was started, the updater writing its line on the way.
    int elapsed = 0;
    // Advances in steps of 50 ms, so writtenAtMs must be a multiple of 50 to be met, and until
    // must lie beyond it; -1 never matches. The line is written when the clock already stands at
    // that time, before the next step.
    const auto runUntil = [&](int until) {
        for (; elapsed < until; elapsed += 50) {
            if (elapsed == writtenAtMs)
                writeStartLine(_launches.first());
            advance(50ms);
        }
    };
    if (handsOver) {
        // The log is looked at after two seconds, then every quarter of a second.
        runUntil(std::max(writtenAtMs, 2000) + 250);
        QCOMPARE(dialog()->statusText(), QStringLiteral("更新器已启动，正在后台执行更新..."));
        advance(3s);
        QCOMPARE(_exits, QList<int>{0});
        return;
    }
    // The last step before the limit: the client must still be waiting.
    runUntil(4950);
    QVERIFY(!dialog()->hasEnded());
    runUntil(5000);
    // For -1 the target is 49, already passed, so nothing happens. For 5100 the clock goes on to
    // 5150 and the line is written on the way, after the failure.
    runUntil(writtenAtMs + 50);
    QTRY_VERIFY(dialog()->hasEnded());
    QCOMPARE(dialog()->statusText(), QStringLiteral("更新失败: 更新器未能启动，客户端将继续运行"));
    QVERIFY(!Ui::visibleTexts(dialog()).contains(QStringLiteral("更新器已启动，应用将自动重启")));
    QVERIFY(Ui::find<CustomButton>(dialog(), QStringLiteral("关闭")));
    QVERIFY(_log->contains(QStringLiteral("[UPDATER] 更新器未能启动: 5000 毫秒内没有在 ") + native(updaterLog) +
                           QStringLiteral(" 中写下启动记录")));
    // Long enough for an exit to show if the failed start had left one pending.
    advance(10s);
    QVERIFY(_exits.isEmpty());
    QTest::mouseClick(Ui::find<CustomButton>(dialog(), QStringLiteral("关闭")), Qt::LeftButton);
    QTRY_VERIFY(!dialog());
    QVERIFY(_exits.isEmpty());
}

// Supplies main() with a QApplication and runs the slots. The class with Q_OBJECT is defined in a
// .cpp, so its generated moc code has to be included below.
QTEST_MAIN(TestUpdateDialogs)
#include "tst_update_dialogs.moc"
