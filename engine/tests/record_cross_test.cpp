// The engine's part records and the signature data object's are one format: each record written by one
// side is read by the other field by field and written back byte for byte. And every length and count of
// every record of an inkmark, made to lie (one more than the bytes left, 0x7FFFFFFF, 0xFFFFFFFF), gives
// each reader its error while the part it read into keeps its values.
#include "corvane/base/text.h"
#include "corvane/engine/crypt_data.h"
#include "hash_items.h"
#include "keys_fixture.h"
#include "signature_records.h"

#include <cstring>
#include <functional>
#include <gtest/gtest.h>

namespace svc = corvane::services;
using namespace corvane::engine;
using namespace corvane::engine::testing;

namespace {

// Passes records between two sets of part classes as plain byte vectors. The Engine and Service
// helpers hide the record slots, so a test fills a part on one side, stores it, loads the bytes on
// the other side, compares fields and stores again. The fixture's key part must have its keys
// before enciphered records are made. The last test walks stored records to find their length
// fields, overwrites them one at a time, and gives the result to a part that has already loaded
// the good record.
constexpr const char* kPassword = "pass word";

// Copies the record and then frees its buffer, which came from the COM task allocator and belongs
// to the caller of the save. Clearing the slot leaves no pointer to freed memory behind. It suits
// a slot filled by a save, not one that borrows a vector's bytes.
Bytes TakeSlot(RAW_SIGNDATA& slot) {
    Bytes bytes(slot.lpData, slot.lpData + slot.dwSize);
    CoTaskMemFree(slot.lpData);
    slot = RAW_SIGNDATA{};
    return bytes;
}

// ---- the engine's side: a part's record slot (the inkmark object's through its context)

template <class Part> CSecurityContext& ContextOf(Part& part, CSecurityContext& shared) {
    // The inkmark object reports into a context of its own, so its errors have to be looked for
    // there and not in the fixture's context.
    if constexpr (std::is_same_v<Part, CCryptData>)
        return *part.GetContext();
    else
        return shared;
}

// Saves or loads one part through a one-entry slot array, choosing the call for the part's class
// at compile time. The context argument is not used here: a part other than the inkmark object
// must have been given its context before the call.
template <class Part> HRESULT EngineSlot(Part& part, CSecurityContext& context, Bytes* bytes, BOOL loading) {
    // For loading, the slot borrows the vector's bytes, which stay owned by the vector. For saving
    // it is emptied below, and the part puts a buffer of its own there.
    RAW_SIGNDATA slot{DWORD(bytes->size()), bytes->data(), 0};
    if (!loading)
        slot = RAW_SIGNDATA{};
    DWORD index = 0;
    HRESULT hr = S_OK;
    if constexpr (std::is_same_v<Part, CCryptData>)
        hr = SerializePartToBlob(part, *part.GetContext(), &slot, &index, 1, loading);
    else if constexpr (std::is_same_v<Part, CSign>)
        hr = part.SerializeSignerKeyToBlob(&slot, &index, 1, loading);
    else
        hr = part.SerializeToBlob(&slot, &index, 1, loading);
    (void)context;
    // After a failed save the caller's bytes stay as they were. After a load the slot still points
    // into the vector, so it must not reach TakeSlot, which would free that memory.
    if (!loading && SUCCEEDED(hr))
        *bytes = TakeSlot(slot);
    return hr;
}

// A failed save is reported by EXPECT, since ASSERT cannot be used in a function that returns a
// value. The caller then gets an empty vector, which shows up again in its comparison.
template <class Part> Bytes EngineStore(Part& part, CSecurityContext& context) {
    Bytes bytes;
    EXPECT_EQ(EngineSlot(part, context, &bytes, FALSE), S_OK);
    return bytes;
}

// The record is taken by value because the slot needs a pointer to writable bytes, while callers
// pass constant records that they compare with later.
template <class Part> HRESULT EngineLoad(Part& part, CSecurityContext& context, Bytes bytes) {
    return EngineSlot(part, context, &bytes, TRUE);
}

// ---- the signature data object's side

template <class Part> HRESULT ServiceSave(const Part& part, ISecurity* security, Bytes* bytes) {
    // Starts empty and receives a buffer from the save, which TakeSlot copies and frees.
    RAW_SIGNDATA record{};
    HRESULT hr = S_OK;
    // Some parts take the security object in their record calls and others do not. The requires
    // test picks the form that compiles for this part, so one helper serves both kinds.
    if constexpr (requires { part.SaveToRecord(&record, security); })
        hr = part.SaveToRecord(&record, security);
    else
        hr = part.SaveToRecord(&record);
    if (SUCCEEDED(hr))
        *bytes = TakeSlot(record);
    return hr;
}

template <class Part> Bytes ServiceStore(const Part& part, ISecurity* security) {
    Bytes bytes;
    EXPECT_EQ(ServiceSave(part, security, &bytes), S_OK);
    return bytes;
}

template <class Part> HRESULT ServiceLoad(Part& part, ISecurity* security, Bytes bytes) {
    // The slot borrows this function's own copy of the record, so the bytes live until the load
    // returns.
    RAW_SIGNDATA record{DWORD(bytes.size()), bytes.data(), 0};
    if constexpr (requires { part.LoadFromRecord(&record, security); })
        return part.LoadFromRecord(&record, security);
    else
        return part.LoadFromRecord(&record);
}

// Zeroing the font first gives the fields not set here a fixed value, so two records of the same
// font are equal byte for byte. The face must be shorter than the name array, or strncpy leaves no
// terminator.
LOGFONT Font(LONG height, LONG weight, const char* face) {
    LOGFONT font{};
    font.lfHeight = height;
    font.lfWeight = weight;
    font.lfItalic = 1;
    font.lfPitchAndFamily = 34;
    std::strncpy(font.lfFaceName, face, sizeof font.lfFaceName);
    return font;
}

// The wide counterpart of Font, with the same italic and pitch values. The copy writes no
// terminator: the zeroed array supplies it, so the face must be shorter than the array.
FIELD_FONT FieldFont(LONG height, LONG weight, const char16_t* face) {
    FIELD_FONT font{};
    font.lfHeight = height;
    font.lfWeight = weight;
    font.lfItalic = 1;
    font.lfPitchAndFamily = 34;
    std::char_traits<char16_t>::copy(font.lfFaceName, face, std::char_traits<char16_t>::length(face));
    return font;
}

// Compares the five fields that the font builders set. The others are covered by the byte
// comparison of the records.
void ExpectSameFont(const FIELD_FONT& field, const LOGFONT& engine) {
    EXPECT_EQ(field.lfHeight, engine.lfHeight);
    EXPECT_EQ(field.lfWeight, engine.lfWeight);
    EXPECT_EQ(field.lfItalic, engine.lfItalic);
    EXPECT_EQ(field.lfPitchAndFamily, engine.lfPitchAndFamily);
    // One side holds the face as wide text and the other as ANSI, so the wide one is converted
    // before comparing.
    EXPECT_EQ(corvane::wideToAnsi(field.lfFaceName), engine.lfFaceName);
}

svc::CHash* NewServiceHash(Bytes signature) {
    auto* hash = new svc::CHash;
    hash->signature = std::move(signature);
    return hash;
}

svc::CSignEvent ServiceEvent(DWORD time, const char* user, DWORD code, const char* computer,
                             const char* token) {
    svc::CSignEvent event(code);
    event.time = time;
    event.userName = user;
    event.computerName = computer;
    event.tokenText = token;
    return event;
}

// Supplies a key part with a live session key and fills engine parts with known values. The fill
// helpers use ASSERT, which on failure leaves the helper but not the test that called it.
class RecordCross : public KeysTest {
protected:
    void SetUp() override {
        KeysTest::SetUp();
        // A fatal failure in the base setup returns only from that function, so it is checked here
        // before its context and keys are used.
        if (HasFatalFailure())
            return;
        // The keys part's key set is the session key that both sides encipher under.
        sign.SetErrorHolder(context.get());
        ASSERT_TRUE(sign.CreateKeys(kPassword, privateKey.data(), DWORD(privateKey.size()), 0));
    }

