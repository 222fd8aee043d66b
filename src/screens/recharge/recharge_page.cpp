#include "screens/recharge/recharge_page.h"

#include "platform/url_launcher.h"
#include "screens/recharge/amount_input.h"
#include "screens/recharge/payment_url_copy_dialog.h"
#include "screens/recharge/payment_warning_dialog.h"
#include "screens/recharge/quick_amount_button.h"
#include "screens/recharge/recharge_record_row.h"
#include "screens/recharge/recharge_style.h"
#include "services/paged_loader.h"
#include "services/recharge_api.h"
#include "utils/logger.h"
#include "utils/price_text.h"
#include "utils/theme.h"
#include "utils/user_manager.h"
#include "widgets/common/busy_spinner.h"
#include "widgets/common/centred_column.h"
#include "widgets/common/common_style.h"
#include "widgets/common/custom_button.h"
#include "widgets/common/icon_label.h"
#include "widgets/common/icon_tool_button.h"
#include "widgets/common/icons.h"
#include "widgets/common/lazy_loader.h"
#include "widgets/common/message_strip.h"
#include "widgets/common/pager_bar.h"
#include "widgets/common/scroll_area_accessible.h"
#include "widgets/common/slim_scroll_bar.h"
#include "widgets/common/surface_panel.h"
#include "widgets/common/text_label.h"

#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedWidget>
#include <QToolButton>
#include <QUrl>
#include <QScopedValueRollback>
#include <QVBoxLayout>

#include <exception>
#include <typeinfo>

namespace {

// Creating the order and opening its address are logged under separate tags, so the two steps can
// be told apart in the log.
const QString kOrderTag = QStringLiteral("PAYMENT_ORDER");
const QString kPaymentTag = QStringLiteral("PAYMENT");

// The icon buttons of the records panel: refresh and the page arrows. They take the focus on a
// click too.
IconToolButton::Style recordsIconButtonStyle()
{
    return {.size = Theme::rechargeIconButtonSize,
            .hover = Theme::rechargeIconButtonHover,
            .focusPolicy = Qt::StrongFocus};
}

// A view of one centred column in this page's spacing.
QWidget *centredColumn(std::initializer_list<QWidget *> widgets, QWidget *parent)
{
    return CentredColumn::create(widgets, parent, Theme::rechargeStateSpacing, QMargins(24, 0, 24, 0));
}

} // namespace

RechargePage::RechargePage(QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("RechargePage"));
    setAccessibleName(QStringLiteral("账户充值"));
    // The loader holds the page number, the loading state, the error and the rows; the page keeps
    // no copy and reads them in redrawRecords(). It has to exist before the first redraw at the
    // end of the constructor.
    _records = new PagedLoader<RechargeRecordItem>(
        &RechargeApi::getRechargeRecords,
        {.listName = QStringLiteral("充值记录列表"),
         .logTag = QStringLiteral("RECHARGE_RECORDS"),
         .pageSize = RechargeApi::pageSize},
        [this] { redrawRecords(); }, this);

    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(Theme::rechargeMargin, Theme::rechargeMargin, Theme::rechargeMargin,
                               Theme::rechargeMargin);
    layout->setSpacing(Theme::rechargePanelSpacing);
    // The recharge panel keeps its own height at the top; the records fill the height.
    auto *rechargeColumn = new QWidget(this);
    auto *column = new QVBoxLayout(rechargeColumn);
    column->setContentsMargins(0, 0, 0, 0);
    column->addWidget(_buildRechargeSection());
    column->addStretch(1);
    // Both sides get the same size policy, so that the stretch factors given to addWidget() divide
    // the width.
    rechargeColumn->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    layout->addWidget(rechargeColumn, Theme::rechargePanelShare);
    QWidget *records = _buildRecordsSection();
    records->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    layout->addWidget(records, Theme::rechargeRecordsShare);

    // Both redraws use widgets that the builders above have stored in members, so they come after
    // the building. They set the first state without waiting for a click or a load.
    redrawRecharge();
    redrawRecords();
    // The load starts later, when the page may already be gone. The lambda therefore holds a
    // QPointer and calls a static method that can cope with a null page.
    LazyLoader::delayedLoad([self = QPointer<RechargePage>(this)] { return loadRechargeRecordsIfOpen(self); });
}

