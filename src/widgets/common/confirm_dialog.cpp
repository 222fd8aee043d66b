#include "widgets/common/confirm_dialog.h"

#include "utils/theme.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QVBoxLayout>

namespace {

QLabel *textLabel(const QString &text, int pixels, QFont::Weight weight, const QColor &color, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    QFont font = label->font();
    font.setPixelSize(pixels);
    font.setWeight(weight);
    label->setFont(font);
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, color);
    label->setPalette(palette);
    label->setWordWrap(true);
    return label;
}

} // namespace

ConfirmDialog::ConfirmDialog(QWidget *host, QString title, QString message, QString confirmText, ButtonType confirmKind,
                             ButtonTone confirmTone, Options options)
    : OverlayDialog(host, options)
{
    setPanelWidth(Theme::confirmDialogWidth);
    setObjectName(QStringLiteral("confirmDialog"));
    setAccessibleName(title);
    setAccessibleDescription(message);

    auto *column = new QVBoxLayout(panel());
    const int padding = Theme::confirmPadding;
    column->setContentsMargins(padding, padding, padding, padding);
    column->setSpacing(12);
    _title = textLabel(title, Theme::confirmTitlePx, QFont::Bold, Theme::text, panel());
    _message = textLabel(message, Theme::confirmMessagePx, QFont::Normal, Theme::textBody, panel());
    _message->setTextInteractionFlags(Qt::TextSelectableByMouse);
    column->addWidget(_title);
    column->addWidget(_message);
    column->addSpacing(12);

    auto *buttons = new QHBoxLayout;
    buttons->setSpacing(Theme::confirmButtonSpacing);
    buttons->addStretch(1);
    _cancelButton = new CustomButton(tr("取消"), ButtonType::outline, panel());
    _cancelButton->setFixedHeight(Theme::confirmButtonHeight);
    _confirmButton = new CustomButton(confirmText, confirmKind, panel());
    _confirmButton->setTone(confirmTone);
    _confirmButton->setFixedHeight(Theme::confirmButtonHeight);
    buttons->addWidget(_cancelButton);
    buttons->addWidget(_confirmButton);
    column->addLayout(buttons);

    connect(_cancelButton, &QAbstractButton::clicked, this, &OverlayDialog::reject);
    connect(_confirmButton, &QAbstractButton::clicked, this, &OverlayDialog::accept);
}

QCoro::Task<bool> ConfirmDialog::ask(QWidget *host, QString title, QString message, QString confirmText,
                                     ButtonType confirmKind, ButtonTone confirmTone, Options options)
{
    auto *dialog = new ConfirmDialog(host, std::move(title), std::move(message), std::move(confirmText), confirmKind,
                                     confirmTone, options);
    dialog->open();
    const int result = co_await dialog->result();
    co_return result == Accepted;
}
