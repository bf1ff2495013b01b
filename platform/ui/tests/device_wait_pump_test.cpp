// The pump programs install at start-up: a wait on a device runs the UI's pending events through it.
#include "corvane/devices/event_pump.h"
#include "corvane/ui/device_wait_pump.h"
#include "qt_bridge.h"

#include <QCoreApplication>
#include <gtest/gtest.h>

TEST(DeviceWaitPump, AWaitOnADeviceRunsPendingUiEvents) {
    corvane::ui::EnsureApplication();
    int ran = 0;
    QMetaObject::invokeMethod(
        QCoreApplication::instance(), [&ran] { ++ran; }, Qt::QueuedConnection);
    corvane::devices::setEventPump(nullptr);
    corvane::devices::pumpEvents();
    EXPECT_EQ(ran, 0) << "without the pump a wait runs nothing";
    InstallDeviceWaitPump();
    corvane::devices::pumpEvents();
    EXPECT_EQ(ran, 1);
    corvane::devices::setEventPump(nullptr);
}
