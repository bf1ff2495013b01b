// The OLE side of a rich-edit control: the objects embedded in its text, its client site, and its text as a
// data object. The control hands the interface out for EM_GETOLEINTERFACE.
#pragma once

#include "corvane/ole/ole_object.h"

inline constexpr UINT EM_GETOLEINTERFACE = WM_USER + 60;

inline constexpr IID IID_IRichEditOle = corvane::platformGuid(0x00020D00);

// The object goes where the selection is.
inline constexpr LONG REO_CP_SELECTION = -1;
inline constexpr DWORD REO_RESIZABLE = 0x00000001;

// What GetClipboardData is asked for.
inline constexpr DWORD RECO_PASTE = 0;
inline constexpr DWORD RECO_DROP = 1;
inline constexpr DWORD RECO_COPY = 2;
inline constexpr DWORD RECO_CUT = 3;
inline constexpr DWORD RECO_DRAG = 4;

struct CHARRANGE {
    LONG cpMin;
    LONG cpMax;
};

struct REOBJECT {
    DWORD cbStruct;
    LONG cp;
    CLSID clsid;
    IOleObject* poleobj;
    IStorage* pstg;
    IOleClientSite* polesite;
    SIZEL sizel;
    DWORD dvaspect;
    DWORD dwFlags;
    DWORD dwUser;
};

struct IRichEditOle : IUnknown {
    virtual HRESULT GetClientSite(IOleClientSite** site) = 0;
    virtual HRESULT InsertObject(REOBJECT* object) = 0;
    // The text of `range` (0 to -1: all of it) as a data object.
    virtual HRESULT GetClipboardData(CHARRANGE* range, DWORD operation, IDataObject** data) = 0;
    virtual HRESULT SetHostNames(LPCSTR containerApp, LPCSTR containerObject) = 0;
};
CORVANE_INTERFACE(IRichEditOle, IUnknown, IID_IRichEditOle)
