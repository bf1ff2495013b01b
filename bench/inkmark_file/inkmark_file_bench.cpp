// What a user waits for when an inkmark file is opened and saved: Open (the storage object's load, the
// trial load into temporary parts, the load into the object; no password is derived, the key stays
// enciphered until log-in) and SaveToFile, for a 9-record inkmark and an 11-record one (an X509 signer with
// token bindings), each with a 24 KB font. Beside them: python3-olefile opening the same file and reading
// its stream, timed inside one Python process so that the interpreter's start is left out, and the write,
// fsync and rename that every save ends with, timed alone on a file of the saved size. The ratios to these
// references close the report, in real time: the references are times measured by hand.
#include "corvane/com/memory.h"
#include "corvane/com/runtime.h"
#include "corvane/engine/crypt_data.h"
#include "corvane/engine/service_objects.h"
#include "program.h"
#include "ratio_reporter.h"

#include <benchmark/benchmark.h>
#include <chrono>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

constexpr const char* kPassword = "bench password";
constexpr size_t kFontBytes = 24 * 1024;

std::string TempFile(const std::string& name) {
    const char* tmp = std::getenv("TMPDIR");
    return std::string(tmp && *tmp ? tmp : "/tmp") + "/inkmark-bench-" + std::to_string(::getpid()) + "-" +
           name;
}

ICertificate* NewCertificate() {
    ICertificate* certificate = nullptr;
    if (FAILED(CoCreateInstance(CLSID_Certificate, nullptr, CLSCTX_INPROC_SERVER, IID_ICertificate,
                                reinterpret_cast<void**>(&certificate))))
        std::abort();
    std::u16string name = u"Display Name";
    std::u16string value = u"Bench certificate";
    FIELD_MEDIUM field{};
    field.field_type = FT_WCHAR;
    field.pwStringData = value.data();
    certificate->AddField(name.data(), &field);
    return certificate;
}

// An inkmark as the creation leaves it; `full` adds an X509 signer's list and two token bindings.
void Fill(CCryptData& ink, bool full) {
    ISecurity* security = nullptr;
    ink.GetContext()->GetSecurity(&security);
    BYTE* priv = nullptr;
    BYTE* pub = nullptr;
    ULONG privLength = 0;
    ULONG pubLength = 0;
    if (!security || FAILED(security->GenerateKeyPair(&priv, &privLength, &pub, &pubLength)))
        std::abort();
    CSign& sign = *ink.GetSign();
    const CUserInfo info{"Bench Signer", CTime(1000000), "doc", CTime(2000000), "bench"};
    if (!sign.CreateKeys(kPassword, priv, privLength, 0) ||
        !sign.GetUserData()->SetUserData(info, kPassword, sign.GetEncipheredKey(),
                                         sign.GetEncipheredKeyLength(), pub, pubLength))
        std::abort();
    CoTaskMemFree(priv);
    CoTaskMemFree(pub);
    std::vector<BYTE> font(kFontBytes);
    for (size_t i = 0; i < font.size(); ++i)
        font[i] = BYTE(i * 7 + i / 251);
    sign.GetFontData()->SetFontData("Bench Ink", font.data(), DWORD(font.size()));
    ink.GetEventList()->AddEvent(CSignEvent::kCreated, nullptr);
    std::vector<WORD> points(2000), counts = {1000};
    for (size_t i = 0; i < points.size(); ++i)
        points[i] = WORD(i % 500);
    ink.GetSigShow()->SetPoints(points, counts, 1, 500, 500);
    for (int i = 0; i < 3; ++i)
        ink.GetCertificateList()->AddCertificate(NewCertificate());
    if (!full)
        return;
    sign.SetX509Signer(TRUE);
    IEnumCertificate** x509 = ink.GetX509CertificateSlot();
    if (FAILED(CreateCertificateList(x509)))
        std::abort();
    for (int i = 0; i < 2; ++i)
        (*x509)->AddCertificate(NewCertificate());
    CCardNumberList plain;
    for (DWORD type : {DWORD(TOKEN_SMARTCARD), DWORD(TOKEN_PROCESSOR_SERIAL)}) {
        auto* value = static_cast<BYTE*>(CoTaskMemAlloc(8));
        std::fill(value, value + 8, BYTE(type));
        auto* binding = new CCardNumber;
        binding->Set(value, 8, "bench", type, 0);
        plain.Add(binding);
    }
    if (!ink.GetTokens()->EncryptTo(&plain, kPassword))
        std::abort();
    sign.SetFlags(sign.GetFlags() | CSign::kHasTokenList);
}

