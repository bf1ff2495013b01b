// An in-process server built as a shared object: registered with regsvr32, created by CLSID from this
// module, counted while its objects live, and unregistered without a trace.
#include "corvane/base/module.h"
#include "corvane/base/registry_text.h"
#include "corvane/com/object.h"
#include "corvane/com/runtime.h"
#include "run_program.h"
#include "test_server_interface.h"

#include <functional>
#include <gtest/gtest.h>

namespace {

using corvane::ComPtr;

// The whole of HKEY_CLASSES_ROOT as text, so that comparing two of these strings shows a key or
// value left behind anywhere below it. The check is an EXPECT because ASSERT macros need a
// function that returns void.
std::string classesRoot() {
    std::string text;
    EXPECT_EQ(corvane::exportRegistry(HKEY_CLASSES_ROOT, nullptr, text), ERROR_SUCCESS);
    return text;
}

// The tool's path goes in front because runProgram executes its first argument as a path, with no
// search and no shell. The result is -1 if the tool did not exit normally.
int regsvr32(std::vector<std::string> arguments) {
    arguments.insert(arguments.begin(), REGSVR32_PATH);
    return corvane::testing::runProgram(arguments).exitCode;
}

// S_OK from CoInitialize, rather than S_FALSE, means the thread was not initialised before, so
// each test must leave its initialisations balanced for the next one.
class ServerTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_EQ(CoInitialize(nullptr), S_OK); }
    void TearDown() override { CoUninitialize(); }
};

// One pass through a server's life: register, look up, create, count references and locks,
// unregister. The registry text taken at the start is the measure for the end.
TEST_F(ServerTest, RegistersIsCreatedByClassCountsAndUnregistersCleanly) {
    // HKEY_CLASSES_ROOT\CLSID belongs to the system and stays when a server goes.
    HKEY classes = nullptr;
    // Made before the first snapshot; otherwise a CLSID key that remains after unregistering would
    // make the last comparison fail.
    ASSERT_EQ(RegCreateKeyA(HKEY_CLASSES_ROOT, "CLSID", &classes), ERROR_SUCCESS);
    RegCloseKey(classes);
    const std::string before = classesRoot();
    ASSERT_EQ(regsvr32({"/s", TEST_SERVER_PATH}), 0);
    const std::string registered = classesRoot();
    // Each text is a piece of the export: a key's header line followed by its default value, or a
    // single named value.
    for (const char* line :
         {"[HKEY_CLASSES_ROOT\\CorvaneTest.Counter.1\\CLSID]\n@=\"{5E1A0C01-7B2D-4C3E-9F40-516273"
          "8495A6}\"",
          "[HKEY_CLASSES_ROOT\\CorvaneTest.Counter\\CurVer]\n@=\"CorvaneTest.Counter.1\"",
          "\"ThreadingModel\"=\"Both\"",
          "[HKEY_CLASSES_ROOT\\CLSID\\{5E1A0C01-7B2D-4C3E-9F40-5162738495A6}]\n@=\"Counter Class\""})
        EXPECT_NE(registered.find(line), std::string::npos) << line << "\nin\n" << registered;
    ASSERT_EQ(regsvr32({"/s", TEST_SERVER_PATH}), 0); // registering twice changes nothing
    EXPECT_EQ(classesRoot(), registered);

    CLSID clsid{};
    ASSERT_EQ(CLSIDFromProgID(u"CorvaneTest.Counter", &clsid), S_OK); // through CurVer
    EXPECT_EQ(clsid, CLSID_TestCounter);

    // The test holds its own reference to the module, so the function pointer stays valid until
    // FreeLibrary, even after the last object has gone.
    HMODULE module = LoadLibraryA(TEST_SERVER_PATH);
    ASSERT_NE(module, nullptr);
    const auto canUnloadNow = reinterpret_cast<HRESULT (*)()>(GetProcAddress(module, "DllCanUnloadNow"));
    ASSERT_NE(canUnloadNow, nullptr);
    {
        ComPtr<ICounter> counter;
        ASSERT_EQ(CoCreateInstance(CLSID_TestCounter, nullptr, CLSCTX_INPROC_SERVER, IID_ICounter,
                                   counter.putVoid()),
                  S_OK);
        // S_FALSE means the module is still in use, here by the one counter object.
        EXPECT_EQ(canUnloadNow(), S_FALSE);
        LONG value = 0;
        counter->Increment(&value);
        counter->Increment(&value);
        EXPECT_EQ(value, 2);

        ComPtr<INamed> named;
        ASSERT_EQ(counter.as(named), S_OK);
        // COM's identity rule: asking for IUnknown through any interface of one object must give
        // the same pointer, so the two may be compared to tell whether objects are the same.
        ComPtr<IUnknown> identity1, identity2;
        counter.as(identity1);
        named.as(identity2);
        EXPECT_EQ(identity1.get(), identity2.get());
        EXPECT_EQ(counter->AddRef(), 5u); // counter, named, two identities, this one
        EXPECT_EQ(counter->Release(), 4u);
        ComPtr<IClassFactory> other;
        // A refused interface must also leave the output pointer null, which the next check
        // covers.
        EXPECT_EQ(counter.as(other), E_NOINTERFACE);
        EXPECT_EQ(other.get(), nullptr);

        // Passing an outer object asks for aggregation, which this class refuses.
        ComPtr<IUnknown> aggregated;
        EXPECT_EQ(CoCreateInstance(CLSID_TestCounter, identity1.get(), CLSCTX_INPROC_SERVER, IID_ICounter,
                                   aggregated.putVoid()),
                  CLASS_E_NOAGGREGATION);

        ComPtr<IClassFactory> factory;
        ASSERT_EQ(CoGetClassObject(CLSID_TestCounter, CLSCTX_INPROC_SERVER, nullptr, IID_IClassFactory,
                                   factory.putVoid()),
                  S_OK);
        // The lock belongs to the module and not to this factory object: it outlives the factory's
        // release, and a factory fetched later can undo it.
        factory->LockServer(TRUE);
        factory.reset();
        counter.reset();
        named.reset();
        identity1.reset();
        identity2.reset();
        EXPECT_EQ(canUnloadNow(), S_FALSE); // the lock holds the module
        ASSERT_EQ(CoGetClassObject(CLSID_TestCounter, CLSCTX_INPROC_SERVER, nullptr, IID_IClassFactory,
                                   factory.putVoid()),
                  S_OK);
        factory->LockServer(FALSE);
    }
    // The second factory was released at the closing brace and the lock is undone, so nothing
    // holds the module any more.
    EXPECT_EQ(canUnloadNow(), S_OK);
    FreeLibrary(module);

    ASSERT_EQ(regsvr32({"/u/s", TEST_SERVER_PATH}), 0); // switches may stand together
    EXPECT_EQ(classesRoot(), before);
    // With its registry entries gone, the class can no longer be created, although this process
    // created it before.
    ComPtr<IUnknown> gone;
    EXPECT_EQ(
        CoCreateInstance(CLSID_TestCounter, nullptr, CLSCTX_INPROC_SERVER, IID_IUnknown, gone.putVoid()),
        REGDB_E_CLASSNOTREG);
}

