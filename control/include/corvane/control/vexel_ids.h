// What the world knows of the signing control: its classes, interfaces and members, as containers, the
// shell page and the mail extension name them.
#pragma once

#include "corvane/base/guid.h"
#include "corvane/com/automation.h"

inline constexpr GUID LIBID_AMBRELLib{
    0x64FE4F20, 0xA1CD, 0x11D0, {0xA2, 0xB3, 0x00, 0xA0, 0x24, 0xCE, 0xEB, 0xC2}};
inline constexpr IID DIID__DVexel{
    0x64FE4F21, 0xA1CD, 0x11D0, {0xA2, 0xB3, 0x00, 0xA0, 0x24, 0xCE, 0xEB, 0xC2}};
inline constexpr IID DIID__DVexelEvents{
    0x64FE4F22, 0xA1CD, 0x11D0, {0xA2, 0xB3, 0x00, 0xA0, 0x24, 0xCE, 0xEB, 0xC2}};
inline constexpr CLSID CLSID_Vexel{
    0x64FE4F23, 0xA1CD, 0x11D0, {0xA2, 0xB3, 0x00, 0xA0, 0x24, 0xCE, 0xEB, 0xC2}};
inline constexpr CLSID CLSID_VexelPropPage{
    0x64FE4F24, 0xA1CD, 0x11D0, {0xA2, 0xB3, 0x00, 0xA0, 0x24, 0xCE, 0xEB, 0xC2}};
// The shell's inkmark preview page, which the control's registration hangs under its file type.
inline constexpr CLSID CLSID_InkmarkPreviewPage{
    0xE6C791C1, 0xE1A0, 0x11D0, {0xA2, 0xB3, 0x00, 0xA0, 0x24, 0xCE, 0xEB, 0xC2}};
// The Excel 97 worksheet, the one container the control refuses.
inline constexpr CLSID CLSID_Excel97Sheet{
    0x00020820, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};

inline constexpr const char* kVexelProgId = "Ambrel.1";

// Members of _DVexel.
enum VexelDispid : DISPID {
    dispidSigned = 1,
    dispidVerified = 2,
    dispidVersion = 3,
    dispidHTMLLoaded = 4,
    dispidIsValid = 5,
    dispidObjectID = 6,
    dispidAbout = 7,
    dispidSignData = 8,
    dispidVerifyData = 9,
    dispidLoadFromFile = 10,
    dispidShowProperties = 11,
    dispidUpdateItemMoniker = 12,
    dispidIsFullObjects = 13,
    dispidVerifyDoc = 14,
};