    // The engine's user data of a signer whose password signature was made with the key.
    void FillUserData(CUserData& user) {
        // The context is set first because storing the texts enciphers them and failures are
        // reported there.
        user.SetErrorHolder(context.get());
        // The second time lies above 0x7FFFFFFF, so a reader that took it for a signed 32-bit
        // number would give a negative time and fail the comparison.
        const CUserInfo info{"Dana Signer", CTime(1000000), "contract.doc", CTime(0xF0000000),
                             "for contracts"};
        // Signing needs the enciphered key made by CreateKeys in SetUp, and the same password that
        // it was made with.
        ASSERT_TRUE(user.SetUserData(info, kPassword, sign.GetEncipheredKey(), sign.GetEncipheredKeyLength(),
                                     publicKey.data(), DWORD(publicKey.size())));
        user.SetX509Signer(TRUE);
    }

    void FillCaptions(CWatermark& captions) {
        captions.SetErrorHolder(context.get());
        // The two lines differ in text, flags, alignments, colour and face, so a reader that mixed
        // them up would be noticed. The byte E9 is a letter outside ASCII and tests the conversion
        // to wide text.
        CaptionLine& first = captions.GetLine(0);
        first = {"Dana \xE9", 1, 1, 0, 7, DT_CENTER, DT_VCENTER, 0x123456, Font(-12, 700, "Arial")};
        CaptionLine& second = captions.GetLine(1);
        second = {"Signed with Corvane",       0, 0, 1, 3, DT_LEFT, DT_BOTTOM, 0x654321,
                  Font(-9, 400, "Courier New")};
    }

    void FillHistory(CSignEventList& history) {
        history.SetErrorHolder(context.get());
        // One event has no token text and the next one has some, so both an empty and a filled
        // text pass through the record.
        ASSERT_TRUE(history.AddEventWithTokens(CTime(100), CSignEvent::kCreated, nullptr));
        ASSERT_TRUE(history.AddEventWithTokens(CTime(200), CSignEvent::kSigned, "Smartcard Serial #"));
    }

    ISecurity* security() { return Security(); }

