// CSignature: the inkmark holder of a control. It holds one inkmark (the engine's CCryptData) for the
// control's life with the state the control shows, the identifiers that bind it to the document's earlier
// inkmarks, and the holder's own record in the document's stored state. Signing, verifying, the property
// sheet and drawing are the holder's flows (holder_flows.h).
#pragma once

#include "corvane/com/dataobject.h"
#include "corvane/engine/crypt_data.h"
#include "corvane/ole/ole_object.h"
#include "holder_state.h"
#include "sign_painter.h"

#include <utility>
#include <vector>

class COleControl;

class CSignature : public CObject {
    DECLARE_SERIAL(CSignature)
public:
    CSignature();
    ~CSignature() override;
    CSignature(const CSignature&) = delete;
    CSignature& operator=(const CSignature&) = delete;

    // The owning control, for the holder and its painter; set once after construction.
    void SetOwner(COleControl* owner);
    COleControl* GetOwner() const { return m_pOwner; }
    void SetHostNames(const CString& application, const CString& document);
    const CString& GetContainerApplication() const { return m_containerApplication; }
    const CString& GetContainerDocument() const { return m_containerDocument; }

    // Opens the inkmark file `path`, or the one the user picks when there is none; the loaded flag. A file
    // named by path leaves the document to be signed on the next request that may sign.
    BOOL LoadFromFile(const WCHAR* path);
    BOOL IsLoaded() const { return m_loaded != 0; }

    // ---- the document's and the script's requests: the flows
    BOOL SignDocument(IOleClientSite* site, HWND window);
    BOOL VerifyDocument(IOleClientSite* site, HWND window, BOOL offerToSign, BOOL verifyOnly);
    BOOL DocumentProperties(IOleClientSite* site, HWND window);
    void SignIfPending();
    BOOL SignPage(HWND window);
    BOOL VerifyPage(IOleClientSite* site, HWND window, BOOL offerToSign);
    BOOL PageProperties(HWND window);
    BOOL SignData(const char* text);
    BOOL VerifyData(const char* text);
    BOOL ShowProperties(const char* text);
    BOOL CheckPreviousInkmarks(HWND window, BOOL quick);
    void Draw(CDC* dc, const CRect& bounds);

    // ---- the identifier list of the inkmark (its own identifier is the largest)
    // 1 when the identifier is in the list afterwards, also when it was there already.
    BOOL AddObjectID(DWORD id);
    BOOL GetLastObjectID(DWORD* id);
    BOOL HasObjectIDs() const;
    void RemoveAllObjectIDs();

    BOOL IsFirstSigning() const { return m_firstSigning != 0; }
    void SetPreviousValid(BOOL valid) { m_previousValid = valid; }
    BOOL IsPreviousValid() const { return m_previousValid; }
    // The identifier waiting since the object was made from a file (then cleared); 0 when none.
    DWORD TakeFileLoadedFlag();
    void SetFileLoadedFlag(DWORD id) { m_pendingId = id; }
    BOOL IsX509Signer() const;
    BOOL IsExcel97() const { return m_excel97 != 0; }

    // Refuses an Excel 97 worksheet (message 420, remembered): 1 when refused.
    BOOL CheckInsertedIntoExcel97(REFCLSID containerClass);
    // The same test on the container class the text extraction found: 1 when the flows may go on.
    BOOL CheckNotExcel97();

    // ---- what the text extraction finds and keeps
    const CLSID& GetContainerClass() const { return m_containerClass; }
    void SetContainerClass(const CLSID& containerClass) { m_containerClass = containerClass; }
    CLIPFORMAT GetRtfFormat() const { return m_rtfFormat; }
    // Set the first time an Excel 5 workbook is met: its first extraction runs twice.
    BOOL TakeFirstExcel5() { return std::exchange(m_excel5Retried, 1) == 0; }
    // The HTML page the control sits in, as last read (NUL-terminated; `GetPageLength` bytes before it).
    std::vector<char>& PageBuffer() { return m_page; }
    DWORD GetPageLength() const { return m_page.empty() ? 0 : DWORD(m_page.size() - 1); }

    // The string `id` in a message box owned by `window` under the holder's caption; the button pressed.
    int ShowMessageBox(UINT id, HWND window, UINT style);
    // Clears the first-signing flag: the earlier-inkmark rule has been passed once.
    void EndFirstSigning() { m_firstSigning = 0; }

    // A new state: stored, the control marked modified, and its text handed to the painter.
    void SetState(DWORD state, BOOL force);
    DWORD GetState() const { return m_state; }

    CCryptData& Inkmark() { return m_inkmark; }
    CVexelSignPainter& Painter() { return m_painter; }

    // The holder's record: loaded flag, pending-sign flag, state, pending identifier and first-signing
    // flag, five 32-bit values; an older record of three loads the last two as 0.
    void Serialize(CArchive& ar) override;

    // Set when a file was loaded by path: the next request that may sign signs the document once instead.
    BOOL IsSignPending() const { return m_pendingSign != 0; }
    void SetSignPending(BOOL pending) { m_pendingSign = pending ? 1 : 0; }

private:
    DWORD m_state = kStateNothingKnown;
    DWORD m_loaded = 0;
    DWORD m_pendingId = 0;
    DWORD m_pendingSign = 0;
    CCryptData m_inkmark;
    CVexelSignPainter m_painter;
    COleControl* m_pOwner = nullptr;
    DWORD m_excel97 = 0;
    CString m_containerApplication;
    CString m_containerDocument;
    DWORD m_firstSigning = 1;
    BOOL m_previousValid = FALSE;
    CLSID m_containerClass{};
    CLIPFORMAT m_rtfFormat = 0;
    DWORD m_excel5Retried = 0;
    std::vector<char> m_page;
};

// The holder's record followed by the inkmark's own records, from slot *index on (`capacity` slots):
// stored, or with `loading` read back; a holder without an inkmark may be the holder's record alone.
// E_OUTOFMEMORY when no slot is left for the holder's record.
HRESULT SaveHolderState(CSignature& holder, RAW_SIGNDATA* records, DWORD* index, DWORD capacity,
                        BOOL loading);
