// The framework's property set: what it reads back, and what it refuses before reading further.
#include "corvane/ole/property_set.h"

#include <gtest/gtest.h>

namespace {

using corvane::ole::PropertySet;
using corvane::ole::ReadPropertySet;

// Writes one small property set to bytes and feeds them to the reader, first whole and then
// damaged in one place at a time. typicalBytes sets five values but yields four, since the last
// replaces BorderStyle. The damaged copies depend on its first value being "_Version", so changing
// that name moves the offsets they patch.
std::vector<BYTE> typicalBytes() {
    PropertySet set;
    set.Set("_Version", VT_UI4, 0x10000);
    set.Set("ForeColor", VT_UI4, 0x80000008);
    set.Set("BorderStyle", VT_I2, -1);
    set.Set("HTMLLoaded", VT_BOOL, 1);
    set.Set("bordersTYLE", VT_I2, 2); // names compare without regard to case: this replaces the one before
    return set.ToBytes();
}

TEST(PropertySet, ReadsBackWhatItWrote) {
    PropertySet read;
    ASSERT_EQ(ReadPropertySet(typicalBytes(), read), S_OK);
    ASSERT_EQ(read.Values().size(), 4u);
    ASSERT_NE(read.Find("BORDERSTYLE"), nullptr);
    EXPECT_EQ(read.Find("borderstyle")->value, 2);
    EXPECT_EQ(read.Find("ForeColor")->type, VT_UI4);
    EXPECT_EQ(DWORD(read.Find("ForeColor")->value), 0x80000008u);
    EXPECT_EQ(read.Find("Missing"), nullptr);
}

TEST(PropertySet, MalformedBytesAreRefusedWhole) {
    const std::vector<BYTE> good = typicalBytes();
    struct Case {
        const char* what;
        std::vector<BYTE> bytes;
        HRESULT expected;
    };
    std::vector<BYTE> badType = good;
    // Skips the 8 header bytes, the name's length byte and the 8 letters of "_Version", landing on
    // byte 17.
    badType[8 + 1 + 8] = VT_BSTR; // the first value's type
    std::vector<BYTE> unnamed = good;
    // Byte 8 is the first name's length.
    unnamed[8] = 0;
    std::vector<BYTE> tooMany = good;
    // The count is stored low byte first from byte 4: 0x0401 is 1025.
    tooMany[4] = 0x01, tooMany[5] = 0x04; // 1025 values
    std::vector<BYTE> otherFormat = good;
    otherFormat[0] = 2;
    const Case cases[] = {
        {"empty", {}, STG_E_READFAULT},
        {"cut inside a value", {good.begin(), good.end() - 3}, STG_E_READFAULT},
        {"a type the set cannot hold", badType, STG_E_DOCFILECORRUPT},
        {"a value without a name", unnamed, STG_E_DOCFILECORRUPT},
        {"more values than a set holds", tooMany, STG_E_DOCFILECORRUPT},
        {"another format", otherFormat, STG_E_DOCFILECORRUPT},
    };
    for (const Case& c : cases) {
        PropertySet read;
        // Reading must change the target only after all the bytes have passed, so this value has
        // to survive each refusal.
        read.Set("Kept", VT_I4, 7);
        EXPECT_EQ(ReadPropertySet(c.bytes, read), c.expected) << c.what;
        ASSERT_NE(read.Find("Kept"), nullptr) << c.what << ": a refused set leaves the old one";
    }
}

} // namespace
