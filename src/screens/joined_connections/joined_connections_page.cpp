#include "screens/joined_connections/joined_connections_page.h"

#include "platform/clipboard.h"
#include "screens/joined_connections/connection_action_button.h"
#include "screens/joined_connections/connection_operations.h"
#include "screens/joined_connections/joined_connection_list_view.h"
#include "screens/joined_connections/joined_connection_row.h"
#include "screens/joined_connections/joined_connections_style.h"
#include "screens/joined_connections/operation_confirm_dialog.h"
#include "screens/joined_connections/selection_check_box.h"
#include "services/connection_api.h"
#include "services/paged_loader.h"
#include "utils/date_time_text.h"
#include "utils/logger.h"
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
#include "widgets/common/navigator.h"
#include "widgets/common/pager_bar.h"
#include "widgets/common/surface_panel.h"
#include "widgets/common/text_label.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include <array>
#include <exception>

namespace {

const QString kSingleTag = QStringLiteral("CONNECTION_SINGLE");
const QString kBatchTag = QStringLiteral("CONNECTION_BATCH");
const QString kCopyTag = QStringLiteral("COPY");

// These codes are compared with the text a row emits in operationRequested and are passed on to
// ConnectionOperations::send(), so their spelling has to match on both sides.
const QString kStart = QStringLiteral("start");
const QString kPause = QStringLiteral("pause");
const QString kExit = QStringLiteral("exit");

// The word an action code is shown with; empty for an unknown code.
QString wordFor(const QString &action)
{
    if (action == kStart)
        return QStringLiteral("开启");
    if (action == kPause)
        return QStringLiteral("暂停");
    if (action == kExit)
        return QStringLiteral("退出");
    // An empty word is the signal for _singleOperation() and _batchOperation() to stop before any
    // dialog opens.
    return QString();
}

ButtonTone toneFor(const QString &action)
{
    if (action == kExit)
        return ButtonTone::danger;
    if (action == kPause)
        return ButtonTone::notice;
    // Unknown codes would end up here with "start", but both callers have already returned on an
    // empty wordFor().
    return ButtonTone::brand;
}

QString errorText(const std::exception &error)
{
    // what() gives raw bytes; reading them as UTF-8 keeps Chinese text intact in the strip and the
    // log.
    return QString::fromUtf8(error.what());
}

// The icon buttons of the page: back, refresh and the page arrows.
IconToolButton::Style iconButtonStyle()
{
    return {.size = Theme::joinedIconButtonSize, .hover = Theme::joinedIconButtonHover};
}

// A view of one centred column in this page's spacing.
QWidget *centredColumn(std::initializer_list<QWidget *> widgets, QWidget *parent)
{
    return CentredColumn::create(widgets, parent, Theme::joinedStateSpacing);
}

} // namespace

JoinedConnectionsPage::JoinedConnectionsPage(QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("JoinedConnectionsPage"));
    setAccessibleName(tr("已加入的对接"));
    // Qt fills the widget from the palette's Window colour only when this flag is on, so the flag
    // and the colour set below belong together.
    setAutoFillBackground(true);
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, Theme::joinedBackground);
    setPalette(palette);
    // The callback is redraw(), which uses the batch bar, the content stack and the rows without
    // null checks. No load may start before the build calls below have created them.
    _joined = new PagedLoader<JoinedConnectionItem>(
        &ConnectionApi::getJoinedConnectionList,
        {.listName = QStringLiteral("已加入对接列表"),
         .logTag = QStringLiteral("JOINED_CONNECTION"),
         .pageSize = ConnectionApi::pageSize},
        [this] { redraw(); }, this);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(Theme::joinedMargin, Theme::joinedMargin, Theme::joinedMargin, Theme::joinedMargin);
    layout->setSpacing(Theme::joinedSectionSpacing);
    layout->addWidget(buildTitleBar());
    layout->addWidget(_buildBatchOperationButtons());
    // The stretch factor gives all spare height to the content, so the title and batch bars keep
    // their natural height.
    layout->addWidget(buildContent(), 1);

    // Sets the batch bar's visibility and the content view from the loader's state before the
    // first load; it needs every widget built above.
    redraw();
    // The page may be closed before the delayed call runs, so the lambda holds a QPointer instead
    // of this.
    LazyLoader::delayedLoad([self = QPointer<JoinedConnectionsPage>(this)] { return loadJoinedConnectionsIfOpen(self); });
}

