#pragma once

#include <QGraphicsEffect>
#include <QTransform>

// Paints a widget as it enters: moved up by part of its height, translucent and scaled down about
// its centre, all following one progress value from 0 (the start) to 1 (in place, as painted
// without the effect). Only the painting moves: the widget's geometry, and so its layout, stays.
class CardEntryEffect : public QGraphicsEffect
{
    Q_OBJECT

public:
    explicit CardEntryEffect(QObject *parent = nullptr);

    qreal progress() const { return _progress; }
    void setProgress(qreal progress);

    // The look at the current progress.
    qreal opacity() const;
    qreal scale() const;
    // Vertical offset as a part of the height: negative is above the widget's place.
    qreal offset() const;

    QRectF boundingRectFor(const QRectF &sourceRect) const override;

protected:
    void draw(QPainter *painter) override;

private:
    QTransform transformFor(const QRectF &rect) const;

    qreal _progress = 0.0;
};
