/*
 * Listens on a free loopback port, records what each connection sends and, if a reply is set,
 * answers once the request's headers are complete. sendReply() writes the reply in one go or in
 * timed pieces, then closes the connection.
 */
#include "raw_server.h"

#include <QTcpSocket>
#include <QTimer>

#include <memory>

RawServer::RawServer(QObject *parent)
    : QTcpServer(parent)
{
    listen(QHostAddress::LocalHost, 0);
    connect(this, &QTcpServer::newConnection, this, [this] {
        while (QTcpSocket *socket = nextPendingConnection()) {
            // Entries are only appended, so the index stays right for this connection while others
            // come and go.
            const int index = int(_received.size());
            _received.append(QByteArray());
            connect(socket, &QTcpSocket::readyRead, socket, [this, socket, index] {
                _received[index] += socket->readAll();
                // The blank line ends the headers; the "answered" property keeps later bytes from
                // causing a second reply.
                if (!_reply.isEmpty() && _received[index].contains("\r\n\r\n") &&
                    !socket->property("answered").toBool()) {
                    socket->setProperty("answered", true);
                    sendReply(socket);
                }
            });
            connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
        }
    });
}

QString RawServer::baseUrl(const QString &scheme) const
{
    return scheme + QStringLiteral("://127.0.0.1:") + QString::number(serverPort());
}

void RawServer::sendReply(QTcpSocket *socket)
{
    if (_trickleInterval.count() <= 0 || _pieceSize <= 0) {
        socket->write(_reply);
        socket->disconnectFromHost();
        return;
    }
    // The status line and headers go at once; the body follows piece by piece.
    const qsizetype headerEnd = _reply.indexOf("\r\n\r\n") + 4;
    socket->write(_reply.left(headerEnd));
    // The timer belongs to the socket and dies with it. With a 10-byte body and pieces of 4, it
    // sends 4, 4 and 2 bytes, then closes.
    auto *timer = new QTimer(socket);
    auto sent = std::make_shared<qsizetype>(headerEnd);
    connect(timer, &QTimer::timeout, socket, [this, socket, timer, sent] {
        socket->write(_reply.mid(*sent, _pieceSize));
        *sent += _pieceSize;
        if (*sent >= _reply.size()) {
            timer->stop();
            socket->disconnectFromHost();
        }
    });
    timer->start(_trickleInterval);
}
