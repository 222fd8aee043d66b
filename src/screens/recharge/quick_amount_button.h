#pragma once

#include <QAbstractButton>

class KeyboardFocus;

// One of the quick amounts of the recharge panel: "¥" and the amount without its fraction, or
// "¥5k" for thousands. It is checkable so that assistive technology announces which amount is
// chosen; the page decides the checked state (setSelected) after every click.
class QuickAmountButton : public QAbstractButton
{
    Q_OBJECT

public:
    explicit QuickAmountButton(double amount, QWidget *parent = nullptr);

    double amount() const { return _amount; }
    // Drawn as chosen: accent border, tint and caption.
    void setSelected(bool selected);
    bool isSelected() const { return isChecked(); }

    // "¥10", "¥500", "¥1k", "¥5k": the fraction cut off; 1000 and more as thousands with "k".
    static QString caption(double amount);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    double _amount;
    KeyboardFocus *_focus = nullptr;
};
