/*
 * Renders a public key for reading: SetKey takes the bytes and builds the title, and OnInitDialog
 * turns both into window text. It has to be called before the dialog runs, because the key is
 * formatted once, while the window is being set up. HexDump and AsCharacters are pure functions of
 * their arguments, so they can be used without a window.
 */
#include "public_key_info_dlg.h"

#include "corvane/engine/messages.h"
#include "engine_icons.h"

#include <cstdio>

namespace {

constexpr UINT kTemplateId = 14200;
constexpr UINT kIconId = 16200;
constexpr int kDump = 10163;
constexpr int kCharacters = 10870;
constexpr int kSizeLine = 10880;

DialogTemplate publicKeyTemplate() {
    return DialogTemplate{kTemplateId,
                          "Public key",
                          260,
                          170,
                          {
                              {kDump, ControlKind::Edit, "", 7, 7, 246, 110,
                               ES_MULTILINE | ES_READONLY | WS_VSCROLL | WS_TABSTOP},
                              {kCharacters, ControlKind::Edit, "", 7, 122, 246, 14, ES_READONLY | WS_TABSTOP},
                              {kSizeLine, ControlKind::Static, "", 7, 142, 140, 10},
                              {IDOK, ControlKind::DefPushButton, "OK", 149, 150, 50, 14, WS_TABSTOP},
                              {IDHELP, ControlKind::PushButton, "&Help", 203, 150, 50, 14, WS_TABSTOP},
                          }};
}

} // namespace

using corvane::engine_ui::CEngineDialog;

CPublicKeyInfoDlg::CPublicKeyInfoDlg(CWnd* parent) : CEngineDialog(publicKeyTemplate(), parent) {
    m_help = {kTemplateId, {IDOK, IDCANCEL, IDHELP, kSizeLine}, {IDOK}};
    MapControl(IDHELP, BN_CLICKED, &CPublicKeyInfoDlg::OnHelpButton);
}

// A null roleText counts as empty, which leaves the title " public key" with its leading blank.
void CPublicKeyInfoDlg::SetKey(const BYTE* bytes, DWORD length, const char* roleText) {
    m_keyBytes = bytes;
    m_keyLength = length;
    m_title = std::string(roleText ? roleText : "") + " public key";
}

// Ten bytes give two lines: "0000" with eight values, then "0008" with two. A zero length gives an
// empty string and never reads the pointer, so null is fine there.
std::string CPublicKeyInfoDlg::HexDump(const BYTE* bytes, DWORD length) {
    std::string dump;
    char text[16];
    for (DWORD at = 0; at < length; ++at) {
        if (at % 8 == 0) {
            // The break goes in front of each line except the first, so the dump doesn't end in an
            // empty line.
            if (at)
                dump += "\r\n";
            // Four digits are a minimum: from offset 10000 hex on, the number takes five and the
            // columns shift right.
            std::snprintf(text, sizeof text, "%04X", unsigned(at));
            dump += text;
        }
        std::snprintf(text, sizeof text, " %02X", unsigned(bytes[at]));
        dump += text;
    }
    return dump;
}

std::string CPublicKeyInfoDlg::AsCharacters(const BYTE* bytes, DWORD length) {
    std::string characters;
    characters.reserve(length);
    // The result later passes through c_str(), where a zero byte would cut the text short; hence
    // the blank.
    for (DWORD at = 0; at < length; ++at)
        characters += bytes[at] ? char(bytes[at]) : ' ';
    return characters;
}

BOOL CPublicKeyInfoDlg::OnInitDialog() {
    CEngineDialog::OnInitDialog();
    corvane::engine_ui::ShowEngineIcon(this, kIconId);
    m_font.CreateFont(-13, 0, 0, 0, FW_NORMAL, 0, 0, 0, DEFAULT_CHARSET, 0, 0, 0, FIXED_PITCH | FF_MODERN,
                      "");
    SetFont(&m_font);
    EnableToolTips(TRUE);
    SetWindowText(m_title.c_str());
    // A null pointer or a zero length brings both down to null and 0, so the dump, the characters
    // and the size line agree on an empty key.
    const BYTE* bytes = m_keyLength ? m_keyBytes : nullptr;
    const DWORD length = bytes ? m_keyLength : 0;
    SetDlgItemText(kDump, HexDump(bytes, length).c_str());
    SetDlgItemText(kCharacters, AsCharacters(bytes, length).c_str());
    SetDlgItemText(kSizeLine, ("Public key size is " + std::to_string(length) + " bytes").c_str());
    return TRUE;
}

void CPublicKeyInfoDlg::OnHelpButton() {
    EngineWinHelp(this, HELP_CONTEXT, kTemplateId);
}
