#include "screens/exclusive_service/join_connection_dialog.h"

#include "utils/price_text.h"
#include "utils/theme.h"
#include "widgets/common/custom_button.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace {

QLabel *textLabel(const QString &text, int pixels, QFont::Weight weight, const QColor &colour, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    QFont font = label->font();
    font.setPixelSize(pixels);
    font.setWeight(weight);
    label->setFont(font);
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, colour);
    label->setPalette(palette);
    label->setWordWrap(true);
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    return label;
}

} // namespace

JoinConnectionDialog::JoinConnectionDialog(QWidget *host, const ConnectionCode &connection)
    : OverlayDialog(host, Options{.closeOnEscape = true, .closeOnOutsideClick = true})
{
    setPanelWidth(Theme::exclusiveJoinDialogWidth);
    setObjectName(QStringLiteral("joinConnectionDialog"));
    const QString title = tr("加入对接");
    const QString question = tr("确定要加入对接码 \"") + connection.code + tr("\" 吗？");
    const QString project = tr("项目：") + connection.projectName;
    const QString price = tr("价格：") + PriceText::yuan(connection.price);
    setAccessibleName(title);
    setAccessibleDescription(question + QLatin1Char('\n') + project + QLatin1Char('\n') + price);

    auto *column = new QVBoxLayout(panel());
    const int padding = Theme::exclusiveJoinPadding;
    column->setContentsMargins(padding, padding, padding, padding);
    column->setSpacing(Theme::exclusiveJoinLineSpacing);
    column->addWidget(textLabel(title, Theme::exclusiveJoinTitlePx, QFont::Bold, Theme::text, panel()));
    column->addSpacing(4);
    column->addWidget(textLabel(question, Theme::exclusiveJoinTextPx, QFont::Normal, Theme::textBody, panel()));
    column->addWidget(
        textLabel(project, Theme::exclusiveJoinTextPx, QFont::Normal, Theme::exclusiveGreyText, panel()));
    column->addWidget(
        textLabel(price, Theme::exclusiveJoinTextPx, QFont::DemiBold, Theme::exclusivePriceText, panel()));
    column->addSpacing(16);

    auto *buttons = new QHBoxLayout;
    buttons->setSpacing(Theme::exclusiveJoinButtonSpacing);
    buttons->addStretch(1);
    _cancelButton = new CustomButton(tr("取消"), ButtonType::outline, panel());
    _cancelButton->setButtonSize(ButtonSize::medium);
    _confirmButton = new CustomButton(tr("确定加入"), ButtonType::primary, panel());
    _confirmButton->setButtonSize(ButtonSize::medium);
    buttons->addWidget(_cancelButton);
    buttons->addWidget(_confirmButton);
    column->addLayout(buttons);

    connect(_cancelButton, &QAbstractButton::clicked, this, &OverlayDialog::reject);
    connect(_confirmButton, &QAbstractButton::clicked, this, &OverlayDialog::accept);
}

QWidget *JoinConnectionDialog::initialFocusWidget() const
{
    // A stray Enter never joins.
    return _cancelButton;
}

QCoro::Task<bool> JoinConnectionDialog::ask(QWidget *host, ConnectionCode connection)
{
    auto *dialog = new JoinConnectionDialog(host, connection);
    dialog->open();
    const int result = co_await dialog->result();
    co_return result == Accepted;
}