    CSign sign;
};

// Goes from the engine to the service and back to bytes, then from a service record to the engine
// and back to bytes. Fields are compared as well as bytes, because a reader that swapped two
// fields on reading and again on writing would still return equal bytes.
TEST_F(RecordCross, UserDataReadsAcrossFieldByField) {
    CUserData engine;
    FillUserData(engine);
    const Bytes engineBytes = EngineStore(engine, *context);
    svc::CUserData read;
    ASSERT_EQ(ServiceLoad(read, security(), engineBytes), S_OK);
    EXPECT_EQ(read.signerName, "Dana Signer");
    EXPECT_EQ(read.description, "for contracts");
    EXPECT_EQ(read.monikerName, "contract.doc");
    EXPECT_EQ(read.created, 1000000u);
    EXPECT_EQ(read.modified, 0xF0000000u);
    EXPECT_EQ(read.publicKey, publicKey);
    BYTE* signature = nullptr;
    DWORD signatureLength = 0;
    ASSERT_TRUE(engine.GetPasswordSignature(&signature, &signatureLength));
    EXPECT_EQ(read.passwordSignature, Bytes(signature, signature + signatureLength));
    EXPECT_EQ(read.x509Signer, 1u);
    // Equal bytes also require that enciphering the same text under the same session key gives the
    // same result again.
    EXPECT_EQ(ServiceStore(read, security()), engineBytes);

    svc::CUserData service;
    // The byte 80 is the euro sign in the Windows-1252 code page, so the name has to survive as
    // raw bytes, not as ASCII.
    service.signerName = "Ann \x80";
    service.description = "";
    service.monikerName = "";
    service.created = 7;
    service.modified = 8;
    service.publicKey = publicKey;
    service.passwordSignature = {1, 2, 3};
    const Bytes serviceBytes = ServiceStore(service, security());
    CUserData back;
    back.SetErrorHolder(context.get());
    ASSERT_EQ(EngineLoad(back, *context, serviceBytes), S_OK);
    CUserInfo info;
    ASSERT_TRUE(back.GetUserData(&info));
    EXPECT_EQ(info.signerName, "Ann \x80");
    EXPECT_EQ(info.description, "");
    EXPECT_EQ(info.monikerName, "");
    EXPECT_EQ(info.created.GetTime(), 7);
    EXPECT_EQ(info.modified.GetTime(), 8);
    // The service part was stored without setting its signer flag, so the engine must read its
    // default as false.
    EXPECT_FALSE(back.IsX509Signer());
    ASSERT_TRUE(back.GetPasswordSignature(&signature, &signatureLength));
    // The inner parentheses keep the commas of the braced list from being taken as separators of
    // macro arguments.
    EXPECT_EQ(Bytes(signature, signature + signatureLength), (Bytes{1, 2, 3}));
    EXPECT_EQ(EngineStore(back, *context), serviceBytes);
}

TEST_F(RecordCross, FontDataReadsAcross) {
    CFontData engine;
    engine.SetErrorHolder(context.get());
    // A font of 5000 bytes shows that a length beyond one byte is carried across.
    const Bytes font(5000, 0x3C);
    engine.SetFontData("Caf\xE9 Ink", font.data(), DWORD(font.size()));
    const Bytes engineBytes = EngineStore(engine, *context);
    svc::CFontData read;
    ASSERT_EQ(ServiceLoad(read, security(), engineBytes), S_OK);
    EXPECT_EQ(read.faceName, u"Caf\u00E9 Ink");
    EXPECT_EQ(read.fontBytes, font);
    EXPECT_EQ(ServiceStore(read, security()), engineBytes);

    svc::CFontData service;
    // The euro sign is U+20AC in wide text and the single byte 80 in Windows-1252. Taking the text
    // for Latin-1, which has no euro, would not give the byte expected below.
    service.faceName = u"Ink \u20AC";
    service.fontBytes = {0, 1, 0, 0};
    const Bytes serviceBytes = ServiceStore(service, security());
    CFontData back;
    back.SetErrorHolder(context.get());
    ASSERT_EQ(EngineLoad(back, *context, serviceBytes), S_OK);
    CFontInfo info;
    ASSERT_TRUE(back.GetFontData(&info));
    EXPECT_EQ(info.faceName, "Ink \x80");
    EXPECT_EQ(Bytes(info.fontBytes, info.fontBytes + info.fontLength), service.fontBytes);
    EXPECT_EQ(EngineStore(back, *context), serviceBytes);
}

// The service side keeps the first line's settings as fields of the part and the second line in a
// member of its own. Both must be written back, or the engine would lose its second line.
TEST_F(RecordCross, CaptionSettingsKeepBothEngineLines) {
    CWatermark engine;
    FillCaptions(engine);
    const Bytes engineBytes = EngineStore(engine, *context);
    svc::CWatermark read;
    ASSERT_EQ(ServiceLoad(read, security(), engineBytes), S_OK);
    const CaptionLine& first = engine.GetLine(0);
    EXPECT_EQ(read.text, u"Dana \u00E9");
    EXPECT_EQ(read.useCaption, first.useCaption);
    EXPECT_EQ(read.allowSuspend, first.allowToSuspend);
    EXPECT_EQ(read.suspendCaption, first.suspendCaption);
    EXPECT_EQ(read.fourthFlag, first.fourthFlag);
    EXPECT_EQ(read.horizontalAlignment, first.horizontal);
    EXPECT_EQ(read.verticalAlignment, first.vertical);
    EXPECT_EQ(read.colour, first.color);
    ExpectSameFont(read.font, first.font);
    // Checked before the second line is read, since one further line is what makes that member
    // meaningful.
    ASSERT_EQ(read.furtherLines, 1u);
    EXPECT_EQ(read.secondLine.text, "Signed with Corvane");
    EXPECT_EQ(ServiceStore(read, security()), engineBytes);

    // Only some fields are set, so the checks below also cover defaults: the first line comes back
    // aligned to the bottom and the second to the top.
    svc::CWatermark service;
    service.text = u"Ann";
    service.useCaption = 1;
    service.horizontalAlignment = DT_LEFT;
    service.colour = 0x00FF00;
    service.font = FieldFont(-20, 400, u"Deja Vu \u00C9");
    service.secondLine.text = "below";
    const Bytes serviceBytes = ServiceStore(service, security());
    CWatermark back;
    back.SetErrorHolder(context.get());
    ASSERT_EQ(EngineLoad(back, *context, serviceBytes), S_OK);
    EXPECT_EQ(back.GetText(0), "Ann");
    EXPECT_EQ(back.GetLine(0).useCaption, 1u);
    EXPECT_EQ(back.GetHorizontal(0), DWORD(DT_LEFT));
    EXPECT_EQ(back.GetVertical(0), DWORD(DT_BOTTOM));
    EXPECT_EQ(back.GetColor(0), COLORREF(0x00FF00));
    ExpectSameFont(service.font, back.GetLogFont(0));
    EXPECT_EQ(back.GetText(1), "below");
    EXPECT_EQ(back.GetVertical(1), DWORD(DT_TOP));
    EXPECT_EQ(EngineStore(back, *context), serviceBytes);
}

TEST_F(RecordCross, ObjectStatesReadAcross) {
    CObjectState engine;
    engine.SetErrorHolder(context.get());
    engine.SetStateText(CObjectState::kValid, "Verified");
    // 300 characters do not fit a one-byte length. The archive writes FF and then the word 2C 01,
    // so the longer length form is tested here.
    engine.SetStateText(CObjectState::kInvalid, std::string(300, 'x').c_str());
    engine.SetLogFont(Font(-11, 700, "Tahoma"));
    const Bytes engineBytes = EngineStore(engine, *context);
    svc::CObjectState read;
    ASSERT_EQ(ServiceLoad(read, security(), engineBytes), S_OK);
    EXPECT_EQ(read.verifiedText, u"Verified");
    // This text was not set above, so it is the engine's default that crosses over.
    EXPECT_EQ(read.unsignedText, u"Unsigned");
    EXPECT_EQ(read.invalidText, std::u16string(300, u'x'));
    ExpectSameFont(read.font, engine.GetLogFont());
    EXPECT_EQ(ServiceStore(read, security()), engineBytes);

    svc::CObjectState service;
    service.verifiedText = u"OK \u00E9";
    service.font = FieldFont(8, 100, u"Mono");
    const Bytes serviceBytes = ServiceStore(service, security());
    CObjectState back;
    back.SetErrorHolder(context.get());
    ASSERT_EQ(EngineLoad(back, *context, serviceBytes), S_OK);
    EXPECT_EQ(back.GetStateText(CObjectState::kValid), "OK \xE9");
    // The service part leaves this text empty, and the engine must take the empty text over
    // instead of keeping its own default.
    EXPECT_EQ(back.GetStateText(CObjectState::kUnsigned), "");
    ExpectSameFont(service.font, back.GetLogFont());
    EXPECT_EQ(EngineStore(back, *context), serviceBytes);
}

TEST_F(RecordCross, InkmarkObjectRecordReadsAcross) {
    // No error holder is set, because this part brings its own context.
    CCryptData engine;
    engine.SetSignerNotes("notes");
    ASSERT_TRUE(engine.GetPieceSignatures()->Add(NewHash({1, 2, 3})));
    ASSERT_TRUE(engine.GetPieceSignatures()->Add(NewHash({4, 5})));
    const Bytes engineBytes = EngineStore(engine, *context);
    svc::CCryptData read;
    ASSERT_EQ(ServiceLoad(read, security(), engineBytes), S_OK);
    EXPECT_TRUE(read.signature.empty());
    EXPECT_EQ(read.signerNotes, "notes");
    EXPECT_EQ(read.keyLocation, "");
    ASSERT_EQ(read.pieceSignatures.GetCount(), 2u);
    read.pieceSignatures.MoveFirst();
    EXPECT_EQ(static_cast<svc::CHash*>(read.pieceSignatures.GetCurrent())->signature, (Bytes{1, 2, 3}));
    EXPECT_EQ(read.marker, 1u);
    EXPECT_EQ(ServiceStore(read, security()), engineBytes);

    // An inkmark holds either one signature over the whole text or a list of piece signatures.
    // Both forms are tested: the first must give a length of 3 and no pieces, the second a length
    // of 0 and one piece.
    for (const bool whole : {true, false}) {
        SCOPED_TRACE(whole);
        svc::CCryptData service;
        service.keyLocation = "C:\\ink.dmk";
        service.signerNotes = "n";
        service.reserved = 5;
        service.stationId = "12345-OEM  01/02/2003";
        if (whole)
            service.signature = {9, 8, 7};
        else
            ASSERT_TRUE(service.pieceSignatures.Add(NewServiceHash({6})));
        const Bytes serviceBytes = ServiceStore(service, security());
        CCryptData back;
        ASSERT_EQ(EngineLoad(back, *context, serviceBytes), S_OK);
        EXPECT_EQ(back.GetKeyLocation(), "C:\\ink.dmk");
        EXPECT_EQ(back.GetSignerNotes(), "n");
        EXPECT_EQ(back.GetReserved(), 5u);
        EXPECT_EQ(back.GetStationId(), "12345-OEM  01/02/2003");
        EXPECT_EQ(back.GetSignatureLength(), whole ? 3u : 0u);
        EXPECT_EQ(back.GetPieceSignatures()->GetCount(), whole ? 0u : 1u);
        // With a whole signature the list is empty and has no current hash to look at.
        if (!whole) {
            EXPECT_EQ(HashBytes(back.GetPieceSignatures()->GetCurrent()), Bytes{6});
        }
        EXPECT_EQ(EngineStore(back, *context), serviceBytes);
    }
}

TEST_F(RecordCross, HistoryReadsAcrossEventByEvent) {
    CSignEventList engine;
    FillHistory(engine);
    const Bytes engineBytes = EngineStore(engine, *context);
    svc::CSignEventList read;
    ASSERT_EQ(ServiceLoad(read, security(), engineBytes), S_OK);
    ASSERT_EQ(read.GetCount(), 2u);
    // Both lists keep a current position, so they are set to their first event and then moved on
    // together. The count of 2 was asserted above, so both have an event at each step.
    engine.MoveFirst();
    read.MoveFirst();
    for (int i = 0; i < 2; ++i) {
        const auto* event = static_cast<const svc::CSignEvent*>(read.GetCurrent());
        const CSignEvent* expected = engine.GetCurrent();
        // The engine's time is wider than the record's, so it is cut to 32 bits for the
        // comparison.
        EXPECT_EQ(event->time, DWORD(expected->GetTime().GetTime()));
        EXPECT_EQ(event->userName, expected->GetUserName().str());
        EXPECT_EQ(event->eventCode, expected->GetCode());
        EXPECT_EQ(event->computerName, expected->GetComputerName().str());
        EXPECT_EQ(event->tokenText, expected->GetTokenText().str());
        engine.MoveNext();
        read.MoveNext();
    }
    EXPECT_EQ(ServiceStore(read, security()), engineBytes);

    svc::CSignEventList service;
    for (const auto& e : {ServiceEvent(1, "ann", 1, "desk", ""), ServiceEvent(2, "", 4, "", "eToken")})
        ASSERT_TRUE(service.Add(new svc::CSignEvent(e)));
    const Bytes serviceBytes = ServiceStore(service, security());
    CSignEventList back;
    back.SetErrorHolder(context.get());
    ASSERT_EQ(EngineLoad(back, *context, serviceBytes), S_OK);
    ASSERT_EQ(back.GetCount(), 2u);
    back.MoveFirst();
    EXPECT_EQ(back.GetCurrent()->GetComputerName(), "desk");
    back.MoveNext();
    EXPECT_EQ(back.GetCurrent()->GetCode(), 4u);
    EXPECT_EQ(back.GetCurrent()->GetTokenText(), "eToken");
    EXPECT_EQ(EngineStore(back, *context), serviceBytes);
}

// ---- lying records

// Where a record holds its lengths and counts, found by walking it as its layout says.
class Walk {
public:
    // The form tells Lying how a number can be widened to 32 bits: a Dword already has them, while
    // a Text length and a Count need escape bytes in front.
    enum class Form { Dword, Text, Count };
    // Says where a length or count starts and how many bytes the number itself takes. The data
    // that it describes is not part of the width.
    struct Field {
        size_t offset;
        Form form;
        size_t width;
    };

