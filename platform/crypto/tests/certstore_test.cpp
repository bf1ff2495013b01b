// Certificate stores and contexts: the store folders and the root bundle, the serialized store's bytes,
// contexts as handles, names, and the key that only a "MY" certificate with its container has.
#include "corvane/crypto/cert_chain.h"
#include "corvane/crypto/certstore.h"
#include "corvane/crypto/containers.h"
#include "corvane/testing/another_user.h"
#include "corvane/x509testing/test_certificates.h"

#include <functional>
#include <gtest/gtest.h>
#include <sys/stat.h>

using namespace corvane::crypto;
using namespace corvane::x509testing;
using namespace corvane::testing;

namespace {

// The contexts of a store, freed at the end.
struct Listing {
    // Entry i here and entry i of `sources` come from the same certificate, in the order the store
    // handed them out, so tests can check order and origin together.
    std::vector<std::string> thumbprints;
    std::vector<std::filesystem::path> sources;
};

// Walks the store by handing each context back as the previous one until null comes out, so the
// loop makes no free call of its own. Leaving the loop early would leave the current context for
// the caller to free.
Listing listStore(HCERTSTORE store) {
    Listing listing;
    for (PCCERT_CONTEXT at = CertEnumCertificatesInStore(store, nullptr); at;
         at = CertEnumCertificatesInStore(store, at)) {
        const auto facts = certificateFacts(at);
        listing.thumbprints.push_back(thumbprintText(facts->thumbprint));
        listing.sources.push_back(facts->sourceFile);
    }
    return listing;
}

// Opens the store anew on each call, so the result shows what a fresh reader finds and not what an
// already open handle holds. The name is streamed into the failure text because one test may list
// several stores.
Listing listSystemStore(const char* name) {
    HCERTSTORE store = CertOpenSystemStoreA(0, name);
    EXPECT_NE(store, nullptr) << name;
    Listing listing = listStore(store);
    CertCloseStore(store, 0);
    return listing;
}

// The caller owns the context and must free it. `issue` may be called right in the argument, since
// the certificate is read before this returns.
PCCERT_CONTEXT contextOf(const TestCertificate& certificate) {
    const auto der = certificate.der();
    return CertCreateCertificateContext(X509_ASN_ENCODING, der.data(), DWORD(der.size()));
}

// Asks twice: a null buffer gets the length in characters, then the same call fills a buffer of
// that length and must report the same number.
std::u16string nameString(PCCERT_CONTEXT context, DWORD type, const void* parameter, DWORD flags = 0) {
    const DWORD size = CertGetNameStringW(context, type, flags, parameter, nullptr, 0);
    std::u16string text(size, u'\0');
    EXPECT_EQ(CertGetNameStringW(context, type, flags, parameter, text.data(), size), size);
    // The reported length counts the terminating null: "DE" comes back as 3 and is cut to 2. The
    // test for 0 keeps `size - 1` from wrapping round to a huge length. Lengths 0 and 1 both give
    // an empty string here.
    text.resize(size ? size - 1 : 0);
    return text;
}

std::vector<BYTE> serialized(HCERTSTORE store) {
    CRYPT_DATA_BLOB blob;
    EXPECT_TRUE(CertSaveStore(store, X509_ASN_ENCODING, CERT_STORE_SAVE_AS_STORE, CERT_STORE_SAVE_TO_MEMORY,
                              &blob, 0));
    std::vector<BYTE> bytes(blob.cbData);
    // The blob merely points into `bytes`, so the vector must have its full size before this line
    // and must not grow before the second save writes through the pointer.
    blob.pbData = bytes.data();
    EXPECT_TRUE(CertSaveStore(store, X509_ASN_ENCODING, CERT_STORE_SAVE_AS_STORE, CERT_STORE_SAVE_TO_MEMORY,
                              &blob, 0));
    return bytes;
}

// Gives the permission bits alone, without the file type. -1 matches no mode, so a missing path
// fails a comparison instead of passing by chance. `stat` follows links, so for a link this is the
// mode of its target.
int modeOf(const std::filesystem::path& path) {
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 ? int(info.st_mode & 0777) : -1;
}

// Appends the value lowest byte first, whatever the byte order of the machine: 32 becomes 20 00 00
// 00 in hex.
void putDword(std::vector<BYTE>& out, DWORD value) {
    for (int shift = 0; shift < 32; shift += 8)
        out.push_back(BYTE(value >> shift));
}

// Points SSL_CERT_FILE at a file of the test's own, so the roots installed on the machine do not
// slip into "ROOT" and change the expected lists.
class CertStores : public ::testing::Test {
protected:
    void SetUp() override {
        bundle_ = tempPath("bundle.pem");
        writeFile(bundle_, std::string());
        // The last argument lets this replace a value already in the environment.
        setenv("SSL_CERT_FILE", bundle_.c_str(), 1);
    }
    void TearDown() override { unsetenv("SSL_CERT_FILE"); }

