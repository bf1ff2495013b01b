// The script of this fake driver library and the export through which a test reaches it.
#include "fake_driver.h"

namespace corvane::vcard {

DriverScript& Script() {
    static DriverScript script;
    return script;
}

} // namespace corvane::vcard

FAKE_DRIVER_EXPORT corvane::vcard::DriverScript* FakeDriverScript() {
    return &corvane::vcard::Script();
}
