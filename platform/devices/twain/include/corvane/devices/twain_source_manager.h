// The scanner's source manager, on SANE. Loading it opens SANE's library; its entry point speaks the
// acquisition protocol of corvane/devices/twain.h:
//   - opening and closing the manager initialise and end SANE;
//   - the default source is the one the user chose last (kept under HKEY_CURRENT_USER\kScannerKey,
//     value kScannerSourceValue), else the first device SANE lists; choosing lists SANE's devices in a
//     dialog run through the modal runner;
//   - an opened source scans black and white: "Lineart", else "Gray" at depth 1, else "Gray" at depth 8
//     made black and white at half intensity; at 300 dpi where the device offers it;
//   - an enabled source shows its window (Scan, Close). Scan and Close queue MSG_XFERREADY and
//     MSG_CLOSEDSREQ and post kSourceEventMessage to the parent window; the parent's message filter
//     offers that message back (DAT_EVENT), and the source hands the queued answer out;
//   - a native transfer reads one frame into a packed 1-bit DIB in a global memory block, one image per
//     Scan; a frame that does not add up ends the transfer without an image (TWRC_CANCEL).
#pragma once

#include "corvane/base/types.h"
#include "corvane/devices/twain.h"

#include <optional>
#include <string>

namespace corvane::twain {

// The manager as its loader hands it out: the library handle to give back, and the entry point.
struct SourceManagerLibrary {
    void* handle = nullptr;
    DSMENTRYPROC entry = nullptr;
};

// How the manager is loaded. The program loads SANE's; tests may install a scripted manager.
class SourceManagerLoader {
public:
    virtual ~SourceManagerLoader() = default;
    // Nothing when the manager cannot be loaded.
    virtual std::optional<SourceManagerLibrary> Load() = 0;
    virtual void Free(const SourceManagerLibrary& library) = 0;
};

// The manager on SANE's library `fileName`.
class SaneSourceManagerLoader : public SourceManagerLoader {
public:
    explicit SaneSourceManagerLoader(std::string fileName = "libsane.so.1")
        : m_fileName(std::move(fileName)) {}
    std::optional<SourceManagerLibrary> Load() override;
    void Free(const SourceManagerLibrary& library) override;

private:
    std::string m_fileName;
};

// Through the installed loader (SANE's unless a test installed another).
std::optional<SourceManagerLibrary> LoadSourceManager();
void FreeSourceManager(const SourceManagerLibrary& library);
// Installs `loader` (nullptr: SANE's again); returns the one it replaces.
SourceManagerLoader* SetSourceManagerLoader(SourceManagerLoader* loader);

// The enabled source's window: its class, which the editor looks for, and its buttons.
inline constexpr const char* kSourceWindowClass = "Twain Twunk_16";
inline constexpr UINT kScanButtonId = 1;
inline constexpr UINT kCloseButtonId = 2;
// The message a source posts to its parent when it has an answer queued (from the range of messages
// registered by name, which no window of the suite uses otherwise).
inline constexpr UINT kSourceEventMessage = 0xC0DA;

// The source chooser.
inline constexpr UINT kSelectSourceDialogId = 7001;
inline constexpr int kSourceListId = 7002;

// Where the chosen source is kept.
inline constexpr const char* kScannerKey = "Software\\Ostrel\\Corvane\\Scanner";
inline constexpr const char* kScannerSourceValue = "Source";

} // namespace corvane::twain
