#pragma once

#include "models/recharge_record_model.h"
#include "utils/clock.h"

#include <QPointer>
#include <QString>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <optional>
#include <vector>

class AmountInput;
class CustomButton;
template <typename T> class PagedLoader;
class PagerBar;
class QLabel;
class QScrollArea;
class QStackedWidget;
class QVBoxLayout;
class QuickAmountButton;

// The "账户充值" page: at the left the recharge panel (quick amounts, a custom amount, the pay
// button that creates a payment order and opens its payment page in the browser), at the right
// the user's recharge records, twenty to a page. The home screen creates the page anew on every
// visit. The first page of records loads after the page's first frame; later loads are the
// refresh (current page), the retry (page 1), the page arrows and the reload after an order. A
// load shows the spinner until its answer has come; the newest load decides what is shown
// (PagedLoader).
class RechargePage : public QWidget
{
    Q_OBJECT

public:
    explicit RechargePage(QWidget *parent = nullptr);
    ~RechargePage() override;

    // The valid amounts, both ends included.
    static constexpr double minimumAmount = 10;
    static constexpr double maximumAmount = 10000;

signals:
    // A payment order was created and its payment page handed to the browser (or its address
    // offered for copying): the user may pay outside the client.
    void paymentPageOpened();

private:
    // The tests check which payment addresses are accepted directly.
    friend class TestRechargePage;

    static QCoro::Task<> loadRechargeRecordsIfOpen(QPointer<RechargePage> self);

    // Recharge
    void _selectAmount(double amount);
    void _onCustomAmountChanged(const QString &text);
    QCoro::Task<> _createPaymentOrder();
    QCoro::Task<bool> _showPaymentWarningDialog();
    // Opens url in the browser, falling back to the copy dialog; the browser's result is shown once
    // the order-created strip has been up until createdShownUntil.
    QCoro::Task<> _openPaymentUrl(QString url, Clock::Duration createdShownUntil);
    // An absolute http or https address (scheme compared without regard to case) with a host.
    static bool _isValidUrl(const QString &url);
    void _showPaymentUrlCopyDialog(const QString &url);
    void _showMessage(const QString &text, bool isError = false);

    // Building
    QWidget *_buildRechargeSection();
    QWidget *_buildRechargeHeader();
    QWidget *_buildQuickAmountButtons();
    QWidget *_buildCustomAmountInput();
    CustomButton *_buildPaymentButton();
    QWidget *_buildRecordsSection();
    QWidget *_buildRecordsHeader();
    QWidget *_buildRecordsContent();
    QWidget *_buildRecordsList();
    PagerBar *_buildPagination();

    // Brings the recharge panel, and the records content, in line with the state.
    void redrawRecharge();
    void redrawRecords();
    void redrawRecordRows();

    static bool inRange(double amount) { return amount >= minimumAmount && amount <= maximumAmount; }

    // State
    std::optional<double> _selectedAmount;
    bool _isCreatingOrder = false;
    // The quick amounts are being set to the chosen amount: their toggles are no choice.
    bool _showingAmounts = false;
    const std::vector<double> _quickAmounts{10, 50, 100, 500, 1000, 5000};
    PagedLoader<RechargeRecordItem> *_records = nullptr;
    // Rows are rebuilt only when a page has arrived since they were built.
    int _shownGeneration = -1;

    // Widgets
    QPointer<AmountInput> _customAmountController;
    std::vector<QuickAmountButton *> _quickAmountButtons;
    CustomButton *_paymentButton = nullptr;
    QStackedWidget *_recordsContent = nullptr;
    QWidget *_loadingView = nullptr;
    QWidget *_errorView = nullptr;
    QLabel *_errorText = nullptr;
    QWidget *_emptyView = nullptr;
    QWidget *_listView = nullptr;
    QScrollArea *_rowScroll = nullptr;
    QVBoxLayout *_rowLayout = nullptr;
    PagerBar *_pagination = nullptr;
};
