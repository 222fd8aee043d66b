#pragma once

#include <QColor>
#include <QIconEngine>
#include <QPixmap>
#include <QRectF>
#include <QString>

// Draws a single-colour SVG file in one colour: the file is rendered at the size in device
// pixels it is shown at and then filled with the colour wherever it is opaque, so icons stay
// sharp at every size and device pixel ratio. The disabled mode is drawn paler.
class SvgIconEngine : public QIconEngine
{
public:
    SvgIconEngine(const QString &fileName, const QColor &color);

    void paint(QPainter *painter, const QRect &rect, QIcon::Mode mode, QIcon::State state) override;
    QPixmap pixmap(const QSize &size, QIcon::Mode mode, QIcon::State state) override;
    QPixmap scaledPixmap(const QSize &size, QIcon::Mode mode, QIcon::State state, qreal scale) override;
    QIconEngine *clone() const override;
    QString key() const override;
    bool isNull() override;

    // The file rendered into a square of side x side device pixels in color; null when the file
    // cannot be read. Results are kept in QPixmapCache.
    static QPixmap tinted(const QString &fileName, int side, const QColor &color);
    // Paints the file into rect (kept square and centred) in color, rendered for the painter's
    // scale and device pixel ratio.
    static void paintFile(QPainter *painter, const QString &fileName, const QRectF &rect, const QColor &color);
    // The colour of the disabled mode: color at a fraction of its opacity.
    static QColor disabledColor(const QColor &color);

private:
    QColor colorFor(QIcon::Mode mode) const;
    // A pixmap of pixels device pixels for a screen of the given pixel ratio.
    QPixmap devicePixmap(const QSize &pixels, QIcon::Mode mode, qreal ratio) const;

    QString _fileName;
    QColor _color;
};
