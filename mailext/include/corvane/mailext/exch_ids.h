// The mail extension's texts and the client's windows and commands it knows by number.
#pragma once

#include "corvane/base/types.h"

namespace vexel::exch {

// The string table.
inline constexpr UINT kMenuText = 1;
inline constexpr UINT kStatusHelp = 2;
inline constexpr UINT kRegistryValueFormat = 4;
inline constexpr UINT kExtensionsKey = 5;
inline constexpr UINT kRegistryValueName = 6;
inline constexpr UINT kOpenTitle = 7;

// The text of kExtensionsKey: the key under HKEY_LOCAL_MACHINE that the mail client makes for its extensions.
// The registration program registers the extension only where the key exists.
inline constexpr char kMailClientExtensionsKey[] = "SOFTWARE\\Microsoft\\Exchange\\Client\\Extensions";

// The client's own commands: inserting a file (which then reaches the extension as an attached file) and
// the one before which the extension's command goes.
inline constexpr UINT kClientInsertFile = 101;
inline constexpr UINT kClientInsertMenuAnchor = 103;

// The control ids a message's body window has in the client's window kinds.
inline constexpr int kBodyIds[] = {2748, 2244, 2235};

// The high word of the client build the extension works with.
inline constexpr ULONG kClientMajorBuild = 0x000D;

} // namespace vexel::exch
