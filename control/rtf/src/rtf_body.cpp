/*
 * Turns a document's RTF into the normalised body text and the number of the control's own objects
 * in it. scanBody copies the bytes before the first NUL, cutOwnObjects removes the object groups
 * from that copy, and filterBody then drops line breaks, grouping braces and view settings from
 * what is left. The cuts must come first, because they find a group by its braces. ScanRtfBody
 * hands the result to callers outside the namespace.
 */
#include "rtf_body.h"

#include <algorithm>
#include <array>
#include <new>

namespace corvane::rtf {

namespace {

// Compared as prefixes, so the number after the word does not matter: "\viewkind4" matches the
// first.
constexpr std::array<std::string_view, 3> kViewKeywords = {"\\viewkind", "\\viewscale", "\\outlinelevel"};

// Without a NUL, find gives the end and the whole span is kept.
std::span<const BYTE> upToFirstNul(std::span<const BYTE> bytes) {
    const auto nul = std::ranges::find(bytes, BYTE{0});
    return bytes.first(static_cast<size_t>(nul - bytes.begin()));
}

} // namespace

OwnObjectScan cutOwnObjects(std::string rtf, const ControlClassId& controlClassId) {
    OwnObjectScan scan{std::move(rtf)};
    // An unknown class (all zero) would match any run of zero bytes in picture data, so only a real class
    // identifier is searched for.
    CutCount byClass;
    if (std::ranges::any_of(controlClassId, [](BYTE b) { return b != 0; })) {
        byClass = cutGroupsAround(scan.rtf,
                                  [&](std::string_view text) { return findHexBytes(text, controlClassId); });
    }
    // Searches what the class cuts left, so an object already cut by its class is not met again.
    const CutCount byProgId = cutGroupsAround(scan.rtf, [](std::string_view text) -> std::optional<size_t> {
        const size_t found = text.find(kControlProgId);
        return found == std::string_view::npos ? std::nullopt : std::optional(found);
    });
    // Tests removals and not objects: once a class cut was made, ProgID groups are still cut but
    // not counted. Two class objects and one ProgID object give 2.
    scan.objectCount = byClass.objects + (byClass.removals == 0 ? byProgId.objects : 0);
    return scan;
}

std::string filterBody(std::string_view rtf) {
    std::string body;
    body.reserve(rtf.size());
    size_t pos = 0;
    while (pos < rtf.size()) {
        for (const std::string_view keyword : kViewKeywords) {
            if (rtf[pos] == '\\' && rtf.substr(pos).starts_with(keyword)) {
                const size_t next = rtf.find('\\', pos + 1);
                pos = next == std::string_view::npos ? rtf.size() : next;
            }
        }
        if (pos >= rtf.size())
            break;
        const char c = rtf[pos];
        // Looks back in the source, not in `body`. "{\b a\{b}" becomes "\b a\{b": the outer braces
        // go and the escaped one stays.
        const bool escaped = pos > 0 && rtf[pos - 1] == '\\';
        const bool dropped = c == '\r' || c == '\n' || ((c == '{' || c == '}') && !escaped);
        if (!dropped)
            body += c;
        ++pos;
    }
    return body;
}

std::optional<BodyScan> scanBody(std::span<const BYTE> rtf, const ControlClassId& controlClassId) {
    // The copy, the cuts and the filter all allocate, so all three stand inside the try.
    try {
        const std::span<const BYTE> text = upToFirstNul(rtf);
        BodyScan scan{cutOwnObjects(std::string(reinterpret_cast<const char*>(text.data()), text.size()),
                                    controlClassId),
                      {}};
        scan.body = filterBody(scan.objects.rtf);
        return scan;
    } catch (const std::bad_alloc&) {
        return std::nullopt;
    }
}

} // namespace corvane::rtf

namespace corvane {

bool ScanRtfBody(std::span<const BYTE> rtf, const ControlClassId& controlClassId, std::string& body,
                 int& objectCount) {
    // Set before the scan, so a failed call leaves a count of 0; `body` then keeps what the caller
    // had in it.
    objectCount = 0;
    std::optional<rtf::BodyScan> scan = rtf::scanBody(rtf, controlClassId);
    if (!scan)
        return false;
    body = std::move(scan->body);
    objectCount = scan->objects.objectCount;
    return true;
}

} // namespace corvane
