#include "screens/recharge/payment_url_copy_dialog.h"

#include "platform/clipboard.h"
#include "screens/recharge/recharge_style.h"
#include "utils/theme.h"
#include "widgets/common/custom_button.h"
#include "widgets/common/text_label.h"

#include <QAbstractTextDocumentLayout>
#include <QFontDatabase>
#include <QHBoxLayout>
#include <QLabel>
#include <QTextEdit>
#include <QVBoxLayout>

#include <cmath>

PaymentUrlCopyDialog::PaymentUrlCopyDialog(QWidget *host, const QString &url)
    : OverlayDialog(host, Options{.closeOnEscape = true, .closeOnOutsideClick = true})
    , _url(url)
{
    const DialogStyle &style = Theme::rechargeCopyDialog;
    QVBoxLayout *column = setUpPanel(style);
    setObjectName(QStringLiteral("paymentUrlCopyDialog"));
    const QString title = tr("无法自动打开支付页面");
    const QString instruction = tr("请手动复制以下链接到浏览器中打开：");
    setAccessibleName(title);
    // A screen reader gets the address with the instruction, without having to visit the text box
    // first.
    setAccessibleDescription(instruction + QLatin1Char(' ') + url);

    column->addWidget(TextLabel::wrapped(title, style.title, panel()));
    column->addWidget(TextLabel::wrapped(instruction, style.text, panel()));

    // A long address has no blanks to wrap at: it wraps anywhere and the box grows to hold it.
    _address = new QTextEdit(panel());
    _address->setObjectName(QStringLiteral("paymentUrlText"));
    _address->setAccessibleName(tr("支付链接"));
    _address->setPlainText(url);
    _address->setReadOnly(true);
    _address->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    // Lets Tab move on to the buttons instead of being taken by the text box.
    _address->setTabChangesFocus(true);
    _address->setLineWrapMode(QTextEdit::WidgetWidth);
    _address->setWordWrapMode(QTextOption::WrapAnywhere);
    _address->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    _address->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    QFont mono = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    // The system's fixed font first, then the usual monospaced families where that one is missing.
    mono.setFamilies({mono.family(), QStringLiteral("Consolas"), QStringLiteral("DejaVu Sans Mono"),
                      QStringLiteral("Noto Mono"), QStringLiteral("monospace")});
    mono.setStyleHint(QFont::Monospace);
    mono.setFixedPitch(true);
    mono.setPixelSize(Theme::rechargeUrlPx);
    _address->setFont(mono);
    const PanelStyle &box = Theme::rechargeUrlBox;
    _address->document()->setDocumentMargin(box.padding - 4);
    _address->setStyleSheet(QStringLiteral("QTextEdit { background: %1; color: %2; border: 1px solid %3;"
                                           " border-radius: %4px; }"
                                           "QTextEdit:focus { border: 2px solid %5; }")
                                .arg(box.fill.name(), Theme::rechargeUrlText.name(), box.border.name())
                                .arg(box.radius)
                                .arg(Theme::focusRing.name()));
    // The text wraps at the width of the widget, so another width can mean another number of
    // lines. Following the layout's size keeps the last line visible, as there is no scroll bar to
    // reach it.
    connect(_address->document()->documentLayout(), &QAbstractTextDocumentLayout::documentSizeChanged, this,
            [this] { fitAddressHeight(); });
    column->addWidget(_address);

    auto *buttons = new QHBoxLayout;
    buttons->setSpacing(style.buttonSpacing);
    buttons->addStretch(1);
    _closeButton = new CustomButton(tr("关闭"), ButtonType::outline, panel());
    _closeButton->setButtonSize(ButtonSize::medium);
    _copyButton = new CustomButton(tr("复制链接"), ButtonType::primary, panel());
    _copyButton->setButtonSize(ButtonSize::medium);
    _copyButton->setIconKind(Icons::Kind::Copy);
    buttons->addWidget(_closeButton);
    buttons->addWidget(_copyButton);
    column->addLayout(buttons);

    connect(_closeButton, &QAbstractButton::clicked, this, [this] { done(Dismissed); });
    connect(_copyButton, &QAbstractButton::clicked, this, &PaymentUrlCopyDialog::copy);
    // Gives the box a fitting height before the first layout signal arrives.
    fitAddressHeight();
}

// Adds the frame above and below to the text height, rounded up so that no part of a pixel row is
// cut off. A text 50.2 high in a frame of 1 gives 51 + 2 = 53.
void PaymentUrlCopyDialog::fitAddressHeight()
{
    const int frame = 2 * _address->frameWidth();
    const int height = int(std::ceil(_address->document()->size().height())) + frame;
    // Stops when this height is already fixed, so that repeated layout signals do not lay out the
    // panel again. The minimum is compared too, because the box may have the right height by
    // chance without being fixed to it.
    if (height == _address->height() && _address->minimumHeight() == height)
        return;
    _address->setFixedHeight(height);
    updatePanelGeometry();
}

void PaymentUrlCopyDialog::copy()
{
    if (const std::optional<QString> failure = Clipboard::copy(_url)) {
        emit copyFailed(*failure);
        return;
    }
    done(Copied);
}

QWidget *PaymentUrlCopyDialog::initialFocusWidget() const
{
    return _copyButton;
}
