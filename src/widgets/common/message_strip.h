#pragma once

#include <QPointer>
#include <QString>
#include <QWidget>

#include <chrono>

class ClockTimer;
class QLabel;
class QTimer;

// The floating message at the bottom of the window: one at a time, coloured by its kind, gone
// after its duration. Its text is exposed to assistive technology as an alert.
class MessageStrip : public QWidget
{
    Q_OBJECT

public:
    enum class Kind { Success, Error, Warning, Notice };

    // Shows text over the window that holds context, replacing a strip already shown there.
    static MessageStrip *showMessage(QWidget *context, const QString &text, Kind kind,
                                     std::chrono::milliseconds duration);
    // The strip now shown over context's window, if any.
    static MessageStrip *current(QWidget *context);
    // Marks widget, a child of a window placed at its bottom (a page's own progress strip, say), as
    // one that strips are shown above while it is visible, so that neither hides the other.
    static void keepAbove(QWidget *widget);

    QString text() const;
    Kind kind() const { return _kind; }
    QColor color() const;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    MessageStrip(QWidget *window, const QString &text, Kind kind);
    void place();

    Kind _kind;
    QLabel *_icon = nullptr;
    QLabel *_label = nullptr;
    ClockTimer *_timer = nullptr;
};