    // Kept as a member because a test may fill the bundle after `SetUp` and compare the path with
    // a certificate's source file.
    std::filesystem::path bundle_;
};

// The digits in the file names fix the reading order: 0-garbage gives nothing, 1-a gives A and C,
// 2-b gives B, and 4-again repeats B. The list expected is therefore A, C, B, which differs from
// the order in which the certificates were issued.
TEST_F(CertStores, FoldersAreReadInNameOrderSkippingWhatIsNoCertificate) {
    const auto key = rsaKey();
    const TestCertificate a = issue(authority("A"), key, nullptr);
    const TestCertificate b = issue(authority("B"), key, nullptr);
    const TestCertificate c = issue(authority("C"), key, nullptr);
    const auto folder = storeFolder("CA");
    std::filesystem::create_directories(folder);
    // The upper-case extension checks that the ending is matched without regard to case; the
    // content is bare DER where the other files hold PEM.
    writeFile(folder / "2-b.DER", b.der());
    // One PEM file may hold several certificates; both count, in the order they stand in the file.
    writeFile(folder / "1-a.pem", a.pem() + c.pem());
    // The extension is a wanted one but the content is not a certificate. The file sorts first, so
    // the listing has to get past it to find anything.
    writeFile(folder / "0-garbage.crt", std::string("not a certificate"));
    writeFile(folder / "3-ignored.txt", a.pem());
    writeFile(folder / "4-again.cer", b.pem());

    // The lower-case name must open the same store as the folder made for "CA".
    const Listing listing = listSystemStore("ca");
    EXPECT_EQ(listing.thumbprints, (std::vector{a.thumbprint(), c.thumbprint(), b.thumbprint()}));
    // B stands in two files; the source kept is the first one read, so the later copy neither adds
    // an entry nor replaces the path.
    EXPECT_EQ(listing.sources.back(), folder / "2-b.DER");
    // A known store with nothing in it opens as an empty store, while the unknown name on the next
    // line gives a null handle.
    EXPECT_TRUE(listSystemStore("MY").thumbprints.empty());
    EXPECT_EQ(CertOpenSystemStoreA(0, "TRUST"), nullptr);
}

TEST_F(CertStores, AddingWritesAThumbprintFileInAnOwnerOnlyFolderAndDeletingRemovesIt) {
    const TestCertificate root = issue(authority("Root"), rsaKey(), nullptr);
    PCCERT_CONTEXT context = contextOf(root);
    // Folders left looser by an older version or a umask are the suite's own: tightened when used.
    const auto folders = {storeFolder("ROOT").parent_path().parent_path(), storeFolder("ROOT").parent_path(),
                          storeFolder("ROOT")};
    std::filesystem::create_directories(storeFolder("ROOT"));
    // The mode of a new folder depends on the umask, so it is set outright; otherwise the folders
    // might already be tight and the later check for 0700 would prove nothing.
    for (const auto& folder : folders)
        ASSERT_EQ(::chmod(folder.c_str(), 0755), 0);
    HCERTSTORE store = CertOpenSystemStoreA(0, "ROOT");
    PCCERT_CONTEXT added = nullptr;
    // `added` is the store's own context for the certificate, separate from `context`, and it is
    // what the delete further down needs.
    ASSERT_TRUE(CertAddCertificateContextToStore(store, context, CERT_STORE_ADD_NEW, &added));
    // The two dispositions differ on a duplicate: CERT_STORE_ADD_NEW fails with CRYPT_E_EXISTS,
    // CERT_STORE_ADD_USE_EXISTING succeeds. The error code has to be read before another call can
    // change it.
    EXPECT_FALSE(CertAddCertificateContextToStore(store, context, CERT_STORE_ADD_NEW, nullptr));
    EXPECT_EQ(HRESULT(GetLastError()), CRYPT_E_EXISTS);
    EXPECT_TRUE(CertAddCertificateContextToStore(store, context, CERT_STORE_ADD_USE_EXISTING, nullptr));

    const auto file = storeFolder("ROOT") / (root.thumbprint() + ".pem");
    const std::string pem = root.pem();
    EXPECT_EQ(readFile(file), std::vector<uint8_t>(pem.begin(), pem.end()));
    for (const auto& folder : folders)
        EXPECT_EQ(modeOf(folder), 0700) << folder;
    EXPECT_EQ(modeOf(file), 0600);
    // Reads through a second, fresh opening, which shows that the certificate reached the folder
    // and not just the open handle.
    EXPECT_EQ(listSystemStore("ROOT").thumbprints, std::vector{root.thumbprint()});

    // Deleting also uses up the context passed in, so `added` is not freed again at the end,
    // unlike `context`.
    EXPECT_TRUE(CertDeleteCertificateFromStore(added));
    EXPECT_FALSE(std::filesystem::exists(file));
    // The handle opened before the add has to notice the removal too, without being reopened.
    EXPECT_TRUE(listStore(store).thumbprints.empty());
    CertCloseStore(store, 0);
    CertFreeCertificateContext(context);
}

// Whether `victim`'s chain, walked through the system stores, ends at a root of "ROOT".
bool anchored(const TestCertificate& victim) {
    PCCERT_CONTEXT context = contextOf(victim);
    const IssuerChain chain = walkSystemChain(context);
    // The issuers in the chain are contexts handed to the caller, so they are freed one by one.
    // The verdict is a plain value and can still be read afterwards.
    for (PCCERT_CONTEXT issuer : chain.issuers)
        CertFreeCertificateContext(issuer);
    CertFreeCertificateContext(context);
    return chain.verdict == ChainVerdict::Anchored;
}

// Runs one table of setups against the same chain. A row plants the root, spoils the owner or mode
// of one path, and then checks three things: the verdict, what was said on stderr, and the mode
// the file is left with.
TEST_F(CertStores, ARootAnotherUserCouldHaveWrittenAnchorsNothing) {
    const TestCertificate root = issue(authority("Planted Root"), rsaKey(), nullptr);
    const TestCertificate victim = issue(endEntity("Victim"), rsaKey(), &root);
    const auto folder = storeFolder("ROOT");
    const auto file = folder / "planted.pem";
    // Three levels above the ROOT folder. The rows spoil different levels of this path, because a
    // loose folder higher up lets others replace what lies below it.
    const auto data = folder.parent_path().parent_path().parent_path();
    // Returns true so that it can stand at the head of an `&&` chain in the table.
    const auto plant = [&] {
        placeInStore("ROOT", root, "planted");
        return true;
    };
    const auto chmodding = [&](const std::filesystem::path& path, mode_t mode) {
        // `mode` is a parameter that is gone by the time the row runs, so it is copied along with
        // `path`; `plant` outlives the table and may be held by reference.
        return [&, path, mode] { return plant() && ::chmod(path.c_str(), mode) == 0; };
    };
    struct Case {
        const char* what;
        // false when the case cannot be set up: giving a file away takes root, as the tests have in CI
        std::function<bool()> plant;
        bool anchored;
        // Empty for the row that is accepted, where nothing may be printed at all.
        std::filesystem::path refused; // named by the line that says why
        // The mode expected after the walk, which tells tightening from refusing: 0644 becomes
        // 0600 when the root is accepted, while a refused 0666 stays 0666.
        int fileMode;
    };
    const Case cases[] = {
        {"another user's ROOT folder", [&] { return plant() && giveToAnotherUser(folder); }, false, folder,
         0644},
        {"another user's root in this user's ROOT folder", [&] { return plant() && giveToAnotherUser(file); },
         false, file, 0644},
        {"a link planted as a root",
         [&] {
             // This row does not call `plant`, so it makes the folder itself. The 0644 it expects
             // is the mode of the link's target, since `modeOf` follows links, and shows that the
             // target was not touched.
             writeFile(tempPath("elsewhere.pem"), root.pem());
             std::filesystem::create_directories(folder);
             std::filesystem::create_symlink(tempPath("elsewhere.pem"), file);
             return true;
         },
         false, file, 0644},
        {"a root in another user's folder of stores",
         [&] { return plant() && giveToAnotherUser(folder.parent_path()); }, false, folder.parent_path(),
         0644},
        {"this user's root file left 0644 is tightened", chmodding(file, 0644), true, {}, 0600},
        {"this user's root file left 0666 is refused, not tightened", chmodding(file, 0666), false, file,
         0666},
        {"this user's ROOT folder left 0777 is refused, not tightened", chmodding(folder, 0777), false,
         folder, 0644},
        {"a root below a data folder others can write", chmodding(data, 0777), false, data, 0644},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.what);
        // Clears away what the previous row left, including files given to another user, so that
        // no owner or mode carries over. The data folder itself survives this, which is why its
        // mode is set back separately.
        std::filesystem::remove_all(folder.parent_path().parent_path());
        ::chmod(data.c_str(), 0755);
        // The skip has to come before the capture starts; leaving the loop body with a capture
        // open would break the next row's capture.
        if (!row.plant())
            continue;
        ::testing::internal::CaptureStderr();
        // Held in a variable so that the capture spans the walk and nothing else, and ends before
        // the checks report.
        const bool anchoredNow = anchored(victim);
        const std::string said = ::testing::internal::GetCapturedStderr();
        EXPECT_EQ(anchoredNow, row.anchored);
        // Accepting must be silent. Refusing must name the exact path at fault, so a row cannot
        // pass because some other folder was turned down.
        if (row.anchored)
            EXPECT_EQ(said, "");
        else
            EXPECT_NE(said.find("not using " + row.refused.string() + ": "), std::string::npos) << said;
        EXPECT_EQ(modeOf(file), row.fileMode);
    }
    ::chmod(data.c_str(), 0755);
}

