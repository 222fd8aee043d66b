/*
 * Watches a network reply with two single-shot timers: the open timer runs from construction, and
 * the first progress signal swaps it for the idle timer, which every later signal restarts.
 */
#include "services/request_timeouts.h"

#include <QNetworkReply>

RequestTimeouts::RequestTimeouts(QNetworkReply *reply, std::chrono::milliseconds openLimit,
                                 std::chrono::milliseconds idleLimit)
    : _idleLimit(idleLimit)
{
    _open.setSingleShot(true);
    _idle.setSingleShot(true);
    QObject::connect(&_open, &QTimer::timeout, reply, [this, reply] {
        // Set before abort(), which can finish the reply and resume the waiting code at once; that
        // code then already sees the reason.
        _expired = Expired::Open;
        reply->abort();
    });
    QObject::connect(&_idle, &QTimer::timeout, reply, [this, reply] {
        _expired = Expired::Idle;
        reply->abort();
    });
    QObject::connect(reply, &QNetworkReply::uploadProgress, &_idle, [this](qint64 sent, qint64) {
        // A report of 0 bytes sent is no progress, so the open limit keeps running.
        if (sent > 0)
            progressed();
    });
    QObject::connect(reply, &QNetworkReply::requestSent, &_idle, [this] { progressed(); });
    QObject::connect(reply, &QNetworkReply::metaDataChanged, &_idle, [this] { progressed(); });
    QObject::connect(reply, &QNetworkReply::readyRead, &_idle, [this] { progressed(); });
    QObject::connect(reply, &QNetworkReply::downloadProgress, &_idle, [this] { progressed(); });
    _open.start(openLimit);
}

void RequestTimeouts::stop()
{
    _open.stop();
    _idle.stop();
}

void RequestTimeouts::progressed()
{
    _open.stop();
    _idle.start(_idleLimit);
}
