#pragma once

#include <QNetworkReply>

// How the clients of the platform read the error of a finished reply.
namespace ReplyErrors {

// No error, or one that Qt derives from an HTTP status (a 4xx or 5xx answer, content not found,
// authentication asked for, ...): the answer itself was received in full and can be read.
bool isHttpLevel(QNetworkReply::NetworkError error);

} // namespace ReplyErrors
