#pragma once

#include "models/joined_connection_model.h"

#include <QPointer>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <optional>

class ConnectionActionButton;
class JoinedConnectionListView;
class PagerBar;
class QLabel;
class QStackedWidget;
class SelectionCheckBox;

// The joined connections, pushed on top of the "专属对接" page: ten to a page with their state,
// each one started, paused or left after a confirmation, or a selection of them at once; a click
// on a row's project cell copies its connection code. The back arrow closes the page.
//
// The first page loads after the page's first frame; later loads are the retry (page 1), the
// refresh, the reload after a successful operation (the current page) and the page arrows. Every
// load shows the spinner until its own answer has come, and the answer that comes last decides what
// is shown. The selection holds only codes of the page on show: every successful load empties it.
class JoinedConnectionsPage : public QWidget
{
    Q_OBJECT

public:
    explicit JoinedConnectionsPage(QWidget *parent = nullptr);
    ~JoinedConnectionsPage() override;

private:
    static QCoro::Task<> _loadJoinedConnectionsIfOpen(QPointer<JoinedConnectionsPage> self);
    QCoro::Task<> _loadJoinedConnections(int page = 1);
    void _toggleSelectAll(bool value);
    void _toggleSelection(const QString &code, bool value);
    // action: "start", "pause" or "exit"
    QCoro::Task<> _singleOperation(JoinedConnectionItem row, QString action);
    QCoro::Task<> _performSingleOperation(QString action, QString code);
    QCoro::Task<> _batchOperation(QString action);
    QCoro::Task<> _performBatchOperation(QString action, QStringList codes);
    void _copyConnectionCode(const QString &code);
    void _showMessage(const QString &text, bool isError = false);
    static QString _formatDateTime(const QString &text);
    void _goBack();

    QWidget *_buildTitleBar();
    QWidget *_buildBatchOperationButtons();
    QWidget *_buildContent();
    QWidget *_buildConnectionList();
    QWidget *_buildListHeader();
    QWidget *_buildPagination();
    // Brings everything the user sees in line with the state.
    void _redraw();
    void _redrawBatchBar();
    void _redrawSelection();
    void _redrawPagination();

    // State
    bool _isLoading = true;
    std::optional<QString> _errorMessage;
    std::optional<JoinedConnectionData> _joinedData;
    int _currentPage = 1;
    const int _pageSize = 10;
    // In the order the codes were selected.
    QStringList _selectedCodes;
    // The rows are rebuilt only when a new page has arrived since they were built.
    int _dataGeneration = 0;
    int _shownGeneration = -1;

    // Widgets
    QWidget *_batchBar = nullptr;
    QLabel *_batchText = nullptr;
    ConnectionActionButton *_batchStartButton = nullptr;
    ConnectionActionButton *_batchPauseButton = nullptr;
    ConnectionActionButton *_batchExitButton = nullptr;
    QWidget *_clearSelectionButton = nullptr;
    QStackedWidget *_content = nullptr;
    QWidget *_loadingView = nullptr;
    QWidget *_errorView = nullptr;
    QLabel *_errorText = nullptr;
    QWidget *_emptyView = nullptr;
    QWidget *_listView = nullptr;
    SelectionCheckBox *_selectAll = nullptr;
    JoinedConnectionListView *_rows = nullptr;
    PagerBar *_pagination = nullptr;
};
