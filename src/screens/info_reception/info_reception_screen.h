#pragma once

#include "screens/info_reception/operation_messages.h"

#include "models/dict_model.h"
#include "models/project_model.h"

#include <QPointer>
#include <QString>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

class AdvancedOptionsWidget;
struct AdvancedOptionsChange;
class BusySpinner;
class ClockTimer;
class CustomButton;
class NumberSessions;
class PhoneSession;
class PhoneSessionCard;
class ProjectListView;
class ProjectSearchBar;
class SessionCardList;
class QLabel;
class QStackedWidget;

// The "信息接收" page. Left: the project catalogue (search, advanced options, a paged list whose
// rows exist only while in view). Right: the rented numbers, newest first, as their owner
// NumberSessions keeps them: the page shows them, forwards what the user does with them and
// reports the outcome. Closing the page stops only its own catalogue loads; the numbers, their
// polling and their codes go on without it and are shown again, as they are, when it opens anew.
class InfoReceptionScreen : public QWidget
{
    Q_OBJECT

public:
    using SessionPtr = std::shared_ptr<PhoneSession>;

    // numbers: the owner of the rented numbers, which must outlive the page. Without one the page
    // keeps numbers of its own, which end with it.
    explicit InfoReceptionScreen(NumberSessions *numbers = nullptr, QWidget *parent = nullptr);

private:
    // Catalogue
    static QCoro::Task<> loadProjectsIfOpen(QPointer<InfoReceptionScreen> self);
    QCoro::Task<> _loadProjects(bool isSearch = false);
    void _resetAndLoad();
    void _onScroll(int offset, int maximum);
    // A list whose rows do not fill it cannot be scrolled to its end: it loads the next page itself.
    void loadMoreIfListIsShort();
    QWidget *_buildProjectListPanel();
    QWidget *_buildSearchBar();
    QWidget *_buildProjectList();

    // Numbers and their cards
    void _getPhoneNumberForProject(const Project &project);
    void _scrollToCardAndHighlight(const SessionPtr &session);
    QWidget *_buildNumberDisplayPanel();
    PhoneSessionCard *_buildPhoneSessionCard(const SessionPtr &session, QWidget *parent);
    void _onAdvancedOptionsChanged(const AdvancedOptionsChange &change);
    void onSessionAdded(const SessionPtr &session);
    void onSessionRemoved(std::size_t index);
    void onNumberRequestFailed(const QString &message);
    void showUnseenArrival();

    // Help and refund
    QCoro::Task<> _showSmsHelpDialog();
    QCoro::Task<> _contactCustomerService();
    QCoro::Task<> _showCodeFeedbackDialog(SessionPtr session);

    // Release and blacklist
    QCoro::Task<bool> askToConfirm(OperationMessages::Confirmation confirmation);
    QCoro::Task<> _releaseSinglePhone(SessionPtr session);
    QCoro::Task<> _blacklistSinglePhone(SessionPtr session);
    QCoro::Task<> _performSingleRelease(SessionPtr session);
    QCoro::Task<> _performSingleBlacklist(SessionPtr session);
    QCoro::Task<> performSingleOperation(SessionPtr session, bool blacklist);
    QCoro::Task<> _batchRelease();
    QCoro::Task<> _batchBlacklist();
    QCoro::Task<> _performBatchRelease();
    QCoro::Task<> _performBatchBlacklist();
    QCoro::Task<> performBatchOperation(bool blacklist);

    // Brings everything the user sees in line with the state.
    void redraw();
    void redrawProjectList();
    void redrawNumberPanel();

    // State
    NumberSessions *_numbers = nullptr;
    std::vector<Project> _projects;
    int _currentPage = 1;
    std::int64_t _totalCount = 0;
    bool _isLoading = false;
    bool _isFirstLoad = true;
    std::optional<QString> _errorMessage;
    // Bumped by every reset: a page that arrives for an older generation is dropped, and the
    // reset's own load starts instead.
    int _loadGeneration = 0;
    bool _loadStarted = false;

    QString _selectedProvince;
    QString _selectedOperator;
    bool _connectionUsed = false;
    QString _specifiedNumbers;
    std::vector<DictOption> _provinceOptions;
    std::vector<DictOption> _operatorOptions;

    std::optional<QString> _statusMessage;
    ClockTimer *_refreshTimer = nullptr;

    // Widgets
    ProjectSearchBar *_searchBar = nullptr;
    AdvancedOptionsWidget *_advancedOptions = nullptr;
    QStackedWidget *_projectStates = nullptr;
    QWidget *_firstLoadView = nullptr;
    QWidget *_errorView = nullptr;
    QLabel *_errorText = nullptr;
    QWidget *_emptyView = nullptr;
    ProjectListView *_projectList = nullptr;

    CustomButton *_batchReleaseButton = nullptr;
    CustomButton *_batchBlacklistButton = nullptr;
    QStackedWidget *_numberStates = nullptr;
    QLabel *_numberPlaceholder = nullptr;
    SessionCardList *_cardList = nullptr;
};
