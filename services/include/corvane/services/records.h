// The records and enumerations that cross the interfaces of the signature servers. Integers are 32-bit;
// pointers are native (the type libraries' 32-bit pointers are never stored).
#pragma once

#include "corvane/base/geometry.h"
#include "corvane/com/memory.h"
#include "corvane/com/unknown.h"

struct IPropertyBag;
struct IStream;
struct IStorage;

enum AMBR_QI_INTERFACE : DWORD {
    AMBR_QI_SignatureData = 0,
    AMBR_QI_Security = 1,
    AMBR_QI_EnumCertificates = 2,
    AMBR_QI_SignatureUI = 3,
    AMBR_QI_SignatureDraw = 4,
    AMBR_QI_SignatureStorage = 5,
};

enum SP_MODE : DWORD { sp_Create = 0, sp_StandAlone = 1, sp_Embedded = 2 };

// A bit set: ALL_SECURITY_DATA is both parts.
enum AMBR_SECURITY_DATA_TYPE : DWORD { KEY_EXCHANGE_DATA = 1, ENCRYPT_KEY_DATA = 2, ALL_SECURITY_DATA = 3 };

enum TRUST_MODE : DWORD { TR_NoTrust = 0, TR_OnlyNow = 1, TR_Allways = 2, TR_Undefined = 3 };

enum GS_CERT : DWORD { GS_Master = 0, GS_This = 1, GS_Parent = 2, GS_Child = 3, GS_Last = 4 };

enum MASTER_TYPE : DWORD { AMBREL_MASTER = 0, CORVANE_MASTER = 1 };

// One stored record; `lpData` is task memory wherever a method hands one out.
struct RAW_SIGNDATA {
    ULONG dwSize;
    BYTE* lpData;
    ULONG dwStorageFlags;
};

// Frees an array of records handed out in task memory: each record's data, then the array (null: nothing).
inline void FreeSignDataRecords(RAW_SIGNDATA* records, ULONG count) {
    if (!records)
        return;
    for (ULONG i = 0; i < count; ++i)
        CoTaskMemFree(records[i].lpData);
    CoTaskMemFree(records);
}

// The medium values of AMBRSTGMEDIUM::ambr_tymed. No storage object handles AMBR_TYMED_PCSC (a private-key
// record on a smart card).
enum : ULONG {
    AMBR_TYMED_FLATFILE = 2,
    AMBR_TYMED_ISTORAGE = 4,
    AMBR_TYMED_ISTREAM = 8,
    AMBR_TYMED_COMPFILE = 16,
    AMBR_TYMED_PROPBAG = 32,
    AMBR_TYMED_DMKFILE = 64,
    AMBR_TYMED_RAWFILE = 128,
    AMBR_TYMED_ISTORAGE_EMBEDDED = 256,
    AMBR_TYMED_PCSC = 1024,
};

// A medium of the signature storage object; `ambr_tymed` says which member is meant.
struct AMBRSTGMEDIUM {
    ULONG ambr_tymed;
    union {
        LPWSTR lpszSigFileName;
        LPWSTR lpszFileName;
        LPWSTR lpszCompFileName;
        IPropertyBag* pPropBag;
        HGLOBAL hGlobal;
        IStream* pstm;
        IStorage* pstg;
        LPWSTR lpszReaderName;
        LPWSTR lpszAseReaderName;
    };
    IUnknown* pUnkForRelease;
};

enum FIELD_TYPE : DWORD {
    FT_NOTSET = 0,
    FT_WCHAR = 1,
    FT_DWORD = 2,
    FT_HGLOBAL = 3,
    FT_HBITMAP = 4,
    FT_LPBYTE = 5,
    FT_CEDIT = 6,
    FT_CEDITBITMAP = 7,
    FT_CEDITNOTES = 8,
    FT_AMBRFONT = 9,
    FT_WATERMARK = 10,
    FT_SIGNFONT = 11,
    FT_OBJSTATES = 12,
};

// Control data of an FT_CEDIT field; `type` is the kind: FT_CEDIT and FT_CEDITNOTES carry `controlText`,
// FT_CEDITBITMAP carries `lpBuff` and `dwBuffSize`.
struct CONTROL_DATA {
    RECT rect;
    UINT uId;
    ULONG dwStyle;
    LPWSTR controlText;
    BYTE* lpBuff;
    ULONG dwBuffSize;
    FIELD_TYPE type;
};

// A wide-character logical font: 92 bytes.
struct FIELD_FONT {
    LONG lfHeight;
    LONG lfWidth;
    LONG lfEscapement;
    LONG lfOrientation;
    LONG lfWeight;
    BYTE lfItalic;
    BYTE lfUnderline;
    BYTE lfStrikeOut;
    BYTE lfCharSet;
    BYTE lfOutPrecision;
    BYTE lfClipPrecision;
    BYTE lfQuality;
    BYTE lfPitchAndFamily;
    WCHAR lfFaceName[32];
};
static_assert(sizeof(FIELD_FONT) == 92);

// Caption settings.
struct FIELD_WATERMARK {
    LPWSTR lpszText;
    LONG bUse;
    LONG bAllowSuspend;
    LONG bSuspend;
    UINT uiAlignHor;
    UINT uiAlignVert;
    ULONG nColor;
    FIELD_FONT WatermarkFont;
};

// The signature font: face name and the font file's bytes.
struct FIELD_SIGNFONT {
    LPWSTR cFontName;
    BYTE* pFontData;
    ULONG dwFontLength;
};

// The texts shown for verified, unsigned and invalid content, and their font.
struct FIELD_OBJSTATES {
    LPWSTR lpszVerified;
    LPWSTR lpszUnsigned;
    LPWSTR lpszInvalid;
    FIELD_FONT objStateFont;
};

// The sizes a field list reports for the records above, those of their 32-bit layout.
inline constexpr ULONG kFieldFontSize = 92;
inline constexpr ULONG kFieldWatermarkSize = 120;

// One typed value of a field list.
struct FIELD_MEDIUM {
    FIELD_TYPE field_type;
    ULONG data_size;
    union {
        LPWSTR pwStringData;
        ULONG dwNumber;
        HGLOBAL hGlobal;
        HANDLE hBitmap;
        BYTE* lpBuffer;
        CONTROL_DATA customCtrl;
        FIELD_FONT* pAmbrFont;
        FIELD_WATERMARK* pWatermark;
        FIELD_SIGNFONT* pFontData;
        FIELD_OBJSTATES* pStates;
    };
};
