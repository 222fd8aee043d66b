#pragma once

#include <QTimer>

#include <chrono>

class QNetworkReply;

// The two limits of a request in flight. Opening it (connecting, TLS, starting to send) has the
// open limit. The request is under way at its first sign of progress: bytes of it sent, the whole
// of it sent, or anything of the answer; from then on every sign of progress gives the idle limit
// anew, so a slow transfer that keeps moving is never cut and a stalled one fails. A limit that
// runs out aborts the reply and is remembered.
//
// Lives on the stack of the code that waits for the reply, and is stopped once the reply has finished:
//
//     RequestTimeouts timeouts(reply, openLimit, idleLimit);
//     co_await qCoro(reply).waitForFinished();
//     timeouts.stop();
//     if (timeouts.expired() == RequestTimeouts::Expired::Open) ...
class RequestTimeouts
{
public:
    enum class Expired { None, Open, Idle };

    // Starts the open limit at once.
    RequestTimeouts(QNetworkReply *reply, std::chrono::milliseconds openLimit, std::chrono::milliseconds idleLimit);
    RequestTimeouts(const RequestTimeouts &) = delete;
    RequestTimeouts &operator=(const RequestTimeouts &) = delete;

    void stop();
    // Which limit ran out, if one did.
    Expired expired() const { return _expired; }

private:
    void progressed();

    QTimer _open;
    QTimer _idle;
    std::chrono::milliseconds _idleLimit;
    Expired _expired = Expired::None;
};
