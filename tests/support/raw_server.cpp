#include "raw_server.h"

#include <QTcpSocket>

RawServer::RawServer(QObject *parent)
    : QTcpServer(parent)
{
    listen(QHostAddress::LocalHost, 0);
    connect(this, &QTcpServer::newConnection, this, [this] {
        while (QTcpSocket *socket = nextPendingConnection()) {
            const int index = int(_received.size());
            _received.append(QByteArray());
            connect(socket, &QTcpSocket::readyRead, socket, [this, socket, index] {
                _received[index] += socket->readAll();
                if (!_reply.isEmpty() && _received[index].contains("\r\n\r\n")) {
                    socket->write(_reply);
                    socket->disconnectFromHost();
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
