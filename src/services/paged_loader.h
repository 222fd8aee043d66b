#pragma once

#include "models/page.h"
#include "services/api_result.h"
#include "utils/logger.h"
#include "utils/user_manager.h"

#include <QObject>
#include <QPointer>
#include <QString>

#include <qcoro/qcorotask.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <optional>
#include <utility>

// The pages of a paged list, for a screen that shows one page of it at a time: whether a load is
// under way, why the last one failed, the page taken in last and its number. The screen draws
// itself from this state whenever changed runs: when a load starts, when it fails and when its
// page is taken in. A failed load keeps the page loaded before (the screen shows the error in its
// place until a load succeeds).
//
// Loads may overlap (a refresh while the next page is on its way): the newest load decides, and
// the answer of an older one that comes later is dropped, so the spinner stays until the newest
// answer has come.
//
// An answer's page is taken in only when the request succeeded and its page was read. A request
// that succeeded with a page that could not be read fails with "加载失败: " and the reason; any
// other failure with the message of the server or of the connection. Without a signed-in user
// nothing is sent and the load fails with UserManager::notSignedInText.
//
// The loader is a child of its screen: an answer that comes after the screen has closed is dropped.
template <typename T> class PagedLoader : public QObject
{
public:
    using Fetch = std::function<QCoro::Task<ApiResult<Page<T>>>(int page, QString token)>;

    struct Options
    {
        // The list as the log lines name it (e.g. "充值记录列表") and their tag.
        QString listName{};
        QString logTag{};
        // Rows of a full page.
        int pageSize = 10;
    };

    PagedLoader(Fetch fetch, Options options, std::function<void()> changed, QObject *parent)
        : QObject(parent)
        , _fetch(std::move(fetch))
        , _options(std::move(options))
        , _changed(std::move(changed))
    {}

    bool isLoading() const { return _isLoading; }
    const std::optional<QString> &error() const { return _error; }
    const std::optional<Page<T>> &page() const { return _page; }
    // The number of that page; 1 before any.
    int currentPage() const { return _currentPage; }
    // Goes up by one with every page taken in: what a screen built from a page can stay until then.
    int pageGeneration() const { return _pageGeneration; }
    // Full or partial pages of pageSize rows that the page's count makes; 0 without a page.
    int pageCount() const { return _page ? pagesFor(_page->count) : 0; }

    // Loads page number page (from 1). Completes once this load is decided: its page taken in, its
    // failure shown, or its answer dropped for a newer load or a closed screen.
    QCoro::Task<> load(int page)
    {
        QPointer<QObject> self(this);
        const int ticket = ++_newestLoad;
        _isLoading = true;
        _error.reset();
        _changed();
        if (!UserManager::currentToken) {
            fail(UserManager::notSignedInText);
            co_return;
        }
        AppLogger::info(QStringLiteral("开始获取%1: page=%2").arg(_options.listName).arg(page), _options.logTag);
        ApiResult<Page<T>> result = co_await _fetch(page, *UserManager::currentToken);
        if (!self || ticket != _newestLoad)
            co_return;

        if (!result.success || !result.record) {
            if (result.success && result.readError) {
                AppLogger::error(QStringLiteral("加载%1异常").arg(_options.listName), *result.readError,
                                 _options.logTag);
                fail(QStringLiteral("加载失败: ") + *result.readError);
            } else {
                AppLogger::error(QStringLiteral("获取%1失败").arg(_options.listName), result.message, _options.logTag);
                fail(result.message);
            }
            co_return;
        }
        AppLogger::success(QStringLiteral("%1加载成功: %2条").arg(_options.listName).arg(result.record->list.size()),
                           _options.logTag);
        // A page beyond the first that comes back empty (an operation took its last rows) is not
        // taken in: the last page that still has rows, or the first, is loaded instead.
        if (result.record->list.empty() && page > 1) {
            co_await load(std::max(1, std::min(page - 1, pagesFor(result.record->count))));
            co_return;
        }
        _page = std::move(result.record);
        ++_pageGeneration;
        _currentPage = page;
        _isLoading = false;
        _changed();
    }

private:
    int pagesFor(std::int64_t count) const
    {
        return int((std::max<std::int64_t>(count, 0) + _options.pageSize - 1) / _options.pageSize);
    }

    void fail(const QString &message)
    {
        _error = message;
        _isLoading = false;
        _changed();
    }

    Fetch _fetch;
    Options _options;
    std::function<void()> _changed;

    // A screen's first page is on its way from the moment the screen opens.
    bool _isLoading = true;
    std::optional<QString> _error;
    std::optional<Page<T>> _page;
    int _currentPage = 1;
    int _pageGeneration = 0;
    // The number of the newest load: only its answer is taken in.
    int _newestLoad = 0;
};
