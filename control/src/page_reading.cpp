#include "page_reading.h"

#include "corvane/com/stream.h"
#include "corvane/page/page_text.h"
#include "corvane/ui/message_box.h"
#include "vexel_ctrl.h"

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
    if (const auto refusal = corvane::PageLengthRefusal(length)) {
        failure = *refusal;
        return false;
    }
    page.assign(size_t(length) + 1, '\0');
    ULONG read = 0;
    if (FAILED(stream->Read(page.data(), ULONG(length), &read)) || read != length) {
        page.clear();
        failure = "The page could not be read.";
        return false;
    }
    if (const auto refusal = corvane::PageRefusal(std::string_view(page.data(), size_t(length)))) {
        page.clear();
        failure = *refusal;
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
