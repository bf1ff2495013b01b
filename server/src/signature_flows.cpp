// The server holder's flows over the workbook's cells: signing, verifying with the rule that binds an
// inkmark to the workbook's earlier ones, and the property sheet.
#include "corvane/base/strings.h"
#include "corvane/engine/messages.h"
#include "corvane/engine/string_ids.h"
#include "corvane/ui/document.h"
#include "corvane/ui/message_box.h"
#include "holder_state.h"
#include "list_bound_text.h"
#include "message_box_dlg.h"
#include "server_resources.h"
#include "signature.h"
#include "sound_events.h"

#include <optional>

namespace {

// The workbook's text as the engine signs it, with the sheet's objects counted on the way.
struct WorkbookText {
    std::u16string text;
    int inkmarkObjects = 0;
    int allObjects = 0;
    BOOL countComplete = FALSE;

    // The text bound to the inkmark's list of earlier inkmarks; nothing when it cannot be.
    std::optional<std::u16string> Bound(CCryptData& inkmark) const { return ListBoundText(inkmark, text); }
};

} // namespace

int CSignature::ShowMessageBox(UINT id, HWND window, UINT style) {
    return corvane::ui::ShowMessageBox(CWnd::FromHandle(window), corvane::loadString(id),
                                       corvane::loadString(IDS_HOLDER_CAPTION), style, 0);
}

void CSignature::ShowEngineError(HWND window) {
    if (m_inkmark.GetLastError())
        m_inkmark.ShowLastError(CWnd::FromHandle(window));
}

bool CSignature::PassFirstSigningRule(HWND window, int inkmarkObjects, int allObjects, BOOL countComplete) {
    if (!m_previousValid) {
        ShowMessageBox(IDP_PREVIOUS_REQUIRED_TO_SIGN, window, MB_ICONHAND);
        SetState(kStateUnsigned, FALSE);
        return false;
    }
    // The list knows fewer inkmarks than the sheet may hold: the user decides whether to sign as is.
    const int identifiers = m_inkmark.GetSignIdList()->GetCount();
    if (identifiers > 0 && (!countComplete || !m_peersListed || identifiers < inkmarkObjects)) {
        CString message;
        message.Format(corvane::loadString(IDP_PREVIOUS_UNCONFIRMED).c_str(), inkmarkObjects - 1,
                       identifiers - 1, allObjects - inkmarkObjects);
        CMessageBoxDlg confirmation(CWnd::FromHandle(window));
        confirmation.SetMessage(message);
        confirmation.SetOkText(CString(corvane::loadString(IDS_SIGN_AS_IS)));
        confirmation.SetTitle(CString(corvane::loadString(IDS_ENGINE_CAPTION)));
        if (confirmation.DoModal() != IDOK) {
            SetState(kStateUnsigned, FALSE);
            return false;
        }
    }
    m_firstSigning = FALSE;
    return true;
}

BOOL CSignature::SignDocument(HWND window) {
    m_painter.SetVerifyOnly(FALSE);
    if (!m_loaded && !LoadFromFile(nullptr)) {
        SetState(kStateUnsigned, FALSE);
        return FALSE;
    }
    WorkbookText workbook;
    if (!BuildSignedText(workbook.text, workbook.inkmarkObjects, workbook.allObjects,
                         workbook.countComplete)) {
        ShowMessageBox(IDP_CANNOT_SIGN, window, MB_ICONHAND);
        SetState(kStateUnsigned, FALSE);
        return m_state == kStateVerified;
    }
    // The document refreshed the identifier list and the previous-valid flag just before.
    if (m_firstSigning &&
        !PassFirstSigningRule(window, workbook.inkmarkObjects, workbook.allObjects, workbook.countComplete))
        return m_state == kStateVerified;
    const std::optional<std::u16string> bound = workbook.Bound(m_inkmark);
    if (!bound) {
        ShowMessageBox(IDP_CANNOT_SIGN, window, MB_ICONHAND);
        SetState(kStateUnsigned, FALSE);
    } else if (m_inkmark.SignWithLoginDialog(*bound, CWnd::FromHandle(window))) {
        SetState(kStateVerified, FALSE);
        PlaySoundEvent(IDS_SOUND_SIGN);
    } else {
        ShowEngineError(window);
        SetState(kStateUnsigned, FALSE);
    }
    return m_state == kStateVerified;
}

