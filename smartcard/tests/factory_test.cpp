// The factory: which ids and types give objects, and that objects go back through it.
#include "corvane/smartcard/card_multiflex.h"
#include "corvane/smartcard/card_payflex.h"
#include "corvane/smartcard/card_starcos.h"
#include "corvane/smartcard/factory.h"
#include "corvane/smartcard/reader_ase.h"
#include "corvane/smartcard/reader_pcsc.h"
#include "corvane/smartcard/reader_smartport.h"
#include "corvane/smartcard/reader_smarty.h"
#include "corvane/smartcard/reader_swapsmart.h"
#include "corvane/smartcard/results.h"
#include "corvane/smartcard/serial/reader_argus210.h"
#include "corvane/smartcard/serial/reader_reflex60.h"

#include <gtest/gtest.h>
#include <typeinfo>

namespace {

// typeid on the dereferenced pointer gives the class the object really has at run time, so an
// object of a class derived from Class fails here, where dynamic_cast would accept it. Null gives
// false before anything is dereferenced.
template <class Class> bool IsExactly(CSmartcardTerminalAPI* reader) {
    return reader && typeid(*reader) == typeid(Class);
}

TEST(SmartcardFactory, ReaderIds) {
    // This build has pcsc-lite, so the PC/SC reader is offered.
    EXPECT_EQ(IsReaderSupported(SC_READER_PCSC), 1);
    CSmartcardTerminalAPI* reader = CreateSmartcardTerminal(SC_READER_PCSC, 0);
    ASSERT_NE(reader, nullptr);
    EXPECT_NE(dynamic_cast<CSCReaderPCSC*>(reader), nullptr);
    // Init has not been called, so there is no connected reader to report. The readers in the
    // table below return their own id at this same stage.
    EXPECT_EQ(reader->GetID(), static_cast<LONG>(0xFFFF0009u)) << "not connected yet";
    DeleteSmartcardTerminal(reader);

    // The readers that drive a maker's library are made whether or not the library is there.
    const std::pair<long, bool (*)(CSmartcardTerminalAPI*)> drivers[] = {
        {SC_READER_SWAPSMART_UNIT0, IsExactly<CSCReaderSwapSmart>},
        {SC_READER_SWAPSMART_UNIT1, IsExactly<CSCReaderSwapSmart>},
        {SC_READER_ASE, IsExactly<CSCReaderAse>},
        {SC_READER_SMARTPORT, IsExactly<CSCReaderSmartPort>},
        {SC_READER_SMARTY, IsExactly<CSCReaderSmarty>},
    };
    for (const auto& [id, isItsClass] : drivers) {
        EXPECT_EQ(IsReaderSupported(id), 1) << id;
        // Both SwapSmart ids give the same class, so the GetID check is what tells unit 0 from
        // unit 1. A null reader fails the class check without ending the loop, which is why GetID
        // is guarded.
        reader = CreateSmartcardTerminal(id, 7);
        EXPECT_TRUE(isItsClass(reader)) << id;
        if (reader) {
            EXPECT_EQ(reader->GetID(), id);
        }
        DeleteSmartcardTerminal(reader);
    }

    for (const long id : {0l, 6l, 10l, -1l}) {
        EXPECT_EQ(CreateSmartcardTerminal(id, 0), nullptr) << id;
        EXPECT_EQ(IsReaderSupported(id), 0) << id;
    }
    // Deleting null must do nothing. The driver loop above also depends on this when a creation
    // fails.
    DeleteSmartcardTerminal(nullptr);
}

// The serial readers are offered without looking for their port, which they open only in Init.
TEST(SmartcardFactory, SerialReaderIds) {
    for (const long id : {SC_READER_ARGUS210, SC_READER_REFLEX60}) {
        EXPECT_EQ(IsReaderSupported(id), 1) << id;
        CSmartcardTerminalAPI* reader = CreateSmartcardTerminal(id, 3);
        ASSERT_NE(reader, nullptr) << id;
        EXPECT_EQ(reader->GetID(), id);
        // No port is open before Init, and the answer is then a plain 0 rather than an error
        // value.
        EXPECT_EQ(reader->IsCardInserted(), 0) << id;
        DeleteSmartcardTerminal(reader);
    }
    CSmartcardTerminalAPI* argus = CreateSmartcardTerminal(SC_READER_ARGUS210, 0);
    EXPECT_NE(dynamic_cast<CSCReaderArgus210*>(argus), nullptr);
    DeleteSmartcardTerminal(argus);
    CSmartcardTerminalAPI* reflex = CreateSmartcardTerminal(SC_READER_REFLEX60, 0);
    // This must stop the test on failure, because the next line dereferences the result of the
    // same cast.
    ASSERT_NE(dynamic_cast<CSCReaderReflex60*>(reflex), nullptr);
    EXPECT_STREQ(dynamic_cast<CSCReaderReflex60*>(reflex)->GetDeviceName(), "Reflex 60 serial");
    DeleteSmartcardTerminal(reflex);
}

// The overload for cards. The tables name IsExactly without arguments, and the parameter type of
// the function pointer they store selects this one or the reader version.
template <class Class> bool IsExactly(CSmartcardTokenAPI* card) {
    return card && typeid(*card) == typeid(Class);
}

TEST(SmartcardFactory, CardTypes) {
    // The cards are given only the address of this reader, which is never initialised. It outlives
    // them, as each card is deleted in its own pass of the loop.
    CSCReaderPCSC reader;
    struct Row {
        long type;
        bool (*isItsClass)(CSmartcardTokenAPI*);
        unsigned long flags;
    };
    // Multiflex and Cryptoflex have equal flags, so a mix-up between those two would show only in
    // the exact class check.
    const Row rows[] = {
        {SC_CARD_PAYFLEX, IsExactly<CSCTPayflex>, 0xFC},
        {SC_CARD_MULTIFLEX, IsExactly<CSCTMultiflex>, 0x3FB},
        {SC_CARD_CRYPTOFLEX, IsExactly<CSCTCryptoflex>, 0x3FB},
        {SC_CARD_STARCOS, IsExactly<CSCTStarcos>, 0x1F3},
    };
    for (const Row& row : rows) {
        EXPECT_EQ(IsCardSupported(row.type), 1) << row.type;
        // The factory refuses a null reader even for a supported type.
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
    // The card is built directly because the factory gives no card for a null reader. The lengths
    // used below are valid ones, so the results come from the missing reader and not from an
    // argument check.
    CSCTMultiflex card(nullptr);
    char serial[8];
    unsigned char pin[] = {1, 2, 3, 4};
    unsigned char block[8] = {};
    // GetSerial reports the failed step to the root directory instead of the missing reader,
    // unlike the calls below.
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
