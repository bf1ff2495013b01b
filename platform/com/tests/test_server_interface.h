// The interfaces and class of the in-process server that the tests build, register and create.
#pragma once

#include "corvane/com/unknown.h"

inline constexpr CLSID CLSID_TestCounter{
    0x5E1A0C01, 0x7B2D, 0x4C3E, {0x9F, 0x40, 0x51, 0x62, 0x73, 0x84, 0x95, 0xA6}};
inline constexpr IID IID_ICounter{
    0x5E1A0C02, 0x7B2D, 0x4C3E, {0x9F, 0x40, 0x51, 0x62, 0x73, 0x84, 0x95, 0xA6}};
inline constexpr IID IID_INamed{0x5E1A0C03, 0x7B2D, 0x4C3E, {0x9F, 0x40, 0x51, 0x62, 0x73, 0x84, 0x95, 0xA6}};

struct ICounter : IUnknown {
    virtual HRESULT Increment(LONG* value) = 0;
};
CORVANE_INTERFACE(ICounter, IUnknown, IID_ICounter)

// Derives from ICounter, so an object answering it also answers ICounter.
struct INamed : ICounter {
    virtual HRESULT Name(const char** name) = 0;
};
CORVANE_INTERFACE(INamed, ICounter, IID_INamed)
