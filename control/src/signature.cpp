// The holder's core: its inkmark, state and identifiers, its record, and the way to its flows.
#include "signature.h"

#include "control_strings.h"
#include "corvane/base/text.h"
#include "corvane/com/memory.h"
#include "corvane/control/vexel_ids.h"
#include "corvane/engine/messages.h"
#include "corvane/engine/settings.h"
#include "corvane/engine/string_ids.h"
#include "corvane/mfc/mem_file.h"
#include "corvane/ole/control.h"
#include "corvane/ui/common_dialogs.h"
#include "corvane/ui/message_box.h"
#include "holder_flows.h"

#include <cstring>

// Versionable, so MFC passes a record of another schema number to Serialize instead of refusing
// it; Serialize goes by where the record ends, not by that number.
IMPLEMENT_SERIAL(CSignature, CObject, VERSIONABLE_SCHEMA | 100)

CSignature::CSignature()
    : m_rtfFormat(CLIPFORMAT(RegisterClipboardFormatA(LoadEngineString(vexel::ids::kRichTextFormat)))) {
    // Registered as the drawing program's containers expect it of an object that lives among its shapes.
    RegisterClipboardFormatA("VISIO 5.0 Shapes");
}

CSignature::~CSignature() = default;

void CSignature::SetOwner(COleControl* owner) {
    m_pOwner = owner;
    // The painter keeps its own pointer to the owner for invalidating, so both must change
    // together.
    m_painter.SetOwner(owner);
}

void CSignature::SetHostNames(const CString& application, const CString& document) {
    m_containerApplication.Empty();
    m_containerDocument.Empty();
    m_containerApplication = application;
    m_containerDocument = document;
}

BOOL CSignature::LoadFromFile(const WCHAR* path) {
    CString chosen;
    if (path) {
        // Only a load from a given path sets this mark and the unsigned state; a file picked in
        // the dialog leaves both as they were. They are set before the file is opened, so they
        // hold after a failed open too.
        m_pendingSign = 1;
        SetState(kStateUnsigned, FALSE);
        bool lossy = false;
        chosen = CString(std::string_view(corvane::wideToAnsi(path, &lossy)));
        // A name the ANSI code page cannot write names no file the suite can open.
        if (lossy) {
            m_loaded = 0;
            m_inkmark.GetContext()->SetError(int(corvane::engine::ids::kCantOpenFile));
            m_inkmark.ShowLastError(nullptr);
            return FALSE;
        }
    } else {
        CString initial;
        InkmarkLastPath(&initial, FALSE);
        CFileDialog dialog(TRUE, "dmk", initial, OFN_HIDEREADONLY | OFN_EXPLORER,
                           LoadEngineString(vexel::ids::kInkmarkFilter), m_pOwner);
        const CString title = LoadEngineString(vexel::ids::kOpenInkmarkTitle);
        // The dialog structure keeps only the pointer, so this string has to live until DoModal
        // returns.
        dialog.m_ofn.lpstrTitle = title;
        if (dialog.DoModal() != IDOK) {
            m_loaded = 0;
            return FALSE;
        }
        chosen = CString(std::string_view(dialog.GetPathName()));
        // Stored before the file is opened, so a choice that then fails to open is still
        // remembered.
        InkmarkLastPath(&chosen, TRUE);
    }
    m_loaded = m_inkmark.Open(chosen, TRUE, nullptr) ? 1 : 0;
    if (!m_loaded)
        ShowInkmarkFailure(m_inkmark, nullptr);
    return m_loaded != 0;
}

// ---- flows ------------------------------------------------------------------------------------------------

BOOL CSignature::SignDocument(IOleClientSite* site, HWND window) {
    // The flow table is fetched anew on each call and an entry may be null. The caller then gets
    // FALSE, the same answer as from a flow that ran and failed.
    auto flow = CurrentHolderFlows().signDocument;
    return flow ? flow(*this, site, window) : FALSE;
}

BOOL CSignature::VerifyDocument(IOleClientSite* site, HWND window, BOOL offerToSign, BOOL verifyOnly) {
    auto flow = CurrentHolderFlows().verifyDocument;
    return flow ? flow(*this, site, window, offerToSign, verifyOnly) : FALSE;
}

