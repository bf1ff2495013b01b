// AmbrCertificates: the in-process server of Certificate and EnumCertificate. Both classes are registered
// here; the objects themselves come with the certificate parts of the server.
#include "corvane/com/server.h"
#include "corvane/services/common/not_yet_built.h"
#include "corvane/services/identifiers.h"

using namespace corvane;
using corvane::services::classNotYetBuilt;

namespace {

const ServerTypeLibrary kTypeLibrary{LIBID_AMBRCERTIFICATESLib, 1, 0, "AmbrCertificates 1.0 Type Library"};

InprocServer server({{CLSID_Certificate, "Certificate.Certificate.1", "Certificate.Certificate",
                      "Certificate Class", "Both", classNotYetBuilt},
                     {CLSID_EnumCertificate, "EnumCertificate.EnumCertificate.1",
                      "EnumCertificate.EnumCertificate", "EnumCertificate Class", "Both", classNotYetBuilt}},
                    &kTypeLibrary);

} // namespace

CORVANE_INPROC_SERVER_EXPORTS(server)
