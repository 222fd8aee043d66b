#include "models/connection_model.h"
#include "models/joined_connection_model.h"
#include "models/phone_session_model.h"
#include "models/recharge_record_model.h"
#include "models/user_model.h"
#include "screens/exclusive_service/connection_offer_row.h"
#include "screens/exclusive_service/join_connection_dialog.h"
#include "screens/home/home_title_bar.h"
#include "screens/info_reception/phone_session_card.h"
#include "screens/info_reception/refund_result_dialog.h"
#include "screens/joined_connections/joined_connection_row.h"
#include "screens/joined_connections/operation_confirm_dialog.h"
#include "screens/recharge/recharge_record_row.h"
#include "support/outside_text.h"
#include "support/ui.h"
#include "widgets/common/confirm_dialog.h"
#include "widgets/common/message_strip.h"
#include "widgets/common/overlay_dialog.h"

#include <QApplication>
#include <QTest>
#include <QVBoxLayout>

#include <memory>

using namespace std::chrono_literals;

namespace {

// The places that show a text from outside: an SMS, a server message or record, the user's name.
enum class Place {
    SmsContent,
    SmsCode,
    CardTitle,
    Strip,
    Confirmation,
    OperationDetail,
    JoinDialog,
    RefundVoucher,
    JoinedRow,
    OfferRow,
    RechargeRow,
    Nickname,
};

struct PlaceRow
{
    Place place;
    const char *name;
};

const PlaceRow kPlaces[] = {
    {Place::SmsContent, "SMS content"},
    {Place::SmsCode, "SMS code"},
    {Place::CardTitle, "card title"},
    {Place::Strip, "message strip"},
    {Place::Confirmation, "confirmation"},
    {Place::OperationDetail, "operation detail"},
    {Place::JoinDialog, "join dialog"},
    {Place::RefundVoucher, "refund voucher"},
    {Place::JoinedRow, "joined connection row"},
    {Place::OfferRow, "connection offer row"},
    {Place::RechargeRow, "recharge row"},
    {Place::Nickname, "nickname"},
};

constexpr int kWindowWidth = 1000;
constexpr int kWindowHeight = 700;

} // namespace

Q_DECLARE_METATYPE(Place)

// A text from outside reaches the user as the characters it is, wherever it is shown: never read
// as rich text, never widening the window, whole for assistive technology.
class TestOutsideText : public QObject
{
    Q_OBJECT

private slots:
    void shownAsTheCharactersItIs_data();
    void shownAsTheCharactersItIs();

private:
    // Shows text in place inside window; returns the widget whose accessible name or description
    // must hold the whole text (nullptr when the place names none).
    QWidget *show(Place place, const QString &text, QWidget &window);

    std::shared_ptr<PhoneSession> _session;
};

QWidget *TestOutsideText::show(Place place, const QString &text, QWidget &window)
{
    auto *column = qobject_cast<QVBoxLayout *>(window.layout());
    switch (place) {
    case Place::SmsContent:
    case Place::SmsCode:
    case Place::CardTitle: {
        const bool title = place == Place::CardTitle;
        _session = std::make_shared<PhoneSession>(
            PhoneInfo{QStringLiteral("13812345678"), QStringLiteral("44"), QStringLiteral("1")}, QStringLiteral("wx"),
            title ? text : QStringLiteral("微信注册"));
        if (place == Place::SmsContent)
            _session->updateCodeInfo(std::nullopt, text, std::nullopt);
        else if (place == Place::SmsCode)
            _session->updateCodeInfo(text, QStringLiteral("【微信】验证码"), 1);
        auto *card = new PhoneSessionCard(_session, &window);
        column->addWidget(card);
        card->refresh();
        return title ? card : nullptr;
    }
    case Place::Strip:
        return MessageStrip::showMessage(&window, QStringLiteral("操作失败: ") + text, MessageStrip::Kind::Error, 5s);
    // The dialogs open at once; the flows that wait for their answers are left to the window.
    case Place::Confirmation:
        ConfirmDialog::ask(&window, QStringLiteral("释放手机号"),
                           QStringLiteral("确定要释放 ") + text + QStringLiteral(" 吗？"), QStringLiteral("确定释放"),
                           ButtonType::primary, ButtonTone::warning);
        return window.findChild<OverlayDialog *>();
    case Place::OperationDetail:
        OperationConfirmDialog::ask(&window, QStringLiteral("暂停对接"), QStringLiteral("确定要暂停吗？"), text,
                                    QStringLiteral("确定暂停"), ButtonTone::warning);
        return window.findChild<OverlayDialog *>();
    case Place::JoinDialog: {
        ConnectionCode connection;
        connection.code = text;
        connection.projectName = text;
        connection.price = 1.5;
        JoinConnectionDialog::ask(&window, connection);
        return window.findChild<OverlayDialog *>();
    }
    case Place::RefundVoucher:
        RefundResultDialog::present(&window, text);
        return nullptr;
    case Place::JoinedRow: {
        JoinedConnectionItem item;
        item.projectName = text;
        item.connectionCode = text;
        item.contract = text;
        item.status = 1;
        auto *row = new JoinedConnectionRow(
            item, [](const QString &date) { return date; }, &window);
        column->addWidget(row);
        return row;
    }
    case Place::OfferRow: {
        ConnectionCode connection;
        connection.code = text;
        connection.projectName = text;
        connection.cardStatus = text;
        auto *row = new ConnectionOfferRow(connection, QStringLiteral("2026-12-16"), &window);
        column->addWidget(row);
        return row;
    }
    case Place::RechargeRow: {
        RechargeRecordItem record;
        record.orderId = text;
        record.source = text;
        record.status = 4;
        auto *row = new RechargeRecordRow(record, &window);
        column->addWidget(row);
        return row;
    }
    case Place::Nickname: {
        auto *bar = new HomeTitleBar(&window);
        column->addWidget(bar);
        UserData user;
        user.nickName = text;
        bar->setUser(user);
        return bar->findChild<QWidget *>(QStringLiteral("userArea"));
    }
    }
    return nullptr;
}

