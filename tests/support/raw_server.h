#pragma once

#include <QByteArray>
#include <QList>
#include <QTcpServer>

// A bare TCP server on loopback for answers the sandbox cannot give: it either never says a word
// (a peer that accepts and stalls, even during a TLS handshake) or answers every request with
// fixed raw bytes.
class RawServer : public QTcpServer
{
    Q_OBJECT

public:
    explicit RawServer(QObject *parent = nullptr);

    void setReply(QByteArray rawResponse) { _reply = std::move(rawResponse); }
    QString baseUrl(const QString &scheme = QStringLiteral("http")) const;
    // Everything clients sent, one entry per connection.
    QList<QByteArray> received() const { return _received; }

private:
    QByteArray _reply;
    QList<QByteArray> _received;
};
