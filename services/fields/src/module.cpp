// AmbrFields: the in-process server of the Fields class.
#include "corvane/com/server.h"
#include "fields_object.h"

using namespace corvane;

namespace {

HRESULT createFields(IUnknown* outer, REFIID riid, void** object);

const ServerTypeLibrary kTypeLibrary{LIBID_AMBRFIELDSLib, 1, 0, "AmbrFields 1.0 Type Library"};

InprocServer
    server({{CLSID_Fields, "Fields.Fields.1", "Fields.Fields", "Fields Class", "Both", createFields}},
           &kTypeLibrary);

HRESULT createFields(IUnknown* outer, REFIID riid, void** object) {
    return createObject<services::CFields>(outer, riid, object, &server.lock());
}

} // namespace

CORVANE_INPROC_SERVER_EXPORTS(server)
