// The data of a new certificate as the certificate sheet hands it to the engine.
#pragma once

#include "corvane/mfc/cstring.h"
#include "corvane/mfc/ctime.h"

struct CCertInfo {
    CString ownerName;
    CString organization;
    CString eMail;
    CString phone;
    CString wwwHomePage;
    CString fax;
    CString displayName;
    CTime validFrom; // seconds since 1970
    CTime validTo;
    CString x500;
    CString address;
    CString title;
    CString certificateRole;
};

// The ten texts of a certificate by field name, in the order they are written; "Certificate role" follows.
struct CertInfoText {
    const char* field;
    CString CCertInfo::*member;
};
inline constexpr CertInfoText kCertInfoTexts[] = {
    {"Display name", &CCertInfo::displayName},
    {"E-Mail", &CCertInfo::eMail},
    {"Fax", &CCertInfo::fax},
    {"Organization", &CCertInfo::organization},
    {"Owner name", &CCertInfo::ownerName},
    {"Title", &CCertInfo::title},
    {"Address", &CCertInfo::address},
    {"Phone", &CCertInfo::phone},
    {"WWW home page", &CCertInfo::wwwHomePage},
    {"X500", &CCertInfo::x500},
};
