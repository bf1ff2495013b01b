// Makes the user's first preloaded keyboard layout active while a password dialog lives, and puts the
// layout that was active back when it goes.
#pragma once

#include "corvane/ui/keyboard_layout.h"

class CKeyboardLayoutGuard {
public:
    CKeyboardLayoutGuard();
    virtual ~CKeyboardLayoutGuard();
    CKeyboardLayoutGuard(const CKeyboardLayoutGuard&) = delete;
    CKeyboardLayoutGuard& operator=(const CKeyboardLayoutGuard&) = delete;

    // Activates the remembered layout again when another one became active.
    void Restore();

private:
    HKL loaded_ = nullptr;
    HKL previous_ = nullptr;
};
