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
// The holder's flows and dialogs. The sound events, messages and display descriptions keep the control's
// ids, which the pieces shared with it load.
inline constexpr UINT IDS_SOUND_SIGN = 450;
inline constexpr UINT IDS_SOUND_VERIFY = 452;
inline constexpr UINT IDS_SOUND_INVALID = 454;
inline constexpr UINT IDS_SOUND_SCHEME_KEY = 456;
inline constexpr UINT IDP_OFFER_TO_SIGN = 503;
inline constexpr UINT IDS_HOLDER_CAPTION = 508;
inline constexpr UINT IDP_CANNOT_SIGN = 513;
inline constexpr UINT IDS_DISPLAY_FONT_ONLY = 706;
inline constexpr UINT IDS_DISPLAY_FONT_ONLY_FORCED = 707;
inline constexpr UINT IDS_DISPLAY_PREVIEW_ONLY = 708;
inline constexpr UINT IDS_DISPLAY_BOTH = 709;
inline constexpr UINT IDS_SIGN_CELL_VALUE = 711;
inline constexpr UINT IDS_SIGN_CELL_FORMULA = 712;
inline constexpr UINT IDS_SIGN_CELL_BOTH = 713;
inline constexpr UINT IDP_PREVIOUS_MISSING = 61748;
inline constexpr UINT IDP_PREVIOUS_REQUIRED_TO_SIGN = 61749;
inline constexpr UINT IDP_PREVIOUS_UNCONFIRMED = 61750;
inline constexpr UINT IDP_PREVIOUS_INVALID = 61751;
inline constexpr UINT IDS_SIGN_AS_IS = 61752;
// The engine's own caption, which the confirmation box takes as its title.
inline constexpr UINT IDS_ENGINE_CAPTION = 61472;

// Registers them (and the menus) with the UI layer; the program and its tests call it once before the first
// document.
void RegisterServerResources();
