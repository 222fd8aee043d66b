/*
 * Presents a project's name and two codes as labels inside a single button, so that a click
 * anywhere on it raises the button's own clicked signal. The labels and the icon let mouse events
 * through to the cell, and paintEvent() draws only the background and focus ring beneath them. The
 * width is left to the surrounding layout, while the height comes from the cell's own layout.
 */
#include "screens/joined_connections/connection_code_cell.h"

#include "widgets/common/elided_label.h"
#include "screens/joined_connections/joined_connections_style.h"
#include "utils/colors.h"
#include "utils/theme.h"
#include "widgets/common/focus_ring.h"
#include "widgets/common/icons.h"
#include "widgets/common/keyboard_focus.h"
#include "widgets/common/text_label.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

ConnectionCodeCell::ConnectionCodeCell(const QString &projectName, const QString &connectionCode,
                                       const QString &projectCode, QWidget *parent)
    : QAbstractButton(parent)
{
    // paintEvent() does not draw this text; the labels below show the code, and text() only
    // carries it.
    setText(connectionCode);
    setAccessibleName(tr("复制对接码 ") + connectionCode);
    setToolTip(tr("点击复制对接码"));
    setCursor(Qt::PointingHandCursor);
    // Repaints on enter and leave, which the hover fill needs.
    setAttribute(Qt::WA_Hover);
    _focus = new KeyboardFocus(this);
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);

    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(Theme::joinedCodeCellPadding, Theme::joinedCodeCellPadding,
                               Theme::joinedCodeCellPadding, Theme::joinedCodeCellPadding);
    layout->setSpacing(Theme::joinedCodeCellPadding);
    auto *lines = new QVBoxLayout;
    lines->setSpacing(Theme::joinedLineSpacing);
    // Equal stretches above and below keep the three lines centred in a taller row.
    lines->addStretch(1);
    for (QLabel *line : {TextLabel::create<ElidedLabel>(projectName, Theme::joinedName, this),
                         TextLabel::create<ElidedLabel>(tr("对接码: ") + connectionCode, Theme::joinedCode, this),
                         TextLabel::create<ElidedLabel>(tr("项目码: ") + projectCode, Theme::joinedSmall, this)}) {
        // The cell takes the clicks.
        line->setAttribute(Qt::WA_TransparentForMouseEvents);
        lines->addWidget(line);
    }
    lines->addStretch(1);
    layout->addLayout(lines, 1);

    auto *copy = new QLabel(this);
    // Rendered for the screen's pixel ratio, so the icon stays sharp on a scaled display while its
    // label keeps the logical size.
    copy->setPixmap(Icons::icon(Icons::Kind::Copy, Theme::joinedCopyIcon)
                        .pixmap(QSize(Theme::joinedCopyIconPx, Theme::joinedCopyIconPx), devicePixelRatioF()));
    copy->setFixedSize(Theme::joinedCopyIconPx, Theme::joinedCopyIconPx);
    copy->setAttribute(Qt::WA_TransparentForMouseEvents);
    layout->addWidget(copy, 0, Qt::AlignVCenter);
}

QSize ConnectionCodeCell::sizeHint() const
{
    return layout() ? layout()->sizeHint() : QAbstractButton::sizeHint();
}

QSize ConnectionCodeCell::minimumSizeHint() const
{
    // A minimum width of 0 lets a narrow column shrink the cell whatever its texts; the height
    // still has to hold the lines and margins.
    return QSize(0, layout() ? layout()->minimumSize().height() : 0);
}

void ConnectionCodeCell::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath shape;
    shape.addRoundedRect(QRectF(rect()), Theme::radiusSmall, Theme::radiusSmall);
    // At rest nothing is filled, so the background of the row, including its selection tint, shows
    // through.
    if (isDown())
        painter.fillPath(shape, Colors::withAlpha(Theme::brand, Theme::tintStrong));
    else if (underMouse())
        painter.fillPath(shape, Colors::withAlpha(Theme::brand, Theme::tintSubtle));
    if (_focus->isShown())
        FocusRing::paint(painter, QRectF(rect()), Theme::radiusSmall);
}
