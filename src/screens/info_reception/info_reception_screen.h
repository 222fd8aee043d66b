#pragma once

#include "models/dict_model.h"
#include "models/phone_session_model.h"
#include "models/project_model.h"

#include <QPointer>
#include <QSet>
#include <QString>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <unordered_map>
#include <vector>

class AdvancedOptionsWidget;
struct AdvancedOptionsChange;
class BusySpinner;
class ClockTimer;
class CustomButton;
class PhoneSessionCard;
class ProjectListView;
class QAbstractAnimation;
class QLabel;
class QLineEdit;
class QScrollArea;
class QStackedWidget;
class QVBoxLayout;
class QVariantAnimation;

// The "信息接收" page. Left: the project catalogue (search, advanced options, a paged list whose
// rows exist only while in view). Right: the rented numbers, newest first, each polling once a
// second for its SMS until the code arrives or 600 seconds have passed. Everything here lives only
// while the page is shown: closing it stops every timer and forgets the numbers (they are not
// released on the platform).
class InfoReceptionScreen : public QWidget
{
    Q_OBJECT

public:
    using SessionPtr = std::shared_ptr<PhoneSession>;

    explicit InfoReceptionScreen(QWidget *parent = nullptr);
    ~InfoReceptionScreen() override;

    static QString _formatRemainingTime(std::int64_t seconds);

private:
    // Catalogue
    static QCoro::Task<> _loadProjectsIfOpen(QPointer<InfoReceptionScreen> self);
    QCoro::Task<> _loadProjects(bool isSearch = false);
    void _resetAndLoad();
    void _onScroll(int offset, int maximum);
    QWidget *_buildProjectListPanel();
    QWidget *_buildSearchBar();
    QWidget *_buildProjectList();

    // Numbers and their cards
    QCoro::Task<> _getPhoneNumberForProject(Project project);
    void _scrollToCardAndHighlight(const SessionPtr &session);
    QWidget *_buildNumberDisplayPanel();
    PhoneSessionCard *_buildPhoneSessionCard(const SessionPtr &session);
    void _onAdvancedOptionsChanged(const AdvancedOptionsChange &change);

    // Help and refund
    QCoro::Task<> _showSmsHelpDialog();
    void _contactCustomerService();
    QCoro::Task<> _showCodeFeedbackDialog(SessionPtr session);

    // Polling
    void _startCodeCheckTimer(const SessionPtr &session);
    void _onCodeCheckTick(const std::weak_ptr<PhoneSession> &weakSession);
    QCoro::Task<> _checkVerificationCode(SessionPtr session);
    static QCoro::Task<> _autoReleasePhone(SessionPtr session);

    // Release and blacklist
    QCoro::Task<> _releaseSinglePhone(SessionPtr session);
    QCoro::Task<> _blacklistSinglePhone(SessionPtr session);
    QCoro::Task<> _performSingleRelease(SessionPtr session);
    QCoro::Task<> _performSingleBlacklist(SessionPtr session);
    QCoro::Task<> _performSingleOperation(SessionPtr session, bool blacklist);
    QCoro::Task<> _batchRelease();
    QCoro::Task<> _batchBlacklist();
    QCoro::Task<> _performBatchRelease();
    QCoro::Task<> _performBatchBlacklist();
    QCoro::Task<> _performBatchOperation(bool blacklist);

    // Removes the session and its entry animation at index (its card goes with the next redraw).
    void _removeSessionAt(std::size_t index);
    // Stops every session's polling and forgets all sessions and their animations.
    void _clearSessions();
    std::optional<std::size_t> _indexOf(const PhoneSession *session) const;

    // Brings everything the user sees in line with the state.
    void _redraw();
    void _redrawProjectList();
    void _redrawNumberPanel();

    // State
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

    std::vector<SessionPtr> _phoneSessions;
    std::vector<QPointer<QAbstractAnimation>> _cardControllers;
    QSet<QString> _fetchingProjects;
    std::optional<QString> _statusMessage;
    std::optional<std::size_t> _highlightedIndex;
    ClockTimer *_highlightTimer = nullptr;
    ClockTimer *_refreshTimer = nullptr;

    // Widgets
    QLineEdit *_searchField = nullptr;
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
    QScrollArea *_cardScroll = nullptr;
    QVBoxLayout *_cardLayout = nullptr;
    QVariantAnimation *_cardScrollAnimation = nullptr;
    std::unordered_map<const PhoneSession *, QPointer<PhoneSessionCard>> _cards;
};
