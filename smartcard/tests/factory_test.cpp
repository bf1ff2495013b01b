// The factory: which ids and types give objects, and that objects go back through it.
#include "corvane/smartcard/card_multiflex.h"
#include "corvane/smartcard/card_payflex.h"
#include "corvane/smartcard/card_starcos.h"
#include "corvane/smartcard/factory.h"
#include "corvane/smartcard/reader_pcsc.h"
#include "corvane/smartcard/results.h"

#include <gtest/gtest.h>
#include <typeinfo>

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

template <class Card> bool IsExactly(CSmartcardTokenAPI* card) {
    return card && typeid(*card) == typeid(Card);
}

TEST(SmartcardFactory, CardTypes) {
    CSCReaderPCSC reader;
    struct Row {
        long type;
        bool (*isItsClass)(CSmartcardTokenAPI*);
        unsigned long flags;
    };
    const Row rows[] = {
        {SC_CARD_PAYFLEX, IsExactly<CSCTPayflex>, 0xFC},
        {SC_CARD_MULTIFLEX, IsExactly<CSCTMultiflex>, 0x3FB},
        {SC_CARD_CRYPTOFLEX, IsExactly<CSCTCryptoflex>, 0x3FB},
        {SC_CARD_STARCOS, IsExactly<CSCTStarcos>, 0x1F3},
    };
    for (const Row& row : rows) {
        EXPECT_EQ(IsCardSupported(row.type), 1) << row.type;
        EXPECT_EQ(CreateSmartcardToken(row.type, nullptr), nullptr) << row.type;
        CSmartcardTokenAPI* card = CreateSmartcardToken(row.type, &reader);
        EXPECT_TRUE(row.isItsClass(card)) << row.type;
        if (!card)
            continue;
        EXPECT_EQ(card->GetFlags(), row.flags) << row.type;
        EXPECT_EQ(card->GetMinPINLen(), 4) << row.type;
        EXPECT_EQ(card->GetMaxPINLen(), 8) << row.type;
        DeleteSmartcardToken(card);
    }
    // Type 1 is recognised but has no class.
    for (const long type : {0l, 1l, 6l, -1l}) {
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