// Where a class's server is comes from the registry as it is now: a class moved to another module, or no
// longer registered, by this process or by another, is never created from the module it had.
TEST_F(ServerTest, AClassMovedOrUnregisteredIsLookedUpAnew) {
    ASSERT_EQ(regsvr32({"/s", TEST_SERVER_PATH}), 0);
    const std::string key = "CLSID\\{5E1A0C01-7B2D-4C3E-9F40-5162738495A6}\\InprocServer32";
    const std::string moved = "/nonexistent/moved-server.so";
    // Changes the server's path from within this process, while setElsewhere runs the registry
    // tool as a child, so that both ways for the registry to change are covered.
    const auto setHere = [&](const std::string& path) {
        ASSERT_EQ(RegSetValueA(HKEY_CLASSES_ROOT, key.c_str(), REG_SZ, path.c_str(), 0), ERROR_SUCCESS);
    };
    const auto setElsewhere = [&](const std::string& path) {
        ASSERT_EQ(
            corvane::testing::runProgram({CORVANE_REG_TOOL, "set", "HKCR\\" + key, "@", "sz", path}).exitCode,
            0);
    };
    // One change to the registration and the result that creation must give after it.
    struct Step {
        const char* what;
        std::function<void()> change;
        HRESULT created;
    };
    // The steps build on each other: each starts from the path the one before it left, so their
    // order matters. The moves alternate between a path that loads and one that does not exist.
    const Step steps[] = {
        {"registered", [] {}, S_OK},
        {"moved by this process", [&] { setHere(moved); }, CO_E_DLLNOTFOUND},
        {"moved back by another process", [&] { setElsewhere(TEST_SERVER_PATH); }, S_OK},
        {"moved again by another process", [&] { setElsewhere(moved); }, CO_E_DLLNOTFOUND},
        {"moved back by this process", [&] { setHere(TEST_SERVER_PATH); }, S_OK},
        {"unregistered by another process",
         [] {
             ASSERT_EQ(regsvr32({"/u", "/s", TEST_SERVER_PATH}), 0);
         },
         REGDB_E_CLASSNOTREG},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        step.change();
        // Twice: the second creation finds what the first one looked up.
        for (int time = 0; time < 2; ++time) {
            // Released at the end of each round, so no object is alive when the next step changes
            // the registration.
            ComPtr<IUnknown> object;
            EXPECT_EQ(CoCreateInstance(CLSID_TestCounter, nullptr, CLSCTX_INPROC_SERVER, IID_IUnknown,
                                       object.putVoid()),
                      step.created);
        }
    }
}

