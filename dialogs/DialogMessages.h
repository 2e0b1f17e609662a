#pragma once
// Texts and limits the plug-in's dialogs share.

// Caption of a message box that a dialog owns and that names no caption of its own.
inline constexpr const char* kDialogMessageCaption = "VkOrvelle";
// Name edits take at most 25 bytes of narrow text, score edits 6.
inline constexpr int kNameByteLimit = 25;
inline constexpr int kScoreByteLimit = 6;
