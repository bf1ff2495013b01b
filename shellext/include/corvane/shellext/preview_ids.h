// The shell's inkmark preview page: its class and the page's controls, as a host or a test reaches them.
#pragma once

#include "corvane/base/guid.h"

// {E6C791C1-E1A0-11D0-A2B3-00A024CEEBC2}
inline constexpr CLSID CLSID_InkmarkPreviewSheet = {
    0xE6C791C1, 0xE1A0, 0x11D0, {0xA2, 0xB3, 0x00, 0xA0, 0x24, 0xCE, 0xEB, 0xC2}};

namespace vexel::preview {

inline constexpr UINT kPageTemplate = 131;
inline constexpr int kPreview = 10012;
inline constexpr int kSizeSlider = 10059;
inline constexpr int kSizeLabel = 10064;
inline constexpr int kMore = 1000;

} // namespace vexel::preview
