#pragma once

#include <QColor>
#include <QProgressBar>

class QPainter;
class QVariantAnimation;

// A turning arc that says "busy". It is a progress bar without a range, so assistive technology
// announces it as a busy indicator; it turns only while shown.
class BusySpinner : public QProgressBar
{
    Q_OBJECT

public:
    explicit BusySpinner(int diameter, QColor color, QWidget *parent = nullptr);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

    // Draws the spinner into rect at the given turn (0..1); for widgets that paint their own.
    static void paintSpinner(QPainter &painter, const QRectF &rect, qreal turn, const QColor &color);

protected:
    void paintEvent(QPaintEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    int _diameter;
    QColor _color;
    QVariantAnimation *_turn = nullptr;
};
