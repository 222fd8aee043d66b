#include "screens/exclusive_service/connection_offer_cell.h"

#include "utils/colors.h"
#include "utils/theme.h"
#include "widgets/common/focus_ring.h"
#include "widgets/common/icons.h"
#include "widgets/common/keyboard_focus.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

namespace {

QLabel *lineLabel(const QString &text, int pixels, const QColor &colour, bool bold, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    QFont font = label->font();
    font.setPixelSize(pixels);
    if (bold)
        font.setWeight(QFont::DemiBold);
    label->setFont(font);
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, colour);
    label->setPalette(palette);
    // Inside a button a label would take the button's text role; these keep their own colours.
    label->setForegroundRole(QPalette::WindowText);
    label->setWordWrap(true);
    label->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    // The cell takes the clicks.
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
    setAttribute(Qt::WA_Hover);
    _focus = new KeyboardFocus(this);
    setText(projectName);
    setAccessibleName(tr("复制对接码 ") + code);
    setAccessibleDescription(projectName);
    setToolTip(tr("点击复制对接码"));

    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(contentInset, contentInset, contentInset, contentInset);
    row->setSpacing(6);
    auto *lines = new QVBoxLayout;
    lines->setSpacing(Theme::exclusiveLineSpacing);
    lines->addWidget(lineLabel(projectName, Theme::exclusiveNamePx, Theme::exclusiveNameText, true, this));
    lines->addWidget(lineLabel(tr("对接码: ") + code, Theme::exclusiveSmallPx, Theme::exclusiveCodeText, false, this));
    lines->addWidget(
        lineLabel(tr("项目码: ") + projectCode, Theme::exclusiveSmallPx, Theme::exclusiveGreyText, false, this));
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
    const QRectF area = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    if (underMouse() || isDown()) {
        QPainterPath shape;
        shape.addRoundedRect(area, Theme::exclusiveCellRadius, Theme::exclusiveCellRadius);
        const qreal alpha = isDown() ? Theme::tintStrong : Theme::exclusiveCellHover;
        painter.fillPath(shape, Colors::withAlpha(Theme::brand, alpha));
    }
    if (_focus->isShown())
        FocusRing::paint(painter, QRectF(rect()), Theme::exclusiveCellRadius);
}

void ConnectionOfferCell::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        click();
        return;
    }
    QAbstractButton::keyPressEvent(event);
}
