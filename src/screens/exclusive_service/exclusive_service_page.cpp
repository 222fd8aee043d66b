#include "screens/exclusive_service/exclusive_service_page.h"

#include "platform/clipboard.h"
#include "screens/app_routes.h"
#include "screens/exclusive_service/connection_offer_cell.h"
#include "screens/exclusive_service/connection_offer_row.h"
#include "screens/exclusive_service/exclusive_service_style.h"
#include "screens/exclusive_service/join_connection_dialog.h"
#include "screens/exclusive_service/join_progress_strip.h"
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
#include "widgets/common/navigation_helper.h"
#include "widgets/common/pager_bar.h"
#include "widgets/common/scroll_area_accessible.h"
#include "widgets/common/slim_scroll_bar.h"
#include "widgets/common/surface_panel.h"
#include "widgets/common/text_label.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

const QString kJoinTag = QStringLiteral("CONNECTION_JOIN");
const QString kCopyTag = QStringLiteral("COPY");

QPixmap iconPixmap(Icons::Kind kind, const QColor &colour, int size, qreal ratio)
{
    return Icons::icon(kind, colour).pixmap(QSize(size, size), ratio);
}

// The link icon struck through: no connections.
QPixmap brokenLinkPixmap(const QColor &colour, int size, qreal ratio)
{
    // The pixmap carries its device ratio, so the painter works in units of size, whatever the
    // number of real pixels.
    QPixmap pixmap = iconPixmap(Icons::Kind::Link, colour, size, ratio);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    const qreal inset = size * 0.12;
    // A gap in the background's colour under the stroke keeps the stroke apart from the link.
    painter.setCompositionMode(QPainter::CompositionMode_Clear);
    // For size 48 the stroke runs from 5.76 to 42.24 on both axes. The erased band is about 6.9
    // wide and the line drawn into it 3, which leaves a gap of about 1.9 on either side.
    painter.setPen(QPen(Qt::transparent, size / 7.0, Qt::SolidLine, Qt::RoundCap));
    painter.drawLine(QPointF(inset, inset), QPointF(size - inset, size - inset));
    // Clear mode would erase again instead of drawing, so the normal mode has to come back before
    // the visible stroke.
    painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
    painter.setPen(QPen(colour, size / 16.0, Qt::SolidLine, Qt::RoundCap));
    painter.drawLine(QPointF(inset, inset), QPointF(size - inset, size - inset));
    return pixmap;
}

// The icon buttons of the page: refresh and the page arrows.
IconToolButton::Style iconButtonStyle()
{
    return {.size = Theme::exclusiveIconButtonSize, .hover = Theme::exclusiveIconButtonHover};
}

// A view of one centred column in this page's spacing.
QWidget *centredColumn(std::initializer_list<QWidget *> widgets, QWidget *parent)
{
    return CentredColumn::create(widgets, parent, 12, QMargins(24, 0, 24, 0));
}

} // namespace

ExclusiveServicePage::ExclusiveServicePage(QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("ExclusiveServicePage"));
    setAccessibleName(QStringLiteral("专属对接"));
    // The loader's callback uses the stacked views and the row layout, so no load may start before
    // _buildContent() has run. The button handlers read _connections only when they are clicked.
    _connections = new PagedLoader<ConnectionCode>(
        &ConnectionApi::getConnectionList,
        {.listName = QStringLiteral("专属对接列表"),
         .logTag = QStringLiteral("CONNECTION"),
         .pageSize = ConnectionApi::pageSize},
        [this] { redraw(); }, this);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(Theme::exclusiveMargin, Theme::exclusiveMargin, Theme::exclusiveMargin,
                               Theme::exclusiveMargin);
    layout->setSpacing(Theme::exclusiveSectionSpacing);
    layout->addWidget(_buildHeader());
    layout->addWidget(_buildContent(), 1);

    // Sets the view that fits the loader's state before any load has been started from here.
    redraw();
    // The delayed call holds a guarded pointer, not this: the page may be closed before the call
    // comes.
    LazyLoader::delayedLoad(
        [self = QPointer<ExclusiveServicePage>(this)] { return loadConnectionListIfOpen(self); });
}

ExclusiveServicePage::~ExclusiveServicePage()
{
    // The progress of a join belongs to the page: it goes with it.
    hideJoinProgress();
}

// ---------------------------------------------------------------------------------------------
// Building

