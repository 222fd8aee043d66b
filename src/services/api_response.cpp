/*
 * Renders the envelope as text, with tokens in data masked and an absent data or statusCode
 * written as null.
 */
#include "services/api_response.h"

QString ApiResponse::toString() const
{
    return QStringLiteral("ApiResponse{success: %1, message: %2, data: %3, statusCode: %4}")
        .arg(success ? QStringLiteral("true") : QStringLiteral("false"), message,
             data ? jsonTextWithoutToken(*data) : QStringLiteral("null"),
             statusCode ? QString::number(*statusCode) : QStringLiteral("null"));
}
