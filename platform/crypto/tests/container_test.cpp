// Key containers: making, opening and deleting them, where they live, and what they keep.
#include "corvane/testing/another_user.h"
#include "crypto_fixture.h"

#include <filesystem>
#include <functional>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace corvane::crypto::testing;

namespace {

// Turns the call into a single result that a test can compare: S_OK or the last error. With `prov`
// the caller gets the handle and must release it; without it the handle is released at once. On
// failure `*prov` is left alone.
HRESULT acquire(const std::string& name, DWORD flags, HCRYPTPROV* prov = nullptr) {
    HCRYPTPROV handle = 0;
    if (!CryptAcquireContextA(&handle, name.c_str(), MS_DEF_PROV_A, PROV_RSA_FULL, flags))
        return HRESULT(GetLastError());
    if (prov)
        *prov = handle;
    else
        CryptReleaseContext(handle, 0);
    return S_OK;
}

// The error code overload makes a missing key folder an empty list instead of an exception, which
// is the state before the first container. The order of the entries is unspecified, so tests go by
// the count.
std::vector<std::filesystem::path> keyFiles() {
    std::vector<std::filesystem::path> files;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(corvane::crypto::keyFolder(), error))
        files.push_back(entry.path());
    return files;
}

TEST(CryptoContainers, LifeOfTemporaryAndLastingContainers) {
    // Both kinds of name go through the same steps and must answer alike, so callers need not care
    // which kind they hold.
    for (const std::string& name :
         {corvane::crypto::temporaryContainerName("user 65A3F00D"), std::string("abc>d>e>")}) {
        SCOPED_TRACE(name);
        EXPECT_EQ(acquire(name, 0), NTE_BAD_KEYSET);
        EXPECT_EQ(acquire(name, CRYPT_DELETEKEYSET), NTE_BAD_KEYSET);
        EXPECT_EQ(acquire(name, CRYPT_NEWKEYSET), S_OK);
        EXPECT_EQ(acquire(name, CRYPT_NEWKEYSET), NTE_EXISTS);
        // The handle from the creating call has already been released, so this shows that the
        // container outlives its last handle and goes only when deleted.
        EXPECT_EQ(acquire(name, 0), S_OK);
        HCRYPTPROV open = 0;
        // Kept open across the delete on purpose: deleting must succeed while a handle is out, and
        // the name must be gone at once for new callers.
        ASSERT_EQ(acquire(name, 0, &open), S_OK);
        EXPECT_EQ(acquire(name, CRYPT_DELETEKEYSET), S_OK);
        EXPECT_EQ(acquire(name, 0), NTE_BAD_KEYSET);
        // A handle that outlived its container cannot put keys into it.
        HCRYPTKEY key = 0;
        EXPECT_FALSE(CryptGenKey(open, AT_SIGNATURE, 0, &key));
        EXPECT_EQ(GetLastError(), DWORD(NTE_BAD_KEYSET));
        // The handle itself is still there after its container has gone and has to be released
        // like any other.
        CryptReleaseContext(open, 0);
    }
}

TEST(CryptoContainers, TemporaryNamesAreUniqueAndLeaveNoFile) {
    const auto a = corvane::crypto::temporaryContainerName("Default");
    const auto b = corvane::crypto::temporaryContainerName("Default");
    EXPECT_NE(a, b);
    // Searching backwards from position 0 can match only at the start, so this tests that the
    // given text is the prefix.
    EXPECT_EQ(a.rfind("Default", 0), 0u);
    TemporaryProvider prov;
    HCRYPTKEY key = 0;
    ASSERT_TRUE(CryptGenKey(prov.get(), AT_KEYEXCHANGE, 0, &key));
    CryptDestroyKey(key);
    // Checked while the provider is still open and holds a key, so the empty folder means that
    // nothing was written and not that it was cleaned up later.
    EXPECT_TRUE(keyFiles().empty());
}

