#pragma once

#include "widgets/common/common_style.h"
#include "widgets/common/icons.h"

#include <QColor>
#include <QString>
#include <Qt>

class QToolButton;
class QWidget;

// Square, flat icon buttons as the paged lists show them (refresh, back and the page arrows): the
// icon centred, a rounded fill on hover and press, a ring while focused; named for assistive
// technology with the name also as the tooltip.
namespace IconToolButton {

// What differs between the places that show these buttons.
struct Style
{
    int size = Theme::iconToolButtonSize; // width and height
    QColor hover = Theme::iconToolButtonHover;
    // Qt::StrongFocus also takes the focus on a click, so the ring shows after a click too.
    Qt::FocusPolicy focusPolicy = Qt::TabFocus;
};

QToolButton *create(Icons::Kind kind, const QString &name, QWidget *parent, const Style &style = {});

} // namespace IconToolButton
