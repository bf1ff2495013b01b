// Embedded objects made from files: the class that the registry associates with the file's extension
// creates the object, which initialises itself in the container's storage and then loads the file.
#pragma once

#include "corvane/ole/ole_object.h"

inline constexpr DWORD OLERENDER_NONE = 0;
inline constexpr DWORD OLERENDER_DRAW = 1;
inline constexpr DWORD OLERENDER_FORMAT = 2;

inline constexpr HRESULT MK_E_CANTOPENFILE = hresult(0x800401EA);
inline constexpr HRESULT OLE_E_STATIC = hresult(0x8004000B);

inline constexpr CLSID CLSID_NULL{};

// `clsid` CLSID_NULL: the class of HKEY_CLASSES_ROOT\<.extension> (a ProgID, and its CLSID). The object is
// made in process, given `site`, asked for IPersistStorage::InitNew(`storage`) and IPersistFile::Load of
// `fileName`, and handed out as `riid`. Only OLERENDER_NONE is offered (no cached presentation).
// Errors: MK_E_CANTOPENFILE (no extension), REGDB_E_CLASSNOTREG (no class for it), OLE_E_STATIC
// (another rendering), E_NOINTERFACE (the object does not persist in storages and files), and what the
// object answers.
HRESULT OleCreateFromFile(REFCLSID clsid, LPCOLESTR fileName, REFIID riid, DWORD renderOption,
                          FORMATETC* format, IOleClientSite* site, IStorage* storage, void** object);
