// AmbrIS: the in-process server of AppHosting, SignatureData, Security, SignatureDraw and SignatureStorage.
#include "corvane/com/server.h"
#include "marker_objects.h"
#include "security_object.h"
#include "signature_data_object.h"
#include "storage_object.h"

using namespace corvane;
using namespace corvane::services;

namespace {

InprocServer& server();

template <class T> HRESULT create(IUnknown* outer, REFIID riid, void** object) {
    return createObject<T>(outer, riid, object, &server().lock());
}

const ServerTypeLibrary kTypeLibrary{LIBID_AMBRISLib, 1, 0, "AmbrIS 1.0 Type Library"};

InprocServer& server() {
    static InprocServer instance(
        {
            {CLSID_AppHosting, "AppHosting.AppHosting.1", "AppHosting.AppHosting", "AppHosting Class", "Both",
             create<CAppHosting>},
            {CLSID_SignatureData, "SignatureData.SignatureData.1", "SignatureData.SignatureData",
             "SignatureData Class", "Both", create<CSignatureData>},
            {CLSID_Security, "Security.Security.1", "Security.Security", "Security Class", "Both",
             create<CSecurity>},
            {CLSID_SignatureDraw, "SignatureDraw.SignatureDraw.1", "SignatureDraw.SignatureDraw",
             "SignatureDraw Class", "Both", create<CSignatureDraw>},
            {CLSID_SignatureStorage, "SignatureStorage.SignatureStorage.1",
             "SignatureStorage.SignatureStorage", "SignatureStorage Class", "Both",
             create<CSignatureStorage>},
        },
        &kTypeLibrary);
    return instance;
}

} // namespace

CORVANE_INPROC_SERVER_EXPORTS(server())
