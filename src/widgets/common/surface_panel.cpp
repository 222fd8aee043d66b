/*
 * Offers three ways to draw a surface: a widget that paints its own rounded fill, a one-pixel
 * divider coloured through its palette, and a QFrame styled by a style sheet where a border is
 * needed.
 */
#include "widgets/common/surface_panel.h"

#include "utils/colors.h"
#include "utils/theme.h"

#include <QFrame>
#include <QPainter>
#include <QPainterPath>

SurfacePanel::SurfacePanel(int radius, QWidget *parent)
    : QWidget(parent)
    , _radius(radius)
    , _fill(Theme::surface)
{
}

SurfacePanel::SurfacePanel(const PanelStyle &style, QWidget *parent)
    : QWidget(parent)
    , _radius(style.radius)
    , _fill(style.fill)
{
    // paintEvent draws only the fill, so a border given here would never show.
    Q_ASSERT(!style.border.isValid());
}

void SurfacePanel::setFill(const QColor &fill)
{
    _fill = fill;
    update();
}

QWidget *SurfacePanel::divider(const QColor &colour, QWidget *parent)
{
    auto *line = new QWidget(parent);
    line->setFixedHeight(1);
    // A plain QWidget paints its palette's Window colour only with this switched on.
    line->setAutoFillBackground(true);
    QPalette palette = line->palette();
    palette.setColor(QPalette::Window, colour);
    line->setPalette(palette);
    return line;
}

QFrame *SurfacePanel::framed(const QString &objectName, const PanelStyle &style, QWidget *parent)
{
    auto *frame = new QFrame(parent);
    frame->setObjectName(objectName);
    // The #name selector keeps the border off child frames, QLabel included, as long as none of
    // them shares the name.
    frame->setStyleSheet(QStringLiteral("QFrame#%1 { background: %2; border: 1px solid %3; border-radius: %4px; }")
                             .arg(objectName, Colors::css(style.fill), Colors::css(style.border))
                             .arg(style.radius));
    return frame;
}

void SurfacePanel::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath shape;
    shape.addRoundedRect(QRectF(rect()), _radius, _radius);
    painter.fillPath(shape, _fill);
}
