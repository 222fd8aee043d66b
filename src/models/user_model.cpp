#include "models/user_model.h"

#include "models/json_reader.h"

UserData UserData::fromJson(const Json &json)
{
    const Json &object = JsonReader::object(json, "UserData");
    UserData user;
    user.balance = JsonReader::number(object, "balance");
    user.maxLockNumber = JsonReader::integer(object, "maxLockNumber");
    user.nickName = JsonReader::text(object, "nickName");
    user.referralAmount = JsonReader::number(object, "referralAmount");
    user.referralCode = JsonReader::text(object, "referralCode");
    user.roleId = JsonReader::integer(object, "roleId");
    user.roleKey = JsonReader::text(object, "roleKey");
    user.userId = JsonReader::integer(object, "userId");
    user.userName = JsonReader::text(object, "userName");
    return user;
}

Json UserData::toJson() const
{
    Json json = Json::object();
    json["balance"] = balance;
    json["maxLockNumber"] = maxLockNumber;
    json["nickName"] = nickName.toStdString();
    json["referralAmount"] = referralAmount;
    json["referralCode"] = referralCode.toStdString();
    json["roleId"] = roleId;
    json["roleKey"] = roleKey.toStdString();
    json["userId"] = userId;
    json["userName"] = userName.toStdString();
    return json;
}

QString UserData::formattedBalance() const
{
    return QString::number(balance, 'f', 2);
}
