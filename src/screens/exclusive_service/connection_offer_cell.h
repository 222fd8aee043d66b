#pragma once

#include <QAbstractButton>

class KeyboardFocus;
class QLabel;

// The project cell of a connection row: the project's name, "对接码: " and the code, "项目码: " and
// the project code, and a small copy icon at the right. The whole cell is one button (hand
// cursor, a faint tint under the pointer, Space or Enter from the keyboard) that asks for the code
// to be copied.
class ConnectionOfferCell : public QAbstractButton
{
    Q_OBJECT

public:
    // Room for the hover tint between the cell's edge and its texts.
    static constexpr int contentInset = 6;

    ConnectionOfferCell(const QString &projectName, const QString &code, const QString &projectCode,
                       QWidget *parent = nullptr);

    QString code() const { return _code; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    QString _code;
    KeyboardFocus *_focus = nullptr;
};