RechargePage::~RechargePage() = default;

// ---------------------------------------------------------------------------------------------
// Building: the recharge panel

QWidget *RechargePage::_buildRechargeSection()
{
    QFrame *panel = SurfacePanel::framed(QStringLiteral("rechargePanel"), Theme::rechargePanel, this);
    panel->setAccessibleName(QStringLiteral("充值"));
    auto *column = new QVBoxLayout(panel);
    column->setContentsMargins(Theme::rechargePanel.margins());
    column->setSpacing(Theme::rechargeSectionSpacing);
    column->addWidget(_buildRechargeHeader());
    column->addWidget(_buildQuickAmountButtons());
    column->addWidget(_buildCustomAmountInput());
    column->addWidget(_buildPaymentButton());

    // The keyboard goes the way the eye does: the amounts row by row, the field, the button.
    QWidget *previous = nullptr;
    // Runs after the builders, which fill _quickAmountButtons and set the field and the payment
    // button. Each call links one neighbour to the next, so previous ends up as the last amount
    // and leads on to the field.
    for (QuickAmountButton *button : _quickAmountButtons) {
        if (previous)
            QWidget::setTabOrder(previous, button);
        previous = button;
    }
    QWidget::setTabOrder(previous, _customAmountController);
    QWidget::setTabOrder(_customAmountController, _paymentButton);
    return panel;
}

QWidget *RechargePage::_buildRechargeHeader()
{
    auto *header = new QWidget(this);
    auto *row = new QHBoxLayout(header);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(Theme::rechargeHeaderSpacing);
    QLabel *icon = IconLabel::create(Icons::Kind::Wallet, Theme::rechargeTitleIcon, Theme::rechargeTitleIconPx, header);
    icon->setAccessibleName(QString());
    row->addWidget(icon);
    row->addWidget(TextLabel::create(QStringLiteral("账户充值"), Theme::rechargeTitle, header));
    row->addStretch(1);
    return header;
}

QWidget *RechargePage::_buildQuickAmountButtons()
{
    auto *section = new QWidget(this);
    auto *column = new QVBoxLayout(section);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(Theme::rechargeLabelSpacing);
    QLabel *label = TextLabel::create(QStringLiteral("快速选择金额"), Theme::rechargeLabel, section);
    column->addWidget(label);

    auto *grid = new QGridLayout;
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setHorizontalSpacing(Theme::rechargeQuickSpacing);
    grid->setVerticalSpacing(Theme::rechargeQuickSpacing);
    const int perRow = 3;
    // Fills the grid from left to right: index 4 goes to row 4 / 3 = 1, column 4 % 3 = 1. The
    // buttons are stored in the same order, which the tab order relies on.
    for (std::size_t index = 0; index < _quickAmounts.size(); ++index) {
        const double amount = _quickAmounts[index];
        auto *button = new QuickAmountButton(amount, section);
        button->setAccessibleDescription(QStringLiteral("快速选择金额"));
        // toggled, not clicked: assistive technology's "Toggle" toggles the button without a
        // click, and must choose the amount as a click does (a chosen amount stays chosen).
        connect(button, &QAbstractButton::toggled, this, [this, amount] {
            // redrawRecharge() checks and unchecks buttons too, and that also emits toggled. Going
            // from 10 to 50, the redraw unchecks 10; without this test that signal would choose 10
            // again.
            if (!_showingAmounts)
                _selectAmount(amount);
        });
        grid->addWidget(button, int(index) / perRow, int(index) % perRow);
        _quickAmountButtons.push_back(button);
    }
    // Equal stretch lets the columns share the width evenly, whatever the length of the captions.
    for (int gridColumn = 0; gridColumn < perRow; ++gridColumn)
        grid->setColumnStretch(gridColumn, 1);
    column->addLayout(grid);
    return section;
}

