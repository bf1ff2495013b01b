// The server's resources: its string table (the document template's strings and its messages).
#pragma once

#include "corvane/base/types.h"

inline constexpr UINT IDR_SRVR_INPLACE = 4;
inline constexpr UINT IDR_SRVR_EMBEDDED = 5;
inline constexpr UINT IDR_MAINFRAME = 128;
inline constexpr UINT IDP_OLE_INIT_FAILED = 100;
inline constexpr UINT IDS_OPEN_INKMARK_TITLE = 506;
inline constexpr UINT IDS_INKMARK_FILTER = 507;
inline constexpr UINT IDP_NO_SELECTED_AREA = 516;
inline constexpr UINT IDS_DISPLAY_OPTIONS_KEY = 710;

// Registers them with the UI layer; the program and its tests call it once before the first document.
void RegisterServerResources();