BOOL CSignature::DocumentProperties(IOleClientSite* site, HWND window) {
    auto flow = CurrentHolderFlows().documentProperties;
    return flow ? flow(*this, site, window) : FALSE;
}

void CSignature::SignIfPending() {
    // Nothing is reported back, whether or not a flow is set. The control calls this after it has
    // registered and passed on the result of its peer scan, so a signing started here already has
    // the inkmark's identifier and that result.
    if (auto flow = CurrentHolderFlows().signIfPending)
        flow(*this);
}

BOOL CSignature::SignPage(HWND window) {
    auto flow = CurrentHolderFlows().signPage;
    return flow ? flow(*this, window) : FALSE;
}

BOOL CSignature::VerifyPage(IOleClientSite* site, HWND window, BOOL offerToSign) {
    auto flow = CurrentHolderFlows().verifyPage;
    return flow ? flow(*this, site, window, offerToSign) : FALSE;
}

BOOL CSignature::PageProperties(HWND window) {
    auto flow = CurrentHolderFlows().pageProperties;
    return flow ? flow(*this, window) : FALSE;
}

BOOL CSignature::SignData(const char* text) {
    auto flow = CurrentHolderFlows().signData;
    return flow ? flow(*this, text) : FALSE;
}

BOOL CSignature::VerifyData(const char* text) {
    auto flow = CurrentHolderFlows().verifyData;
    return flow ? flow(*this, text) : FALSE;
}

BOOL CSignature::ShowProperties(const char* text) {
    auto flow = CurrentHolderFlows().showProperties;
    return flow ? flow(*this, text) : FALSE;
}

BOOL CSignature::CheckPreviousInkmarks(HWND window, BOOL quick) {
    auto flow = CurrentHolderFlows().checkPreviousInkmarks;
    return flow ? flow(*this, window, quick) : FALSE;
}

void CSignature::Draw(CDC* dc, const CRect& bounds) {
    // Needs both a flow and a loaded inkmark; otherwise nothing is painted, not even a background.
    if (auto flow = CurrentHolderFlows().draw; flow && m_loaded)
        flow(*this, dc, bounds);
}

// ---- identifiers and flags --------------------------------------------------------------------------------

BOOL CSignature::AddObjectID(DWORD id) {
    return m_inkmark.AddSignID(id);
}

BOOL CSignature::GetLastObjectID(DWORD* id) {
    return m_inkmark.GetLastSignID(id);
}

BOOL CSignature::HasObjectIDs() const {
    return m_inkmark.HasSignIDs();
}

void CSignature::RemoveAllObjectIDs() {
    m_inkmark.GetSignIdList()->RemoveAll();
}

DWORD CSignature::TakeFileLoadedFlag() {
    // Reads and clears in one step: with 7 pending, the first call returns 7 and the next 0. The
    // control relies on this, since for a loaded inkmark 0 means using the last identifier it has
    // instead of collecting peers and adding a new one.
    return std::exchange(m_pendingId, 0);
}

BOOL CSignature::IsX509Signer() const {
    return const_cast<CCryptData&>(m_inkmark).IsX509Signer();
}

// TRUE means the container was refused. The flag set here is not cleared again by this method, and
// the message box appears on every call that finds the Excel 97 class.
BOOL CSignature::CheckInsertedIntoExcel97(REFCLSID containerClass) {
    if (containerClass != CLSID_Excel97Sheet)
        return FALSE;
    m_excel97 = 1;
    AfxMessageBox(LoadEngineString(vexel::ids::kExcel97Refused));
    return TRUE;
}

BOOL CSignature::CheckNotExcel97() {
    // The answer is inverted: TRUE lets the caller go on. A refusal also shows the message box and
    // sets the flag, so this is not a silent query.
    return !CheckInsertedIntoExcel97(m_containerClass);
}

int CSignature::ShowMessageBox(UINT id, HWND window, UINT style) {
    // One text at a time: the string loader hands out one buffer.
    const std::string text = LoadEngineString(id);
    const std::string caption = LoadEngineString(vexel::ids::kHolderCaption);
    return corvane::ui::ShowMessageBox(window ? CWnd::FromHandle(window) : nullptr, text, caption, style, 0);
}

