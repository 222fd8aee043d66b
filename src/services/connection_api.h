#pragma once

#include "models/connection_model.h"
#include "models/joined_connection_model.h"
#include "services/api_groups.h"

#include <QString>
#include <QStringList>

#include <qcoro/qcorotask.h>

// Exclusive connections: the codes offered, joining one, and the user's joined connections
// (list, start/pause, leave). Join, toggle and exit all address /api/v1/connection/user.
class ConnectionApi
{
public:
    static constexpr int pageSize = 10;

    // record: the page when the request succeeded and its "data" is not null and converts; readError: the
    // conversion's error text when it does not; neither when "data" is absent or null (the caller then shows the message).
    static QCoro::Task<ApiResult<ConnectionData>> getConnectionList(int pageIndex, QString token) noexcept;
    // POST /api/v1/connection/user with {"connectionCodes": [code]}.
    static QCoro::Task<ApiOutcome> joinConnection(QString code, QString token) noexcept;
    // As getConnectionList, for GET /api/v1/connection/user?pageIndex=..&pageSize=10.
    static QCoro::Task<ApiResult<JoinedConnectionData>> getJoinedConnectionList(int pageIndex, QString token) noexcept;
    // action 1 start, 2 pause
    // PUT /api/v1/connection/user with {"connectionCodes": [codes...], "action": action}.
    static QCoro::Task<ApiOutcome> toggleConnection(int action, QStringList connectionCodes, QString token) noexcept;
    // DELETE /api/v1/connection/user with the body {"connectionCodes": [codes...]}.
    static QCoro::Task<ApiOutcome> exitConnection(QStringList connectionCodes, QString token) noexcept;

private:
    // The tests check the request paths directly.
    friend class TestConnectionApi;

    static QString connectionListPath(int pageIndex);
    static QString joinedConnectionListPath(int pageIndex);
};
