#pragma once

#include "utils/theme.h"

// The values of the exclusive service page: its header, the table of connection codes, the
// paging, the join dialog and the progress strip.
namespace Theme {

// Page and header
inline constexpr int exclusiveMargin = 20;         // around the page
inline constexpr int exclusiveSectionSpacing = 16; // header to content
inline constexpr int exclusiveHeaderSpacing = 10;  // between the header's items
inline constexpr int exclusiveTitleIconPx = 26;
inline const TextStyle exclusiveTitle{22, text, QFont::Bold};
inline const QColor &exclusiveTitleIcon = brand;
inline constexpr int exclusiveIconButtonSize = 40; // refresh and the page arrows
inline const QColor &exclusiveIconButtonHover = surfaceSubtle;

// Table
inline const PanelStyle exclusivePanel{.fill = surface, .border = border, .radius = radiusLarge};
inline const QColor &exclusiveDivider = border;
inline constexpr int exclusiveRowPadding = 16;               // left and right of a row's content
inline constexpr int exclusiveRowVertical = 12;              // above and below a row's content
inline constexpr int exclusiveColumnSpacing = 12;            // between cells
inline constexpr int exclusiveLineSpacing = 3;               // between the lines of a cell
inline constexpr int exclusiveShares[] = {3, 1, 2, 2, 2, 2}; // relative widths of the six titled columns
inline constexpr int exclusiveActionWidth = 80;              // the join column
inline const TextStyle exclusiveHeader{13, textBody, QFont::Bold};
inline const TextStyle exclusiveName{14, text, QFont::DemiBold};
inline const TextStyle exclusiveCell{13, textBody};
inline const TextStyle exclusiveSmall{12, textSecondary};
inline const TextStyle exclusiveCode{12, brandStrong};                   // the accent, readable on white
inline const TextStyle exclusivePrice{14, successText, QFont::DemiBold}; // green readable on white
inline constexpr int exclusiveCopyIconPx = 14;
inline const QColor &exclusiveCopyIcon = textSecondary;
inline constexpr int exclusiveCellRadius = radiusSmall;
inline constexpr double exclusiveCellHover = tintSubtle; // brand over the project cell under the pointer

// States of the content
inline constexpr int exclusiveStateIconPx = 48;
inline const QColor &exclusiveErrorIcon = error;
inline const TextStyle exclusiveErrorText{14, errorText};
inline const QColor &exclusiveEmptyIcon = textMuted;
inline const TextStyle exclusiveEmptyText{14, textSecondary};

// Pagination
inline constexpr int exclusivePaginationSpacing = 12;
inline constexpr int exclusivePaginationPx = 14;

// Join dialog: a confirmation with the project and the price below the question
inline const DialogStyle exclusiveJoinDialog{.width = 400,
                                             .radius = radiusPanel,
                                             .padding = 24,
                                             .spacing = 8,
                                             .title = dialogTitle,
                                             .text = dialogText,
                                             .titleIconPx = 24,
                                             .titleIconSpacing = 10,
                                             .buttonSpacing = 12};
inline const TextStyle exclusiveJoinProject{14, textSecondary};

// Strips
inline constexpr auto exclusiveStripDuration = 3000ms;      // results of loading and joining
inline constexpr auto exclusiveCopyStripDuration = 2000ms;  // the copied code
inline constexpr auto exclusiveJoinProgressLimit = 30000ms; // "正在加入对接..." at most this long
inline const QColor &exclusiveProgressFill = text;          // dark, under white text
inline constexpr int exclusiveProgressSpinnerPx = 18;

} // namespace Theme
