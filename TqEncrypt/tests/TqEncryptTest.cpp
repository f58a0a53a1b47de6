/*
 * Tests CTqEncrypt on real files in temporary folders: the stored format against reference
 * ciphertexts, round trips, replacement of existing targets, failures, and the text probe. Small
 * helpers supply predictable data and list folders, so that leftover temporary files are noticed.
 * Cases that need a file size limit, a changed signal action, a changed environment or a crypto
 * library not yet set up run in child processes, because such state belongs to the whole process
 * and would reach the other tests. Those children report back through their exit status or a pipe.
 */
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <barrier>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "TqEncrypt/TqEncrypt.h"
#include "TqEncryptTestSupport.h"

namespace {

// The period of 251 does not divide the 1000-byte chunk, so chunks start at different values: byte
// 0 is 0, while byte 1000 is 1000 % 251 = 247. Repeated or swapped chunks therefore change the
// result.
std::string Pattern(size_t length) {
  std::string bytes(length, '\0');
  for (size_t i = 0; i < length; ++i) bytes[i] = static_cast<char>(i % 251);
  return bytes;
}

// The iterator returns entries in no fixed order, so callers that expect several names sort them.
// Names with a leading dot are included, which is what makes temporary files visible.
std::vector<std::string> FolderEntries(const std::string& folder) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder))
    names.push_back(entry.path().filename().string());
  return names;
}

// The comparison covers the first prefix.size() characters; a name shorter than the prefix
// compares unequal and adds 0.
size_t CountNames(const std::string& folder, const std::string& prefix) {
  size_t count = 0;
  for (const std::string& name : FolderEntries(folder)) count += name.compare(0, prefix.size(), prefix) == 0;
  return count;
}

// Global because a signal handler is a plain function and its lambda cannot capture. It is set
// after the fork, so the parent's copy stays -1.
int g_stoppedPipe = -1;

// Starts an encryption of `path` in a child process that stops half-way with
// its file partly written: the write that crosses the file size limit is held
// there for good by the signal's handler. Returns once the child has stopped.
pid_t StartStoppedEncryption(const std::string& path) {
  int stopped[2];
  if (pipe(stopped) != 0) return -1;
  const pid_t child = fork();
  if (child == 0) {
    g_stoppedPipe = stopped[1];
    // The default action of SIGXFSZ would end the process. This handler instead sends one byte to
    // the parent and never returns, which keeps the process alive and its file incomplete until it
    // is killed.
    signal(SIGXFSZ, [](int) {
      const char byte = 0;
      if (write(g_stoppedPipe, &byte, 1) == 1)
        for (;;) pause();
      std::_Exit(3);
    });
    // 1500 lies inside the 5000 bytes to be written, so the limit is met after some data are
    // stored and before the file is complete.
    const rlimit limit{1500, RLIM_INFINITY};
    setrlimit(RLIMIT_FSIZE, &limit);
    const std::string data = Pattern(5000);
    CTqEncrypt().EncryptText(path.c_str(), "pw", data.data(), 5000);
    // Reached only if the encryption returned, which means that the signal never held it.
    std::_Exit(2);
  }
  // Blocks until the handler's byte arrives, so the caller gets the process id of a child that is
  // known to be stuck inside its write.
  char byte = 0;
  if (child < 0 || read(stopped[0], &byte, 1) != 1) return -1;
  close(stopped[0]);
  close(stopped[1]);
  return child;
}

// Bodies of the death tests, each run in a child process that ends with its status.
void EncryptUnderFileSizeLimit(const std::string& path) {
  // With the signal ignored, a write over the limit fails with an error instead of killing the
  // process, so the library's own error path runs.
  signal(SIGXFSZ, SIG_IGN);
  const rlimit limit{1500, RLIM_INFINITY};
  setrlimit(RLIMIT_FSIZE, &limit);
  std::string data = Pattern(5000);
  CTqEncrypt encrypt;
  // An exit status holds 0 to 255 while the library's codes are negative, so the sign is turned:
  // TQE_ERR_WRITE, -11, leaves as 11.
  std::_Exit(-encrypt.EncryptText(path.c_str(), "pw", data.data(), 5000));
}