JoinedConnectionsPage::~JoinedConnectionsPage() = default;

// ---------------------------------------------------------------------------------------------
// Building

QWidget *JoinedConnectionsPage::buildTitleBar()
{
    auto *bar = new QWidget(this);
    auto *row = new QHBoxLayout(bar);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(Theme::joinedHeaderSpacing);
    auto *back = IconToolButton::create(Icons::Kind::Back, tr("返回"), bar, iconButtonStyle());
    connect(back, &QAbstractButton::clicked, this, &JoinedConnectionsPage::goBack);
    row->addWidget(back);
    auto *title = TextLabel::create(tr("已加入的对接"), Theme::joinedTitle, bar);
    title->setAccessibleName(title->text());
    row->addWidget(title);
    row->addStretch(1);
    auto *refresh = IconToolButton::create(Icons::Kind::Refresh, tr("刷新"), bar, iconButtonStyle());
    // The page number is read at the moment of the click, so a refresh stays on the page the
    // loader is at then. The result is not awaited: what the load brings reaches the widgets
    // through redraw().
    connect(refresh, &QAbstractButton::clicked, this, [this] { _joined->load(_joined->currentPage()); });
    row->addWidget(refresh);
    return bar;
}

QWidget *JoinedConnectionsPage::_buildBatchOperationButtons()
{
    auto *bar = SurfacePanel::framed(QStringLiteral("joinedBatchBar"), Theme::joinedPanel, this);
    _batchBar = bar;
    bar->setAccessibleName(tr("批量操作"));
    auto *row = new QHBoxLayout(bar);
    row->setContentsMargins(Theme::joinedBarPadding, Theme::joinedBarVertical, Theme::joinedBarPadding,
                            Theme::joinedBarVertical);
    row->setSpacing(Theme::joinedBarSpacing);
    // Created without text; redrawBatchBar() writes either the number selected or the plain title.
    _batchText = TextLabel::create(QString(), Theme::joinedBarText, bar);
    row->addWidget(_batchText);
    row->addSpacing(Theme::joinedBarSpacing);

    // The outer lambda captures by reference because it is used only inside this method. The click
    // handler outlives the method, so it captures its own copy of the action code.
    const auto addButton = [&](const QString &text, Icons::Kind icon, const QColor &colour, const QString &action) {
        auto *button = new ConnectionActionButton(text, icon, colour, bar);
        button->setFixedHeight(Theme::joinedBatchButtonHeight);
        connect(button, &QAbstractButton::clicked, this, [this, action] { _batchOperation(action); });
        row->addWidget(button);
        return button;
    };
    _batchStartButton = addButton(tr("批量开启"), Icons::Kind::Play, Theme::joinedStartColour, kStart);
    _batchPauseButton = addButton(tr("批量暂停"), Icons::Kind::Pause, Theme::joinedPauseColour, kPause);
    _batchExitButton = addButton(tr("批量退出"), Icons::Kind::Exit, Theme::joinedExitColour, kExit);
    row->addStretch(1);

    auto *clear = new CustomButton(tr("清空选择"), ButtonType::text, bar);
    clear->setButtonSize(ButtonSize::small);
    // Passing false empties the selection whatever its size, then redraws the bar, the header box
    // and the rows.
    connect(clear, &QAbstractButton::clicked, this, [this] { _toggleSelectAll(false); });
    _clearSelectionButton = clear;
    row->addWidget(clear);
    return bar;
}