void CSignature::SetState(DWORD state, BOOL force) {
    // An unchanged state ends here, without marking the owner modified or redrawing. With force
    // the same state goes through again, so that its text is shown anew.
    if (state == m_state && !force)
        return;
    m_state = state;
    if (m_pOwner)
        m_pOwner->SetModifiedFlag(TRUE);
    const CString text = HolderStateText(*m_inkmark.GetObjectState(), state);
    // These two states alone count as verified; for any other the painter lays its red crossed
    // frame over the inkmark.
    m_painter.SetStateText(text, state == kStateVerified || state == kStateVerifiedInItself, force, TRUE);
}

// ---- the holder's record and the stored state -------------------------------------------------------------

void CSignature::Serialize(CArchive& ar) {
    if (ar.IsStoring()) {
        // The loading branch reads the values in this same order, and stored records depend on it.
        // A new value can only go at the end, read as an optional one.
        ar << m_loaded << m_pendingSign << m_state << m_pendingId << m_firstSigning;
        return;
    }
    // The first three values are required: a record that ends earlier keeps what was read.
    try {
        ar >> m_loaded >> m_pendingSign;
        DWORD state = 0;
        ar >> state;
        // Verified is a fact of this process only: a stored word cannot make an inkmark valid for the
        // next one to trust without a verification.
        if (state == kStateVerified || state == kStateVerifiedInItself)
            state = kStateNothingKnown;
        // Reached only when all three values were read, so a record cut off before the state
        // leaves the current one standing. Going through SetState also rebuilds the painter's
        // text.
        SetState(state, FALSE);
    } catch (const CArchiveException&) {
        return;
    }
    // The last two came later: an older record ends before them.
    for (DWORD* optional : {&m_pendingId, &m_firstSigning}) {
        // Each value has its own try, so a missing one becomes 0 without losing the one before: a
        // record of four values keeps m_pendingId and zeroes m_firstSigning.
        try {
            ar >> *optional;
        } catch (const CArchiveException&) {
            *optional = 0;
        }
    }
}

HRESULT SaveHolderState(CSignature& holder, RAW_SIGNDATA* records, DWORD* index, DWORD capacity,
                        BOOL loading) {
    // Works in both directions, chosen by loading. The index is in and out: starting at 0, the
    // holder's record takes slot 0 and the inkmark's records follow from slot 1.
    if (!records || !index)
        return E_INVALIDARG;
    if (*index >= capacity)
        return E_OUTOFMEMORY;
    RAW_SIGNDATA& slot = records[*index];
    try {
        if (loading) {
            // A slot without data is read as an empty file; Serialize then meets the end at once
            // and keeps the holder's present values, which does not count as a failure.
            CMemFile file(static_cast<const BYTE*>(slot.lpData), slot.lpData ? slot.dwSize : 0);
            CArchive ar(&file, CArchive::load, 4096);
            holder.Serialize(ar);
            ar.Close();
        } else {
            CMemFile file;
            {
                // The archive buffers its output, so it must be closed before the file's bytes are
                // taken below, or the tail of the record would be missing.
                CArchive ar(&file, CArchive::store, 4096);
                holder.Serialize(ar);
                ar.Close();
            }
            const std::vector<BYTE>& bytes = file.Data();
            // Allocated with the COM task allocator because the block outlives this call in the
            // caller's record, to be released with CoTaskMemFree. The slot is filled only once the
            // allocation has succeeded.
            void* data = CoTaskMemAlloc(bytes.size());
            if (!data)
                return E_OUTOFMEMORY;
            std::memcpy(data, bytes.data(), bytes.size());
            slot.dwSize = DWORD(bytes.size());
            slot.lpData = static_cast<BYTE*>(data);
            slot.dwStorageFlags = 0;
        }
    } catch (const CException&) {
        return E_FAIL;
    }
    // Advanced only after the holder's own record succeeded, so on the failures above the index
    // still names the slot that failed.
    ++*index;
    // A holder without an inkmark is stored as its own record alone: there is no inkmark to store.
    if (!holder.IsLoaded() && *index == capacity)
        return S_OK;
    // Also reached without an inkmark when slots remain: with a capacity of 1 an unloaded holder
    // has returned above, with 2 it gets here. When loading, IsLoaded already reflects the record
    // just read.
    return holder.Inkmark().SerializeToBlobs(records, index, capacity, loading);
}
