// Ids of the control module's string table.
#pragma once

#include "corvane/base/types.h"

namespace vexel::ids {

// The values must equal the numbers in control_strings.cpp; nothing checks this at compile time.
inline constexpr UINT kTypeName = 1;
inline constexpr UINT kPageTypeName = 2;
inline constexpr UINT kPageCaption = 100;
inline constexpr UINT kExcel97Refused = 420;
// The step of two leaves room for the labels: 450 is the event, 451 its label "Sign Document".
inline constexpr UINT kSoundSign = 450; // each event's label is the next id
inline constexpr UINT kSoundVerify = 452;
inline constexpr UINT kSoundInvalid = 454;
inline constexpr UINT kSoundSchemeKey = 456;
inline constexpr UINT kSignTheDocument = 500;
inline constexpr UINT kVerifyTheInkmark = 501;
inline constexpr UINT kInkmarkProperties = 502;
inline constexpr UINT kOfferToSign = 503;
inline constexpr UINT kOpenInkmarkTitle = 506;
inline constexpr UINT kInkmarkFilter = 507;
// holder_state.cpp repeats this value in a constant of its own, so the two must change together.
inline constexpr UINT kHolderCaption = 508;
inline constexpr UINT kNoInkmarkData = 509;
inline constexpr UINT kFontNotCreated = 510;
inline constexpr UINT kInkmarkGlyph = 511; // one space: the inkmark font maps its glyph there
inline constexpr UINT kAbout = 512;
inline constexpr UINT kCannotSign = 513;
inline constexpr UINT kVerifyThisOnly = 515;
inline constexpr UINT kRichTextFormat = 603;
inline constexpr UINT kDisplayOptions = 705;
inline constexpr UINT kDisplayFontOnly = 706;
inline constexpr UINT kDisplayFontOnlyForced = 707;
inline constexpr UINT kDisplayPreviewOnly = 708;
inline constexpr UINT kDisplayBoth = 709;
inline constexpr UINT kDisplayOptionsKey = 710;
inline constexpr UINT kSigningAllData = 711;
// Verification shows this text when the previous-valid flag was cleared, and kPreviousInvalid when
// the check failed with the flag still set.
inline constexpr UINT kPreviousMissing = 61748;
inline constexpr UINT kPreviousRequiredToSign = 61749;
inline constexpr UINT kPreviousInvalid = 61751;

} // namespace vexel::ids