QWidget *ExclusiveServicePage::_buildHeader()
{
    auto *header = new QWidget(this);
    header->setObjectName(QStringLiteral("exclusiveHeader"));
    auto *row = new QHBoxLayout(header);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(Theme::exclusiveHeaderSpacing);

    const int iconPx = Theme::exclusiveTitleIconPx;
    QLabel *icon = IconLabel::create(iconPixmap(Icons::Kind::Link, Theme::exclusiveTitleIcon, iconPx, devicePixelRatioF()),
                             iconPx, header);
    // The icon is decoration beside a title that says the same, so it gets no name of its own for
    // assistive technology.
    icon->setAccessibleName(QString());
    row->addWidget(icon);
    QLabel *title = TextLabel::create(QStringLiteral("专属对接"), Theme::exclusiveTitle, header);
    title->setAccessibleName(QStringLiteral("专属对接"));
    row->addWidget(title);
    row->addStretch(1);

    auto *joined = new CustomButton(QStringLiteral("已加入的对接"), ButtonType::outline, header);
    joined->setButtonSize(ButtonSize::medium);
    joined->setIconKind(Icons::Kind::List);
    connect(joined, &QAbstractButton::clicked, this, &ExclusiveServicePage::_showJoinedConnections);
    row->addWidget(joined);

    QToolButton *refresh =
        IconToolButton::create(Icons::Kind::Refresh, QStringLiteral("刷新"), header, iconButtonStyle());
    // The page number is read at the click, so a refresh on page 3 asks for page 3 again. The
    // result of load() is not awaited; the loader's callback redraws the page.
    connect(refresh, &QAbstractButton::clicked, this, [this] { _connections->load(_connections->currentPage()); });
    row->addWidget(refresh);
    return header;
}

QWidget *ExclusiveServicePage::_buildContent()
{
    _content = new QStackedWidget(this);
    _content->setObjectName(QStringLiteral("exclusiveContent"));
    const qreal ratio = devicePixelRatioF();
    const int iconPx = Theme::exclusiveStateIconPx;

    auto *spinner = new BusySpinner(Theme::spinnerSize, Theme::brand);
    spinner->setAccessibleName(QStringLiteral("正在加载专属对接"));
    _loadingView = centredColumn({spinner}, _content);

    QLabel *errorIcon = IconLabel::create(iconPixmap(Icons::Kind::Error, Theme::exclusiveErrorIcon, iconPx, ratio), iconPx,
                                  nullptr);
    errorIcon->setAccessibleName(QStringLiteral("错误"));
    _errorText = TextLabel::create(QString(), Theme::exclusiveErrorText, nullptr);
    _errorText->setObjectName(QStringLiteral("exclusiveErrorText"));
    _errorText->setWordWrap(true);
    _errorText->setAlignment(Qt::AlignCenter);
    _errorText->setTextInteractionFlags(Qt::TextSelectableByMouse);
    auto *retry = new CustomButton(QStringLiteral("重试"), ButtonType::primary);
    retry->setButtonSize(ButtonSize::medium);
    retry->setIconKind(Icons::Kind::Refresh);
    connect(retry, &QAbstractButton::clicked, this, [this] { _connections->load(1); });
    _errorView = centredColumn({errorIcon, _errorText, retry}, _content);

    QLabel *emptyIcon = IconLabel::create(brokenLinkPixmap(Theme::exclusiveEmptyIcon, iconPx, ratio), iconPx, nullptr);
    emptyIcon->setAccessibleName(QString());
    _emptyView = centredColumn(
        {emptyIcon, TextLabel::create(QStringLiteral("暂无专属对接数据"), Theme::exclusiveEmptyText, nullptr)},
        _content);

    // The two builders called below also set _rowScroll, _rowLayout and _pagination, which
    // redrawRows() and redrawPagination() use without a check.
    _listView = new QWidget(_content);
    auto *listLayout = new QVBoxLayout(_listView);
    listLayout->setContentsMargins(0, 0, 0, 0);
    listLayout->setSpacing(Theme::exclusiveSectionSpacing);
    listLayout->addWidget(_buildConnectionList(), 1);
    listLayout->addWidget(_buildPagination());

    // The stack makes the first widget added its current one, so the loading view is in front
    // until redraw() chooses. Views are switched by pointer, so their order matters for nothing
    // else.
    for (QWidget *view : {_loadingView, _errorView, _emptyView, _listView})
        _content->addWidget(view);
    return _content;
}