// Another user who may write a folder above the user's data folder exchanges a tree of his own, where
// his root stands under the name of one of the user's roots, with the user's, over and over: whatever
// moment he picks, his root anchors nothing.
TEST_F(CertStores, ARootSwappedInByAnotherUserNeverAnchors) {
    if (!mayRunAsOtherUsers())
        GTEST_SKIP() << "running sides as other users takes root, as the tests have in CI";
    // The victim is issued by the other user's root, so it can anchor only if that root is read
    // from the swapped-in tree. The user's own root merely gives the honest tree something to
    // hold.
    const TestCertificate own = issue(authority("The User's Root"), rsaKey(), nullptr);
    const TestCertificate his = issue(authority("His Root"), rsaKey(), nullptr);
    const TestCertificate victim = issue(endEntity("Victim"), rsaKey(), &his);
    const auto home = sharedFolder() / "home";
    // Both trees are siblings in `.local`, the folder opened to others' writes further down, which
    // is what makes exchanging them possible.
    const auto ours = home / ".local" / "share", theirs = home / ".local" / "share-his";
    for (const auto& [data, root] : {std::pair{ours, &own}, std::pair{theirs, &his}}) {
        // `placeInStore` follows XDG_DATA_HOME, so setting it picks the tree that receives the
        // root. Both roots get the same file name, so the paths alone do not tell the trees apart.
        setenv("XDG_DATA_HOME", data.c_str(), 1);
        placeInStore("ROOT", *root, "root");
        for (const auto& entry : std::filesystem::recursive_directory_iterator(data)) {
            giveTo(entry.path(), root == &own ? kThisUser : kAnotherUser);
            ::chmod(entry.path().c_str(), entry.is_directory() ? 0755 : 0644);
        }
        // The recursive iterator visits what is inside `data` but not `data` itself, so the top
        // folder gets its owner and mode here.
        giveTo(data, root == &own ? kThisUser : kAnotherUser);
        ::chmod(data.c_str(), 0755);
    }
    for (const auto& folder : {home, home / ".local"})
        ASSERT_TRUE(giveTo(folder, kThisUser));
    // A folder of the user's left open to others' writes, as a careless umask or a shared folder leaves it,
    // in a home others may pass through.
    ASSERT_EQ(::chmod(home.c_str(), 0755), 0);
    ASSERT_EQ(::chmod((home / ".local").c_str(), 0777), 0);
    // The loop above ended with the variable on the other user's tree. Without this line the walk
    // would start there and the test would no longer be about the swap.
    setenv("XDG_DATA_HOME", ours.c_str(), 1);

    EXPECT_EQ(timesTheSwapWon(ours, theirs, 3000, [&] { return anchored(victim); }), 0);
}

