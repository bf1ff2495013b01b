// Caption settings and object states: their records, the line count rules, enciphered caption texts.
#include "corvane/com/memory.h"
#include "corvane/com/storage.h"
#include "corvane/engine/caption_settings.h"
#include "corvane/engine/object_states.h"
#include "corvane/engine/string_ids.h"
#include "corvane/mfc/mem_file.h"
#include "record_bytes.h"
#include "service_modules.h"

#include <cstring>
#include <gtest/gtest.h>
#include <memory>

using namespace corvane::engine;
using namespace corvane::engine::testing;

namespace {

// Checks the exact bytes of caption and object state records, their way back through archive, blob
// and storage, and what an object keeps when a record is short or damaged. Store and Load run an
// object through a record, and the tests read errors from the context that was set as its holder
// beforehand. The CaptionSettings tests share one filled sample, whose text length fixes the byte
// offsets they use. Fonts are compared as raw memory, so the bytes behind the face name count too.
bool SameFont(const LOGFONT& a, const LOGFONT& b) {
    return std::memcmp(&a, &b, sizeof a) == 0;
}

LOGFONT Font(LONG height, const char* face) {
    // Zeroed first, so that the bytes after the name are equal in two fonts made alike; SameFont
    // would otherwise see a difference. The name must fit lfFaceName with its NUL.
    LOGFONT font{};
    font.lfHeight = height;
    font.lfWeight = FW_BOLD;
    std::strcpy(font.lfFaceName, face);
    return font;
}

} // namespace

TEST(ObjectStates, NewObjectStoresTheHundredAndOneBytes) {
    CSecurityContext context;
    CObjectState states;
    states.SetErrorHolder(&context);
    // The header is the new-class mark FF FF, schema 1, name length 12 and the name, 18 bytes. The
    // texts with their length bytes add 6, 9 and 8, and the zeroed font 60, which makes 101.
    const Bytes expected = Concat({{0xFF, 0xFF, 0x01, 0x00, 0x0C, 0x00},
                                   Ascii("CObjectState"),
                                   {5},
                                   Ascii("VALID"),
                                   {8},
                                   Ascii("Unsigned"),
                                   {7},
                                   Ascii("INVALID"),
                                   Bytes(60, 0)});
    EXPECT_EQ(expected.size(), 101u);
    EXPECT_EQ(Store(states), expected);
}

TEST(ObjectStates, TextsAndFontRoundTripAndOtherStatesChangeNothing) {
    CSecurityContext context;
    CObjectState states;
    states.SetErrorHolder(&context);
    const CString longText(std::string(300, 'v').c_str());
    states.SetStateText(CObjectState::kValid, longText);
    states.SetStateText(CObjectState::kInvalid, "bad");
    // States 0 and 4 lie outside the three that exist: setting one is ignored and reading one
    // gives an empty text.
    states.SetStateText(4, "ignored");
    states.SetLogFont(Font(-20, "Serif"));
    EXPECT_EQ(states.GetStateText(0), "");
    EXPECT_EQ(states.GetStateText(4), "");
    // The first text starts at byte 18, right after the class header. Its length 300 is 0x012C,
    // stored low byte first as 2C 01 behind the mark FF.
    const Bytes stored = Store(states);
    // A text past 254 characters takes the three-byte length form.
    EXPECT_EQ(Bytes(stored.begin() + 18, stored.begin() + 21), (Bytes{0xFF, 0x2C, 0x01}));

    CObjectState read;
    read.SetErrorHolder(&context);
    Load(read, stored);
    EXPECT_EQ(context.GetError(), 0);
    EXPECT_EQ(read.GetStateText(CObjectState::kValid), longText);
    EXPECT_EQ(read.GetStateText(CObjectState::kUnsigned), "Unsigned");
    EXPECT_EQ(read.GetStateText(CObjectState::kInvalid), "bad");
    EXPECT_TRUE(SameFont(read.GetLogFont(), Font(-20, "Serif")));

    // A record cut inside the font changes nothing.
    CObjectState cut;
    cut.SetErrorHolder(&context);
    // The texts in front of the font are complete in this record. That the old "INVALID" remains,
    // and not "bad", shows that nothing is taken over before the last field is read.
    Load(cut, Bytes(stored.begin(), stored.end() - 1));
    EXPECT_EQ(context.GetError(), int(ids::kFileNotReadable));
    EXPECT_EQ(cut.GetStateText(CObjectState::kInvalid), "INVALID");

    // Assignment copies texts, font and holder.
    CObjectState copy;
    copy = read;
    EXPECT_EQ(copy.GetStateText(CObjectState::kInvalid), "bad");
    EXPECT_TRUE(SameFont(copy.GetLogFont(), read.GetLogFont()));
}

