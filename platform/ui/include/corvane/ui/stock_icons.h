// Icons by resource id. A program registers the pictures of its own icons; the system's icons (IDI_*) are
// Qt's message-box pictures. The control or window keeps the id, which is what a program or a test asks for.
#pragma once

#include "corvane/base/types.h"

#include <span>

class CWnd;
class QIcon;

inline constexpr UINT IDI_HAND = 32513;
inline constexpr UINT IDI_QUESTION = 32514;
inline constexpr UINT IDI_EXCLAMATION = 32515;
inline constexpr UINT IDI_ASTERISK = 32516;

namespace corvane::ui {
// Registers the picture of icon `id`: a PNG file's bytes, which must outlive the program's windows.
void RegisterIconResource(UINT id, std::span<const BYTE> pngFile);
// The picture of icon `id`; a null icon when the id has none.
QIcon FindIcon(UINT id);
} // namespace corvane::ui

// An icon static shows the picture; any other window (a text static too) takes it as its window icon. An
// id without a picture shows none: no other picture stands in for it.
void SetIconById(CWnd* window, UINT iconId);
// The id last set on the window; 0 when none.
UINT GetIconId(const CWnd* window);