TEST(CryptoContainers, LastingContainerIsAnOwnerOnlyFileThatKeepsBothPairs) {
    // The slashes and dots would lead out of the key folder if the name were used as a path. The
    // check of the file's parent folder below shows that they do not.
    const std::string name = "signer/../../escape";
    HCRYPTPROV prov = 0;
    ASSERT_EQ(acquire(name, CRYPT_NEWKEYSET, &prov), S_OK);
    HCRYPTKEY exchange = 0, signature = 0;
    // The two pairs differ in whether they may be exported, so the test can see that this
    // permission is kept along with the key.
    ASSERT_TRUE(CryptGenKey(prov, AT_KEYEXCHANGE, CRYPT_EXPORTABLE, &exchange));
    ASSERT_TRUE(CryptGenKey(prov, AT_SIGNATURE, 0, &signature));
    // The exchange pair is compared by its private blob; the signature pair was made without
    // CRYPT_EXPORTABLE, so only its public half can be had.
    const auto exchangeBlob = exportKey(exchange, 0, PRIVATEKEYBLOB);
    const auto signatureBlob = exportKey(signature, 0, PUBLICKEYBLOB);
    CryptDestroyKey(exchange);
    CryptDestroyKey(signature);
    // The last handle must go before the container is opened again, or the second half could be
    // answered from memory instead of the file.
    CryptReleaseContext(prov, 0);

    const auto files = keyFiles();
    ASSERT_EQ(files.size(), 1u);
    struct stat info {};
    ASSERT_EQ(stat(files[0].c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    ASSERT_EQ(stat(corvane::crypto::keyFolder().c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0700u);
    EXPECT_EQ(files[0].parent_path(), corvane::crypto::keyFolder());

    // With every handle gone the container is read again from its file.
    ASSERT_EQ(acquire(name, 0, &prov), S_OK);
    ASSERT_TRUE(CryptGetUserKey(prov, AT_KEYEXCHANGE, &exchange));
    ASSERT_TRUE(CryptGetUserKey(prov, AT_SIGNATURE, &signature));
    EXPECT_EQ(exportKey(exchange, 0, PRIVATEKEYBLOB), exchangeBlob);
    EXPECT_EQ(exportKey(signature, 0, PUBLICKEYBLOB), signatureBlob);
    DWORD size = 0;
    // Even the size query is refused, so the pair is still not exportable after being read back
    // from disk.
    EXPECT_FALSE(CryptExportKey(signature, 0, PRIVATEKEYBLOB, 0, nullptr, &size));
    CryptDestroyKey(exchange);
    CryptDestroyKey(signature);
    CryptReleaseContext(prov, 0);

    EXPECT_EQ(acquire(name, CRYPT_DELETEKEYSET), S_OK);
    EXPECT_TRUE(keyFiles().empty());
}

// Permission bits alone, or -1 when the path cannot be read, which equals no expected mode.
int modeOf(const std::filesystem::path& path) {
    struct stat info {};
    return stat(path.c_str(), &info) == 0 ? int(info.st_mode & 0777) : -1;
}

TEST(CryptoContainers, OnlyAContainerNoOtherUserCouldHaveWrittenIsFoundAndOnlyReadRightsAreTightened) {
    // Folders left readable by others by an older version or a umask: tightened on first use.
    const auto keys = corvane::crypto::keyFolder();
    // Two levels above the key folder. The rows loosen it too, because whoever can write there can
    // replace everything below.
    const auto data = keys.parent_path().parent_path();
    std::filesystem::create_directories(keys);
    for (const auto& folder : {keys.parent_path(), keys})
        ASSERT_EQ(chmod(folder.c_str(), 0755), 0);
    const std::string name = "kept";
    // Creating a container counts as a use, so the two loosened folders must be tight right after
    // it.
    ASSERT_EQ(acquire(name, CRYPT_NEWKEYSET), S_OK);
    EXPECT_EQ(modeOf(keys.parent_path()), 0700);
    EXPECT_EQ(modeOf(keys), 0700);
    const auto files = keyFiles();
    ASSERT_EQ(files.size(), 1u);
    const auto file = files[0];

    const auto chmodding = [](const std::filesystem::path& path, mode_t mode) {
        // Copies the path and mode, since both are parameters that end before the table's row is
        // run.
        return [=] { return chmod(path.c_str(), mode) == 0; };
    };
    const auto givingAway = [](const std::filesystem::path& path) {
        return [=] { return corvane::testing::giveToAnotherUser(path); };
    };
    struct Case {
        const char* what;
        // false when the case cannot be set up: giving a file away takes root, as the tests have in CI
        std::function<bool()> loosen;
        // Decides two checks: the result of opening, and whether a line on stderr is expected,
        // which is wanted exactly when this is not S_OK.
        HRESULT opened;
        // The modes expected after the attempt. Read rights for others are taken away, so 0644
        // ends as 0600, while write rights lead to a refusal that leaves 0666 or 0777 as found.
        int fileMode, folderMode;
    };
    const Case cases[] = {
        {"a container file left 0644 is tightened", chmodding(file, 0644), S_OK, 0600, 0700},
        {"a container file left 0666 is refused, not tightened", chmodding(file, 0666), NTE_BAD_KEYSET, 0666,
         0700},
        {"a key folder left 0777 is refused, not tightened", chmodding(keys, 0777), NTE_BAD_KEYSET, 0600,
         0777},
        {"a key folder left 0755 is tightened", chmodding(keys, 0755), S_OK, 0600, 0700},
        {"a data folder below one others can write", chmodding(data, 0777), NTE_BAD_KEYSET, 0600, 0700},
        {"another user's container file", givingAway(file), NTE_BAD_KEYSET, 0600, 0700},
        {"another user's key folder", givingAway(keys), NTE_BAD_KEYSET, 0600, 0700},
    };
    // The rows share one container, so each starts by restoring the owner and mode of the file,
    // the key folder and the data folder.
    for (const Case& row : cases) {
        SCOPED_TRACE(row.what);
        for (const auto& [path, mode] :
             {std::pair{file, 0600}, std::pair{keys, 0700}, std::pair{data, 0755}}) {
            // The owner comes before the mode, because changing a mode takes ownership and an
            // earlier row may have given the path away. Without root this sets the owner it
            // already has and changes nothing.
            ASSERT_EQ(lchown(path.c_str(), getuid(), getgid()), 0);
            ASSERT_EQ(chmod(path.c_str(), mode), 0);
        }
        // Skips before the capture is started, so no capture is left open for the next row.
        if (!row.loosen())
            continue;
        ::testing::internal::CaptureStderr();
        EXPECT_EQ(acquire(name, 0), row.opened);
        const std::string said = ::testing::internal::GetCapturedStderr();
        EXPECT_EQ(said.find("corvane: not using ") != std::string::npos, row.opened != S_OK) << said;
        EXPECT_EQ(modeOf(file), row.fileMode);
        EXPECT_EQ(modeOf(keys), row.folderMode);
    }
    chmod(data.c_str(), 0755);
}

// Another user who may write a folder above the user's data folder exchanges a tree of his own, holding a
// container of his under the name of the user's, with the user's, over and over: whatever moment he
// picks, the user never takes his keys for the user's own.
TEST(CryptoContainers, AContainerSwappedInByAnotherUserIsNeverOpened) {
    using namespace corvane::testing;
    if (!mayRunAsOtherUsers())
        GTEST_SKIP() << "running sides as other users takes root, as the tests have in CI";
    const auto home = sharedFolder() / "home";
    const auto ours = home / ".local" / "share", theirs = home / ".local" / "share-his";
    const std::string name = "signer";
    // The public half of the other user's key, used as a mark: both containers bear the same name,
    // so only the key tells whose was opened.
    std::vector<BYTE> hisKey;
    // The user's own tree comes last so that XDG_DATA_HOME is left pointing at it when the
    // swapping starts. Turning the order round would make the test open the other user's tree
    // directly.
    for (const auto& data : {theirs, ours}) {
        setenv("XDG_DATA_HOME", data.c_str(), 1);
        HCRYPTPROV prov = 0;
        ASSERT_EQ(acquire(name, CRYPT_NEWKEYSET, &prov), S_OK);
        HCRYPTKEY key = 0;
        ASSERT_TRUE(CryptGenKey(prov, AT_SIGNATURE, 0, &key));
        if (data == theirs)
            hisKey = exportKey(key, 0, PUBLICKEYBLOB);
        CryptDestroyKey(key);
        CryptReleaseContext(prov, 0);
        const unsigned owner = data == ours ? kThisUser : kAnotherUser;
        for (const auto& entry : std::filesystem::recursive_directory_iterator(data)) {
            // Ownership is handed over after the container has been written, as the test process
            // creates both trees itself.
            giveTo(entry.path(), owner);
            chmod(entry.path().c_str(), entry.is_directory() ? 0755 : 0644);
        }
        // The iterator leaves out the folder it starts from, so that one is done separately.
        giveTo(data, owner);
        chmod(data.c_str(), 0755);
    }
    for (const auto& folder : {home, home / ".local"})
        ASSERT_TRUE(giveTo(folder, kThisUser));
    // A folder of the user's left open to others' writes, as a careless umask or a shared folder leaves it,
    // in a home others may pass through.
    ASSERT_EQ(::chmod(home.c_str(), 0755), 0);
    ASSERT_EQ(chmod((home / ".local").c_str(), 0777), 0);

    EXPECT_EQ(timesTheSwapWon(ours, theirs, 3000,
                              [&] {
                                  HCRYPTPROV prov = 0;
                                  HCRYPTKEY key = 0;
                                  // A refusal is a fine outcome here. The swap wins only when a
                                  // container opens and its key is the other user's, so failing to
                                  // open during an exchange does not count against the user.
                                  if (acquire(name, 0, &prov) != S_OK)
                                      return false;
                                  const bool his = CryptGetUserKey(prov, AT_SIGNATURE, &key) &&
                                                   exportKey(key, 0, PUBLICKEYBLOB) == hisKey;
                                  CryptDestroyKey(key);
                                  CryptReleaseContext(prov, 0);
                                  return his;
                              }),
              0);
}

TEST(CryptoContainers, AnotherProcessReadsALastingContainer) {
    const std::string name = "shared between processes";
    HCRYPTPROV prov = 0;
    ASSERT_EQ(acquire(name, CRYPT_NEWKEYSET, &prov), S_OK);
    HCRYPTKEY key = 0;
    ASSERT_TRUE(CryptGenKey(prov, AT_KEYEXCHANGE, 0, &key));
    const auto blob = exportKey(key, 0, PUBLICKEYBLOB);
    CryptDestroyKey(key);
    // Everything is released before the fork, so the child has to acquire the container by name
    // and is not using a handle the parent still holds.
    CryptReleaseContext(prov, 0);

    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        HCRYPTPROV other = 0;
        HCRYPTKEY pair = 0;
        // One byte longer than needed, so that a reported size which is too large by one shows up
        // in the comparison instead of failing as a short buffer.
        std::vector<BYTE> seen(blob.size() + 1);
        DWORD size = DWORD(seen.size());
        // The steps are joined with `&&`, so the first failure ends the chain and the child
        // reports it without touching a handle it did not get.
        const bool same = acquire(name, 0, &other) == S_OK && CryptGetUserKey(other, AT_KEYEXCHANGE, &pair) &&
                          CryptExportKey(pair, 0, PUBLICKEYBLOB, 0, seen.data(), &size) &&
                          size == blob.size() && std::equal(blob.begin(), blob.end(), seen.begin());
        // `_exit` ends the child without running the test framework's or the library's exit
        // handlers a second time. An assertion failing in the child would not reach the parent, so
        // the exit status carries the answer.
        _exit(same ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    // The first test matters: a child killed by a signal has no exit status worth reading and must
    // count as a failure.
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    EXPECT_EQ(acquire(name, CRYPT_DELETEKEYSET), S_OK);
}

TEST(CryptoContainers, ImportedPrivateBlobBecomesThePairOfItsAlgorithm) {
    TemporaryProvider source, target;
    HCRYPTKEY key = 0, none = 0;
    ASSERT_TRUE(CryptGenKey(source.get(), AT_SIGNATURE, CRYPT_EXPORTABLE, &key));
    const auto priv = exportKey(key, 0, PRIVATEKEYBLOB);
    // Shows that the target starts without a pair, so the key found after the import can only have
    // come from the blob.
    EXPECT_FALSE(CryptGetUserKey(target.get(), AT_SIGNATURE, &none));
    EXPECT_EQ(GetLastError(), DWORD(NTE_NO_KEY));
    // Destroys the imported handle at once; the pair stays in the provider and is fetched again
    // through `CryptGetUserKey`.
    CryptDestroyKey(importKey(target.get(), priv));
    ASSERT_TRUE(CryptGetUserKey(target.get(), AT_SIGNATURE, &none));
    EXPECT_EQ(exportKey(none, 0, PUBLICKEYBLOB), exportKey(key, 0, PUBLICKEYBLOB));
    // The blob's algorithm picks the slot, so a signature key must not turn up as the exchange
    // pair too.
    EXPECT_FALSE(CryptGetUserKey(target.get(), AT_KEYEXCHANGE, &key));
    CryptDestroyKey(none);
    CryptDestroyKey(key);
}

TEST(CryptoContainers, BadHandlesAndArguments) {
    HCRYPTPROV prov = 0;
    HCRYPTKEY key = 0;
    HCRYPTHASH hash = 0;
    BYTE buffer[8];
    DWORD length = 8;
    struct Case {
        const char* what;
        // Wraps calls with different signatures in one form, so the loop can treat them alike. The
        // lambdas write to the locals above, which have to outlive the table.
        std::function<BOOL()> call;
        HRESULT expected;
    };
    const Case cases[] = {
        {"provider type", [&] { return CryptAcquireContextA(&prov, "x", nullptr, 24, 0); },
         NTE_BAD_PROV_TYPE},
        {"both keyset flags",
         [&] {
             return CryptAcquireContextA(&prov, "x", nullptr, PROV_RSA_FULL,
                                         CRYPT_NEWKEYSET | CRYPT_DELETEKEYSET);
         },
         NTE_BAD_FLAGS},
        {"release unknown", [] { return CryptReleaseContext(12345, 0); }, NTE_BAD_UID},
        {"random unknown", [&] { return CryptGenRandom(12345, 8, buffer); }, NTE_BAD_UID},
        {"gen unknown", [&] { return CryptGenKey(12345, AT_SIGNATURE, 0, &key); }, NTE_BAD_UID},
        {"hash unknown", [&] { return CryptCreateHash(12345, CALG_SHA1, 0, 0, &hash); }, NTE_BAD_UID},
        {"destroy unknown key", [] { return CryptDestroyKey(12345); }, NTE_BAD_KEY},
        {"destroy unknown hash", [] { return CryptDestroyHash(12345); }, NTE_BAD_HASH},
        {"encrypt unknown key", [&] { return CryptEncrypt(12345, 0, FALSE, 0, buffer, &length, 8); },
         NTE_BAD_KEY},
    };
    for (const auto& c : cases) {
        // Clears the code left by the row before. Several rows expect the same error, so a call
        // that failed without setting one could otherwise pass on the old value.
        SetLastError(0);
        EXPECT_FALSE(c.call()) << c.what;
        EXPECT_EQ(GetLastError(), DWORD(c.expected)) << c.what;
    }
}

} // namespace
