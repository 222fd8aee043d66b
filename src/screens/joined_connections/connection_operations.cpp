/*
 * Routes an action code to the matching platform request, or to a replacement backend held in one
 * function-local static when that is set.
 */
#include "screens/joined_connections/connection_operations.h"

#include "services/connection_api.h"

namespace {

ConnectionOperations::Backend &backend()
{
    static ConnectionOperations::Backend instance;
    return instance;
}

} // namespace

QCoro::Task<ApiOutcome> ConnectionOperations::send(QString action, QStringList codes, QString token)
{
    // The copy lives in the coroutine's frame, so a setBackend() call during the await cannot
    // destroy the callable while it runs.
    if (const Backend replacement = backend())
        co_return co_await replacement(std::move(action), std::move(codes), std::move(token));
    if (action == QLatin1String("exit"))
        co_return co_await ConnectionApi::exitConnection(std::move(codes), std::move(token));
    const int toggle = action == QLatin1String("start") ? 1 : 2;
    co_return co_await ConnectionApi::toggleConnection(toggle, std::move(codes), std::move(token));
}

void ConnectionOperations::setBackend(Backend backend)
{
    ::backend() = std::move(backend);
}
