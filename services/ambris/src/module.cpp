// AmbrIS: the in-process server of AppHosting, SignatureData, Security, SignatureDraw and SignatureStorage.
#include "corvane/services/common/server_module.h"
#include "marker_objects.h"
#include "security_object.h"
#include "signature_data_object.h"
#include "storage_object.h"

namespace corvane::services {

// The server is built on the first call, and later calls get the same one. The type library is
// static as well because the server is given its address.
InprocServer& moduleServer() {
    static const ServerTypeLibrary typeLibrary{LIBID_AMBRISLib, 1, 0, "AmbrIS 1.0 Type Library"};
    // Each row gives the class id, the versioned and the version-independent program id, a title,
    // the threading model and the function that makes the object; "Both" lets a class be created
    // in either kind of COM apartment.
    static InprocServer server(
        {
            {CLSID_AppHosting, "AppHosting.AppHosting.1", "AppHosting.AppHosting", "AppHosting Class", "Both",
             createInModule<CAppHosting>},
            {CLSID_SignatureData, "SignatureData.SignatureData.1", "SignatureData.SignatureData",
             "SignatureData Class", "Both", createInModule<CSignatureData>},
            {CLSID_Security, "Security.Security.1", "Security.Security", "Security Class", "Both",
             createInModule<CSecurity>},
            {CLSID_SignatureDraw, "SignatureDraw.SignatureDraw.1", "SignatureDraw.SignatureDraw",
             "SignatureDraw Class", "Both", createInModule<CSignatureDraw>},
            {CLSID_SignatureStorage, "SignatureStorage.SignatureStorage.1",
             "SignatureStorage.SignatureStorage", "SignatureStorage Class", "Both",
             createInModule<CSignatureStorage>},
        },
        &typeLibrary);
    return server;
}

} // namespace corvane::services

CORVANE_INPROC_SERVER_EXPORTS(corvane::services::moduleServer())