TEST_F(CertStores, RootAlsoReadsTheBundleWhichStaysUntouched) {
    const auto key = rsaKey();
    const TestCertificate bundled = issue(authority("Bundled"), key, nullptr);
    const TestCertificate own = issue(authority("Own"), key, nullptr);
    writeFile(bundle_, bundled.pem());
    placeInStore("ROOT", own);
    // The same certificate stands in the bundle and in a file whose name sorts before the other
    // root's, so both the order and the recorded source show which copy was taken.
    placeInStore("ROOT", bundled, "0-copy");

    // The store's own files come first; a bundled root that is also a file is read once.
    const Listing listing = listSystemStore("Root");
    EXPECT_EQ(listing.thumbprints, (std::vector{bundled.thumbprint(), own.thumbprint()}));
    EXPECT_EQ(listing.sources[0], storeFolder("ROOT") / "0-copy.pem");
    // The bundle belongs to "ROOT" alone; its certificates must not turn up among the
    // intermediates.
    EXPECT_TRUE(listSystemStore("CA").thumbprints.empty());

    // With the copy gone, the bundled root can come only from the bundle and moves behind the
    // user's own: the list was bundled, own and is now own, bundled.
    std::filesystem::remove(storeFolder("ROOT") / "0-copy.pem");
    HCERTSTORE store = CertOpenSystemStoreA(0, "ROOT");
    // Takes the second context by passing the first straight back as the previous one.
    PCCERT_CONTEXT fromBundle =
        CertEnumCertificatesInStore(store, CertEnumCertificatesInStore(store, nullptr));
    EXPECT_EQ(certificateFacts(fromBundle)->sourceFile, bundle_);
    // A certificate that came from the bundle cannot be deleted through the store. The next checks
    // make sure the refusal left both the file's bytes and the open store's list as they were.
    EXPECT_FALSE(CertDeleteCertificateFromStore(fromBundle));
    const std::string pem = bundled.pem();
    EXPECT_EQ(readFile(bundle_), std::vector<uint8_t>(pem.begin(), pem.end()));
    EXPECT_EQ(listStore(store).thumbprints, (std::vector{own.thumbprint(), bundled.thumbprint()}));
    CertCloseStore(store, 0);
}