QWidget *RechargePage::_buildCustomAmountInput()
{
    auto *section = new QWidget(this);
    auto *column = new QVBoxLayout(section);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(Theme::rechargeLabelSpacing);
    QLabel *label = TextLabel::create(QStringLiteral("自定义金额"), Theme::rechargeLabel, section);
    column->addWidget(label);

    _customAmountController = new AmountInput(section);
    _customAmountController->setObjectName(QStringLiteral("customAmountField"));
    _customAmountController->setPlaceholderText(QStringLiteral("请输入充值金额（10-10000）"));
    _customAmountController->setAccessibleName(QStringLiteral("自定义金额"));
    const QString note = QStringLiteral("最低充值：¥10，最高充值：¥10000");
    // The limits stand in a separate label below the field; as its description they are also read
    // out with it.
    _customAmountController->setAccessibleDescription(note);
    label->setBuddy(_customAmountController);
    // Only the user's edits choose an amount; emptying the field from a quick amount does not.
    connect(_customAmountController, &QLineEdit::textEdited, this, &RechargePage::_onCustomAmountChanged);
    column->addWidget(_customAmountController);
    column->addWidget(TextLabel::create(note, Theme::rechargeNote, section));
    return section;
}

CustomButton *RechargePage::_buildPaymentButton()
{
    _paymentButton = new CustomButton(QStringLiteral("立即支付"), ButtonType::primary, this);
    _paymentButton->setObjectName(QStringLiteral("paymentButton"));
    _paymentButton->setIconKind(Icons::Kind::CreditCard);
    _paymentButton->setLoadingText(QStringLiteral("正在创建订单..."));
    _paymentButton->setFullWidth(true);
    _paymentButton->setFixedHeight(Theme::rechargePayHeight);
    // The task is not awaited here. The coroutine runs on by itself, shows its own errors and
    // watches whether the page still exists.
    connect(_paymentButton, &QAbstractButton::clicked, this, [this] { _createPaymentOrder(); });
    return _paymentButton;
}

// ---------------------------------------------------------------------------------------------
// Building: the records panel

QWidget *RechargePage::_buildRecordsSection()
{
    QFrame *panel = SurfacePanel::framed(QStringLiteral("rechargeRecordsPanel"), Theme::rechargePanel, this);
    panel->setAccessibleName(QStringLiteral("充值记录"));
    auto *column = new QVBoxLayout(panel);
    column->setContentsMargins(1, 1, 1, 1);
    column->setSpacing(0);
    column->addWidget(_buildRecordsHeader());
    column->addWidget(SurfacePanel::divider(Theme::rechargeDivider, panel));
    column->addWidget(_buildRecordsContent(), 1);
    return panel;
}

QWidget *RechargePage::_buildRecordsHeader()
{
    auto *header = new QWidget(this);
    auto *row = new QHBoxLayout(header);
    row->setContentsMargins(Theme::rechargeRecordsHeaderPadding, Theme::rechargeRecordsHeaderVertical,
                            Theme::rechargeRecordsHeaderPadding - 8, Theme::rechargeRecordsHeaderVertical);
    row->setSpacing(Theme::rechargeHeaderSpacing);
    QLabel *icon = IconLabel::create(Icons::Kind::History, Theme::rechargeTitleIcon, Theme::rechargeTitleIconPx, header);
    icon->setAccessibleName(QString());
    row->addWidget(icon);
    row->addWidget(TextLabel::create(QStringLiteral("充值记录"), Theme::rechargeRecordsTitle, header));
    row->addStretch(1);
    QToolButton *refresh =
        IconToolButton::create(Icons::Kind::Refresh, QStringLiteral("刷新"), header, recordsIconButtonStyle());
    // Reloads the page being looked at, whereas the retry button of the error view starts again
    // from page 1.
    connect(refresh, &QAbstractButton::clicked, this, [this] { _records->load(_records->currentPage()); });
    row->addWidget(refresh);
    return header;
}

