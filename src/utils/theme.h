#pragma once

#include <QColor>
#include <QSize>

#include <chrono>

// Every colour, size and duration of the client's look, in one place.
namespace Theme {

using namespace std::chrono_literals;

// Colours by role. Controls use these; a control has a name of its own below only where it
// truly differs (or as an alias that says which role it uses).
inline const QColor brand{0x63, 0x66, 0xF1};       // #6366F1, the brand colour
inline const QColor brandEnd{0x8B, 0x5C, 0xF6};    // #8B5CF6, where brand gradients end
inline const QColor brandStrong{0x4F, 0x46, 0xE5}; // #4F46E5, a flat brand fill under white text
inline const QColor onBrand{0xFF, 0xFF, 0xFF};     // text and icons on brand, status and dark fills

inline const QColor text{0x1F, 0x29, 0x37};          // #1F2937, titles and entered text
inline const QColor textBody{0x37, 0x41, 0x51};      // #374151, labels and running text
inline const QColor textSecondary{0x6B, 0x72, 0x80}; // #6B7280, subtitles, inactive entries, icons
inline const QColor textMuted{0x9C, 0xA3, 0xAF};     // #9CA3AF, hints, placeholders, disabled
inline const QColor icon{0x4B, 0x55, 0x63};          // #4B5563, plain icons that must stand out

inline const QColor border{0xE5, 0xE7, 0xEB};       // #E5E7EB, boxes, dividers, inputs at rest
inline const QColor borderStrong{0xD1, 0xD5, 0xDB}; // #D1D5DB, check boxes, scroll handles

inline const QColor background{0xFA, 0xFA, 0xFA};    // #FAFAFA, behind the screens
inline const QColor surface{0xFF, 0xFF, 0xFF};       // cards, panels, inputs, bars
inline const QColor surfaceMuted{0xF9, 0xFA, 0xFB};  // #F9FAFB, boxes inside a panel
inline const QColor surfaceSubtle{0xF3, 0xF4, 0xF6}; // #F3F4F6, tracks, hovered plain controls

inline const QColor success{0x10, 0xB9, 0x81};   // #10B981, green
inline const QColor warning{0xF5, 0x9E, 0x0B};   // #F59E0B, amber
inline const QColor notice{0xF9, 0x73, 0x16};    // #F97316, orange
inline const QColor error{0xEF, 0x44, 0x44};     // #EF4444, red
inline const QColor errorSoft{0xFE, 0xE2, 0xE2}; // #FEE2E2, red tint behind a hovered close control

// Fills under white labels: the status colours darkened until white text on them reads (contrast
// of at least 3:1).
inline const QColor warningStrong{0xD9, 0x77, 0x06}; // #D97706
inline const QColor noticeStrong{0xEA, 0x58, 0x0C};  // #EA580C
inline const QColor errorStrong{0xDC, 0x26, 0x26};   // #DC2626
// The status colours as text on light surfaces, tints included (contrast of at least 4.5:1 on white).
inline const QColor warningText{0xB4, 0x53, 0x09}; // #B45309
inline const QColor noticeText{0xC2, 0x41, 0x0C};  // #C2410C
inline const QColor &errorText = errorStrong;

inline const QColor scrim{0x00, 0x00, 0x00}; // dims the window behind dialogs, at scrimOpacity
inline constexpr double scrimOpacity = 0.5;
inline const QColor shadow{0x00, 0x00, 0x00, 0x05}; // one layer of a soft painted shadow

inline const QColor focusRing = brand; // keyboard focus around a control
inline constexpr double focusRingWidth = 2.0;

// Alpha of tints: a colour laid faintly over a surface.
inline constexpr double tintSubtle = 0.08; // hover
inline constexpr double tintStrong = 0.14; // pressed

// Older names of roles, kept for their callers.
inline const QColor &windowBackground = background;
inline const QColor &textGrey = textSecondary;
inline const QColor &titleText = text;

// Corner radii by role
inline constexpr int radiusSmall = 8;   // small controls, captcha box, pills
inline constexpr int radiusMedium = 10; // tabs, message strips, icon tiles
inline constexpr int radiusLarge = 12;  // buttons, inputs, boxes
inline constexpr int radiusPanel = 20;  // dialog panels
inline constexpr int radiusCard = 24;   // large cards

// Durations by role
inline constexpr auto durationPress = 80ms;        // press feedback
inline constexpr auto durationStateChange = 200ms; // hover, selection, focus looks
inline constexpr auto durationFade = 300ms;        // fading in, cross-fades
inline constexpr auto durationEmphasis = 600ms;    // an elastic entrance
inline constexpr auto durationSpin = 1000ms;       // one turn of a spinner
inline constexpr auto durationStrip = 4000ms;      // a message strip's default time on screen

// Typography
inline constexpr const char *fontFamily = "Microsoft YaHei";

// Shapes
inline constexpr int buttonRadius = radiusLarge;

// Window
inline constexpr QSize loginWindowSize{930, 600};
inline constexpr QSize loginWindowMinimum{800, 550};
inline constexpr QSize homeWindowSize{1200, 800};
inline constexpr QSize homeWindowMinimum{900, 600};

} // namespace Theme

