#pragma once

#include "models/json.h"

#include <QString>

// The answer of POST /api/v1/login, as the sign-in flow reads it.
struct LoginData
{
    // The answer's JSON type, as the sign-in log lines name it ("Map", "List", "String", ...).
    QString typeName;
    bool isObject = false;
    // The answer's "token"; empty when it is absent, null, empty or not a text.
    QString token;

    // Never throws: any value gives a record.
    static LoginData fromJson(const Json &answer);
    // The name of a JSON value's type in the sign-in log lines.
    static QString typeNameOf(const Json &value);
};
