// The engine's settings on a fresh registry, the last-path rules and the file types.
#include "corvane/engine/ldap_servers.h"
#include "corvane/engine/settings.h"
#include "corvane/engine/system_certificate.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <sstream>

namespace {

// A value as stored: its type and bytes, or nothing.
struct Stored {
    bool present;
    DWORD type;
    std::vector<BYTE> bytes;
};

// Reads with the plain registry calls, not the engine's getters, so a setter is checked against
// what is really stored. A null value name reads the key's default value. A missing key and a
// missing value both give present as false.
Stored Read(HKEY root, const char* subkey, const char* value) {
    HKEY key = nullptr;
    if (RegOpenKeyExA(root, subkey, 0, KEY_READ, &key) != ERROR_SUCCESS)
        return {false, 0, {}};
    DWORD type = 0;
    DWORD size = 0;
    Stored stored{false, 0, {}};
    // The first query only asks for type and size. The second fills a buffer of exactly that size.
    if (RegQueryValueExA(key, value, nullptr, &type, nullptr, &size) == ERROR_SUCCESS) {
        stored = {true, type, std::vector<BYTE>(size)};
        RegQueryValueExA(key, value, nullptr, &type, stored.bytes.data(), &size);
    }
    RegCloseKey(key);
    return stored;
}

// Opens the key rather than creating it, so the check itself leaves the registry unchanged.
bool KeyExists(HKEY root, const char* subkey) {
    HKEY key = nullptr;
    if (RegOpenKeyExA(root, subkey, 0, KEY_READ, &key) != ERROR_SUCCESS)
        return false;
    RegCloseKey(key);
    return true;
}

// Lowest byte first, as REG_DWORD is stored: 0x101 becomes 01 01 00 00.
std::vector<BYTE> Dword(DWORD value) {
    return {BYTE(value), BYTE(value >> 8), BYTE(value >> 16), BYTE(value >> 24)};
}

// Includes the terminator, which is stored as part of a REG_SZ value: "prk" takes 4 bytes.
std::vector<BYTE> Sz(const char* text) {
    std::vector<BYTE> bytes(text, text + std::strlen(text));
    bytes.push_back(0);
    return bytes;
}

constexpr const char* kProduct = "Software\\Ostrel\\Corvane";

// One setting with its accessors and its expected place and form in the registry. The loop below
// calls get, then set, compares the raw value, and last runs checkRead to see the value through
// the getter.
struct SettingCase {
    const char* name;
    std::function<BOOL()> get; // on a fresh registry: 0
    std::function<BOOL()> set;
    const char* subkey; // below the product key
    const char* value;
    DWORD type;
    std::vector<BYTE> bytes;
    std::function<void()> checkRead; // after set
};

TEST(EngineSettings, EverySettingReadsZeroWhenFreshAndStoresItsValueWhereItBelongs) {
    // The variables start with values no case stores, so a getter that reports success without
    // writing would be noticed.
    DWORD dword = 99;
    BYTE hint = 99;
    short option = 99;
    CString text("untouched");
    BYTE* policy = nullptr;
    DWORD policySize = 0;
    const BYTE policyBytes[] = {'P', 'o', 'l'};

    const SettingCase cases[] = {
        {"display font only", [&] { return GetDisplayFontOnly(&dword); },
         [] { return SetDisplayFontOnly(TRUE); }, "Display Font Only", "Value", REG_DWORD, Dword(1),
         [&] {
             EXPECT_TRUE(GetDisplayFontOnly(&dword));
             EXPECT_EQ(dword, 1u);
         }},
        {"show hint", [&] { return GetShowHint(&hint); }, [] { return SetShowHint(0x101); }, "Show hint",
         "Value", REG_DWORD, Dword(0x101),
         [&] {
             EXPECT_TRUE(GetShowHint(&hint));
             EXPECT_EQ(hint, 1);
         }},
        {"issuer key path", [&] { return GetIssuerPrivateKeyPath(&text); },
         [] { return SetIssuerPrivateKeyPath("/keys/issuer.prk"); }, "DMK editor private key", "Path name",
         REG_SZ, Sz("/keys/issuer.prk"),
         [&] {
             EXPECT_TRUE(GetIssuerPrivateKeyPath(&text));
             EXPECT_EQ(text.str(), "/keys/issuer.prk");
         }},
        {"id file", [&] { return GetIdFilePath(&text); }, [] { return SetIdFilePath("/ids/serials.txt"); },
         "ID_File", "FileID", REG_SZ, Sz("/ids/serials.txt"),
         [&] {
             EXPECT_TRUE(GetIdFilePath(&text));
             EXPECT_EQ(text.str(), "/ids/serials.txt");
         }},
        {"excel sign option", [&] { return GetExcelSignOption(&option); },
         [] { return SetExcelSignOption(3); }, "Excel Sign Option", "Value", REG_DWORD, Dword(3),
         [&] {
             EXPECT_TRUE(GetExcelSignOption(&option));
             EXPECT_EQ(option, 3);
         }},
        {"sign policy",
         [&] { return ReadSignPolicy(&policy, &policySize); },
         [&] { return WriteSignPolicy(policyBytes, 3); },
         "Sign Policy",
         "Sign Policy",
         REG_BINARY,
         {'P', 'o', 'l'},
         [&] {
             ASSERT_TRUE(ReadSignPolicy(&policy, &policySize));
             EXPECT_EQ(std::vector<BYTE>(policy, policy + policySize), (std::vector<BYTE>{'P', 'o', 'l'}));
             // The reader hands over an array made with new, which the caller must delete.
             delete[] policy;
         }},
    };
    for (const SettingCase& c : cases) {
        // Adds the setting's name to each failure message, since all cases share the same lines.
        SCOPED_TRACE(c.name);
        EXPECT_FALSE(c.get());
        // The openers made the product key; the getter made no subkey of its own.
        EXPECT_TRUE(KeyExists(HKEY_CURRENT_USER, kProduct));
        const std::string subkey = std::string(kProduct) + "\\" + c.subkey;
        // Checked before the setter runs, because the setter creates this key.
        EXPECT_FALSE(KeyExists(HKEY_CURRENT_USER, subkey.c_str()));
        ASSERT_TRUE(c.set());
        const Stored stored = Read(HKEY_CURRENT_USER, subkey.c_str(), c.value);
        EXPECT_TRUE(stored.present);
        EXPECT_EQ(stored.type, c.type);
        EXPECT_EQ(stored.bytes, c.bytes);
        c.checkRead();
    }
    EXPECT_EQ(hint, 1) << "only the low byte of the stored 0x101";
}

TEST(EngineSettings, ExcelSignOptionIsASignedShort) {
    // A negative value shows the widening: -1 as a short becomes 0xFFFFFFFF in the registry, not
    // 0x0000FFFF.
    ASSERT_TRUE(SetExcelSignOption(-1));
    EXPECT_EQ(Read(HKEY_CURRENT_USER, "Software\\Ostrel\\Corvane\\Excel Sign Option", "Value").bytes,
              Dword(0xFFFFFFFF))
        << "stored sign-extended";
    short option = 0;
    ASSERT_TRUE(GetExcelSignOption(&option));
    EXPECT_EQ(option, -1);

    HKEY key = nullptr;
    ASSERT_TRUE(OpenProductRegistryKey(&key));
    // The handle is passed by address because it is moved on: afterwards it stands for the subkey,
    // so the value below is written there and a single close is enough.
    ASSERT_TRUE(CreateSubkey(&key, "Excel Sign Option"));
    // Written directly, since the setter takes a short and could not store these upper bits.
    // Reading 0x00128001 drops 0x0012 and leaves 0x8001, which is -32767 as a short.
    ASSERT_EQ(RegSetValueExA(key, "Value", 0, REG_DWORD, Dword(0x00128001).data(), 4), ERROR_SUCCESS);
    RegCloseKey(key);
    ASSERT_TRUE(GetExcelSignOption(&option));
    EXPECT_EQ(option, short(0x8001)) << "only the low 16 bits";
}

// The values are written with registry calls, so the test fixes the key, value names and types
// that the getters look for.
TEST(EngineSettings, TokenSettingsReadZeroUntilStored) {
    CString text("stale");
    BYTE mask = 99;
    EXPECT_FALSE(GetPsnAccessKey(&text));
    EXPECT_FALSE(GetETokenModule(&text));
    EXPECT_FALSE(GetPsnDemoMask(&mask));
    // A getter that finds nothing leaves the number as it was.
    EXPECT_EQ(mask, 99);

    HKEY key = nullptr;
    ASSERT_TRUE(OpenProductRegistryKey(&key));
    ASSERT_TRUE(CreateSubkey(&key, "Tokens"));
    const std::vector<BYTE> accessKey = Sz("00112233445566778899");
    const std::vector<BYTE> module = Sz("softhsm2");
    RegSetValueExA(key, "PSN Access Key", 0, REG_SZ, accessKey.data(), DWORD(accessKey.size()));
    RegSetValueExA(key, "eToken Module", 0, REG_SZ, module.data(), DWORD(module.size()));
    // 0x1A7 does not fit in a byte. The getter keeps 0xA7 and drops the 1 above it.
    RegSetValueExA(key, "PSN-Demo Mask", 0, REG_DWORD, Dword(0x1A7).data(), 4);
    RegCloseKey(key);
    ASSERT_TRUE(GetPsnAccessKey(&text));
    EXPECT_EQ(text.str(), "00112233445566778899");
    ASSERT_TRUE(GetETokenModule(&text));
    EXPECT_EQ(text.str(), "softhsm2");
    ASSERT_TRUE(GetPsnDemoMask(&mask));
    EXPECT_EQ(mask, 0xA7) << "the low byte";
}

TEST(EngineSettings, KeyOpenersCreateEveryLevel) {
    struct Case {
        BOOL (*open)(HKEY*);
        const char* path;
    };
    // The order matters: a deeper path comes after its parent, since opening it first would create
    // the parent too and break that row's check that its key does not exist yet.
    const Case cases[] = {
        {OpenProductRegistryKey, "Software\\Ostrel\\Corvane"},
        {OpenTrustedCertificatesKey, "Software\\Ostrel\\Corvane\\Certificates\\Corvane"},
        {OpenVbSettingsKey, "Software\\VB and VBA Program Settings"},
        {OpenVbLastPathKey, "Software\\VB and VBA Program Settings\\Corvane Last Path"},
    };
    for (const Case& c : cases) {
        EXPECT_FALSE(KeyExists(HKEY_CURRENT_USER, c.path)) << c.path;
        HKEY key = nullptr;
        ASSERT_TRUE(c.open(&key)) << c.path;
        ASSERT_NE(key, nullptr);
        // Writing through the handle shows that it allows writing, and reading the value back by
        // path shows that it stands for the key named in the row.
        ASSERT_EQ(RegSetValueExA(key, "probe", 0, REG_DWORD, Dword(5).data(), 4), ERROR_SUCCESS);
        RegCloseKey(key);
        EXPECT_EQ(Read(HKEY_CURRENT_USER, c.path, "probe").bytes, Dword(5)) << c.path;
    }
    // The handle starts as a non-null value to show that the opener sets it whatever it held
    // before.
    HKEY key = reinterpret_cast<HKEY>(1);
    ASSERT_TRUE(OpenProductRegistryKey(&key));
    EXPECT_FALSE(ValueExists(key, "Missing"));
    // Takes the subkey's name by number. The name it stands for is checked after the handle is
    // closed.
    EXPECT_TRUE(CreateSubkeyById(&key, 61649));
    RegCloseKey(key);
    EXPECT_TRUE(KeyExists(HKEY_CURRENT_USER, "Software\\Ostrel\\Corvane\\Imported System Certificate"));
}

// Choosing a key file of one's own ends the use of an imported system certificate, so the path
// setter must also change a flag kept under another key.
TEST(EngineSettings, IssuerKeyPathClearsTheSystemCertificateFlag) {
    HKEY key = nullptr;
    ASSERT_EQ(
        RegCreateKeyA(HKEY_CURRENT_USER, "Software\\Ostrel\\Corvane\\Imported System Certificate", &key),
        ERROR_SUCCESS);
    const BYTE one = 1;
    // The flag is a single byte of REG_BINARY, not a REG_DWORD, and must keep that form when it is
    // cleared.
    RegSetValueExA(key, "Is System Certificate", 0, REG_BINARY, &one, 1);
    RegCloseKey(key);
    EXPECT_EQ(IsSystemCertificateImported(), 1);

    ASSERT_TRUE(SetIssuerPrivateKeyPath("/keys/own.prk"));
    EXPECT_EQ(IsSystemCertificateImported(), 0);
    const Stored flag = Read(HKEY_CURRENT_USER, "Software\\Ostrel\\Corvane\\Imported System Certificate",
                             "Is System Certificate");
    EXPECT_EQ(flag.type, REG_BINARY);
    // Cleared means stored as 0. The value is not deleted.
    EXPECT_EQ(flag.bytes, std::vector<BYTE>{0});
}

TEST(EngineSettings, LastInkmarkPathKeepsOnlyInkmarkNames) {
    struct Case {
        const char* stored;
        const char* loaded;
    };
    // A name passes only if it ends in lower-case .dmk with at least one character before it:
    // "a.dmk" is kept, while ".dmk" and "sign.DMK" load as empty text.
    const Case cases[] = {
        {"/home/u/sign.dmk", "/home/u/sign.dmk"},
        {"a.dmk", "a.dmk"},
        {".dmk", ""},
        {"/home/u/sign.DMK", ""},
        {"/home/u/a.txt", ""},
        {"", ""},
    };
    for (const Case& c : cases) {
        CString path(c.stored);
        // Saving does not filter: every name is written as given, to both places. The name is
        // judged only on loading.
        ASSERT_TRUE(InkmarkLastPath(&path, TRUE)) << c.stored;
        EXPECT_EQ(Read(HKEY_CURRENT_USER, "Software\\Ostrel\\Corvane\\Corvane Last Path", "Corvane Last Path")
                      .bytes,
                  Sz(c.stored));
        EXPECT_EQ(Read(HKEY_CURRENT_USER,
                       "Software\\VB and VBA Program Settings\\Corvane Last Path\\Corvane Last Path",
                       "Corvane Last Path")
                      .bytes,
                  Sz(c.stored));
        // Starts with other text, so an unsuitable stored name must actively empty the string. The
        // load still reports success.
        CString loaded("previous");
        ASSERT_TRUE(InkmarkLastPath(&loaded, FALSE)) << c.stored;
        EXPECT_EQ(loaded.str(), c.loaded) << c.stored;
    }

    // Only the product key's copy is read back.
    HKEY key = nullptr;
    RegCreateKeyA(HKEY_CURRENT_USER, "Software\\Ostrel\\Corvane\\Corvane Last Path", &key);
    RegDeleteValueA(key, "Corvane Last Path");
    RegCloseKey(key);
    CString loaded;
    // The other copy is still in the registry, so this failure shows that it is not used as a
    // fallback.
    EXPECT_FALSE(InkmarkLastPath(&loaded, FALSE));
}

// Names given by callers must stay one level deep. A backslash, a way upwards or an empty name is
// refused before any key is opened or created.
TEST(EngineSettings, CallerNamesNeverReachAnotherKey) {
    CString text;
    DWORD value = 0;
    HKEY key = nullptr;
    // The nested value really exists, so the refusals below come from the form of the name and not
    // from a missing key.
    ASSERT_EQ(RegCreateKeyA(HKEY_CURRENT_USER, "Software\\Ostrel\\Corvane\\A\\B", &key), ERROR_SUCCESS);
    // 5 bytes: four letters and the terminator.
    RegSetValueExA(key, "V", 0, REG_SZ, reinterpret_cast<const BYTE*>("deep"), 5);
    RegCloseKey(key);
    EXPECT_FALSE(ReadProductString(&text, "A\\B", "V"));
    EXPECT_FALSE(ReadProductDword(&value, "..\\..\\A", "V"));
    EXPECT_FALSE(ReadProductString(&text, "", "V"));

    ASSERT_TRUE(OpenProductRegistryKey(&key));
    EXPECT_FALSE(CreateSubkey(&key, "X\\Y"));
    // Succeeds with the same handle, so the refused call before it left the handle on the product
    // key.
    EXPECT_TRUE(CreateSubkey(&key, "X"));
    RegCloseKey(key);
    EXPECT_FALSE(KeyExists(HKEY_CURRENT_USER, "Software\\Ostrel\\Corvane\\X\\Y"));

    EXPECT_FALSE(RegisterFileType("CLSID\\{00000000-0000-0000-0000-000000000000}", "x", "prk", 1));
    EXPECT_FALSE(RegisterFileType("PrivateKey", "x", "prk\\shell", 1));
    // Neither refused registration may leave anything behind, not even the part whose name was
    // acceptable. The second call had a valid type name and a bad extension.
    EXPECT_FALSE(KeyExists(HKEY_CLASSES_ROOT, "CLSID"));
    EXPECT_FALSE(KeyExists(HKEY_CLASSES_ROOT, ".prk"));
}

// Returns the whole classes root as text, produced by the registry command-line tool, in a form
// that can be compared between machines.
std::string ClassesRootDump() {
    const std::string command = std::string(CORVANE_REG) + " dump HKEY_CLASSES_ROOT";
    FILE* pipe = popen(command.c_str(), "r");
    std::string text;
    char buffer[4096];
    while (size_t got = fread(buffer, 1, sizeof buffer, pipe))
        text.append(buffer, got);
    // A failing tool would otherwise pass as an empty or shortened dump.
    EXPECT_EQ(pclose(pipe), 0);
    const std::string module = GetModuleFilePath().str();
    // The module's path depends on where the build lies, so each occurrence is replaced by a fixed
    // word. The loop ends because that word does not contain the path.
    for (size_t at; (at = text.find(module)) != std::string::npos;)
        text.replace(at, module.size(), "<module>");
    return text;
}

TEST(EngineSettings, FileTypesOfTheControlRegisterAndUnregister) {
    ASSERT_TRUE(RegisterFileType("PrivateKey", "Private Key File", "prk", 2));
    ASSERT_TRUE(RegisterFileType("Certificate", "Certificate File", "crf", 1));
    // The extension's default value names the type, and the type's own key holds the description
    // and the icon.
    EXPECT_EQ(Read(HKEY_CLASSES_ROOT, ".prk", nullptr).bytes, Sz("PrivateKey"));
    EXPECT_EQ(Read(HKEY_CLASSES_ROOT, "PrivateKey", nullptr).bytes, Sz("Private Key File"));
    // The icon is given as the module's path, a comma and the index passed at registration, here
    // 2.
    EXPECT_EQ(Read(HKEY_CLASSES_ROOT, "PrivateKey\\DefaultIcon", nullptr).bytes,
              Sz((GetModuleFilePath() + ",2").str().c_str()));

    const std::string dump = ClassesRootDump();
    const std::string golden = std::string(CORVANE_GOLDEN_DIR) + "/file_types.txt";
    // With this variable set the expected file is rewritten from the current result and nothing is
    // compared, so the new file must be read through before it is kept.
    if (std::getenv("CORVANE_UPDATE_GOLDEN")) {
        std::ofstream(golden) << dump;
    } else {
        std::ifstream in(golden);
        std::stringstream expected;
        expected << in.rdbuf();
        EXPECT_EQ(dump, expected.str());
    }

    EXPECT_TRUE(UnregisterFileType("PrivateKey", "prk"));
    EXPECT_TRUE(UnregisterFileType("Certificate", "crf"));
    EXPECT_FALSE(KeyExists(HKEY_CLASSES_ROOT, ".prk"));
    EXPECT_FALSE(KeyExists(HKEY_CLASSES_ROOT, "Certificate"));
    // Removing a type that is already gone reports failure.
    EXPECT_FALSE(UnregisterFileType("Certificate", "crf"));
}

TEST(EngineSettings, ModulePathsAndGuidText) {
    const std::string path = GetModuleFilePath().str();
    ASSERT_FALSE(path.empty());
    // The name must stand at the very end of the path: its position equals the path's length less
    // its own.
    EXPECT_EQ(path.find("engine_tests"), path.size() - std::strlen("engine_tests"));
    // The directory keeps its final slash, so a file name can be appended directly.
    EXPECT_EQ(GetModuleDirectory().str(), path.substr(0, path.rfind('/') + 1));
    EXPECT_EQ(GuidToString(GUID{}).str(), "{00000000-0000-0000-0000-000000000000}");
    // The last eight bytes are split 2 and 6 in the text: BA A8 forms the fourth group and the
    // other six the fifth. Letters are upper case.
    const GUID guid{0xC7F096BE, 0xC7BB, 0x11D1, {0xBA, 0xA8, 0x00, 0xA0, 0x24, 0xCE, 0xEB, 0xC5}};
    EXPECT_EQ(GuidToString(guid).str(), "{C7F096BE-C7BB-11D1-BAA8-00A024CEEBC5}");
}

TEST(EngineSettings, VerifyOptionIsReadWithoutCreatingItsKeys) {
    // A missing setting reads as off, and the next line checks that looking for it created no key.
    EXPECT_FALSE(ReadVerifyOption());
    EXPECT_FALSE(KeyExists(HKEY_CURRENT_USER, "Software\\VB and VBA Program Settings\\VerifySetting"));
    HKEY key = nullptr;
    RegCreateKeyA(HKEY_CURRENT_USER, "Software\\VB and VBA Program Settings\\VerifySetting\\Setting", &key);
    // 2 bytes: the digit and its terminator. The option is stored as text, not as a number.
    RegSetValueExA(key, "VerifyOption", 0, REG_SZ, reinterpret_cast<const BYTE*>("1"), 2);
    RegCloseKey(key);
    EXPECT_TRUE(ReadVerifyOption());
}

} // namespace

