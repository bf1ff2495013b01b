// The server holder's state, record and registry settings.
#include "signature.h"

#include "corvane/base/strings.h"
#include "corvane/engine/part_records.h"
#include "corvane/engine/settings.h"
#include "corvane/mfc/exception.h"
#include "corvane/ui/common_dialogs.h"
#include "corvane/ui/document.h"
#include "corvane/ui/message_box.h"
#include "corvane/ui/window_constants.h"
#include "server_resources.h"

#include <cstdlib>

namespace {

// A string value a macro stored, as a number; nothing when it is missing.
std::optional<LONG> readMacroNumber(HKEY key, const char* name) {
    char text[64] = {};
    DWORD size = sizeof text - 1;
    DWORD type = 0;
    if (RegQueryValueExA(key, name, nullptr, &type, reinterpret_cast<BYTE*>(text), &size) != ERROR_SUCCESS)
        return std::nullopt;
    return std::atol(text);
}

// Opens a macro setting ("application\section" under the macros' settings key), hands the section's key to
// `read`, then deletes the section and the application's key whatever was read: a setting counts once.
template <class Read> BOOL consumeMacroSetting(const char* application, const char* section, Read read) {
    HKEY settings = nullptr;
    if (!OpenVbSettingsKey(&settings))
        return FALSE;
    HKEY applicationKey = nullptr;
    HKEY sectionKey = nullptr;
    BOOL opened = FALSE;
    if (RegOpenKeyExA(settings, application, 0, KEY_ALL_ACCESS, &applicationKey) == ERROR_SUCCESS) {
        if (RegOpenKeyExA(applicationKey, section, 0, KEY_ALL_ACCESS, &sectionKey) == ERROR_SUCCESS) {
            opened = TRUE;
            read(sectionKey);
            RegCloseKey(sectionKey);
            RegDeleteKeyA(applicationKey, section);
        }
        RegCloseKey(applicationKey);
    }
    RegDeleteKeyA(settings, application);
    RegCloseKey(settings);
    return opened;
}

} // namespace

CSignature::CSignature() {
    short option = 0;
    if (GetExcelSignOption(&option) && option == SignOptionOrDefault(option)) {
        m_signOption = WORD(option);
    } else {
        m_signOption = kSignCellValue;
        SetExcelSignOption(short(kSignCellValue));
    }
}

void CSignature::SetState(DWORD state, BOOL force) {
    if (state == m_state && !force)
        return;
    m_state = state;
    if (m_pOwner)
        m_pOwner->SetModifiedFlag(TRUE);
    // The painter's owner is the document: it redraws the document's views.
    m_painter.SetStateText(HolderStateText(*m_inkmark.GetObjectState(), state),
                           state == kStateVerified || state == kStateVerifiedInItself, force, TRUE);
}

void CSignature::SetUnsigned() {
    m_state = kStateUnsigned;
    m_askBeforeSigning = FALSE;
}

BOOL CSignature::LoadFromFile(const char* path) {
    CString chosen;
    if (path) {
        m_pendingSign = TRUE;
        SetState(kStateUnsigned, FALSE);
        chosen = path;
    } else {
        InkmarkLastPath(&chosen, FALSE);
        BOOL lastFile = FALSE;
        short option = short(m_signOption);
        if (ReadSigningSetting(lastFile, option)) {
            m_signOption = WORD(option);
            SetExcelSignOption(option);
        }
        if (!lastFile) {
            CFileDialog dialog(TRUE, "dmk", chosen, OFN_HIDEREADONLY | OFN_EXPLORER,
                               CString(corvane::loadString(IDS_INKMARK_FILTER)), nullptr);
            const CString title(corvane::loadString(IDS_OPEN_INKMARK_TITLE));
            dialog.m_ofn.lpstrTitle = title;
            if (dialog.DoModal() != IDOK) {
                m_loaded = FALSE;
                return FALSE;
            }
            chosen = CString(std::string_view(dialog.GetPathName()));
            InkmarkLastPath(&chosen, TRUE);
        }
    }
    m_loaded = m_inkmark.Open(chosen, TRUE, nullptr) ? TRUE : FALSE;
    if (!m_loaded)
        ShowInkmarkFailure(m_inkmark, nullptr);
    return m_loaded;
}

