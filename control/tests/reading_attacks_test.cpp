// A document changed after signing so that its reader reads it differently reads invalid, through the control
// with a signer's inkmark and a typed log-in; the document as signed still verifies. The first three kinds
// of change are made on documents as LibreOffice saves them (fixtures/reading/make-fixtures.py), the others
// on RTF written by hand: a reader that is shown text it did not see, reads text another way, meets other
// text outside the body, reads the same bytes in another code page, or is shown another field or number.
#include "holder_flow_fixture.h"

#include <filesystem>

namespace vexel::testing {
namespace {

std::string readingFixture(const std::string& name) {
    return readFile(std::filesystem::path(CONTROL_FIXTURES) / "reading" / (name + ".rtf"));
}

struct Change {
    const char* what;
    std::string from, to;
    DWORD state; // what the changed document reads
};

class ReadingAttackTest : public HolderFlowTest {
protected:
    // Signs `rtf`, then verifies it changed in each way: each reads as its case says, and `rtf` itself
    // still verifies afterwards.
    void ExpectChanges(const std::string& rtf, std::initializer_list<Change> changes) {
        EmbeddedControl& control = SignedWhenNamed(rtf);
        for (const Change& c : changes) {
            std::string changed = rtf;
            const size_t at = changed.find(c.from);
            ASSERT_NE(at, std::string::npos) << c.what;
            changed.replace(at, c.from.size(), c.to);
            ExpectVerified(control, changed, c.state, c.what);
        }
        ExpectVerified(control, rtf, kStateVerified);
    }
};

// A word the signer did not see ("not" hidden, white on the page, a point high, scaled or squeezed to
// nothing) or saw as removed (deleted, struck): shown plainly afterwards, "I do agree to pay" becomes "I do
// not agree to pay".
TEST_F(ReadingAttackTest, TextTheSignerDidNotSeeShownAfterwardsReadsInvalid) {
    const std::string shown = readingFixture("unseen-plain");
    for (const char* way : {"hidden", "white", "tiny", "scaled", "squeezed", "deleted", "struck"}) {
        SCOPED_TRACE(way);
        const std::string signedDocument = readingFixture(std::string("unseen-") + way);
        EmbeddedControl& control = SignedWhenNamed(signedDocument);
        ExpectVerified(control, shown, kStateInvalid);
        ExpectVerified(control, signedDocument, kStateVerified);
        control.Close();
    }
}

// "106" raised into "10⁶", "H2O" lowered into "H₂O", "us" in capitals or small capitals, "100 - 200" in a
// right-to-left paragraph (shown as "200 - 100").
TEST_F(ReadingAttackTest, TextReadAnotherWayReadsInvalid) {
    EmbeddedControl& control = SignedWhenNamed(readingFixture("read-plain"));
    for (const char* way : {"super", "sub", "caps", "smallcaps", "rtl"})
        ExpectVerified(control, readingFixture(std::string("read-") + way), kStateInvalid, way);
    ExpectVerified(control, readingFixture("read-plain"), kStateVerified);
}

// The header, the footer, the footnote, a text box and a shape's text are on the page a reader reads.
TEST_F(ReadingAttackTest, TextOutsideTheBodyChangedReadsInvalid) {
    EmbeddedControl& control = SignedWhenNamed(readingFixture("outside-signed"));
    for (const char* part : {"header", "footer", "footnote", "frame", "shape"})
        ExpectVerified(control, readingFixture(std::string("outside-") + part), kStateInvalid, part);
    ExpectVerified(control, readingFixture("outside-signed"), kStateVerified);
}

// The same bytes in another code page read other words: "Петру" becomes "Οεςπσ".
TEST_F(ReadingAttackTest, BytesReadInAnotherCodePageReadInvalid) {
    const std::string rtf =
        R"({\rtf1\ansi\ansicpg1251\deff0{\fonttbl{\f0 Times;}{\f1\fcharset204 Arial Cyr;})"
        R"({\f2\fcharset128 MS Mincho;}{\f3\fcharset2 Symbol;}})"
        R"(\pard Pay \'cf\'e5\'f2\'f0\'f3 100\par)"
        R"(\f1 Pay \'c8\'e2\'e0\'ed\'f3 200\par)"
        R"(\f2 Pay \'8e\'78\'95\'a5 300\par)"
        R"(\f3 p\f0  = 3.14\par})";
    ExpectChanges(rtf, {
                           {"the document's code page", R"(\ansicpg1251)", R"(\ansicpg1253)", kStateInvalid},
                           {"a font's character set", R"(\fcharset204)", R"(\fcharset161)", kStateInvalid},
                           {"a double-byte font's", R"(\fcharset128)", R"(\fcharset134)", kStateInvalid},
                           {"a symbol font made a letter font", R"(\fcharset2 Symbol)",
                            R"(\fcharset0 Symbol)", kStateInvalid},
                       });
}

// A field is signed as its reader shows it: a SYMBOL field's character and font, whatever result it stored;
// a date by its instruction, so a result stored again another day still verifies; list numbers as the list
// table counts them, whatever number was stored beside them; merged cells, section and column breaks.
TEST_F(ReadingAttackTest, FieldsListsAndCellsReadAsShown) {
    const std::string rtf =
        R"({\rtf1\ansi\deff0{\fonttbl{\f0 Times;}{\f1\fcharset2 Symbol;}})"
        R"({\*\listtable{\list{\listlevel\levelnfc0\levelstartat1{\leveltext\'02\'00.;}{\levelnumbers\'01;}})"
        R"(\listid1}}{\*\listoverridetable{\listoverride\listid1\ls1}})"
        R"(\pard Angle {\field{\*\fldinst SYMBOL 97 \\f "Symbol"}{\fldrslt a}} of 10 m)"
        R"({\field{\*\fldinst SYMBOL 178}{\fldrslt \'b2}}\par)"
        R"(Signed on {\field{\*\fldinst DATE \\@ "dd.MM.yyyy"}{\fldrslt 06.05.2024}}\par)"
        R"(\ls1{\listtext 1.\tab}Pay Bob\par{\listtext 2.\tab}Pay Carol\par\pard)"
        R"(\trowd\cellx2000\cellx4000\cellx6000\intbl Bob\cell 100\cell 200\cell\row)"
        R"(\pard Left{}Right{}End\par})";
    ExpectChanges(rtf, {
                           {"a symbol's character", "SYMBOL 97", "SYMBOL 98", kStateInvalid},
                           {"a symbol's font", R"(\\f "Symbol")", R"(\\f "Wingdings")", kStateInvalid},
                           {"another symbol, its result kept", "SYMBOL 178", "SYMBOL 179", kStateInvalid},
                           {"a date's format", R"(\\@ "dd.MM.yyyy")", R"(\\@ "yyyy")", kStateInvalid},
                           {"the date stored again the next day", "06.05.2024", "07.05.2024", kStateVerified},
                           {"a list's first number", R"(\levelstartat1)", R"(\levelstartat5)", kStateInvalid},
                           {"the number stored beside the list", R"({\listtext 2.\tab})",
                            R"({\listtext 7.\tab})", kStateVerified},
                           {"cells merged", R"(\cellx2000\cellx4000)", R"(\clmgf\cellx2000\clmrg\cellx4000)",
                            kStateInvalid},
                           {"a column break", "Left{}Right", R"(Left\column Right)", kStateInvalid},
                           {"a section break", "Right{}End", R"(Right\sect End)", kStateInvalid},
                       });
}

} // namespace
} // namespace vexel::testing
