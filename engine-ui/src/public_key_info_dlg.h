// "Public key" view (dialog 14200): the public key of the certificate chosen on the certificate page, as a
// hex dump with offsets, as raw characters and with its size. It only displays.
#pragma once

#include "corvane/engine_ui/engine_dialog.h"
#include "corvane/ui/gdi.h"

#include <string>

class CPublicKeyInfoDlg : public corvane::engine_ui::CEngineDialog {
public:
    explicit CPublicKeyInfoDlg(CWnd* parent = nullptr);
    // The bytes stay the caller's and must outlive the dialog's run; the title is the role text followed
    // by " public key".
    void SetKey(const BYTE* bytes, DWORD length, const char* roleText);

    BOOL OnInitDialog() override;

    // The dump: eight bytes a line, each line starting with its offset as four hex digits.
    static std::string HexDump(const BYTE* bytes, DWORD length);
    // Each byte as the character of its code; a zero byte becomes a blank.
    static std::string AsCharacters(const BYTE* bytes, DWORD length);

private:
    void OnHelpButton();

    const BYTE* m_keyBytes = nullptr;
    DWORD m_keyLength = 0;
    std::string m_title;
    CFont m_font; // the dialog's fixed-pitch font, so the dump's columns line up
};
