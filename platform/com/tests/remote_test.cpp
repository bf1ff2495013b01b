// The running object table across processes: other processes' objects are listed, found and called by
// automation; values and objects travel both ways; a waiting caller serves calls back into it; dead peers,
// stale sockets and other users' processes are handled; local servers are started on demand.
#include "corvane/base/files.h"
#include "corvane/base/process.h"
#include "corvane/base/registry.h"
#include "corvane/com/dispatch.h"
#include "corvane/com/moniker.h"
#include "corvane/com/remote.h"
#include "corvane/com/runtime.h"
#include "corvane/testing/another_user.h"
#include "peer_host.h"
#include "peer_object.h"
#include "remote_socket.h"
#include "remote_wire.h"

#include <chrono>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace {

using corvane::ComPtr;
using corvane::Variant;
using namespace corvane::testing;

ComPtr<IDispatch> runningPeer(const char16_t* name) {
    ComPtr<IUnknown> object;
    ComPtr<IDispatch> dispatch;
    if (runningObjects()->GetObject(itemMoniker(name).get(), object.put()) == S_OK)
        object.as(dispatch);
    return dispatch;
}

// A host's new peer object under "!name", as this process finds it; null when it is not found.
ComPtr<IDispatch> registeredPeer(PeerHost& host, const std::string& name) {
    if (host.command("register " + name) != "ok")
        return nullptr;
    return runningPeer(std::u16string(name.begin(), name.end()).c_str());
}

bool contains(const std::vector<std::u16string>& names, const std::u16string& name) {
    return std::find(names.begin(), names.end(), name) != names.end();
}

Variant call(IDispatch* target, DISPID member, const std::vector<Variant>& arguments = {},
             HRESULT* hr = nullptr) {
    std::vector<VARIANT> values;
    for (const auto& argument : arguments)
        values.push_back(*argument.get());
    Variant result;
    const HRESULT called = corvane::invokeDispatch(target, member, DISPATCH_METHOD, values, result.get());
    if (hr)
        *hr = called;
    else
        EXPECT_EQ(called, S_OK) << "member " << member;
    return result;
}

Variant objectArgument(IUnknown* object, VARTYPE type = VT_UNKNOWN) {
    Variant value;
    value->vt = type;
    value->punkVal = object;
    object->AddRef();
    return value;
}

std::string socketFile(pid_t pid) {
    return *corvane::remote::socketFolder() + "/" + std::to_string(pid) + ".sock";
}

class RemoteTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_EQ(CoInitialize(nullptr), S_OK); }
    void TearDown() override {
        corvane::remote::setTrustedUserForTesting(::getuid());
        CoUninitialize();
    }
};

