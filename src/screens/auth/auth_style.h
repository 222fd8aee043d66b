#pragma once

#include "utils/theme.h"

// The values of the sign-in screens: the login screen and its brand panel, the captcha box, the
// developer button and dialog, the success card and the transition to the home screen.
namespace Theme {

// DeveloperButton
inline constexpr int developerButtonDiameter = 48;
inline constexpr int developerButtonScreenMargin = 24; // from the login screen's left and bottom edges
inline constexpr int developerButtonDotSize = 12;
inline constexpr int developerButtonDotBorder = 2;
inline constexpr int developerButtonIconSize = 24;
inline constexpr double developerButtonHoverScale = 1.05;
inline constexpr auto developerButtonHoverDuration = durationStateChange;
inline constexpr int developerLabelOffset = 60; // label's left edge from the circle's left edge
inline constexpr int developerLabelPx = 12;
inline const QColor developerLabelFill{0x1F, 0x29, 0x37, 0xE6}; // text (#1F2937) at 90 %
inline constexpr double developerButtonShadowAlpha = 0.35;      // the brand-coloured glow under the circle

// DeveloperDialog and its tabs
inline constexpr double developerPanelWidthFactor = 0.85;
inline constexpr double developerPanelHeightFactor = 0.75;
inline constexpr QSize developerPanelMaximum{550, 650};
inline constexpr int developerPanelPadding = 24;
inline constexpr int developerHeaderIconSize = 48;
inline constexpr int developerTabBarHeight = 50;
inline constexpr int developerItemDotSize = 6;
inline constexpr int developerHeaderIconRadius = radiusLarge;
inline constexpr int developerTabRadius = radiusMedium;
inline constexpr int developerItemRadius = radiusLarge;
inline constexpr int developerCloseSize = 36;
inline constexpr int developerCloseIconSize = 20;
inline const QColor &developerItemFill = surfaceMuted;
inline const QColor &developerItemText = textBody;
inline const QColor &developerHeart = error;
inline const QColor &developerTabBarFill = surfaceSubtle;
inline const QColor &developerCloseHover = surfaceSubtle;
// The notes' scroll bar: a plain handle, the same under the pointer.
inline const ScrollBarStyle developerScrollBar{
    .width = 6, .margin = 0, .handle = borderStrong, .hover = borderStrong, .minimumHandle = 24};
inline const QColor &developerDivider = border;
inline constexpr double developerElasticPeriod = 0.4;
// The three sections' diagonal gradients, top left to bottom right.
inline const QColor developerIdeasStart{0x66, 0x7E, 0xEA};         // #667EEA
inline const QColor developerIdeasEnd{0x76, 0x4B, 0xA2};           // #764BA2
inline const QColor developerStandardsStart{0x11, 0x99, 0x8E};     // #11998E
inline const QColor developerStandardsEnd{0x38, 0xEF, 0x7D};       // #38EF7D
inline const QColor developerPromiseStart{0xFC, 0x46, 0x6B};       // #FC466B
inline const QColor developerPromiseEnd{0x3F, 0x5E, 0xFB};         // #3F5EFB
inline constexpr auto developerFadeDuration = durationFade;        // the dialog fading in
inline constexpr auto developerScaleDuration = durationEmphasis;   // the panel's elastic scale-up
inline constexpr auto developerTabDuration = durationStateChange;  // a tab changing its look
inline constexpr auto developerContentFadeDuration = durationFade; // cross-fade between sections

// Success card
inline constexpr double successOverlayOpacity = 0.8;
inline constexpr int successCardSize = 280;
inline constexpr int successCardRadius = radiusCard;
inline constexpr int successShadowAlpha = 7; // of the innermost of the card's shadow rings
inline constexpr int successCircleSize = 80;
inline const QColor successGreenStart{0x4C, 0xAF, 0x50}; // #4CAF50
inline const QColor successGreenEnd{0x45, 0xA0, 0x49};   // #45A049
inline const QColor successSubtitle{0x75, 0x75, 0x75};   // #757575, grey
inline constexpr int successTitlePx = 22;
inline constexpr int successSubtitlePx = 16;
inline constexpr auto successScaleDuration = 600ms;
inline constexpr auto successCheckDuration = 800ms;
inline constexpr auto successFadeDuration = 400ms;
inline constexpr auto successHoldDuration = 800ms; // after the check, before on-complete
inline constexpr double successElasticPeriod = 0.4;

// From the login screen to the home screen: the window expanding, then the home screen fading in
inline constexpr auto windowExpandDuration = 400ms;
inline constexpr auto homeFadeInRouteDuration = 400ms;

// Captcha box
inline constexpr QSize captchaSize{110, 50};
inline constexpr int captchaRadius = radiusSmall;
inline constexpr int captchaSpinner = 20;
inline constexpr auto captchaSpinnerTurn = 900ms;
inline const QColor &captchaPlaceholderGrey = textMuted;
inline const QColor captchaHintDisc{0x00, 0x00, 0x00, 70}; // behind the refresh icon on the image

// Login screen
inline const QColor &loginGradientStart = developerIdeasStart; // #667EEA
inline const QColor &loginGradientEnd = developerIdeasEnd;     // #764BA2
inline const QColor loginTitlePink{0xFB, 0xCF, 0xE8};
// White glass on the brand panel's gradient.
inline const QColor loginGlassFill{0xFF, 0xFF, 0xFF, 51};   // 20 %: logo tile, badge
inline const QColor loginGlassBorder{0xFF, 0xFF, 0xFF, 77}; // 30 %
inline const QColor loginGlassIcon{0xFF, 0xFF, 0xFF, 38};   // 15 %: behind the feature icons
inline const QColor loginTagline{0xFF, 0xFF, 0xFF, 230};    // 90 %
inline const QColor loginCircleNear{0xFF, 0xFF, 0xFF, 20};  // the decorative circles
inline const QColor loginCircleFar{0xFF, 0xFF, 0xFF, 13};
inline const QColor loginCloseHover{0xEF, 0x44, 0x44, 31}; // error at 12 %
inline const QColor &loginCheckText = textBody;
inline const QColor &loginCheckBorder = borderStrong;
inline const TextStyle loginTitle{28, text, QFont::Bold};
inline const TextStyle loginSubtitle{15, textSecondary};
inline constexpr int loginNarrowMaxWidth = 800; // narrow layout up to and including this width
inline constexpr int loginWideMargin = 60;
inline constexpr int loginNarrowMargin = 24;
inline constexpr int loginBrandColumn = 480;
inline constexpr int loginFormColumn = 400;
inline constexpr int loginButtonHeight = 48;
inline constexpr int loginNarrowIcon = 40;
inline constexpr int loginCloseSize = 40;
inline constexpr auto loginEntrance = 800ms;
inline constexpr double loginEntranceOffset = 0.3; // of the panel's inner height
inline constexpr auto loginStripDuration = durationStrip;

} // namespace Theme
