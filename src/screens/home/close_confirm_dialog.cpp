#include "screens/home/close_confirm_dialog.h"

#include "screens/home/home_style.h"
#include "services/number_sessions.h"
#include "utils/logger.h"
#include "widgets/common/custom_button.h"
#include "widgets/common/message_strip.h"
#include "widgets/common/text_label.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QVBoxLayout>

namespace {
const QString kTag = QStringLiteral("HOME");
}

CloseConfirmDialog::CloseConfirmDialog(QWidget *host, NumberSessions *numbers)
    : OverlayDialog(host, Options{.closeOnEscape = true, .closeOnOutsideClick = true})
    , _numbers(numbers)
{
    const DialogStyle &style = Theme::homeCloseDialog;
    QVBoxLayout *column = setUpPanel(style);
    setObjectName(QStringLiteral("closeConfirmDialog"));

    const QString title = tr("关闭客户端");
    const QString message =
        tr("还有 %1 个号码正在等待验证码，关闭后将不再接收它们的验证码。").arg(numbers ? numbers->waitingCount() : 0);
    setAccessibleName(title);
    setAccessibleDescription(message);
    column->addWidget(TextLabel::wrapped(title, style.title, panel()));
    QLabel *text = TextLabel::wrapped(message, style.text, panel());
    text->setTextInteractionFlags(Qt::TextSelectableByMouse);
    column->addWidget(text);
    column->addSpacing(Theme::homeCloseDialogSpaceBeforeButtons);

    auto *buttons = new QHBoxLayout;
    buttons->setSpacing(style.buttonSpacing);
    buttons->addStretch(1);
    _cancelButton = new CustomButton(tr("取消"), ButtonType::outline, panel());
    _closeButton = new CustomButton(tr("直接关闭"), ButtonType::outline, panel());
    _closeButton->setTone(ButtonTone::danger);
    _releaseButton = new CustomButton(tr("全部释放并关闭"), ButtonType::primary, panel());
    _releaseButton->setTone(ButtonTone::warning);
    _releaseButton->setLoadingText(tr("正在释放..."));
    for (CustomButton *button : {_cancelButton, _closeButton, _releaseButton}) {
        button->setFixedHeight(Theme::confirmButtonHeight);
        buttons->addWidget(button);
    }
    column->addLayout(buttons);

    connect(_cancelButton, &QAbstractButton::clicked, this, &OverlayDialog::reject);
    connect(_closeButton, &QAbstractButton::clicked, this, [this] { done(CloseOnly); });
    connect(_releaseButton, &QAbstractButton::clicked, this, [this] { _releaseAndClose(); });
}

QCoro::Task<bool> CloseConfirmDialog::run(QWidget *host, NumberSessions *numbers)
{
    auto *dialog = new CloseConfirmDialog(host, numbers);
    const std::shared_ptr<QStringList> failures = dialog->_failures;
    QPointer<QWidget> guard(host);
    dialog->open();
    const int result = co_await dialog->result();
    if (result == ReleaseFailed && guard)
        MessageStrip::showMessage(guard, tr("释放号码失败，客户端未关闭:\n") + failures->join(QLatin1Char('\n')),
                                  MessageStrip::Kind::Error, Theme::homeCloseStripDuration);
    co_return result == CloseOnly || result == Released;
}

QWidget *CloseConfirmDialog::initialFocusWidget() const
{
    return _cancelButton;
}

QCoro::Task<> CloseConfirmDialog::_releaseAndClose()
{
    if (_releasing || isFinished() || !_numbers)
        co_return;
    QPointer<CloseConfirmDialog> self(this);
    setReleasing(true);
    const NumberSessions::BatchOutcome outcome = co_await _numbers->releaseWaiting();
    if (!self || isFinished())
        co_return;
    if (outcome.failure)
        *_failures << *outcome.failure;
    *_failures << outcome.failedProjects;
    if (_failures->isEmpty()) {
        AppLogger::info(QStringLiteral("等待中的号码已全部释放，关闭客户端"), kTag);
        done(Released);
        co_return;
    }
    AppLogger::warning(QStringLiteral("关闭前释放号码失败: ") + _failures->join(QStringLiteral("; ")), kTag);
    done(ReleaseFailed);
}

void CloseConfirmDialog::setReleasing(bool releasing)
{
    _releasing = releasing;
    // The focus stays in the dialog while its buttons take no input.
    if (releasing)
        setFocus(Qt::OtherFocusReason);
    _cancelButton->setEnabled(!releasing);
    _closeButton->setEnabled(!releasing);
    _releaseButton->setLoading(releasing);
    updatePanelGeometry();
}

void CloseConfirmDialog::keyPressEvent(QKeyEvent *event)
{
    // The release runs to its end: Escape does not leave it halfway.
    if (_releasing && event->key() == Qt::Key_Escape) {
        event->accept();
        return;
    }
    OverlayDialog::keyPressEvent(event);
}

void CloseConfirmDialog::mouseReleaseEvent(QMouseEvent *event)
{
    if (_releasing) {
        event->accept();
        return;
    }
    OverlayDialog::mouseReleaseEvent(event);
}
