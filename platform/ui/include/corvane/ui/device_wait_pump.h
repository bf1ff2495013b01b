// A program with windows calls InstallDeviceWaitPump once at start-up: from then on, code that waits on a
// device (a card reader's command may take 30 s) runs the calling thread's pending UI events while it
// waits, so windows repaint and timers fire. User input (keys, mouse) waits until the device call ends: no
// handler can start a second call on the busy device, or close the window that waits.
#pragma once

void InstallDeviceWaitPump();
