#pragma once

#include "screens/auth/developer_section.h"

#include <QAbstractButton>

class KeyboardFocus;
class QVariantAnimation;

// One tab of the developer note: a real checkable button, exclusive with its sibling tabs, whose
// selected look (the section's gradient with white text) fades in and out.
class DeveloperTab : public QAbstractButton
{
    Q_OBJECT

public:
    DeveloperTab(const DeveloperSection &section, QWidget *parent = nullptr);

    // Checks the tab and moves its look towards selected or not, at once or animated.
    void setSelected(bool selected, bool animated);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    // How far the look has come towards selected: 0 not selected, 1 selected.
    qreal progress() const;

    DeveloperSection _section;
    KeyboardFocus *_focus = nullptr;
    QVariantAnimation *_animation = nullptr;
};
