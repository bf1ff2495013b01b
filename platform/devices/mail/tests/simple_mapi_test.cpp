#include "corvane/devices/simple_mapi.h"
#include "corvane/testing/recording_mail_client.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

using corvane::testing::NoMailClient;
using corvane::testing::RecordingMailClient;
using Arguments = std::vector<std::string>;

namespace {

// A message as the engine builds it: subject, one attachment, an optional note and recipient.
struct Message {
    std::string subject = "Request";
    std::string note;
    std::string path = "/tmp/folder name/Alice Smith.crf";
    std::string recipient;

    // The structures only point into this object's strings and the locals here, which is enough
    // because MAPISendMail waits for the composer before it returns.
    ULONG Send() {
        MapiFileDesc file;
        file.nPosition = 0xFFFFFFFF;
        file.lpszPathName = path.data();
        MapiRecipDesc to;
        to.ulRecipClass = MAPI_TO;
        std::string address = "SMTP:" + recipient;
        to.lpszName = recipient.data();
        to.lpszAddress = address.data();
        MapiMessage message;
        message.lpszSubject = subject.data();
        message.lpszNoteText = note.empty() ? nullptr : note.data();
        message.nFileCount = 1;
        message.lpFiles = &file;
        // With a count of zero the recipient array is not read, so an empty recipient means a
        // message without one.
        message.nRecipCount = recipient.empty() ? 0 : 1;
        message.lpRecips = &to;
        return MAPISendMail(0, 0, &message, MAPI_LOGON_UI | MAPI_DIALOG, 0);
    }
};

TEST(SimpleMapi, TheComposerGetsEachPartAsOneArgument) {
    RecordingMailClient client;
    ASSERT_EQ(corvane::devices::FindMapiSendMail(), &MAPISendMail);

    Message message;
    // Quotes, "$(id)", backquotes and '&' would be acted on by a shell; arriving unchanged, they
    // show that none is involved. The ANSI byte E9 should come out as the UTF-8 pair C3 A9.
    message.subject = " To the \"administration\" - $(id); `x` & more\xE9";
    message.note = "Please Send this attachment to admin@example.org ";
    message.recipient = "admin@example.org";
    EXPECT_EQ(message.Send(), SUCCESS_SUCCESS);
    EXPECT_EQ(client.Calls(), 1);
    // ANSI texts arrive as UTF-8; the path stays whole; the address comes last without its prefix.
    EXPECT_EQ(client.LastArguments(),
              (Arguments{"--utf8", "--subject", " To the \"administration\" - $(id); `x` & more\xC3\xA9",
                         "--body", "Please Send this attachment to admin@example.org ", "--attach",
                         "/tmp/folder name/Alice Smith.crf", "admin@example.org"}));

    // Without a recipient or a note the user fills in the composer.
    Message bare;
    EXPECT_EQ(bare.Send(), SUCCESS_SUCCESS);
    EXPECT_EQ(client.LastArguments(),
              (Arguments{"--utf8", "--subject", "Request", "--attach", "/tmp/folder name/Alice Smith.crf"}));
}

TEST(SimpleMapi, AComposerThatFailsOrIsMissing) {
    {
        // Two different non-zero exit codes, 3 and then 1, give the same MAPI_E_FAILURE. The block
        // ends this client before the one without a composer takes over.
        RecordingMailClient client(3);
        EXPECT_EQ(Message().Send(), MAPI_E_FAILURE);
        client.SetExitStatus(1);
        EXPECT_EQ(Message().Send(), MAPI_E_FAILURE);
        EXPECT_EQ(client.Calls(), 2);
    }
    NoMailClient none;
    EXPECT_EQ(corvane::devices::FindMapiSendMail(), nullptr);
    // Sending without first asking FindMapiSendMail must also fail in the ordinary way.
    EXPECT_EQ(Message().Send(), MAPI_E_FAILURE);
}

TEST(SimpleMapi, OnlyPlainAddressesReachTheComposer) {
    RecordingMailClient client;
    struct Case {
        const char* address;
        bool plain;
    };
    const Case cases[] = {
        {"admin@example.org", true},
        {"first.last+tag@mail.example.org", true},
        {"", false},
        {"admin", false},
        {"@example.org", false},
        {"admin@", false},
        {"a@b@c", false},
        {"ad min@example.org", false},
        {"admin@example.org\n", false},
        {"admin\t@example.org", false},
        {"admin@example.org?attach=/etc/passwd", false},
        {"admin@example.org&cc=x@y.z", false},
        {"admin%40example.org@x.y", false},
        {"admin@example.org,other@example.org", false},
        {"-admin@example.org", false},
        {"--attach@example.org", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.address);
        EXPECT_EQ(corvane::devices::IsPlainMailAddress(c.address), c.plain);
        // The empty address is left out as well: Message would send it as no recipient at all,
        // which succeeds and would start the composer.
        if (c.plain || !*c.address)
            continue;
        Message message;
        message.recipient = c.address;
        EXPECT_EQ(message.Send(), MAPI_E_UNKNOWN_RECIPIENT);
    }
    EXPECT_FALSE(corvane::devices::IsPlainMailAddress(nullptr));
    // A refused recipient starts nothing.
    EXPECT_EQ(client.Calls(), 0);
}

} // namespace
