#include "widgets/common/confirm_dialog.h"

#include "widgets/common/common_style.h"
#include "widgets/common/text_label.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

ConfirmDialog::ConfirmDialog(QWidget *host, Content content, Layout layout, Options options)
    : OverlayDialog(host, options)
{
    const DialogStyle &style = layout.style;
    QVBoxLayout *column = setUpPanel(style);
    setObjectName(QStringLiteral("confirmDialog"));
    setAccessibleName(content.title);

    QLabel *icon = nullptr;
    if (const std::optional<TitleIcon> &kind = layout.titleIcon) {
        icon = new QLabel(panel());
        const QSize size(style.titleIconPx, style.titleIconPx);
        icon->setFixedSize(size);
        icon->setPixmap(Icons::icon(kind->kind, kind->colour).pixmap(size, devicePixelRatioF()));
        icon->setAccessibleName(kind->accessibleName);
    }
    QLabel *title = TextLabel::wrapped(content.title, style.title, panel());
    if (layout.selectableTitle)
        title->setTextInteractionFlags(Qt::TextSelectableByMouse);
    if (icon) {
        auto *titleRow = new QHBoxLayout;
        titleRow->setSpacing(style.titleIconSpacing);
        titleRow->addWidget(icon);
        titleRow->addWidget(title, 1);
        column->addLayout(titleRow);
    } else {
        column->addWidget(title);
    }
    if (layout.spaceAfterTitle > 0)
        column->addSpacing(layout.spaceAfterTitle);
    QStringList description;
    if (!content.message.isEmpty()) {
        QLabel *message = TextLabel::wrapped(content.message, style.text, panel());
        message->setTextInteractionFlags(Qt::TextSelectableByMouse);
        column->addWidget(message);
        description << content.message;
    }
    if (content.body) {
        for (QWidget *widget : content.body(panel())) {
            column->addWidget(widget);
            QList<QLabel *> labels = widget->findChildren<QLabel *>();
            if (auto *label = qobject_cast<QLabel *>(widget))
                labels.prepend(label);
            for (QLabel *label : labels)
                if (!label->text().isEmpty())
                    description << label->text();
        }
    }
    setAccessibleDescription(description.join(QLatin1Char('\n')));
    if (layout.spaceBeforeButtons > 0)
        column->addSpacing(layout.spaceBeforeButtons);

    auto *buttons = new QHBoxLayout;
    buttons->setSpacing(style.buttonSpacing);
    buttons->addStretch(1);
    _cancelButton = new CustomButton(tr("取消"), ButtonType::outline, panel());
    _confirmButton = new CustomButton(content.confirmText, content.confirmKind, panel());
    _confirmButton->setTone(content.confirmTone);
    for (CustomButton *button : {_cancelButton, _confirmButton}) {
        if (layout.buttonSize)
            button->setButtonSize(*layout.buttonSize);
        else
            button->setFixedHeight(Theme::confirmButtonHeight);
        buttons->addWidget(button);
    }
    column->addLayout(buttons);

    connect(_cancelButton, &QAbstractButton::clicked, this, &OverlayDialog::reject);
    connect(_confirmButton, &QAbstractButton::clicked, this, &OverlayDialog::accept);
}

ConfirmDialog::ConfirmDialog(QWidget *host, QString title, QString message, QString confirmText, ButtonType confirmKind,
                             ButtonTone confirmTone, Options options)
    : ConfirmDialog(host,
                    Content{.title = std::move(title),
                            .message = std::move(message),
                            .confirmText = std::move(confirmText),
                            .confirmKind = confirmKind,
                            .confirmTone = confirmTone},
                    Layout{}, options)
{}

QCoro::Task<bool> ConfirmDialog::ask(QWidget *host, QString title, QString message, QString confirmText,
                                     ButtonType confirmKind, ButtonTone confirmTone, Options options)
{
    return ask(new ConfirmDialog(host, std::move(title), std::move(message), std::move(confirmText), confirmKind,
                                 confirmTone, options));
}

QCoro::Task<bool> ConfirmDialog::ask(ConfirmDialog *dialog)
{
    dialog->open();
    const int result = co_await dialog->result();
    co_return result == Accepted;
}
