// The factory: which ids and types give objects, and that objects go back through it.
#include "corvane/smartcard/card_multiflex.h"
#include "corvane/smartcard/factory.h"
#include "corvane/smartcard/reader_pcsc.h"
#include "corvane/smartcard/results.h"

#include <gtest/gtest.h>

namespace {

TEST(SmartcardFactory, ReaderIds) {
    // This build has pcsc-lite, so the PC/SC reader is offered; the other reader families are not built.
    EXPECT_EQ(IsReaderSupported(SC_READER_PCSC), 1);
    CSmartcardTerminalAPI* reader = CreateSmartcardTerminal(SC_READER_PCSC, 0);
    ASSERT_NE(reader, nullptr);
    EXPECT_NE(dynamic_cast<CSCReaderPCSC*>(reader), nullptr);
    EXPECT_EQ(reader->GetID(), static_cast<LONG>(0xFFFF0009u)) << "not connected yet";
    DeleteSmartcardTerminal(reader);

    for (const long id : {0l, 1l, 2l, 3l, 4l, 5l, 6l, 7l, 8l, 10l, -1l}) {
        EXPECT_EQ(CreateSmartcardTerminal(id, 0), nullptr) << id;
        EXPECT_EQ(IsReaderSupported(id), 0) << id;
    }
    DeleteSmartcardTerminal(nullptr);
}

TEST(SmartcardFactory, CardTypes) {
    CSCReaderPCSC reader;
    EXPECT_EQ(CreateSmartcardToken(SC_CARD_MULTIFLEX, nullptr), nullptr);

    CSmartcardTokenAPI* multiflex = CreateSmartcardToken(SC_CARD_MULTIFLEX, &reader);
    ASSERT_NE(multiflex, nullptr);
    EXPECT_NE(dynamic_cast<CSCTMultiflex*>(multiflex), nullptr);
    EXPECT_EQ(dynamic_cast<CSCTCryptoflex*>(multiflex), nullptr);
    EXPECT_EQ(multiflex->GetFlags(), 0x3FBu);
    EXPECT_EQ(multiflex->GetMinPINLen(), 4);
    EXPECT_EQ(multiflex->GetMaxPINLen(), 8);
    DeleteSmartcardToken(multiflex);

    CSmartcardTokenAPI* cryptoflex = CreateSmartcardToken(SC_CARD_CRYPTOFLEX, &reader);
    ASSERT_NE(cryptoflex, nullptr);
    EXPECT_NE(dynamic_cast<CSCTCryptoflex*>(cryptoflex), nullptr);
    EXPECT_EQ(cryptoflex->GetFlags(), 0x3FBu);
    DeleteSmartcardToken(cryptoflex);

    EXPECT_EQ(IsCardSupported(SC_CARD_MULTIFLEX), 1);
    EXPECT_EQ(IsCardSupported(SC_CARD_CRYPTOFLEX), 1);
    // Type 1 is recognised but has no class; Payflex and Starcos are not built.
    for (const long type : {0l, 1l, 2l, 5l, 6l}) {
        EXPECT_EQ(CreateSmartcardToken(type, &reader), nullptr) << type;
        EXPECT_EQ(IsCardSupported(type), 0) << type;
    }
    DeleteSmartcardToken(nullptr);
}

TEST(SmartcardFactory, CardWithoutReader) {
    CSCTMultiflex card(nullptr);
    char serial[8];
    unsigned char pin[] = {1, 2, 3, 4};
    unsigned char block[8] = {};
    EXPECT_EQ(card.GetSerial(serial, 8), SCT_E_NO_ROOT);
    EXPECT_EQ(card.Verify(0, pin, 4), SCT_E_NO_READER);
    EXPECT_EQ(card.ChangeKey(pin, 4, pin, 4), SCT_E_NO_READER);
    EXPECT_EQ(card.UnblockKey(pin, 4, pin, 4), SCT_E_NO_READER);
    EXPECT_EQ(card.CreateKey(pin, 4, pin, 4), SCT_E_NO_READER);
    EXPECT_EQ(card.OstrelSetup(1000, pin, 4, pin, 4), SCT_E_NO_READER);
    EXPECT_EQ(card.RemoveOstrelSetup(), SCT_E_NO_READER);
    EXPECT_EQ(card.GetCardFreeSpace(), SCT_E_NO_READER);
    EXPECT_EQ(card.GetMaxKeybookSize(), SCT_E_NO_READER);
    EXPECT_EQ(card.WriteKeybookData(block, 8, nullptr), SCT_E_NO_READER);
    EXPECT_EQ(card.ReadKeybookData(block, 8, nullptr), SCT_E_NO_READER);
    EXPECT_EQ(card.WriteFormatData(block, 8), SCT_E_NO_READER);
    EXPECT_EQ(card.ReadFormatData(block, 8), SCT_E_NO_READER);
}

} // namespace