// The socket folder is the user's runtime folder, else a folder of the user's own cache folder: never a
// name in a shared folder that another user could make first. It is made 0700 (and tightened when found
// looser); planted, foreign, or so deep that a socket's path there would not fit a socket address, it is
// refused, the last with a message naming it and the limit.
TEST_F(RemoteTest, SocketFolderIsTheUsersOwnAndRefusedWhenPlantedForeignOrTooDeep) {
    namespace fs = std::filesystem;
    const fs::path base = fs::path(std::getenv("TMPDIR")) / "socket-folders";
    fs::create_directories(base / "runtime");
    fs::create_directories(base / "elsewhere");
    // The variables the test changes, back as they were however it ends.
    struct Restored {
        std::string runtime = std::getenv("XDG_RUNTIME_DIR"), home = std::getenv("HOME");
        ~Restored() {
            setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
            setenv("HOME", home.c_str(), 1);
            unsetenv("XDG_CACHE_HOME");
        }
    } restored;
    setenv("HOME", (base / "home").c_str(), 1);
    unsetenv("XDG_CACHE_HOME");

    setenv("XDG_RUNTIME_DIR", (base / "runtime").c_str(), 1);
    EXPECT_EQ(corvane::remote::socketFolder(), (base / "runtime/corvane").string());
    unsetenv("XDG_RUNTIME_DIR");
    const std::string owned = (base / "home/.cache/corvane/sockets").string();
    EXPECT_EQ(corvane::remote::socketFolder(), owned);
    setenv("XDG_CACHE_HOME", (base / "cache").c_str(), 1);
    EXPECT_EQ(corvane::remote::socketFolder(), (base / "cache/corvane/sockets").string());
    unsetenv("XDG_CACHE_HOME");
    for (const std::string& folder : {(base / "runtime/corvane").string(), owned}) {
        struct stat status {};
        ASSERT_EQ(::lstat(folder.c_str(), &status), 0);
        EXPECT_EQ(status.st_mode & 0777, 0700u) << folder;
    }
    // Found looser (as an older version left it), the folder is tightened.
    ASSERT_EQ(::chmod(owned.c_str(), 0755), 0);
    EXPECT_EQ(corvane::remote::socketFolder(), owned);
    struct stat tightened {};
    ASSERT_EQ(::lstat(owned.c_str(), &tightened), 0);
    EXPECT_EQ(tightened.st_mode & 0777, 0700u);
    // Another user's folder is refused (giving a file away takes root, as the tests have in CI).
    if (corvane::testing::giveToAnotherUser(owned))
        EXPECT_EQ(corvane::remote::socketFolder(), std::nullopt);
    // A symbolic link planted where the folder goes, and a plain file there, are refused.
    fs::remove(owned);
    fs::create_directory_symlink(base / "elsewhere", owned);
    EXPECT_EQ(corvane::remote::socketFolder(), std::nullopt);
    fs::remove(owned);
    std::ofstream(owned).put('x');
    EXPECT_EQ(corvane::remote::socketFolder(), std::nullopt);
    // A folder so deep that "<folder>/<pid>.sock.new" would not fit.
    const size_t used = base.string().size() + 1;
    const fs::path deep = base / std::string(used < 100 ? 100 - used : 1, 'd');
    fs::create_directories(deep);
    setenv("XDG_RUNTIME_DIR", deep.c_str(), 1);
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(corvane::remote::socketFolder(), std::nullopt);
    const std::string said = ::testing::internal::GetCapturedStderr();
    EXPECT_NE(said.find("not using " + (deep / "corvane").string()), std::string::npos) << said;
    EXPECT_NE(said.find("a socket address holds 107"), std::string::npos) << said;
    EXPECT_FALSE(fs::exists(deep / "corvane"));
}

