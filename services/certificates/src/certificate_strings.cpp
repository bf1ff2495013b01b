#include "certificate_strings.h"

#include "corvane/base/strings.h"

namespace corvane::services {

namespace {

constexpr StringResource kStrings[] = {
    {IDS_SOFTWARE, "Software"},         {IDS_COMPANY, "Ostrel"},
    {IDS_CERTIFICATES, "Certificates"}, {IDS_EDITOR_ROLE, "Ambrel editor certificate"},
    {IDS_PRODUCT, "Corvane"},
};
const StringTable strings(kStrings);

} // namespace

std::string certificateString(UINT id) {
    return loadString(id);
}

} // namespace corvane::services
