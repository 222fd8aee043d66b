#include "screens/joined_connections/operation_confirm_dialog.h"

#include "utils/theme.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace {

QLabel *dialogLabel(const QString &text, int pixels, QFont::Weight weight, const QColor &colour, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    // Codes and project names come from the server: never read as rich text.
    label->setTextFormat(Qt::PlainText);
    QFont font = label->font();
    font.setPixelSize(pixels);
    font.setWeight(weight);
    label->setFont(font);
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, colour);
    label->setPalette(palette);
    label->setWordWrap(true);
    return label;
}

} // namespace

OperationConfirmDialog::OperationConfirmDialog(QWidget *host, const QString &title, const QString &message,
                                               const QString &detail, const QString &confirmText,
                                               ButtonTone confirmTone)
    : OverlayDialog(host, Options{})
{
    setPanelWidth(Theme::confirmDialogWidth);
    setObjectName(QStringLiteral("operationConfirmDialog"));
    setAccessibleName(title);
    setAccessibleDescription(detail.isEmpty() ? message : message + QLatin1Char('\n') + detail);

    auto *column = new QVBoxLayout(panel());
    const int padding = Theme::confirmPadding;
    column->setContentsMargins(padding, padding, padding, padding);
    column->setSpacing(Theme::joinedDialogSpacing);
    column->addWidget(dialogLabel(title, Theme::confirmTitlePx, QFont::Bold, Theme::text, panel()));
    auto *question = dialogLabel(message, Theme::confirmMessagePx, QFont::Normal, Theme::textBody, panel());
    question->setTextInteractionFlags(Qt::TextSelectableByMouse);
    column->addWidget(question);
    if (!detail.isEmpty())
        column->addWidget(dialogLabel(detail, Theme::joinedDialogDetailPx, QFont::Normal, Theme::joinedGreyText, panel()));
    column->addSpacing(Theme::joinedDialogSpacing);

    auto *buttons = new QHBoxLayout;
    buttons->setSpacing(Theme::confirmButtonSpacing);
    buttons->addStretch(1);
    _cancelButton = new CustomButton(tr("取消"), ButtonType::outline, panel());
    _cancelButton->setButtonSize(ButtonSize::medium);
    _confirmButton = new CustomButton(confirmText, ButtonType::primary, panel());
    _confirmButton->setTone(confirmTone);
    _confirmButton->setButtonSize(ButtonSize::medium);
    buttons->addWidget(_cancelButton);
    buttons->addWidget(_confirmButton);
    column->addLayout(buttons);

    connect(_cancelButton, &QAbstractButton::clicked, this, &OverlayDialog::reject);
    connect(_confirmButton, &QAbstractButton::clicked, this, &OverlayDialog::accept);
}

QCoro::Task<bool> OperationConfirmDialog::ask(QWidget *host, QString title, QString message, QString detail,
                                              QString confirmText, ButtonTone confirmTone)
{
    auto *dialog = new OperationConfirmDialog(host, title, message, detail, confirmText, confirmTone);
    dialog->open();
    const int result = co_await dialog->result();
    co_return result == Accepted;
}
