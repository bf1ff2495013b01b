// The mail extension in the test mail client: its registration with the client, its menu command, and an
// inkmark file inserted into the message as the control embedded in an OLE attachment. Nothing of the
// message is written to the temporary folder, and an insertion that fails leaves no attachment behind.
#include "corvane/base/module.h"
#include "corvane/base/registry.h"
#include "corvane/com/persist.h"
#include "corvane/com/runtime.h"
#include "corvane/control/vexel_ids.h"
#include "corvane/mailext/exch_ids.h"
#include "corvane/ole/dispatch_driver.h"
#include "corvane/testing/mail_host.h"
#include "corvane/testing/scripted_runner.h"
#include "registration.h"

#include <filesystem>
#include <gtest/gtest.h>

namespace {

namespace fs = std::filesystem;
using corvane::ComPtr;
using corvane::testing::MailHost;
using corvane::testing::ScriptedRunner;

// Drives the extension library from outside, through its exports and a simulated mail client. The
// registration test calls the exports by name and reads the registry back; the fixture's tests
// load the extension into a MailHost, pick files through a scripted chooser and look at the
// attachments and the rich edit control that result. The fixture lists the temporary folder before
// and after each test and compares the two. Registration depends on the client's key, so the
// fixture creates that key before it registers the library.
constexpr const char* kExtensionsKey = "SOFTWARE\\Microsoft\\Exchange\\Client\\Extensions";
constexpr const char* kValueName = "Signature Exchange Extension";
// What both exports return when the key is missing, and DllUnregisterServer also when the value
// cannot be deleted.
constexpr HRESULT kSelfRegClass = HRESULT(0x80040201);

// Loads the library for this one call and frees it after the function has returned, because the
// function's code lives in it. A missing export is reported as a test failure and gives E_FAIL.
HRESULT callExport(const char* name) {
    HMODULE module = LoadLibraryA(CORVANE_MAILEXT);
    EXPECT_NE(module, nullptr);
    auto function = reinterpret_cast<HRESULT (*)()>(GetProcAddress(module, name));
    EXPECT_NE(function, nullptr) << name;
    const HRESULT hr = function ? function() : E_FAIL;
    FreeLibrary(module);
    return hr;
}

void createExtensionsKey() {
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyExA(HKEY_LOCAL_MACHINE, kExtensionsKey, 0, nullptr, REG_OPTION_NON_VOLATILE,
                              KEY_ALL_ACCESS, nullptr, &key, nullptr),
              ERROR_SUCCESS);
    RegCloseKey(key);
}

// A missing key and a missing value give different texts, so a test can tell that registration did
// not create the key from the value having been removed.
std::string registeredValue() {
    HKEY key = nullptr;
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, kExtensionsKey, 0, KEY_READ, &key) != ERROR_SUCCESS)
        return "<no key>";
    char value[1024] = "";
    DWORD size = sizeof value;
    const LONG read =
        RegQueryValueExA(key, kValueName, nullptr, nullptr, reinterpret_cast<BYTE*>(value), &size);
    RegCloseKey(key);
    return read == ERROR_SUCCESS ? value : "<no value>";
}

// The steps build on one another in one registry: no key yet, then the key with the value written,
// then the value removed while the key stays. The second removal therefore fails on the value and
// not on the key.
TEST(MailRegistration, TheClientsKeyMustExistAndHoldsTheLibrarysValue) {
    EXPECT_EQ(callExport("DllRegisterServer"), kSelfRegClass) << "no mail client, no registration";
    EXPECT_EQ(registeredValue(), "<no key>") << "the key is not made";
    createExtensionsKey();
    EXPECT_EQ(callExport("DllRegisterServer"), S_OK);
    EXPECT_EQ(registeredValue(), std::string("4.0;") + CORVANE_MAILEXT + ";1;00000111100000");
    EXPECT_EQ(callExport("DllUnregisterServer"), S_OK);
    EXPECT_EQ(registeredValue(), "<no value>");
    EXPECT_EQ(callExport("DllUnregisterServer"), kSelfRegClass) << "nothing to remove";
}

class MailExtension : public ::testing::Test {
protected:
    // The order matters: the key has to exist before the library is registered, since
    // DllRegisterServer fails without it, and the temporary folder is listed last so that whatever
    // the setup leaves there counts as present before the test.
    void SetUp() override {
        // The windowing system's run-time folder stays out of the temporary folder the test watches.
        const fs::path runtime = fs::path(getenv("HOME")) / "runtime";
        fs::create_directories(runtime);
        fs::permissions(runtime, fs::perms::owner_all, fs::perm_options::replace);
        setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
        ASSERT_TRUE(SUCCEEDED(CoInitialize(nullptr)));
        createExtensionsKey();
        corvane::services::testing::registerModule(CORVANE_MAILEXT);
        tempBefore = TempEntries();
    }
    void TearDown() override {
        EXPECT_EQ(TempEntries(), tempBefore) << "nothing of the message is left in the temporary folder";
        CoUninitialize();
    }

