#include "screens/info_reception/refund_result_dialog.h"

#include "platform/clipboard.h"
#include "screens/info_reception/reception_style.h"
#include "utils/colors.h"
#include "widgets/common/custom_button.h"
#include "widgets/common/icons.h"
#include "widgets/common/message_strip.h"
#include "widgets/common/surface_panel.h"
#include "widgets/common/text_label.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QToolButton>
#include <QVBoxLayout>

// Escape and outside clicks are turned off, so the contact button is the one control built here
// that closes the dialog.
RefundResultDialog::RefundResultDialog(QWidget *host, QString voucher)
    : OverlayDialog(host, Options{.closeOnEscape = false, .closeOnOutsideClick = false})
    , _voucher(std::move(voucher))
{
    const DialogStyle &style = Theme::refundResultDialog;
    QVBoxLayout *column = setUpPanel(style);
    setObjectName(QStringLiteral("refundResultDialog"));
    const QString title = tr("申请成功");
    setAccessibleName(title);
    setAccessibleDescription(tr("退款申请已提交成功！"));

    addTitleRow(column, style, title, Icons::Kind::CheckCircle, Theme::refundSuccessIcon, tr("成功"));

    column->addWidget(TextLabel::wrapped(tr("退款申请已提交成功！"), style.text, panel()));

    // The voucher box.
    auto *box = new SurfacePanel(Theme::refundBox, panel());
    auto *boxColumn = new QVBoxLayout(box);
    boxColumn->setContentsMargins(Theme::refundBox.margins());
    boxColumn->setSpacing(style.lineSpacing);
    boxColumn->addWidget(TextLabel::wrapped(tr("退款凭证号："), Theme::refundName.withWeight(QFont::Bold), box));
    auto *voucherRow = new QHBoxLayout;
    voucherRow->setSpacing(Theme::refundImageSpacing);
    _voucherLabel = TextLabel::wrapped(_voucher, Theme::refundVoucher, box);
    // Readable and selectable by keyboard as well; its name is the number itself.
    _voucherLabel->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    _voucherLabel->setAccessibleDescription(tr("退款凭证号"));
    _voucherLabel->setCursor(Qt::IBeamCursor);
    // Must follow the interaction flags: setting those gives a selectable QLabel click focus only,
    // and Tab would then not reach the number.
    _voucherLabel->setFocusPolicy(Qt::StrongFocus);
    // The stretch gives the number all the width that the fixed-size copy button leaves.
    voucherRow->addWidget(_voucherLabel, 1);

    _copyButton = new QToolButton(box);
    const QString copyName = tr("复制凭证号");
    _copyButton->setAccessibleName(copyName);
    _copyButton->setToolTip(copyName);
    _copyButton->setIcon(Icons::icon(Icons::Kind::Copy, style.text.colour));
    _copyButton->setIconSize(QSize(Theme::refundToolIconPx, Theme::refundToolIconPx));
    _copyButton->setFixedSize(Theme::refundToolButtonSize, Theme::refundToolButtonSize);
    _copyButton->setCursor(Qt::PointingHandCursor);
    _copyButton->setFocusPolicy(Qt::StrongFocus);
    _copyButton->setStyleSheet(
        QStringLiteral("QToolButton { border: none; border-radius: %1px; background: transparent; }"
                       "QToolButton:hover, QToolButton:focus { background: %2; }")
            .arg(QString::number(Theme::refundToolRadius),
                 Colors::css(Colors::withAlpha(style.text.colour, Theme::refundToolHover))));
    connect(_copyButton, &QToolButton::clicked, this, &RefundResultDialog::copyVoucher);
    voucherRow->addWidget(_copyButton, 0, Qt::AlignVCenter);
    boxColumn->addLayout(voucherRow);
    column->addWidget(box);

    column->addWidget(TextLabel::wrapped(tr("请保存此凭证号，联系客服时请提供此号码。"), Theme::refundSmall, panel()));

    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    _contactButton = new CustomButton(tr("联系客服"), ButtonType::primary, panel());
    _contactButton->setButtonSize(ButtonSize::medium);
    _contactButton->setIconKind(Icons::Kind::Support);
    buttons->addWidget(_contactButton);
    column->addLayout(buttons);

    // Only the result is set here; present() compares it with ContactSupport once the dialog has
    // closed.
    connect(_contactButton, &QAbstractButton::clicked, this, [this] { done(ContactSupport); });
}

QWidget *RefundResultDialog::initialFocusWidget() const
{
    return _voucherLabel;
}

void RefundResultDialog::copyVoucher()
{
    if (const std::optional<QString> failure = Clipboard::copy(_voucher)) {
        MessageStrip::showMessage(this, tr("复制失败，请重试"), MessageStrip::Kind::Error, Theme::refundStripDuration);
        return;
    }
    MessageStrip::showMessage(this, tr("已复制到剪贴板"), MessageStrip::Kind::Success, Theme::refundStripDuration);
}

// The voucher is taken by value because a coroutine's frame keeps its own copy of such a
// parameter, then moved into the dialog. A reference could dangle after a suspension.
QCoro::Task<bool> RefundResultDialog::present(QWidget *host, QString voucher)
{
    auto *dialog = new RefundResultDialog(host, std::move(voucher));
    dialog->open();
    const int result = co_await dialog->result();
    // Any result other than ContactSupport counts as no, so the caller needs no separate case for
    // a dialog that ended without a choice.
    co_return result == ContactSupport;
}
