/*
 * Builds a button from three text lines and a copy icon, and paints its hover, pressed and focus
 * states behind them. The labels let the mouse through, so the whole area acts as one button, and
 * Return and Enter click it as well. The code here copies nothing itself: a click goes out as the
 * button's clicked signal.
 */
#include "screens/exclusive_service/connection_offer_cell.h"

#include "screens/exclusive_service/exclusive_service_style.h"
#include "utils/colors.h"
#include "utils/theme.h"
#include "widgets/common/focus_ring.h"
#include "widgets/common/icons.h"
#include "widgets/common/keyboard_focus.h"
#include "widgets/common/text_label.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

namespace {

// label as a line of the cell: it keeps its own colour, wraps within the cell's width and leaves
// the clicks to the cell.
QLabel *asLine(QLabel *label)
{
    // Inside a button a label would take the button's text role.
    label->setForegroundRole(QPalette::WindowText);
    // With the width hint ignored, a long text wraps at the width the layout gives it instead of
    // widening the cell.
    label->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    label->setAttribute(Qt::WA_TransparentForMouseEvents);
    return label;
}

} // namespace

ConnectionOfferCell::ConnectionOfferCell(const QString &projectName, const QString &code, const QString &projectCode,
                                       QWidget *parent)
    : QAbstractButton(parent)
    , _code(code)
{
    setObjectName(QStringLiteral("connectionOfferCell"));
    setCursor(Qt::PointingHandCursor);
    // Makes the cell repaint when the mouse enters or leaves, which the tint in paintEvent depends
    // on.
    setAttribute(Qt::WA_Hover);
    _focus = new KeyboardFocus(this);
    // paintEvent does not draw this text; the first label shows the name.
    setText(projectName);
    setAccessibleName(tr("复制对接码 ") + code);
    setAccessibleDescription(projectName);
    setToolTip(tr("点击复制对接码"));

    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(contentInset, contentInset, contentInset, contentInset);
    row->setSpacing(6);
    auto *lines = new QVBoxLayout;
    lines->setSpacing(Theme::exclusiveLineSpacing);
    lines->addWidget(asLine(TextLabel::wrapped(projectName, Theme::exclusiveName, this)));
    lines->addWidget(asLine(TextLabel::wrapped(tr("对接码: ") + code, Theme::exclusiveCode, this)));
    lines->addWidget(asLine(TextLabel::wrapped(tr("项目码: ") + projectCode, Theme::exclusiveSmall, this)));
    // The lines take all the width that the icon, fixed in size, leaves over.
    row->addLayout(lines, 1);

    auto *copy = new QLabel(this);
    const int px = Theme::exclusiveCopyIconPx;
    copy->setFixedSize(px, px);
    copy->setPixmap(Icons::icon(Icons::Kind::Copy, Theme::exclusiveCopyIcon).pixmap(QSize(px, px), devicePixelRatioF()));
    copy->setAttribute(Qt::WA_TransparentForMouseEvents);
    copy->setForegroundRole(QPalette::WindowText);
    copy->setAccessibleName(tr("复制"));
    row->addWidget(copy, 0, Qt::AlignVCenter);
}

void ConnectionOfferCell::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The inset of half a pixel keeps the smoothed edge inside the widget.
    const QRectF area = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    if (underMouse() || isDown()) {
        QPainterPath shape;
        shape.addRoundedRect(area, Theme::exclusiveCellRadius, Theme::exclusiveCellRadius);
        // Pressed goes before hover, and it also applies without the mouse, as when Space is held
        // down.
        const qreal alpha = isDown() ? Theme::tintStrong : Theme::exclusiveCellHover;
        painter.fillPath(shape, Colors::withAlpha(Theme::brand, alpha));
    }
    // Painted after the tint, so that the ring lies on top of it.
    if (_focus->isShown())
        FocusRing::paint(painter, QRectF(rect()), Theme::exclusiveCellRadius);
}

void ConnectionOfferCell::keyPressEvent(QKeyEvent *event)
{
    // These two keys click at once. The others go to the base class, where Space presses the
    // button and clicks on release.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        click();
        return;
    }
    QAbstractButton::keyPressEvent(event);
}