// Message strips
namespace Theme {
inline const QColor &stripSuccess = success;
inline const QColor &stripWarning = warning;
inline const QColor &stripNotice = notice;
inline constexpr int stripMargin = 20;
inline constexpr int stripRadius = radiusMedium;
inline constexpr auto stripDefaultDuration = durationStrip;
inline constexpr int stripIconSize = 18; // the icon before the text
} // namespace Theme

// Login form controls (CustomButton, CustomTextField) and the developer note
// (DeveloperButton, DeveloperDialog)
namespace Theme {
// CustomButton
inline const QColor &buttonLoadingFill = textMuted; // drawn at buttonLoadingOpacity
inline constexpr double buttonLoadingOpacity = 0.3;
inline const QColor &buttonDisabledFill = surfaceSubtle; // under the label of a disabled button
inline const QColor &buttonDisabledLabel = textSecondary;
inline const QColor &buttonDisabledBorder = borderStrong; // outline kind
inline constexpr double buttonOutlineWidth = 1.5;
inline constexpr double buttonHoverDarken = 0.08;            // filled kinds: towards black while hovered
inline constexpr double buttonPressedDarken = 0.16;          // and while pressed
inline const QColor buttonFocusRing{0xFF, 0xFF, 0xFF, 0xC8}; // on the filled kinds: white at 78 %
inline constexpr int buttonLabelPx = 16;
inline constexpr int buttonDefaultHeight = 48;
inline constexpr int buttonContentPadding = 24; // left and right of the content
inline constexpr int buttonIconPx = 20;         // an icon before the label
inline constexpr int buttonIconSpacing = 6;     // icon or spinner to label
inline constexpr int buttonMediumHeight = 40;
inline constexpr int buttonMediumLabelPx = 14;
inline constexpr int buttonMediumPadding = 16;
inline constexpr int buttonMediumIconPx = 16;
inline constexpr int buttonSmallHeight = 32; // buttons of list rows and cards
inline constexpr int buttonSmallLabelPx = 13;
inline constexpr int buttonSmallPadding = 12;
inline constexpr int buttonSmallIconPx = 14;
inline constexpr int buttonSpinnerSize = 20;
inline constexpr double buttonSpinnerStroke = 2.0;
inline constexpr auto buttonSpinnerPeriod = durationSpin;
inline constexpr double buttonPressedScale = 0.98;
inline constexpr auto buttonPressDuration = durationPress;

// CustomTextField
inline const QColor &fieldLabelText = textBody;
inline const QColor &fieldHint = textMuted; // hint text and icons
inline constexpr int fieldLabelPx = 13;
inline constexpr int fieldLabelSpacing = 6; // label above the input
inline constexpr int fieldTextPx = 14;
inline constexpr int fieldErrorPx = 12;
inline constexpr int fieldErrorSpacing = 6; // input above the error text
inline constexpr int fieldPadding = 14;     // inner spacing of the input
inline constexpr int fieldIconSize = 20;
inline constexpr int fieldIconSpacing = 10; // icon to text
inline constexpr int fieldRadius = radiusLarge;
inline constexpr double fieldBorderWidth = 1.0;
inline constexpr double fieldFocusedBorderWidth = 1.5;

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

// OverlayDialog: every in-window dialog
inline constexpr double overlayScrimOpacity = scrimOpacity; // scrim behind the panel
inline constexpr int overlayPanelRadius = radiusPanel;
inline constexpr int overlayShadowSize = 16;                      // layers of shadow around the panel
inline constexpr int overlayShadowOffset = 6;                     // the shadow sits this much lower than the panel
inline constexpr auto overlayFadeDuration = durationStateChange;  // backdrop and panel fading in
inline constexpr auto overlayScaleDuration = durationStateChange; // the panel growing into place
inline constexpr double overlayScaleFrom = 0.92;
inline constexpr int overlayWindowMargin = 24; // least room between the panel and the window's edges

// ConfirmDialog
inline constexpr int confirmDialogWidth = 400;
inline constexpr int confirmPadding = 24;
inline constexpr int confirmTitlePx = 18;
inline constexpr int confirmMessagePx = 14;
inline constexpr int confirmButtonHeight = 40;
inline constexpr int confirmButtonSpacing = 12;

// DeveloperDialog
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
inline const QColor &developerScrollHandle = borderStrong;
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

// Window expansion after sign-in
inline constexpr auto windowExpandDuration = 400ms;

// Busy spinner
inline constexpr auto spinnerTurnDuration = durationSpin;
inline constexpr int spinnerSize = 36;
inline constexpr int spinnerSmallSize = 20;

// Home screen
inline constexpr int homeTitleBarHeight = 60;
inline constexpr int homeProductNamePx = 18;
inline constexpr int homeNavTextPx = 14;
inline constexpr int homeNavPillRadius = radiusSmall;
inline constexpr int homeNavPillAlpha = 26; // ~10 % of the brand colour
inline constexpr auto homeNavSwitchDuration = durationStateChange;
inline constexpr int homeAvatarRadius = 16;
inline constexpr int homeAvatarAlpha = 26;
inline constexpr int homeAvatarTextPx = 14;
inline constexpr int homeNamePx = 14;
inline constexpr int homeBalancePx = 12;
inline constexpr int homeControlSize = 40;
inline constexpr int homeControlIconPx = 18;
inline constexpr int homeControlRadius = radiusSmall;
inline const QColor &homeControlIcon = icon;
inline const QColor &homeControlHover = surfaceSubtle;
inline const QColor &homeCloseHover = errorSoft;
inline const QColor &homeDivider = border; // 1 px light grey line
inline constexpr auto homeFadeInDuration = 600ms;
inline constexpr auto homePageSwitchDuration = durationStateChange;
inline constexpr double homePageSwitchOffset = 0.15; // of the page's width
inline constexpr auto homeErrorStripDuration = 3000ms;
inline constexpr auto homeRedirectDelay = 2000ms;
} // namespace Theme