// The barrier releases both threads together, so their first calls compete for the one-time setup
// of the crypto library. Each thread writes its own status slot, read only after both joins. -100
// means that the thread stored no result, and -99 that all calls succeeded but the data came back
// different.
void RoundTripInTwoThreads(const TestTempDir& dir) {
  std::barrier start(2);
  int status[2] = {-100, -100};
  auto work = [&](int i) {
    const std::string path = dir.file("thread" + std::to_string(i));
    std::string plain = Pattern(3000);
    CTqEncrypt encrypt;
    start.arrive_and_wait();
    status[i] = encrypt.EncryptText(path.c_str(), "pw", plain.data(), 3000);
    std::string back(3000, '\0');
    if (status[i] == 0) status[i] = encrypt.DecryptText(path.c_str(), "pw", back.data());
    if (status[i] == 0 && back != plain) status[i] = -99;
  };
  std::thread a(work, 0), b(work, 1);
  a.join();
  b.join();
  std::_Exit(status[0] == 0 && status[1] == 0 ? 0 : 1);
}

void EncryptWithoutProviderModules(const std::string& emptyFolder, const std::string& path) {
  // OpenSSL looks for loadable provider modules in the folder this variable names, so an empty
  // folder leaves none to find. It must be set before the first encryption, since the setup
  // happens once per process.
  setenv("OPENSSL_MODULES", emptyFolder.c_str(), 1);
  CTqEncrypt encrypt;
  char buffer[4];
  const int encrypted = encrypt.EncryptText(path.c_str(), "pw", "abc", 3);
  // The first call created no file, so expecting TQE_ERR_PROVIDERS here and not TQE_ERR_OPEN also
  // requires the provider check to come before the opening. It shows too that a failed setup is
  // reported again on later calls.
  const int decrypted = encrypt.DecryptText(path.c_str(), "pw", buffer);
  std::_Exit(encrypted == TQE_ERR_PROVIDERS && decrypted == TQE_ERR_PROVIDERS ? 0 : 1);
}

// Ciphertexts made once with the command-line tool:
//   printf %s PASSWORD | openssl md5            -> KEY
//   openssl enc -rc4 -K KEY -nosalt -provider legacy -provider default < PLAIN
TEST(TqEncryptTest, MatchesCiphertextOfTheReferenceTool) {
  // The hex string has two digits for each plain byte, since the file is as long as the data: 14
  // bytes of text stand against 28 digits.
  struct Case {
    const char* password;
    const char* plain;
    const char* cipherHex;
  };
  const Case cases[] = {
      {"Tide2026", "Hello, world!\n", "a502fea52e3a7bb24b45067a6ebd"},
      {"P\xe4ssw\xf6rd", "1.5 2.5 3.5\n", "21ac7a9b0925522c0d0c3683"},  // Latin-1 bytes digested as they are
      {"", "abc", "040eb0"},
  };
  TestTempDir dir;
  CTqEncrypt encrypt;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.plain);
    const std::string path = dir.file("kat.enc");
    const std::string plain = c.plain;
    ASSERT_EQ(encrypt.EncryptText(path.c_str(), c.password, plain.data(), static_cast<int>(plain.size())), 0);
    EXPECT_EQ(ToHex(ReadFile(path)), c.cipherHex);

    // The reference bytes replace the file just written, so decryption is tested against them and
    // not against this library's own output.
    WriteFile(path, FromHex(c.cipherHex));
    std::string decrypted(plain.size(), '\0');
    ASSERT_EQ(encrypt.DecryptText(path.c_str(), c.password, decrypted.data()), 0);
    EXPECT_EQ(decrypted, plain);
  }
}