void TestOutsideText::shownAsTheCharactersItIs_data()
{
    QTest::addColumn<Place>("place");
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("longLine");
    for (const PlaceRow &place : kPlaces)
        for (const OutsideText::Row &row : OutsideText::rows())
            QTest::addRow("%s, %s", place.name, row.name) << place.place << row.text << row.longLine;
}

void TestOutsideText::shownAsTheCharactersItIs()
{
    QFETCH(Place, place);
    QFETCH(QString, text);
    QFETCH(bool, longLine);
    QWidget window;
    window.resize(kWindowWidth, kWindowHeight);
    auto *column = new QVBoxLayout(&window);
    column->setContentsMargins(24, 24, 24, 24);
    window.show();
    QApplication::setActiveWindow(&window);
    QVERIFY(QTest::qWaitForWindowActive(&window));

    QWidget *named = show(place, text, window);
    column->addStretch(1);
    if (auto *dialog = window.findChild<OverlayDialog *>())
        QTRY_VERIFY(!dialog->isOpening());
    // The layouts take what was just shown.
    QCoreApplication::sendPostedEvents();

    // The characters are on the screen: in a label that does not read them as rich text, or, where
    // the label has no room for them, in its tooltip.
    QLabel *label = OutsideText::labelShowing(&window, text);
    QVERIFY2(label, qPrintable(Ui::visibleTexts(&window).join(QLatin1Char('|'))));
    // Whole for assistive technology: the label itself, and the row, card or dialog that holds it
    // where that names or describes it.
    QVERIFY2(OutsideText::accessibleText(label).contains(text), qPrintable(OutsideText::accessibleText(label)));
    if (named)
        QVERIFY2(OutsideText::accessibleText(named).contains(text), qPrintable(OutsideText::accessibleText(named)));

    // Nothing widens the window, and the label stays inside it.
    QCOMPARE(window.width(), kWindowWidth);
    QVERIFY2(window.minimumSizeHint().width() <= kWindowWidth,
             qPrintable(QString::number(window.minimumSizeHint().width())));
    const QRect onWindow(label->mapTo(&window, QPoint(0, 0)), label->size());
    QVERIFY2(window.rect().contains(onWindow), qPrintable(QStringLiteral("%1,%2 %3x%4")
                                                              .arg(onWindow.x())
                                                              .arg(onWindow.y())
                                                              .arg(onWindow.width())
                                                              .arg(onWindow.height())));
    if (longLine)
        QVERIFY(label->width() < label->fontMetrics().horizontalAdvance(text)); // cut, not widened
    Ui::grabIfAsked(&window, QStringLiteral("outside-") + QString::fromLatin1(QTest::currentDataTag())
                                                              .replace(QLatin1Char(' '), QLatin1Char('-'))
                                                              .remove(QLatin1Char(',')));
}

QTEST_MAIN(TestOutsideText)
#include "tst_outside_text.moc"