QWidget *JoinedConnectionsPage::buildContent()
{
    // The stack holds the loading, error, empty and list views, and redraw() picks the one on
    // show. Switching views does not destroy the list, so its rows survive a reload or an error.
    _content = new QStackedWidget(this);

    auto *spinner = new BusySpinner(Theme::spinnerSize, Theme::brand);
    spinner->setAccessibleName(tr("正在加载已加入的对接"));
    _loadingView = centredColumn({spinner}, _content);

    _errorText = TextLabel::create(QString(), Theme::joinedErrorText, nullptr);
    _errorText->setObjectName(QStringLiteral("joinedErrorText"));
    _errorText->setWordWrap(true);
    _errorText->setAlignment(Qt::AlignCenter);
    // Lets the user mark the error text with the mouse and copy it.
    _errorText->setTextInteractionFlags(Qt::TextSelectableByMouse);
    auto *retry = new CustomButton(tr("重试"), ButtonType::outline);
    retry->setButtonSize(ButtonSize::medium);
    retry->setIconKind(Icons::Kind::Refresh);
    // Retry goes back to page 1, whichever page had failed, unlike refresh, which keeps the
    // current page.
    connect(retry, &QAbstractButton::clicked, this, [this] { _joined->load(1); });
    _errorView = centredColumn({IconLabel::create(Icons::Kind::Error, Theme::error, Theme::joinedStateIconPx, nullptr), _errorText, retry},
                               _content);

    auto *emptyIcon = IconLabel::create(Icons::Kind::Link, Theme::joinedEmptyIcon, Theme::joinedStateIconPx, nullptr);
    _emptyView = centredColumn({emptyIcon, TextLabel::create(tr("暂无已加入的对接"), Theme::joinedEmptyText, nullptr)},
                               _content);

    _listView = buildConnectionList();
    for (QWidget *view : {_loadingView, _errorView, _emptyView, _listView})
        _content->addWidget(view);
    return _content;
}

QWidget *JoinedConnectionsPage::buildConnectionList()
{
    auto *view = new QWidget(this);
    auto *column = new QVBoxLayout(view);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(Theme::joinedSectionSpacing);

    auto *panel = SurfacePanel::framed(QStringLiteral("joinedListPanel"), Theme::joinedPanel, view);
    auto *panelLayout = new QVBoxLayout(panel);
    // Inside the border and its rounded corners.
    panelLayout->setContentsMargins(1, Theme::joinedPanelInset, 1, Theme::joinedPanelInset);
    panelLayout->setSpacing(0);
    // Has to run before setTabAnchor() below, because building the header is what assigns
    // _selectAll.
    panelLayout->addWidget(_buildListHeader());
    panelLayout->addWidget(SurfacePanel::divider(Theme::joinedDivider, panel));

    _rows = new JoinedConnectionListView(&JoinedConnectionsPage::_formatDateTime, panel);
    _rows->setTabAnchor(_selectAll);
    connect(_rows, &JoinedConnectionListView::selectionToggled, this, &JoinedConnectionsPage::_toggleSelection);
    connect(_rows, &JoinedConnectionListView::copyRequested, this, &JoinedConnectionsPage::_copyConnectionCode);
    connect(_rows, &JoinedConnectionListView::operationRequested, this,
            [this](const JoinedConnectionItem &item, const QString &action) { _singleOperation(item, action); });
    // The rows take the height left over by the fixed-height header.
    panelLayout->addWidget(_rows, 1);
    column->addWidget(panel, 1);
    column->addWidget(buildPagination());
    return view;
}