// The directory servers' values as stored by any writer: one that fills the reading buffer exactly carries
// no terminator, and one longer than the buffer is not a server the list can hold.
TEST(EngineSettings, DirectoryServersAreReadWithinTheirStoredBytes) {
    struct Case {
        std::string stored;
        std::vector<std::string> read;
    };
    // Exactly 1024 bytes with no terminator, so the reader must take the length from the stored
    // size. One byte more, in the last row, and the server is left out.
    const std::string full(1024, 'l');
    // The first two rows differ only in the terminator, 9 bytes against 10, and must read the
    // same. It must not become part of the name.
    const Case cases[] = {
        {"ldap.test", {"ldap.test"}},
        {std::string("ldap.test\0", 10), {"ldap.test"}},
        {full, {full}},
        {full + 'x', {}},
    };
    for (const Case& c : cases) {
        HKEY key = nullptr;
        ASSERT_EQ(RegCreateKeyA(HKEY_CURRENT_USER, "Software\\Ostrel\\Corvane\\LDAP\\0", &key),
                  ERROR_SUCCESS);
        // The size is passed without adding one for a terminator, so the registry holds exactly
        // the bytes of the row. Each row overwrites the value of the one before.
        ASSERT_EQ(RegSetValueExA(key, "", 0, REG_SZ, reinterpret_cast<const BYTE*>(c.stored.data()),
                                 DWORD(c.stored.size())),
                  ERROR_SUCCESS);
        RegCloseKey(key);
        EXPECT_EQ(corvane::engine::LoadLdapServers(), c.read) << c.stored.size() << " bytes stored";
    }
}
