/*
 * Draws a tinted SVG by two paths that meet in tinted(), which renders the file to a square pixmap
 * and caches it. Painting goes through paintFile, which works out the device pixels from the
 * painter's transformation; requests for a pixmap go through devicePixmap, which is given the
 * pixels and adds padding and the pixel ratio. Both pick the colour by mode with colorFor.
 */
#include "widgets/common/svg_icon_engine.h"

#include <QPainter>
#include <QPixmapCache>
#include <QSvgRenderer>
#include <QtMath>

#include <cmath>

namespace {

// How much of its opacity a disabled icon keeps.
constexpr qreal kDisabledOpacity = 0.4;

// The largest factor by which the painter's transformation enlarges what it paints.
qreal transformScale(const QTransform &transform)
{
    // Measures how long each unit axis becomes, so rotation does not count as shrinking: at 45
    // degrees m11 alone is about 0.71, but the length is still 1.
    return qMax(std::hypot(transform.m11(), transform.m12()), std::hypot(transform.m21(), transform.m22()));
}

} // namespace

SvgIconEngine::SvgIconEngine(const QString &fileName, const QColor &color)
    : _fileName(fileName)
    , _color(color)
{}

QColor SvgIconEngine::disabledColor(const QColor &color)
{
    QColor paler = color;
    paler.setAlphaF(color.alphaF() * kDisabledOpacity);
    return paler;
}

QColor SvgIconEngine::colorFor(QIcon::Mode mode) const
{
    return mode == QIcon::Disabled ? disabledColor(_color) : _color;
}

QPixmap SvgIconEngine::tinted(const QString &fileName, int side, const QColor &color)
{
    if (side <= 0)
        return {};
    // The key must name everything that affects the picture. The colour goes in with its alpha, so
    // the normal and the disabled icon get separate entries.
    const QString cacheKey = QStringLiteral("svgicon|%1|%2|%3").arg(fileName).arg(side).arg(color.rgba(), 8, 16);
    QPixmap cached;
    if (QPixmapCache::find(cacheKey, &cached))
        return cached;

    QSvgRenderer renderer(fileName);
    // A failure is not cached, so the next call tries the file again.
    if (!renderer.isValid())
        return {};
    QImage image(side, side, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    {
        // The inner block ends the painter before the image is converted.
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        renderer.render(&painter, QRectF(0, 0, side, side));
        // Keep the rendered coverage, replace its colour.
        painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
        painter.fillRect(image.rect(), color);
    }
    const QPixmap pixmap = QPixmap::fromImage(image);
    QPixmapCache::insert(cacheKey, pixmap);
    return pixmap;
}

void SvgIconEngine::paintFile(QPainter *painter, const QString &fileName, const QRectF &rect, const QColor &color)
{
    const qreal side = qMin(rect.width(), rect.height());
    if (side <= 0 || !painter->isActive())
        return;
    const QRectF target(rect.center().x() - side / 2, rect.center().y() - side / 2, side, side);
    // The combined transformation includes the device pixel ratio.
    const qreal scale = transformScale(painter->combinedTransform());
    // The 0.01 absorbs rounding noise: 25.000001 stays 25 pixels instead of becoming 26, while
    // 24.5 still rounds up to 25.
    const QPixmap pixmap = tinted(fileName, qMax(1, qCeil(side * scale - 0.01)), color);
    if (pixmap.isNull())
        return;
    painter->save();
    painter->setRenderHint(QPainter::SmoothPixmapTransform);
    painter->drawPixmap(target, pixmap, QRectF(pixmap.rect()));
    painter->restore();
}

void SvgIconEngine::paint(QPainter *painter, const QRect &rect, QIcon::Mode mode, QIcon::State)
{
    paintFile(painter, _fileName, QRectF(rect), colorFor(mode));
}

QPixmap SvgIconEngine::pixmap(const QSize &size, QIcon::Mode mode, QIcon::State)
{
    return devicePixmap(size, mode, 1.0);
}

QPixmap SvgIconEngine::scaledPixmap(const QSize &size, QIcon::Mode mode, QIcon::State, qreal scale)
{
#if QT_VERSION < QT_VERSION_CHECK(6, 8, 0)
    // Before Qt 6.8 QIcon passes the size already multiplied by the scale.
    return devicePixmap(size, mode, scale);
#else
    // Here the size is in logical pixels: 16 x 16 at scale 2 asks for 32 x 32.
    return devicePixmap(size * scale, mode, scale);
#endif
}

QPixmap SvgIconEngine::devicePixmap(const QSize &pixels, QIcon::Mode mode, qreal ratio) const
{
    if (pixels.isEmpty())
        return {};
    const int side = qMin(pixels.width(), pixels.height());
    const QPixmap square = tinted(_fileName, side, colorFor(mode));
    if (square.isNull())
        return {};
    QPixmap result = square;
    if (pixels != square.size()) {
        // A square icon centred in the wider or taller pixmap asked for.
        result = QPixmap(pixels);
        result.fill(Qt::transparent);
        QPainter painter(&result);
        // For 32 x 16 pixels the side is 16, and the square is drawn at x = 8, y = 0.
        painter.drawPixmap((pixels.width() - side) / 2, (pixels.height() - side) / 2, square);
    }
    // The pixmap detaches when its ratio changes, so the cached copy keeps its own.
    result.setDevicePixelRatio(ratio);
    return result;
}

QIconEngine *SvgIconEngine::clone() const
{
    return new SvgIconEngine(_fileName, _color);
}

QString SvgIconEngine::key() const
{
    return QStringLiteral("VelmoraSvgIcon");
}

bool SvgIconEngine::isNull()
{
    return _fileName.isEmpty();
}
