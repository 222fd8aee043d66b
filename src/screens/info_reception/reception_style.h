#pragma once

#include "utils/theme.h"
#include "widgets/common/common_style.h"

// The values of the reception page: its layout and times, the advanced options, the project
// catalogue, the number cards and the refund and help dialogs.
namespace Theme {

// Layout, panels, polling and highlight times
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
inline constexpr auto receptionLinkStripDuration = 5000ms; // "无法打开客服链接" with the link to copy
inline const QColor &receptionDivider = border;
inline const QColor &receptionPlaceholderText = textSecondary;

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
inline const TextStyle optionsCaption{12, textSecondary};
inline constexpr int optionsCaptionSpacing = 6; // caption above its control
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
inline const TextStyle optionsSwitchLabel{13, textBody};
inline constexpr int optionsStatePadding = 12; // above and below the spinner and the error
inline constexpr int optionsStateSpacing = 8;  // between the error's icon, text and button
inline constexpr int optionsSpinnerSize = spinnerSmallSize;
inline constexpr int optionsErrorIconPx = 24;
inline const QColor &optionsErrorIcon = error;
inline const TextStyle optionsErrorText{13, errorText};

// Project catalogue rows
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

// Number cards: PhoneSessionCard and its entry animation
inline constexpr int numberCardHeight = 280; // the owner's scroll step per card; the natural height stays near it
inline constexpr int numberCardRadius = radiusLarge;
inline constexpr int numberCardPadding = 18; // inside the frame
inline constexpr int numberCardSpacing = 8;  // between the rows
inline constexpr int numberCardRowGap = 8;   // label to value, button to button
// The painted shadow lies inside the widget, in a margin around the frame (more below: it falls down).
inline constexpr int numberCardShadowSide = 6;
inline constexpr int numberCardShadowTop = 4;
inline constexpr int numberCardShadowBottom = 8;
inline constexpr int numberCardShadowOffset = 2;
inline constexpr int numberCardShadowLayers = 6;
inline const QColor numberCardShadow{0x00, 0x00, 0x00, 0x03};          // one layer, at rest
inline const QColor numberCardHighlightShadow{0x63, 0x66, 0xF1, 0x0C}; // brand at 5 %, one layer, highlighted
inline const QColor &numberCardFill = surfaceMuted;
inline const QColor &numberCardBorder = border;
inline constexpr double numberCardBorderWidth = 1.0;
inline const QColor &numberCardHighlightBorder = brand;
inline constexpr double numberCardHighlightBorderWidth = 2.0;
inline constexpr double numberCardHighlightTint = 0.10; // brand over white behind a highlighted card
inline const QColor &numberCardDivider = border;
inline const PanelStyle numberCardBox{.fill = surfaceSubtle, .radius = radiusSmall, .padding = 12}; // the SMS box
inline constexpr int numberCardBoxSpacing = 10; // SMS text above the code
// Texts. The greys and status colours are dark enough to read at 4.5:1 on the highlighted tint too.
inline const QColor &numberCardTitle = text;
inline const QColor &numberCardValue = textBody;
inline const QColor &numberCardLabel = icon;                // #4B5563, grey labels and the countdown at rest
inline const QColor &numberCardSuccessText = successText;   // code, received time and tick
inline const QColor numberCardDangerText{0xB9, 0x1C, 0x1C}; // #B91C1C, last minute and expired
inline const QColor &numberCardBadgeText = brandStrong;
inline constexpr double numberCardBadgeTint = 0.12; // brand over the SMS box behind "查询中..."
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
inline constexpr int numberCardCopySize = 28; // the copy buttons
inline constexpr int numberCardCopyIconPx = 16;
inline constexpr int numberCardControlRadius = radiusSmall;
inline constexpr double numberCardControlHover = tintSubtle; // text colour over the card under the pointer
inline constexpr auto numberCardCopiedDuration = 1000ms;     // the "已复制" strip
// Entry: slides down from above, fades in and grows with an elastic settle.
inline constexpr auto numberCardEntryDuration = 800ms;
inline constexpr double numberCardEntryOffset = 0.3;    // of the card's height, above its place
inline constexpr double numberCardEntryFadeEnd = 0.6;   // opaque at this part of the time
inline constexpr double numberCardEntryGrowStart = 0.2; // stays at numberCardEntryScaleFrom until then
inline constexpr double numberCardEntryScaleFrom = 0.8;
inline constexpr double numberCardEntryElasticPeriod = 0.4;

// Refund and help dialogs: RefundApplicationDialog, SmsHelpDialog and RefundResultDialog
inline const DialogStyle refundDialog{.width = 500,
                                      .radius = radiusPanel,
                                      .padding = 24,
                                      .spacing = 16,    // between the parts of a dialog
                                      .lineSpacing = 6, // between the lines of a box or a text
                                      .title = dialogTitle,
                                      .text = dialogText,
                                      .titleIconPx = 22,
                                      .titleIconSpacing = 10,
                                      .buttonSpacing = 12};
inline const DialogStyle refundHelpDialog = refundDialog.withWidth(400);   // the help about received codes
inline const DialogStyle refundResultDialog = refundDialog.withWidth(420); // the voucher after an application
inline const TextStyle refundName{14, text};           // an image's name; bold, the voucher's heading
inline const TextStyle refundVoucher{16, text};        // the voucher number
inline const TextStyle refundSmall{12, textSecondary}; // file sizes, the upload hint, the voucher note
inline const QColor &refundTitleIcon = brand;          // help and receipt icons
inline const QColor &refundSuccessIcon = success;
// Boxes: the code's details, the chosen images and the voucher; the notes on an amber tint.
inline const PanelStyle refundBox{.fill = surfaceSubtle, .radius = radiusSmall, .padding = 12};
inline const PanelStyle refundNotesBox{.fill = warningSurface, .radius = radiusSmall, .padding = 12};
inline const TextStyle refundNotesHeading{14, warningText, QFont::Bold}; // 4.5:1 and more on the tint
inline const TextStyle refundNotesLine{12, warningText};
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
// Strips
inline constexpr auto refundStripDuration = durationStrip;
inline constexpr auto refundLinkStripDuration = 5000ms; // the customer-service link, long enough to copy

} // namespace Theme
