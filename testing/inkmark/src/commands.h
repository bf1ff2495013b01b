// The tool's commands. Each takes its operands as the engine takes file names and texts (ANSI), prints what
// the engine says, and answers the process's exit status: 0 done, 1 the engine refused or failed.
#pragma once

#include <string>

namespace corvane::inkmark {

inline constexpr int kDone = 0;
inline constexpr int kFailed = 1;
inline constexpr int kUsage = 2;

// An issuer key file and certificate request NAME in `outFolder`, the request signed with the "Corvane"
// master's private key that corvane-make-masters wrote into `masterKeys`, and the certificate taken into
// use as this user's issuer.
int MakeIssuer(const std::string& masterKeys, const std::string& outFolder, const std::string& name);
// A new inkmark file from a TrueType font, its signer named and reached by e-mail, under the password.
int CreateInkmark(const std::string& font, const std::string& name, const std::string& eMail,
                  const std::string& password, const std::string& out);
// Signs the UTF-8 text file in pieces with the inkmark file's key under `password` and writes the embedded
// state to `statePath`; a text that cannot be read answers kUsage.
int SignTextFile(const std::string& dmk, const std::string& password, const std::string& textPath,
                 const std::string& statePath);
// Prints "verified" (kDone) or "not verified" and why (kFailed); a state or text that does not load answers
// kUsage with its message.
int VerifyTextFile(const std::string& statePath, const std::string& textPath);
// An inkmark file or a signed text's state, in text.
int ShowFile(const std::string& path);

// The first line of a password file, without its line end; nothing when the file cannot be read.
bool ReadPassword(const std::string& path, std::string* password);

} // namespace corvane::inkmark