// The two inkmarks, saved once; a benchmark argument of 9 or 11 picks one by its record count.
struct Inkmarks {
    CCryptData plain;
    CCryptData full;
    std::string plainPath = TempFile("9.dmk");
    std::string fullPath = TempFile("11.dmk");

    Inkmarks() {
        Fill(plain, false);
        Fill(full, true);
        if (!plain.SaveToFile(plainPath.c_str()) || !full.SaveToFile(fullPath.c_str()))
            std::abort();
    }
    ~Inkmarks() {
        ::unlink(plainPath.c_str());
        ::unlink(fullPath.c_str());
    }
    CCryptData& ink(int64_t records) { return records == 9 ? plain : full; }
    const std::string& path(int64_t records) { return records == 9 ? plainPath : fullPath; }
};

Inkmarks& inkmarks() {
    static Inkmarks made;
    return made;
}

void Open(benchmark::State& state) {
    const std::string& path = inkmarks().path(state.range(0));
    CCryptData ink;
    for (auto _ : state) {
        if (!ink.Open(path.c_str(), TRUE, nullptr))
            state.SkipWithError("open failed");
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(std::filesystem::file_size(path)));
}

void SaveToFile(benchmark::State& state) {
    CCryptData& ink = inkmarks().ink(state.range(0));
    const std::string path = TempFile("saved.dmk");
    for (auto _ : state) {
        if (!ink.SaveToFile(path.c_str()))
            state.SkipWithError("save failed");
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(std::filesystem::file_size(path)));
    ::unlink(path.c_str());
}

// The file system's part of every save, alone: a file of the saved size written beside the target, synced,
// closed and renamed over it.
void WriteSyncRename(benchmark::State& state) {
    const std::vector<char> bytes(std::filesystem::file_size(inkmarks().path(state.range(0))), 'x');
    const std::string path = TempFile("renamed");
    const std::string beside = TempFile("renamed.new");
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        const int fd = ::open(beside.c_str(), O_CREAT | O_TRUNC | O_WRONLY | O_CLOEXEC, 0600);
        if (fd < 0 || ::write(fd, bytes.data(), bytes.size()) != ssize_t(bytes.size()) || ::fsync(fd) != 0 ||
            ::close(fd) != 0 || ::rename(beside.c_str(), path.c_str()) != 0)
            state.SkipWithError("write failed");
        state.SetIterationTime(
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    }
    ::unlink(path.c_str());
}

// olefile opening the file and reading "AmbrelStream", timed inside Python over many reads so that the
// interpreter's start is left out; each iteration reports the mean of one such run.
void OlefileRead(benchmark::State& state) {
    constexpr int kReads = 200;
    const std::string script = "import sys, time, olefile\n"
                               "reads = int(sys.argv[2])\n"
                               "start = time.perf_counter()\n"
                               "for _ in range(reads):\n"
                               "    with olefile.OleFileIO(sys.argv[1]) as ole:\n"
                               "        data = ole.openstream('AmbrelStream').read()\n"
                               "print((time.perf_counter() - start) / reads)\n";
    for (auto _ : state) {
        const auto result = corvane::services::testing::runProgram(
            {"/usr/bin/python3", "-c", script, inkmarks().path(state.range(0)), std::to_string(kReads)});
        if (result.exitCode != 0) {
            state.SkipWithError("python3-olefile is not available");
            break;
        }
        state.SetIterationTime(std::stod(result.output));
    }
}

} // namespace

BENCHMARK(Open)->ArgName("records")->Arg(9)->Arg(11)->Unit(benchmark::kMicrosecond);
BENCHMARK(OlefileRead)
    ->ArgName("records")
    ->Arg(9)
    ->Arg(11)
    ->UseManualTime()
    ->Iterations(5)
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(SaveToFile)->ArgName("records")->Arg(9)->Arg(11)->Unit(benchmark::kMicrosecond);
BENCHMARK(WriteSyncRename)
    ->ArgName("records")
    ->Arg(9)
    ->Arg(11)
    ->UseManualTime()
    ->Unit(benchmark::kMicrosecond);

// Opening waits at most five times as long as olefile's read, a save at most twice its file system's part.
const StatedRatioGoals goals(
    {
        {"Open/records:9", "OlefileRead/records:9/iterations:5/manual_time", 5},
        {"Open/records:11", "OlefileRead/records:11/iterations:5/manual_time", 5},
        {"SaveToFile/records:9", "WriteSyncRename/records:9/manual_time", 2},
        {"SaveToFile/records:11", "WriteSyncRename/records:11/manual_time", 2},
    },
    RatioReporter::Clock::Real);
