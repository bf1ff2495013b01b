// Test support: stand-ins for the engine's certificate dialogs, built with the template ids, captions,
// control ids and answers of the real ones, so that scripts of the modal runner read as a user's run:
//   certificate state (13700): 10038 "To trust always" -> 1, 10039 "To trust only this time" -> 2,
//       2 "No trust" (or "Cancel" in states 0-2) -> 0; 1040 the state message, 10910 the display name;
//   "Cannot save Inkmark": 10148 Create, 10152 Private Key, 1 Continue, 3 Import certificate, 2 Exit;
//   the certificate sheet (caption 61554): the page's edits 10030 display name, 10036 owner name, 10034
//       e-mail, 10035 organization, 10012 title; IDOK "Save", IDCANCEL, 10511 "Send by E-Mail";
//   the definitions sheet (caption 61522): a DefinitionsStandIn that the script fills and ends.
#pragma once

#include "corvane/engine/engine_dialogs.h"

#include <optional>
#include <vector>

namespace corvane::engine::testing {

class StandInDialogs : public CEngineDialogs {
public:
    StandInDialogs();
    ~StandInDialogs() override;

    int RunCertificateState(CWnd* parent, int state, ICertificate* certificate) override;
    INT_PTR RunCannotSave(CWnd* parent, CSecurityContext* context) override;
    CertSheetResult RunCertSheet(const CertSheetSetup& setup) override;
    // The definitions sheet holding values only (corvane/testing/definitions_stand_in.h).
    std::unique_ptr<IDefinitions> NewDefinitions(UINT captionId, CWnd* parent, UINT firstPage) override;

    // What the engine asked for.
    std::vector<int> certificateStates;
    std::vector<bool> cannotSaveWithContext;
    std::vector<CertSheetSetup> sheetSetups;
    // The certificate id the sheet hands back in place of the one it makes.
    std::optional<CString> certificateId;

private:
    CEngineDialogs* previous_;
};

} // namespace corvane::engine::testing