TEST_F(RemoteTest, OtherProcessesObjectsAreListedFoundAndCalledByAutomation) {
    PeerHost host;
    ASSERT_EQ(host.command("register Alpha"), "ok");
    ASSERT_EQ(host.command("active"), "ok");
    ComPtr<IDispatch> local = ComPtr<IDispatch>::attach(makePeerObject());
    DWORD cookie = 0;
    ASSERT_EQ(runningObjects()->Register(0, local.get(), itemMoniker(u"Here").get(), &cookie), S_OK);

    const auto names = runningNames();
    EXPECT_TRUE(contains(names, u"!Alpha"));
    EXPECT_TRUE(contains(names, u"!Here"));
    EXPECT_EQ(runningObjects()->IsRunning(itemMoniker(u"ALPHA").get()), S_OK); // names ignore case
    EXPECT_EQ(runningObjects()->IsRunning(itemMoniker(u"Missing").get()), S_FALSE);
    ComPtr<IUnknown> none;
    EXPECT_EQ(runningObjects()->GetObject(itemMoniker(u"Missing").get(), none.put()), MK_E_UNAVAILABLE);

    ComPtr<IDispatch> alpha = runningPeer(u"Alpha");
    ASSERT_TRUE(alpha);
    EXPECT_EQ(call(alpha.get(), kProcess)->lVal, host.pid());
    ComPtr<IPersist> persist;
    ASSERT_EQ(alpha.as(persist), S_OK);
    CLSID clsid{};
    EXPECT_EQ(persist->GetClassID(&clsid), S_OK);
    EXPECT_EQ(clsid, CLSID_TestPeer);
    // The peer's own dispatch interface crosses; interfaces that are not automation stay behind.
    ComPtr<IUnknown> asked;
    EXPECT_EQ(alpha->QueryInterface(IID_ITestPeer, asked.putVoid()), S_OK);
    EXPECT_EQ(alpha->QueryInterface(IID_IStream, asked.putVoid()), E_NOINTERFACE);
    EXPECT_EQ(alpha->QueryInterface(IID_IPersistStorage, asked.putVoid()), E_NOINTERFACE);

    ComPtr<IUnknown> active;
    ASSERT_EQ(GetActiveObject(CLSID_TestPeer, nullptr, active.put()), S_OK);
    ComPtr<IDispatch> activeDispatch;
    ASSERT_EQ(active.as(activeDispatch), S_OK);
    EXPECT_EQ(call(activeDispatch.get(), kProcess)->lVal, host.pid());

    // The host's entries go with the host.
    host.command("exit");
    alpha.reset();
    activeDispatch.reset();
    active.reset();
    persist.reset();
    asked.reset();
    for (int i = 0; i < 200 && runningObjects()->IsRunning(itemMoniker(u"Alpha").get()) == S_OK; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_EQ(runningObjects()->IsRunning(itemMoniker(u"Alpha").get()), S_FALSE);
    EXPECT_FALSE(contains(runningNames(), u"!Alpha"));
    runningObjects()->Revoke(cookie);
}

TEST_F(RemoteTest, ValuesCrossBothWaysAndOtherTypesAreRefused) {
    PeerHost host;
    ComPtr<IDispatch> peer = registeredPeer(host, "Values");
    ASSERT_TRUE(peer);

    const auto make = [](VARTYPE type, auto set) {
        Variant value;
        value->vt = type;
        set(*value.get());
        return value;
    };
    const std::vector<Variant> crossing = {
        Variant(),
        make(VT_NULL, [](VARIANT&) {}),
        make(VT_I2, [](VARIANT& v) { v.iVal = -7; }),
        make(VT_I4, [](VARIANT& v) { v.lVal = -123456789; }),
        make(VT_R4, [](VARIANT& v) { v.fltVal = 1.5f; }),
        make(VT_R8, [](VARIANT& v) { v.dblVal = -2.0e-300; }),
        make(VT_DATE, [](VARIANT& v) { v.date = 36526.75; }),
        make(VT_BOOL, [](VARIANT& v) { v.boolVal = VARIANT_TRUE; }),
        make(VT_ERROR, [](VARIANT& v) { v.scode = DISP_E_PARAMNOTFOUND; }),
        Variant(u"Zelle\t\u00e9\U0001F58B"),
        Variant(u""),
        make(VT_BSTR, [](VARIANT& v) { v.bstrVal = nullptr; }),
    };
    for (const auto& value : crossing) {
        const Variant echoed = call(peer.get(), kEcho, {value});
        ASSERT_EQ(echoed->vt, value->vt);
        if (value->vt == VT_BSTR) {
            EXPECT_EQ(echoed->bstrVal == nullptr, value->bstrVal == nullptr);
            if (value->bstrVal) {
                EXPECT_EQ(std::u16string(echoed->bstrVal), std::u16string(value->bstrVal));
            }
        } else {
            EXPECT_EQ(echoed->llVal & (value->vt == VT_I2 || value->vt == VT_BOOL ? 0xFFFF : 0xFFFFFFFF),
                      value->llVal & (value->vt == VT_I2 || value->vt == VT_BOOL ? 0xFFFF : 0xFFFFFFFF))
                << "type " << value->vt;
            if (value->vt == VT_R8 || value->vt == VT_DATE) {
                EXPECT_EQ(echoed->dblVal, value->dblVal);
            }
        }
    }

    // A value that does not cross is refused before anything is sent, and named by its place.
    for (VARTYPE type : {VARTYPE(VT_CY), VARTYPE(VT_I8), VARTYPE(VT_UI4), VARTYPE(VT_BYREF | VT_I4)}) {
        long target = 0;
        VARIANT values[2];
        VariantInit(&values[0]);
        values[0].vt = VT_I4;
        VariantInit(&values[1]);
        values[1].vt = type;
        values[1].byref = &target;
        DISPPARAMS params{values, nullptr, 2, 0};
        Variant ignored;
        UINT argumentError = 0;
        EXPECT_EQ(peer->Invoke(kEcho, GUID_NULL, 0, DISPATCH_METHOD, &params, ignored.get(), nullptr,
                               &argumentError),
                  DISP_E_TYPEMISMATCH)
            << "type " << type;
        EXPECT_EQ(argumentError, 1u) << "type " << type;
    }

    EXCEPINFO exception{};
    Variant ignored;
    EXPECT_EQ(corvane::invokeDispatch(peer.get(), kFail, DISPATCH_METHOD, {}, ignored.get(), &exception),
              DISP_E_EXCEPTION);
    EXPECT_EQ(exception.scode, E_ACCESSDENIED);
    ASSERT_NE(exception.bstrDescription, nullptr);
    EXPECT_EQ(std::u16string(exception.bstrDescription), u"refused");
    SysFreeString(exception.bstrDescription);
}

TEST_F(RemoteTest, ObjectsTravelByReferenceAndWaitingCallersServeCallsBack) {
    PeerHost host;
    ComPtr<IDispatch> lender = registeredPeer(host, "Lender");
    ASSERT_TRUE(lender);
    EXPECT_EQ(call(lender.get(), kLive)->lVal, 1);
    {
        const Variant child = call(lender.get(), kMakeChild);
        ASSERT_EQ(child->vt, VT_DISPATCH);
        EXPECT_EQ(call(child->pdispVal, kLive)->lVal, 2);
        // A lent object sent back arrives as itself, not as a stand-in of a stand-in.
        EXPECT_EQ(call(lender.get(), kIsSelf, {objectArgument(lender.get())})->boolVal, VARIANT_TRUE);
        EXPECT_EQ(call(lender.get(), kIsSelf, {objectArgument(child->pdispVal)})->boolVal, VARIANT_FALSE);
    }
    // Releasing the stand-in gives the object back.
    EXPECT_EQ(call(lender.get(), kLive)->lVal, 1);

    // The host calls an object of this process while this process waits for its answer...
    ComPtr<IDispatch> local = ComPtr<IDispatch>::attach(makePeerObject());
    EXPECT_EQ(
        call(lender.get(), kCallBack, {objectArgument(local.get(), VT_DISPATCH), Variant(LONG(kProcess))})
            ->lVal,
        ::getpid());
    // ... and finds one in this process's table, through a connection of its own.
    DWORD cookie = 0;
    ASSERT_EQ(runningObjects()->Register(0, local.get(), itemMoniker(u"Caller").get(), &cookie), S_OK);
    EXPECT_EQ(call(lender.get(), kLookup, {Variant(u"Caller"), Variant(LONG(kProcess))})->lVal, ::getpid());
    // An object this process lends is registered in the host's table and found there through it.
    EXPECT_NE(call(lender.get(), kRegister, {objectArgument(local.get()), Variant(u"Lent")})->lVal, 0);
    ComPtr<IDispatch> lent = runningPeer(u"Lent");
    ASSERT_TRUE(lent);
    EXPECT_EQ(call(lent.get(), kProcess)->lVal, ::getpid());
    runningObjects()->Revoke(cookie);
}

TEST_F(RemoteTest, DeadPeerDisconnectsAndItsStaleSocketIsRemoved) {
    PeerHost host;
    ComPtr<IDispatch> doomed = registeredPeer(host, "Doomed");
    ASSERT_TRUE(doomed);
    const std::string socket = socketFile(host.pid());
    host.kill(); // its socket file stays behind
    ASSERT_TRUE(std::filesystem::exists(socket));

    HRESULT hr = S_OK;
    call(doomed.get(), kLive, {}, &hr);
    EXPECT_EQ(hr, RPC_E_DISCONNECTED);
    call(doomed.get(), kLive, {}, &hr);
    EXPECT_EQ(hr, RPC_E_DISCONNECTED);
    EXPECT_EQ(runningObjects()->IsRunning(itemMoniker(u"Doomed").get()), S_FALSE);
    EXPECT_FALSE(std::filesystem::exists(socket));
}

TEST_F(RemoteTest, ProcessesOfAnotherUserAreRefusedBothWays) {
    PeerHost host;
    ComPtr<IDispatch> guarded = registeredPeer(host, "Guarded");
    ASSERT_TRUE(guarded);
    ComPtr<IDispatch> local = ComPtr<IDispatch>::attach(makePeerObject());
    DWORD cookie = 0;
    ASSERT_EQ(runningObjects()->Register(0, local.get(), itemMoniker(u"Mine").get(), &cookie), S_OK);

    // Seen as another user's process, a host met now is not connected to (and its socket is not stale)...
    corvane::remote::setTrustedUserForTesting(::getuid() + 1);
    PeerHost stranger;
    ASSERT_EQ(stranger.command("register Fresh"), "ok");
    EXPECT_EQ(runningObjects()->IsRunning(itemMoniker(u"Fresh").get()), S_FALSE);
    EXPECT_TRUE(std::filesystem::exists(socketFile(stranger.pid())));
    // ... and its connection to this process is closed unanswered.
    HRESULT hr = S_OK;
    call(guarded.get(), kLookup, {Variant(u"Mine"), Variant(LONG(kProcess))}, &hr);
    EXPECT_EQ(hr, MK_E_UNAVAILABLE);

    corvane::remote::setTrustedUserForTesting(::getuid());
    EXPECT_EQ(runningObjects()->IsRunning(itemMoniker(u"Fresh").get()), S_OK);
    EXPECT_EQ(call(guarded.get(), kLookup, {Variant(u"Mine"), Variant(LONG(kProcess))})->lVal, ::getpid());
    runningObjects()->Revoke(cookie);
}

bool processEnded(pid_t pid) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/stat");
    std::string text;
    std::getline(status, text);
    const auto close = text.rfind(')');
    return text.empty() || (close != std::string::npos && text.substr(close + 2, 1) == "Z");
}

