// A scanner library that takes its time to find no scanner, as SANE does on a machine without one while its
// network backends wait out their timeouts: the search for devices lasts kSearchMilliseconds and lists
// none. slow_sane_searches() tells how many searches were made.
#include <atomic>
#include <chrono>
#include <sane/sane.h>
#include <thread>

namespace {

constexpr int kSearchMilliseconds = 700;
std::atomic<int> g_searches{0};

} // namespace

extern "C" {

__attribute__((visibility("default"))) int slow_sane_searches() {
    return g_searches;
}

SANE_Status sane_init(SANE_Int* version, SANE_Auth_Callback) {
    if (version)
        *version = SANE_VERSION_CODE(1, 0, 0);
    return SANE_STATUS_GOOD;
}

void sane_exit() {}

SANE_Status sane_get_devices(const SANE_Device*** list, SANE_Bool) {
    ++g_searches;
    std::this_thread::sleep_for(std::chrono::milliseconds(kSearchMilliseconds));
    static const SANE_Device* none[] = {nullptr};
    *list = none;
    return SANE_STATUS_GOOD;
}

SANE_Status sane_open(SANE_String_Const, SANE_Handle*) {
    return SANE_STATUS_INVAL;
}

void sane_close(SANE_Handle) {}

const SANE_Option_Descriptor* sane_get_option_descriptor(SANE_Handle, SANE_Int) {
    return nullptr;
}

SANE_Status sane_control_option(SANE_Handle, SANE_Int, SANE_Action, void*, SANE_Int*) {
    return SANE_STATUS_INVAL;
}

SANE_Status sane_get_parameters(SANE_Handle, SANE_Parameters*) {
    return SANE_STATUS_INVAL;
}

SANE_Status sane_start(SANE_Handle) {
    return SANE_STATUS_INVAL;
}

SANE_Status sane_read(SANE_Handle, SANE_Byte*, SANE_Int, SANE_Int*) {
    return SANE_STATUS_INVAL;
}

void sane_cancel(SANE_Handle) {}
}
