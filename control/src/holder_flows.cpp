// The holder's flows: signing and verifying the container's document or the HTML page it sits in, the
// property sheet, scripted texts, the rule that binds an inkmark to the document's earlier inkmarks, and
// drawing.
#include "holder_flows.h"

#include "container_text.h"
#include "control_strings.h"
#include "corvane/base/text.h"
#include "corvane/control/vexel_ids.h"
#include "corvane/engine/messages.h"
#include "corvane/engine/settings.h"
#include "corvane/engine/string_ids.h"
#include "corvane/page/page_text.h"
#include "corvane/ui/message_box.h"
#include "holder_state.h"
#include "item_monikers.h"
#include "list_bound_text.h"
#include "page_reading.h"
#include "sound_events.h"
#include "vexel_ctrl.h"

#include <optional>
#include <string>

namespace {

using corvane::ComPtr;
namespace ids = vexel::ids;

CWnd* windowOf(HWND window) {
    return window ? CWnd::FromHandle(window) : nullptr;
}

BOOL isVerified(const CSignature& holder) {
    return holder.GetState() == kStateVerified;
}

// An inkmark is at hand, or the user opens one; without one the document stays unsigned.
bool haveInkmark(CSignature& holder) {
    if (holder.IsLoaded() || holder.LoadFromFile(nullptr))
        return true;
    holder.SetState(kStateUnsigned, FALSE);
    return false;
}

void showEngineError(CSignature& holder, HWND window) {
    if (holder.Inkmark().GetLastError())
        holder.Inkmark().ShowLastError(windowOf(window));
}

// The engine signs `text`, bound to the inkmark's list of earlier inkmarks, through its log-in dialog. A
// text that cannot be bound is refused with the message that the document cannot be signed.
bool signBound(CSignature& holder, std::u16string_view text, HWND window) {
    const std::optional<std::u16string> bound = ListBoundText(holder.Inkmark(), text);
    if (!bound) {
        holder.ShowMessageBox(ids::kCannotSign, window, MB_ICONHAND);
        return false;
    }
    if (holder.Inkmark().SignWithLoginDialog(*bound, windowOf(window)))
        return true;
    showEngineError(holder, window);
    return false;
}

// Signs `text`: 2 on success, else 1 (no force either way).
bool signText(CSignature& holder, std::u16string_view text, HWND window) {
    const bool signedNow = signBound(holder, text, window);
    holder.SetState(signedNow ? kStateVerified : kStateUnsigned, FALSE);
    return signedNow;
}

// The first signing of a document: every earlier inkmark present and valid, and at least as many
// identifiers as the document holds of this control's objects. Passing ends the rule for this holder before
// the log-in, so a cancelled log-in does not bring it back.
bool passFirstSigningRule(CSignature& holder, HWND window, int objectCount) {
    const int identifiers = int(holder.Inkmark().GetSignIdList()->GetCount());
    if (!holder.IsPreviousValid() || (identifiers > 0 && identifiers < objectCount)) {
        holder.ShowMessageBox(ids::kPreviousRequiredToSign, window, MB_ICONHAND);
        holder.SetState(kStateUnsigned, FALSE);
        return false;
    }
    holder.EndFirstSigning();
    CString policy;
    if (holder.Inkmark().GetSignPolicy(&policy)) {
        const size_t tag = policy.str().find("Doc:");
        if (tag != std::string::npos && tag + 4 < policy.str().size() && policy.str()[tag + 4] == '1')
            MessageBoxById(ids::kSigningAllData, MB_ICONINFORMATION, FALSE, 0);
    }
    return true;
}

BOOL signDocument(CSignature& holder, IOleClientSite* site, HWND window) {
    holder.Painter().SetVerifyOnly(FALSE);
    if (!haveInkmark(holder))
        return FALSE;
    std::u16string text;
    int objectCount = 0;
    if (!GetContainerText(holder, text, site, window, &objectCount)) {
        holder.ShowMessageBox(ids::kCannotSign, window, MB_ICONHAND);
        holder.SetState(kStateUnsigned, FALSE);
        return isVerified(holder);
    }
    if (!holder.CheckNotExcel97())
        return FALSE;
    if (holder.IsFirstSigning() && !passFirstSigningRule(holder, window, objectCount))
        return FALSE;
    if (signText(holder, text, window))
        PlaySoundEvent(ids::kSoundSign);
    return isVerified(holder);
}

// Verifies `text`: forced to 2 (5 for a verify-only request), or to 3 after telling the user why not.
bool verifyText(CSignature& holder, std::u16string_view text, HWND window, BOOL verifyOnly) {
    const std::optional<std::u16string> bound = ListBoundText(holder.Inkmark(), text);
    if (bound && holder.Inkmark().VerifyInkmark(*bound, FALSE, windowOf(window))) {
        holder.SetState(verifyOnly ? kStateVerifiedInItself : kStateVerified, TRUE);
        return true;
    }
    // A text that cannot be bound to the list was never signed with it.
    ShowNotVerified(bound ? UINT(holder.Inkmark().GetLastError()) : corvane::engine::ids::kDocumentChanged,
                    window);
    holder.SetState(kStateInvalid, TRUE);
    return false;
}

// An unsigned document: with `offerToSign` the user may sign it (asked first when an inkmark is at hand).
BOOL offerSigning(CSignature& holder, HWND window, BOOL offerToSign, BOOL (*sign)(CSignature&, HWND, void*),
                  void* context) {
    if (!offerToSign)
        return isVerified(holder);
    if (holder.IsLoaded() &&
        holder.ShowMessageBox(ids::kOfferToSign, window, MB_YESNO | MB_ICONQUESTION) != IDYES)
        return isVerified(holder);
    return sign(holder, window, context);
}

BOOL verifyDocument(CSignature& holder, IOleClientSite* site, HWND window, BOOL offerToSign,
                    BOOL verifyOnly) {
    holder.Painter().SetVerifyOnly(verifyOnly);
    if (holder.GetState() == kStateUnsigned && holder.IsLoaded() && holder.IsSignPending() && offerToSign) {
        const BOOL signedNow = holder.SignDocument(site, window);
        holder.SetSignPending(!signedNow);
        return signedNow;
    }
    if (holder.GetState() != kStateUnsigned && holder.IsLoaded()) {
        std::u16string text;
        int objectCount = 0;
        if (!GetContainerText(holder, text, site, window, &objectCount)) {
            holder.SetState(kStateNothingKnown, FALSE);
            return isVerified(holder);
        }
        if (!holder.CheckNotExcel97())
            return FALSE;
        if (!verifyOnly && !holder.CheckPreviousInkmarks(window, FALSE)) {
            EngineMessageBox(holder.IsPreviousValid() ? ids::kPreviousInvalid : ids::kPreviousMissing,
                             windowOf(window), MB_ICONHAND);
            holder.SetState(kStateInvalid, TRUE);
            return FALSE;
        }
        PlaySoundEvent(verifyText(holder, text, window, verifyOnly) ? ids::kSoundVerify : ids::kSoundInvalid);
        return isVerified(holder);
    }
    return offerSigning(
        holder, window, offerToSign,
        [](CSignature& h, HWND w, void* s) { return h.SignDocument(static_cast<IOleClientSite*>(s), w); },
        site);
}

// The property sheet over the inkmark in update mode with the signed `text`.
BOOL runProperties(CSignature& holder, std::u16string_view text, HWND window) {
    const std::optional<std::u16string> bound = ListBoundText(holder.Inkmark(), text);
    if (!bound) {
        holder.ShowMessageBox(ids::kCannotSign, window, MB_ICONHAND);
        return FALSE;
    }
    if (!holder.Inkmark().EditProperties(2, *bound, nullptr, windowOf(window))) {
        showEngineError(holder, window);
        return FALSE;
    }
    if (holder.Inkmark().TakeSignedFlag())
        holder.SetState(kStateVerified, FALSE);
    else if (holder.Inkmark().IsModified() && holder.GetOwner())
        holder.GetOwner()->InvalidateControl(nullptr, TRUE);
    return TRUE;
}

BOOL documentProperties(CSignature& holder, IOleClientSite* site, HWND window) {
    if (!haveInkmark(holder))
        return FALSE;
    std::u16string text;
    int objectCount = 0;
    if (GetContainerText(holder, text, site, window, &objectCount))
        runProperties(holder, text, window);
    return TRUE;
}

void signIfPending(CSignature& holder) {
    if (!holder.IsSignPending())
        return;
    ComPtr<IDataObject> document(ComPtr<IDataObject>::attach(static_cast<IDataObject*>(
        BindContainerDocument(holder, IID_IDataObject,
                              holder.GetOwner() ? holder.GetOwner()->GetClientSite() : nullptr, nullptr))));
    FORMATETC format{holder.GetRtfFormat(), nullptr, DVASPECT_CONTENT, -1, TYMED_HGLOBAL};
    if (!document || document->QueryGetData(&format) != S_OK)
        return;
    holder.SetSignPending(FALSE);
    holder.SignDocument(holder.GetOwner()->GetClientSite(), nullptr);
}

// ---- the HTML page ----------------------------------------------------------------------------------------

// The page's text for signing: read through the control's moniker, the control's own state taken out.
bool pageText(CSignature& holder, std::u16string& text) {
    auto* control = dynamic_cast<CVexelCtrl*>(holder.GetOwner());
    if (!ReadContainerFile(holder, control ? control->GetContainerMoniker() : nullptr))
        return false;
    text = corvane::SignedPageText(std::string_view(holder.PageBuffer().data(), holder.GetPageLength()),
                                   CLSID_Vexel);
    return true;
}

// The page for the sign and property flows: a read failure says the document cannot be signed.
bool pageTextOrRefusal(CSignature& holder, std::u16string& text, HWND window) {
    if (pageText(holder, text))
        return true;
    holder.ShowMessageBox(ids::kCannotSign, window, MB_ICONHAND);
    holder.SetState(kStateUnsigned, FALSE);
    return false;
}

BOOL signPage(CSignature& holder, HWND window) {
    if (!haveInkmark(holder))
        return FALSE;
    std::u16string text;
    if (!pageTextOrRefusal(holder, text, window))
        return FALSE;
    // A failed or cancelled signing leaves the state as it was.
    if (signBound(holder, text, window))
        holder.SetState(kStateVerified, FALSE);
    return isVerified(holder);
}

BOOL verifyPage(CSignature& holder, IOleClientSite*, HWND window, BOOL offerToSign) {
    holder.Painter().SetVerifyOnly(FALSE);
    if (holder.GetState() == kStateUnsigned && holder.IsLoaded() && holder.IsSignPending() && offerToSign) {
        const BOOL signedNow = holder.SignPage(window);
        holder.SetSignPending(!signedNow);
        return signedNow;
    }
    if (holder.GetState() != kStateUnsigned && holder.IsLoaded()) {
        std::u16string text;
        // A page that cannot be read (or holds a NUL) is no longer known to be the signed one.
        if (!pageText(holder, text)) {
            holder.SetState(kStateNothingKnown, FALSE);
            return FALSE;
        }
        verifyText(holder, text, window, FALSE);
        return isVerified(holder);
    }
    return offerSigning(
        holder, window, offerToSign, [](CSignature& h, HWND w, void*) { return h.SignPage(w); }, nullptr);
}

BOOL pageProperties(CSignature& holder, HWND window) {
    if (!haveInkmark(holder))
        return FALSE;
    std::u16string text;
    if (!pageTextOrRefusal(holder, text, window))
        return FALSE;
    runProperties(holder, text, window);
    return TRUE;
}

// ---- scripts
// ------------------------------------------------------------------------------------------------

std::u16string scriptText(const char* text) {
    return corvane::ansiToWide(text ? text : "");
}

BOOL signData(CSignature& holder, const char* text) {
    signText(holder, scriptText(text), nullptr);
    return isVerified(holder);
}

BOOL verifyData(CSignature& holder, const char* text) {
    verifyText(holder, scriptText(text), nullptr, FALSE);
    return isVerified(holder);
}

BOOL showProperties(CSignature& holder, const char* text) {
    return runProperties(holder, scriptText(text), nullptr);
}

// ---- the earlier inkmarks
// -----------------------------------------------------------------------------------

BOOL checkPreviousInkmarks(CSignature& holder, HWND window, BOOL quick) {
    BOOL previousValid = TRUE;
    const BOOL passed = CheckEarlierInkmarks(
        holder.Inkmark(), holder.GetContainerApplication(), holder.GetContainerDocument(), quick,
        previousValid, [&holder, window](IUnknown* running) {
            ComPtr<IDispatch> peer;
            if (FAILED(running->QueryInterface(DIID__DVexel, peer.putVoid())))
                return FALSE;
            CVexelDriver driver;
            driver.AttachDispatch(peer.get(), FALSE);
            BOOL valid = FALSE;
            if (ReadVerifyOption() == 1) {
                valid = driver.GetIsValid();
            } else {
                ComPtr<IOleObject> object;
                if (SUCCEEDED(running->QueryInterface(IID_IOleObject, object.putVoid())))
                    object->SetHostNames(corvane::ansiToWide(holder.GetContainerApplication().str()).c_str(),
                                         corvane::ansiToWide(holder.GetContainerDocument().str()).c_str());
                valid = driver.VerifyDoc(0, LONG(DWORD(reinterpret_cast<uintptr_t>(window))));
            }
            driver.DetachDispatch();
            return valid;
        });
    holder.SetPreviousValid(previousValid);
    return passed;
}

// ---- drawing ----------------------------------------------------------------------------------------------

void draw(CSignature& holder, CDC* dc, const CRect& bounds) {
    auto* control = dynamic_cast<CVexelCtrl*>(holder.GetOwner());
    holder.Painter().Draw(dc, bounds, holder.Inkmark(), control ? control->GetDisplayMode() : kDisplayBoth,
                          holder.IsExcel97());
}

} // namespace

HolderFlows& CurrentHolderFlows() {
    static HolderFlows flows{
        signDocument, verifyDocument, documentProperties,    signIfPending,
        signPage,     verifyPage,     pageProperties,        signData,
        verifyData,   showProperties, checkPreviousInkmarks, draw,
    };
    return flows;
}
