/*
 * Checks how a JSON object becomes a UserData and goes back to JSON, how a balance turns into
 * text, and which values the JsonReader functions accept or refuse. Qt Test first calls the slot
 * ending in _data to fill a table, then runs the slot of the same name once per row. Each test
 * builds its own values, so none depends on another having run.
 */
#include "models/json_reader.h"
#include "models/user_model.h"

#include <QTest>

namespace {
Json parse(const char *text)
{
    return Json::parse(text);
}
} // namespace

class TestUserModel : public QObject
{
    Q_OBJECT

private slots:
    void readsEveryMember();
    void absentAndNullTakeDefaults();
    void wrongTypesFail_data();
    void wrongTypesFail();
    void toJsonKeepsTheOrderAndRoundTrips();
    void formattedBalance_data();
    void formattedBalance();
    void readersForOtherRecords();
};

void TestUserModel::readsEveryMember()
{
    // The numbers all differ, so a value read into the wrong field would show. The unchecked
    // "extra" array must not make reading fail.
    const UserData user = UserData::fromJson(parse(R"({"balance": 128.5, "maxLockNumber": 10, "nickName": "演示用户",
        "referralAmount": 3, "referralCode": "R1", "roleId": 2, "roleKey": "common", "userId": 10001,
        "userName": "demo", "extra": [1, 2]})"));
    QCOMPARE(user.balance, 128.5);
    QCOMPARE(user.maxLockNumber, 10);
    QCOMPARE(user.nickName, QStringLiteral("演示用户"));
    QCOMPARE(user.referralAmount, 3.0); // an integer is a decimal number too
    QCOMPARE(user.referralCode, QStringLiteral("R1"));
    QCOMPARE(user.roleId, 2);
    QCOMPARE(user.roleKey, QStringLiteral("common"));
    QCOMPARE(user.userId, 10001);
    QCOMPARE(user.userName, QStringLiteral("demo"));
}

// Null and absence must give the same defaults: balance, nickName and roleId are null here, while
// maxLockNumber and userName are missing altogether.
void TestUserModel::absentAndNullTakeDefaults()
{
    const UserData user = UserData::fromJson(parse(R"({"balance": null, "nickName": null, "roleId": null})"));
    QCOMPARE(user.balance, 0.0);
    QCOMPARE(user.maxLockNumber, 0);
    QCOMPARE(user.nickName, QString());
    QCOMPARE(user.roleId, 0);
    QCOMPARE(user.userName, QString());
}

void TestUserModel::wrongTypesFail_data()
{
    QTest::addColumn<QString>("json");
    QTest::addColumn<QString>("member");
    // The written form decides, not the value: 2.0 is whole but still a decimal number, so an
    // integer member refuses it. The reverse is allowed, as referralAmount 3 reads as 3.0.
    QTest::newRow("roleId 2.0") << QStringLiteral(R"({"roleId": 2.0})") << QStringLiteral("roleId");
    QTest::newRow("userId as text") << QStringLiteral(R"({"userId": "10001"})") << QStringLiteral("userId");
    QTest::newRow("maxLockNumber 1.5") << QStringLiteral(R"({"maxLockNumber": 1.5})")
                                       << QStringLiteral("maxLockNumber");
    QTest::newRow("balance as text") << QStringLiteral(R"({"balance": "3.00"})") << QStringLiteral("balance");
    QTest::newRow("nickName as number") << QStringLiteral(R"({"nickName": 5})") << QStringLiteral("nickName");
    QTest::newRow("roleKey as boolean") << QStringLiteral(R"({"roleKey": true})") << QStringLiteral("roleKey");
    // This is 2^64 - 1, which fits an unsigned 64-bit integer but exceeds the signed maximum,
    // 9223372036854775807, so it must fail rather than wrap to -1.
    QTest::newRow("integer beyond 64 bits")
        << QStringLiteral(R"({"userId": 18446744073709551615})") << QStringLiteral("userId");
    // With no single member to blame, the error carries the type name where a member name would
    // stand.
    QTest::newRow("not an object") << QStringLiteral(R"([1, 2])") << QStringLiteral("UserData");
}

