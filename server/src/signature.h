// The server's inkmark holder: the object's state, the record it keeps in the object's storage, and the
// signing settings the workbook's macros leave in the registry. Its hold on the workbook (the spreadsheet,
// the stored cell range and the cell sign option) is the Excel link it extends.
#pragma once

#include "corvane/engine/crypt_data.h"
#include "corvane/mfc/archive.h"
#include "corvane/mfc/exception.h"
#include "corvane/mfc/object.h"
#include "excel_link.h"
#include "holder_state.h"
#include "sign_painter.h"

class CDocument;
class CWnd;

class CSignature : public CObject, public CExcelLink {
public:
    // The states the object shows, as the control's holder shows them.
    using enum HolderState;

    // The sign option comes from the product settings, which get 1 when they hold none or no sign option.
    CSignature();

    // The document the holder marks modified and redraws; set once after construction.
    void SetOwner(CDocument* owner) {
        m_pOwner = owner;
        m_painter.SetOwner(owner);
    }
    DWORD GetState() const { return m_state; }
    // A new state (or the same one with `force`) hands its text to the painter, marks the document
    // modified and redraws its views.
    void SetState(DWORD state, BOOL force);
    // Unsigned without a redraw, and the next verify request signs without asking.
    void SetUnsigned();

    // Opens the inkmark file `path`, marking the object to be signed; without a path, the last inkmark
    // file when a macro asked for it ("LastFile"), else the one the user picks. The loaded flag.
    BOOL LoadFromFile(const char* path);

    // The record: loaded flag, pending-sign flag, state, range flag, the range's bounds, the sign option
    // (16 bits; a value that is no sign option loads as the value option) and the first-signing flag. Older
    // records end after the state or after the bounds.
    void Serialize(CArchive& ar) override;

    // The identifiers of the workbook's inkmark objects, kept in the inkmark.
    BOOL AddObjectID(DWORD id) { return m_inkmark.AddSignID(id); }
    BOOL GetLastObjectID(DWORD* id) { return m_inkmark.GetLastSignID(id); }
    BOOL HasObjectIDs() const { return m_inkmark.HasSignIDs(); }
    void RemoveAllObjectIDs() { m_inkmark.GetSignIdList()->RemoveAll(); }
    BOOL IsX509Signer() const { return const_cast<CCryptData&>(m_inkmark).IsX509Signer(); }

    WORD GetSignOption() const { return m_signOption; }
    void SetSignOption(WORD option) { m_signOption = SignOptionOrDefault(option); }
    void SetRangeMode(BOOL selected) { m_rangeMode = selected; }
    BOOL IsFirstSigning() const { return m_firstSigning; }
    void SetPreviousValid(BOOL valid) { m_previousValid = valid; }
    // Whether the list of earlier inkmarks was made with every process answering: one that did not may run
    // an earlier inkmark the list lacks.
    void SetPeersListed(BOOL listed) { m_peersListed = listed; }

    // The range a macro stored under "AmbrSelection": 1 when all four bounds were read and each is at least
    // 1, and only then are they kept: an incomplete one leaves the range stored before. The setting is
    // consumed.
    int ReadSelectionSetting();
    // "SigningSetting": "LastFile" sets `lastFile`, "SignOption" sets `option` (a value that is no sign
    // option sets the value option); 1 when the setting's keys exist. The setting is consumed.
    int ReadSigningSetting(BOOL& lastFile, short& option);
    // A sign option a macro left becomes the holder's and the product setting's.
    void RefreshSignOption();
    // TRUE when the stored range is complete; otherwise message 516, state unsigned and FALSE.
    BOOL CheckStoredRange(HWND window);

    // ---- the flows over the workbook's cells; `window` (none for automation) owns their messages
    // Signs the workbook's text (the inkmark picked first when none is loaded): TRUE when signed.
    BOOL SignDocument(HWND window);
    // Verifies it, or signs an object still unsigned when `offerToSign`: TRUE only for state 2 (verified
    // with the earlier inkmarks; `verifyOnly` skips them and gives state 5 and FALSE).
    BOOL VerifyDocument(HWND window, BOOL offerToSign, BOOL verifyOnly);
    // The inkmark's property sheet over the workbook's text: 1, or 0 when no inkmark could be loaded.
    BOOL DocumentProperties(HWND window);
    // The string `id` in a message box owned by `window` under the holder's caption; the button pressed.
    int ShowMessageBox(UINT id, HWND window, UINT style);

    // ---- the workbook's earlier inkmarks, found through the running object table
    // The workbook's names the item monikers are made of (both emptied, then assigned).
    void SetHostNames(const CString& application, const CString& document);
    const CString& GetContainerApplication() const { return m_containerApplication; }
    const CString& GetContainerDocument() const { return m_containerDocument; }
    BOOL IsPreviousValid() const { return m_previousValid; }
    // 1 when every earlier inkmark of the list is running and the one just before this one is valid (with
    // `quick`, only running). Each failure clears the previous-valid flag except that of a peer that could
    // not be asked or answered no.
    BOOL CheckPreviousInkmarks(BOOL quick);
    // Whether the running earlier object is valid: its own state ("VerifyOption" 1) or its verification of
    // itself.
    static BOOL IsValidEarlierObject(IUnknown* running);
    CString m_containerApplication;
    CString m_containerDocument;

    CCryptData m_inkmark;
    BOOL m_loaded = FALSE;
    BOOL m_pendingSign = FALSE;
    BOOL m_askBeforeSigning = TRUE;
    BOOL m_firstSigning = TRUE;
    BOOL m_previousValid = FALSE;
    BOOL m_peersListed = TRUE;

    // ---- drawing
    // Paints the inkmark into `rect` in the document's display mode; nothing while no inkmark is loaded.
    void Draw(CDC* dc, const CRect& rect);
    CVexelSignPainter& Painter() { return m_painter; }

private:
    // The first signing of a workbook: its earlier inkmarks are all there and verified, and when the sheet
    // may hold more inkmark objects than the list knows (or a process did not answer while the list was
    // made) the user confirms. Passing ends the rule.
    bool PassFirstSigningRule(HWND window, int inkmarkObjects, int allObjects, BOOL countComplete);
    // The engine's message for a failure it recorded (none for a cancel).
    void ShowEngineError(HWND window);

    DWORD m_state = kStateNothingKnown;
    CDocument* m_pOwner = nullptr;
    CVexelSignPainter m_painter;
};

// The object's stored state: the holder's record at records[*index], then the inkmark's records; loading
// reads them back. E_OUTOFMEMORY when the array has no room for the holder's record, E_FAIL when a record
// cannot be written or read.
HRESULT SaveHolderState(CSignature& holder, RAW_SIGNDATA* records, DWORD* index, DWORD capacity,
                        BOOL loading);
