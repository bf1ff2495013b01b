// Reader ids, card types, and the reader and card result codes of the smart-card library.
#pragma once

#include "corvane/base/types.h"

// Reader ids: the argument of CreateSmartcardTerminal and the result of GetID.
enum : LONG {
    SC_READER_ARGUS210 = 1,
    SC_READER_SWAPSMART_UNIT0 = 2,
    SC_READER_SWAPSMART_UNIT1 = 3,
    SC_READER_REFLEX60 = 4,
    SC_READER_ASE = 5,
    SC_READER_NONE = 6,
    SC_READER_SMARTPORT = 7,
    SC_READER_SMARTY = 8,
    SC_READER_PCSC = 9,
};

// Card types: the result of IdentifyCard and the argument of CreateSmartcardToken.
enum : LONG {
    SC_CARD_T1_UNSUPPORTED = 1,
    SC_CARD_PAYFLEX = 2,
    SC_CARD_MULTIFLEX = 3,
    SC_CARD_CRYPTOFLEX = 4,
    SC_CARD_STARCOS = 5,
};

// Reader results are PC/SC result codes (0 = success), also from readers that are not PC/SC readers.
inline constexpr LONG SC_READER_OK = 0;
inline constexpr LONG SC_E_NO_SMARTCARD = static_cast<LONG>(0x8010000Cu);
inline constexpr LONG SC_E_UNKNOWN_CARD = static_cast<LONG>(0x8010000Du);
inline constexpr LONG SC_E_COMM_ERROR = static_cast<LONG>(0x80100013u);
inline constexpr LONG SC_E_UNKNOWN_ERROR = static_cast<LONG>(0x80100014u);
inline constexpr LONG SC_E_READER_UNAVAILABLE = static_cast<LONG>(0x80100017u);
inline constexpr LONG SC_W_REMOVED_CARD = static_cast<LONG>(0x80100069u);

// Card results: a non-negative value is success, the negative ones say why an operation failed.
enum : int {
    SCT_OK = 0,
    SCT_E_NOT_READ = -1,
    SCT_E_NO_UNBLOCK_PIN = -83,
    SCT_E_SETUP_FAILED = -84,
    SCT_E_NO_CARD = -86,
    SCT_E_NO_ROOM = -87,
    SCT_E_ACCESS_DENIED = -88,
    SCT_E_DATA_REFUSED = -89,
    SCT_E_PIN_UNUSABLE = -90,
    SCT_E_PIN_BLOCKED = -91,
    SCT_E_WRONG_PIN = -92,
    SCT_E_PIN_LENGTH = -93,
    SCT_E_NO_ROOT = -95,
    SCT_E_SECOND_PIN = -96,
    SCT_E_NO_READER = -97,
    SCT_E_NOT_SUPPORTED = -98,
    SCT_E_FAILED = -99,
};
