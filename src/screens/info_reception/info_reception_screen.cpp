#include "screens/info_reception/info_reception_screen.h"

#include "models/phone_session_model.h"
#include "platform/url_launcher.h"
#include "screens/info_reception/advanced_options_widget.h"
#include "screens/info_reception/code_switches.h"
#include "screens/info_reception/number_export_button.h"
#include "screens/info_reception/operation_messages.h"
#include "screens/info_reception/phone_session_card.h"
#include "screens/info_reception/project_list_view.h"
#include "screens/info_reception/project_search_bar.h"
#include "screens/info_reception/reception_style.h"
#include "screens/info_reception/refund_application_dialog.h"
#include "screens/info_reception/session_card_list.h"
#include "screens/info_reception/sms_help_dialog.h"
#include "services/dict_api.h"
#include "services/number_sessions.h"
#include "services/project_api.h"
#include "utils/app_config.h"
#include "utils/clock.h"
#include "utils/logger.h"
#include "utils/theme.h"
#include "utils/user_manager.h"
#include "widgets/common/busy_spinner.h"
#include "widgets/common/centred_column.h"
#include "widgets/common/common_style.h"
#include "widgets/common/confirm_dialog.h"
#include "widgets/common/custom_button.h"
#include "widgets/common/icon_label.h"
#include "widgets/common/icons.h"
#include "widgets/common/lazy_loader.h"
#include "widgets/common/message_strip.h"
#include "widgets/common/surface_panel.h"
#include "widgets/common/text_label.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QScrollBar>
#include <QStackedWidget>
#include <QVBoxLayout>

#include <algorithm>

namespace {

const QString kNotSignedIn = QStringLiteral("用户未登录");

// Prefixes the sign-in failure and the failures reported by the request; a page that cannot be
// read is shown with its own text, without this prefix.
QString exceptionText(const QString &message)
{
    return QStringLiteral("Exception: ") + message;
}

// Turns an empty search box into no keyword at all, so that the project request can tell "no
// search" from a search text.
std::optional<QString> unlessEmpty(const QString &text)
{
    return text.isEmpty() ? std::nullopt : std::optional<QString>(text);
}

// A view of one centred column in this page's spacing.
QWidget *centredColumn(std::initializer_list<QWidget *> widgets, QWidget *parent)
{
    return CentredColumn::create(widgets, parent, 12,
                                 QMargins(Theme::receptionPanelPadding, 0, Theme::receptionPanelPadding, 0));
}

} // namespace

InfoReceptionScreen::InfoReceptionScreen(NumberSessions *numbers, QWidget *parent)
    : QWidget(parent)
    , _numbers(numbers ? numbers : new NumberSessions(this))
{
    setObjectName(QStringLiteral("InfoReceptionScreen"));
    setAccessibleName(QStringLiteral("信息接收"));

    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(Theme::receptionMargin, Theme::receptionMargin, Theme::receptionMargin,
                               Theme::receptionMargin);
    layout->setSpacing(Theme::receptionPanelSpacing);
    layout->addWidget(_buildProjectListPanel(), Theme::receptionLeftShare);
    layout->addWidget(_buildNumberDisplayPanel(), Theme::receptionRightShare);

    // The countdowns of the cards move on once a second.
    _refreshTimer = new ClockTimer(this);
    _refreshTimer->setInterval(Theme::receptionRefreshInterval);
    // Only the cards change with time; an idle page with no numbers does no work.
    connect(_refreshTimer, &ClockTimer::timeout, this, [this] {
        if (!_numbers->sessions().empty())
            redrawNumberPanel();
    });
    _refreshTimer->start();

    connect(_numbers, &NumberSessions::sessionAdded, this,
            [this](const SessionPtr &session) { onSessionAdded(session); });
    connect(_numbers, &NumberSessions::sessionRemoved, this,
            [this](const SessionPtr &, std::size_t index) { onSessionRemoved(index); });
    connect(_numbers, &NumberSessions::sessionChanged, this, [this] { redrawNumberPanel(); });
    connect(_numbers, &NumberSessions::codeArrived, this, &InfoReceptionScreen::showUnseenArrival);
    connect(_numbers, &NumberSessions::numberAnswerUnreadable, this, [this](const QString &message) {
        MessageStrip::showMessage(this, message, MessageStrip::Kind::Error, Theme::receptionStripDuration);
    });
    connect(_numbers, &NumberSessions::arrivalShowRequested, this, &InfoReceptionScreen::showUnseenArrival);
    // Screen readers speak what has just come.
    connect(_numbers, &NumberSessions::codeArrived, this,
            [this](const SessionPtr &session) { _cardList->announceArrival(session.get()); });
    connect(_numbers, &NumberSessions::fetchingChanged, this, [this] { redrawProjectList(); });
    connect(_numbers, &NumberSessions::numberRequestFailed, this, &InfoReceptionScreen::onNumberRequestFailed);

    // The numbers as they are, without entry animations; an SMS that came while the page was
    // away is shown as if it had just come.
    redraw();
    showUnseenArrival();
    LazyLoader::delayedLoad([self = QPointer<InfoReceptionScreen>(this)] { return loadProjectsIfOpen(self); });
}