TEST_F(CertStores, SerializedStoreBytesAreExactAndEveryMalformedFormIsRefused) {
    const TestCertificate certificate = issue(endEntity("Serialized"), rsaKey(), nullptr);
    const auto der = certificate.der();
    PCCERT_CONTEXT context = contextOf(certificate);
    HCERTSTORE memory = CertOpenStore(CERT_STORE_PROV_MEMORY, 0, 0, 0, nullptr);
    ASSERT_TRUE(CertAddCertificateContextToStore(memory, context, CERT_STORE_ADD_USE_EXISTING, nullptr));

    // Built by hand so that the layout is checked against fixed bytes and not against the writer
    // itself. Two header fields of 4 bytes take offsets 0 to 7, three element fields take 8 to 19,
    // the DER starts at 20, and 12 zero bytes close the store.
    std::vector<BYTE> expected;
    putDword(expected, 0);
    expected.insert(expected.end(), {'C', 'E', 'R', 'T'});
    putDword(expected, 32);
    putDword(expected, 1);
    putDword(expected, DWORD(der.size()));
    expected.insert(expected.end(), der.begin(), der.end());
    for (int i = 0; i < 3; ++i)
        putDword(expected, 0);
    EXPECT_EQ(serialized(memory), expected);

    // A key-provider element before the certificate names a container of this user: it is not taken.
    std::vector<BYTE> withProperty(expected.begin(), expected.begin() + 8);
    // The extra element has the same shape as the certificate's: three 4-byte fields, the last
    // holding the length 4, then 4 bytes of data. It is spliced in at offset 8, right behind the
    // header.
    putDword(withProperty, CERT_KEY_PROV_INFO_PROP_ID);
    putDword(withProperty, 1);
    putDword(withProperty, 4);
    withProperty.insert(withProperty.end(), {1, 2, 3, 4});
    withProperty.insert(withProperty.end(), expected.begin() + 8, expected.end());

    // 13 bytes are the 12 of the end marker and one of the DER, so the certificate's stated length
    // runs one byte past the data. Cutting exactly 12 loses the marker alone and still opens.
    std::vector<BYTE> truncated(expected.begin(), expected.end() - 13);
    std::vector<BYTE> longLength = expected;
    // The length field is at offsets 16 to 19, lowest byte first. Setting its first and last bytes
    // gives at least 0x7F0000FF, far beyond the buffer yet still positive as a signed 32-bit
    // number.
    longLength[16] = 0xFF;
    longLength[19] = 0x7F;
    std::vector<BYTE> badDer = expected;
    // Offset 20 is the first byte of the DER. A certificate begins with the SEQUENCE tag 0x30, and
    // 0x31 is the tag of a SET, so the lengths all fit but the content does not parse.
    badDer[20] = 0x31;
    std::vector<BYTE> badMagic = expected;
    badMagic[4] = 'X';
    struct Case {
        const char* what;
        std::vector<BYTE> bytes;
        bool opens;
    };
    for (const Case& c :
         {Case{"exact", expected, true}, Case{"with a property", withProperty, true},
          Case{"without end marker", std::vector<BYTE>(expected.begin(), expected.end() - 12), true},
          Case{"truncated", truncated, false}, Case{"length past the end", longLength, false},
          Case{"certificate not DER", badDer, false}, Case{"not a store", badMagic, false},
          Case{"empty", {}, false}}) {
        SCOPED_TRACE(c.what);
        CRYPT_DATA_BLOB blob{DWORD(c.bytes.size()), const_cast<BYTE*>(c.bytes.data())};
        HCERTSTORE store = CertOpenStore(CERT_STORE_PROV_SERIALIZED, X509_ASN_ENCODING, 0, 0, &blob);
        ASSERT_EQ(store != nullptr, c.opens);
        if (!store)
            continue;
        PCCERT_CONTEXT read = CertEnumCertificatesInStore(store, nullptr);
        ASSERT_NE(read, nullptr);
        EXPECT_EQ(certificateFacts(read)->encoded, der);
        DWORD size = 0;
        // Asking for the size already fails, so the property was dropped on reading and not merely
        // left empty.
        EXPECT_FALSE(CertGetCertificateContextProperty(read, CERT_KEY_PROV_INFO_PROP_ID, nullptr, &size));
        // The enumeration stops after one certificate, so the context is not passed back and has
        // to be freed by hand.
        CertFreeCertificateContext(read);
        CertCloseStore(store, 0);
    }
    CertCloseStore(memory, 0);
    CertFreeCertificateContext(context);
}

