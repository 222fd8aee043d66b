/*
 * Builds a confirmation panel from top to bottom: title, optional message, optional body widgets,
 * then the cancel and confirm buttons. The shorter constructor packs its arguments into a Content
 * and delegates to the full one with a default Layout. The buttons end the dialog through the base
 * class's reject and accept, while ask opens it, suspends until the result arrives and turns that
 * into a bool.
 */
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

    QLabel *title = nullptr;
    if (const std::optional<TitleIcon> &icon = layout.titleIcon) {
        title = addTitleRow(column, style, content.title, icon->kind, icon->colour, icon->accessibleName);
    } else {
        title = TextLabel::wrapped(content.title, style.title, panel());
        column->addWidget(title);
    }
    if (layout.selectableTitle)
        title->setTextInteractionFlags(Qt::TextSelectableByMouse);
    if (layout.spaceAfterTitle > 0)
        column->addSpacing(layout.spaceAfterTitle);
    // Gathers the message and the body's label texts, one per line, as the accessible description.
    // This happens once, so a label whose text is set or changed later is not reflected in it.
    QStringList description;
    if (!content.message.isEmpty()) {
        QLabel *message = TextLabel::wrapped(content.message, style.text, panel());
        message->setTextInteractionFlags(Qt::TextSelectableByMouse);
        column->addWidget(message);
        description << content.message;
    }
    if (content.body) {
        // The body is a callback because its widgets need the panel as their parent, and the panel
        // exists only once setUpPanel has run.
        for (QWidget *widget : content.body(panel())) {
            column->addWidget(widget);
            // findChildren looks only at descendants, so a body widget that is itself a label has
            // to be added separately; it goes first, ahead of the labels nested in it.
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
    // The leading stretch takes the spare width and pushes both buttons to the far end of the row.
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
    // Not a coroutine itself: the dialog is built during this call, and the returned task is that
    // of the other overload.
    return ask(new ConfirmDialog(host, std::move(title), std::move(message), std::move(confirmText), confirmKind,
                                 confirmTone, options));
}

QCoro::Task<bool> ConfirmDialog::ask(ConfirmDialog *dialog)
{
    dialog->open();
    // The result is copied into a local and dialog is not touched after the wait, so this function
    // does not need it to outlive its closing. Any result other than Accepted answers false.
    const int result = co_await dialog->result();
    co_return result == Accepted;
}
