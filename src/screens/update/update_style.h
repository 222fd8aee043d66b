#pragma once

#include "utils/theme.h"

// The values of the update flow: the forced-update dialog, the update progress dialog and the
// flow's waits.
namespace Theme {

inline const DialogStyle updateDialog{.width = 420,
                                      .radius = radiusPanel,
                                      .padding = 24,
                                      .spacing = 16,    // title, body and buttons
                                      .lineSpacing = 8, // between the body's lines
                                      .title = dialogTitle,
                                      .text = dialogText,
                                      .titleIconPx = 24,
                                      .titleIconSpacing = 10,
                                      .buttonSpacing = 12};
inline constexpr int updateNoticeGap = 12;          // before the notice after the two version lines
inline const QColor &updateForcedIcon = noticeText; // the update icon of "强制更新"
inline const QColor &updateDownloadIcon = brand;    // the download icon of "正在更新"
inline const QColor &updateFailedIcon = errorText;  // the warning icon of "更新失败"
// The small lines under the body.
inline const TextStyle updateRestartNotice{12, noticeText};            // orange "注意：..."
inline const TextStyle updateRefuseNotice{12, errorText, QFont::Bold}; // bold red "⚠️ ..."
inline const TextStyle updatePercentText{12, textSecondary};
inline const TextStyle updateStartedText{12, successText}; // "更新器已启动..."
inline constexpr int updateProgressHeight = 8;
inline const QColor &updateProgressTrack = surfaceSubtle;
inline const QColor &updateProgressFill = brand;

// Waits of the flow
inline constexpr auto updateDialogDelay = 3000ms;         // a positive check to the dialog
inline constexpr auto updateRefusalExitDelay = 2000ms;    // the refusal strip, then the exit
inline constexpr auto updateErrorExitDelay = 3000ms;      // the failure strip, then the exit
inline constexpr auto updaterStartedDelay = 2000ms;       // the updater's start to "更新器已启动..."
inline constexpr auto updateExitAfterStartDelay = 3000ms; // and from there to the exit
inline constexpr auto updaterStartLimit = 5000ms;         // the updater's start line is in its log by then
inline constexpr auto updaterStartPoll = 250ms;           // or is looked for again this often

} // namespace Theme
