/*
 * Builds a flat tool button whose look is a style sheet filled in from the theme and the caller's
 * Style, and whose one name serves as tooltip and accessible name.
 */
#include "widgets/common/icon_tool_button.h"

#include "utils/colors.h"
#include "widgets/common/common_style.h"

#include <QToolButton>

namespace IconToolButton {

QToolButton *create(Icons::Kind kind, const QString &name, QWidget *parent, const Style &style)
{
    auto *button = new QToolButton(parent);
    button->setIcon(Icons::icon(kind, Theme::iconToolButtonIcon));
    button->setIconSize(QSize(Theme::iconToolButtonIconPx, Theme::iconToolButtonIconPx));
    // The fixed size includes the 2px focus border, so gaining focus does not change the button's
    // outer size.
    button->setFixedSize(style.size, style.size);
    button->setCursor(Qt::PointingHandCursor);
    button->setFocusPolicy(style.focusPolicy);
    button->setToolTip(name);
    button->setAccessibleName(name);
    button->setAutoRaise(true);
    // The first arg call fills %1; the three-string call then fills %2 to %4 in one pass, so its
    // colours must stay in the order hover, pressed, focus.
    button->setStyleSheet(QStringLiteral("QToolButton { border: none; border-radius: %1px; background: transparent; }"
                                         "QToolButton:hover:enabled { background: %2; }"
                                         "QToolButton:pressed { background: %3; }"
                                         "QToolButton:focus { border: 2px solid %4; }")
                              .arg(Theme::iconToolButtonRadius)
                              .arg(Colors::css(style.hover), Colors::css(Theme::iconToolButtonPressed),
                                   Colors::css(Theme::iconToolButtonFocus)));
    return button;
}

} // namespace IconToolButton