// One cipher runs over the whole file: the key stream continues across the 1000-byte chunks.
TEST(TqEncryptTest, KeyStreamRunsOnAcrossChunks) {
  TestTempDir dir;
  const std::string path = dir.file("big.enc");
  std::string plain = Pattern(2500);
  CTqEncrypt encrypt;
  ASSERT_EQ(
      encrypt.EncryptBinary(path.c_str(), "Tide2026", reinterpret_cast<unsigned char*>(plain.data()), 2500),
      0);
  const std::string cipher = ReadFile(path);
  ASSERT_EQ(cipher.size(), 2500u);
  // Bytes 992 to 1007 take eight from each side of the first chunk boundary; a key stream
  // restarted at byte 1000 would change the second half.
  EXPECT_EQ(ToHex(cipher.substr(992, 16)), "6e295dd612cf6fea2fdc7c43f157d851");
  // The last 16 bytes, 2484 to 2499, lie in the third chunk, which is only half full.
  EXPECT_EQ(ToHex(cipher.substr(2484, 16)), "34567bd82d712337c0d3428d7408741b");
}

TEST(TqEncryptTest, RoundTripsRestoreTheDataByteForByte) {
  struct Case {
    const char* name;
    std::string data;
    bool binary;
  };
  // The sizes surround the 1000-byte chunk: exactly one chunk, one byte more, 3334 bytes (three
  // chunks and 334) and 4096 (four chunks and 96). The zero byte shows that the length argument
  // counts and not a terminator.
  const Case cases[] = {
      {"empty text", "", false},
      {"empty binary", "", true},
      {"one byte", "x", false},
      {"one zero byte", std::string(1, '\0'), true},
      {"text lines", "100.5 200.25 3\r\n101 201 4 /*TESQ*/\n", false},
      {"one full chunk", Pattern(1000), true},
      {"chunk and a byte", Pattern(1001), true},
      {"several chunks of text", std::string(3333, 'a') + "\n", false},
      {"several chunks of binary", Pattern(4096), true},
  };
  TestTempDir dir;
  CTqEncrypt encrypt;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = dir.file("data.enc");
    const int length = static_cast<int>(c.data.size());
    std::string data = c.data;
    const int status = c.binary ? encrypt.EncryptBinary(path.c_str(), "pw",
                                                        reinterpret_cast<unsigned char*>(data.data()), length)
                                : encrypt.EncryptText(path.c_str(), "pw", data.c_str(), length);
    ASSERT_EQ(status, 0);
    EXPECT_EQ(data, c.data) << "the caller's data are left alone";
    const std::string cipher = ReadFile(path);
    ASSERT_EQ(cipher.size(), c.data.size());
    // Very short data can encrypt to themselves by chance: one byte does so for about 1 key in
    // 256, and empty data do so in every case. From nine bytes on, the chance is negligible.
    if (length > 8) {
      EXPECT_NE(cipher, c.data);
    }
    // -2 is neither a length nor the failure value -1, so an unwritten result would be noticed.
    int size = -2;
    encrypt.GetSize(path.c_str(), &size);
    EXPECT_EQ(size, length);

    // One guard byte past the data: nothing, not even a terminator, is written there.
    std::string decrypted(c.data.size() + 1, '#');
    const int back = c.binary ? encrypt.DecryptBinary(path.c_str(), "pw",
                                                      reinterpret_cast<unsigned char*>(decrypted.data()))
                              : encrypt.DecryptText(path.c_str(), "pw", decrypted.data());
    ASSERT_EQ(back, 0);
    EXPECT_EQ(decrypted.substr(0, c.data.size()), c.data);
    EXPECT_EQ(decrypted.back(), '#');

    // The same operation both ways: encrypting the encrypted bytes again gives the plain data.
    const std::string again = dir.file("again.enc");
    // The text call is used for the binary cases as well, so this also requires both calls to
    // apply the same key stream.
    ASSERT_EQ(encrypt.EncryptText(again.c_str(), "pw", cipher.data(), length), 0);
    EXPECT_EQ(ReadFile(again), c.data);

    // A wrong password is not detected by decryption: it succeeds and gives noise.
    std::string noise(c.data.size() + 1, '#');
    EXPECT_EQ(encrypt.DecryptText(path.c_str(), "PW", noise.data()), 0);
    if (length > 8) {
      EXPECT_NE(noise.substr(0, c.data.size()), c.data);
    }
  }
}