// Builds the four views of the records and stacks them, so that one is visible at a time.
// redrawRecords() picks the view by its pointer, so their order in the stack does not matter.
QWidget *RechargePage::_buildRecordsContent()
{
    _recordsContent = new QStackedWidget(this);
    _recordsContent->setObjectName(QStringLiteral("rechargeRecordsContent"));
    const int iconPx = Theme::rechargeStateIconPx;

    auto *spinner = new BusySpinner(Theme::spinnerSize, Theme::brand);
    spinner->setAccessibleName(QStringLiteral("正在加载充值记录"));
    _loadingView = centredColumn({spinner}, _recordsContent);

    QLabel *errorIcon = IconLabel::create(Icons::Kind::Error, Theme::rechargeErrorIcon, iconPx, _recordsContent);
    errorIcon->setAccessibleName(QStringLiteral("错误"));
    _errorText = TextLabel::create(QString(), Theme::rechargeErrorText, nullptr);
    _errorText->setObjectName(QStringLiteral("rechargeErrorText"));
    _errorText->setWordWrap(true);
    _errorText->setAlignment(Qt::AlignCenter);
    // Lets the user select the error text with the mouse, for example to pass it on.
    _errorText->setTextInteractionFlags(Qt::TextSelectableByMouse);
    auto *retry = new CustomButton(QStringLiteral("重试"), ButtonType::primary);
    retry->setButtonSize(ButtonSize::medium);
    retry->setIconKind(Icons::Kind::Refresh);
    connect(retry, &QAbstractButton::clicked, this, [this] { _records->load(1); });
    _errorView = centredColumn({errorIcon, _errorText, retry}, _recordsContent);

    QLabel *emptyIcon = IconLabel::create(Icons::Kind::Receipt, Theme::rechargeEmptyIcon, iconPx, _recordsContent);
    emptyIcon->setAccessibleName(QString());
    _emptyView =
        centredColumn({emptyIcon, TextLabel::create(QStringLiteral("暂无充值记录"), Theme::rechargeEmptyText, nullptr)},
                      _recordsContent);

    _listView = new QWidget(_recordsContent);
    auto *listLayout = new QVBoxLayout(_listView);
    listLayout->setContentsMargins(0, 0, 0, 0);
    listLayout->setSpacing(0);
    listLayout->addWidget(_buildRecordsList(), 1);
    listLayout->addWidget(_buildPagination());

    for (QWidget *view : {_loadingView, _errorView, _emptyView, _listView})
        _recordsContent->addWidget(view);
    return _recordsContent;
}

QWidget *RechargePage::_buildRecordsList()
{
    ScrollAreaAccessible::install();
    _rowScroll = new QScrollArea(this);
    _rowScroll->setObjectName(QStringLiteral("rechargeRecordsList"));
    _rowScroll->setAccessibleName(QStringLiteral("充值记录列表"));
    _rowScroll->setWidgetResizable(true);
    _rowScroll->setFrameShape(QFrame::NoFrame);
    _rowScroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    _rowScroll->viewport()->setAutoFillBackground(false);
    SlimScrollBar::apply(_rowScroll, Theme::slimScrollBar);
    auto *rows = new QWidget(_rowScroll);
    _rowLayout = new QVBoxLayout(rows);
    _rowLayout->setContentsMargins(0, 0, 0, 0);
    _rowLayout->setSpacing(0);
    _rowLayout->addStretch(1);
    _rowScroll->setWidget(rows);
    // setWidget() fills the content's background; the rows sit on the panel's white.
    rows->setAutoFillBackground(false);
    return _rowScroll;
}

PagerBar *RechargePage::_buildPagination()
{
    _pagination = new PagerBar({.objectName = QStringLiteral("rechargePagination"),
                                .textObjectName = QStringLiteral("rechargePageText"),
                                .dividerAbove = true,
                                .rowMargins = QMargins(0, Theme::rechargePagerVertical, 0, Theme::rechargePagerVertical),
                                .spacing = Theme::rechargePagerSpacing,
                                .textPx = Theme::rechargePagerPx,
                                .buttonStyle = recordsIconButtonStyle()},
                               this);
    // The arrows reckon from the loader's page at the moment of the request, so these connections
    // need no renewal when the page changes.
    connect(_pagination, &PagerBar::previousRequested, this, [this] { _records->load(_records->currentPage() - 1); });
    connect(_pagination, &PagerBar::nextRequested, this, [this] { _records->load(_records->currentPage() + 1); });
    return _pagination;
}

// ---------------------------------------------------------------------------------------------
// Redrawing

