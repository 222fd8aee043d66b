/*
 * Reduces a login answer of whatever JSON type to a type name, an object flag and a token. The
 * token is looked up directly, since JsonReader would throw for one that is not text.
 */
#include "models/login_model.h"

LoginData LoginData::fromJson(const Json &answer)
{
    LoginData login;
    login.typeName = typeNameOf(answer);
    login.isObject = answer.is_object();
    if (login.isObject) {
        const auto token = answer.find("token");
        if (token != answer.end() && token->is_string())
            login.token = QString::fromStdString(token->get<std::string>());
    }
    return login;
}

QString LoginData::typeNameOf(const Json &value)
{
    switch (value.type()) {
    case Json::value_t::object:
        return QStringLiteral("Map");
    case Json::value_t::array:
        return QStringLiteral("List");
    case Json::value_t::string:
        return QStringLiteral("String");
    case Json::value_t::boolean:
        return QStringLiteral("bool");
    // The notation decides: 5 gives "int", 5.0 gives "double".
    case Json::value_t::number_integer:
    case Json::value_t::number_unsigned:
        return QStringLiteral("int");
    case Json::value_t::number_float:
        return QStringLiteral("double");
    case Json::value_t::null:
        return QStringLiteral("Null");
    // Only binary and discarded values get here; they keep the library's own name.
    default:
        return QString::fromUtf8(value.type_name());
    }
}
