#pragma once

#include <QString>
#include <QWidget>

#include <chrono>

class ClockTimer;
class QLabel;

// The strip that says a join is on its way: a small spinner and a text, at the bottom of the
// window where the message strips appear. It takes the place of a message strip shown there, stays
// until it is closed or its time limit has passed, and is announced to assistive technology.
class JoinProgressStrip : public QWidget
{
    Q_OBJECT

public:
    // Shows the strip over the window that holds context for at most limit.
    static JoinProgressStrip *open(QWidget *context, const QString &text, std::chrono::milliseconds limit);

    QString text() const;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    JoinProgressStrip(QWidget *window, const QString &text);
    void place();

    QLabel *_label = nullptr;
    ClockTimer *_timer = nullptr;
};