QWidget *ExclusiveServicePage::_buildConnectionList()
{
    QFrame *panel = SurfacePanel::framed(QStringLiteral("connectionListPanel"), Theme::exclusivePanel, this);
    panel->setAccessibleName(QStringLiteral("专属对接列表"));
    auto *layout = new QVBoxLayout(panel);
    layout->setContentsMargins(1, 1, 1, 1);
    layout->setSpacing(0);
    layout->addWidget(_buildListHeader());
    layout->addWidget(SurfacePanel::divider(Theme::exclusiveDivider, panel));

    ScrollAreaAccessible::install();
    _rowScroll = new QScrollArea(panel);
    _rowScroll->setObjectName(QStringLiteral("connectionRows"));
    _rowScroll->setWidgetResizable(true);
    _rowScroll->setFrameShape(QFrame::NoFrame);
    _rowScroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    _rowScroll->viewport()->setAutoFillBackground(false);
    SlimScrollBar::apply(_rowScroll, Theme::slimScrollBar);
    QScrollBar *bar = _rowScroll->verticalScrollBar();
    // While the scroll bar takes room from the rows, the column titles leave the same room.
    connect(bar, &QScrollBar::rangeChanged, this, [this](int, int maximum) {
        QLayout *titles = findChild<QWidget *>(QStringLiteral("connectionListHeader"))->layout();
        QMargins margins = titles->contentsMargins();
        margins.setRight(Theme::exclusiveRowPadding + (maximum > 0 ? Theme::slimScrollBar.width : 0));
        titles->setContentsMargins(margins);
    });
    auto *rows = new QWidget(_rowScroll);
    _rowLayout = new QVBoxLayout(rows);
    _rowLayout->setContentsMargins(0, 0, 0, 0);
    _rowLayout->setSpacing(0);
    _rowLayout->addStretch(1);
    _rowScroll->setWidget(rows);
    // setWidget() fills the content's background; the rows sit on the panel's white.
    rows->setAutoFillBackground(false);
    layout->addWidget(_rowScroll, 1);
    return panel;
}

QWidget *ExclusiveServicePage::_buildListHeader()
{
    auto *header = new QWidget(this);
    header->setObjectName(QStringLiteral("connectionListHeader"));
    QHBoxLayout *columns = ConnectionOfferRow::createColumns(header);
    // createColumns() leaves no room above and below. The left and right padding must equal that
    // of the rows; the right one is later adjusted by the scroll bar's handler in
    // _buildConnectionList().
    columns->setContentsMargins(Theme::exclusiveRowPadding, 12, Theme::exclusiveRowPadding, 12);
    // The titles stand in column order, one for each entry of Theme::exclusiveShares. With six of
    // them, titles.size() is also the index of the action column below; a title more or less would
    // shift that cell out of its fixed width.
    const QStringList titles{QStringLiteral("项目信息"), QStringLiteral("价格"),     QStringLiteral("运营商/归属地"),
                             QStringLiteral("号段信息"), QStringLiteral("供卡状态"), QStringLiteral("创建时间")};
    for (int column = 0; column < titles.size(); ++column) {
        QLabel *title = TextLabel::create(titles[column], Theme::exclusiveHeader, header);
        title->setWordWrap(true);
        // The project title stands over the texts of the project cells, which sit inset in their button.
        if (column == 0)
            title->setContentsMargins(ConnectionOfferCell::contentInset, 0, 0, 0);
        ConnectionOfferRow::addCell(columns, column, title);
    }
    // The action column has no title.
    ConnectionOfferRow::addCell(columns, int(titles.size()), new QWidget(header));
    return header;
}

ConnectionOfferRow *ExclusiveServicePage::_buildConnectionItem(const ConnectionCode &connection)
{
    auto *row = new ConnectionOfferRow(connection, _formatDateTime(connection.createdAt), _rowScroll->widget());
    connect(row, &ConnectionOfferRow::copyRequested, this, &ExclusiveServicePage::_copyConnectionCode);
    // The connection is captured by value: the row may outlive the loader's page it was built
    // from, and the join still needs the values.
    connect(row, &ConnectionOfferRow::joinRequested, this, [this, connection] { _joinConnection(connection); });
    return row;
}

