// What the registration program and the uninstall library agree on: the program's file name and the
// registry value in which registration records the program folder; and the key under HKEY_LOCAL_MACHINE
// that the mail client makes for its extensions, without which the mail extension has nothing to join.
#pragma once

namespace corvane::setup {

inline constexpr char kRegistrationProgram[] = "RegisterCorvaDLL.exe";
inline constexpr char kProgramFolderKey[] = "Software\\Ostrel\\Corvane\\ProgDirectory";
inline constexpr char kProgramFolderValue[] = "ProgDirectory";
inline constexpr char kMailClientExtensionsKey[] = "SOFTWARE\\Microsoft\\Exchange\\Client\\Extensions";

} // namespace corvane::setup