TEST_F(CertStores, ContextsAreHandlesThatAFreeEndsAndThatOutliveTheirStore) {
    const TestCertificate certificate = issue(endEntity("Handle"), rsaKey(), nullptr);
    placeInStore("CA", certificate);
    HCERTSTORE store = CertOpenSystemStoreA(0, "CA");
    PCCERT_CONTEXT first = CertEnumCertificatesInStore(store, nullptr);
    PCCERT_CONTEXT copy = CertDuplicateCertificateContext(first);
    ASSERT_TRUE(first && copy);
    // A duplicate is a new handle of its own and not the same pointer counted twice, which is why
    // freeing `copy` can end it while `first` lives on.
    EXPECT_NE(first, copy);
    // The value must fit in 32 bits so that the trip through `handleOfContext` and
    // `contextFromHandle` on the next line loses nothing.
    EXPECT_LE(reinterpret_cast<uintptr_t>(copy), uintptr_t(UINT32_MAX));
    EXPECT_EQ(contextFromHandle(handleOfContext(copy)), copy);
    CertCloseStore(store, 0);
    EXPECT_TRUE(certificateFacts(copy).has_value());

    EXPECT_TRUE(CertFreeCertificateContext(copy));
    const DWORD attribute = CERT_SIMPLE_NAME_STR;
    // Three kinds of dead handle: one already freed, one far from the live ones, and one just
    // beside a live one. Each call has to refuse them by looking the value up, since following it
    // as a pointer could crash.
    for (PCCERT_CONTEXT dead :
         {copy, contextFromHandle(0x7FFFFFF0), contextFromHandle(handleOfContext(first) + 1)}) {
        EXPECT_FALSE(certificateFacts(dead).has_value());
        EXPECT_EQ(CertGetNameStringW(dead, CERT_NAME_RDN_TYPE, 0, &attribute, nullptr, 0), 0u);
        EXPECT_EQ(CertDuplicateCertificateContext(dead), nullptr);
        EXPECT_FALSE(CertFreeCertificateContext(dead));
    }
    EXPECT_TRUE(certificateFacts(first).has_value());
    CertFreeCertificateContext(first);
}

