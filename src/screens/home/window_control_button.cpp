#include "screens/home/window_control_button.h"

#include "utils/theme.h"

#include <QPainter>
#include <QPainterPath>

WindowControlButton::WindowControlButton(Kind kind, QWidget *parent)
    : QAbstractButton(parent)
    , _kind(kind)
{
    setFixedSize(Theme::homeControlSize, Theme::homeControlSize);
    setFocusPolicy(Qt::StrongFocus);
    setCursor(Qt::PointingHandCursor);
    setKind(kind);
}

void WindowControlButton::setKind(Kind kind)
{
    _kind = kind;
    switch (kind) {
    case Kind::Minimize:
        setAccessibleName(tr("最小化"));
        break;
    case Kind::EnterFullScreen:
        setAccessibleName(tr("最大化"));
        break;
    case Kind::ExitFullScreen:
        setAccessibleName(tr("还原"));
        break;
    case Kind::Close:
        setAccessibleName(tr("关闭"));
        break;
    }
    setToolTip(accessibleName());
    update();
}

QSize WindowControlButton::sizeHint() const
{
    return {Theme::homeControlSize, Theme::homeControlSize};
}

void WindowControlButton::enterEvent(QEnterEvent *event)
{
    _hovered = true;
    update();
    QAbstractButton::enterEvent(event);
}

void WindowControlButton::leaveEvent(QEvent *event)
{
    _hovered = false;
    update();
    QAbstractButton::leaveEvent(event);
}

void WindowControlButton::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    if (_hovered || isDown() || hasFocus()) {
        QPainterPath background;
        background.addRoundedRect(QRectF(rect()).adjusted(2, 2, -2, -2), 8, 8);
        painter.fillPath(background, _kind == Kind::Close ? Theme::homeCloseHover : Theme::homeControlHover);
    }
    const qreal s = Theme::homeControlIconPx;
    const QRectF icon(QRectF(rect()).center() - QPointF(s / 2, s / 2), QSizeF(s, s));
    const QColor colour = _kind == Kind::Close ? Theme::error : Theme::homeControlIcon;
    painter.setPen(QPen(colour, 1.8, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter.setBrush(Qt::NoBrush);

    const qreal inset = s * 0.2;
    const QRectF box = icon.adjusted(inset, inset, -inset, -inset);
    const qreal arm = box.width() * 0.35;
    QPainterPath path;
    switch (_kind) {
    case Kind::Minimize:
        path.moveTo(box.left(), box.center().y());
        path.lineTo(box.right(), box.center().y());
        break;
    case Kind::EnterFullScreen:
        // Four corners opening outwards.
        path.moveTo(box.left(), box.top() + arm);
        path.lineTo(box.topLeft());
        path.lineTo(box.left() + arm, box.top());
        path.moveTo(box.right() - arm, box.top());
        path.lineTo(box.topRight());
        path.lineTo(box.right(), box.top() + arm);
        path.moveTo(box.right(), box.bottom() - arm);
        path.lineTo(box.bottomRight());
        path.lineTo(box.right() - arm, box.bottom());
        path.moveTo(box.left() + arm, box.bottom());
        path.lineTo(box.bottomLeft());
        path.lineTo(box.left(), box.bottom() - arm);
        break;
    case Kind::ExitFullScreen:
        // Four corners turned inwards.
        path.moveTo(box.left(), box.top() + arm);
        path.lineTo(box.left() + arm, box.top() + arm);
        path.lineTo(box.left() + arm, box.top());
        path.moveTo(box.right() - arm, box.top());
        path.lineTo(box.right() - arm, box.top() + arm);
        path.lineTo(box.right(), box.top() + arm);
        path.moveTo(box.right(), box.bottom() - arm);
        path.lineTo(box.right() - arm, box.bottom() - arm);
        path.lineTo(box.right() - arm, box.bottom());
        path.moveTo(box.left() + arm, box.bottom());
        path.lineTo(box.left() + arm, box.bottom() - arm);
        path.lineTo(box.left(), box.bottom() - arm);
        break;
    case Kind::Close:
        path.moveTo(box.topLeft());
        path.lineTo(box.bottomRight());
        path.moveTo(box.topRight());
        path.lineTo(box.bottomLeft());
        break;
    }
    painter.drawPath(path);
}
