#pragma once

#include <QColor>
#include <QSize>

#include <chrono>

// Every colour, size and duration of the client's look, in one place.
namespace Theme {

using namespace std::chrono_literals;

// Colours
inline const QColor brand{0x63, 0x66, 0xF1};            // #6366F1
inline const QColor brandEnd{0x8B, 0x5C, 0xF6};         // #8B5CF6
inline const QColor error{0xEF, 0x44, 0x44};            // #EF4444
inline const QColor windowBackground{0xFA, 0xFA, 0xFA}; // #FAFAFA
inline const QColor border{0xE5, 0xE7, 0xEB};           // #E5E7EB
inline const QColor textGrey{0x6B, 0x72, 0x80};         // #6B7280
inline const QColor titleText{0x1F, 0x29, 0x37};        // #1F2937

// Typography
inline constexpr const char *fontFamily = "Microsoft YaHei";

// Shapes
inline constexpr int buttonRadius = 12;

// Window
inline constexpr QSize loginWindowSize{930, 600};
inline constexpr QSize loginWindowMinimum{800, 550};
inline constexpr QSize homeWindowSize{1200, 800};
inline constexpr QSize homeWindowMinimum{900, 600};

} // namespace Theme

// Message strips
namespace Theme {
inline const QColor stripSuccess{0x10, 0xB9, 0x81}; // green
inline const QColor stripWarning{0xF5, 0x9E, 0x0B}; // amber
inline const QColor stripNotice{0xF9, 0x73, 0x16};  // orange
inline constexpr int stripMargin = 20;
inline constexpr int stripRadius = 10;
inline constexpr auto stripDefaultDuration = 4000ms;
} // namespace Theme

// Login form controls (CustomButton, CustomTextField) and the developer note
// (DeveloperButton, DeveloperDialog)
namespace Theme {
// CustomButton
inline const QColor buttonLoadingFill{0x9C, 0xA3, 0xAF}; // #9CA3AF, drawn at buttonLoadingOpacity
inline constexpr double buttonLoadingOpacity = 0.3;
inline constexpr int buttonLabelPx = 16;
inline constexpr int buttonDefaultHeight = 48;
inline constexpr int buttonContentPadding = 24; // left and right of the content
inline constexpr int buttonSpinnerSize = 20;
inline constexpr double buttonSpinnerStroke = 2.0;
inline constexpr auto buttonSpinnerPeriod = 1000ms; // one turn of the spinner
inline constexpr double buttonPressedScale = 0.98;
inline constexpr auto buttonPressDuration = 80ms;

// CustomTextField
inline const QColor fieldLabelText{0x37, 0x41, 0x51}; // #374151
inline const QColor fieldHint{0x9C, 0xA3, 0xAF};      // #9CA3AF, hint text and icons
inline constexpr int fieldLabelPx = 13;
inline constexpr int fieldLabelSpacing = 6; // label above the input
inline constexpr int fieldTextPx = 14;
inline constexpr int fieldErrorPx = 12;
inline constexpr int fieldErrorSpacing = 6; // input above the error text
inline constexpr int fieldPadding = 14;     // inner spacing of the input
inline constexpr int fieldIconSize = 20;
inline constexpr int fieldIconSpacing = 10; // icon to text
inline constexpr int fieldRadius = 12;
inline constexpr double fieldBorderWidth = 1.0;
inline constexpr double fieldFocusedBorderWidth = 1.5;

// DeveloperButton
inline constexpr int developerButtonDiameter = 48;
inline constexpr int developerButtonScreenMargin = 24; // from the login screen's left and bottom edges
inline constexpr int developerButtonDotSize = 12;
inline constexpr int developerButtonDotBorder = 2;
inline constexpr int developerButtonIconSize = 24;
inline constexpr double developerButtonHoverScale = 1.05;
inline constexpr auto developerButtonHoverDuration = 200ms;
inline constexpr int developerLabelOffset = 60; // label's left edge from the circle's left edge
inline constexpr int developerLabelPx = 12;
inline const QColor developerLabelFill{0x1F, 0x29, 0x37, 0xE6}; // #1F2937 at 90 %

// DeveloperDialog
inline constexpr double developerScrimOpacity = 0.5; // black behind the panel
inline constexpr double developerPanelWidthFactor = 0.85;
inline constexpr double developerPanelHeightFactor = 0.75;
inline constexpr QSize developerPanelMaximum{550, 650};
inline constexpr int developerPanelPadding = 24;
inline constexpr int developerPanelRadius = 20;
inline constexpr int developerShadowSize = 16;
inline constexpr int developerHeaderIconSize = 48;
inline constexpr int developerTabBarHeight = 50;
inline constexpr int developerItemDotSize = 6;
inline const QColor developerItemFill{0xF9, 0xFA, 0xFB};    // #F9FAFB
inline const QColor developerItemText{0x37, 0x41, 0x51};    // #374151
inline const QColor developerHeart{0xEF, 0x44, 0x44};       // #EF4444
inline constexpr auto developerFadeDuration = 300ms;        // the dialog fading in
inline constexpr auto developerScaleDuration = 600ms;       // the panel's elastic scale-up
inline constexpr auto developerTabDuration = 200ms;         // a tab changing its look
inline constexpr auto developerContentFadeDuration = 300ms; // cross-fade between sections
} // namespace Theme

