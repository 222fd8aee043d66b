/*
 * Builds one row of the joined connections table from an item: check box, six data cells and
 * action buttons, spread over columns whose widths do not depend on the texts, so that rows line
 * up. Clicks leave the row as signals: the copy request carries no data and an operation only its
 * action code, and the list view adds the connection code or item. The contents are fixed at
 * construction; afterwards only setSelected() changes the row, and paintEvent() draws the
 * resulting tint.
 */
#include "screens/joined_connections/joined_connection_row.h"

#include "screens/joined_connections/connection_action_button.h"
#include "screens/joined_connections/connection_code_cell.h"
#include "widgets/common/elided_label.h"
#include "screens/joined_connections/joined_connections_style.h"
#include "screens/joined_connections/selection_check_box.h"
#include "utils/colors.h"
#include "utils/price_text.h"
#include "utils/theme.h"
#include "widgets/common/text_label.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

namespace {

// A cell of lines stacked in the middle of the row's height.
QWidget *linesCell(std::initializer_list<QWidget *> lines, QWidget *parent)
{
    auto *cell = new QWidget(parent);
    auto *layout = new QVBoxLayout(cell);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(Theme::joinedLineSpacing);
    layout->addStretch(1);
    for (QWidget *line : lines) {
        // The lines may arrive without a parent; from here on the cell owns them.
        line->setParent(cell);
        layout->addWidget(line);
    }
    layout->addStretch(1);
    return cell;
}

// Gives status 1 the running colours and any other value the paused ones. The badge sits in a cell
// of its own with a stretch after it, so the column can grow while the coloured box stays as wide
// as its label.
QWidget *statusBadge(std::int64_t status, const QString &label, QWidget *parent)
{
    const bool running = status == 1;
    auto *badge = new QLabel(label);
    badge->setObjectName(QStringLiteral("statusBadge"));
    badge->setAlignment(Qt::AlignCenter);
    // The first arg() fills %1 and %2 together; each later one fills the lowest marker left, so
    // the order must stay radius, vertical padding, horizontal padding, font size.
    badge->setStyleSheet(QStringLiteral("QLabel { color: %1; background: %2; border-radius: %3px; padding: %4px %5px;"
                                        " font-size: %6px; font-weight: 600; }")
                             .arg(Colors::css(running ? Theme::joinedRunningText : Theme::joinedPausedText),
                                  Colors::css(running ? Theme::joinedRunningFill : Theme::joinedPausedFill))
                             .arg(Theme::joinedBadgeRadius)
                             .arg(Theme::joinedBadgePaddingV)
                             .arg(Theme::joinedBadgePaddingH)
                             .arg(Theme::joinedSmall.px));
    badge->setAccessibleName(QObject::tr("状态: ") + label);
    auto *cell = new QWidget(parent);
    auto *layout = new QHBoxLayout(cell);
    layout->setContentsMargins(0, 0, 0, 0);
    badge->setParent(cell);
    layout->addWidget(badge, 0, Qt::AlignLeft | Qt::AlignVCenter);
    layout->addStretch(1);
    return cell;
}

} // namespace

