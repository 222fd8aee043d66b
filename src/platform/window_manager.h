#pragma once

#include <QObject>
#include <QPoint>
#include <QPointer>
#include <QSize>
#include <QString>

#include <functional>
#include <optional>

class QWidget;

// Options the main window is prepared with before it is first shown.
struct WindowOptions
{
    QSize size;
    QSize minimumSize;
    bool center = true;
    bool frameless = true;
    bool transparentBackground = true;
    bool showInTaskbar = true;
};

// The client's window manager: every window operation the screens use goes through here, so tests
// can replace it (for example with one whose geometry calls fail). Nothing throws: an operation
// the platform refuses (or that finds no window) returns false or nothing, writes a log line
// (tag "WINDOW") and leaves its reason in lastError().
class WindowManager : public QObject
{
    Q_OBJECT

public:
    static WindowManager *instance();
    // Installs another manager (tests); the previous one is returned and no longer used.
    static WindowManager *setInstance(WindowManager *manager);

    void setWindow(QWidget *window);
    QWidget *window() const;

    // Brings the window to its normal state, applies the options, then runs onReady.
    virtual bool waitUntilReadyToShow(const WindowOptions &options, std::function<void()> onReady);

    virtual std::optional<QSize> size() const;
    virtual std::optional<QPoint> position() const;
    virtual bool setSize(const QSize &size);
    virtual bool setPosition(const QPoint &position);
    virtual bool setMinimumSize(const QSize &size);
    virtual bool center();
    virtual bool show();
    virtual bool focus();
    // Restores a minimised window (keeping it maximised where it was), shows it, raises it and
    // gives it the focus: what a later start of the client asks for.
    virtual bool bringToFront();
    // Asks for the user's attention without taking the focus (the taskbar entry flashes on
    // Windows, the urgency hint is set on X11) until the window is brought to the front.
    virtual bool requestAttention();
    virtual bool setTitle(const QString &title);
    virtual bool isMaximized() const;
    virtual bool minimize();
    virtual bool maximize();
    virtual bool unmaximize();
    virtual bool close();
    // Lets the user move the window with the pointer that is pressed now.
    virtual bool startDragging();

    // Why the last refused operation failed.
    QString lastError() const { return _lastError; }

signals:
    void maximizedChanged(bool maximized);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    // Records and logs a refused operation; returns false for the caller to pass on.
    bool refuse(const QString &operation, const QString &reason) const;
    // The window, or nothing after logging that operation found none.
    QWidget *target(const char *operation) const;
    // Runs action on the window; false when there is none.
    bool apply(const char *operation, const std::function<void(QWidget &)> &action);

private:
    mutable QString _lastError;
    QPointer<QWidget> _window;
    bool _lastMaximized = false;
    // The X11 urgency hint is set on the window.
    bool _urgent = false;
};