// The old file is 5000 bytes and the new one 5, so any old data left behind would show in the
// size. The mode is 0640 and must be carried over to the new file; the folder listing then proves
// that no temporary file remains.
TEST(TqEncryptTest, EncryptionReplacesAnExistingFileWithItsMode) {
  TestTempDir dir;
  const std::string path = dir.file("points.enc");
  WriteFile(path, std::string(5000, 'o'));
  std::filesystem::permissions(path, std::filesystem::perms::owner_read |
                                         std::filesystem::perms::owner_write |
                                         std::filesystem::perms::group_read);
  CTqEncrypt encrypt;
  ASSERT_EQ(encrypt.EncryptText(path.c_str(), "pw", "short", 5), 0);
  EXPECT_EQ(ReadFile(path).size(), 5u);
  EXPECT_EQ(std::filesystem::status(path).permissions() & std::filesystem::perms::all,
            std::filesystem::perms::owner_read | std::filesystem::perms::owner_write |
                std::filesystem::perms::group_read);
  EXPECT_EQ(FolderEntries(dir.path()), std::vector<std::string>{"points.enc"});
}

TEST(TqEncryptTest, EncryptingThroughASymbolicLinkWritesItsTargetAndKeepsTheLink) {
  TestTempDir dir;
  std::filesystem::create_directory(dir.file("data"));
  const std::string target = dir.file("data/points.enc");
  WriteFile(target, std::string(5000, 'o'));
  // The cases build on each other: chained.lnk points to relative.lnk, which the case before it
  // creates. A relative link counts from the folder that holds the link, not from the working
  // directory.
  struct Case {
    const char* name;
    std::string link, pointsTo;
  } cases[] = {
      {"absolute", dir.file("absolute.lnk"), target},
      {"relative", dir.file("relative.lnk"), "data/points.enc"},
      {"link to a link", dir.file("chained.lnk"), "relative.lnk"},
      {"to a file not yet made", dir.file("new.lnk"), "data/new.enc"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::filesystem::create_symlink(c.pointsTo, c.link);
    CTqEncrypt encrypt;
    ASSERT_EQ(encrypt.EncryptText(c.link.c_str(), "pw", "short", 5), 0);
    EXPECT_TRUE(std::filesystem::is_symlink(c.link));
    // canonical follows the whole chain and throws when its end does not exist, so for the last
    // case it also proves that data/new.enc was created.
    const std::string written = std::filesystem::canonical(c.link).string();
    EXPECT_EQ(ReadFile(written).size(), 5u);
    // Five bytes are decrypted and no terminator is written; the sixth, preset to zero, ends the
    // string for the comparison.
    char plain[6] = {};
    ASSERT_EQ(encrypt.DecryptText(c.link.c_str(), "pw", plain), 0);
    EXPECT_STREQ(plain, "short");
  }
  // Three of the links lead to points.enc and one to new.enc, so two names are right; a third
  // would be a leftover temporary file.
  std::vector<std::string> entries = FolderEntries(dir.file("data"));
  std::sort(entries.begin(), entries.end());
  EXPECT_EQ(entries, (std::vector<std::string>{"new.enc", "points.enc"}));
}

TEST(TqEncryptTest, FailuresReportTheirStatusAndLeaveTheTargetAlone) {
  TestTempDir dir;
  const std::string plainFile = dir.file("plain.txt");
  WriteFile(plainFile, "1 2 3\n");
  // A path through a regular file fails for every user, root included, whereas a read-only folder
  // would not stop root.
  const std::string belowFile = plainFile + "/out.enc";  // below a regular file: never writable
  const std::string missing = dir.file("missing.enc");
  const std::string folderTarget = dir.file("folder");
  std::filesystem::create_directory(folderTarget);
  CTqEncrypt encrypt;
  char buffer[8] = "guard";

  struct Case {
    const char* name;
    int status;
    int expected;
  };
  // The calls run in order while this table is being filled, before the first comparison. The
  // checks after the loop therefore see the combined effect of all the failures on the buffer and
  // the folder.
  const Case cases[] = {
      {"decrypt a missing file", encrypt.DecryptText(missing.c_str(), "pw", buffer), TQE_ERR_OPEN},
      {"decrypt binary of a missing file",
       encrypt.DecryptBinary(missing.c_str(), "pw", reinterpret_cast<unsigned char*>(buffer)), TQE_ERR_OPEN},
      {"encrypt below a regular file", encrypt.EncryptText(belowFile.c_str(), "pw", "abc", 3), TQE_ERR_OPEN},
      {"encrypt over a folder", encrypt.EncryptText(folderTarget.c_str(), "pw", "abc", 3), TQE_ERR_OPEN},
      {"null path", encrypt.EncryptText(nullptr, "pw", "abc", 3), TQE_ERR_INVALID_ARGUMENT},
      {"null password", encrypt.EncryptText(missing.c_str(), nullptr, "abc", 3), TQE_ERR_INVALID_ARGUMENT},
      {"null data", encrypt.EncryptBinary(missing.c_str(), "pw", nullptr, 3), TQE_ERR_INVALID_ARGUMENT},
      {"negative length", encrypt.EncryptText(missing.c_str(), "pw", "abc", -1), TQE_ERR_INVALID_ARGUMENT},
      {"null buffer", encrypt.DecryptText(plainFile.c_str(), "pw", nullptr), TQE_ERR_INVALID_ARGUMENT},
      {"null password to decrypt", encrypt.DecryptText(plainFile.c_str(), nullptr, buffer),
       TQE_ERR_INVALID_ARGUMENT},
  };
  for (const Case& c : cases) EXPECT_EQ(c.status, c.expected) << c.name;
  EXPECT_STREQ(buffer, "guard");
  EXPECT_TRUE(std::filesystem::is_directory(folderTarget));
  EXPECT_FALSE(std::filesystem::exists(missing));
  EXPECT_EQ(ReadFile(plainFile), "1 2 3\n");
  std::vector<std::string> left = FolderEntries(dir.path());
  std::sort(left.begin(), left.end());
  EXPECT_EQ(left, (std::vector<std::string>{"folder", "plain.txt"})) << "no temporary file is left behind";

  int size = 7;
  encrypt.GetSize(missing.c_str(), &size);
  EXPECT_EQ(size, -1);
  // Set again so that the -1 from the missing file cannot satisfy the check for the null path.
  size = 7;
  encrypt.GetSize(nullptr, &size);
  EXPECT_EQ(size, -1);
}

// A write that fails half-way (here: the process's file size limit) keeps the old target.
TEST(TqEncryptDeathTest, FailedWriteKeepsTheOldTarget) {
  // The threadsafe style starts the test binary anew for the child, which alone takes on the size
  // limit and the ignored signal.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  TestTempDir dir;
  const std::string path = dir.file("points.enc");
  WriteFile(path, "the previous file\n");
  EXPECT_EXIT(EncryptUnderFileSizeLimit(path), testing::ExitedWithCode(-TQE_ERR_WRITE), "");
  EXPECT_EQ(ReadFile(path), "the previous file\n");
  EXPECT_EQ(FolderEntries(dir.path()), std::vector<std::string>{"points.enc"});
}

// An encryption killed half-way leaves its file beside the target; the next
// encryption of that target removes those of ended programs, not that of one
// still encrypting, nor another target's.
TEST(TqEncryptTest, AnEncryptionRemovesWhatKilledEncryptionsOfItsTargetLeft) {
  TestTempDir dir;
  const std::string target = dir.file("points.enc"), other = dir.file("notes.enc");
  // Started first and left running, so the later encryptions of the same target, in the children
  // and below, meet a temporary file that is still in use.
  const pid_t living = StartStoppedEncryption(target);
  ASSERT_GT(living, 0);
  // Killed once all have started: each start removes what those killed before it left.
  std::vector<pid_t> killed;
  for (const std::string& path : {target, target, other}) killed.push_back(StartStoppedEncryption(path));
  for (const pid_t child : killed) {
    ASSERT_GT(child, 0);
    // SIGKILL cannot be caught, so the child has no chance to remove its file; waitpid then makes
    // sure that it has really ended before the folder is examined.
    kill(child, SIGKILL);
    waitpid(child, nullptr, 0);
  }
  // Three files belong to points.enc, one from the living child and two from killed ones; the
  // fourth child worked on notes.enc.
  EXPECT_EQ(CountNames(dir.path(), ".points~"), 3u);
  EXPECT_EQ(CountNames(dir.path(), ".notes~"), 1u);

  CTqEncrypt encrypt;
  ASSERT_EQ(encrypt.EncryptText(target.c_str(), "pw", "short", 5), 0);
  EXPECT_EQ(CountNames(dir.path(), ".points~"), 1u) << "the living encryption keeps its file";
  EXPECT_EQ(CountNames(dir.path(), ".notes~"), 1u) << "another target's stays";
  // Once its owner has ended, the last file counts as abandoned too, and the next encryption
  // brings the count from 1 to 0.
  kill(living, SIGKILL);
  waitpid(living, nullptr, 0);
  ASSERT_EQ(encrypt.EncryptText(target.c_str(), "pw", "again", 5), 0);
  EXPECT_EQ(CountNames(dir.path(), ".points~"), 0u);
  char plain[6] = {};
  ASSERT_EQ(encrypt.DecryptText(target.c_str(), "pw", plain), 0);
  EXPECT_STREQ(plain, "again");
}

TEST(TqEncryptTest, DecryptionWritesNoMoreThanTheOpenedFileHeld) {
  TestTempDir dir;
  const std::string path = dir.file("data.enc");
  std::string plain = Pattern(2100);
  CTqEncrypt encrypt;
  ASSERT_EQ(encrypt.EncryptBinary(path.c_str(), "pw", reinterpret_cast<unsigned char*>(plain.data()), 2100),
            0);

  struct Case {
    int bufferSize;
    int expected;
  };
  // The limit is inclusive: 2100 bytes fit a buffer of 2100 but not one of 2099. A size of -1 must
  // be refused as an argument, because a negative capacity means "no bound" to the private
  // _Decrypt.
  const Case cases[] = {{2100, 0},
                        {2101, 0},
                        {2099, TQE_ERR_FILE_TOO_LARGE},
                        {0, TQE_ERR_FILE_TOO_LARGE},
                        {-1, TQE_ERR_INVALID_ARGUMENT}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.bufferSize);
    // The buffers are 100 bytes longer than the file, so a write past its 2100 bytes lands on '#'
    // characters that are checked below.
    std::string text(2200, '#');
    std::string binary(2200, '#');
    EXPECT_EQ(encrypt.DecryptText(path.c_str(), "pw", text.data(), c.bufferSize), c.expected);
    EXPECT_EQ(encrypt.DecryptBinary(path.c_str(), "pw", reinterpret_cast<unsigned char*>(binary.data()),
                                    c.bufferSize),
              c.expected);
    EXPECT_EQ(text, binary);
    if (c.expected == 0)
      EXPECT_EQ(text.substr(0, 2100), plain);
    else
      EXPECT_EQ(text, std::string(2200, '#')) << "a refused decryption writes nothing";
    EXPECT_EQ(text.substr(2100), std::string(100, '#'));
  }

  // A file whose reported size (0) is smaller than what reading it gives: nothing is written.
  char guard = '#';
  // Files under /proc report size 0 but still deliver text when read. Decryption must follow the
  // size taken at opening, so it succeeds and leaves even the single guard byte alone.
  EXPECT_EQ(encrypt.DecryptText("/proc/self/status", "pw", &guard), 0);
  EXPECT_EQ(guard, '#');
  int size = -2;
  encrypt.GetSize("/proc/self/status", &size);
  EXPECT_EQ(size, 0);
}

