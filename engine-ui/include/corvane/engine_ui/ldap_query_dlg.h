// "LDAP Query" (dialog 10291): asks a directory server for the certificate of the user with an e-mail
// address, and puts a new certificate list holding it into the caller's slot. A certificate is taken only
// when one of its e-mail addresses is the one asked for; its chain is checked on import.
#pragma once

#include "corvane/engine_ui/engine_dialog.h"
#include "corvane/services/certificates.h"

#include <string>
#include <vector>

class CLDAPLibrary;

class CLDAPQueryDlg : public corvane::engine_ui::CEngineDialog {
public:
    explicit CLDAPQueryDlg(CWnd* parent = nullptr);
    // Ignored when null; without a slot no query can be made.
    void SetSignerSlot(IEnumCertificate** slot) { m_signerSlot = slot; }

    BOOL OnInitDialog() override;
    // Query.
    void OnOK() override;

    // The server shown first while the registry holds no list.
    static constexpr const char* kInitialServer = "ldap.example.org";

private:
    void UpdateQueryButton();
    void OnServerChosen();
    void OnDelete();
    void OnHelpButton();
    void SetProgress(int position);
    // The directory's answer: the certificate's bytes, or the id of the message that tells why not.
    UINT Fetch(CLDAPLibrary& library, const std::string& server, const std::string& eMail,
               std::vector<BYTE>* certificate);
    // Puts a list with the certificate into the slot; the id of the message that tells how it went.
    UINT TakeCertificate(const std::vector<BYTE>& certificate, const std::string& eMail);
    std::vector<std::string> Servers();

    IEnumCertificate** m_signerSlot = nullptr;
};
