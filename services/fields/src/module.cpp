// AmbrFields: the in-process server of the Fields class.
#include "corvane/services/common/server_module.h"
#include "fields_object.h"

namespace corvane::services {

// Both objects are built on the first call and then kept. The server is given the type library's
// address, so that one is static too and is declared first.
InprocServer& moduleServer() {
    static const ServerTypeLibrary typeLibrary{LIBID_AMBRFIELDSLib, 1, 0, "AmbrFields 1.0 Type Library"};
    static InprocServer server(
        {{CLSID_Fields, "Fields.Fields.1", "Fields.Fields", "Fields Class", "Both", createInModule<CFields>}},
        &typeLibrary);
    return server;
}

} // namespace corvane::services

CORVANE_INPROC_SERVER_EXPORTS(corvane::services::moduleServer())
