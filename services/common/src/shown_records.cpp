/*
 * Reduces the records an inkmark shows to one SHA-256 digest. DigestOf feeds the fields in a fixed
 * order to a Canonical, which gathers them as one unambiguous byte string and hashes it at the
 * end. The history goes in only as far as BoundHistoryLength says, so some events can be added
 * later without changing the digest.
 */
#include "corvane/services/common/shown_records.h"

#include "corvane/base/little_endian.h"

#include <cstring>
#include <openssl/sha.h>

namespace corvane::services {

namespace {

// Names the form, so that no other byte string this suite signs reads as these records.
constexpr char kFormTag[] = "Corvane shown records 1";

constexpr DWORD kInvalidEvent = 4;
constexpr DWORD kVerifiedEvent = 5;
// The bytes of a font record that come before its face name.
constexpr size_t kLogFontNumbers = 28;

// Every value carries its length or has a fixed one, so that no two records give the same bytes.
class Canonical {
public:
    void dword(DWORD value) { putDword(bytes_, value); }
    // The length goes first: "ab" then "c" becomes 2 ab 1 c, while "a" then "bc" becomes 1 a 2 bc.
    // Without it both would be abc.
    void run(std::span<const BYTE> bytes) {
        dword(DWORD(bytes.size()));
        putBytes(bytes_, bytes);
    }
    void text(std::string_view text) { run({reinterpret_cast<const BYTE*>(text.data()), text.size()}); }
    void words(const std::vector<WORD>& words) {
        // Counts words, not bytes.
        dword(DWORD(words.size()));
        for (const WORD word : words)
            putWord(bytes_, word);
    }
    // The face name ends at its first zero, so leftover bytes behind the terminator do not change
    // the digest. strnlen keeps within the record when the name fills it with no zero.
    void logFont(const LogFontBytes& font) {
        putBytes(bytes_, std::span(font).first(kLogFontNumbers));
        const char* face = reinterpret_cast<const char*>(font.data() + kLogFontNumbers);
        text({face, strnlen(face, font.size() - kLogFontNumbers)});
    }

    RecordsDigest digest() const {
        RecordsDigest digest{};
        SHA256(bytes_.data(), bytes_.size(), digest.data());
        return digest;
    }

private:
    std::vector<BYTE> bytes_;
};

void putLine(Canonical& out, const ShownCaptionLine& line) {
    out.text(line.text);
    out.dword(line.useCaption);
    out.dword(line.allowSuspend);
    // The signer's choice whether the line is suspended stands only where the signer left none to readers.
    out.dword(line.allowSuspend ? 0 : line.suspended);
    out.dword(line.fourthFlag);
    out.dword(line.horizontal);
    out.dword(line.vertical);
    out.dword(line.colour);
    out.logFont(line.font);
}

} // namespace

// Only an unbroken run of these two codes at the end is left out. Codes 1, 5, 2, 4, 5 give a
// length of 3: the 5 in second place stays bound because another event follows it. An empty
// history, or one of these codes alone, gives 0.
size_t BoundHistoryLength(const std::vector<ShownEvent>& history) {
    size_t length = history.size();
    while (length > 0 &&
           (history[length - 1].code == kInvalidEvent || history[length - 1].code == kVerifiedEvent))
        --length;
    return length;
}

// The order and set of fields are part of the form. Moving, adding or dropping one changes the
// digest, and signatures that bind the old digest no longer verify.
RecordsDigest DigestOf(const ShownRecords& records) {
    Canonical out;
    out.text(kFormTag);
    out.text(records.faceName);
    out.run(records.font);
    out.text(records.signerName);
    out.text(records.description);
    out.text(records.documentName);
    out.dword(records.created);
    out.dword(records.modified);
    out.dword(records.x509Signer ? 1 : 0);
    for (const ShownCaptionLine& line : records.caption)
        putLine(out, line);
    for (const std::string& text : records.stateTexts)
        out.text(text);
    out.logFont(records.stateFont);
    out.text(records.notes);
    out.text(records.stationId);
    const size_t bound = BoundHistoryLength(records.history);
    // The bound count is written, not the full one, or a trailing event left out of the loop would
    // still change the digest.
    out.dword(DWORD(bound));
    for (size_t i = 0; i < bound; ++i) {
        const ShownEvent& event = records.history[i];
        out.dword(event.time);
        out.dword(event.code);
        out.text(event.user);
        out.text(event.computer);
        out.text(event.token);
    }
    const ShownDrawing& drawing = records.drawing;
    out.words(drawing.contourCounts);
    out.words(drawing.points);
    out.dword(drawing.contourCount);
    out.dword(drawing.width);
    out.dword(drawing.height);
    out.dword(drawing.showOption);
    return out.digest();
}

} // namespace corvane::services