    // Keeps a reference, so the record must outlive the walk.
    explicit Walk(const Bytes& bytes) : bytes_(bytes) {}

    // A class header is six bytes followed by a name whose length is the word at offset 4: with 9
    // there, the walk moves 15 bytes. The name length is not noted as a field, so it is not
    // overwritten later.
    void Header() { at_ += 6 + Word(at_ + 4); }
    // A further object of a class already named in the archive has a two-byte tag in place of the
    // full header.
    void Reference() { at_ += 2; }
    void Value() { at_ += 4; }
    // A narrow LOGFONT takes 60 bytes: five LONGs, eight single bytes and a face of 32.
    void Font() { at_ += 60; }
    // Notes the position before moving past the number, and returns the number so that a layout
    // can skip the data it describes.
    DWORD Length() {
        fields_.push_back({at_, Form::Dword, 4});
        const DWORD value = Dword(at_);
        at_ += 4;
        return value;
    }
    // The right side is evaluated first, so the four bytes that Length passes are counted too: a
    // length of 3 moves the walk by 7 in all.
    void Run() { at_ += Length(); }
    // An enciphered item: its plain length, its enciphered length and bytes.
    void Item() {
        Length();
        Run();
    }
    void Text() {
        // A text length below 255 takes one byte. Otherwise FF is followed by a word, and if that
        // word is FFFF by a dword as well, which makes widths of 1, 3 and 7. A length of 300 is
        // stored as FF 2C 01, so its width is 3.
        const size_t width = bytes_.at(at_) < 0xFF ? 1 : (Word(at_ + 1) == 0xFFFF ? 7 : 3);
        const DWORD length = width == 1 ? bytes_[at_] : (width == 3 ? Word(at_ + 1) : Dword(at_ + 3));
        fields_.push_back({at_, Form::Text, width});
        at_ += width + length;
    }
    // Reads the short form of a count, a plain word. The word FFFF would announce a dword after
    // it, which the small test lists do not reach.
    DWORD Count() {
        fields_.push_back({at_, Form::Count, 2});
        const DWORD count = Word(at_);
        at_ += 2;
        return count;
    }
    void Skip(size_t bytes) { at_ += bytes; }

