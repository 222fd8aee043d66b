#pragma once

#include "utils/theme.h"

// The values of the shared controls in widgets/common: message strips, buttons, text fields, the
// in-window dialogs, the busy spinner, the slim scroll bar, the route animations, the switch, the
// icon tool buttons and the paging bar.
namespace Theme {

// Message strips
inline const QColor &stripSuccess = success;
inline const QColor &stripWarning = warning;
inline const QColor &stripNotice = notice;
inline constexpr int stripMargin = 20;
inline constexpr int stripSpacing = 8; // between a strip and one it is shown above
inline constexpr int stripRadius = radiusMedium;
inline constexpr auto stripDefaultDuration = durationStrip;
inline constexpr int stripIconSize = 18; // the icon before the text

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
inline const QColor &fieldHint = textMuted; // hint text and icons
inline const TextStyle fieldLabel{13, textBody, QFont::Medium};
inline constexpr int fieldLabelSpacing = 6; // label above the input
inline constexpr int fieldTextPx = 14;
inline const TextStyle fieldError{12, error};
inline constexpr int fieldErrorSpacing = 6; // input above the error text
inline constexpr int fieldPadding = 14;     // inner spacing of the input
inline constexpr int fieldIconSize = 20;
inline constexpr int fieldIconSpacing = 10; // icon to text
inline constexpr int fieldRadius = radiusLarge;
inline constexpr double fieldBorderWidth = 1.0;
inline constexpr double fieldFocusedBorderWidth = 1.5;

// OverlayDialog: every in-window dialog
inline constexpr double overlayScrimOpacity = scrimOpacity; // scrim behind the panel
inline constexpr int overlayPanelRadius = radiusPanel;
inline constexpr int overlayShadowSize = 16;                      // layers of shadow around the panel
inline constexpr int overlayShadowOffset = 6;                     // the shadow sits this much lower than the panel
inline constexpr auto overlayFadeDuration = durationStateChange;  // backdrop and panel fading in
inline constexpr auto overlayScaleDuration = durationStateChange; // the panel growing into place
inline constexpr double overlayScaleFrom = 0.92;
inline constexpr int overlayWindowMargin = 24; // least room between the panel and the window's edges

// ConfirmDialog: the plain confirmation, and the dialogs that build on it by default
inline const DialogStyle confirmDialog{.width = 400,
                                       .radius = overlayPanelRadius,
                                       .padding = 24,
                                       .spacing = 12, // title, message and the body's widgets
                                       .title = dialogTitle,
                                       .text = dialogText,
                                       .titleIconPx = 24,
                                       .titleIconSpacing = 10,
                                       .buttonSpacing = 12};
inline constexpr int confirmButtonHeight = 40;

// Busy spinner
inline constexpr auto spinnerTurnDuration = durationSpin;
inline constexpr int spinnerSize = 36;
inline constexpr int spinnerSmallSize = 20;

// SlimScrollBar: the thin bar of lists and scrolling panels, shown only while the content overflows
inline const ScrollBarStyle slimScrollBar{
    .width = 8, .margin = 2, .handle = borderStrong, .hover = textMuted, .minimumHandle = 32};
// On white dialogs and forms: a lighter handle.
inline const ScrollBarStyle lightScrollBar{
    .width = 8, .margin = 2, .handle = border, .hover = textMuted, .minimumHandle = 32};

// Screen routes
inline constexpr auto routeSlideFadeDuration = 200ms;   // push and pop, each way
inline constexpr double routeSlideFadeOffset = 0.2;     // of the page's width
inline constexpr double routeSlideFadeOpacityEnd = 0.8; // opacity reaches 1 at 80 % of the route
inline constexpr auto routePlatformDuration = 300ms;    // the ordinary replacement transition
inline constexpr double routePlatformOffset = 0.25;     // of the height, rising into place
// The home screen's pages replacing one another
inline constexpr auto homePageSwitchDuration = durationStateChange;
inline constexpr double homePageSwitchOffset = 0.15; // of the page's width

// ToggleSwitch
inline constexpr QSize switchSize{36, 20};
inline constexpr int switchKnobInset = 2; // between the knob and the track's edge
inline const QColor &switchTrackOn = brand;
inline const QColor &switchTrackOff = borderStrong;
inline const QColor &switchKnob = surface;
inline const QColor switchKnobShadow{0x00, 0x00, 0x00, 0x26}; // a faint rim that lifts the knob off the track
inline constexpr double switchDisabledOpacity = 0.5;
inline constexpr auto switchKnobDuration = durationStateChange;

// Square icon tool buttons (IconToolButton) and the paging bar under paged lists (PagerBar)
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
