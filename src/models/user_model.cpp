/*
 * Turns the server's JSON for a signed-in user into typed values and back. UserProfile::fromAnswer
 * picks the record out of the answer, has UserData::fromJson read it strictly, then reads the same
 * raw record again for log texts and the display name. An absent number therefore shows as 0 in
 * user but as "null" in its log text.
 */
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
    // Fixed notation without digit grouping, with a point whatever the default locale: 1234567.891
    // gives "1234567.89".
    return QString::number(balance, 'f', 2);
}

UserProfile UserProfile::fromAnswer(const Json &answer)
{
    const Json &holder = JsonReader::object(answer, "data");
    const auto member = holder.find("data");
    // {"data":{"userId":7}} selects the inner object; {"data":null,"userId":7} selects the whole
    // answer and leaves fromDataMember false.
    const bool hasRecord = member != holder.end() && !member->is_null();
    const Json &record = JsonReader::object(hasRecord ? *member : holder, "data");
    UserProfile profile;
    profile.user = UserData::fromJson(record);
    profile.fromDataMember = hasRecord;
    const auto logText = [&record](const char *name) {
        return memberText(record, name).value_or(QStringLiteral("null"));
    };
    profile.roleKeyText = logText("roleKey");
    profile.roleIdText = logText("roleId");
    profile.userNameText = logText("userName");
    profile.userIdText = logText("userId");
    profile.displayName = memberText(record, "nickName");
    // Falls back only when memberText returned nothing, not when it returned an empty text.
    if (!profile.displayName)
        profile.displayName = memberText(record, "userName");
    return profile;
}