BOOL CSignature::VerifyDocument(HWND window, BOOL offerToSign, BOOL verifyOnly) {
    m_painter.SetVerifyOnly(verifyOnly);
    // An inkmark opened from its file signs the workbook on the first request that may sign.
    if (m_state == kStateUnsigned && m_loaded && m_pendingSign) {
        if (!offerToSign)
            return FALSE;
        const BOOL signedNow = SignDocument(window);
        m_pendingSign = !signedNow;
        return signedNow;
    }
    if (m_state != kStateUnsigned && m_loaded) {
        WorkbookText workbook;
        if (!BuildSignedText(workbook.text, workbook.inkmarkObjects, workbook.allObjects,
                             workbook.countComplete)) {
            SetState(kStateNothingKnown, FALSE);
            return m_state == kStateVerified;
        }
        if (!verifyOnly && !CheckPreviousInkmarks(FALSE)) {
            EngineMessageBox(m_previousValid ? IDP_PREVIOUS_INVALID : IDP_PREVIOUS_MISSING,
                             CWnd::FromHandle(window), MB_ICONHAND | MB_SYSTEMMODAL);
            SetState(kStateInvalid, TRUE);
            return FALSE;
        }
        // A text that cannot be bound to the list was never signed with it. A sheet signed before its cells
        // were read as the sheet shows them reads "sign again" rather than "changed".
        const std::optional<std::u16string> bound = workbook.Bound(m_inkmark);
        const auto earlierCells = [this]() {
            WorkbookText earlier;
            std::vector<std::u16string> texts;
            if (BuildSignedText(earlier.text, earlier.inkmarkObjects, earlier.allObjects, earlier.countComplete,
                                CellTextForm::kEarlier)) {
                if (std::optional<std::u16string> text = earlier.Bound(m_inkmark))
                    texts.push_back(std::move(*text));
            }
            return texts;
        };
        if (bound && m_inkmark.VerifyInkmark(*bound, FALSE, CWnd::FromHandle(window), earlierCells)) {
            SetState(verifyOnly ? kStateVerifiedInItself : kStateVerified, TRUE);
            PlaySoundEvent(IDS_SOUND_VERIFY);
        } else {
            ShowNotVerified(
                bound ? UINT(m_inkmark.GetLastError()) : corvane::engine::ids::kDocumentChanged, window);
            SetState(kStateInvalid, TRUE);
            PlaySoundEvent(IDS_SOUND_INVALID);
        }
        return m_state == kStateVerified;
    }
    // Unsigned, or no inkmark yet: signing is offered (asked first, unless a macro said not to).
    if (!offerToSign)
        return m_state == kStateVerified;
    if (m_loaded) {
        if (!m_askBeforeSigning)
            m_askBeforeSigning = TRUE;
        else if (ShowMessageBox(IDP_OFFER_TO_SIGN, window, MB_YESNO | MB_ICONQUESTION) != IDYES)
            return m_state == kStateVerified;
    }
    return SignDocument(window);
}

BOOL CSignature::DocumentProperties(HWND window) {
    if (!m_loaded && !LoadFromFile(nullptr)) {
        SetState(kStateUnsigned, FALSE);
        return FALSE;
    }
    WorkbookText workbook;
    if (!BuildSignedText(workbook.text, workbook.inkmarkObjects, workbook.allObjects, workbook.countComplete))
        return TRUE;
    const std::optional<std::u16string> bound = workbook.Bound(m_inkmark);
    if (!bound) {
        ShowMessageBox(IDP_CANNOT_SIGN, window, MB_ICONHAND);
        return TRUE;
    }
    CString range;
    GetRangeDescription(range);
    if (!m_inkmark.EditProperties(2, *bound, range, CWnd::FromHandle(window))) {
        ShowEngineError(window);
    } else if (m_inkmark.TakeSignedFlag()) {
        SetState(kStateVerified, FALSE);
    } else if (m_inkmark.IsModified() && m_pOwner) {
        m_pOwner->UpdateAllViews(nullptr);
    }
    return TRUE;
}