// ---------------------------------------------------------------------------------------------
// Building

QWidget *InfoReceptionScreen::_buildProjectListPanel()
{
    auto *panel = new SurfacePanel(Theme::receptionPanelRadius, this);
    panel->setObjectName(QStringLiteral("projectListPanel"));
    auto *layout = new QVBoxLayout(panel);
    layout->setContentsMargins(0, Theme::receptionPanelPadding, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(_buildSearchBar());

    _advancedOptions = new AdvancedOptionsWidget(panel);
    connect(_advancedOptions, &AdvancedOptionsWidget::optionsChanged, this,
            &InfoReceptionScreen::_onAdvancedOptionsChanged);
    auto *options = new QWidget(panel);
    auto *optionsLayout = new QVBoxLayout(options);
    optionsLayout->setContentsMargins(Theme::receptionPanelPadding, 8, Theme::receptionPanelPadding, 8);
    optionsLayout->addWidget(_advancedOptions);
    layout->addWidget(options);
    layout->addWidget(SurfacePanel::divider(Theme::receptionDivider, panel));
    // The stretch of 1 gives the list all the height that the search bar and the options leave.
    layout->addWidget(_buildProjectList(), 1);
    return panel;
}

QWidget *InfoReceptionScreen::_buildSearchBar()
{
    _searchBar = new ProjectSearchBar(this);
    connect(_searchBar, &ProjectSearchBar::searchRequested, this, &InfoReceptionScreen::_resetAndLoad);
    return _searchBar;
}

QWidget *InfoReceptionScreen::_buildProjectList()
{
    // Holds the four faces of the catalogue: first load, error, empty and list. redrawProjectList
    // alone chooses between them, by widget and not by index, so the order in which they are added
    // below does not matter.
    _projectStates = new QStackedWidget(this);
    _projectStates->setObjectName(QStringLiteral("projectList"));

    auto *spinner = new BusySpinner(Theme::spinnerSize, Theme::brand);
    spinner->setAccessibleName(QStringLiteral("正在加载项目"));
    _firstLoadView = centredColumn({spinner}, _projectStates);

    _errorText = TextLabel::create(QString(), Theme::receptionPlaceholderPx, Theme::textSecondary, nullptr);
    _errorText->setWordWrap(true);
    _errorText->setAlignment(Qt::AlignCenter);
    // Lets the user select the message and copy it; redrawProjectList fills it in.
    _errorText->setTextInteractionFlags(Qt::TextSelectableByMouse);
    auto *retry = new CustomButton(QStringLiteral("重试"), ButtonType::outline);
    retry->setButtonSize(ButtonSize::medium);
    retry->setIconKind(Icons::Kind::Refresh);
    connect(retry, &QAbstractButton::clicked, this, &InfoReceptionScreen::_resetAndLoad);
    _errorView = centredColumn(
        {IconLabel::create(Icons::Kind::ErrorOutline, Theme::error, Theme::receptionStateIconSize, nullptr),
         TextLabel::create(QStringLiteral("加载失败"), 16, Theme::text, nullptr, QFont::DemiBold), _errorText, retry},
        _projectStates);

    _emptyView =
        centredColumn({IconLabel::create(Icons::Kind::Inbox, Theme::textMuted, Theme::receptionStateIconSize, nullptr),
                       TextLabel::create(QStringLiteral("没有找到项目"), Theme::receptionPlaceholderPx,
                                         Theme::receptionPlaceholderText, nullptr)},
                      _projectStates);

    _projectList = new ProjectListView(_projectStates);
    // The list is given addresses, not copies: _projects is therefore cleared and extended in
    // place, and each change is followed by a redraw so that the rows catch up with it.
    _projectList->setModel(&_projects, &_numbers->fetchingProjects());
    connect(_projectList, &ProjectListView::scrolled, this, &InfoReceptionScreen::_onScroll);
    // Queued: the range changes while the list lays itself out.
    connect(_projectList->verticalScrollBar(), &QScrollBar::rangeChanged, this,
            &InfoReceptionScreen::loadMoreIfListIsShort, Qt::QueuedConnection);
    connect(_projectList, &ProjectListView::getNumberRequested, this, [this](int index) {
        // The sign is tested before the cast, which would turn -1 into a huge index. The upper
        // bound covers a row number that no longer fits because a reset has emptied the catalogue.
        if (index >= 0 && std::size_t(index) < _projects.size())
            _getPhoneNumberForProject(_projects[std::size_t(index)]);
    });

    for (QWidget *view : {_firstLoadView, _errorView, _emptyView, static_cast<QWidget *>(_projectList)})
        _projectStates->addWidget(view);
    return _projectStates;
}

QWidget *InfoReceptionScreen::_buildNumberDisplayPanel()
{
    auto *panel = new SurfacePanel(Theme::receptionPanelRadius, this);
    panel->setObjectName(QStringLiteral("numberDisplayPanel"));
    auto *layout = new QVBoxLayout(panel);
    layout->setContentsMargins(0, Theme::receptionPanelPadding, 0, 0);
    layout->setSpacing(Theme::receptionPanelPadding);

    auto *header = new QHBoxLayout();
    header->setContentsMargins(Theme::receptionPanelPadding, 0, Theme::receptionPanelPadding, 0);
    header->setSpacing(Theme::receptionHeaderButtonSpacing);
    auto *help = new CustomButton(QStringLiteral("收到的验证码有问题？"), ButtonType::text, panel);
    help->setButtonSize(ButtonSize::medium);
    help->setIconKind(Icons::Kind::Help);
    connect(help, &QAbstractButton::clicked, this, [this] { _showSmsHelpDialog(); });
    header->addWidget(help);
    header->addStretch(1);
    // What happens when a code arrives: a desktop notification, a copy.
    CodeSwitches::addTo(header, panel);
    header->addSpacing(Theme::receptionHeaderButtonSpacing);
    _batchReleaseButton = new CustomButton(QStringLiteral("批量释放"), ButtonType::outline, panel);
    _batchReleaseButton->setTone(ButtonTone::warning);
    _batchReleaseButton->setButtonSize(ButtonSize::medium);
    _batchReleaseButton->setIconKind(Icons::Kind::Delete);
    connect(_batchReleaseButton, &QAbstractButton::clicked, this, [this] { _batchRelease(); });
    _batchBlacklistButton = new CustomButton(QStringLiteral("批量拉黑"), ButtonType::outline, panel);
    _batchBlacklistButton->setTone(ButtonTone::danger);
    _batchBlacklistButton->setButtonSize(ButtonSize::medium);
    _batchBlacklistButton->setIconKind(Icons::Kind::Blacklist);
    connect(_batchBlacklistButton, &QAbstractButton::clicked, this, [this] { _batchBlacklist(); });
    header->addWidget(_batchReleaseButton);
    header->addWidget(_batchBlacklistButton);
    header->addWidget(new NumberExportButton(_numbers, _provinceOptions, _operatorOptions, panel));
    layout->addLayout(header);
    layout->addWidget(SurfacePanel::divider(Theme::receptionDivider, panel));

    _numberStates = new QStackedWidget(panel);
    _numberPlaceholder =
        TextLabel::create(QString(), Theme::receptionPlaceholderPx, Theme::receptionPlaceholderText, nullptr);
    _numberPlaceholder->setObjectName(QStringLiteral("numberPlaceholder"));
    _numberPlaceholder->setAlignment(Qt::AlignCenter);
    _numberPlaceholder->setWordWrap(true);
    _numberStates->addWidget(centredColumn({_numberPlaceholder}, _numberStates));

    _cardList = new SessionCardList(
        [this](const SessionPtr &session, QWidget *parent) { return _buildPhoneSessionCard(session, parent); },
        _numberStates);
    _numberStates->addWidget(_cardList);
    layout->addWidget(_numberStates, 1);
    return panel;
}

PhoneSessionCard *InfoReceptionScreen::_buildPhoneSessionCard(const SessionPtr &session, QWidget *parent)
{
    auto *card = new PhoneSessionCard(session, parent);
    // The connection lives as long as the card and holds the session weakly, so that it does not
    // prolong the session's life. A click that comes after the session has gone finds a null
    // pointer and does nothing. The two connections below work the same way.
    connect(card, &PhoneSessionCard::releaseRequested, this, [this, weak = std::weak_ptr<PhoneSession>(session)] {
        if (const SessionPtr session = weak.lock())
            _releaseSinglePhone(session);
    });
    card->setFeedbackAvailable(true);
    connect(card, &PhoneSessionCard::feedbackRequested, this, [this, weak = std::weak_ptr<PhoneSession>(session)] {
        if (const SessionPtr session = weak.lock())
            _showCodeFeedbackDialog(session);
    });
    connect(card, &PhoneSessionCard::blacklistRequested, this, [this, weak = std::weak_ptr<PhoneSession>(session)] {
        if (const SessionPtr session = weak.lock())
            _blacklistSinglePhone(session);
    });
    return card;
}

// ---------------------------------------------------------------------------------------------
// Redrawing

void InfoReceptionScreen::redraw()
{
    redrawProjectList();
    redrawNumberPanel();
}

// The order of the tests matters. A running first load hides an earlier error, and an error hides
// rows already loaded: if page 3 fails, the rows of pages 1 and 2 give way to the error view,
// whose retry button starts again from page 1.
void InfoReceptionScreen::redrawProjectList()
{
    // Until the first load has begun the list is as good as loading: no empty view flashes by.
    if (_isFirstLoad && (_isLoading || !_loadStarted)) {
        _projectStates->setCurrentWidget(_firstLoadView);
    } else if (_errorMessage) {
        _errorText->setText(*_errorMessage);
        _projectStates->setCurrentWidget(_errorView);
    } else if (_projects.empty()) {
        _projectStates->setCurrentWidget(_emptyView);
    } else {
        _projectList->setLoadingMore(_isLoading);
        _projectList->refresh();
        _projectStates->setCurrentWidget(_projectList);
    }
}

void InfoReceptionScreen::redrawNumberPanel()
{
    const std::vector<SessionPtr> &sessions = _numbers->sessions();
    const bool hasSessions = !sessions.empty();
    _batchReleaseButton->setEnabled(hasSessions);
    _batchBlacklistButton->setEnabled(hasSessions);
    if (!hasSessions) {
        _numberPlaceholder->setText(_statusMessage.value_or(QStringLiteral("暂无号码，请点击右上角获取")));
        _numberStates->setCurrentIndex(0);
    }

    // Newest first, as the sessions stand.
    _cardList->showSessions(sessions, [this](const PhoneSession &session) {
        return session.phoneInfo.originText(_provinceOptions, _operatorOptions);
    });
    if (hasSessions)
        _numberStates->setCurrentWidget(_cardList);
}

// ---------------------------------------------------------------------------------------------
// Catalogue

QCoro::Task<> InfoReceptionScreen::loadProjectsIfOpen(QPointer<InfoReceptionScreen> self)
{
    // Only the start needs this test: _loadProjects guards itself after its own wait.
    if (self)
        co_await self->_loadProjects(false);
}

QCoro::Task<> InfoReceptionScreen::_loadProjects(bool isSearch)
{
    // One load runs at a time; two at once would ask for the same _currentPage and append its rows
    // twice.
    if (_isLoading)
        co_return;
    QPointer<InfoReceptionScreen> self(this);
    // Remembers which catalogue this request belongs to. Say page 2 is on its way in generation 0
    // and the user searches: the reset raises the generation to 1, and its own load returns at the
    // guard above. When page 2 arrives, 0 differs from 1, so its rows are dropped and page 1 is
    // requested with the search text of that moment.
    const int generation = _loadGeneration;
    _loadStarted = true;
    _isLoading = true;
    if (_isFirstLoad || isSearch)
        _errorMessage.reset();
    redraw();

    std::optional<QString> failure;
    std::optional<ProjectListData> page;
    // Without a token no request is sent; the failure takes the same path as a failed request and
    // ends in the error view.
    if (!UserManager::currentToken) {
        failure = exceptionText(kNotSignedIn);
    } else {
        const auto result =
            co_await ProjectApi::getProjects(unlessEmpty(_searchBar->text()), _currentPage, *UserManager::currentToken);
        // Has to come before any member is touched: the wait may have outlasted the page.
        if (!self)
            co_return;
        if (generation != _loadGeneration) {
            // A search or retry came while this page was on its way: it replaces the page.
            _isLoading = false;
            // The loading flag is cleared before this call, since with the flag still set the
            // nested load would return at its guard and nothing would replace the dropped page. No
            // member may be used after this wait, as the page can close during it.
            co_await _loadProjects(true);
            co_return;
        }
        if (!result.success)
            failure = exceptionText(result.message);
        else if (!result.record)
            failure = result.readError.value_or(QStringLiteral("项目列表数据格式错误"));
        else
            page = result.record;
    }

    // _currentPage and _isFirstLoad keep their values on failure, so a failed page is not counted
    // as loaded.
    if (failure) {
        AppLogger::error(QStringLiteral("加载项目列表失败"), *failure, QStringLiteral("InfoReceptionScreen"));
        _errorMessage = failure;
        _isLoading = false;
        redraw();
        co_return;
    }
    // The page is certain to be set here, because each branch above fills either failure or page.
    // Its rows are moved to the end of the catalogue, which keeps the order of the pages; the
    // count read next is untouched by the move.
    _projects.insert(_projects.end(), std::make_move_iterator(page->list.begin()),
                     std::make_move_iterator(page->list.end()));
    // The newest answer decides the total, and _onScroll compares it with the rows held to know
    // whether more pages remain.
    _totalCount = page->count;
    ++_currentPage;
    _isFirstLoad = false;
    _isLoading = false;
    redraw();
    AppLogger::success(QStringLiteral("项目列表加载成功，当前共%1个项目").arg(_projects.size()),
                       QStringLiteral("InfoReception"));
    // Once the new rows are laid out.
    QMetaObject::invokeMethod(this, &InfoReceptionScreen::loadMoreIfListIsShort, Qt::QueuedConnection);
}

void InfoReceptionScreen::_resetAndLoad()
{
    // Reached from both a search and a retry. The state is put back completely before
    // _loadProjects runs, as that reads _currentPage for its request and _isFirstLoad to decide
    // whether to drop an old error.
    _projects.clear();
    _currentPage = 1;
    _totalCount = 0;
    _isFirstLoad = true;
    // Raised before the load below: if a request is still out, that load returns at once, and only
    // the changed number makes the older request start over.
    ++_loadGeneration;
    // The catalogue starts over; the numbers stay.
    _statusMessage.reset();
    _projectList->scrollToTop();
    redraw();
    _loadProjects(true);
}

void InfoReceptionScreen::_onScroll(int offset, int maximum)
{
    // With a distance of 200 and a maximum of 1000, say, loading starts from offset 800. The
    // loading test keeps the many scroll events near the end from asking again, and the total
    // stops it once, for instance, 95 of 95 rows are held. After a reset the total is 0, so
    // scrolling loads nothing until a first page has arrived.
    if (offset >= maximum - Theme::receptionLoadMoreDistance && !_isLoading &&
        std::int64_t(_projects.size()) < _totalCount)
        _loadProjects(false);
}

void InfoReceptionScreen::loadMoreIfListIsShort()
{
    // A maximum of 0 means that all rows fit. _onScroll(0, 0) then passes its distance test and
    // leaves the decision to the loading flag and the total. As every loaded page queues this
    // check again, pages follow until the list can scroll or is complete. The test of the current
    // view prevents requests behind the error or empty view.
    if (_projectStates->currentWidget() == _projectList && _projectList->verticalScrollBar()->maximum() == 0)
        _onScroll(0, 0);
}

// ---------------------------------------------------------------------------------------------
// Numbers

void InfoReceptionScreen::_onAdvancedOptionsChanged(const AdvancedOptionsChange &change)
{
    // Only the fields that are set overwrite the stored choices, so a change of province leaves
    // the operator as it was.
    if (change.province)
        _selectedProvince = *change.province;
    if (change.operatorCode)
        _selectedOperator = *change.operatorCode;
    if (change.connectionUsed)
        _connectionUsed = *change.connectionUsed;
    if (change.numbers)
        _specifiedNumbers = *change.numbers;
    if (change.provinces)
        _provinceOptions = *change.provinces;
    if (change.operators)
        _operatorOptions = *change.operators;
    // New option lists also change the labels on the cards already shown, hence the full redraw.
    redraw();
}

void InfoReceptionScreen::_getPhoneNumberForProject(const Project &project)
{
    // Allows one request per project at a time; a second click while the first is running is
    // ignored, and other projects are not held up.
    if (_numbers->fetchingProjects().contains(project.code))
        return;
    _statusMessage.reset();
    redraw();
    // The filter is filled by position: connection, specified numbers, operator, province. The
    // last three are all strings, so exchanging them would compile and silently filter by the
    // wrong value.
    _numbers->rentNumber(project,
                         NumberFilter{_connectionUsed, _specifiedNumbers, _selectedOperator, _selectedProvince});
}

void InfoReceptionScreen::onSessionAdded(const SessionPtr &session)
{
    // A highlight stays with its position: the card now at that index carries it.
    redrawNumberPanel();
    // Must follow the redraw, which is what creates the card for the new session.
    _cardList->animateEntry(session.get());
}

void InfoReceptionScreen::onSessionRemoved(std::size_t index)
{
    // Told before the redraw, while the list still shows the positions that the index refers to;
    // afterwards the cards below the removed one have moved up.
    _cardList->sessionRemoved(index);
    redrawNumberPanel();
}

void InfoReceptionScreen::onNumberRequestFailed(const QString &message)
{
    // Seen only in an empty panel: a failure while cards are shown is not kept for later.
    if (!_numbers->sessions().empty())
        return;
    // Stays until the next number request or catalogue reset, so the regular redraws of the empty
    // panel keep showing it.
    _statusMessage = message;
    redrawNumberPanel();
}

void InfoReceptionScreen::showUnseenArrival()
{
    // Reached on a new code, on a request to show one, and when the page opens. A null session
    // means that there is nothing to show.
    if (const SessionPtr session = _numbers->takeUnseenArrival())
        _scrollToCardAndHighlight(session);
}

void InfoReceptionScreen::_scrollToCardAndHighlight(const SessionPtr &session)
{
    // The session may have left the list by now, in which case there is no card to highlight.
    const auto index = _numbers->indexOf(session.get());
    if (!index)
        return;
    // Creates or moves the cards first, so that the index found above refers to the card of this
    // session.
    redraw();
    _cardList->highlight(*index, session.get());
}

// ---------------------------------------------------------------------------------------------
// Help and refund

QCoro::Task<> InfoReceptionScreen::_showSmsHelpDialog()
{
    QPointer<InfoReceptionScreen> self(this);
    const bool contact = co_await SmsHelpDialog::ask(this);
    // The dialog's answer may come after the page has closed; then nothing more is done.
    if (self && contact)
        self->_contactCustomerService();
}

QCoro::Task<> InfoReceptionScreen::_contactCustomerService()
{
    QPointer<InfoReceptionScreen> self(this);
    const QString link = AppConfig::customerServiceUrl();
    const QUrl url(link);
    const QString tag = QStringLiteral("CustomerService");
    // The group opens in its app where one is there to open it, else in the browser.
    const bool inApp = UrlLauncher::canLaunch(url);
    if (!inApp)
        AppLogger::warning(QStringLiteral("使用浏览器打开客服链接"), tag);
    // The launch is tried whether or not an app was found; inApp only decides what is logged. A
    // set result carries the error text.
    if (const auto failure = co_await UrlLauncher::launch(url)) {
        AppLogger::error(QStringLiteral("打开客服链接失败"), *failure, tag);
        // The log entry is written in any case, but the message strip needs a page to appear on.
        // It includes the link so that the user can open it by hand.
        if (self)
            MessageStrip::showMessage(self, QStringLiteral("无法打开客服链接，请手动访问：") + link,
                                      MessageStrip::Kind::Error, Theme::receptionLinkStripDuration);
        co_return;
    }
    if (inApp)
        AppLogger::info(QStringLiteral("已打开Telegram客服群组"), tag);
}

QCoro::Task<> InfoReceptionScreen::_showCodeFeedbackDialog(SessionPtr session)
{
    // The session is taken by value and moved on, so the dialog shares ownership and does not
    // depend on the pointer in the card's handler, which is gone once this coroutine first waits.
    co_await RefundApplicationDialog::run(this, std::move(session));
}

// ---------------------------------------------------------------------------------------------
// Release and blacklist

QCoro::Task<bool> InfoReceptionScreen::askToConfirm(OperationMessages::Confirmation confirmation)
{
    co_return co_await ConfirmDialog::ask(this, confirmation.title, confirmation.text, confirmation.confirmText,
                                          ButtonType::primary, confirmation.tone);
}

QCoro::Task<> InfoReceptionScreen::_releaseSinglePhone(SessionPtr session)
{
    QPointer<InfoReceptionScreen> self(this);
    if (co_await askToConfirm(OperationMessages::singleConfirmation(session->phoneInfo.number, false)) && self)
        co_await self->_performSingleRelease(session);
}

QCoro::Task<> InfoReceptionScreen::_blacklistSinglePhone(SessionPtr session)
{
    QPointer<InfoReceptionScreen> self(this);
    if (co_await askToConfirm(OperationMessages::singleConfirmation(session->phoneInfo.number, true)) && self)
        co_await self->_performSingleBlacklist(session);
}

QCoro::Task<> InfoReceptionScreen::_performSingleRelease(SessionPtr session)
{
    co_await performSingleOperation(std::move(session), false);
}

QCoro::Task<> InfoReceptionScreen::_performSingleBlacklist(SessionPtr session)
{
    co_await performSingleOperation(std::move(session), true);
}

// Shared end of the single release and the single blacklisting, run after the confirmation. The
// flag selects both the call to NumberSessions and the wording of the result, so the two cannot
// drift apart.
QCoro::Task<> InfoReceptionScreen::performSingleOperation(SessionPtr session, bool blacklist)
{
    QPointer<InfoReceptionScreen> self(this);
    // Copied before the wait, so the message names the number as it was when the operation began.
    const QString number = session->phoneInfo.number;
    NumberSessions::Outcome outcome;
    if (blacklist)
        outcome = co_await _numbers->blacklist(session);
    else
        outcome = co_await _numbers->release(session);
    // With the page gone there is nowhere to show the outcome, so only the message is dropped.
    if (!self)
        co_return;
    const OperationMessages::Message message = OperationMessages::single(outcome, number, blacklist);
    MessageStrip::showMessage(this, message.text, message.kind, Theme::receptionStripDuration);
}

QCoro::Task<> InfoReceptionScreen::_batchRelease()
{
    const std::size_t count = _numbers->sessions().size();
    QPointer<InfoReceptionScreen> self(this);
    if (count > 0 && co_await askToConfirm(OperationMessages::batchConfirmation(count, false)) && self)
        co_await self->_performBatchRelease();
}

QCoro::Task<> InfoReceptionScreen::_batchBlacklist()
{
    const std::size_t count = _numbers->sessions().size();
    QPointer<InfoReceptionScreen> self(this);
    if (count > 0 && co_await askToConfirm(OperationMessages::batchConfirmation(count, true)) && self)
        co_await self->_performBatchBlacklist();
}

QCoro::Task<> InfoReceptionScreen::_performBatchRelease()
{
    co_await performBatchOperation(false);
}

QCoro::Task<> InfoReceptionScreen::_performBatchBlacklist()
{
    co_await performBatchOperation(true);
}

// Runs the confirmed batch for both buttons, with the flag choosing the call and the wording as in
// performSingleOperation.
QCoro::Task<> InfoReceptionScreen::performBatchOperation(bool blacklist)
{
    QPointer<InfoReceptionScreen> self(this);
    NumberSessions::BatchOutcome outcome;
    if (blacklist)
        outcome = co_await _numbers->blacklistAll();
    else
        outcome = co_await _numbers->releaseAll();
    if (!self)
        co_return;
    // Unlike the single case, a batch may yield no message, and then no strip is shown.
    if (const auto message = OperationMessages::batch(outcome, blacklist))
        MessageStrip::showMessage(this, message->text, message->kind, Theme::receptionStripDuration);
}
