#pragma once

#include <QAbstractButton>

class ElidedLabel;
class KeyboardFocus;

// The project cell of a joined connection's row: the project's name, the connection code and the
// project code, with a copy icon. The whole cell is one button (pointer, Space or Enter) that asks
// for the connection code to be copied.
class ConnectionCodeCell : public QAbstractButton
{
    Q_OBJECT

public:
    ConnectionCodeCell(const QString &projectName, const QString &connectionCode, const QString &projectCode,
                       QWidget *parent = nullptr);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    KeyboardFocus *_focus = nullptr;
};