QWidget *JoinedConnectionsPage::_buildListHeader()
{
    auto *header = new QWidget(this);
    header->setFixedHeight(Theme::joinedHeaderHeight);
    _selectAll = new SelectionCheckBox(tr("全选本页"), header);
    // The third state stands for a page that is only partly selected; redrawSelection() sets it.
    _selectAll->setTristate(true);
    // The box shows the selection; a click (or assistive technology's Toggle action, which changes
    // the state without a click) selects the whole page only when nothing is selected.
    connect(_selectAll, &QCheckBox::stateChanged, this, [this] { _toggleSelectAll(_selectedCodes.isEmpty()); });

    std::array<QWidget *, 6> titles{};
    const QStringList texts{tr("项目信息"), tr("价格"), tr("运营商/归属地"), tr("号段信息"), tr("状态"), tr("加入时间")};
    for (std::size_t index = 0; index < titles.size(); ++index)
        titles[index] = TextLabel::create(texts[int(index)], Theme::joinedHeader, header);
    // In line with the text inside the clickable project cells.
    static_cast<QLabel *>(titles[0])->setIndent(Theme::joinedCodeCellPadding);
    // An empty widget stands in for the rows' action buttons. Without it the header would lack the
    // fixed last column and its titles would drift from the cells below.
    auto *actions = new QWidget(header);
    // The rows share this column arrangement, so a change of widths belongs in arrangeColumns(),
    // where header and rows both follow it.
    JoinedConnectionRow::arrangeColumns(new QHBoxLayout(header), _selectAll, titles, actions);
    return header;
}

QWidget *JoinedConnectionsPage::buildPagination()
{
    _pagination = new PagerBar({.objectName = QStringLiteral("joinedPagination"),
                                .spacing = Theme::joinedPaginationSpacing,
                                .textPx = Theme::joinedPaginationPx,
                                .buttonStyle = iconButtonStyle()},
                               this);
    // The target is worked out from the loader's page at the time of the click: on page 3, the
    // arrows ask for 2 and 4.
    connect(_pagination, &PagerBar::previousRequested, this, [this] { _joined->load(_joined->currentPage() - 1); });
    connect(_pagination, &PagerBar::nextRequested, this, [this] { _joined->load(_joined->currentPage() + 1); });
    return _pagination;
}

// ---------------------------------------------------------------------------------------------
// Redrawing

void JoinedConnectionsPage::redraw()
{
    // Runs before anything is drawn, since the bar and the header box read _selectedCodes.
    // Clearing only on a new generation keeps the selection through redraws that bring no new
    // page, such as one for a failed reload.
    if (_selectionGeneration != _joined->pageGeneration()) {
        _selectionGeneration = _joined->pageGeneration();
        _selectedCodes.clear();
    }
    redrawBatchBar();
    const auto &page = _joined->page();
    // The order of the branches is the priority: loading hides an earlier error and the old rows,
    // and an error hides rows the loader still holds. The empty view appears only when neither
    // applies.
    if (_joined->isLoading()) {
        _content->setCurrentWidget(_loadingView);
    } else if (_joined->error()) {
        _errorText->setText(*_joined->error());
        _content->setCurrentWidget(_errorView);
    } else if (!page || page->list.empty()) {
        _content->setCurrentWidget(_emptyView);
    } else {
        // With rows built for generation 3, a redraw at generation 4 rebuilds them once, and
        // further redraws at 4 keep the same rows. Loading, error and empty states leave
        // _shownGeneration alone, so a page that arrived meanwhile is still built when the list is
        // next shown.
        if (_shownGeneration != _joined->pageGeneration()) {
            _shownGeneration = _joined->pageGeneration();
            _rows->setItems(page->list);
        }
        // Follows setItems() so that newly built rows also receive the current selection.
        redrawSelection();
        redrawPagination();
        _content->setCurrentWidget(_listView);
    }
}

void JoinedConnectionsPage::redrawBatchBar()
{
    // Shown whenever there are rows, also while they reload and above the error of a failed reload.
    _batchBar->setVisible(_joined->page() && !_joined->page()->list.empty());
    const qsizetype selected = _selectedCodes.size();
    // With 3 codes selected the bar reads "已选择 3 项", its operation buttons are enabled and the
    // clear button is visible; with none it reads "批量操作", the buttons are disabled and the clear
    // button is hidden.
    _batchText->setText(selected > 0 ? tr("已选择 %1 项").arg(selected) : tr("批量操作"));
    for (QWidget *button : {static_cast<QWidget *>(_batchStartButton), static_cast<QWidget *>(_batchPauseButton),
                            static_cast<QWidget *>(_batchExitButton)})
        button->setEnabled(selected > 0);
    _clearSelectionButton->setVisible(selected > 0);
}

