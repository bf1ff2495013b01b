// The public-key view: dump, characters, size line, title, icon, help and tooltips.
#include "corvane/testing/scripted_runner.h"
#include "corvane/ui/help.h"
#include "corvane/ui/stock_icons.h"
#include "public_key_info_dlg.h"

#include <QFontInfo>
#include <QWidget>
#include <gtest/gtest.h>
#include <numeric>
#include <sstream>
#include <vector>

using corvane::testing::ScriptedDialog;
using corvane::testing::ScriptedRunner;

namespace {

// Splits at CR LF. Empty lines in the middle are kept, but a break at the very end adds no empty
// last line: "a\r\nb\r\n" gives two lines, and an empty text gives none.
std::vector<std::string> lines(const std::string& text) {
    std::vector<std::string> result;
    size_t start = 0;
    for (size_t at; (at = text.find("\r\n", start)) != std::string::npos; start = at + 2)
        result.push_back(text.substr(start, at - start));
    if (start < text.size())
        result.push_back(text.substr(start));
    return result;
}

// The dump has eight bytes to a line, so 84 bytes make ten full lines and one of four.
TEST(PublicKeyInfo, AnEightyFourByteKeyFillsElevenLines) {
    std::vector<BYTE> key(84);
    // Here a byte's value is its offset, so the expected text of a dump line can be worked out
    // from its address.
    std::iota(key.begin(), key.end(), BYTE(0));
    key[65] = 'A';
    CPublicKeyInfoDlg dialog;
    dialog.SetKey(key.data(), DWORD(key.size()), "Signer's Corvane certificate");
    ScriptedRunner runner;
    runner.ExpectDialog(14200, [&](ScriptedDialog& d) {
        EXPECT_EQ(d.Caption(), "Signer's Corvane certificate public key");
        EXPECT_EQ(GetIconId(&d.Dialog()), 16200u);
        const auto dump = lines(d.Text(10163));
        // The lines are indexed up to 10 below, so a wrong count must end the script here.
        ASSERT_EQ(dump.size(), 11u);
        EXPECT_EQ(dump[0], "0000 00 01 02 03 04 05 06 07");
        EXPECT_EQ(dump[1], "0008 08 09 0A 0B 0C 0D 0E 0F");
        EXPECT_EQ(dump[8], "0040 40 41 42 43 44 45 46 47");
        EXPECT_EQ(dump[10], "0050 50 51 52 53");
        const std::string characters = d.Text(10870);
        // Byte 64 is found at character 64, so the character view has one character for a byte and
        // no line breaks up to there. Control bytes take a place too, which keeps the offsets
        // equal.
        EXPECT_EQ(characters.substr(64, 3), "@AB");
        EXPECT_EQ(characters[0], ' ') << "a zero byte shows as a blank";
        EXPECT_EQ(d.Text(10880), "Public key size is 84 bytes");
        EXPECT_TRUE(d.IsReadOnly(10163));
        EXPECT_TRUE(d.IsReadOnly(10870));
        const QFontInfo font(d.Dialog().GetDlgItem(10163)->GetSafeWidget()->font());
        EXPECT_TRUE(font.fixedPitch()) << font.family().toStdString();
        d.Click(IDOK);
    });
    EXPECT_EQ(dialog.DoModal(), IDOK);
}

TEST(PublicKeyInfo, AnEmptyKeyShowsNothingButItsSize) {
    CPublicKeyInfoDlg dialog;
    // A null pointer goes with a length of zero: both views stay empty and the size line still
    // appears.
    dialog.SetKey(nullptr, 0, "Issuer's Corvane certificate");
    ScriptedRunner runner;
    runner.ExpectDialog(14200, [&](ScriptedDialog& d) {
        EXPECT_EQ(d.Text(10163), "");
        EXPECT_EQ(d.Text(10870), "");
        EXPECT_EQ(d.Text(10880), "Public key size is 0 bytes");
        // 0x1B is the Escape key, which ends the dialog as Cancel does.
        d.Key(0x1B);
    });
    EXPECT_EQ(dialog.DoModal(), IDCANCEL);
}

TEST(PublicKeyInfo, HelpTopicPopupsAndTips) {
    using corvane::ui::HelpRequests;
    CPublicKeyInfoDlg dialog;
    const BYTE key[] = {1, 2};
    dialog.SetKey(key, 2, "Role");
    ScriptedRunner runner;
    runner.ExpectDialog(14200, [&](ScriptedDialog& d) {
        corvane::ui::ClearHelpRequests();
        d.Click(IDHELP);
        d.Help(10880);
        d.Help(IDOK);
        d.Help(10163);
        // 0x70 is F1. Pressed in the character view it asks for the dialog's topic, as the Help
        // button does, and not for a popup of that edit.
        d.Focus(10870);
        d.Key(0x70);
        // Five actions give four requests: one of the two between the Help button and the dump
        // edit has no help of its own. The count is asserted first because the requests are read
        // by index.
        ASSERT_EQ(HelpRequests().size(), 4u);
        EXPECT_EQ(HelpRequests()[0].command, HELP_CONTEXT);
        EXPECT_EQ(HelpRequests()[0].data, 14200u);
        EXPECT_EQ(HelpRequests()[2].command, HELP_CONTEXTPOPUP);
        EXPECT_EQ(HelpRequests()[2].data, 10163u);
        EXPECT_EQ(HelpRequests()[3].command, HELP_CONTEXT);
        EXPECT_EQ(HelpRequests()[3].data, 14200u);
        EXPECT_EQ(d.ToolTip(IDOK), "");
        d.Click(IDOK);
    });
    dialog.DoModal();
}

} // namespace
