// The controls of the shell's inkmark preview page, as a host or a test reaches them. The page's class is
// CLSID_InkmarkPreviewPage, which the control's registration names.
#pragma once

#include "corvane/base/types.h"

namespace vexel::preview {

inline constexpr UINT kPageTemplate = 131;
inline constexpr int kPreview = 10012;
inline constexpr int kSizeSlider = 10059;
inline constexpr int kSizeLabel = 10064;
inline constexpr int kMore = 1000;

} // namespace vexel::preview
