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
// The labels of the object's verbs in Excel's menu.
inline constexpr UINT IDS_VERB_SIGN_ALL = 500;
inline constexpr UINT IDS_VERB_VERIFY = 501;
inline constexpr UINT IDS_VERB_PROPERTIES = 502;
inline constexpr UINT IDS_VERB_ABOUT = 512;
inline constexpr UINT IDS_VERB_SIGN_SELECTED = 515;
inline constexpr UINT IDS_VERB_SIGNING_MODE_OPTIONS = 517;
inline constexpr UINT IDS_VERB_VERIFY_ONLY = 518;
inline constexpr UINT IDS_VERB_DISPLAY_OPTIONS = 705;
// The painter's texts, at the ids it loads them by.
inline constexpr UINT IDS_NO_INKMARK_DATA = 509;
inline constexpr UINT IDS_FONT_NOT_CREATED = 510;
inline constexpr UINT IDS_INKMARK_GLYPH = 511;
// The menus' standard commands that the framework's command ids lack.
inline constexpr UINT ID_FILE_UPDATE = 57610;
inline constexpr UINT ID_EDIT_COPY = 57634;
inline constexpr UINT ID_EDIT_CUT = 57635;
inline constexpr UINT ID_EDIT_PASTE = 57637;
inline constexpr UINT ID_EDIT_UNDO = 57643;

// Registers them (and the menus) with the UI layer; the program and its tests call it once before the first
// document.
void RegisterServerResources();
