// AmbrCertificates: the in-process server of Certificate and EnumCertificate.
#include "certificate_object.h"
#include "corvane/services/common/server_module.h"
#include "enum_certificate_object.h"

namespace corvane::services {

// Both statics are built on the first call and shared by later ones. The type library comes first
// and is static as well, since the server is given its address. Each class entry pairs a CLSID
// with its ProgIDs, threading model and creating function.
InprocServer& moduleServer() {
    static const ServerTypeLibrary typeLibrary{LIBID_AMBRCERTIFICATESLib, 1, 0,
                                               "AmbrCertificates 1.0 Type Library"};
    static InprocServer server(
        {{CLSID_Certificate, "Certificate.Certificate.1", "Certificate.Certificate", "Certificate Class",
          "Both", createInModule<CCertificate>},
         {CLSID_EnumCertificate, "EnumCertificate.EnumCertificate.1", "EnumCertificate.EnumCertificate",
          "EnumCertificate Class", "Both", createInModule<CEnumCertificate>}},
        &typeLibrary);
    return server;
}

} // namespace corvane::services

CORVANE_INPROC_SERVER_EXPORTS(corvane::services::moduleServer())
