#include "page_text.h"

#include "corvane/base/text.h"
#include "corvane/com/stream.h"
#include "corvane/control/vexel_ids.h"
#include "corvane/ui/message_box.h"
#include "object_elements.h"
#include "vexel_ctrl.h"

#include <cstring>
#include <string>

namespace {

using corvane::ComPtr;

constexpr std::string_view kReadError = "Primery Data Reading Error...Try saving...\n";

// The page's bytes through its moniker; the failure's description otherwise.
bool readPage(IMoniker* moniker, std::vector<char>& page, std::string& failure) {
    ComPtr<IBindCtx> context;
    ComPtr<IStream> stream;
    if (!moniker || FAILED(CreateBindCtx(0, context.put())) ||
        FAILED(moniker->BindToStorage(context.get(), nullptr, IID_IStream, stream.putVoid())) || !stream) {
        failure = "The page could not be opened.";
        return false;
    }
    STATSTG stat{};
    if (FAILED(stream->Stat(&stat, STATFLAG_NONAME))) {
        failure = "The page's length could not be read.";
        return false;
    }
    // Checked before anything is allocated: a length near the top of its range must not wrap.
    const unsigned long long length = stat.cbSize.QuadPart;
    if (length > kMaxPageLength) {
        failure = "The page is larger than 64 MB.";
        return false;
    }
    page.assign(size_t(length) + 1, '\0');
    ULONG read = 0;
    if (FAILED(stream->Read(page.data(), ULONG(length), &read)) || read != length) {
        page.clear();
        failure = "The page could not be read.";
        return false;
    }
    if (std::memchr(page.data(), '\0', size_t(length))) {
        page.clear();
        failure = "The page holds a NUL character.";
        return false;
    }
    return true;
}

} // namespace

BOOL ReadContainerFile(CSignature& holder, IMoniker* moniker) {
    std::vector<char>& page = holder.PageBuffer();
    page.clear();
    std::string failure;
    if (readPage(moniker, page, failure))
        return TRUE;
    AfxMessageBox((std::string(kReadError) + failure.substr(0, 255)).c_str());
    if (auto* control = dynamic_cast<CVexelCtrl*>(holder.GetOwner()))
        control->SkipNextMonikerRequest();
    return FALSE;
}

std::u16string SignedPageText(std::string_view page) {
    return corvane::ansiToWide(LeaveOutControlState(page, CLSID_Vexel));
}
