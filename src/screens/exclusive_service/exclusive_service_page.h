#pragma once

#include "models/connection_model.h"

#include <QPointer>
#include <QString>
#include <QWidget>

#include <qcoro/qcorotask.h>

class ConnectionOfferRow;
class JoinProgressStrip;
template <typename T> class PagedLoader;
class PagerBar;
class QLabel;
class QScrollArea;
class QStackedWidget;
class QVBoxLayout;

// The "专属对接" page: the platform's exclusive connection codes, ten to a page, each of which can
// be copied and, unless joined already, joined; a button opens the joined connections on top.
// The first page loads after the page's first frame; later loads are the retry (page 1), the
// refresh and the reload after a join (the current page) and the page arrows. A load shows the
// spinner until its answer has come; the newest load decides what is shown (PagedLoader).
class ExclusiveServicePage : public QWidget
{
    Q_OBJECT

public:
    explicit ExclusiveServicePage(QWidget *parent = nullptr);
    ~ExclusiveServicePage() override;

private:
    // The tests check the date-time texts directly.
    friend class TestExclusiveServicePage;

    // A date-time text as the tables show it: "2024-03-05 08:07" (year, two-digit month, day, hour
    // and minute; seconds dropped). An ISO 8601 date-time (date and time separated by "T" or a
    // space; seconds, fraction and zone optional): without a zone as written, with a zone in UTC.
    // Any other text, the empty one included, is returned unchanged.
    static QString _formatDateTime(const QString &text);

    static QCoro::Task<> loadConnectionListIfOpen(QPointer<ExclusiveServicePage> self);
    QCoro::Task<> _joinConnection(ConnectionCode connection);
    QCoro::Task<> _performJoinConnection(ConnectionCode connection);
    void _copyConnectionCode(const QString &code);
    void _showMessage(const QString &text, bool isError = false);
    void _showJoinedConnections();
    void hideJoinProgress();

    QWidget *_buildHeader();
    QWidget *_buildContent();
    QWidget *_buildConnectionList();
    QWidget *_buildListHeader();
    ConnectionOfferRow *_buildConnectionItem(const ConnectionCode &connection);
    QWidget *_buildPagination();
    // Brings the content in line with the state.
    void redraw();
    void redrawRows();
    void redrawPagination();

    // State
    PagedLoader<ConnectionCode> *_connections = nullptr;
    // Rows are rebuilt only when a new page has arrived since they were built.
    int _shownGeneration = -1;

    // Widgets
    QStackedWidget *_content = nullptr;
    QWidget *_loadingView = nullptr;
    QWidget *_errorView = nullptr;
    QLabel *_errorText = nullptr;
    QWidget *_emptyView = nullptr;
    QWidget *_listView = nullptr;
    QScrollArea *_rowScroll = nullptr;
    QVBoxLayout *_rowLayout = nullptr;
    PagerBar *_pagination = nullptr;
    QPointer<JoinProgressStrip> _joinProgress;
};