// Navigation, login transition and home screen
namespace Theme {
// Screen routes
inline constexpr auto routeSlideFadeDuration = 200ms;   // push and pop, each way
inline constexpr double routeSlideFadeOffset = 0.2;     // of the page's width
inline constexpr double routeSlideFadeOpacityEnd = 0.8; // opacity reaches 1 at 80 % of the route
inline constexpr auto routePlatformDuration = 300ms;    // the ordinary replacement transition
inline constexpr double routePlatformOffset = 0.25;     // of the height, rising into place
inline constexpr auto homeFadeInRouteDuration = 400ms;  // login screen fading into the home screen

// Success card
inline constexpr double successOverlayOpacity = 0.8;
inline constexpr int successCardSize = 280;
inline constexpr int successCardRadius = 24;
inline constexpr int successCircleSize = 80;
inline const QColor successGreenStart{0x4C, 0xAF, 0x50}; // #4CAF50
inline const QColor successGreenEnd{0x45, 0xA0, 0x49};   // #45A049
inline const QColor successSubtitle{0x75, 0x75, 0x75};   // grey
inline constexpr int successTitlePx = 22;
inline constexpr int successSubtitlePx = 16;
inline constexpr auto successScaleDuration = 600ms;
inline constexpr auto successCheckDuration = 800ms;
inline constexpr auto successFadeDuration = 400ms;
inline constexpr auto successHoldDuration = 800ms; // after the check, before on-complete
inline constexpr double successElasticPeriod = 0.4;

// Window expansion after sign-in
inline constexpr auto windowExpandDuration = 400ms;

// Busy spinner
inline constexpr auto spinnerTurnDuration = 1000ms;
inline constexpr int spinnerSize = 36;
inline constexpr int spinnerSmallSize = 20;

// Home screen
inline constexpr int homeTitleBarHeight = 60;
inline constexpr int homeProductNamePx = 18;
inline constexpr int homeNavTextPx = 14;
inline constexpr int homeNavPillRadius = 8;
inline constexpr int homeNavPillAlpha = 26; // ~10 % of the brand colour
inline constexpr auto homeNavSwitchDuration = 200ms;
inline constexpr int homeAvatarRadius = 16;
inline constexpr int homeAvatarAlpha = 26;
inline constexpr int homeNamePx = 14;
inline constexpr int homeBalancePx = 12;
inline constexpr int homeControlSize = 40;
inline constexpr int homeControlIconPx = 18;
inline const QColor homeControlIcon{0x4B, 0x55, 0x63};  // #4B5563
inline const QColor homeControlHover{0xF3, 0xF4, 0xF6}; // #F3F4F6
inline const QColor homeCloseHover{0xFE, 0xE2, 0xE2};   // #FEE2E2
inline const QColor homeDivider{0xE5, 0xE7, 0xEB};      // 1 px light grey line
inline constexpr auto homeFadeInDuration = 600ms;
inline constexpr auto homePageSwitchDuration = 200ms;
inline constexpr double homePageSwitchOffset = 0.15; // of the page's width
inline constexpr auto homeErrorStripDuration = 3000ms;
inline constexpr auto homeRedirectDelay = 2000ms;
} // namespace Theme

// Captcha box
namespace Theme {
inline constexpr QSize captchaSize{110, 50};
inline constexpr int captchaRadius = 8;
inline constexpr int captchaSpinner = 20;
inline const QColor captchaPlaceholderGrey{0x9C, 0xA3, 0xAF};
} // namespace Theme

// Login screen
namespace Theme {
inline const QColor loginGradientStart{0x66, 0x7E, 0xEA}; // #667EEA
inline const QColor loginGradientEnd{0x76, 0x4B, 0xA2};   // #764BA2
inline const QColor loginTitlePink{0xFB, 0xCF, 0xE8};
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
inline constexpr auto loginStripDuration = 4000ms;
} // namespace Theme
