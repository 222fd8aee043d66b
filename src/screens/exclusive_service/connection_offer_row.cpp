/*
 * Builds one table row from a connection's values and provides the column grid that rows and the
 * column header share. The constructor fills columns 0 to 6 in order and hands each cell to
 * addCell(), which decides the widths; the header goes through the same two static functions, so
 * titles and cells line up. Presses leave the row as signals: the project cell asks for a copy of
 * the stored code, the join button for a join, and the row itself does neither.
 */
#include "screens/exclusive_service/connection_offer_row.h"

#include "screens/exclusive_service/connection_offer_cell.h"
#include "screens/exclusive_service/exclusive_service_style.h"
#include "utils/price_text.h"
#include "widgets/common/custom_button.h"
#include "widgets/common/text_label.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

#include <iterator>

namespace {

// A text of a cell: wrapped within the column's width, selectable.
QLabel *cellText(const QString &text, const TextStyle &style, QWidget *parent)
{
    QLabel *label = TextLabel::wrapped(text, style, parent);
    // The lines inside a stacked cell never pass through addCell(), so the label itself gives up
    // its claim to a width; long text then wraps at the width it is given.
    label->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    return label;
}

// A cell of stacked lines.
QWidget *linesCell(std::initializer_list<QLabel *> lines, QWidget *parent)
{
    auto *cell = new QWidget(parent);
    auto *layout = new QVBoxLayout(cell);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(Theme::exclusiveLineSpacing);
    for (QLabel *line : lines) {
        // The lines come in with a null parent; from here the cell owns them and deletes them with
        // itself.
        line->setParent(cell);
        layout->addWidget(line);
    }
    return cell;
}

} // namespace

ConnectionOfferRow::ConnectionOfferRow(const ConnectionCode &connection, const QString &createdText, QWidget *parent)
    : QWidget(parent)
    , _code(connection.code)
{
    setObjectName(QStringLiteral("connectionRow"));
    setAccessibleName(connection.projectName + tr("，对接码: ") + connection.code);

    QHBoxLayout *columns = createColumns(this);
    columns->setContentsMargins(Theme::exclusiveRowPadding, Theme::exclusiveRowVertical, Theme::exclusiveRowPadding,
                                Theme::exclusiveRowVertical);

    _codeCell = new ConnectionOfferCell(connection.projectName, connection.code, connection.projectCode, this);
    connect(_codeCell, &QAbstractButton::clicked, this, [this] { emit copyRequested(_code); });
    addCell(columns, 0, _codeCell);

    addCell(columns, 1, cellText(PriceText::yuan(connection.price), Theme::exclusivePrice, this));
    addCell(columns, 2,
            linesCell({cellText(tr("运营商: ") + connection.operators, Theme::exclusiveCell, nullptr),
                       cellText(tr("归属地: ") + connection.origins, Theme::exclusiveCell, nullptr)},
                      this));
    addCell(columns, 3,
            linesCell({cellText(tr("号段: ") + connection.segment, Theme::exclusiveCell, nullptr),
                       cellText(tr("类型: ") + connection.segmentType, Theme::exclusiveCell, nullptr),
                       cellText(tr("对接: ") + connection.typeLabel(), Theme::exclusiveSmall, nullptr)},
                      this));
    addCell(columns, 4, cellText(connection.cardStatus, Theme::exclusiveCell, this));
    addCell(columns, 5, cellText(createdText, Theme::exclusiveSmall, this));

    _joinButton = new CustomButton(connection.joined ? tr("已加入") : tr("加入对接"), ButtonType::primary, this);
    _joinButton->setButtonSize(ButtonSize::small);
    _joinButton->setAccessibleDescription(tr("对接码 ") + connection.code);
    // The state is read once, here: a joined row gets a disabled button with no connection, and
    // showing the other state takes a new row.
    if (connection.joined)
        _joinButton->setEnabled(false);
    else
        connect(_joinButton, &QAbstractButton::clicked, this, &ConnectionOfferRow::joinRequested);
    addCell(columns, 6, _joinButton);
}

QHBoxLayout *ConnectionOfferRow::createColumns(QWidget *owner)
{
    auto *columns = new QHBoxLayout(owner);
    columns->setContentsMargins(Theme::exclusiveRowPadding, 0, Theme::exclusiveRowPadding, 0);
    columns->setSpacing(Theme::exclusiveColumnSpacing);
    return columns;
}

void ConnectionOfferRow::addCell(QHBoxLayout *columns, int column, QWidget *cell)
{
    constexpr int titled = int(std::size(Theme::exclusiveShares));
    if (column < titled) {
        // Widths by share alone, whatever the texts ask for: the texts wrap instead.
        QSizePolicy policy = cell->sizePolicy();
        policy.setHorizontalPolicy(QSizePolicy::Ignored);
        cell->setSizePolicy(policy);
        // The shares add up to 12. In a row 1000 wide, the padding (32), six gaps of 12 (72) and
        // the action column (80) leave 816, or 68 a share: 204 for the project, 68 for the price,
        // 136 for each of the other four.
        columns->addWidget(cell, Theme::exclusiveShares[column], Qt::AlignVCenter);
    } else {
        cell->setFixedWidth(Theme::exclusiveActionWidth);
        columns->addWidget(cell, 0, Qt::AlignVCenter);
    }
}
