/*
 * Draws one recharge record as a row, with a badge and a chip that both take their look from the
 * record's status. The row's constructor derives the status once and passes it to both, so icon,
 * tint and text agree. Everything shown is worked out at construction and there are no setters, so
 * a changed record needs a new row. Badge and chip paint their own backgrounds, while the
 * remaining texts are plain child labels.
 */
#include "screens/recharge/recharge_record_row.h"

#include "screens/recharge/recharge_style.h"
#include "utils/colors.h"
#include "utils/price_text.h"
#include "utils/theme.h"
#include "widgets/common/text_label.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

namespace {

// The round badge with the status icon on a light tint of the status colour.
class StatusBadge : public QWidget
{
public:
    StatusBadge(const RechargeStatus &status, QWidget *parent)
        : QWidget(parent)
        , _status(status)
    {
        setObjectName(QStringLiteral("rechargeStatusBadge"));
        setFixedSize(Theme::rechargeBadgeSize, Theme::rechargeBadgeSize);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(Colors::over(Colors::withAlpha(_status.colour, Theme::rechargeBadgeTint), Theme::surface));
        painter.drawEllipse(QRectF(rect()));
        const int iconPx = Theme::rechargeBadgeIconPx;
        // The pixmap is requested for the screen's pixel ratio so that it stays sharp on scaled
        // displays, while the position below is in logical pixels. Half the leftover space goes on
        // each side: a 40 px badge with a 20 px icon would place it at (10, 10).
        const QPixmap icon = _status.iconPixmap(iconPx, devicePixelRatioF());
        painter.drawPixmap(QPoint((width() - iconPx) / 2, (height() - iconPx) / 2), icon);
    }

private:
    // Held by value, because the status passed in is a local of the row's constructor and is gone
    // by the time the badge paints.
    RechargeStatus _status;
};

} // namespace

RechargeStatusChip::RechargeStatusChip(const RechargeStatus &status, QWidget *parent)
    : QLabel(status.text, parent)
    , _tint(Colors::over(Colors::withAlpha(status.colour, Theme::rechargeChipTint), Theme::surface))
{
    setObjectName(QStringLiteral("rechargeStatusChip"));
    // Plain text keeps QLabel from guessing the format, so characters such as < in a status text
    // are shown as they are.
    setTextFormat(Qt::PlainText);
    QFont chipFont = font();
    chipFont.setPixelSize(Theme::rechargeChipPx);
    chipFont.setWeight(QFont::Medium);
    setFont(chipFont);
    QPalette colours = palette();
    // QLabel draws its text in the WindowText role, and textColour() reads the same role back, so
    // the two must stay on one role.
    colours.setColor(QPalette::WindowText, status.textColour);
    setPalette(colours);
    // The margins are part of the label's size hint. Together with the fixed size policy they make
    // the chip exactly as large as its text plus padding, and the painted shape fills that whole
    // area.
    setContentsMargins(Theme::rechargeChipPaddingH, Theme::rechargeChipPaddingV, Theme::rechargeChipPaddingH,
                       Theme::rechargeChipPaddingV);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

QColor RechargeStatusChip::textColour() const
{
    return palette().color(QPalette::WindowText);
}

void RechargeStatusChip::paintEvent(QPaintEvent *event)
{
    {
        // The inner block ends this painter before QLabel opens its own on the same widget, since
        // Qt allows one active painter per widget at a time. The fill also has to come first, or
        // it would cover the text.
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QPainterPath shape;
        shape.addRoundedRect(QRectF(rect()), Theme::rechargeChipRadius, Theme::rechargeChipRadius);
        painter.fillPath(shape, _tint);
    }
    QLabel::paintEvent(event);
}

// The record is copied into the row, so the caller's object need not outlive the constructor. The
// texts built at the top serve both the labels and the accessible name, which keeps what is read
// out equal to what is shown.
RechargeRecordRow::RechargeRecordRow(const RechargeRecordItem &record, QWidget *parent)
    : QWidget(parent)
    , _record(record)
{
    setObjectName(QStringLiteral("rechargeRecordRow"));
    const RechargeStatus status = RechargeStatus::of(record.status);
    const QString amount = PriceText::yuan(record.amount);
    const QString order = QStringLiteral("订单号: ") + record.orderId;
    const QString time = record.formattedDeductionTime();

    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(Theme::rechargeRowPadding, Theme::rechargeRowVertical, Theme::rechargeRowPadding,
                            Theme::rechargeRowVertical);
    row->setSpacing(Theme::rechargeRowSpacing);
    row->addWidget(new StatusBadge(status, this), 0, Qt::AlignVCenter);

    auto *middle = new QVBoxLayout;
    middle->setSpacing(Theme::rechargeRowLineSpacing);
    auto *firstLine = new QHBoxLayout;
    firstLine->setSpacing(Theme::rechargeRowLineSpacing * 2);
    firstLine->addWidget(TextLabel::create(amount, Theme::rechargeAmountText, this));
    _chip = new RechargeStatusChip(status, this);
    firstLine->addWidget(_chip, 0, Qt::AlignVCenter);
    // Takes up the rest of the line so that the chip stays right beside the amount.
    firstLine->addStretch(1);
    middle->addLayout(firstLine);
    QLabel *source = TextLabel::create(record.source, Theme::rechargeSourceText, this);
    source->setTextInteractionFlags(Qt::TextSelectableByMouse);
    TextLabel::fitWithin(source);
    middle->addWidget(source);
    QLabel *orderLine = TextLabel::create(order, Theme::rechargeOrderText, this);
    // The order number is what the user quotes to support: it can be selected and copied.
    orderLine->setTextInteractionFlags(Qt::TextSelectableByMouse);
    TextLabel::fitWithin(orderLine);
    middle->addWidget(orderLine);
    // Stretch factor 1 gives the middle column the spare width, which pushes the time to the right
    // edge and leaves the badge at its own size.
    row->addLayout(middle, 1);

    QLabel *timeLabel = TextLabel::create(time, Theme::rechargeTimeText, this);
    timeLabel->setObjectName(QStringLiteral("rechargeRecordTime"));
    row->addWidget(timeLabel, 0, Qt::AlignVCenter | Qt::AlignRight);

    // The parts are joined in reading order, and the order text already carries its label. An
    // empty part still keeps its place, so a record without a source gives two separators in a
    // row.
    setAccessibleName(QStringList{amount, status.text, record.source, order, time}.join(QStringLiteral("，")));
}