TEST(TqEncryptTest, TextProbeTellsPlainFromEncryptedText) {
  TestTempDir dir;
  CTqEncrypt encrypt;
  const std::string text = "# points\n100.5 200.25 3.5\r\n101.5 201.25\t4.5\n";
  // 100 bytes of which exactly 5 are not text.
  const std::string fivePercent = std::string(95, 'a') + "\x01\x02\x03\x80\xff";
  // "Déjà vu à côté" in Latin-1: a few accents stay below 5 percent, many do not.
  const std::string latin1Few = std::string(200, 'e') + "D\xe9j\xe0 vu\n";
  // 7 of these 24 bytes are accented, about 29 percent: too many at 5 percent, accepted at 50. The
  // string above has 2 in 208, below 1 percent.
  const std::string latin1Many = "D\xe9j\xe0 vu \xe0 c\xf4t\xe9 de l'\xe9t\xe9\n";

  enum Content { kPlain, kEncrypted };
  struct Case {
    const char* name;
    std::string bytes;
    Content content;
    const char* password;
    int percent;
    int expected;
  };
  // The bound is strict: 5 odd bytes in 100 are not fewer than 5 percent, but they are fewer than
  // 6. Percentages outside 1 to 99 fall back to 5 and so give -1 for the same bytes. The last case
  // decrypts correctly, yet about 60 percent of the pattern's bytes are control characters or 0x80
  // and above, so it is still not text.
  const Case cases[] = {
      {"plain text", text, kPlain, "pw", 5, 0},
      {"encrypted text", text, kEncrypted, "pw", 5, 1},
      {"encrypted text, wrong password", text, kEncrypted, "PW", 5, -1},
      {"encrypted text, no password", text, kEncrypted, nullptr, 5, -1},
      {"empty file", "", kPlain, "pw", 5, -1},
      {"Latin-1, few accents", latin1Few, kPlain, "pw", 5, 0},
      {"Latin-1, many accents", latin1Many, kPlain, "pw", 5, -1},
      {"Latin-1, many accents, generous percent", latin1Many, kPlain, "pw", 50, 0},
      {"5 of 100 at 5 percent is not plain", fivePercent, kPlain, "pw", 5, -1},
      {"5 of 100 at 6 percent is plain", fivePercent, kPlain, "pw", 6, 0},
      {"percent 0 means 5", fivePercent, kPlain, "pw", 0, -1},
      {"percent 100 means 5", fivePercent, kPlain, "pw", 100, -1},
      {"percent -3 means 5", fivePercent, kPlain, "pw", -3, -1},
      {"percent 99 is used", fivePercent, kPlain, "pw", 99, 0},
      {"binary data encrypted", Pattern(3000), kEncrypted, "pw", 5, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = dir.file("probe.txt");
    if (c.content == kPlain)
      WriteFile(path, c.bytes);
    else
      ASSERT_EQ(encrypt.EncryptText(path.c_str(), "pw", c.bytes.data(), static_cast<int>(c.bytes.size())), 0);
    EXPECT_EQ(encrypt.IsTextEncrypted(path.c_str(), c.password, c.percent), c.expected);
  }
  EXPECT_EQ(encrypt.IsTextEncrypted(dir.file("missing.txt").c_str(), "pw", 5), -1);
  EXPECT_EQ(encrypt.IsTextEncrypted(nullptr, "pw", 5), -1);
}

// The crypto library is set up once per process; these run in a fresh process each.
TEST(TqEncryptDeathTest, TwoThreadsStartingTogetherBothSucceed) {
  // Earlier tests may already have set up the crypto library here. Running the binary anew gives
  // the child an untouched one, without which the two threads would have nothing to compete for.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  TestTempDir dir;
  EXPECT_EXIT(RoundTripInTwoThreads(dir), testing::ExitedWithCode(0), "");
}

TEST(TqEncryptDeathTest, MissingLegacyProviderGivesItsOwnStatus) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  TestTempDir dir;
  const std::string path = dir.file("never.enc");
  // Exit status 0 means that both the encryption and the decryption returned TQE_ERR_PROVIDERS.
  EXPECT_EXIT(EncryptWithoutProviderModules(dir.path(), path), testing::ExitedWithCode(0), "");
  EXPECT_FALSE(std::filesystem::exists(path));
}

}  // namespace
