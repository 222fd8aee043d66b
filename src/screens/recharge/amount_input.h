#pragma once

#include <QLineEdit>
#include <QValidator>

// The input filter of the amount field: of every edit it keeps only the leading part of the text
// that matches ^\d+\.?\d{0,2} (digits, then optionally a point and at most two digits) and drops
// the rest. A text without such a leading part becomes empty.
class AmountFilter : public QValidator
{
    Q_OBJECT

public:
    using QValidator::QValidator;

    // The kept part of text: "12.345" gives "12.34", "abc" and ".5" give "".
    static QString filtered(const QString &text);

    State validate(QString &input, int &position) const override;
};

// The custom amount field: a single-line input with the prefix "¥ " drawn before the text, the
// filter above and a numeric keyboard hint. textEdited reports the filtered text of every edit by
// the user; clear() and setText() by the program report nothing there.
class AmountInput : public QLineEdit
{
    Q_OBJECT

public:
    explicit AmountInput(QWidget *parent = nullptr);

    static QString prefix() { return QStringLiteral("¥ "); }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    int prefixWidth() const;
};
