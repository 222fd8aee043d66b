#pragma once

#include <QCheckBox>

class KeyboardFocus;

// The small square box that selects rows: empty, ticked, or (for a box that stands for several
// rows) mixed, drawn as a dash. It has no text of its own; give it an accessible name.
class SelectionCheckBox : public QCheckBox
{
    Q_OBJECT

public:
    explicit SelectionCheckBox(const QString &accessibleName, QWidget *parent = nullptr);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    bool hitButton(const QPoint &pos) const override;

private:
    KeyboardFocus *_focus = nullptr;
};
