#pragma once

#include "widgets/common/icons.h"

#include <QAbstractButton>
#include <QColor>

class KeyboardFocus;

// A small button of the joined connections page: an icon and a short label in one colour (green to
// start, orange to pause, red to leave) on a light tint of it. Disabled it turns grey.
class ConnectionActionButton : public QAbstractButton
{
    Q_OBJECT

public:
    ConnectionActionButton(const QString &text, Icons::Kind icon, const QColor &colour, QWidget *parent = nullptr);

    QColor colour() const { return _colour; }
    // The label's colour in the current state.
    QColor labelColor() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QFont labelFont() const;

    Icons::Kind _icon;
    QColor _colour;
    KeyboardFocus *_focus = nullptr;
};
