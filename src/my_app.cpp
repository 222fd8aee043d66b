#include "my_app.h"

#include "client_routes.h"
#include "platform/heap_trim.h"
#include "screens/app_routes.h"
#include "screens/auth/login_screen.h"
#include "utils/logger.h"
#include "utils/theme.h"
#include "widgets/common/navigator.h"

#include <QApplication>
#include <QFontDatabase>
#include <QIcon>
#include <QImage>
#include <QLocale>
#include <QPainter>
#include <QPalette>
#include <QPixmap>
#include <QSvgRenderer>
#include <QTimer>
#include <QVBoxLayout>

// The font cache is the toolkit's own: it has no public interface.
#include <QtGui/private/qfont_p.h>

#include <utility>

// The resources of a static library are registered by hand (the application icon lies among the
// icon set's resources); registering them again does nothing.
static void registerApplicationIconResource()
{
    Q_INIT_RESOURCE(icons);
}

MyApp::MyApp(QWidget *window, QObject *parent)
    : QObject(parent)
    , _window(window)
{
    ClientRoutes::install();
}

void MyApp::applyTheme(QApplication &app)
{
    applyLook(app);
    applyIcon();
}

void MyApp::applyLook(QApplication &app)
{
    QApplication::setApplicationDisplayName(QString());
    QGuiApplication::setApplicationDisplayName(QStringLiteral("Velmora 客户端"));
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));

    // The Windows font, or where it is missing the first CJK family the system has. One family
    // only: every further family in the list costs a fallback search of its own when the first
    // text is laid out.
    QString family = QString::fromLatin1(Theme::fontFamily);
    if (!QFontDatabase::hasFamily(family)) {
        for (const QString &candidate : {QStringLiteral("Noto Sans CJK SC"), QStringLiteral("Noto Sans SC")}) {
            if (QFontDatabase::hasFamily(candidate)) {
                family = candidate;
                break;
            }
        }
    }
    QFont font(family);
    app.setFont(font);

    QPalette palette = app.palette();
    palette.setColor(QPalette::Window, Theme::windowBackground);
    palette.setColor(QPalette::Base, Qt::white);
    palette.setColor(QPalette::Button, Theme::brand);
    palette.setColor(QPalette::ButtonText, Qt::white);
    palette.setColor(QPalette::Highlight, Theme::brand);
    palette.setColor(QPalette::HighlightedText, Qt::white);
    palette.setColor(QPalette::WindowText, Theme::titleText);
    palette.setColor(QPalette::Text, Theme::titleText);
    app.setPalette(palette);
}

void MyApp::applyIcon()
{
    QApplication::setWindowIcon(applicationIcon());
}

QIcon MyApp::applicationIcon()
{
    registerApplicationIconResource();
    QSvgRenderer drawing(QStringLiteral(":/app_icon/velmora.svg"));
    QIcon icon;
    if (!drawing.isValid()) {
        AppLogger::warning(QStringLiteral("应用图标无法读取"), QStringLiteral("APP"));
        return icon;
    }
    // Drawn at each size rather than scaled from one: the shapes lie on whole pixels at the small
    // sizes, as in the icon file.
    for (const int side : applicationIconSizes) {
        QImage image(side, side, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        QPainter painter(&image);
        drawing.render(&painter);
        painter.end();
        icon.addPixmap(QPixmap::fromImage(std::move(image)));
    }
    return icon;
}

void MyApp::run()
{
    AppLogger::info(QStringLiteral("开始构建应用根组件"), QStringLiteral("APP"));
    if (!_window)
        return;
    auto *layout = new QVBoxLayout(_window);
    layout->setContentsMargins(0, 0, 0, 0);
    _navigator = new Navigator(_window);
    layout->addWidget(_navigator);
    _rootScreen = AppRoutes::create(AppRoutes::Route::Login);
    _navigator->replaceRoot(_rootScreen);
    connect(_navigator, &Navigator::screenChanged, this, &MyApp::settleAfterScreenChange);
}

void MyApp::settleAfterScreenChange(QWidget *screen)
{
    const QPointer<QWidget> previous = std::exchange(_rootScreen, screen);
    if (!screen || qobject_cast<LoginScreen *>(screen))
        return;
    // The login screen stays until the cross-fade away from it has ended.
    if (auto *login = qobject_cast<LoginScreen *>(previous.data()))
        connect(login, &QObject::destroyed, this, &MyApp::releaseFonts);
    // Sign-in plays its card, the window expansion and the cross-fade to the home screen; their
    // snapshots and animations are freed by then, but the allocator keeps the memory. Hand it back
    // once the new screen has settled.
    if (!_heapTrim) {
        _heapTrim = new QTimer(this);
        _heapTrim->setSingleShot(true);
        _heapTrim->setInterval(heapTrimDelay);
        connect(_heapTrim, &QTimer::timeout, this, [] { HeapTrim::releaseFreedMemory(); });
    }
    _heapTrim->start();
}

void MyApp::releaseFonts()
{
    QFontCache::instance()->clear();
    HeapTrim::releaseFreedMemorySoon();
}

Navigator *MyApp::navigator() const
{
    return _navigator;
}
