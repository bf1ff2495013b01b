// The document body as the sign policy's "Doc:" part sees it.
#pragma once

#include "corvane/rtf/rtf_scanner.h"
#include "own_objects.h"

#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace corvane::rtf {

struct OwnObjectScan {
    std::string rtf; // the document's RTF with the control's own object groups cut out
    int objectCount = 0;
};

// Cuts the groups that hold the control's class identifier in hexadecimal, then those that name its
// ProgID; ProgID finds count only when no class find was cut.
OwnObjectScan cutOwnObjects(std::string rtf, const ControlClassId& controlClassId);

// Normalised RTF: view keywords up to the next backslash, CR, LF and unescaped braces dropped.
std::string filterBody(std::string_view rtf);

struct BodyScan {
    OwnObjectScan objects;
    std::string body;
};

// Both steps on `rtf` up to its first NUL; nothing when memory runs out.
std::optional<BodyScan> scanBody(std::span<const BYTE> rtf, const ControlClassId& controlClassId);

} // namespace corvane::rtf
