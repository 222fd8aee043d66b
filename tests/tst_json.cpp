#include "models/json.h"

#include <QTest>

#include <string>

namespace {

// An object of n members, each holding an object with an array: decoding goes in and out of
// nested values while the outer object keeps growing.
std::string nestedWide(int members)
{
    std::string text = "{";
    for (int index = 0; index < members; ++index)
        text += (index > 0 ? "," : "") + ("\"m" + std::to_string(members - index) + "\":{\"list\":[" +
                                          std::to_string(index) + ",1.5,\"x\",null,{\"k\":true}]}");
    return text + "}";
}

} // namespace

// The client's decoding gives the same values as nlohmann's own parser, member order and number
// kinds included, at a cost that grows with the text rather than with the square of an object.
class TestJson : public QObject
{
    Q_OBJECT

private slots:
    void decodesAsTheLibraryDoes_data();
    void decodesAsTheLibraryDoes();
    void aRepeatedNameKeepsItsPlaceAndTakesTheLastValue();
    void brokenTextsGiveTheLibrarysReason_data();
    void brokenTextsGiveTheLibrarysReason();
};

void TestJson::decodesAsTheLibraryDoes_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::newRow("members out of alphabetical order") << QByteArray(R"({"z":1,"a":2,"m":{"y":3,"b":4}})");
    QTest::newRow("number kinds") << QByteArray(R"({"i":-3,"u":18446744073709551615,"f":2.0,"e":1e3})");
    QTest::newRow("texts with escapes") << QByteArray(R"({"s":"a\"b\\c\u4e2d\n","t":""})");
    QTest::newRow("empty containers") << QByteArray(R"({"o":{},"a":[],"n":null,"b":false})");
    QTest::newRow("an array at the top") << QByteArray(R"([{"b":1,"a":2},[[]],"x",3.25])");
    QTest::newRow("a bare value") << QByteArray("\"只是文本\"");
    QTest::newRow("a wide object of nested values") << QByteArray::fromStdString(nestedWide(3000));
    QTest::newRow("an answer envelope") << QByteArray(
        R"({"code":200,"msg":"查询成功","data":{"count":2,"list":[{"id":1},{"id":2}]}})");
}

void TestJson::decodesAsTheLibraryDoes()
{
    QFETCH(QByteArray, text);
    const std::string_view view(text.constData(), std::size_t(text.size()));
    const JsonParseResult parsed = parseJson(view);
    QVERIFY2(parsed.value, qPrintable(parsed.error));
    const Json expected = Json::parse(view);
    QVERIFY(*parsed.value == expected);
    // The same order of members and the same kinds of numbers, to the byte.
    QCOMPARE(QString::fromStdString(parsed.value->dump()), QString::fromStdString(expected.dump()));
}

void TestJson::aRepeatedNameKeepsItsPlaceAndTakesTheLastValue()
{
    const JsonParseResult parsed = parseJson(R"({"a":1,"b":{"x":1},"a":{"y":[2]},"c":3,"b":4})");
    QVERIFY(parsed.value);
    QCOMPARE(QString::fromStdString(parsed.value->dump()), QStringLiteral(R"({"a":{"y":[2]},"b":4,"c":3})"));
    QCOMPARE(QString::fromStdString(parsed.value->dump()),
             QString::fromStdString(Json::parse(R"({"a":1,"b":{"x":1},"a":{"y":[2]},"c":3,"b":4})").dump()));
}

void TestJson::brokenTextsGiveTheLibrarysReason_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::newRow("cut off") << QByteArray(R"({"a":[1,2)");
    QTest::newRow("a trailing comma") << QByteArray(R"({"a":1,})");
    QTest::newRow("empty") << QByteArray();
    QTest::newRow("two values") << QByteArray("{} {}");
    QTest::newRow("a bad escape") << QByteArray(R"({"a":"\q"})");
}

void TestJson::brokenTextsGiveTheLibrarysReason()
{
    QFETCH(QByteArray, text);
    const std::string_view view(text.constData(), std::size_t(text.size()));
    const JsonParseResult parsed = parseJson(view);
    QVERIFY(!parsed.value);
    QString reason;
    try {
        const Json unexpected = Json::parse(view);
        reason = QString::fromStdString(unexpected.dump());
    } catch (const Json::exception &e) {
        reason = QString::fromUtf8(e.what());
    }
    QVERIFY(!reason.isEmpty() && !reason.startsWith(QLatin1Char('{')));
    QCOMPARE(parsed.error, reason);
}

QTEST_MAIN(TestJson)
#include "tst_json.moc"