void JoinedConnectionsPage::redrawSelection()
{
    // No page counts as zero rows. The rows > 0 test below then keeps the header box from being
    // ticked because 0 equals 0.
    const qsizetype rows = _joined->page() ? qsizetype(_joined->page()->list.size()) : 0;
    // Comparing counts is enough because _selectedCodes holds each code once and only codes of the
    // page on show. On a page of 10 rows, 0 selected gives unchecked, 4 partially checked and 10
    // checked.
    const qsizetype selected = _selectedCodes.size();
    Qt::CheckState state = Qt::Unchecked;
    if (rows > 0 && selected == rows)
        state = Qt::Checked;
    else if (selected > 0)
        state = Qt::PartiallyChecked;
    {
        // Without the blocker, setCheckState() would emit stateChanged and run _toggleSelectAll()
        // again. Ticking one row of ten, for instance, would turn the box partial, the handler
        // would find a selection that is not empty, and the new tick would be cleared at once.
        const QSignalBlocker blocker(_selectAll);
        _selectAll->setCheckState(state);
    }
    // The rows get the whole list, so one call both ticks the selected rows and unticks the
    // others.
    _rows->setSelection(_selectedCodes);
}

void JoinedConnectionsPage::redrawPagination()
{
    // With one page or none the pager is hidden and setPage() is skipped; its numbers are brought
    // up to date when a second page exists.
    const bool shown = _joined->pageCount() > 1;
    _pagination->setVisible(shown);
    if (!shown)
        return;
    _pagination->setPage(_joined->currentPage(), _joined->pageCount());
}

// ---------------------------------------------------------------------------------------------
// Loading

QCoro::Task<> JoinedConnectionsPage::loadJoinedConnectionsIfOpen(QPointer<JoinedConnectionsPage> self)
{
    // A static coroutine with the pointer as a by-value parameter: the copy lives in the
    // coroutine's frame, and if the page is gone by now nothing is loaded.
    if (self)
        co_await self->_joined->load(1);
}

// ---------------------------------------------------------------------------------------------
// Selection

void JoinedConnectionsPage::_toggleSelectAll(bool value)
{
    if (value) {
        // Adds only codes that are missing, so codes already selected keep their place and none is
        // sent twice. With no page there is nothing to add.
        if (_joined->page())
            for (const JoinedConnectionItem &item : _joined->page()->list)
                if (!_selectedCodes.contains(item.connectionCode))
                    _selectedCodes.append(item.connectionCode);
    } else {
        _selectedCodes.clear();
    }
    // Both redraws are needed after any change of _selectedCodes; the selection changes without a
    // new page, so redraw() and its check of generations are not involved.
    redrawBatchBar();
    redrawSelection();
}

void JoinedConnectionsPage::_toggleSelection(const QString &code, bool value)
{
    if (value) {
        if (!_selectedCodes.contains(code))
            _selectedCodes.append(code);
    } else {
        // Does nothing if the code is not selected, so repeated unticking is harmless.
        _selectedCodes.removeAll(code);
    }
    redrawBatchBar();
    redrawSelection();
}

// ---------------------------------------------------------------------------------------------
// Operations

QCoro::Task<> JoinedConnectionsPage::_singleOperation(JoinedConnectionItem row, QString action)
{
    // The row and the action are by-value parameters because the coroutine suspends at the dialog
    // and outlives the references the signal handed over.
    const QString word = wordFor(action);
    if (word.isEmpty())
        co_return;
    // Taken before the first wait: the page may be destroyed while the dialog is open, and after
    // that this must not be used.
    QPointer<JoinedConnectionsPage> self(this);
    const QString title = word + QStringLiteral("对接");
    // For "exit" and the code A1, the title is "退出对接", the question "确定要退出对接码 "A1" 吗？" and the
    // button "确定退出".
    const QString message =
        QStringLiteral("确定要") + word + QStringLiteral("对接码 \"") + row.connectionCode + QStringLiteral("\" 吗？");
    const QString detail = QStringLiteral("项目：") + row.projectName;
    const QString confirm = QStringLiteral("确定") + word;
    const ButtonTone tone = toneFor(action);
    const bool confirmed = co_await OperationConfirmDialog::ask(this, title, message, detail, confirm, tone);
    // self is tested first, and the next step is called through it rather than through this.
    if (self && confirmed)
        co_await self->_performSingleOperation(action, row.connectionCode);
}