    // A layout that is too short or reads a wrong place would miss fields, so the walk must end
    // exactly at the record's last byte.
    const std::vector<Field>& Fields() {
        EXPECT_EQ(at_, bytes_.size()) << "the layout walks the whole record";
        return fields_;
    }

private:
    // The shift binds tighter than the bitwise or, so the second byte becomes the high one: 2C 01
    // reads as 0x012C.
    DWORD Word(size_t at) const { return DWORD(bytes_.at(at)) | DWORD(bytes_.at(at + 1)) << 8; }
    DWORD Dword(size_t at) const { return Word(at) | Word(at + 2) << 16; }

    const Bytes& bytes_;
    size_t at_ = 0;
    std::vector<Field> fields_;
};

// The record with one field replaced by a lie in the field's longest form.
Bytes Lying(const Bytes& record, const Walk::Field& field, DWORD lie) {
    // These bytes announce the longest form: FF FF FF before the dword of a text length, FF FF
    // before that of a count. A Dword field needs none.
    Bytes form;
    if (field.form == Walk::Form::Text)
        form = {0xFF, 0xFF, 0xFF};
    else if (field.form == Walk::Form::Count)
        form = {0xFF, 0xFF};
    // The lie goes in with its low byte first, so 0x7FFFFFFF becomes FF FF FF 7F.
    form.insert(form.end(), {BYTE(lie), BYTE(lie >> 8), BYTE(lie >> 16), BYTE(lie >> 24)});
    Bytes lying(record.begin(), record.begin() + ptrdiff_t(field.offset));
    lying.insert(lying.end(), form.begin(), form.end());
    // Leaves out the old number but keeps what followed it, so the count of bytes after the field
    // stays the same even where the new form is wider.
    lying.insert(lying.end(), record.begin() + ptrdiff_t(field.offset + field.width), record.end());
    return lying;
}

// Ties a good record to its layout and to the readers that are given its altered copies.
struct RecordKind {
    const char* name;
    Bytes record;
    std::function<void(Walk&)> layout;
    // The error a reader that held `record` leaves after reading `lying`, and its record afterwards.
    std::function<std::pair<int, Bytes>(const Bytes& lying)> engine;
    // The error must be one of these. The lists of objects accept two codes, as the failure may be
    // reported for an element or for the list.
    std::vector<int> engineErrors;
    // Left empty for records that have no service part in this test.
    std::function<std::pair<HRESULT, Bytes>(const Bytes& lying)> service;
};

template <class Part>
std::function<std::pair<int, Bytes>(const Bytes&)> EngineReader(CSecurityContext& shared, const Bytes& record,
                                                                std::function<void(Part&)> setUp) {
    // The record and the setup are copied into the closure, but the context is held by reference
    // and must outlive it. A fresh part is made for each call, so one lie cannot affect the next.
    return [&shared, record, setUp](const Bytes& lying) {
        Part part;
        setUp(part);
        CSecurityContext& context = ContextOf(part, shared);
        // The good record is loaded first, so that the part has values which a failed load could
        // destroy.
        EXPECT_EQ(EngineLoad(part, context, record), S_OK);
        EngineLoad(part, context, lying);
        // The error is read before the part is stored again, so that the store has no influence on
        // it.
        const int error = context.GetError();
        return std::pair{error, EngineStore(part, context)};
    };
}

template <class Part>
std::function<std::pair<HRESULT, Bytes>(const Bytes&)> ServiceReader(ISecurity* security,
                                                                     const Bytes& record) {
    // Works like EngineReader, except that the error is the result of the load itself and not a
    // code left in a context.
    return [security, record](const Bytes& lying) {
        Part part;
        EXPECT_EQ(ServiceLoad(part, security, record), S_OK);
        const HRESULT hr = ServiceLoad(part, security, lying);
        return std::pair{hr, ServiceStore(part, security)};
    };
}

TEST_F(RecordCross, LyingLengthsAndCountsGiveEachReadersErrorAndChangeNothing) {
    CSecurityContext& shared = *context;
    // A generic lambda, so that the same setup can be passed for parts of different classes.
    const auto holder = [&](auto& part) { part.SetErrorHolder(&shared); };

    CUserData user;
    FillUserData(user);
    CFontData font;
    font.SetErrorHolder(context.get());
    const Bytes fontBytes(40, 0x11);
    font.SetFontData("Ink", fontBytes.data(), DWORD(fontBytes.size()));
    CWatermark captions;
    FillCaptions(captions);
    CObjectState states;
    states.SetErrorHolder(context.get());
    CCryptData ink;
    ASSERT_TRUE(ink.GetPieceSignatures()->Add(NewHash({1, 2, 3})));
    ASSERT_TRUE(ink.GetPieceSignatures()->Add(NewHash({4})));
    CCryptData wholeInk;
    svc::CCryptData whole;
    whole.signature = {9, 8, 7};
    whole.stationId = "station";
    // The whole signature is set on a service part and reaches the engine's part through a record.
    ASSERT_EQ(EngineLoad(wholeInk, *context, ServiceStore(whole, security())), S_OK);
    CSignEventList history;
    FillHistory(history);
    CSigShow drawing;
    drawing.SetErrorHolder(context.get());
    // Three coordinate pairs make six words, and the single count of 3 matches them.
    std::vector<WORD> points = {0, 0, 10, 0, 10, 10}, counts = {3};
    drawing.SetPoints(points, counts, 1, 20, 20);
    CSignIDList ids;
    ids.SetErrorHolder(context.get());
    // Two objects of one class give the record both a full class header and a short reference,
    // which its layout has to follow.
    for (DWORD id : {5u, 6u}) {
        auto* made = new CSignID;
        made->SetId(id);
        ids.AddSorted(made);
    }
    CCardNumberList tokens;
    tokens.SetSecurityContext(context.get());
    auto* binding = new CCardNumber;
    // The value comes from the COM task allocator and is handed to the binding. The test does not
    // free it.
    auto* value = static_cast<BYTE*>(CoTaskMemAlloc(4));
    std::memset(value, 0x42, 4);
    binding->Set(value, 4, "card", TOKEN_SMARTCARD, 0);
    ASSERT_TRUE(tokens.Add(binding));

    const auto userLayout = [](Walk& w) {
        w.Header();
        w.Item();
        w.Item();
        // Both lengths stand before both blocks of data, so they are read first and the blocks
        // skipped together.
        const DWORD keyLength = w.Length();
        const DWORD signatureLength = w.Length();
        w.Skip(keyLength + signatureLength);
        w.Value();
        w.Value();
        // The data here is one byte longer than its length says, so a length of 12 moves the walk
        // by 13 after the number.
        w.Skip(w.Length() + 1);
        w.Value();
    };
    const auto captionLine = [](Walk& w) {
        w.Item();
        // Seven plain numbers stand between a line's enciphered text and its font.
        for (int i = 0; i < 7; ++i)
            w.Value();
        w.Font();
    };
    const auto historyEvent = [](Walk& w) {
        w.Text();
        w.Value();
        w.Value();
        w.Value();
        w.Text();
        w.Value();
        w.Text();
    };
    const std::vector<int> notReadable = {61450};
    const std::vector<int> listNotReadable = {61450, 61452};
    // The engine stores these records, and both sides' readers start from them. They are also the
    // bytes expected back after a failed load.
    const Bytes userRecord = EngineStore(user, shared);
    const Bytes fontRecord = EngineStore(font, shared);
    const Bytes captionRecord = EngineStore(captions, shared);
    const Bytes statesRecord = EngineStore(states, shared);
    const Bytes inkRecord = EngineStore(ink, shared);
    const Bytes wholeRecord = EngineStore(wholeInk, shared);
    const Bytes historyRecord = EngineStore(history, shared);
    const Bytes drawingRecord = EngineStore(drawing, shared);
    const Bytes idsRecord = EngineStore(ids, shared);
    const Bytes tokensRecord = EngineStore(tokens, shared);
    const Bytes keyRecord = EngineStore(sign, shared);

    const RecordKind kinds[] = {
        {"user data", userRecord, userLayout, EngineReader<CUserData>(shared, userRecord, holder),
         notReadable, ServiceReader<svc::CUserData>(security(), userRecord)},
        {"font data", fontRecord,
         [](Walk& w) {
             w.Header();
             w.Item();
             w.Item();
         },
         EngineReader<CFontData>(shared, fontRecord, holder), notReadable,
         ServiceReader<svc::CFontData>(security(), fontRecord)},
        {"caption settings", captionRecord,
         [&](Walk& w) {
             w.Header();
             captionLine(w);
             w.Value(); // the number of further lines, not a length
             captionLine(w);
         },
         EngineReader<CWatermark>(shared, captionRecord, holder), notReadable,
         ServiceReader<svc::CWatermark>(security(), captionRecord)},
        {"object states", statesRecord,
         [](Walk& w) {
             w.Header();
             w.Text();
             w.Text();
             w.Text();
             w.Font();
         },
         EngineReader<CObjectState>(shared, statesRecord, holder), notReadable,
         ServiceReader<svc::CObjectState>(security(), statesRecord)},
        {"inkmark object with piece signatures", inkRecord,
         [](Walk& w) {
             w.Header();
             // The signature over the whole text is empty here, so this passes its length of zero
             // and nothing else.
             w.Run();
             w.Text();
             w.Text();
             w.Value();
             // From this text to the second hash is the block of piece signatures. The layout for
             // a whole-text signature below lacks it and goes straight on to the last number and
             // text.
             w.Text();
             w.Length();
             w.Count();
             w.Header();
             w.Run();
             // The first hash has named the class, so the second starts with a short reference.
             w.Reference();
             w.Run();
             w.Value();
             w.Text();
         },
         EngineReader<CCryptData>(shared, inkRecord, [](CCryptData&) {}), notReadable,
         ServiceReader<svc::CCryptData>(security(), inkRecord)},
        {"inkmark object with a whole-text signature", wholeRecord,
         [](Walk& w) {
             w.Header();
             w.Run();
             w.Text();
             w.Text();
             w.Value();
             w.Value();
             w.Text();
         },
         EngineReader<CCryptData>(shared, wholeRecord, [](CCryptData&) {}), notReadable,
         ServiceReader<svc::CCryptData>(security(), wholeRecord)},
        {"history", historyRecord,
         [&](Walk& w) {
             w.Count();
             w.Header();
             historyEvent(w);
             w.Reference();
             historyEvent(w);
         },
         EngineReader<CSignEventList>(shared, historyRecord, holder), listNotReadable,
         ServiceReader<svc::CSignEventList>(security(), historyRecord)},
        {"private key", keyRecord,
         [](Walk& w) {
             w.Text();
             w.Value(); // the plain length describes no bytes of the record
             w.Run();
             w.Value();
         },
         EngineReader<CSign>(shared, keyRecord, holder), notReadable, nullptr},
        {"drawing",
         drawingRecord,
         [](Walk& w) {
             w.Header();
             // The elements are two bytes wide, so a count of 6 skips 12 bytes. The count is read
             // before Skip moves on.
             w.Skip(2 * w.Count());
             w.Skip(2 * w.Count());
             w.Value();
             w.Skip(4);
             w.Value();
         },
         EngineReader<CSigShow>(shared, drawingRecord, holder),
         {61446},
         nullptr},
        {"identifiers", idsRecord,
         [](Walk& w) {
             w.Count();
             w.Header();
             w.Value();
             w.Reference();
             w.Value();
         },
         EngineReader<CSignIDList>(shared, idsRecord, holder), listNotReadable, nullptr},
        {"token list", tokensRecord,
         [](Walk& w) {
             w.Count();
             w.Header();
             w.Text();
             w.Value();
             w.Value();
             w.Run();
             w.Value();
             w.Value();
             w.Value();
         },
         EngineReader<CCardNumberList>(shared, tokensRecord,
                                       [&](CCardNumberList& list) { list.SetSecurityContext(&shared); }),
         listNotReadable, nullptr},
    };
    // Puts three lies into each noted field of each record, one at a time, so an error can be
    // traced to a single number.
    for (const RecordKind& kind : kinds) {
        SCOPED_TRACE(kind.name);
        Walk walk(kind.record);
        kind.layout(walk);
        const std::vector<Walk::Field> fields = walk.Fields();
        // Without a field the loop below would check nothing and the test would still pass.
        ASSERT_FALSE(fields.empty());
        for (const Walk::Field& field : fields) {
            // Counts the bytes after the number: in a record of 100 bytes, a field at 20 that is 4
            // wide leaves 76, so the first lie is 77, the smallest length that cannot fit.
            const DWORD left = DWORD(kind.record.size() - field.offset - field.width);
            // 0x7FFFFFFF is the largest signed 32-bit number. 0xFFFFFFFF is -1 when taken as
            // signed and wraps to 0 when one is added, so a check made after such a sum would let
            // it pass.
            for (const DWORD lie : {left + 1, 0x7FFFFFFFu, 0xFFFFFFFFu}) {
                SCOPED_TRACE(::testing::Message() << "field at " << field.offset << " lies " << lie);
                const Bytes lying = Lying(kind.record, field, lie);
                const auto [error, engineAfter] = kind.engine(lying);
                EXPECT_NE(std::find(kind.engineErrors.begin(), kind.engineErrors.end(), error),
                          kind.engineErrors.end())
                    << "engine error " << error;
                // The part held the good record before the lie, so equal bytes mean that nothing
                // of the failed load was kept.
                EXPECT_EQ(engineAfter, kind.record) << "the engine's part keeps its values";
                if (kind.service) {
                    const auto [result, serviceAfter] = kind.service(lying);
                    // The service side gives the same result for each lie, whichever field holds
                    // it.
                    EXPECT_EQ(result, E_OUTOFMEMORY);
                    EXPECT_EQ(serviceAfter, kind.record) << "the record keeps its values";
                }
            }
        }
    }
}

} // namespace