void RechargePage::redrawRecharge()
{
    {
        // Tells the toggled handlers that the changes come from here. The inner block ends the
        // guard right after the loop, and the rollback restores the earlier value on leaving it.
        const QScopedValueRollback<bool> showing(_showingAmounts, true);
        // Comparing doubles exactly works because a quick choice stores the very value the button
        // was made with. A typed amount that equals a quick one marks that button as well.
        for (QuickAmountButton *button : _quickAmountButtons)
            button->setSelected(_selectedAmount && *_selectedAmount == button->amount());
    }
    // While an order is being created the button only shows its progress. A change of amount in
    // that time is still marked on the quick buttons, but caption and enabled state wait for the
    // redraw at the end of the order.
    if (_isCreatingOrder) {
        _paymentButton->setLoading(true);
        return;
    }
    _paymentButton->setLoading(false);
    _paymentButton->setText(_selectedAmount ? QStringLiteral("立即支付 ") + PriceText::yuan(*_selectedAmount)
                                            : QStringLiteral("立即支付"));
    _paymentButton->setEnabled(_selectedAmount && inRange(*_selectedAmount));
}

// Chooses the view from the loader's state, and the order of the tests matters. Loading comes
// first, so a reload hides an old error or list; an error comes before the empty test, so a failed
// load is not shown as "no records". Only the last branch may read the list.
void RechargePage::redrawRecords()
{
    if (_records->isLoading()) {
        _recordsContent->setCurrentWidget(_loadingView);
    } else if (_records->error()) {
        _errorText->setText(*_records->error());
        _recordsContent->setCurrentWidget(_errorView);
    } else if (!_records->page() || _records->page()->list.empty()) {
        _recordsContent->setCurrentWidget(_emptyView);
    } else {
        redrawRecordRows();
        _pagination->setVisible(_records->pageCount() > 1);
        _pagination->setPage(_records->currentPage(), _records->pageCount());
        _recordsContent->setCurrentWidget(_listView);
    }
}

// Rebuilds the rows from the loaded page. The caller has made sure that there is a page with
// records, so page() is used without another test.
void RechargePage::redrawRecordRows()
{
    // redrawRecords() can run again with the same page. While the generation is unchanged, the
    // rows and the scroll position are left alone.
    if (_shownGeneration == _records->pageGeneration())
        return;
    _shownGeneration = _records->pageGeneration();
    // Everything but the closing stretch goes.
    while (_rowLayout->count() > 1) {
        // takeAt() hands over the layout item but not its widget, which still belongs to its
        // parent. So the item is deleted here and the widget separately.
        QLayoutItem *item = _rowLayout->takeAt(0);
        if (QWidget *widget = item->widget()) {
            // deleteLater() takes effect only back in the event loop. Hiding the old row at once
            // keeps it from showing among the new ones until then.
            widget->hide();
            widget->deleteLater();
        }
        delete item;
    }
    QWidget *rows = _rowScroll->widget();
    bool first = true;
    // Position count() - 1 is just before the stretch, so the records keep their order. Three
    // records give three rows, two dividers between them and the stretch: six items.
    for (const RechargeRecordItem &record : _records->page()->list) {
        if (!first)
            _rowLayout->insertWidget(_rowLayout->count() - 1, SurfacePanel::divider(Theme::rechargeDivider, rows));
        _rowLayout->insertWidget(_rowLayout->count() - 1, new RechargeRecordRow(record, rows));
        first = false;
    }
    // A newly drawn page starts at its top, not where the previous one was scrolled to.
    _rowScroll->verticalScrollBar()->setValue(0);
}

// ---------------------------------------------------------------------------------------------
// Choosing the amount

void RechargePage::_selectAmount(double amount)
{
    _selectedAmount = amount;
    // clear() is no edit of the user's: the amount just chosen stays.
    _customAmountController->clear();
    redrawRecharge();
}

// Drops the former choice first, so an empty, unreadable or out-of-range text leaves no amount and
// the payment button disabled. A number that is still too small while it is being typed counts as
// soon as inRange() accepts it.
void RechargePage::_onCustomAmountChanged(const QString &text)
{
    _selectedAmount.reset();
    if (!text.isEmpty()) {
        bool ok = false;
        const double value = text.toDouble(&ok);
        if (ok && inRange(value))
            _selectedAmount = value;
    }
    redrawRecharge();
}

// ---------------------------------------------------------------------------------------------
// The payment order

QCoro::Task<bool> RechargePage::_showPaymentWarningDialog()
{
    const double amount = _selectedAmount.value_or(0.0);
    const bool confirmed = co_await PaymentWarningDialog::ask(this, amount);
    co_return confirmed;
}

