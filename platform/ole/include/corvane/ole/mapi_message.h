// A mail message and its attachments as a mail client hands them to an extension: attachments made on the
// message, their properties set, and their data object opened as a storage.
#pragma once

#include "corvane/com/storage.h"

using LPCIID = const IID*;

inline constexpr IID IID_IMAPIProp = corvane::platformGuid(0x00020303);
inline constexpr IID IID_IMessage = corvane::platformGuid(0x00020307);
inline constexpr IID IID_IAttachment = corvane::platformGuid(0x00020308);

// Property tags: the type in the low word, the id in the high word.
inline constexpr ULONG PT_LONG = 0x0003;
inline constexpr ULONG PT_OBJECT = 0x000D;
constexpr ULONG PROP_TAG(ULONG type, ULONG id) {
    return (id << 16) | type;
}
inline constexpr ULONG PR_ATTACH_DATA_OBJ = PROP_TAG(PT_OBJECT, 0x3701);
inline constexpr ULONG PR_ATTACH_METHOD = PROP_TAG(PT_LONG, 0x3705);
inline constexpr ULONG PR_RENDERING_POSITION = PROP_TAG(PT_LONG, 0x370B);

inline constexpr LONG ATTACH_OLE = 6;

// Flags of the calls.
inline constexpr ULONG MAPI_MODIFY = 0x00000001;
inline constexpr ULONG MAPI_CREATE = 0x00000002;
inline constexpr ULONG MAPI_DEFERRED_ERRORS = 0x00000008;

// One property: its tag and its value (only the kinds the extension sets).
struct SPropValue {
    ULONG ulPropTag;
    ULONG dwAlignPad;
    union {
        LONG l;
        ULONG ul;
    } Value;
};
using LPSPropValue = SPropValue*;

struct SPropProblemArray;

struct IMAPIProgress;

struct IMAPIProp : IUnknown {
    // Sets `count` properties; problems with single ones may come back in *problems (MAPIFreeBuffer).
    virtual HRESULT SetProps(ULONG count, LPSPropValue values, SPropProblemArray** problems) = 0;
    // Opens property `tag` as interface `iid` (MAPI_CREATE, MAPI_MODIFY in `flags`).
    virtual HRESULT OpenProperty(ULONG tag, LPCIID iid, ULONG interfaceOptions, ULONG flags,
                                 IUnknown** property) = 0;
};
CORVANE_INTERFACE(IMAPIProp, IUnknown, IID_IMAPIProp)

struct IAttach : IMAPIProp {};
using LPATTACH = IAttach*;
CORVANE_INTERFACE(IAttach, IMAPIProp, IID_IAttachment)

struct IMessage : IMAPIProp {
    // A new attachment of the message and its number.
    virtual HRESULT CreateAttach(LPCIID iid, ULONG flags, ULONG* attachmentNumber, IAttach** attachment) = 0;
    virtual HRESULT DeleteAttach(ULONG attachmentNumber, ULONG_PTR uiParam, IMAPIProgress* progress,
                                 ULONG flags) = 0;
};
using LPMESSAGE = IMessage*;
CORVANE_INTERFACE(IMessage, IMAPIProp, IID_IMessage)
