#pragma once

#include "models/joined_connection_model.h"

#include <QPointer>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <qcoro/qcorotask.h>

class ConnectionActionButton;
class JoinedConnectionListView;
template <typename T> class PagedLoader;
class PagerBar;
class QLabel;
class QStackedWidget;
class SelectionCheckBox;

// The joined connections, pushed on top of the "专属对接" page: ten to a page with their state,
// each one started, paused or left after a confirmation, or a selection of them at once; a click
// on a row's project cell copies its connection code. The back arrow closes the page.
//
// The first page loads after the page's first frame; later loads are the retry (page 1), the
// refresh, the reload after a successful operation (the current page) and the page arrows. A load
// shows the spinner until its answer has come; the newest load decides what is shown, and a page
// emptied by an operation gives way to the last page that still has rows (PagedLoader). The
// selection holds only codes of the page on show: every page taken in empties it.
class JoinedConnectionsPage : public QWidget
{
    Q_OBJECT

public:
    explicit JoinedConnectionsPage(QWidget *parent = nullptr);
    ~JoinedConnectionsPage() override;

private:
    static QCoro::Task<> loadJoinedConnectionsIfOpen(QPointer<JoinedConnectionsPage> self);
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
    void goBack();

    QWidget *buildTitleBar();
    QWidget *_buildBatchOperationButtons();
    QWidget *buildContent();
    QWidget *buildConnectionList();
    QWidget *_buildListHeader();
    QWidget *buildPagination();
    // Brings everything the user sees in line with the state.
    void redraw();
    void redrawBatchBar();
    void redrawSelection();
    void redrawPagination();

    // State
    PagedLoader<JoinedConnectionItem> *_joined = nullptr;
    // In the order the codes were selected; of the page taken in as _selectionGeneration.
    QStringList _selectedCodes;
    int _selectionGeneration = 0;
    // The rows are rebuilt only when a new page has arrived since they were built.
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