// The registered command is read as the registry quotes it: a program whose folder holds blanks and quotes
// starts; an earlier version's unquoted path is taken whole, never cut at a blank, so that the program a
// first word names (another user's, in a shared folder) is never started in its place.
TEST_F(RemoteTest, LocalServerIsStartedWithEmbeddingAndEndsWhenReleased) {
    namespace fs = std::filesystem;
    const std::string key = "CLSID\\" + corvane::guidToString(CLSID_TestPeer) + "\\LocalServer32";
    const fs::path temp = std::getenv("TMPDIR");
    const fs::path odd = temp / "a \"suite\" folder";
    fs::create_directories(odd);
    fs::create_symlink(PEER_HOST_PATH, odd / "peer host");
    // A program named after the first word of an unquoted path whose whole names nothing.
    const fs::path planted = temp / "shared";
    const fs::path started = temp / "planted-started";
    std::ofstream(planted) << "#!/bin/sh\ntouch '" << started.string() << "'\n";
    fs::permissions(planted, fs::perms::owner_all);
    struct Case {
        std::string command;
        HRESULT expected;
    };
    const Case cases[] = {
        {"", REGDB_E_CLASSNOTREG},
        {"/bin/true", CO_E_SERVER_EXEC_FAILURE},
        {PEER_HOST_PATH, S_OK},
        {corvane::quoteStoredCommand({corvane::ansiPath((odd / "peer host").string())}), S_OK},
        {corvane::ansiPath((odd / "peer host").string()), S_OK},
        {planted.string() + " folder/CorvaSRV.exe", CO_E_SERVER_EXEC_FAILURE},
    };
    for (const Case& test : cases) {
        RegDeleteTreeA(HKEY_CLASSES_ROOT, ("CLSID\\" + corvane::guidToString(CLSID_TestPeer)).c_str());
        if (!test.command.empty()) {
            ASSERT_EQ(RegSetValueA(HKEY_CLASSES_ROOT, key.c_str(), REG_SZ, test.command.c_str(), 0),
                      ERROR_SUCCESS);
        }
        ComPtr<IDispatch> object;
        EXPECT_EQ(
            CoCreateInstance(CLSID_TestPeer, nullptr, CLSCTX_LOCAL_SERVER, IID_IDispatch, object.putVoid()),
            test.expected)
            << test.command;
        EXPECT_FALSE(fs::exists(started)) << test.command;
        if (!object)
            continue;
        const pid_t server = call(object.get(), kProcess)->lVal;
        EXPECT_NE(server, ::getpid());
        object.reset();
        for (int i = 0; i < 300 && !processEnded(server); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        EXPECT_TRUE(processEnded(server));
    }
}

// Malformed messages are refused before anything is allocated from their lengths.
TEST(RemoteWireTest, MalformedInvokeRequestsAreRefused) {
    struct NoObjects final : corvane::remote::ObjectCoder {
        void write(corvane::remote::WireWriter&, IUnknown*) override {}
        HRESULT read(corvane::remote::WireReader&, IUnknown** object) override {
            *object = nullptr;
            return S_OK;
        }
    } objects;
    const auto request = [](std::initializer_list<BYTE> bytes) { return std::vector<BYTE>(bytes); };
    // handle 1, member 2, flags 1, then what follows.
    const std::vector<std::vector<BYTE>> malformed = {
        request({1, 0, 0}),                                                               // cut in the handle
        request({1, 0, 0, 0, 2, 0, 0, 0, 1, 0, 0xFF, 0xFF, 0xFF, 0x7F}),                  // 2^31 arguments
        request({1, 0, 0, 0, 2, 0, 0, 0, 1, 0, 1, 0, 0, 0, 8, 0, 9, 0, 0, 0x10, 'a', 0}), // text past the end
        request({1, 0, 0, 0, 2, 0, 0, 0, 1, 0, 1, 0, 0, 0, 6, 0, 0, 0, 0, 0, 0, 0, 0, 0}), // currency
        request({1, 0, 0, 0, 2, 0, 0, 0, 1, 0, 1, 0, 0, 0, 3, 0, 7, 0}),    // a number cut short
        request({1, 0, 0, 0, 2, 0, 0, 0, 1, 0, 0, 0, 0, 0, 1, 0, 0, 0}),    // a named id without argument
        request({1, 0, 0, 0, 2, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 9}), // bytes left over
    };
    for (const auto& bytes : malformed) {
        corvane::remote::InvokeRequest decoded;
        EXPECT_EQ(corvane::remote::readInvokeRequest(bytes, decoded, objects), RPC_E_INVALID_DATAPACKET)
            << "request of " << bytes.size() << " bytes";
    }
    corvane::remote::InvokeRequest decoded;
    ASSERT_EQ(corvane::remote::readInvokeRequest(
                  request({1, 0, 0, 0, 2, 0, 0, 0, 1, 0, 1, 0, 0, 0, 3, 0, 7, 0, 0, 0, 0, 0, 0, 0}), decoded,
                  objects),
              S_OK);
    ASSERT_EQ(decoded.arguments.size(), 1u);
    EXPECT_EQ(decoded.arguments[0].lVal, 7);
}

} // namespace