    static std::vector<std::string> TempEntries() {
        std::vector<std::string> names;
        for (const auto& entry : fs::recursive_directory_iterator(fs::temp_directory_path()))
            names.push_back(entry.path().string());
        // Directory iteration has no set order, so the names are sorted to make the two lists
        // comparable with ==.
        std::sort(names.begin(), names.end());
        return names;
    }
    // The signing control as the class of inkmark files, and a copy of a sample inkmark named `name`.
    static std::string InkmarkFile(const std::string& name) {
        for (const char* service : {"AmbrIS.dll", "AmbrCertificates.dll", "AmbrFields.dll"})
            corvane::services::testing::registerModule(std::string(CORVANE_SERVICES_DIR) + "/" + service);
        corvane::services::testing::registerModule(CORVANE_TOVEK);
        const fs::path folder = fs::path(getenv("HOME")) / "mail";
        fs::create_directories(folder);
        // The folder lies under HOME and may hold a copy from an earlier test, hence the
        // overwriting.
        fs::copy_file(fs::path(CORVANE_INKMARK_SAMPLES) / "plain.dmk", folder / name,
                      fs::copy_options::overwrite_existing);
        return (folder / name).string();
    }
    // The extension's own command, with `file` picked in its chooser.
    static bool Insert(MailHost& client, const std::string& file) {
        ScriptedRunner runner;
        runner.ExpectFile([&](corvane::ui::FileRequest& request) {
            EXPECT_EQ(request.title, "Insert Inkmark");
            EXPECT_EQ(request.filter, "signature files(*.dmk)|*.dmk|All files(*.*)|*.*||");
            EXPECT_EQ(request.filterIndex, 1);
            request.chosenPath = file;
            return true;
        });
        const bool done = client.Command(client.ExtensionCommand());
        // Checks that the chooser was really asked for; without this, a command that never opened
        // it would pass unnoticed in the tests that expect no attachment.
        EXPECT_TRUE(runner.Done());
        return done;
    }

    std::vector<std::string> tempBefore;
};

TEST_F(MailExtension, InstallsItsCommandBeforeTheClientsObjectCommandOnlyForItsClient) {
    // The high word here is 0x000C while Install wants 0x000D, so the extension declines and no
    // command is added.
    MailHost older(0x000C0001);
    EXPECT_EQ(older.LoadExtension(kValueName), S_FALSE);
    EXPECT_EQ(older.ExtensionCommand(), 0u);

    MailHost client;
    EXPECT_EQ(client.LoadExtension(kValueName), S_OK);
    EXPECT_EQ(client.MenuTexts(), (std::vector<std::string>{"File...", "Inkmark ...", "Object..."}));
    const UINT command = client.ExtensionCommand();
    EXPECT_TRUE(client.IsEnabled(command));
    EXPECT_EQ(client.HelpText(command), "Inserts a Inkmark at the insertion point");
    // QueryHelpText answers S_FALSE for a command that is not its own, and the text stays empty.
    EXPECT_EQ(client.HelpText(vexel::exch::kClientInsertFile), "");
}

TEST_F(MailExtension, EveryInterfaceAnswersIUnknownWithTheExtensionPointer) {
    MailHost client;
    ASSERT_EQ(client.LoadExtension(kValueName), S_OK);
    IUnknown* extension = client.Extension();
    ComPtr<IExchExtCommands> commands;
    ComPtr<IExchExtAttachedFileEvents> events;
    ASSERT_EQ(extension->QueryInterface(commands.put()), S_OK);
    ASSERT_EQ(extension->QueryInterface(events.put()), S_OK);
    // The three pointers can have different addresses, as the object has three interface bases;
    // asked for IUnknown, each must still lead to the same one.
    for (IUnknown* asked :
         {extension, static_cast<IUnknown*>(commands.get()), static_cast<IUnknown*>(events.get())}) {
        IUnknown* identity = nullptr;
        ASSERT_EQ(asked->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(&identity)), S_OK);
        EXPECT_EQ(identity, extension);
        identity->Release();
    }
    // Starts as a non-null value, so the null found afterwards shows that the failed query cleared
    // it.
    void* other = reinterpret_cast<void*>(1);
    EXPECT_EQ(extension->QueryInterface(IID_IDispatch, &other), E_NOINTERFACE);
    EXPECT_EQ(other, nullptr);
}

// Reads the control's identifier through its dispatch interface. The detach hands the reference to
// the driver, so the ComPtr no longer releases it.
LONG objectIdOf(IUnknown* control) {
    ComPtr<IDispatch> dispatch;
    EXPECT_EQ(control->QueryInterface(dispatch.put()), S_OK);
    COleDispatchDriver driver;
    driver.AttachDispatch(dispatch.detach());
    VARIANT id{};
    EXPECT_EQ(driver.InvokeHelper(dispidObjectID, DISPATCH_PROPERTYGET, {}, &id), S_OK);
    return id.lVal;
}

