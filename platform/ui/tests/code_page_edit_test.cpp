// An edit limited to the ANSI code page refuses, as typed, what the code page lacks.
#include "corvane/testing/scripted_runner.h"
#include "corvane/ui/controls.h"
#include "corvane/ui/dialog.h"

#include <QLineEdit>
#include <gtest/gtest.h>

namespace {

constexpr int kPassword = 1001;

TEST(CodePageEdit, RefusesWhatTheCodePageLacksAsTyped) {
    corvane::testing::ScriptedRunner runner; // a modeless dialog never asks the runner
    CDialog dialog(DialogTemplate{
        100, "Password", 100, 40, {{kPassword, ControlKind::Edit, "", 5, 5, 90, 12, ES_PASSWORD}}});
    ASSERT_TRUE(dialog.Create());
    auto* edit = static_cast<CEdit*>(dialog.GetDlgItem(kPassword));
    edit->LimitToCodePage();
    auto* line = qobject_cast<QLineEdit*>(edit->GetSafeWidget());
    ASSERT_NE(line, nullptr);
    const struct {
        const char* typed; // UTF-8
        const char* shown;
    } steps[] = {
        {"ab\xC3\xA9", "ab\xC3\xA9"},                    // é is in the code page
        {"\xE2\x82\xAC", "ab\xC3\xA9\xE2\x82\xAC"},      // so is €
        {"\xD0\x96", "ab\xC3\xA9\xE2\x82\xAC"},          // Ж is refused
        {"x\xF0\x9F\x98\x80", "ab\xC3\xA9\xE2\x82\xAC"}, // a paste holding one is refused whole
        {"1", "ab\xC3\xA9\xE2\x82\xAC"
              "1"},
    };
    for (const auto& step : steps) {
        line->insert(QString::fromUtf8(step.typed));
        EXPECT_EQ(line->text().toStdString(), step.shown) << step.typed;
    }
    EXPECT_EQ(edit->GetWindowTextString(), "ab\xE9\x80"
                                           "1");
    dialog.DestroyWindow();
}

} // namespace
