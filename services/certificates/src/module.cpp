// AmbrCertificates: the in-process server of Certificate and EnumCertificate.
#include "certificate_object.h"
#include "corvane/com/server.h"
#include "enum_certificate_object.h"

using namespace corvane;
using namespace corvane::services;

namespace {

InprocServer& server();

template <class T> HRESULT create(IUnknown* outer, REFIID riid, void** object) {
    return createObject<T>(outer, riid, object, &server().lock());
}

const ServerTypeLibrary kTypeLibrary{LIBID_AMBRCERTIFICATESLib, 1, 0, "AmbrCertificates 1.0 Type Library"};

InprocServer& server() {
    static InprocServer instance(
        {{CLSID_Certificate, "Certificate.Certificate.1", "Certificate.Certificate", "Certificate Class",
          "Both", create<CCertificate>},
         {CLSID_EnumCertificate, "EnumCertificate.EnumCertificate.1", "EnumCertificate.EnumCertificate",
          "EnumCertificate Class", "Both", create<CEnumCertificate>}},
        &kTypeLibrary);
    return instance;
}

} // namespace

CORVANE_INPROC_SERVER_EXPORTS(server())
