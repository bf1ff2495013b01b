/*
 * Gives device and remote waits one shared pump, which runs pending Qt events but leaves user
 * input for later.
 */
#include "corvane/ui/device_wait_pump.h"

#include "corvane/com/remote.h"
#include "corvane/devices/event_pump.h"

#include <QCoreApplication>
#include <QEventLoop>

namespace {

void PumpUiEvents() {
    if (QCoreApplication::instance())
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

} // namespace

void InstallDeviceWaitPump() {
    corvane::devices::setEventPump(PumpUiEvents);
    corvane::setRemoteWaitPump(PumpUiEvents);
}
