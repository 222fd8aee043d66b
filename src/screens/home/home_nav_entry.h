#pragma once

#include <QAbstractButton>

class KeyboardFocus;
class QVariantAnimation;

// One navigation entry of the home title bar: its text on a faint brand-coloured pill while it is
// the selected one, grey on nothing otherwise; the change animates. A checkable, auto-exclusive
// button, so it can be reached with Tab, chosen with Space or Enter, and the arrow keys move the
// selection along the entries.
class HomeNavEntry : public QAbstractButton
{
    Q_OBJECT

public:
    explicit HomeNavEntry(const QString &text, QWidget *parent = nullptr);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    // The focus ring shows only when the keyboard brought the focus here.
    KeyboardFocus *_focus = nullptr;
    QFont entryFont(bool bold) const;

    QVariantAnimation *_selection = nullptr;
};
