// Test support for making inkmarks as the editor does: a registered issuer whose certificate the test's
// administration signed, a small TrueType font on disk, a drawing, and the definitions sheet filled by a
// script in the user's place.
#pragma once

#include "corvane/engine/crypt_data.h"
#include "corvane/testing/definitions_stand_in.h"
#include "corvane/testing/scripted_runner.h"
#include "issuer_fixture.h"

#include <functional>
#include <string>

namespace corvane::engine::testing {

inline constexpr const char* kPassword = "Secret 1";
inline constexpr const char* kFaceName = "Inkmark Dana";
inline constexpr const char* kCreated = "Inkmark has been created successfully.";

using SheetScript = std::function<void(corvane::testing::DefinitionsStandIn&)>;

class CreateTest : public IssuerTest {
protected:
    void SetUp() override;

    // A new issuer "name": key file and request, signed by the administration and taken into use, so that
    // its key file is the one the settings name. Returns the key file's path.
    std::string MakeIssuer(const std::string& name);
    static CSigShow Drawing();
    // The sheet as a new inkmark's user fills it: Dana's name, e-mail and password; `adjust` then changes
    // what it wants before Save.
    static void FillNewSheet(corvane::testing::DefinitionsStandIn& sheet, const SheetScript& adjust = {});
    // Create on `ink` with the sheet saved to `dmk` and the success message expected.
    BOOL CreateInkmark(CCryptData& ink, const std::string& dmk, const SheetScript& adjust = {});
    // The inkmark's chain verified with the time check.
    static HRESULT ChainResult(CCryptData& ink);
    static ISecurity* InkSecurity(CCryptData& ink);
    // A fresh object holding the file.
    static void OpenFile(CCryptData& ink, const std::string& dmk);

    std::string fontPath;
};

// The sheet the runner shows, as the stand-in it is.
corvane::testing::DefinitionsStandIn& SheetOf(corvane::testing::ScriptedDialog& dialog);

} // namespace corvane::engine::testing
