#pragma once

#include <QByteArray>
#include <QList>
#include <QTcpServer>

#include <chrono>

class QTcpSocket;

// A bare TCP server on loopback for answers the sandbox cannot give: it either never says a word
// (a peer that accepts and stalls, even during a TLS handshake) or answers every request with
// fixed raw bytes.
class RawServer : public QTcpServer
{
    Q_OBJECT

public:
    explicit RawServer(QObject *parent = nullptr);

    void setReply(QByteArray rawResponse) { _reply = std::move(rawResponse); }
    // Sends the reply's body in pieces of pieceSize bytes, one every interval, after its headers.
    void setTrickle(std::chrono::milliseconds interval, int pieceSize)
    {
        _trickleInterval = interval;
        _pieceSize = pieceSize;
    }
    QString baseUrl(const QString &scheme = QStringLiteral("http")) const;
    // Everything clients sent, one entry per connection.
    QList<QByteArray> received() const { return _received; }

private:
    void sendReply(QTcpSocket *socket);

    QByteArray _reply;
    std::chrono::milliseconds _trickleInterval{0};
    int _pieceSize = 0;
    QList<QByteArray> _received;
};
