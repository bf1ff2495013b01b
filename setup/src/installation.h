// What the registration program and the uninstall library agree on: the program's file name and the
// registry value in which registration records the program folder.
#pragma once

namespace corvane::setup {

inline constexpr char kRegistrationProgram[] = "RegisterCorvaDLL.exe";
inline constexpr char kProgramFolderKey[] = "Software\\Ostrel\\Corvane\\ProgDirectory";
inline constexpr char kProgramFolderValue[] = "ProgDirectory";

} // namespace corvane::setup
