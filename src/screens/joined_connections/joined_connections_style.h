#pragma once

#include "utils/theme.h"

// The values of the joined connections page: its bars and panels, the rows of the list, the
// select boxes, status badges and action buttons, and the confirmations of operations.
namespace Theme {

// Page, title bar and panels (the batch bar and the list)
inline const QColor &joinedBackground = surfaceSubtle; // the page, very light grey under the white panels
inline constexpr int joinedMargin = 20;                // around the page
inline constexpr int joinedSectionSpacing = 16;        // title bar, batch bar, list and pagination
inline constexpr int joinedHeaderSpacing = 8;          // between the title bar's items
inline const TextStyle joinedTitle{20, text, QFont::Bold};
inline constexpr int joinedIconButtonSize = 36;      // back, refresh and the page arrows
inline const QColor &joinedIconButtonHover = border; // visible on the grey page and on white
inline const PanelStyle joinedPanel{.fill = surface, .border = border, .radius = radiusLarge};
inline const QColor &joinedDivider = border;
inline constexpr int joinedPanelInset = 4; // above the header and below the rows, inside the border
inline constexpr int joinedBarPadding = 16;
inline constexpr int joinedBarVertical = 10;
inline constexpr int joinedBarSpacing = 10;
inline const TextStyle joinedBarText{14, textBody, QFont::Bold};
inline constexpr int joinedBatchButtonHeight = 34;

// Columns, header and rows
inline constexpr int joinedHeaderHeight = 44;
inline const TextStyle joinedHeader{13, textBody, QFont::Bold};
inline constexpr int joinedRowHeight = 84;
inline constexpr int joinedRowPadding = 16;        // left and right of a row's content
inline constexpr int joinedColumnSpacing = 12;     // between cells
inline constexpr int joinedCheckColumn = 24;       // the select boxes
inline constexpr int joinedActionColumn = 200;     // the row's actions
inline constexpr int joinedLineSpacing = 3;        // between the lines of a cell
inline constexpr double joinedSelectedTint = 0.06; // brand over white behind a selected row
inline const TextStyle joinedName{14, text, QFont::DemiBold};
inline const TextStyle joinedBody{13, textBody};
inline const TextStyle joinedGrey{13, textSecondary}; // the time joined; the "项目：" line of a confirmation
inline const TextStyle joinedSmall{12, textSecondary};
inline const TextStyle joinedCode{12, brandStrong};                   // the connection code, readable on white
inline const TextStyle joinedPrice{14, successText, QFont::DemiBold}; // green readable on white
inline constexpr int joinedCodeCellPadding = 6;                       // inside the clickable project cell
inline constexpr int joinedCopyIconPx = 14;
inline const QColor &joinedCopyIcon = textSecondary;

// Select boxes
inline constexpr int joinedCheckSize = 18;
inline constexpr int joinedCheckHitSize = 24;
inline constexpr int joinedCheckRadius = 4;
inline const QColor &joinedCheckBorder = borderStrong;

// Status badge: green for running, orange otherwise
inline const QColor &joinedRunningText = successText; // #047857 on #D1FAE5
inline const QColor joinedRunningFill{0xD1, 0xFA, 0xE5};
inline const QColor &joinedPausedText = noticeText; // #C2410C on #FFEDD5
inline const QColor joinedPausedFill{0xFF, 0xED, 0xD5};
inline constexpr int joinedBadgeRadius = 10;
inline constexpr int joinedBadgePaddingV = 3;
inline constexpr int joinedBadgePaddingH = 10;

// Action buttons (rows and batch bar): label and icon in the colour on a light tint of it
inline const QColor &joinedStartColour = successText; // green, #047857
inline const QColor &joinedPauseColour = noticeText;  // orange, #C2410C
inline const QColor &joinedExitColour = errorStrong;  // red, #DC2626
inline constexpr int joinedActionWidth = 70;          // row actions
inline constexpr int joinedActionHeight = 32;
inline constexpr int joinedActionSpacing = 8;
inline constexpr int joinedActionLabelPx = 13;
inline constexpr int joinedActionIconPx = 14;
inline constexpr int joinedActionIconSpacing = 4;
inline constexpr int joinedActionPadding = 12; // left and right of the content
inline constexpr int joinedActionInset = 6;    // least room left of the icon
inline constexpr int joinedActionRadius = radiusSmall;
inline constexpr double joinedActionTint = 0.08; // the colour over white at rest
inline constexpr double joinedActionHoverTint = 0.14;
inline constexpr double joinedActionPressedTint = 0.22;
inline constexpr double joinedActionBorderTint = 0.35;
inline const QColor &joinedActionDisabledFill = surfaceSubtle;
inline const QColor &joinedActionDisabledLabel = textMuted;

// Content states and pagination
inline constexpr int joinedStateIconPx = 48;
inline constexpr int joinedStateSpacing = 12;
inline const TextStyle joinedErrorText{14, errorText};
inline const QColor &joinedEmptyIcon = textMuted;
inline const TextStyle joinedEmptyText{14, textSecondary};
inline constexpr int joinedPaginationSpacing = 12;
inline constexpr int joinedPaginationPx = 14;

// Confirmations
inline constexpr int joinedDialogSpacing = 12; // above the buttons

// Strips
inline constexpr auto joinedStripDuration = 3000ms;     // results of operations
inline constexpr auto joinedCopyStripDuration = 2000ms; // the copied code

} // namespace Theme
