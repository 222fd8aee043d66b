#pragma once

#include "utils/theme.h"

// The values of the recharge page ("账户充值"): its two panels, the quick amounts and the amount
// field, the record rows and their states, and the dialogs before and after the payment.
namespace Theme {

// Page and panels
inline constexpr int rechargeMargin = 24;       // around the page
inline constexpr int rechargePanelSpacing = 24; // between the recharge and the records panel
inline constexpr int rechargePanelShare = 1;    // widths: the recharge panel takes one share,
inline constexpr int rechargeRecordsShare = 2;  // the records panel two
inline const PanelStyle rechargePanel{.fill = surface, .border = border, .radius = radiusLarge, .padding = 24};
inline constexpr int rechargeSectionSpacing = 20; // between the parts of the recharge panel
inline constexpr int rechargeLabelSpacing = 10;   // a label and the control under it
inline constexpr int rechargeHeaderSpacing = 10;  // icon and title
inline constexpr int rechargeTitleIconPx = 24;
inline const QColor &rechargeTitleIcon = brand;
inline const TextStyle rechargeTitle{20, text, QFont::Bold};
inline const TextStyle rechargeRecordsTitle{18, text, QFont::Bold};
inline const TextStyle rechargeLabel{14, textBody, QFont::DemiBold};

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
inline const QColor &rechargeFieldBorder = border;
inline const QColor &rechargeFieldFocus = brand;
inline const QColor &rechargePrefixText = textBody;
inline const TextStyle rechargeNote{12, textSecondary};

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
inline constexpr int rechargeChipPx = 12;
inline constexpr int rechargeChipRadius = 10;
inline constexpr int rechargeChipPaddingH = 8;
inline constexpr int rechargeChipPaddingV = 2;
inline constexpr double rechargeChipTint = 0.12;
inline const TextStyle rechargeAmountText{18, text, QFont::Bold};
inline const TextStyle rechargeSourceText{13, textBody};
inline const TextStyle rechargeOrderText{12, textSecondary};
inline const TextStyle rechargeTimeText{13, textSecondary};

// Record status: the colour of icon and tints, and the colour of the status text on its tint
inline const QColor &rechargePendingColour = notice; // orange
inline const QColor &rechargePendingText = noticeText;
inline const QColor &rechargeDoneColour = success; // green
inline const QColor &rechargeDoneText = successText;
inline const QColor &rechargeFailedColour = error; // red
inline const QColor &rechargeFailedText = errorStrong;
inline const QColor &rechargeGreyColour = textSecondary; // timed out and unknown
inline const QColor &rechargeGreyText = textSecondary;

// States of the records content
inline constexpr int rechargeStateIconPx = 48;
inline constexpr int rechargeStateSpacing = 12;
inline const QColor &rechargeErrorIcon = error;
inline const TextStyle rechargeErrorText{14, errorText};
inline const QColor &rechargeEmptyIcon = textMuted;
inline const TextStyle rechargeEmptyText{14, textSecondary};

// Paging bar
inline constexpr int rechargePagerSpacing = 12;
inline constexpr int rechargePagerPx = 14;
inline constexpr int rechargePagerVertical = 10;

// Dialogs: the payment reminder and the address to copy
inline const DialogStyle rechargeWarningDialog{.width = 400,
                                               .radius = radiusPanel,
                                               .padding = 24,
                                               .spacing = 16,
                                               .lineSpacing = 6,
                                               .title = dialogTitle,
                                               .text = dialogText,
                                               .titleIconPx = 24,
                                               .titleIconSpacing = 10,
                                               .buttonSpacing = 12};
inline const DialogStyle rechargeCopyDialog = rechargeWarningDialog.withWidth(480);
inline const QColor &rechargeWarningIcon = warning;
// The reminder's box on an amber tint: the amount, then the reminders.
inline const PanelStyle rechargeWarningBox{
    .fill = warningSurface, .border = warningBorder, .radius = radiusSmall, .padding = 14};
inline constexpr int rechargeWarningAmountIconPx = 20;
inline const QColor &rechargeWarningAmountIcon = warningText;
inline const TextStyle rechargeWarningAmount{15, text, QFont::Bold};
inline const TextStyle rechargeWarningHeading{14, text, QFont::DemiBold};
inline const TextStyle rechargeWarningMismatch{14, errorStrong}; // the line about mismatched amounts
// The address to copy, in a monospaced box.
inline const PanelStyle rechargeUrlBox{.fill = surfaceSubtle, .border = border, .radius = radiusSmall, .padding = 14};
inline constexpr int rechargeUrlPx = 13;
inline const QColor &rechargeUrlText = text;

// Strips
inline constexpr auto rechargeStripDuration = 3000ms;
// The order-created strip stays at least this long before the browser's result replaces it.
inline constexpr auto rechargeCreatedNoticeTime = 1500ms;

} // namespace Theme