// 1 stands for a wrong command line (no module, an unknown switch, two modules), 3 for a module
// that cannot be loaded, 4 for one without the entry point.
TEST(Regsvr32, ExitCodesSayWhatFailed) {
    EXPECT_EQ(regsvr32({}), 1);
    EXPECT_EQ(regsvr32({"/x", TEST_SERVER_PATH}), 1);
    EXPECT_EQ(regsvr32({"/s/x", TEST_SERVER_PATH}), 1); // an unknown switch among joined ones
    EXPECT_EQ(regsvr32({"/s", TEST_SERVER_PATH, TEST_SERVER_PATH}), 1);
    EXPECT_EQ(regsvr32({"/s", "/nonexistent/module.so"}), 3);
    EXPECT_EQ(regsvr32({"/s", REGSVR32_PATH}), 3); // a program, not a loadable module
    EXPECT_EQ(regsvr32({"/s", LIBCOM_PATH}), 4);   // loads, but has no such entry point
}

// Does not use the ServerTest fixture, because the first check needs a thread on which COM is not
// yet initialised.
TEST(Runtime, ActivationNeedsAnInitialisedThreadAndARegisteredClass) {
    ComPtr<IUnknown> object;
    EXPECT_EQ(
        CoCreateInstance(CLSID_TestCounter, nullptr, CLSCTX_INPROC_SERVER, IID_IUnknown, object.putVoid()),
        CO_E_NOTINITIALIZED);
    ASSERT_EQ(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED), S_OK);
    // S_FALSE still counts as an initialisation and needs its own CoUninitialize; the refused
    // change of mode does not. Hence two calls at the end for three attempts.
    EXPECT_EQ(CoInitialize(nullptr), S_FALSE);
    EXPECT_EQ(CoInitializeEx(nullptr, COINIT_MULTITHREADED), RPC_E_CHANGED_MODE);
    EXPECT_EQ(
        CoCreateInstance(CLSID_TestCounter, nullptr, CLSCTX_INPROC_SERVER, IID_IUnknown, object.putVoid()),
        REGDB_E_CLASSNOTREG);
    CLSID clsid{};
    EXPECT_EQ(CLSIDFromProgID(u"No.Such.Class", &clsid), CO_E_CLASSSTRING);
    EXPECT_EQ(CLSIDFromString(u"{5E1A0C01-7B2D-4C3E-9F40-5162738495A6}", &clsid), S_OK);
    EXPECT_EQ(clsid, CLSID_TestCounter);
    // A CLSID string must be complete and in braces.
    EXPECT_EQ(CLSIDFromString(u"5E1A0C01", &clsid), CO_E_CLASSSTRING);
    CoUninitialize();
    CoUninitialize();
}

// A class object registered by the running process is used for creation without a registry entry
// for the class.
TEST(Runtime, ClassObjectsRegisteredInTheProcessComeFirst) {
    ASSERT_EQ(CoInitialize(nullptr), S_OK);
    // The fixed 42 tells this object from the real server's counter, which reaches 2 after two
    // calls.
    struct Local : corvane::ComObject<ICounter> {
        HRESULT Increment(LONG* value) override {
            *value = 42;
            return S_OK;
        }
    };
    ComPtr<IClassFactory> factory;
    const corvane::CreateFunction create = [](IUnknown* outer, REFIID riid, void** object) {
        return corvane::createObject<Local>(outer, riid, object);
    };
    // The extra parentheses keep the comma between the template arguments from splitting the
    // macro's arguments.
    ASSERT_EQ((corvane::makeObject<IClassFactory, corvane::ClassFactory>(factory, create, nullptr)), S_OK);
    DWORD cookie = 0;
    ASSERT_EQ(CoRegisterClassObject(CLSID_TestCounter, factory.get(), CLSCTX_INPROC_SERVER,
                                    REGCLS_MULTIPLEUSE, &cookie),
              S_OK);
    ComPtr<ICounter> counter;
    ASSERT_EQ(CoCreateInstance(CLSID_TestCounter, nullptr, CLSCTX_ALL, IID_ICounter, counter.putVoid()),
              S_OK);
    LONG value = 0;
    counter->Increment(&value);
    EXPECT_EQ(value, 42);
    EXPECT_EQ(CoRevokeClassObject(cookie), S_OK);
    // The first revocation used up the cookie, so a second one finds nothing.
    EXPECT_EQ(CoRevokeClassObject(cookie), CO_E_OBJNOTREG);
    CoUninitialize();
}

} // namespace
