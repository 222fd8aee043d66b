#pragma once

#include <QObject>
#include <QPointer>

#include <chrono>

class QApplication;
class QTimer;
class QWidget;
class Navigator;

// The application object: title, theme and the first screen. Making it installs the client's
// screens in the route table (ClientRoutes).
class MyApp : public QObject
{
    Q_OBJECT

public:
    explicit MyApp(QWidget *window, QObject *parent = nullptr);

    // Applies the theme and shows LoginScreen as the only root screen.
    void run();
    Navigator *navigator() const;

    static void applyTheme(QApplication &app);

    // How long after a change of the root screen the freed heap is handed back to the system.
    static constexpr std::chrono::milliseconds heapTrimDelay{3000};

private:
    void scheduleHeapTrim(QWidget *screen);

    QPointer<QTimer> _heapTrim;
    QPointer<QWidget> _window;
    QPointer<Navigator> _navigator;
};
