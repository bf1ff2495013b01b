// Signing a text in pieces with an inkmark file and verifying it against the state that signing left, as a
// document holds the inkmark's embedded state.
#include "commands.h"
#include "corvane/base/text.h"
#include "corvane/engine/crypt_data.h"
#include "corvane/engine/messages.h"
#include "headless_runner.h"
#include "state_file.h"

#include <cstdio>
#include <fstream>
#include <iterator>

namespace corvane::inkmark {

namespace {

// A UTF-8 text file as the host hands its text over, in UTF-16.
bool ReadText(const std::string& path, std::u16string* text) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        PrintError("The text file " + path + " cannot be read.");
        return false;
    }
    const std::string bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    *text = corvane::utf8ToWide(bytes);
    // Malformed bytes would be signed as replacement characters: refused instead.
    if (corvane::wideToUtf8(*text) != bytes) {
        PrintError("The text file " + path + " is not UTF-8 text.");
        return false;
    }
    return true;
}

} // namespace

int SignTextFile(const std::string& dmk, const std::string& password, const std::string& textPath,
                 const std::string& statePath) {
    std::u16string text;
    if (!ReadText(textPath, &text))
        return kUsage;
    HeadlessRunner runner;
    HeadlessDialogs dialogs;
    CCryptData ink;
    // The trial load shows its own message when the file is refused.
    if (!ink.Open(dmk.c_str(), TRUE, nullptr) || !ink.SignText(text, password.c_str(), dmk.c_str(), nullptr))
        return kFailed;
    if (!SaveState(ink, statePath)) {
        PrintError("The state " + statePath + " cannot be written.");
        return kFailed;
    }
    return kDone;
}

int VerifyTextFile(const std::string& statePath, const std::string& textPath) {
    HeadlessRunner runner;
    HeadlessDialogs dialogs;
    RecordBytes records;
    CCryptData ink;
    if (!LoadRecordFile(statePath, &records) || !IsState(records)) {
        PrintError("The state " + statePath + " cannot be read.");
        return kUsage;
    }
    if (!LoadState(ink, records)) {
        ink.ShowLastError(nullptr);
        return kUsage;
    }
    std::u16string text;
    if (!ReadText(textPath, &text))
        return kUsage;
    // Quietly: an editor that is not registered here is not trusted, and no event is recorded.
    if (ink.VerifyInkmark(text, TRUE, nullptr)) {
        std::printf("verified\n");
        return kDone;
    }
    std::printf("not verified: %s\n", LoadEngineString(UINT(ink.GetLastError())));
    return kFailed;
}

} // namespace corvane::inkmark