QCoro::Task<> JoinedConnectionsPage::_performSingleOperation(QString action, QString code)
{
    // Checked after the confirmation and before any wait, so members can still be used directly
    // here. Without a token the user gets a message and no request is sent.
    if (!UserManager::currentToken) {
        _showMessage(UserManager::notSignedInText, true);
        co_return;
    }
    QPointer<JoinedConnectionsPage> self(this);
    // A copy, so that the request keeps its token even if currentToken changes while the answer is
    // awaited.
    const QString token = *UserManager::currentToken;
    // The block covers the reload as well as the request, so an exception from either ends in the
    // catch below.
    try {
        QString word;
        if (action == kExit) {
            word = QStringLiteral("退出");
            AppLogger::info(QStringLiteral("开始退出对接: ") + code, kSingleTag);
        } else {
            // Anything but "start" is worded as a pause here; _singleOperation() has already
            // turned away unknown codes.
            word = action == kStart ? QStringLiteral("开启") : QStringLiteral("暂停");
            AppLogger::info(QStringLiteral("开始") + word + QStringLiteral("对接: ") + code, kSingleTag);
        }
        // send() takes a list, so a single operation goes the same way as a batch, with one code
        // in it.
        QStringList codes;
        codes.append(code);
        const ApiOutcome result = co_await ConnectionOperations::send(action, codes, token);
        if (result.success) {
            if (self)
                self->_showMessage(word + QStringLiteral("成功"));
            // Logging does not depend on the page: the outcome is recorded even if the user has
            // left it, while the strip and the reload need self.
            AppLogger::success(word + QStringLiteral("对接成功: ") + code, kSingleTag);
            if (self)
                co_await self->_joined->load(self->_joined->currentPage());
        } else {
            if (self)
                self->_showMessage(word + QStringLiteral("失败: ") + result.message, true);
            // A refused operation does not reload, so the rows and the selection remain as they
            // were.
            AppLogger::error(word + QStringLiteral("对接失败"), result.message, kSingleTag);
        }
    } catch (const std::exception &error) {
        // The action code itself, e.g. "exit操作失败: ...".
        if (self)
            self->_showMessage(action + QStringLiteral("操作失败: ") + errorText(error), true);
        AppLogger::error(QStringLiteral("单个操作异常"), errorText(error), kSingleTag);
    }
}

QCoro::Task<> JoinedConnectionsPage::_batchOperation(QString action)
{
    // The codes as selected now: changes while the dialog is open do not reach the request.
    const QStringList codes = _selectedCodes;
    // Guards the request itself, in addition to the buttons being disabled without a selection.
    if (codes.isEmpty())
        co_return;
    const QString word = wordFor(action);
    if (word.isEmpty())
        co_return;
    QPointer<JoinedConnectionsPage> self(this);
    const QString title = QStringLiteral("批量") + word;
    // arg() applies to the last literal only, not to the joined text. For "start" with 3 codes the
    // question is "确定要开启选中的 3 个对接吗？".
    const QString message = QStringLiteral("确定要") + word + QStringLiteral("选中的 %1 个对接吗？").arg(codes.size());
    const QString confirm = QStringLiteral("确定") + word;
    const ButtonTone tone = toneFor(action);
    const bool confirmed = co_await OperationConfirmDialog::ask(this, title, message, QString(), confirm, tone);
    // Hands over the codes copied before the dialog, the same ones the question counted, not the
    // present selection.
    if (self && confirmed)
        co_await self->_performBatchOperation(action, codes);
}