QWidget *ExclusiveServicePage::_buildPagination()
{
    _pagination = new PagerBar({.objectName = QStringLiteral("connectionPagination"),
                                .spacing = Theme::exclusivePaginationSpacing,
                                .textPx = Theme::exclusivePaginationPx,
                                .buttonStyle = iconButtonStyle()},
                               this);
    // The handlers take the page from the loader at the click, so on page 3 the arrows ask for
    // pages 2 and 4.
    connect(_pagination, &PagerBar::previousRequested, this,
            [this] { _connections->load(_connections->currentPage() - 1); });
    connect(_pagination, &PagerBar::nextRequested, this,
            [this] { _connections->load(_connections->currentPage() + 1); });
    return _pagination;
}

// ---------------------------------------------------------------------------------------------
// Redrawing

void ExclusiveServicePage::redraw()
{
    // The order of the tests decides: a running load hides an earlier error or page, and an error
    // hides a page that may still be held. Only the last branch may use page(), as the one before
    // it has ruled out a missing page and an empty list.
    if (_connections->isLoading()) {
        _content->setCurrentWidget(_loadingView);
    } else if (_connections->error()) {
        _errorText->setText(*_connections->error());
        _content->setCurrentWidget(_errorView);
    } else if (!_connections->page() || _connections->page()->list.empty()) {
        _content->setCurrentWidget(_emptyView);
    } else {
        // Rows and pager are brought up to date before the list view comes to the front, so the
        // rows of the previous page do not show for a moment.
        redrawRows();
        redrawPagination();
        _content->setCurrentWidget(_listView);
    }
}

void ExclusiveServicePage::redrawRows()
{
    // The same page drawn again keeps its row widgets and the user's scroll position.
    if (_shownGeneration == _connections->pageGeneration())
        return;
    _shownGeneration = _connections->pageGeneration();
    // Everything but the closing stretch goes.
    while (_rowLayout->count() > 1) {
        QLayoutItem *item = _rowLayout->takeAt(0);
        if (QWidget *widget = item->widget()) {
            // Out of the layout the widget is still a child of the rows widget and would stay
            // visible until its deletion. That is deferred to the event loop, so a row whose
            // signal is still being handled is not destroyed under it.
            widget->hide();
            widget->deleteLater();
        }
        // takeAt() hands over the layout item, which is separate from the widget and has to be
        // deleted here.
        delete item;
    }
    int index = 0;
    for (const ConnectionCode &connection : _connections->page()->list) {
        // Dividers go between rows only, and each insertion lands just before the stretch. Three
        // rows thus give row, divider, row, divider, row, stretch: six items.
        if (index > 0)
            _rowLayout->insertWidget(_rowLayout->count() - 1,
                                     SurfacePanel::divider(Theme::exclusiveDivider, _rowScroll->widget()));
        _rowLayout->insertWidget(_rowLayout->count() - 1, _buildConnectionItem(connection));
        ++index;
    }
    // A new page starts at its first row, even if the previous one was scrolled down.
    _rowScroll->ensureVisible(0, 0);
}

void ExclusiveServicePage::redrawPagination()
{
    // With a single page there is nothing to turn to, so the bar is hidden; its numbers are still
    // set.
    _pagination->setVisible(_connections->pageCount() > 1);
    _pagination->setPage(_connections->currentPage(), _connections->pageCount());
}

// ---------------------------------------------------------------------------------------------
// Loading

QCoro::Task<> ExclusiveServicePage::loadConnectionListIfOpen(QPointer<ExclusiveServicePage> self)
{
    // The function is static and owns its copy of the guarded pointer, so it can test for the page
    // without touching a page that is gone.
    if (self)
        co_await self->_connections->load(1);
}

// ---------------------------------------------------------------------------------------------
// Joining

QCoro::Task<> ExclusiveServicePage::_joinConnection(ConnectionCode connection)
{
    // The page can be destroyed while the dialog is open. After the wait only self tells whether
    // it still exists; this must not be used before that test. The connection is a by-value
    // parameter and so lives in the coroutine for the whole wait.
    QPointer<ExclusiveServicePage> self(this);
    const bool confirmed = co_await JoinConnectionDialog::ask(this, connection);
    if (self && confirmed)
        co_await self->_performJoinConnection(std::move(connection));
}