// Captcha box
namespace Theme {
inline constexpr QSize captchaSize{110, 50};
inline constexpr int captchaRadius = radiusSmall;
inline constexpr int captchaSpinner = 20;
inline constexpr auto captchaSpinnerTurn = 900ms;
inline const QColor &captchaPlaceholderGrey = textMuted;
inline const QColor captchaHintDisc{0x00, 0x00, 0x00, 70}; // behind the refresh icon on the image
} // namespace Theme

// Login screen
namespace Theme {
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
inline constexpr int loginTitlePx = 28;
inline constexpr int loginSubtitlePx = 15;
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

// Scroll bars of scrollable panels: slim, shown only while the content overflows
namespace Theme {
inline constexpr int scrollBarWidth = 8;
} // namespace Theme

// Reception page: layout, panels, polling and highlight times
namespace Theme {
inline constexpr int receptionMargin = 20;       // around the page
inline constexpr int receptionPanelSpacing = 20; // between the two panels
inline constexpr int receptionLeftShare = 2;     // of the width: catalogue
inline constexpr int receptionRightShare = 5;    // number panel
inline constexpr int receptionPanelRadius = radiusLarge;
inline constexpr int receptionPanelPadding = 16;
inline constexpr int receptionSearchHeight = 40;
inline constexpr int receptionStateIconSize = 40; // icons of the error and empty views
inline constexpr int receptionHeaderButtonSpacing = 8;
inline constexpr int receptionPlaceholderPx = 14;
inline constexpr int receptionLoadMoreDistance = 200; // from the end of the list, the next page loads
inline constexpr int receptionCardSpacing = 16;
inline constexpr auto receptionCardScrollDuration = 600ms;
inline constexpr auto receptionHighlightDuration = 3000ms;
inline constexpr auto receptionRefreshInterval = 1000ms; // countdowns redraw
inline constexpr auto receptionStripDuration = durationStrip;
inline const QColor &receptionDivider = border;
inline const QColor &receptionPlaceholderText = textSecondary;
} // namespace Theme

// Advanced options and switch
namespace Theme {
// ToggleSwitch
inline constexpr QSize switchSize{36, 20};
inline constexpr int switchKnobInset = 2; // between the knob and the track's edge
inline const QColor &switchTrackOn = brand;
inline const QColor &switchTrackOff = borderStrong;
inline const QColor &switchKnob = surface;
inline const QColor switchKnobShadow{0x00, 0x00, 0x00, 0x26}; // a faint rim that lifts the knob off the track
inline constexpr double switchDisabledOpacity = 0.5;
inline constexpr auto switchKnobDuration = durationStateChange;

// AdvancedOptionsWidget
inline constexpr int optionsHeaderHeight = 40;
inline constexpr int optionsHeaderPadding = 8; // left and right inside the header row
inline constexpr int optionsHeaderSpacing = 8; // icon to title
inline constexpr int optionsHeaderIconPx = 16;
inline constexpr int optionsHeaderRadius = radiusSmall;
inline constexpr int optionsTitlePx = 14;
inline const QColor &optionsTitle = text;
inline const QColor &optionsHeaderIcon = textSecondary;
inline const QColor &optionsHeaderHover = surfaceSubtle;
inline constexpr int optionsBodyTop = 4;
inline constexpr int optionsBodyBottom = 4;
inline constexpr int optionsRowSpacing = 12;    // between the rows of the form
inline constexpr int optionsColumnSpacing = 16; // between the two drop-downs
inline constexpr int optionsCaptionPx = 12;
inline constexpr int optionsCaptionSpacing = 6; // caption above its control
inline const QColor &optionsCaption = textSecondary;
inline constexpr int optionsInputHeight = 36;
inline constexpr int optionsInputPx = 13;
inline constexpr int optionsInputPadding = 10; // left and right inside drop-downs and the field
inline constexpr int optionsInputRadius = radiusSmall;
inline const QColor &optionsInputBorder = border;
inline const QColor &optionsInputFocus = brand;
inline const QColor &optionsInputText = text;
inline const QColor &optionsInputPlaceholder = textMuted;
inline const QColor &optionsListSelection = surfaceSubtle; // the hovered entry of an open drop-down
inline constexpr int optionsArrowPx = 14;                  // the chevron of a drop-down
inline constexpr int optionsSwitchLabelPx = 13;
inline const QColor &optionsSwitchLabel = textBody;
inline constexpr int optionsStatePadding = 12; // above and below the spinner and the error
inline constexpr int optionsStateSpacing = 8;  // between the error's icon, text and button
inline constexpr int optionsSpinnerSize = spinnerSmallSize;
inline constexpr int optionsErrorIconPx = 24;
inline constexpr int optionsErrorPx = 13;
inline const QColor &optionsErrorIcon = error;
inline const QColor &optionsErrorText = errorText;
} // namespace Theme

// Project catalogue rows
namespace Theme {
inline constexpr int catalogueRowHeight = 66;
inline constexpr int catalogueRowPadding = 16;    // left and right of a row's content
inline constexpr int catalogueColumnSpacing = 12; // name column, price and button
inline constexpr int catalogueLineSpacing = 4;    // the name above the code
inline constexpr int catalogueNamePx = 14;
inline constexpr int catalogueCodePx = 12;
inline constexpr int cataloguePricePx = 15;
inline const QColor &catalogueBackground = surface;
inline const QColor &catalogueDivider = border; // 1 px line under each row
inline const QColor &catalogueName = text;
inline const QColor &catalogueCode = textSecondary;
// The brand colour dark enough for bold 15 px text on white (contrast of at least 4.5:1).
inline const QColor &cataloguePrice = brandStrong;
inline constexpr int catalogueSpinnerSize = spinnerSmallSize;
inline const QColor &catalogueSpinner = brand;
inline constexpr int catalogueWheelStep = catalogueRowHeight; // pixels per wheel notch
inline const QColor &catalogueScrollHandle = borderStrong;
inline const QColor &catalogueScrollHandleHover = textMuted;
inline constexpr int catalogueScrollHandleMinimum = 32;
} // namespace Theme

// Number cards: PhoneSessionCard on the reception page and its entry animation
namespace Theme {
inline constexpr int numberCardHeight = 280;   // the owner's scroll step per card; the natural height stays near it
inline constexpr int numberCardRadius = radiusLarge;
inline constexpr int numberCardPadding = 18;   // inside the frame
inline constexpr int numberCardSpacing = 8;    // between the rows
inline constexpr int numberCardRowGap = 8;     // label to value, button to button
// The painted shadow lies inside the widget, in a margin around the frame (more below: it falls down).
inline constexpr int numberCardShadowSide = 6;
inline constexpr int numberCardShadowTop = 4;
inline constexpr int numberCardShadowBottom = 8;
inline constexpr int numberCardShadowOffset = 2;
inline constexpr int numberCardShadowLayers = 6;
inline const QColor numberCardShadow{0x00, 0x00, 0x00, 0x03}; // one layer, at rest
inline const QColor numberCardHighlightShadow{0x63, 0x66, 0xF1, 0x0C}; // brand at 5 %, one layer, highlighted
inline const QColor &numberCardFill = surfaceMuted;
inline const QColor &numberCardBorder = border;
inline constexpr double numberCardBorderWidth = 1.0;
inline const QColor &numberCardHighlightBorder = brand;
inline constexpr double numberCardHighlightBorderWidth = 2.0;
inline constexpr double numberCardHighlightTint = 0.10; // brand over white behind a highlighted card
inline const QColor &numberCardDivider = border;
inline const QColor &numberCardBoxFill = surfaceSubtle; // the SMS box
inline constexpr int numberCardBoxRadius = radiusSmall;
inline constexpr int numberCardBoxPadding = 12;
inline constexpr int numberCardBoxSpacing = 10; // SMS text above the code
// Texts. The greys and status colours are dark enough to read at 4.5:1 on the highlighted tint too.
inline const QColor &numberCardTitle = text;
inline const QColor &numberCardValue = textBody;
inline const QColor &numberCardLabel = icon;              // #4B5563, grey labels and the countdown at rest
inline const QColor numberCardSuccessText{0x04, 0x78, 0x57}; // #047857, code, received time and tick
inline const QColor numberCardDangerText{0xB9, 0x1C, 0x1C};  // #B91C1C, last minute and expired
inline const QColor &numberCardBadgeText = brandStrong;
inline constexpr double numberCardBadgeTint = 0.12;        // brand over the SMS box behind "查询中..."
inline constexpr int numberCardBadgeRadius = 6;
inline constexpr int numberCardBadgePadding = 2; // above and below; numberCardRowGap at the sides
inline constexpr int numberCardTitlePx = 15;
inline constexpr int numberCardNumberPx = 24;
inline constexpr double numberCardNumberSpacing = 1.5;
inline constexpr int numberCardTextPx = 13;
inline constexpr int numberCardCodePx = 20;
inline constexpr double numberCardCodeSpacing = 4.0;
inline constexpr int numberCardBadgePx = 12;
inline constexpr int numberCardTimePx = 16;
inline constexpr int numberCardStatusIconPx = 16;
inline constexpr int numberCardCopySize = 28;   // the copy buttons
inline constexpr int numberCardCopyIconPx = 16;
inline constexpr int numberCardControlRadius = radiusSmall;
inline constexpr double numberCardControlHover = tintSubtle; // text colour over the card under the pointer
inline constexpr auto numberCardCopiedDuration = 1000ms;    // the "已复制" strip
// Entry: slides down from above, fades in and grows with an elastic settle.
inline constexpr auto numberCardEntryDuration = 800ms;
inline constexpr double numberCardEntryOffset = 0.3;    // of the card's height, above its place
inline constexpr double numberCardEntryFadeEnd = 0.6;   // opaque at this part of the time
inline constexpr double numberCardEntryGrowStart = 0.2; // stays at numberCardEntryScaleFrom until then
inline constexpr double numberCardEntryScaleFrom = 0.8;
inline constexpr double numberCardEntryElasticPeriod = 0.4;
} // namespace Theme

// Refund and help dialogs: SmsHelpDialog, RefundApplicationDialog and RefundResultDialog
namespace Theme {
inline constexpr int refundDialogWidth = 500;       // the application
inline constexpr int refundHelpDialogWidth = 400;   // the help about received codes
inline constexpr int refundResultDialogWidth = 420; // the voucher after a successful application
inline constexpr int refundPadding = 24;            // inside the panel
inline constexpr int refundSectionSpacing = 16;     // between the parts of a dialog
inline constexpr int refundLineSpacing = 6;         // between the lines of a box or a text
inline constexpr int refundTitleSpacing = 10;       // title icon to title
inline constexpr int refundTitleIconPx = 22;
inline constexpr int refundTitlePx = 18;
inline constexpr int refundTextPx = 14;
inline constexpr int refundSmallPx = 12; // file sizes, the upload hint, the voucher note
inline constexpr int refundVoucherPx = 16;
inline const QColor &refundTitle = text;
inline const QColor &refundText = textBody;
inline const QColor &refundHint = textSecondary; // small grey type
inline const QColor &refundTitleIcon = brand;    // help and receipt icons
inline const QColor &refundSuccessIcon = success;
inline constexpr int refundBoxRadius = radiusSmall;
inline constexpr int refundBoxPadding = 12;
inline const QColor &refundBoxFill = surfaceSubtle; // code details, chosen images, voucher
inline const QColor refundNotesFill{0xFF, 0xFB, 0xEB}; // #FFFBEB, amber tint behind the notes
inline const QColor &refundNotesText = warningText;    // 4.5:1 and more on the tint
// Chosen images
inline constexpr int refundImageIconPx = 20;
inline const QColor &refundImageIcon = brand;
inline constexpr int refundImageSpacing = 10; // icon, name column and delete button
inline constexpr int refundImageRowSpacing = 8;
inline const QColor &refundDeleteIcon = error;
inline constexpr int refundToolButtonSize = 28; // delete and copy buttons
inline constexpr int refundToolIconPx = 16;
inline constexpr double refundToolHover = tintSubtle; // icon colour over the box under the pointer
inline constexpr int refundToolRadius = radiusSmall;
// Upload progress
inline constexpr int refundProgressHeight = 4;
inline const QColor &refundProgress = brand;
inline const QColor &refundProgressTrack = surfaceSubtle;
// Buttons
inline constexpr int refundButtonSpacing = 12;
// Strips
inline constexpr auto refundStripDuration = durationStrip;
inline constexpr auto refundLinkStripDuration = 5000ms; // the customer-service link, long enough to copy
} // namespace Theme

// Reception page: the customer-service link
namespace Theme {
inline constexpr auto receptionLinkStripDuration = 5000ms; // "无法打开客服链接" with the link to copy
} // namespace Theme

// Exclusive service page: header, code table, pagination, join dialog and progress strip
namespace Theme {
inline constexpr int exclusiveMargin = 20;         // around the page
inline constexpr int exclusiveSectionSpacing = 16; // header to content
inline constexpr int exclusiveHeaderSpacing = 10;  // between the header's items
inline constexpr int exclusiveTitleIconPx = 26;
inline constexpr int exclusiveTitlePx = 22;
inline const QColor &exclusiveTitle = text;
inline const QColor &exclusiveTitleIcon = brand;
inline constexpr int exclusiveIconButtonSize = 40; // refresh and the page arrows
inline const QColor &exclusiveIconButtonHover = surfaceSubtle;
inline const QColor &exclusiveIconButtonDisabled = borderStrong;
// Table
inline constexpr int exclusivePanelRadius = radiusLarge;
inline const QColor &exclusivePanelBorder = border;
inline const QColor &exclusiveDivider = border;
inline const QColor &exclusiveHeaderFill = surfaceMuted;
inline constexpr int exclusiveRowPadding = 16;     // left and right of a row's content
inline constexpr int exclusiveRowVertical = 12;    // above and below a row's content
inline constexpr int exclusiveColumnSpacing = 12;  // between cells
inline constexpr int exclusiveLineSpacing = 3;     // between the lines of a cell
inline constexpr int exclusiveShares[] = {3, 1, 2, 2, 2, 2}; // relative widths of the six titled columns
inline constexpr int exclusiveActionWidth = 80;    // the join column
inline constexpr int exclusiveHeaderPx = 13;
inline constexpr int exclusiveNamePx = 14;
inline constexpr int exclusiveCellPx = 13;
inline constexpr int exclusiveSmallPx = 12;
inline constexpr int exclusivePricePx = 14;
inline constexpr int exclusiveCopyIconPx = 14;
inline constexpr int exclusiveCellRadius = radiusSmall;
inline constexpr double exclusiveCellHover = tintSubtle; // brand over the project cell under the pointer
inline const QColor &exclusiveHeaderText = textBody;
inline const QColor &exclusiveCellText = textBody;
inline const QColor &exclusiveNameText = text;
inline const QColor &exclusiveGreyText = textSecondary;
inline const QColor &exclusiveCodeText = brandStrong;           // the accent, readable on white
inline const QColor exclusivePriceText{0x04, 0x78, 0x57};        // #047857, green readable on white
inline const QColor &exclusiveCopyIcon = textSecondary;
// States of the content
inline constexpr int exclusiveStateIconPx = 48;
inline constexpr int exclusiveStatePx = 14;
inline const QColor &exclusiveErrorIcon = error;
inline const QColor &exclusiveErrorText = errorText;
inline const QColor &exclusiveEmptyIcon = textMuted;
inline const QColor &exclusiveEmptyText = textSecondary;
// Pagination
inline constexpr int exclusivePaginationSpacing = 12;
inline constexpr int exclusivePaginationPx = 14;
// Join dialog
inline constexpr int exclusiveJoinDialogWidth = 400;
inline constexpr int exclusiveJoinPadding = 24;
inline constexpr int exclusiveJoinTitlePx = 18;
inline constexpr int exclusiveJoinTextPx = 14;
inline constexpr int exclusiveJoinLineSpacing = 8;
inline constexpr int exclusiveJoinButtonSpacing = 12;
// Strips
inline constexpr auto exclusiveStripDuration = 3000ms;      // results of loading and joining
inline constexpr auto exclusiveCopyStripDuration = 2000ms;  // the copied code
inline constexpr auto exclusiveJoinProgressLimit = 30000ms; // "正在加入对接..." at most this long
inline const QColor &exclusiveProgressFill = text;          // dark, under white text
inline constexpr int exclusiveProgressSpinnerPx = 18;
} // namespace Theme

// Joined connections page
namespace Theme {
inline const QColor &joinedBackground = surfaceSubtle; // the page, very light grey under the white panels
inline constexpr int joinedMargin = 20;         // around the page
inline constexpr int joinedSectionSpacing = 16; // title bar, batch bar, list and pagination
inline constexpr int joinedHeaderSpacing = 8;   // between the title bar's items
inline constexpr int joinedTitlePx = 20;
inline constexpr int joinedIconButtonSize = 36; // back, refresh and the page arrows
inline const QColor &joinedIconButtonHover = border; // visible on the grey page and on white
// Panels: the batch bar and the list
inline constexpr int joinedPanelRadius = radiusLarge;
inline const QColor &joinedPanelBorder = border;
inline const QColor &joinedDivider = border;
inline constexpr int joinedPanelInset = 4; // above the header and below the rows, inside the border
inline constexpr int joinedBarPadding = 16;
inline constexpr int joinedBarVertical = 10;
inline constexpr int joinedBarSpacing = 10;
inline constexpr int joinedBarTextPx = 14;
inline constexpr int joinedBatchButtonHeight = 34;
// Columns, header and rows
inline constexpr int joinedHeaderHeight = 44;
inline constexpr int joinedHeaderPx = 13;
inline const QColor &joinedHeaderText = textBody;
inline constexpr int joinedRowHeight = 84;
inline constexpr int joinedRowPadding = 16;     // left and right of a row's content
inline constexpr int joinedColumnSpacing = 12;  // between cells
inline constexpr int joinedCheckColumn = 24;    // the select boxes
inline constexpr int joinedActionColumn = 200;  // the row's actions
inline constexpr int joinedLineSpacing = 3;     // between the lines of a cell
inline constexpr double joinedSelectedTint = 0.06; // brand over white behind a selected row
inline constexpr int joinedNamePx = 14;
inline constexpr int joinedTextPx = 13;
inline constexpr int joinedSmallPx = 12;
inline constexpr int joinedPricePx = 14;
inline const QColor &joinedNameText = text;
inline const QColor &joinedBodyText = textBody;
inline const QColor &joinedGreyText = textSecondary;
inline const QColor &joinedAccentText = brandStrong;      // the connection code, readable on white
inline const QColor joinedPriceText{0x04, 0x78, 0x57};    // #047857, green readable on white
inline constexpr int joinedCodeCellPadding = 6;           // inside the clickable project cell
inline constexpr int joinedCopyIconPx = 14;
// Select boxes
inline constexpr int joinedCheckSize = 18;
inline constexpr int joinedCheckHitSize = 24;
inline constexpr int joinedCheckRadius = 4;
inline const QColor &joinedCheckBorder = borderStrong;
// Status badge: green for running, orange otherwise
inline const QColor joinedRunningText{0x04, 0x78, 0x57}; // #047857 on #D1FAE5
inline const QColor joinedRunningFill{0xD1, 0xFA, 0xE5};
inline const QColor &joinedPausedText = noticeText;     // #C2410C on #FFEDD5
inline const QColor joinedPausedFill{0xFF, 0xED, 0xD5};
inline constexpr int joinedBadgeRadius = 10;
inline constexpr int joinedBadgePaddingV = 3;
inline constexpr int joinedBadgePaddingH = 10;
// Action buttons (rows and batch bar): label and icon in the colour on a light tint of it
inline const QColor joinedStartColour{0x04, 0x78, 0x57}; // green, #047857
inline const QColor &joinedPauseColour = noticeText;     // orange, #C2410C
inline const QColor &joinedExitColour = errorStrong;     // red, #DC2626
inline constexpr int joinedActionWidth = 70;             // row actions
inline constexpr int joinedActionHeight = 32;
inline constexpr int joinedActionSpacing = 8;
inline constexpr int joinedActionLabelPx = 13;
inline constexpr int joinedActionIconPx = 14;
inline constexpr int joinedActionIconSpacing = 4;
inline constexpr int joinedActionPadding = 12; // left and right of the content
inline constexpr int joinedActionInset = 6;    // least room left of the icon
inline constexpr int joinedActionRadius = radiusSmall;
inline constexpr double joinedActionTint = 0.08;        // the colour over white at rest
inline constexpr double joinedActionHoverTint = 0.14;
inline constexpr double joinedActionPressedTint = 0.22;
inline constexpr double joinedActionBorderTint = 0.35;
inline const QColor &joinedActionDisabledFill = surfaceSubtle;
inline const QColor &joinedActionDisabledLabel = textMuted;
// Content states and pagination
inline constexpr int joinedStateIconPx = 48;
inline constexpr int joinedStatePx = 14;
inline constexpr int joinedStateSpacing = 12;
inline const QColor &joinedErrorText = errorText;
inline const QColor &joinedEmptyIcon = textMuted;
inline constexpr int joinedPaginationSpacing = 12;
inline constexpr int joinedPaginationPx = 14;
// Confirmations
inline constexpr int joinedDialogSpacing = 12;
inline constexpr int joinedDialogDetailPx = 13; // the grey "项目：" line
// Strips
inline constexpr auto joinedStripDuration = 3000ms;     // results of operations
inline constexpr auto joinedCopyStripDuration = 2000ms; // the copied code
} // namespace Theme

// Recharge page ("账户充值")
namespace Theme {
inline constexpr int rechargeMargin = 24;        // around the page
inline constexpr int rechargePanelSpacing = 24;  // between the recharge and the records panel
inline constexpr int rechargePanelShare = 1;     // widths: the recharge panel takes one share,
inline constexpr int rechargeRecordsShare = 2;   // the records panel two
inline constexpr int rechargePanelRadius = radiusLarge;
inline const QColor &rechargePanelBorder = border;
inline constexpr int rechargePanelPadding = 24;
inline constexpr int rechargeSectionSpacing = 20; // between the parts of the recharge panel
inline constexpr int rechargeLabelSpacing = 10;   // a label and the control under it
inline constexpr int rechargeHeaderSpacing = 10;  // icon and title
inline constexpr int rechargeTitleIconPx = 24;
inline constexpr int rechargeTitlePx = 20;
inline constexpr int rechargeLabelPx = 14;
inline const QColor &rechargeTitle = text;
inline const QColor &rechargeTitleIcon = brand;
inline const QColor &rechargeLabelText = textBody;
// Quick amounts
inline constexpr int rechargeQuickHeight = 50;
inline constexpr int rechargeQuickSpacing = 12;
inline constexpr int rechargeQuickPx = 16;
inline constexpr int rechargeQuickRadius = radiusMedium;
inline constexpr double rechargeQuickSelectedTint = 0.10; // brand over white behind a selected amount
inline const QColor &rechargeQuickBorder = border;
inline const QColor &rechargeQuickHoverBorder = borderStrong;
inline const QColor &rechargeQuickText = textBody;
inline const QColor &rechargeQuickSelectedBorder = brand;
inline const QColor &rechargeQuickSelectedText = brandStrong; // readable on the tint
// Custom amount field
inline constexpr int rechargeFieldHeight = 48;
inline constexpr int rechargeFieldPx = 16;
inline constexpr int rechargeFieldRadius = radiusLarge;
inline constexpr int rechargeFieldPadding = 14; // left of the prefix, right of the text
inline constexpr int rechargeNotePx = 12;
inline const QColor &rechargeFieldBorder = border;
inline const QColor &rechargeFieldFocus = brand;
inline const QColor &rechargePrefixText = textBody;
inline const QColor &rechargeNoteText = textSecondary;
// Pay button
inline constexpr int rechargePayHeight = 50;
// Records panel
inline constexpr int rechargeRecordsHeaderPadding = 20; // left and right
inline constexpr int rechargeRecordsHeaderVertical = 14;
inline constexpr int rechargeIconButtonSize = 36;
inline const QColor &rechargeIconButtonHover = surfaceSubtle;
inline const QColor &rechargeDivider = border;
// Record rows
inline constexpr int rechargeRowPadding = 20;  // left and right of a row's content
inline constexpr int rechargeRowVertical = 14; // above and below it
inline constexpr int rechargeRowSpacing = 14;  // badge, middle and time
inline constexpr int rechargeRowLineSpacing = 4;
inline constexpr int rechargeBadgeSize = 40;
inline constexpr int rechargeBadgeIconPx = 20;
inline constexpr double rechargeBadgeTint = 0.12; // the status colour over white behind the icon
inline constexpr int rechargeAmountPx = 18;
inline constexpr int rechargeChipPx = 12;
inline constexpr int rechargeChipRadius = 10;
inline constexpr int rechargeChipPaddingH = 8;
inline constexpr int rechargeChipPaddingV = 2;
inline constexpr double rechargeChipTint = 0.12;
inline constexpr int rechargeSourcePx = 13;
inline constexpr int rechargeOrderPx = 12;
inline constexpr int rechargeTimePx = 13;
inline const QColor &rechargeAmountText = text;
inline const QColor &rechargeSourceText = textBody;
inline const QColor &rechargeOrderText = textSecondary;
inline const QColor &rechargeTimeText = textSecondary;
// Record status: the colour of icon and tints, and the colour of the status text on its tint
inline const QColor &rechargePendingColour = notice;  // orange
inline const QColor &rechargePendingText = noticeText;
inline const QColor &rechargeDoneColour = success;    // green
inline const QColor rechargeDoneText{0x04, 0x78, 0x57}; // #047857, green readable on its tint
inline const QColor &rechargeFailedColour = error;    // red
inline const QColor &rechargeFailedText = errorStrong;
inline const QColor &rechargeGreyColour = textSecondary; // timed out and unknown
inline const QColor &rechargeGreyText = textSecondary;
// States of the records content
inline constexpr int rechargeStateIconPx = 48;
inline constexpr int rechargeStatePx = 14;
inline constexpr int rechargeStateSpacing = 12;
inline const QColor &rechargeErrorIcon = error;
inline const QColor &rechargeErrorText = errorText;
inline const QColor &rechargeEmptyIcon = textMuted;
inline const QColor &rechargeEmptyText = textSecondary;
// Paging bar
inline constexpr int rechargePagerSpacing = 12;
inline constexpr int rechargePagerPx = 14;
inline constexpr int rechargePagerVertical = 10;
// Dialogs: the payment reminder and the address to copy
inline constexpr int rechargeWarningDialogWidth = 400;
inline constexpr int rechargeCopyDialogWidth = 480;
inline constexpr int rechargeDialogPadding = 24;
inline constexpr int rechargeDialogSpacing = 16;
inline constexpr int rechargeDialogTitleSpacing = 10;
inline constexpr int rechargeDialogTitleIconPx = 24;
inline constexpr int rechargeDialogTitlePx = 18;
inline constexpr int rechargeDialogTextPx = 14;
inline constexpr int rechargeDialogLineSpacing = 6;
inline constexpr int rechargeDialogButtonSpacing = 12;
inline constexpr int rechargeDialogBoxPadding = 14;
inline constexpr int rechargeDialogBoxRadius = radiusSmall;
inline constexpr int rechargeDialogAmountIconPx = 20;
inline constexpr int rechargeUrlPx = 13;
inline const QColor &rechargeDialogTitle = text;
inline const QColor &rechargeDialogText = textBody;
inline const QColor &rechargeWarningIcon = warning;
inline const QColor rechargeWarningBox{0xFF, 0xFB, 0xEB};       // #FFFBEB, amber tint
inline const QColor rechargeWarningBoxBorder{0xFD, 0xE6, 0x8A}; // #FDE68A
inline const QColor &rechargeWarningAmountIcon = warningText;
inline const QColor &rechargeWarningRed = errorStrong; // the line about mismatched amounts
inline const QColor &rechargeUrlBox = surfaceSubtle;
inline const QColor &rechargeUrlBoxBorder = border;
inline const QColor &rechargeUrlText = text;
// Strips
inline constexpr auto rechargeStripDuration = 3000ms;
} // namespace Theme

// Update flow: the forced-update dialog, the update progress dialog and their waits
namespace Theme {
inline constexpr int updateDialogWidth = 420;
inline constexpr int updatePadding = 24;
inline constexpr int updateSectionSpacing = 16; // title, body and buttons
inline constexpr int updateLineSpacing = 8;     // between the body's lines
inline constexpr int updateNoticeGap = 12;      // before the notice after the two version lines
inline constexpr int updateTitleSpacing = 10;   // icon to title
inline constexpr int updateTitleIconPx = 24;
inline constexpr int updateTitlePx = 18;
inline constexpr int updateTextPx = 14;
inline constexpr int updateSmallPx = 12;
inline constexpr int updateButtonSpacing = 12;
inline const QColor &updateTitleText = text;
inline const QColor &updateBodyText = textBody;
inline const QColor &updateForcedIcon = noticeText;     // the update icon of "强制更新"
inline const QColor &updateDownloadIcon = brand;        // the download icon of "正在更新"
inline const QColor &updateRestartNotice = noticeText;  // small orange "注意：..." line
inline const QColor &updateRefuseNotice = errorText;    // small bold red "⚠️ ..." line
inline const QColor updateStartedText{0x04, 0x78, 0x57}; // #047857, green readable on white
inline const QColor &updatePercentText = textSecondary;
inline constexpr int updateProgressHeight = 8;
inline const QColor &updateProgressTrack = surfaceSubtle;
inline const QColor &updateProgressFill = brand;
// Waits of the flow
inline constexpr auto updateDialogDelay = 3000ms;       // a positive check to the dialog
inline constexpr auto updateRefusalExitDelay = 2000ms;  // the refusal strip, then the exit
inline constexpr auto updateErrorExitDelay = 3000ms;    // the failure strip, then the exit
inline constexpr auto updaterStartedDelay = 2000ms;     // the updater's start to "更新器已启动..."
inline constexpr auto updateExitAfterStartDelay = 3000ms; // and from there to the exit
} // namespace Theme

// Square icon tool buttons (IconToolButton) and the paging bar under paged lists (PagerBar).
namespace Theme {
inline constexpr int iconToolButtonSize = 36;
inline constexpr int iconToolButtonIconPx = 20;
inline constexpr int iconToolButtonRadius = radiusSmall;
inline const QColor &iconToolButtonIcon = icon;
inline const QColor &iconToolButtonHover = surfaceSubtle;
inline const QColor &iconToolButtonPressed = border;
inline const QColor &iconToolButtonFocus = focusRing;
inline constexpr int pagerSpacing = 12; // arrow, text, arrow
inline constexpr int pagerTextPx = 14;
inline const QColor &pagerText = textBody;
inline const QColor &pagerDivider = border;
} // namespace Theme
