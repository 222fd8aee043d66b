#pragma once

#include <QString>
#include <QWidget>

#include <functional>

class QVariantAnimation;
class QSequentialAnimationGroup;

// The confirmation shown after a successful sign-in: a black layer at 80 % over its whole area
// and, in its middle, a white card with a growing green check, the title, the subtitle and a
// spinner. Once shown, the card fades in (400 ms) while it scales up (600 ms, elastic); then the
// check grows (800 ms), and 800 ms later onComplete is called, once. Give it the whole screen.
class SuccessAnimationWidget : public QWidget
{
    Q_OBJECT

public:
    SuccessAnimationWidget(QString title, QString subtitle, std::function<void()> onComplete,
                           QWidget *parent = nullptr);

    QString title() const { return _title; }
    QString subtitle() const { return _subtitle; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    QVariantAnimation *makeAnimation(std::chrono::milliseconds duration, const QEasingCurve &curve);
    void paintCard(QPainter &painter, const QRectF &card);

    QString _title;
    QString _subtitle;
    std::function<void()> _onComplete;
    QVariantAnimation *_scale = nullptr;
    QVariantAnimation *_check = nullptr;
    QVariantAnimation *_fade = nullptr;
    QVariantAnimation *_spinner = nullptr;
    QSequentialAnimationGroup *_sequence = nullptr;
    bool _started = false;
};