QCoro::Task<> JoinedConnectionsPage::_performBatchOperation(QString action, QStringList codes)
{
    // The same order as in the single operation: the token is tested and copied and the QPointer
    // taken before the first wait.
    if (!UserManager::currentToken) {
        _showMessage(UserManager::notSignedInText, true);
        co_return;
    }
    QPointer<JoinedConnectionsPage> self(this);
    const QString token = *UserManager::currentToken;
    const QString count = QString::number(codes.size());
    try {
        QString word;
        if (action == kExit) {
            word = QStringLiteral("退出");
            AppLogger::info(QStringLiteral("开始批量退出对接: ") + count + QStringLiteral("个"), kBatchTag);
        } else {
            word = action == kStart ? QStringLiteral("开启") : QStringLiteral("暂停");
            AppLogger::info(QStringLiteral("开始批量") + word + QStringLiteral("对接: ") + count + QStringLiteral("个"),
                            kBatchTag);
        }
        // One call carries all the codes and returns one outcome, so the strip and the log report
        // success or failure for the batch as a whole.
        const ApiOutcome result = co_await ConnectionOperations::send(action, codes, token);
        if (result.success) {
            if (self)
                self->_showMessage(QStringLiteral("批量") + word + QStringLiteral("成功"));
            AppLogger::success(QStringLiteral("批量") + word + QStringLiteral("对接成功: ") + count + QStringLiteral("个"),
                               kBatchTag);
            // The reload empties the selection.
            if (self)
                co_await self->_joined->load(self->_joined->currentPage());
        } else {
            // The selection stays as it is.
            if (self)
                self->_showMessage(QStringLiteral("批量") + word + QStringLiteral("失败: ") + result.message, true);
            AppLogger::error(QStringLiteral("批量") + word + QStringLiteral("对接失败"), result.message, kBatchTag);
        }
    } catch (const std::exception &error) {
        if (self)
            self->_showMessage(QStringLiteral("批量") + action + QStringLiteral("操作失败: ") + errorText(error), true);
        // Uses the log tag of batches, and is written whether or not the page still exists.
        AppLogger::error(QStringLiteral("批量操作异常"), errorText(error), kBatchTag);
    }
}

// ---------------------------------------------------------------------------------------------
// Copy, messages, dates, back

void JoinedConnectionsPage::_copyConnectionCode(const QString &code)
{
    if (const std::optional<QString> failure = Clipboard::copy(code)) {
        AppLogger::error(QStringLiteral("复制对接码失败"), *failure, kCopyTag);
        MessageStrip::showMessage(this, QStringLiteral("复制失败，请重试"), MessageStrip::Kind::Error,
                                  Theme::joinedCopyStripDuration);
        return;
    }
    MessageStrip::showMessage(this, QStringLiteral("对接码 \"") + code + QStringLiteral("\" 已复制到剪切板"),
                              MessageStrip::Kind::Success, Theme::joinedCopyStripDuration);
    AppLogger::info(QStringLiteral("对接码复制成功: ") + code, kCopyTag);
}

void JoinedConnectionsPage::_showMessage(const QString &text, bool isError)
{
    // Results of operations stay for 3000 ms, the strips about copying for 2000 ms, which is why
    // _copyConnectionCode() calls MessageStrip itself.
    MessageStrip::showMessage(this, text, isError ? MessageStrip::Kind::Error : MessageStrip::Kind::Success,
                              Theme::joinedStripDuration);
}

QString JoinedConnectionsPage::_formatDateTime(const QString &text)
{
    // A time that cannot be converted is shown as it was received instead of leaving the cell
    // blank. Being static, the method can be handed to the list view as a plain function without
    // tying it to a page.
    return DateTimeText::utcMinutes(text, DateTimeText::TimePart::Required).value_or(text);
}

void JoinedConnectionsPage::goBack()
{
    // Pops only while this page is the navigator's current screen, so a late or repeated click
    // cannot close a different one. Without a navigator nothing happens.
    if (Navigator *navigator = Navigator::of(this); navigator && navigator->currentScreen() == this)
        navigator->pop();
}