JoinedConnectionRow::JoinedConnectionRow(JoinedConnectionItem item,
                                         const std::function<QString(const QString &)> &formatDateTime,
                                         QWidget *parent)
    : QWidget(parent)
    , _item(std::move(item))
{
    setObjectName(QStringLiteral("joinedConnectionRow"));
    setAccessibleName(_item.projectName + tr("，对接码 ") + _item.connectionCode);
    setFixedHeight(Theme::joinedRowHeight);

    _select = new SelectionCheckBox(tr("选择对接码 ") + _item.connectionCode, this);
    // toggled, not clicked: assistive technology's Toggle action selects as a click does.
    connect(_select, &QCheckBox::toggled, this, [this](bool checked) { emit selectionToggled(checked); });

    auto *code = new ConnectionCodeCell(_item.projectName, _item.connectionCode, _item.projectCode, this);
    // Signal to signal: the click goes straight on, and the list view supplies the code.
    connect(code, &QAbstractButton::clicked, this, &JoinedConnectionRow::copyRequested);

    auto *price = TextLabel::create<ElidedLabel>(PriceText::yuan(_item.price), Theme::joinedPrice, this);
    auto *supply =
        linesCell({TextLabel::create<ElidedLabel>(tr("运营商: ") + _item.operators, Theme::joinedBody, nullptr),
                   TextLabel::create<ElidedLabel>(tr("归属地: ") + _item.origins, Theme::joinedBody, nullptr)},
                  this);
    auto *segment =
        linesCell({TextLabel::create<ElidedLabel>(tr("号段: ") + _item.segment, Theme::joinedBody, nullptr),
                   TextLabel::create<ElidedLabel>(tr("类型: ") + _item.segmentType, Theme::joinedBody, nullptr),
                   TextLabel::create<ElidedLabel>(tr("联系: ") + _item.contract, Theme::joinedSmall, nullptr)},
                  this);
    auto *status = statusBadge(_item.status, _item.statusLabel(), this);
    // The formatter is used only during construction, so holding it by reference is enough.
    auto *joinedAt = TextLabel::create<ElidedLabel>(formatDateTime(_item.createdAt), Theme::joinedGrey, this);

    auto *actions = new QWidget(this);
    auto *actionLayout = new QHBoxLayout(actions);
    actionLayout->setContentsMargins(0, 0, 0, 0);
    actionLayout->setSpacing(Theme::joinedActionSpacing);
    actionLayout->addStretch(1);
    const auto addAction = [&](const QString &text, Icons::Kind icon, const QColor &colour, const QString &action) {
        auto *button = new ConnectionActionButton(text, icon, colour, actions);
        button->setFixedSize(Theme::joinedActionWidth, Theme::joinedActionHeight);
        button->setAccessibleName(text + tr("对接码 ") + _item.connectionCode);
        // The action is captured by value because the handler runs long after the constructor's
        // locals are gone.
        connect(button, &QAbstractButton::clicked, this, [this, action] { emit operationRequested(action); });
        actionLayout->addWidget(button);
    };
    // Only status 2 offers to start; any other value offers to pause. Leaving is offered in both
    // cases.
    if (_item.status == 2)
        addAction(tr("开启"), Icons::Kind::Play, Theme::joinedStartColour, QStringLiteral("start"));
    else
        addAction(tr("暂停"), Icons::Kind::Pause, Theme::joinedPauseColour, QStringLiteral("pause"));
    addAction(tr("退出"), Icons::Kind::Exit, Theme::joinedExitColour, QStringLiteral("exit"));

    auto *layout = new QHBoxLayout(this);
    // The order of the cells must match the shares in arrangeColumns().
    arrangeColumns(layout, _select, {code, price, supply, segment, status, joinedAt}, actions);
}

void JoinedConnectionRow::arrangeColumns(QHBoxLayout *layout, QWidget *select, const std::array<QWidget *, 6> &cells,
                                         QWidget *actions)
{
    // The shares add up to 11. If 1100 px remain beside the check box, actions, margins and
    // spacing, the cells get 300, 100, 200, 200, 100 and 200.
    static constexpr std::array<int, 6> shares{3, 1, 2, 2, 1, 2};
    layout->setContentsMargins(Theme::joinedRowPadding, 0, Theme::joinedRowPadding, 0);
    layout->setSpacing(Theme::joinedColumnSpacing);
    select->setFixedWidth(Theme::joinedCheckColumn);
    layout->addWidget(select, 0, Qt::AlignVCenter);
    for (std::size_t column = 0; column < cells.size(); ++column) {
        // Widths follow the shares alone, never the texts.
        QSizePolicy policy = cells[column]->sizePolicy();
        // With Ignored the layout disregards the cell's size hints, so a long text is elided or
        // clipped and does not push its column out of line with other rows.
        policy.setHorizontalPolicy(QSizePolicy::Ignored);
        policy.setHorizontalStretch(shares[column]);
        cells[column]->setSizePolicy(policy);
        layout->addWidget(cells[column], shares[column]);
    }
    // A fixed width keeps the last column aligned whatever the row's buttons are.
    actions->setFixedWidth(Theme::joinedActionColumn);
    layout->addWidget(actions);
}

void JoinedConnectionRow::setSelected(bool selected)
{
    {
        // Showing the selection is not a choice of the user's.
        const QSignalBlocker blocker(_select);
        _select->setChecked(selected);
    }
    // Comes after the check box is set, because a user's click changes the box but not _selected.
    // If the owner answers a tick with setSelected(false), _selected is false already, yet the box
    // still has to be unticked.
    if (_selected == selected)
        return;
    _selected = selected;
    setAccessibleDescription(selected ? tr("已选择") : QString());
    // The tint is drawn by the row itself, so changing the check box alone would not refresh it.
    update();
}

void JoinedConnectionRow::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    if (_selected)
        painter.fillRect(rect(), Colors::withAlpha(Theme::brand, Theme::joinedSelectedTint));
    // Drawn after the tint so that the line stays visible on a selected row; at a height of 100 it
    // fills the pixel row at y = 99.
    painter.fillRect(QRect(0, height() - 1, width(), 1), Theme::joinedDivider);
}