TEST_F(CertStores, NamesGiveTheFirstValueAndTheSimpleFormQuotesAsItMust) {
    Spec spec;
    // The order matters. The repeated OU shows that the first value wins, and the "+" entry joins
    // the CN and the email address into one multi-valued part, which the simple form prints with "
    // + " in place of a comma.
    spec.subject = {{"C", "DE"},
                    {"O", "Smith, Jones & Co"},
                    {"OU", "  padded "},
                    {"OU", "second"},
                    {"CN", "Łukasz \"Ł\""},
                    {"+", ""},
                    {"emailAddress", "l@example.org"}};
    const TestCertificate certificate = issue(spec, rsaKey(), nullptr);
    PCCERT_CONTEXT context = contextOf(certificate);
    EXPECT_EQ(nameString(context, CERT_NAME_ATTR_TYPE, "2.5.4.10"), u"Smith, Jones & Co");
    EXPECT_EQ(nameString(context, CERT_NAME_ATTR_TYPE, "2.5.4.11"), u"  padded ");
    EXPECT_EQ(nameString(context, CERT_NAME_ATTR_TYPE, "2.5.4.3"), u"Łukasz \"Ł\"");
    // An attribute the subject lacks gives an empty string and not a failure.
    EXPECT_EQ(nameString(context, CERT_NAME_ATTR_TYPE, "2.5.4.12"), u"");
    const DWORD simple = CERT_SIMPLE_NAME_STR;
    // A value is quoted when it holds a comma, has outer spaces or contains quotes, and inner
    // quotes are doubled: "Ł" with its quotes becomes ""Ł"". `second` needs none of this and stays
    // bare.
    EXPECT_EQ(nameString(context, CERT_NAME_RDN_TYPE, &simple),
              u"DE, \"Smith, Jones & Co\", \"  padded \", second, \"Łukasz \"\"Ł\"\"\" + l@example.org");
    // Issued without an issuer, the certificate is its own, so the issuer flag must give the same
    // text as the subject.
    EXPECT_EQ(nameString(context, CERT_NAME_RDN_TYPE, &simple, CERT_NAME_ISSUER_FLAG),
              nameString(context, CERT_NAME_RDN_TYPE, &simple));
    CertFreeCertificateContext(context);
}

TEST_F(CertStores, EmailAddressesComeFromTheAltNamesAndTheSubject) {
    Spec spec = endEntity("Mail");
    spec.subject.push_back({"emailAddress", "Subject@X.test"});
    spec.emailAltNames = {"first@x.test", "second@x.test"};
    PCCERT_CONTEXT context = contextOf(issue(spec, rsaKey(), nullptr));
    // The alternative names come first, in their own order, and the subject's address last, with
    // its capitals kept.
    EXPECT_EQ(certificateFacts(context)->emailAddresses,
              (std::vector<std::string>{"first@x.test", "second@x.test", "Subject@X.test"}));
    CertFreeCertificateContext(context);
    context = contextOf(issue(endEntity("No mail"), rsaKey(), nullptr));
    EXPECT_TRUE(certificateFacts(context)->emailAddresses.empty());
    CertFreeCertificateContext(context);
}

// Holds copies of the strings, because the pointers in the property's block lead into memory that
// ends with `keyInfo`.
struct KeyInfo {
    std::u16string container;
    std::u16string provider;
    DWORD keySpec = 0;
};

