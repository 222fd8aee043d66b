#pragma once

#include "utils/theme.h"
#include "widgets/common/common_style.h"

// The values of the home screen: its title bar, the navigation entries and window controls, the
// question before closing, and its own times.
namespace Theme {

// Title bar
inline constexpr int homeTitleBarHeight = 60;
inline constexpr int homeProductNamePx = 18;
inline constexpr int homeAvatarRadius = 16;
inline constexpr int homeAvatarAlpha = 26;
inline constexpr int homeAvatarTextPx = 14;
inline constexpr int homeNamePx = 14;
inline constexpr int homeBalancePx = 12;
inline constexpr int homeNameMaxWidth = 200;
inline const QColor &homeDivider = border; // 1 px light grey line under the bar

// Navigation entries
inline constexpr int homeNavTextPx = 14;
inline constexpr int homeNavPillRadius = radiusSmall;
inline constexpr int homeNavPillAlpha = 26; // ~10 % of the brand colour
inline constexpr auto homeNavSwitchDuration = durationStateChange;

// Window controls
inline constexpr int homeControlSize = 40;
inline constexpr int homeControlIconPx = 18;
inline constexpr int homeControlRadius = radiusSmall;
inline const QColor &homeControlIcon = icon;
inline const QColor &homeControlHover = surfaceSubtle;
inline const QColor &homeCloseHover = errorSoft;

// The question before the window closes with numbers still waiting: wider than a plain
// confirmation, for its three buttons.
inline const DialogStyle homeCloseDialog = confirmDialog.withWidth(480);
inline constexpr int homeCloseDialogSpaceBeforeButtons = 12;

// Times
inline constexpr auto homeFadeInDuration = 600ms;
inline constexpr auto homeErrorStripDuration = 3000ms;
inline constexpr auto homeRedirectDelay = 2000ms;
inline constexpr auto homeCloseStripDuration = durationStrip; // a release before closing failed
inline constexpr auto codeAutoCopyStripDuration = durationStrip; // "验证码 X 已复制"

} // namespace Theme