class CaptionSettings : public SecuredContextTest {
protected:
    // Line 0 and 1 set apart from the defaults.
    static void Fill(CWatermark& captions) {
        CaptionLine& signer = captions.GetLine(0);
        // Thirteen characters, on which the enciphered length 14 in LineZeroThen and in the
        // round-trip test depends. Another text length here moves their offsets.
        signer.text = "Signed by Ann";
        signer.useCaption = 1;
        signer.allowToSuspend = 1;
        // Neither 0 nor 1, so a record that reduced this field to a yes or no would fail the
        // comparison.
        signer.fourthFlag = 9;
        signer.horizontal = DT_CENTER;
        signer.color = RGB(10, 20, 30);
        signer.font = Font(-14, "Sans");
        CaptionLine& message = captions.GetLine(1);
        message.text = "";
        message.suspendCaption = 1;
        message.vertical = DT_VCENTER;
    }

    static void ExpectSameLine(const CaptionLine& a, const CaptionLine& b) {
        EXPECT_EQ(a.text, b.text);
        EXPECT_EQ(a.useCaption, b.useCaption);
        EXPECT_EQ(a.allowToSuspend, b.allowToSuspend);
        EXPECT_EQ(a.suspendCaption, b.suspendCaption);
        EXPECT_EQ(a.fourthFlag, b.fourthFlag);
        EXPECT_EQ(a.horizontal, b.horizontal);
        EXPECT_EQ(a.vertical, b.vertical);
        EXPECT_EQ(a.color, b.color);
        EXPECT_TRUE(SameFont(a.font, b.font));
    }

    // The record with line 0 only, as `captions` writes it, followed by `tail`.
    static Bytes LineZeroThen(CWatermark& captions, const Bytes& tail) {
        const Bytes stored = Store(captions);
        // Class header (16), item (8 + 14 enciphered bytes), seven DWORDs, the font.
        const size_t lineZeroEnd = 16 + 8 + 14 + 28 + 60;
        // The cut is at 16 + 8 + 14 + 28 + 60 = 126, just before the line count, so the tail
        // starts with the count.
        return Concat({Bytes(stored.begin(), stored.begin() + lineZeroEnd), tail});
    }
};

TEST_F(CaptionSettings, DefaultsAndAccessors) {
    CWatermark captions;
    EXPECT_EQ(captions.GetLineCount(), 2);
    EXPECT_EQ(captions.GetHorizontal(0), DWORD(DT_RIGHT));
    EXPECT_EQ(captions.GetVertical(0), DWORD(DT_BOTTOM));
    EXPECT_EQ(captions.GetVertical(1), DWORD(DT_TOP));
    EXPECT_EQ(captions.GetText(1), "");
    // A caption line's font starts as all zero bytes.
    EXPECT_TRUE(SameFont(captions.GetLogFont(1), LOGFONT{}));
}

TEST_F(CaptionSettings, RoundTripKeepsTheTextsUnreadable) {
    CWatermark captions;
    captions.SetErrorHolder(context.get());
    Fill(captions);
    const Bytes stored = Store(captions);
    ASSERT_EQ(context->GetError(), 0);
    EXPECT_EQ(Bytes(stored.begin(), stored.begin() + 16),
              Concat({{0xFF, 0xFF, 0x01, 0x00, 0x0A, 0x00}, Ascii("CWatermark")}));
    // Line 0's item: plain length 13, enciphered length 14 (with the NUL), and not the text itself.
    EXPECT_EQ(Bytes(stored.begin() + 16, stored.begin() + 24), (Bytes{13, 0, 0, 0, 14, 0, 0, 0}));
    // A search that ends at stored.end() means the plain text occurs nowhere in the record.
    EXPECT_EQ(std::search(stored.begin(), stored.end(), captions.GetText(0).str().begin(),
                          captions.GetText(0).str().end()),
              stored.end());
    // The empty text of line 1: plain length 0, one enciphered byte.
    const size_t lineOne = 16 + 8 + 14 + 28 + 60 + 4;
    EXPECT_EQ(Bytes(stored.begin() + long(lineOne), stored.begin() + long(lineOne) + 8),
              (Bytes{0, 0, 0, 0, 1, 0, 0, 0}));
    EXPECT_EQ(Bytes(stored.begin() + long(lineOne) - 4, stored.begin() + long(lineOne)), (Bytes{1, 0, 0, 0}));

    CWatermark read;
    read.SetErrorHolder(context.get());
    Load(read, stored);
    EXPECT_EQ(context->GetError(), 0);
    ExpectSameLine(read.GetLine(0), captions.GetLine(0));
    ExpectSameLine(read.GetLine(1), captions.GetLine(1));

    CWatermark copy;
    copy = read;
    ExpectSameLine(copy.GetLine(0), read.GetLine(0));
}

