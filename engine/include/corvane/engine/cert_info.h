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
