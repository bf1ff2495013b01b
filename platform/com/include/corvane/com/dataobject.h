// Data transfer: format descriptions, storage media and their release, data objects and advise sinks,
// and the process's clipboard format names.
#pragma once

#include "corvane/com/storage.h"

#include <span>

using CLIPFORMAT = WORD;

// Standard clipboard formats; registered ones are numbered from 0xC000.
inline constexpr CLIPFORMAT CF_TEXT = 1;
inline constexpr CLIPFORMAT CF_BITMAP = 2;
inline constexpr CLIPFORMAT CF_METAFILEPICT = 3;
inline constexpr CLIPFORMAT CF_OEMTEXT = 7;
inline constexpr CLIPFORMAT CF_DIB = 8;
inline constexpr CLIPFORMAT CF_UNICODETEXT = 13;
inline constexpr CLIPFORMAT CF_ENHMETAFILE = 14;
inline constexpr CLIPFORMAT CF_HDROP = 15;

// Media.
inline constexpr DWORD TYMED_NULL = 0;
inline constexpr DWORD TYMED_HGLOBAL = 1;
inline constexpr DWORD TYMED_FILE = 2;
inline constexpr DWORD TYMED_ISTREAM = 4;
inline constexpr DWORD TYMED_ISTORAGE = 8;
inline constexpr DWORD TYMED_GDI = 16;
inline constexpr DWORD TYMED_MFPICT = 32;
inline constexpr DWORD TYMED_ENHMF = 64;

// Aspects.
inline constexpr DWORD DVASPECT_CONTENT = 1;
inline constexpr DWORD DVASPECT_THUMBNAIL = 2;
inline constexpr DWORD DVASPECT_ICON = 4;
inline constexpr DWORD DVASPECT_DOCPRINT = 8;

// Directions of EnumFormatEtc.
inline constexpr DWORD DATADIR_GET = 1;
inline constexpr DWORD DATADIR_SET = 2;

// Advise flags.
inline constexpr DWORD ADVF_NODATA = 1;
inline constexpr DWORD ADVF_PRIMEFIRST = 2;
inline constexpr DWORD ADVF_ONLYONCE = 4;

struct DVTARGETDEVICE {
    DWORD tdSize;
    WORD tdDriverNameOffset;
    WORD tdDeviceNameOffset;
    WORD tdPortNameOffset;
    WORD tdExtDevmodeOffset;
    BYTE tdData[1];
};

struct FORMATETC {
    CLIPFORMAT cfFormat;
    DVTARGETDEVICE* ptd;
    DWORD dwAspect;
    LONG lindex;
    DWORD tymed;
};
using LPFORMATETC = FORMATETC*;

struct STGMEDIUM {
    DWORD tymed;
    union {
        HANDLE hBitmap;
        HANDLE hMetaFilePict;
        HANDLE hEnhMetaFile;
        HGLOBAL hGlobal;
        LPOLESTR lpszFileName;
        IStream* pstm;
        IStorage* pstg;
    };
    IUnknown* pUnkForRelease;
};
using LPSTGMEDIUM = STGMEDIUM*;

// Releases what the medium holds: when it names a release object only that object is released; otherwise
// a global block is freed, a stream or storage released, and a file name (task memory) freed; the file
// itself is left alone. The medium is left TYMED_NULL.
void ReleaseStgMedium(STGMEDIUM* medium);

struct IAdviseSink;
struct IMoniker;

struct STATDATA {
    FORMATETC formatetc;
    DWORD advf;
    IAdviseSink* pAdvSink;
    DWORD dwConnection;
};

inline constexpr IID IID_IEnumFORMATETC = corvane::platformGuid(0x00000103);
inline constexpr IID IID_IEnumSTATDATA = corvane::platformGuid(0x00000105);
inline constexpr IID IID_IDataObject = corvane::platformGuid(0x0000010E);
inline constexpr IID IID_IAdviseSink = corvane::platformGuid(0x0000010F);

struct IEnumFORMATETC : IUnknown {
    virtual HRESULT Next(ULONG count, FORMATETC* formats, ULONG* fetched) = 0;
    virtual HRESULT Skip(ULONG count) = 0;
    virtual HRESULT Reset() = 0;
    virtual HRESULT Clone(IEnumFORMATETC** clone) = 0;
};
CORVANE_INTERFACE(IEnumFORMATETC, IUnknown, IID_IEnumFORMATETC)

struct IEnumSTATDATA : IUnknown {
    virtual HRESULT Next(ULONG count, STATDATA* data, ULONG* fetched) = 0;
    virtual HRESULT Skip(ULONG count) = 0;
    virtual HRESULT Reset() = 0;
    virtual HRESULT Clone(IEnumSTATDATA** clone) = 0;
};
CORVANE_INTERFACE(IEnumSTATDATA, IUnknown, IID_IEnumSTATDATA)

struct IAdviseSink : IUnknown {
    virtual void OnDataChange(FORMATETC* format, STGMEDIUM* medium) = 0;
    virtual void OnViewChange(DWORD aspect, LONG index) = 0;
    virtual void OnRename(IMoniker* moniker) = 0;
    virtual void OnSave() = 0;
    virtual void OnClose() = 0;
};
CORVANE_INTERFACE(IAdviseSink, IUnknown, IID_IAdviseSink)

struct IDataObject : IUnknown {
    virtual HRESULT GetData(FORMATETC* format, STGMEDIUM* medium) = 0;
    virtual HRESULT GetDataHere(FORMATETC* format, STGMEDIUM* medium) = 0;
    virtual HRESULT QueryGetData(FORMATETC* format) = 0;
    virtual HRESULT GetCanonicalFormatEtc(FORMATETC* format, FORMATETC* canonical) = 0;
    virtual HRESULT SetData(FORMATETC* format, STGMEDIUM* medium, BOOL release) = 0;
    virtual HRESULT EnumFormatEtc(DWORD direction, IEnumFORMATETC** formats) = 0;
    virtual HRESULT DAdvise(FORMATETC* format, DWORD flags, IAdviseSink* sink, DWORD* connection) = 0;
    virtual HRESULT DUnadvise(DWORD connection) = 0;
    virtual HRESULT EnumDAdvise(IEnumSTATDATA** advises) = 0;
};
using LPDATAOBJECT = IDataObject*;
CORVANE_INTERFACE(IDataObject, IUnknown, IID_IDataObject)

// The number of a named format, the same for equal names (ignoring case) throughout the process; 0 for
// an empty or null name.
UINT RegisterClipboardFormatA(LPCSTR name);

// The formats a class offers, from HKEY_CLASSES_ROOT\CLSID\{clsid}\DataFormats\GetSet: values "0", "1", ...
// each "format,aspect,tymed,direction" (the format a number or a name to register; direction 1 get, 2 set,
// 3 both). Only entries of `direction` are handed out; REGDB_E_KEYMISSING without the key.
HRESULT OleRegEnumFormatEtc(REFCLSID clsid, DWORD direction, IEnumFORMATETC** formats);

namespace corvane {

// An enumerator over a copy of `formats` (target devices are not copied; they must be null).
HRESULT createFormatEnumerator(std::span<const FORMATETC> formats, IEnumFORMATETC** enumerator);

} // namespace corvane
