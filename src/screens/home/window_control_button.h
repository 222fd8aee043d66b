#pragma once

#include <QAbstractButton>

// A 40 x 40 window control of the home title bar with an 18 px icon drawn in code.
class WindowControlButton : public QAbstractButton
{
    Q_OBJECT

public:
    enum class Kind { Minimize, EnterFullScreen, ExitFullScreen, Close };

    explicit WindowControlButton(Kind kind, QWidget *parent = nullptr);

    Kind kind() const { return _kind; }
    // Changes the icon and the accessible name.
    void setKind(Kind kind);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;

private:
    Kind _kind;
    bool _hovered = false;
};