// Takes an order from the check of the amount to the opening of its address. After a wait, self is
// tested before any member is used. The busy flag is set only after the user has confirmed, so a
// cancelled dialog leaves nothing to reset.
QCoro::Task<> RechargePage::_createPaymentOrder()
{
    QPointer<RechargePage> self(this);
    if (_isCreatingOrder)
        co_return;
    // The payment button is disabled for such amounts; this test holds the rule for the method
    // itself, however it is called.
    if (!_selectedAmount || !inRange(*_selectedAmount)) {
        _showMessage(QStringLiteral("请输入有效的充值金额（¥10-¥10000）"), true);
        co_return;
    }
    // Copied before the first wait, so the request is made for the amount read here even if the
    // selection changes in the meantime.
    const double amount = *_selectedAmount;
    const bool confirmed = co_await _showPaymentWarningDialog();
    if (!self || !confirmed)
        co_return;

    _isCreatingOrder = true;
    redrawRecharge();
    // Every way out of here clears the flag again (nothing is left to clear once the page has gone).
    const auto finish = [&self] {
        if (!self)
            return;
        self->_isCreatingOrder = false;
        self->redrawRecharge();
    };

    if (!UserManager::currentToken) {
        _showMessage(UserManager::notSignedInText, true);
        finish();
        co_return;
    }
    // A copy of its own, so the request does not depend on the shared token while it is under way.
    const QString token = *UserManager::currentToken;
    AppLogger::info(QStringLiteral("开始创建支付订单: ¥") + RechargeApi::amountText(amount), kOrderTag);
    const ApiResult<PaymentOrderData> result = co_await RechargeApi::createPaymentOrder(token, amount);
    if (!self)
        co_return;

    // A readError is reported separately from a reply that says it failed. A reply that claims
    // success but brings no record counts as failed too, so result.record can be read below.
    if (result.readError) {
        _showMessage(QStringLiteral("创建支付订单异常: ") + *result.readError, true);
        AppLogger::error(QStringLiteral("创建支付订单异常"), *result.readError, kOrderTag);
        finish();
        co_return;
    }
    if (!result.success || !result.record) {
        _showMessage(QStringLiteral("创建支付订单失败: ") + result.message, true);
        AppLogger::error(QStringLiteral("创建支付订单失败"), result.message, kOrderTag);
        finish();
        co_return;
    }
    const PaymentOrderData order = *result.record;
    AppLogger::success(QStringLiteral("支付订单创建成功: ") + order.orderId, kOrderTag);
    // The order is in: the button is ready again while the browser opens and the records reload,
    // each of which takes its own time.
    finish();
    _showMessage(QStringLiteral("支付订单创建成功，即将打开支付页面"));
    // The moment until which the success message should stay up. It is fixed here, so the time
    // taken by opening the browser counts towards it.
    const Clock::Duration createdShownUntil = Clock::instance()->now() + Theme::rechargeCreatedNoticeTime;
    // Emitted once the order exists and before any opener is tried, so it also goes out when the
    // copy dialog has to step in.
    emit paymentPageOpened();
    // Not awaited, so the list reloads while the address is being opened.
    _records->load(_records->currentPage());
    co_await _openPaymentUrl(order.payUrl, createdShownUntil);
}

// Accepts only absolute http and https addresses with a host. A relative text such as "pay/123"
// may parse as a valid QUrl, but it fails for want of a scheme; other schemes are refused even
// with a host.
bool RechargePage::_isValidUrl(const QString &url)
{
    const QUrl parsed(url, QUrl::StrictMode);
    if (!parsed.isValid())
        return false;
    const QString scheme = parsed.scheme();
    if (scheme.isEmpty() || parsed.host().isEmpty())
        return false;
    return scheme.compare(QLatin1String("http"), Qt::CaseInsensitive) == 0 ||
           scheme.compare(QLatin1String("https"), Qt::CaseInsensitive) == 0;
}