void CSignature::Serialize(CArchive& ar) {
    if (ar.IsStoring()) {
        ar << DWORD(m_loaded) << DWORD(m_pendingSign) << m_state << DWORD(m_rangeMode) << m_firstRow
           << m_firstColumn << m_lastRow << m_lastColumn << m_signOption << DWORD(m_firstSigning);
        return;
    }
    m_firstSigning = FALSE;
    auto readWord = [&ar](auto& value) {
        DWORD word = 0;
        ar >> word;
        value = static_cast<std::remove_reference_t<decltype(value)>>(word);
    };
    try {
        readWord(m_loaded);
        readWord(m_pendingSign);
        DWORD state = 0;
        ar >> state;
        // Verified is a fact of the process that verified: a stored word cannot make the inkmark valid
        // for the next one to trust without verifying it.
        if (state == kStateVerified || state == kStateVerifiedInItself)
            state = kStateNothingKnown;
        SetState(state, FALSE);
    } catch (const CArchiveException&) {
        m_signOption = kSignCellValue;
        m_rangeMode = FALSE;
        m_firstRow = m_firstColumn = m_lastRow = m_lastColumn = 0;
        return;
    }
    try {
        readWord(m_rangeMode);
        readWord(m_firstRow);
        readWord(m_firstColumn);
        readWord(m_lastRow);
        readWord(m_lastColumn);
    } catch (const CArchiveException&) {
        m_rangeMode = FALSE;
        m_firstRow = m_firstColumn = m_lastRow = m_lastColumn = 0;
    }
    try {
        ar >> m_signOption;
        m_signOption = SignOptionOrDefault(m_signOption);
    } catch (const CArchiveException&) {
        m_signOption = kSignCellValue;
    }
    try {
        readWord(m_firstSigning);
    } catch (const CArchiveException&) {
        m_firstSigning = FALSE;
    }
}

int CSignature::ReadSelectionSetting() {
    int complete = 0;
    consumeMacroSetting("AmbrSelection", "Range", [&](HKEY range) {
        const auto firstRow = readMacroNumber(range, "FirstRow");
        const auto firstColumn = readMacroNumber(range, "FirstColumn");
        const auto lastRow = readMacroNumber(range, "LastRow");
        const auto lastColumn = readMacroNumber(range, "LastColumn");
        // A range with a bound below 1 names no cells; keeping it would lose the range stored before, which
        // "Sign Selected" falls back to.
        if (!firstRow || !firstColumn || !lastRow || !lastColumn || *firstRow < 1 || *firstColumn < 1 ||
            *lastRow < 1 || *lastColumn < 1)
            return;
        m_firstRow = *firstRow;
        m_firstColumn = *firstColumn;
        m_lastRow = *lastRow;
        m_lastColumn = *lastColumn;
        complete = 1;
    });
    return complete;
}

int CSignature::ReadSigningSetting(BOOL& lastFile, short& option) {
    return consumeMacroSetting("SigningSetting", "Setting", [&](HKEY setting) {
        if (const auto last = readMacroNumber(setting, "LastFile"))
            lastFile = *last != 0;
        if (const auto read = readMacroNumber(setting, "SignOption"))
            option = short(SignOptionOrDefault(*read));
    });
}

void CSignature::RefreshSignOption() {
    BOOL lastFile = FALSE;
    short option = short(m_signOption);
    if (!ReadSigningSetting(lastFile, option))
        return;
    m_signOption = WORD(option);
    SetExcelSignOption(option);
}

BOOL CSignature::CheckStoredRange(HWND window) {
    if (m_firstRow >= 1 && m_firstColumn >= 1 && m_lastRow >= 1 && m_lastColumn >= 1)
        return TRUE;
    ShowMessageBox(IDP_NO_SELECTED_AREA, window, MB_ICONHAND);
    SetState(kStateUnsigned, FALSE);
    return FALSE;
}

HRESULT SaveHolderState(CSignature& holder, RAW_SIGNDATA* records, DWORD* index, DWORD capacity,
                        BOOL loading) {
    if (!records || !index)
        return E_INVALIDARG;
    // The holder's record keeps no error of its own: a failure to write or read it is the call's.
    CSecurityContext context;
    if (HRESULT hr = corvane::engine::SerializePartToBlob(holder, context, records, index, capacity, loading);
        FAILED(hr))
        return hr;
    // A holder without an inkmark is stored as its own record alone.
    if (!holder.m_loaded && *index == capacity)
        return S_OK;
    return holder.m_inkmark.SerializeToBlobs(records, index, capacity, loading);
}
