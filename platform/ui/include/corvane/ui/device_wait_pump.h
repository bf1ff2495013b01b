// A program with windows calls InstallDeviceWaitPump once at start-up: from then on, code that waits on a
// device (a card reader's command may take 30 s), or on another process's object whose member may show a
// dialog there (up to two minutes), runs the calling thread's pending UI events while it waits, so windows
// repaint and timers fire. User input (keys, mouse) waits until the call ends: no handler can start a
// second call on the busy device, or close the window that waits.
#pragma once

void InstallDeviceWaitPump();