// Tries the external application first, then the platform's default, and falls back to the copy
// dialog. The address is taken by value, so it stays valid in the coroutine across the waits.
QCoro::Task<> RechargePage::_openPaymentUrl(QString url, Clock::Duration createdShownUntil)
{
    QPointer<RechargePage> self(this);
    AppLogger::info(QStringLiteral("准备打开支付链接: ") + url, kPaymentTag);
    // Nothing has been awaited yet, so the page still exists and self needs no test here.
    if (!_isValidUrl(url)) {
        AppLogger::error(QStringLiteral("无效的支付链接格式"), url, kPaymentTag);
        _showPaymentUrlCopyDialog(url);
        co_return;
    }
    // Declared outside the try block because the message is shown after it; both successful
    // attempts set it.
    QString opened;
    try {
        const QUrl uri(url, QUrl::StrictMode);
        AppLogger::info(QStringLiteral("解析URI成功: ") + uri.toString(), kPaymentTag);
        AppLogger::info(QStringLiteral("URI方案: ") + uri.scheme() + QStringLiteral(", 主机: ") + uri.host(),
                        kPaymentTag);
        // Each attempt counts only once the opener has answered.
        const std::optional<QString> external =
            co_await UrlLauncher::launch(uri, UrlLauncher::Mode::externalApplication);
        // launch() answers with an error text, so an empty optional means success.
        if (!external) {
            AppLogger::info(QStringLiteral("已使用 externalApplication 模式打开支付页面"), kPaymentTag);
            opened = QStringLiteral("支付页面已在浏览器中打开");
        } else {
            AppLogger::warning(QStringLiteral("externalApplication 模式失败，尝试 platformDefault"), kPaymentTag);
            AppLogger::debug(*external, kPaymentTag);
            const std::optional<QString> platform =
                co_await UrlLauncher::launch(uri, UrlLauncher::Mode::platformDefault);
            // The failure is logged even when the page has gone; only the dialog needs the page as
            // its host.
            if (platform) {
                AppLogger::error(QStringLiteral("所有启动模式都失败"), *platform, kPaymentTag);
                if (self)
                    self->_showPaymentUrlCopyDialog(url);
                co_return;
            }
            AppLogger::info(QStringLiteral("platformDefault 模式启动成功"), kPaymentTag);
            opened = QStringLiteral("支付页面已在默认浏览器中打开");
        }
    } catch (const std::exception &error) {
        // An exception from either wait arrives here and ends like a failed launch, with the copy
        // dialog. typeid on the reference names the actual type thrown, not std::exception.
        const QString text = QString::fromUtf8(error.what());
        AppLogger::error(QStringLiteral("打开支付页面异常"), text, kPaymentTag);
        AppLogger::error(QStringLiteral("异常类型: ") + QString::fromLatin1(typeid(error).name()), text, kPaymentTag);
        if (self)
            self->_showPaymentUrlCopyDialog(url);
        co_return;
    }
    // The order-created strip has its time before the result replaces it (a timer of the page's,
    // so nothing waits on after the page has gone).
    if (!self)
        co_return;
    // With a notice time of 2 s and an opener that answers after 0.5 s, 1.5 s are left and the
    // result waits that long. If the opener took 3 s, the rest is negative and the result appears
    // at once.
    const Clock::Duration left = createdShownUntil - Clock::instance()->now();
    if (left <= Clock::Duration::zero())
        self->_showMessage(opened);
    else
        ClockTimer::singleShot(left, self, [self, opened] { self->_showMessage(opened); });
}

// Opens the dialog without waiting for it; the outcome comes back through its signals, connected
// before open(). Closing it without copying shows no message. A failed copy leaves it open, so the
// error strip can ask for another try.
void RechargePage::_showPaymentUrlCopyDialog(const QString &url)
{
    auto *dialog = new PaymentUrlCopyDialog(this, url);
    connect(dialog, &OverlayDialog::closed, this, [this](int result) {
        if (result == PaymentUrlCopyDialog::Copied)
            _showMessage(QStringLiteral("链接已复制到剪贴板"));
    });
    connect(dialog, &PaymentUrlCopyDialog::copyFailed, this, [this](const QString &reason) {
        AppLogger::error(QStringLiteral("复制支付链接失败"), reason, kPaymentTag);
        _showMessage(QStringLiteral("复制失败，请重试"), true);
    });
    dialog->open();
}

void RechargePage::_showMessage(const QString &text, bool isError)
{
    MessageStrip::showMessage(this, text, isError ? MessageStrip::Kind::Error : MessageStrip::Kind::Success,
                              Theme::rechargeStripDuration);
}

// ---------------------------------------------------------------------------------------------
// The records

QCoro::Task<> RechargePage::loadRechargeRecordsIfOpen(QPointer<RechargePage> self)
{
    if (self)
        co_await self->_records->load(1);
}
