#include "my_app.h"

#include "screens/auth/login_screen.h"
#include "utils/logger.h"
#include "utils/theme.h"
#include "widgets/common/navigator.h"

#include <QApplication>
#include <QLocale>
#include <QPalette>
#include <QVBoxLayout>

MyApp::MyApp(QWidget *window, QObject *parent)
    : QObject(parent)
    , _window(window)
{}

void MyApp::applyTheme(QApplication &app)
{
    QApplication::setApplicationDisplayName(QString());
    QGuiApplication::setApplicationDisplayName(QStringLiteral("Velmora 客户端"));
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));

    QFont font(QString::fromLatin1(Theme::fontFamily));
    // Fall back to the CJK fonts of the system where the Windows font is missing.
    font.setFamilies({QString::fromLatin1(Theme::fontFamily), QStringLiteral("Noto Sans CJK SC"),
                      QStringLiteral("Noto Sans SC"), QStringLiteral("sans-serif")});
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

void MyApp::run()
{
    AppLogger::info(QStringLiteral("开始构建应用根组件"), QStringLiteral("APP"));
    if (!_window)
        return;
    auto *layout = new QVBoxLayout(_window);
    layout->setContentsMargins(0, 0, 0, 0);
    _navigator = new Navigator(_window);
    layout->addWidget(_navigator);
    _navigator->replaceRoot(new LoginScreen());
}

Navigator *MyApp::navigator() const
{
    return _navigator;
}
