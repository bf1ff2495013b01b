// GUIDs in their in-memory (little-endian on disk) form, and their "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}"
// text.
#pragma once

#include "corvane/base/types.h"

#include <array>
#include <optional>
#include <string>
#include <string_view>

struct GUID {
    DWORD Data1 = 0;
    WORD Data2 = 0;
    WORD Data3 = 0;
    std::array<BYTE, 8> Data4{};

    friend bool operator==(const GUID&, const GUID&) = default;
    friend auto operator<=>(const GUID&, const GUID&) = default;
};
using IID = GUID;
using CLSID = GUID;
using REFGUID = const GUID&;
using REFIID = const IID&;
using REFCLSID = const CLSID&;

inline constexpr GUID GUID_NULL{};

namespace corvane {

// "{6B29FC40-CA47-1067-B31D-00DD010662DA}" in upper case, braces included.
std::string guidToString(const GUID& guid);
// Accepts the braced form (either case); anything else gives nothing.
std::optional<GUID> guidFromString(std::string_view text);

// The 16 bytes as stored in files and streams: Data1..Data3 little-endian, then Data4.
std::array<BYTE, 16> guidToBytes(const GUID& guid);
GUID guidFromBytes(const BYTE* bytes16);

} // namespace corvane
