#pragma once

#include <QAbstractButton>

class KeyboardFocus;
class QVariantAnimation;

// A compact on/off switch: a rounded track with a round knob that slides across when the state
// changes, the track in the brand colour while on. It is a checkable button, so Space toggles it
// and assistive technology announces it as a check box under its accessible name.
class ToggleSwitch : public QAbstractButton
{
    Q_OBJECT

public:
    explicit ToggleSwitch(QWidget *parent = nullptr);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    // Where the knob is drawn: 0 at the off end, 1 at the on end.
    qreal knobPosition() const;

    QVariantAnimation *_knob = nullptr;
    KeyboardFocus *_focus = nullptr;
};