QCoro::Task<> ExclusiveServicePage::_performJoinConnection(ConnectionCode connection)
{
    // Checked after the confirmation, right before the token is read: without a token the optional
    // must not be dereferenced, and no request is sent.
    if (!UserManager::currentToken) {
        _showMessage(UserManager::notSignedInText, true);
        co_return;
    }
    QPointer<ExclusiveServicePage> self(this);
    // Token and code are copied before the wait, so a change of the signed-in user during the
    // request does not touch this call.
    const QString token = *UserManager::currentToken;
    const QString code = connection.code;

    // _joinProgress refers to one strip, so an earlier one is removed before the pointer is
    // overwritten.
    hideJoinProgress();
    _joinProgress = JoinProgressStrip::open(this, QStringLiteral("正在加入对接..."), Theme::exclusiveJoinProgressLimit);
    AppLogger::info(QStringLiteral("开始加入对接: ") + code, kJoinTag);
    const ApiOutcome result = co_await ConnectionApi::joinConnection(code, token);
    // From here on the page may be gone: whatever touches it is behind a test of self, while the
    // result is logged in either case.
    if (self)
        self->hideJoinProgress();

    if (result.success) {
        if (self) {
            self->_showMessage(QStringLiteral("加入对接成功！"));
            // Not awaited: the list reloads on its own.
            self->_connections->load(self->_connections->currentPage());
        }
        AppLogger::success(QStringLiteral("加入对接成功: ") + code, kJoinTag);
        co_return;
    }

    const QString &message = result.message;
    // The service's own message is the default. It is matched by substring and the first match
    // wins, so any text containing "不存在" turns into the hint to check the code. The log below
    // keeps the original message.
    QString shown = message;
    if (message.contains(QStringLiteral("不存在")))
        shown = QStringLiteral("对接码不存在，请检查后重试");
    else if (message.contains(QStringLiteral("已经加入")))
        shown = QStringLiteral("您已经加入过此对接");
    if (self)
        self->_showMessage(shown, true);
    AppLogger::error(QStringLiteral("加入对接失败"), message, kJoinTag);
}

void ExclusiveServicePage::hideJoinProgress()
{
    if (_joinProgress) {
        // Hidden at once, since the deletion waits for the event loop. With no strip open the
        // whole method does nothing, so it can be called at any time.
        _joinProgress->hide();
        _joinProgress->deleteLater();
    }
    // A deferred deletion leaves the object alive for now and the QPointer set; clearing it keeps
    // later calls away from a strip that is already on its way out.
    _joinProgress.clear();
}

// ---------------------------------------------------------------------------------------------
// Copying, messages, navigation

void ExclusiveServicePage::_copyConnectionCode(const QString &code)
{
    // A join under way keeps its progress strip; the message appears above it.
    if (const std::optional<QString> failure = Clipboard::copy(code)) {
        AppLogger::error(QStringLiteral("复制对接码失败"), *failure, kCopyTag);
        MessageStrip::showMessage(this, QStringLiteral("复制失败，请重试"), MessageStrip::Kind::Error,
                                  Theme::exclusiveCopyStripDuration);
        return;
    }
    MessageStrip::showMessage(this, QStringLiteral("对接码 \"") + code + QStringLiteral("\" 已复制到剪切板"),
                              MessageStrip::Kind::Success, Theme::exclusiveCopyStripDuration);
    AppLogger::info(QStringLiteral("对接码复制成功: ") + code, kCopyTag);
}

void ExclusiveServicePage::_showMessage(const QString &text, bool isError)
{
    // One strip at a time: a message takes the place of the join's progress.
    hideJoinProgress();
    MessageStrip::showMessage(this, text, isError ? MessageStrip::Kind::Error : MessageStrip::Kind::Success,
                              Theme::exclusiveStripDuration);
}

void ExclusiveServicePage::_showJoinedConnections()
{
    // Nothing reloads when the user comes back.
    NavigationHelper::pushWithSlideFade(this, AppRoutes::create(AppRoutes::Route::JoinedConnections));
}

// ---------------------------------------------------------------------------------------------
// Dates

QString ExclusiveServicePage::_formatDateTime(const QString &text)
{
    // By the rule in the header, "2024-03-05T16:07:30+08:00" becomes "2024-03-05 08:07": eight
    // hours back to UTC, seconds dropped. Where utcMinutes() yields no value, value_or() hands
    // back the text as it came.
    return DateTimeText::utcMinutes(text, DateTimeText::TimePart::Required).value_or(text);
}