std::optional<KeyInfo> keyInfo(PCCERT_CONTEXT context) {
    DWORD size = 0;
    // A failing size query is the normal answer for a certificate without a key, so it gives an
    // empty result and no test failure.
    if (!CertGetCertificateContextProperty(context, CERT_KEY_PROV_INFO_PROP_ID, nullptr, &size))
        return std::nullopt;
    // Made of structs and not bytes so that the block is aligned for the struct at its head. The
    // strings follow it, so the size is rounded up: with a 32-byte struct and 100 bytes needed,
    // 100 / 32 + 1 gives 4 structs, 128 bytes.
    std::vector<CRYPT_KEY_PROV_INFO> block(size / sizeof(CRYPT_KEY_PROV_INFO) + 1);
    EXPECT_TRUE(CertGetCertificateContextProperty(context, CERT_KEY_PROV_INFO_PROP_ID, block.data(), &size));
    return KeyInfo{block[0].pwszContainerName, block[0].pwszProvName, block[0].dwKeySpec};
}

// Looks at the first certificate alone, which is enough as long as the test puts a single one in
// the store. Reopening on each call picks up a container made or deleted in between.
std::optional<KeyInfo> firstKeyIn(const char* storeName) {
    HCERTSTORE store = CertOpenSystemStoreA(0, storeName);
    PCCERT_CONTEXT context = CertEnumCertificatesInStore(store, nullptr);
    EXPECT_NE(context, nullptr);
    auto info = keyInfo(context);
    CertFreeCertificateContext(context);
    CertCloseStore(store, 0);
    return info;
}

TEST_F(CertStores, OnlyAPersonalCertificateWithItsContainerHasAKey) {
    // The same certificate is used in three places, "MY", "CA" and a loose context, so any
    // difference in the answers comes from where it stands and not from what it is.
    const TestCertificate mine = issue(endEntity("Mine"), rsaKey(), nullptr);
    placeInStore("MY", mine);
    placeInStore("CA", mine);
    PCCERT_CONTEXT loose = contextOf(mine);
    const std::string container = personalKeyContainerName(certificateFacts(loose)->thumbprint);
    EXPECT_EQ(container, "MY " + mine.thumbprint());
    EXPECT_FALSE(firstKeyIn("MY").has_value());

    // The order is needed: the first pass creates the container and gives it a signature key, the
    // second opens it again and adds the exchange key, after which the reported key spec changes.
    for (DWORD spec : {AT_SIGNATURE, AT_KEYEXCHANGE}) {
        HCRYPTPROV prov = 0;
        ASSERT_TRUE(CryptAcquireContextA(&prov, container.c_str(), MS_DEF_PROV_A, PROV_RSA_FULL,
                                         spec == AT_SIGNATURE ? CRYPT_NEWKEYSET : 0));
        HCRYPTKEY key = 0;
        ASSERT_TRUE(CryptGenKey(prov, spec, 0, &key));
        CryptDestroyKey(key);
        CryptReleaseContext(prov, 0);
        const auto info = firstKeyIn("MY");
        ASSERT_TRUE(info.has_value());
        const std::string thumbprint = mine.thumbprint();
        // Widening byte by byte is enough because the thumbprint is plain ASCII text.
        EXPECT_EQ(info->container, u"MY " + std::u16string(thumbprint.begin(), thumbprint.end()));
        EXPECT_EQ(info->provider, u"Microsoft Base Cryptographic Provider v1.0");
        // The exchange key is the one a container's key spec names once there is one.
        EXPECT_EQ(info->keySpec, spec);
        EXPECT_FALSE(firstKeyIn("CA").has_value());
        EXPECT_FALSE(keyInfo(loose).has_value());
    }
    HCRYPTPROV none = 0;
    ASSERT_TRUE(
        CryptAcquireContextA(&none, container.c_str(), MS_DEF_PROV_A, PROV_RSA_FULL, CRYPT_DELETEKEYSET));
    // Deleting the container takes the key away again although the certificate is still in "MY",
    // so the link is looked up and not stored with the certificate.
    EXPECT_FALSE(firstKeyIn("MY").has_value());
    CertFreeCertificateContext(loose);
}

} // namespace