void TestUserModel::wrongTypesFail()
{
    QFETCH(QString, json);
    QFETCH(QString, member);
    try {
        UserData::fromJson(Json::parse(json.toStdString()));
        QFAIL("fromJson accepted a member of the wrong type");
    } catch (const JsonReadError &error) {
        QCOMPARE(QString::fromStdString(error.member()), member);
        // The message names the member, so it can stand in a message strip.
        QVERIFY2(QString::fromUtf8(error.what()).contains(member), error.what());
    }
}

void TestUserModel::toJsonKeepsTheOrderAndRoundTrips()
{
    UserData user;
    user.balance = 12.5;
    user.nickName = QStringLiteral("bob");
    user.roleId = 2;
    user.userName = QStringLiteral("b");
    const Json json = user.toJson();
    // Comparing the dumped text pins the order of the members and shows that unset ones are still
    // written, each in its own number form: 0.0 for referralAmount, 0 for maxLockNumber.
    QCOMPARE(QString::fromStdString(json.dump()),
             QStringLiteral(R"({"balance":12.5,"maxLockNumber":0,"nickName":"bob","referralAmount":0.0,)"
                            R"("referralCode":"","roleId":2,"roleKey":"","userId":0,"userName":"b"})"));
    const UserData again = UserData::fromJson(json);
    QVERIFY(again.toJson() == json);
}

void TestUserModel::formattedBalance_data()
{
    QTest::addColumn<double>("balance");
    QTest::addColumn<QString>("expected");
    QTest::newRow("integer") << 3.0 << QStringLiteral("3.00");
    QTest::newRow("one decimal") << 12.5 << QStringLiteral("12.50");
    QTest::newRow("zero") << 0.0 << QStringLiteral("0.00");
    // Cutting off after two decimals would give 0.12, so this row tells rounding from truncation.
    QTest::newRow("rounded") << 0.126 << QStringLiteral("0.13");
}

void TestUserModel::formattedBalance()
{
    QFETCH(double, balance);
    QFETCH(QString, expected);
    UserData user;
    user.balance = balance;
    QCOMPARE(user.formattedBalance(), expected);
}

void TestUserModel::readersForOtherRecords()
{
    const Json object = parse(R"({"flag": true, "list": [1], "page": {"count": 1}, "none": null, "n": 7})");
    QCOMPARE(JsonReader::boolean(object, "flag"), true);
    QCOMPARE(JsonReader::boolean(object, "missing", true), true);
    QCOMPARE(JsonReader::optionalInteger(object, "none"), std::nullopt);
    QCOMPARE(JsonReader::optionalInteger(object, "n"), std::optional<std::int64_t>(7));
    QCOMPARE(JsonReader::text(object, "missing", QStringLiteral("x")), QStringLiteral("x"));
    QVERIFY(JsonReader::optionalArray(object, "list"));
    QVERIFY(!JsonReader::optionalArray(object, "none"));
    QVERIFY(JsonReader::optionalObject(object, "page"));
    // A present member of the wrong type throws, whereas null above merely gives an empty result.
    QVERIFY_THROWS_EXCEPTION(JsonReadError, JsonReader::optionalArray(object, "page"));
    QVERIFY_THROWS_EXCEPTION(JsonReadError, JsonReader::boolean(object, "n"));
    QVERIFY_THROWS_EXCEPTION(JsonReadError, JsonReader::text(parse("[1]"), "n"));
}

// The tests need no window system, so this main creates a QCoreApplication only. The .moc include
// below is needed because the Q_OBJECT class is defined in a .cpp file.
QTEST_GUILESS_MAIN(TestUserModel)
#include "tst_user_model.moc"
