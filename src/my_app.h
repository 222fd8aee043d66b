#pragma once

#include <QObject>
#include <QPointer>

class QApplication;
class QWidget;
class Navigator;

// The application object: title, theme and the first screen.
class MyApp : public QObject
{
    Q_OBJECT

public:
    explicit MyApp(QWidget *window, QObject *parent = nullptr);

    // Applies the theme and shows LoginScreen as the only root screen.
    void run();
    Navigator *navigator() const;

    static void applyTheme(QApplication &app);

private:
    QPointer<QWidget> _window;
    QPointer<Navigator> _navigator;
};