TEST_F(MailExtension, AnInkmarkFileBecomesTheControlEmbeddedInAnOleAttachment) {
    // The capital ending shows that the comparison with "dmk" ignores case.
    const std::string file = InkmarkFile("A.DMK");
    MailHost client;
    ASSERT_EQ(client.LoadExtension(kValueName), S_OK);
    EXPECT_TRUE(Insert(client, file));

    ASSERT_EQ(client.Attachments().size(), 1u);
    const corvane::testing::MailAttachment& attachment = client.Attachments().begin()->second;
    // Comparing whole maps also rules out further properties on the attachment.
    EXPECT_EQ(attachment.properties,
              (std::map<ULONG, LONG>{{PR_ATTACH_METHOD, ATTACH_OLE}, {PR_RENDERING_POSITION, 0}}));
    ASSERT_TRUE(attachment.storage);

    const auto& richEdit = client.RichEdit();
    EXPECT_EQ(richEdit.hostNames,
              (std::vector<std::pair<std::string, std::string>>{{"MSExchange", "Signature Extension"}}));
    ASSERT_EQ(richEdit.inserted.size(), 1u);
    const auto& inserted = richEdit.inserted[0];
    EXPECT_EQ(inserted.cp, REO_CP_SELECTION);
    EXPECT_EQ(inserted.aspect, DVASPECT_CONTENT);
    EXPECT_EQ(inserted.flags, REO_RESIZABLE);
    EXPECT_TRUE(inserted.withSite);
    // Same pointer, not equal content: the body's object and the attachment must share one
    // storage, or saving the object would not reach the attachment.
    EXPECT_EQ(inserted.storage.get(), attachment.storage.get());
    EXPECT_EQ(richEdit.textRequests, 0) << "the body's text is not written anywhere";

    // The control holds the file's inkmark under the identifier its loading gave it.
    const LONG id = objectIdOf(inserted.object.get());
    EXPECT_GT(id, 0x10000000);
    // The primary verb activated the control in the body.
    EXPECT_EQ(richEdit.inPlaceActivations, 1);
    ComPtr<IOleInPlaceObject> inPlace;
    ASSERT_EQ(inserted.object.as(inPlace), S_OK);
    HWND window = nullptr;
    ASSERT_EQ(inPlace->GetWindow(&window), S_OK);
    ASSERT_NE(CWnd::FromHandle(window), nullptr);
    // The control's window sits directly under the body window, which is where in-place activation
    // has to put it.
    EXPECT_EQ(CWnd::FromHandle(window)->GetParent()->GetSafeHwnd(), client.Body());

    // Saved with the message, the attachment's storage holds the control's state.
    client.SaveMessage();
    ComPtr<IPersistStorage> fresh;
    ASSERT_EQ(
        CoCreateInstance(CLSID_Vexel, nullptr, CLSCTX_INPROC_SERVER, IID_IPersistStorage, fresh.putVoid()),
        S_OK);
    // A new control knows nothing of the first one, so the same identifier can only have come from
    // the saved storage.
    ASSERT_EQ(fresh->Load(attachment.storage.get()), S_OK);
    EXPECT_EQ(objectIdOf(fresh.get()), id);
}

TEST_F(MailExtension, OnlyAFileEndingInDmkIsInsertedAndAFailedInsertionLeavesNoAttachment) {
    // Contains ".dmk" but ends in ".txt", so ReadInkmarkFile refuses it after DoCommand has
    // already created the attachment, which is then deleted again.
    const std::string other = InkmarkFile("a.dmk.txt");
    MailHost client;
    ASSERT_EQ(client.LoadExtension(kValueName), S_OK);
    // True although nothing goes in: once a file is picked and the attachment is created,
    // DoCommand answers S_OK whether or not the embedding worked.
    EXPECT_TRUE(Insert(client, other));
    EXPECT_TRUE(client.Attachments().empty());
    EXPECT_TRUE(client.RichEdit().inserted.empty());
}

TEST_F(MailExtension, AfterTheClientsInsertFileTheNextInsertionDoesNothingAndTheOneAfterWorks) {
    const std::string file = InkmarkFile("b.dmk");
    MailHost client;
    ASSERT_EQ(client.LoadExtension(kValueName), S_OK);
    // The extension only sets m_insertFile and answers S_FALSE, which leaves the command to the
    // client.
    EXPECT_FALSE(client.Command(vexel::exch::kClientInsertFile)) << "the client inserts its file itself";
    // This insertion finds m_insertFile set, clears it and gives up, and its attachment is
    // deleted. The second one below finds the flag cleared and goes through.
    EXPECT_TRUE(Insert(client, file));
    EXPECT_TRUE(client.Attachments().empty());
    EXPECT_TRUE(client.RichEdit().inserted.empty());
    EXPECT_TRUE(Insert(client, file));
    EXPECT_EQ(client.Attachments().size(), 1u);
    EXPECT_EQ(client.RichEdit().inserted.size(), 1u);
}

TEST_F(MailExtension, CancellingTheChooserInsertsNothing) {
    MailHost client;
    ASSERT_EQ(client.LoadExtension(kValueName), S_OK);
    ScriptedRunner runner;
    runner.ExpectFile("");
    // A cancelled chooser still counts as a handled command: DoCommand returns S_OK before it
    // creates an attachment, so there is none to delete.
    EXPECT_TRUE(client.Command(client.ExtensionCommand()));
    EXPECT_TRUE(client.Attachments().empty());
}

} // namespace
