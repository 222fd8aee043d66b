#include "services/reply_errors.h"

namespace ReplyErrors {

bool isHttpLevel(QNetworkReply::NetworkError error)
{
    // Qt numbers the content errors 201-299 and the server errors 401-499; a 400 answer is
    // ProtocolInvalidOperationError.
    const int code = int(error);
    return error == QNetworkReply::NoError || (code >= 201 && code <= 299) || (code >= 401 && code <= 499) ||
           error == QNetworkReply::ProtocolInvalidOperationError;
}

} // namespace ReplyErrors
