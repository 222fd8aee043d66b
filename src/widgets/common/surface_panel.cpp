#include "widgets/common/surface_panel.h"

#include "utils/theme.h"

#include <QPainter>
#include <QPainterPath>

SurfacePanel::SurfacePanel(int radius, QWidget *parent)
    : QWidget(parent)
    , _radius(radius)
    , _fill(Theme::surface)
{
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
    line->setAutoFillBackground(true);
    QPalette palette = line->palette();
    palette.setColor(QPalette::Window, colour);
    line->setPalette(palette);
    return line;
}

void SurfacePanel::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath shape;
    shape.addRoundedRect(QRectF(rect()), _radius, _radius);
    painter.fillPath(shape, _fill);
}
