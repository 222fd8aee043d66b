/*
 * Draws one of four window controls from its kind and from the hover, press and focus state.
 * setKind() turns a kind into the spoken name and the tooltip, and the constructor goes through it
 * too, so the texts match the icon from the start. The enter and leave handlers just record the
 * hover and request a repaint; paintEvent() picks colours and glyph each time.
 */
#include "screens/home/window_control_button.h"

#include "screens/home/home_style.h"
#include "utils/theme.h"
#include "widgets/common/icons.h"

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
    // Must follow the switch, as it reuses the name set there.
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
    // Keyboard focus gets the same background as hovering, so the focused control can be seen
    // without a pointer.
    if (_hovered || isDown() || hasFocus()) {
        QPainterPath background;
        background.addRoundedRect(QRectF(rect()).adjusted(2, 2, -2, -2), Theme::homeControlRadius,
                                  Theme::homeControlRadius);
        painter.fillPath(background, _kind == Kind::Close ? Theme::homeCloseHover : Theme::homeControlHover);
    }
    const qreal s = Theme::homeControlIconPx;
    // Centres the icon: in a 40 px button an 18 px icon starts at 20 - 9 = 11.
    const QRectF icon(QRectF(rect()).center() - QPointF(s / 2, s / 2), QSizeF(s, s));
    const QColor colour = _kind == Kind::Close ? Theme::error : Theme::homeControlIcon;
    Icons::Kind glyph = Icons::Kind::Close;
    switch (_kind) {
    case Kind::Minimize:
        glyph = Icons::Kind::Minimize;
        break;
    case Kind::EnterFullScreen:
        glyph = Icons::Kind::Maximize;
        break;
    case Kind::ExitFullScreen:
        glyph = Icons::Kind::Restore;
        break;
    case Kind::Close:
        glyph = Icons::Kind::Close;
        break;
    }
    Icons::paint(&painter, glyph, icon, colour);
}