TEST_F(CaptionSettings, LineCountRules) {
    CWatermark written;
    written.SetErrorHolder(context.get());
    Fill(written);
    struct Case {
        const char* what;
        Bytes tail;
        int error;
    };
    // One context serves every case, and those that expect 0 come first, so none of them depends
    // on an earlier error having been cleared.
    const Case cases[] = {
        {"no count: an older record", {}, 0},
        {"count 0", {0, 0, 0, 0}, 0},
        {"negative count", {0xFF, 0xFF, 0xFF, 0xFF}, 0},
        {"count 2", {2, 0, 0, 0}, int(ids::kFileNotReadable)},
        {"count 1 and a truncated line", {1, 0, 0, 0, 5, 0}, int(ids::kFileNotReadable)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CWatermark read;
        read.SetErrorHolder(context.get());
        CaptionLine untouched = read.GetLine(1);
        untouched.text = "kept";
        read.GetLine(1) = untouched;
        const CaptionLine before = read.GetLine(0);
        Load(read, LineZeroThen(written, c.tail));
        EXPECT_EQ(context->GetError(), c.error);
        // Line 0 is replaced only when the whole record was read.
        ExpectSameLine(read.GetLine(0), c.error ? before : written.GetLine(0));
        ExpectSameLine(read.GetLine(1), untouched);
    }
}

TEST_F(CaptionSettings, RecordPathsCarryTheSameRecord) {
    CWatermark captions;
    captions.SetErrorHolder(context.get());
    Fill(captions);
    std::vector<RAW_SIGNDATA> slots(1);
    DWORD index = 0;
    ASSERT_EQ(captions.SerializeToBlob(slots.data(), &index, 1, FALSE), S_OK);

    CWatermark read;
    read.SetErrorHolder(context.get());
    // The index is passed by address to both calls, so it has to start at 0 again for the load to
    // begin with the slot just written.
    index = 0;
    ASSERT_EQ(read.SerializeToBlob(slots.data(), &index, 1, TRUE), S_OK);
    ExpectSameLine(read.GetLine(0), captions.GetLine(0));
    // The storing call leaves the record's memory with the caller. It is freed only now because
    // the load above still reads from it.
    CoTaskMemFree(slots[0].lpData);

    CObjectState states;
    states.SetErrorHolder(context.get());
    states.SetStateText(CObjectState::kUnsigned, "none");
    corvane::ComPtr<IStorage> storage;
    // With no name given, StgCreateDocfile makes a temporary file of its own, so the test needs no
    // path.
    ASSERT_EQ(
        StgCreateDocfile(nullptr, STGM_CREATE | STGM_READWRITE | STGM_SHARE_EXCLUSIVE, 0, storage.put()),
        S_OK);
    // Both objects go into the same storage before either is read back, so a clash between their
    // records would be noticed.
    ASSERT_TRUE(states.SerializeToStorage(storage.get(), FALSE));
    ASSERT_TRUE(captions.SerializeToStorage(storage.get(), FALSE));
    CObjectState statesRead;
    statesRead.SetErrorHolder(context.get());
    ASSERT_TRUE(statesRead.SerializeToStorage(storage.get(), TRUE));
    EXPECT_EQ(statesRead.GetStateText(CObjectState::kUnsigned), "none");
    CWatermark captionsRead;
    captionsRead.SetErrorHolder(context.get());
    ASSERT_TRUE(captionsRead.SerializeToStorage(storage.get(), TRUE));
    ExpectSameLine(captionsRead.GetLine(0), captions.GetLine(0));
}

// Stands on ComTest and not on SecuredContextTest, since the failure to create the security object
// is what is tested here.
class NoSecurityServer : public ComTest {};

TEST_F(NoSecurityServer, CaptionTextsAreNeitherWrittenNorRead) {
    CSecurityContext context; // no server registered in this test's registry
    CWatermark captions;
    captions.SetErrorHolder(&context);
    // The stored bytes are of no interest; only the error left in the context is checked.
    Store(captions);
    EXPECT_EQ(context.GetError(), int(ids::kCantCreateSecurity));
    // A record made by hand: class header, plain length 0, enciphered length 1 and one byte. It
    // gives the load something to decipher, so it cannot get by without the security object.
    Load(captions,
         Concat({{0xFF, 0xFF, 0x01, 0x00, 0x0A, 0x00}, Ascii("CWatermark"), {0, 0, 0, 0, 1, 0, 0, 0, 7}}));
    EXPECT_EQ(context.GetError(), int(ids::kCantCreateSecurity));
}
