#include "page_text.h"

#include "corvane/com/stream.h"
#include "corvane/ui/message_box.h"
#include "vexel_ctrl.h"

#include <algorithm>
#include <cctype>
#include <string_view>

namespace {

using corvane::ComPtr;

constexpr std::string_view kReadError = "Primery Data Reading Error...Try saving...\n";
constexpr std::string_view kObjectStart = "<object";
constexpr std::string_view kObjectEnd = "</object>";

// The position of `word` in `text` from `from` on, letters compared without regard to case; npos when none.
size_t findNoCase(std::string_view text, std::string_view word, size_t from) {
    const auto found = std::search(
        text.begin() + std::min(from, text.size()), text.end(), word.begin(), word.end(), [](char a, char b) {
            return std::tolower(static_cast<unsigned char>(a)) == std::tolower(static_cast<unsigned char>(b));
        });
    return found == text.end() ? std::string_view::npos : size_t(found - text.begin());
}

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

size_t StripObjectElements(std::vector<char>& page, size_t length) {
    length = std::min(length, page.size());
    std::replace(page.begin(), page.begin() + ptrdiff_t(length), '\0', '1');
    const std::string_view text(page.data(), length);
    size_t kept = 0;
    size_t from = 0;
    while (from < length) {
        const size_t start = findNoCase(text, kObjectStart, from);
        const size_t stop = start == std::string_view::npos ? length : start;
        // Moving down within the same buffer: the bytes ahead are read before they are overwritten.
        std::copy(page.begin() + ptrdiff_t(from), page.begin() + ptrdiff_t(stop),
                  page.begin() + ptrdiff_t(kept));
        kept += stop - from;
        if (start == std::string_view::npos)
            break;
        const size_t end = findNoCase(text, kObjectEnd, start + kObjectStart.size());
        from = end == std::string_view::npos ? length : end + kObjectEnd.size();
    }
    if (page.size() <= kept)
        page.resize(kept + 1);
    page[kept] = '\0';
    return kept;
}
