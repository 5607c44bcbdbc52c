/*
 * Checks the reading and writing of INI-style settings files, mostly with tables run over one CRLF
 * file in a scratch folder. Reads come as strings, buffers, integers and name lists, which have to
 * agree on case, blanks, quotes and duplicates. Writes are mostly judged by the bytes of the whole
 * file afterwards, so a stray change to a comment or a line end fails. The profile functions share
 * a cache across the process; the fixture clears it around each test, while the test of other
 * writers keeps it filled to see that changes on disk are noticed. The last tests cover a writer
 * that stages its lines and replaces the file on commit.
 */
#include "platform/ProfileFile.h"

#include <climits>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>

#include <gtest/gtest.h>

#include "support/FileSizeLimit.h"
#include "support/ScratchDir.h"

using namespace platform;
using testsupport::FileSizeLimit;
using testsupport::ScratchDir;

namespace {

// A settings file as a Windows program and a hand edit leave it: CRLF, a comment, odd spacing,
// quotes, duplicates, a header with text after it and a last line without a line end.
const std::string kWindowsFile =
    "; Written on Windows\r\n"
    "[General Section]\r\n"
    "Network Handle=Pilot One\r\n"
    "  Home Port = SFO  \r\n"
    "Quoted=\"  spaced value  \"\r\n"
    "Single='x'\r\n"
    "Mismatched=\"abc'\r\n"
    "Lone=\"\r\n"
    "Empty=\r\n"
    "NoEquals\r\n"
    "Path=C:\\data\\file.ini\r\n"
    "Expr = a=b\r\n"
    ";Commented=1\r\n"
    "mixedCase Key=7\r\n"
    "\r\n"
    "[Block 1 ]\r\n"
    "Block Label=Environment\r\n"
    "[ block 1 ]\r\n"
    "Block Label=Second\r\n"
    "[Dup]\r\n"
    "k=first\r\n"
    "K=second\r\n"
    "[Comments Only]\r\n"
    "; nothing here\r\n"
    "[Tail] trailing text\r\n"
    "v=1";

// Changes the first occurrence. A text that is not there fails the test and comes back unchanged,
// so a mistyped table row is reported instead of passing as "no change expected".
std::string Replace(std::string text, const std::string& from, const std::string& to)
{
    std::size_t at = text.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    if (at != std::string::npos) text.replace(at, from.size(), to);
    return text;
}

// A literal with embedded NULs, all of it.
template <std::size_t N>
std::string Raw(const char (&text)[N])
{
    // N counts the NUL the compiler adds, so N - 1 keeps the embedded ones and drops that last
    // one: Raw("k\0K\0\0") is 5 bytes. Built from a plain pointer, the string would stop after
    // "k".
    return std::string(text, N - 1);
}

// Takes count bytes whatever they hold. Callers pass more than the returned length to see the
// terminators, and what lies after them, as well.
std::string Bytes(const char* buffer, int count) { return std::string(buffer, buffer + count); }

class ProfileFileTest : public ::testing::Test {
protected:
    void SetUp() override { ProfileClearCache(); }
    void TearDown() override { ProfileClearCache(); }

    ScratchDir dir;
};

}  // namespace

TEST_F(ProfileFileTest, ReadsValuesAsWindowsDoes)
{
    const std::string path = dir.Write("win.ini", kWindowsFile);
    struct Case { const char* section; const char* key; const char* expected; };
    // Names match without regard to case or outer blanks, so "[Block 1 ]" and "[ block 1 ]" are
    // the same section and the first one answers. A value starts after the first '=', which makes
    // "Expr = a=b" read "a=b". One matching pair of quotes is taken off and the blanks inside it
    // stay; a mismatched pair or a lone quote is left as it stands. A line without '=' is no key
    // for a read.
    const Case cases[] = {
        {"General Section", "Network Handle", "Pilot One"},
        {"general section", "HOME PORT", "SFO"},
        {"  General Section ", " Home Port ", "SFO"},
        {"General Section", "Quoted", "  spaced value  "},
        {"General Section", "Single", "x"},
        {"General Section", "Mismatched", "\"abc'"},
        {"General Section", "Lone", "\""},
        {"General Section", "Empty", ""},
        {"General Section", "NoEquals", "KEY NOT FOUND"},
        {"General Section", "Absent", "KEY NOT FOUND"},
        {"General Section", "Path", "C:\\data\\file.ini"},
        {"General Section", "Expr", "a=b"},
        {"General Section", ";Commented", "KEY NOT FOUND"},
        {"General Section", "MIXEDCASE KEY", "7"},
        {"Block 1 ", "Block Label", "Environment"},
        {"BLOCK 1", "block label", "Environment"},
        {"Dup", "K", "first"},
        {"Tail", "v", "1"},
        {"No Such Section", "v", "KEY NOT FOUND"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ProfileGetString(c.section, c.key, "KEY NOT FOUND", path), c.expected)
            << c.section << " / " << c.key;
        char buffer[256];
        int n = ProfileGetStringBuffer(c.section, c.key, "KEY NOT FOUND", buffer, sizeof buffer, path);
        // The returned length leaves out the NUL, so one more byte is compared to check that it is
        // there.
        EXPECT_EQ(Bytes(buffer, n + 1), std::string(c.expected) + '\0') << c.key;
    }
    EXPECT_EQ(ProfileGetString("General Section", "Network Handle", "KEY NOT FOUND",
                               dir.File("missing.ini")),
              "KEY NOT FOUND");
}

TEST_F(ProfileFileTest, ReadsTheSameWithLinuxLineEnds)
{
    std::string lf = kWindowsFile;
    // Erasing one character at the match removes the CR and leaves the LF.
    for (std::size_t at; (at = lf.find("\r\n")) != std::string::npos;) lf.erase(at, 1);
    const std::string crlfPath = dir.Write("crlf.ini", kWindowsFile);
    const std::string lfPath = dir.Write("lf.ini", lf);
    // The lists are compared first because the loop below takes its names from the CRLF file alone
    // and would miss an extra one in the other.
    EXPECT_EQ(ProfileSectionNames(lfPath), ProfileSectionNames(crlfPath));
    for (const std::string& section : ProfileSectionNames(crlfPath))
        for (const std::string& key : ProfileKeyNames(section, crlfPath))
            EXPECT_EQ(ProfileGetString(section, key, "?", lfPath),
                      ProfileGetString(section, key, "?", crlfPath))
                << section << " / " << key;
}

TEST_F(ProfileFileTest, ListsSectionsAndKeys)
{
    const std::string path = dir.Write("win.ini", kWindowsFile);
    // A list shows both sections called Block 1, trimmed but in their own case, although a read
    // answers from the first. Text after the closing bracket is not part of the name.
    EXPECT_EQ(ProfileSectionNames(path),
              (std::vector<std::string>{"General Section", "Block 1", "block 1", "Dup",
                                        "Comments Only", "Tail"}));
    // "NoEquals" and the commented line are left out, while "Empty", which has an '=' and no
    // value, is listed.
    EXPECT_EQ(ProfileKeyNames("general section", path),
              (std::vector<std::string>{"Network Handle", "Home Port", "Quoted", "Single",
                                        "Mismatched", "Lone", "Empty", "Path", "Expr",
                                        "mixedCase Key"}));
    EXPECT_EQ(ProfileKeyNames("Dup", path), (std::vector<std::string>{"k", "K"}));
    EXPECT_TRUE(ProfileKeyNames("Comments Only", path).empty());
    EXPECT_TRUE(ProfileSectionNames(dir.File("missing.ini")).empty());

    char buffer[256];
    int n = ProfileGetStringBuffer(nullptr, nullptr, "KEY NOT FOUND", buffer, sizeof buffer, path);
    // A NUL ends each name and one more closes the list; the count leaves out that last one. For
    // "Block Label" it is 11 + 1 = 12, and the 13 bytes compared below take in both NULs.
    EXPECT_EQ(Bytes(buffer, n + 1),
              Raw("General Section\0Block 1\0block 1\0Dup\0Comments Only\0Tail\0\0"));
    n = ProfileGetStringBuffer("Block 1", nullptr, "KEY NOT FOUND", buffer, sizeof buffer, path);
    EXPECT_EQ(Bytes(buffer, n + 1), Raw("Block Label\0\0"));
}

TEST_F(ProfileFileTest, ListFormsFallBackToTheDefault)
{
    const std::string path = dir.Write("win.ini", kWindowsFile);
    const std::string empty = dir.Write("empty.ini", "");
    // Thirteen characters, one NUL and an 'x' from the fill. The 'x' shows that a default ends
    // with a single NUL, where a list would end with two.
    const std::string notFound("KEY NOT FOUND\0x", 15);
    struct Case { const char* section; std::string file; int count; std::string bytes; };
    // A section that is absent or has no keys gives the default, but the list of sections ignores
    // it and comes back empty.
    const Case cases[] = {
        // A missing file lists no sections, as an empty one does: one NUL, as Windows writes it.
        {nullptr, dir.File("missing.ini"), 0, Raw("\0x")},
        {"No Such Section", path, 13, notFound},
        {"Comments Only", path, 13, notFound},
        {"Any", dir.File("missing.ini"), 13, notFound},
        {"Any", empty, 13, notFound},
        // A file that exists lists its sections, even none.
        {nullptr, empty, 0, Raw("\0x")},
    };
    for (const Case& c : cases) {
        char buffer[64];
        // The fill makes bytes that the call did not touch recognisable.
        std::memset(buffer, 'x', sizeof buffer);
        int n = ProfileGetStringBuffer(c.section, nullptr, "KEY NOT FOUND", buffer, sizeof buffer,
                                       c.file);
        EXPECT_EQ(n, c.count) << (c.section ? c.section : "(sections)") << " in " << c.file;
        EXPECT_EQ(Bytes(buffer, n + 2), c.bytes) << (c.section ? c.section : "(sections)");
    }
}

TEST_F(ProfileFileTest, CutsValuesAndListsToTheBuffer)
{
    const std::string path = dir.Write("win.ini", kWindowsFile);
    struct Case {
        const char* section;
        const char* key;
        int size;
        int expectedCount;
        std::string expectedBytes;  // including the terminating NUL(s)
    };
    // A value gets size - 1 characters, so "Pilot One" just fits 10 bytes. The list for Dup takes
    // 5: at size 6 the count is the true 4, at size 5 the same bytes come back with 3, so a count
    // of size - 2 means the list may have been cut. At size 20 the first name and its NUL use 16
    // bytes, "Bl" two more and the closing NULs the rest.
    const Case cases[] = {
        {"General Section", "Network Handle", 10, 9, Raw("Pilot One\0")},
        {"General Section", "Network Handle", 5, 4, Raw("Pilo\0")},
        {"General Section", "Network Handle", 1, 0, Raw("\0")},
        {"General Section", "Quoted", 4, 3, Raw("  s\0")},
        {"General Section", "Absent", 4, 3, Raw("KEY\0")},
        // Lists: the last name is cut and two NULs close the buffer; size - 2 comes back, also
        // for a list that exactly fills it.
        {"Dup", nullptr, 6, 4, Raw("k\0K\0\0x")},
        {"Dup", nullptr, 5, 3, Raw("k\0K\0\0")},
        {"Dup", nullptr, 4, 2, Raw("k\0\0\0")},
        {nullptr, nullptr, 12, 10, Raw("General Se\0\0")},
        {nullptr, nullptr, 20, 18, Raw("General Section\0Bl\0\0")},
        {"General Section", nullptr, 6, 4, Raw("Netw\0\0")},
    };
    for (const Case& c : cases) {
        char buffer[64];
        std::memset(buffer, 'x', sizeof buffer);
        int n = ProfileGetStringBuffer(c.section, c.key, "KEY NOT FOUND", buffer, c.size, path);
        EXPECT_EQ(n, c.expectedCount) << (c.key ? c.key : "(list)") << " size " << c.size;
        EXPECT_EQ(Bytes(buffer, c.size), c.expectedBytes) << (c.key ? c.key : "(list)") << " size " << c.size;
        // The array is larger than the sizes in the table, so this byte exists and still has to
        // hold the fill.
        EXPECT_EQ(buffer[c.size], 'x') << "wrote past the buffer";
    }
    // A null buffer gives a count of 0 and must not be written to.
    EXPECT_EQ(ProfileGetStringBuffer("General Section", "Network Handle", "", nullptr, 10, path), 0);
}

TEST_F(ProfileFileTest, LoneCarriageReturnsEndLinesAndWritesKeepThem)
{
    const std::string path = dir.Write("mac.ini", "[A]\rk=1\rbare\r[B]\rk=2");
    EXPECT_EQ(ProfileSectionNames(path), (std::vector<std::string>{"A", "B"}));
    EXPECT_EQ(ProfileGetString("A", "k", "", path), "1");
    EXPECT_EQ(ProfileGetString("B", "k", "", path), "2");
    // A key that stands as a bare line is replaced where it stands; a new key takes the file's CR.
    ASSERT_TRUE(ProfileWriteString("a", "BARE", "3", path));
    ASSERT_TRUE(ProfileWriteString("A", "new", "4", path));
    // The bare line keeps the file's lower-case spelling and is not doubled. The new key goes
    // after the last entry of [A], not at the end of the file, and the last line still has no line
    // end.
    EXPECT_EQ(ScratchDir::Read(path), "[A]\rk=1\rbare=3\rnew=4\r[B]\rk=2");
    EXPECT_EQ(ProfileGetString("A", "bare", "", path), "3");
}

TEST_F(ProfileFileTest, ANulEndsANameForReadsListsAndWritesAlike)
{
    // Before, the list showed "Sec" and "tion" while reads looked for "Sec\0tion" and writes
    // for "Sec": each found another section.
    const std::string path = dir.Write("nul.ini", Raw("[Sec\0tion]\nke\0y=1\0more\n"));
    // The header's name stops at the NUL even though the bracket comes later. In the line below it
    // the key is "ke" and the value "1", each cut at its own NUL.
    EXPECT_EQ(ProfileSectionNames(path), (std::vector<std::string>{"Sec"}));
    EXPECT_EQ(ProfileKeyNames("Sec", path), (std::vector<std::string>{"ke"}));
    EXPECT_EQ(ProfileGetString("Sec", "ke", "", path), "1");
    // The explicit lengths carry the NUL into the call, so the caller's names have to be cut in
    // the same way as the file's.
    EXPECT_EQ(ProfileGetString(std::string("Sec\0x", 5), std::string("ke\0z", 4), "", path), "1");
    ASSERT_TRUE(ProfileWriteString(std::string("Sec\0x", 5), std::string("ke\0z", 4), "2", path));
    EXPECT_EQ(ProfileGetString("Sec", "ke", "", path), "2");
    // A second "Sec" here would mean that the write had missed the section and added its own.
    EXPECT_EQ(ProfileSectionNames(path), (std::vector<std::string>{"Sec"}));
}

TEST_F(ProfileFileTest, ReadsManyKeysOfOneSectionFromOneIndex)
{
    // 40,000 keys read one by one, as the playback block reads its entities, once took 9 s.
    std::string text = "[Big]\n";
    for (int i = 0; i < 40000; ++i) text += "Key" + std::to_string(i) + "=" + std::to_string(i) + "\n";
    // The second [Big] repeats a key of the first. An index that let later entries overwrite
    // earlier ones would answer "shadowed".
    text += "[Big]\nKey7=shadowed\n";
    const std::string path = dir.Write("big.ini", text);
    for (int i = 0; i < 40000; ++i)
        ASSERT_EQ(ProfileGetInt("big", "KEY" + std::to_string(i), -1, path), i);
    EXPECT_EQ(ProfileGetString("Big", "Key7", "", path), "7");
    // A write changes what the index answers.
    ASSERT_TRUE(ProfileWriteString("Big", "Key7", "seven", path));
    EXPECT_EQ(ProfileGetString("Big", "Key7", "", path), "seven");
}

TEST_F(ProfileFileTest, FoldersDevicesAndPipesReadAsUnreadableFiles)
{
    // A blocking open of a pipe without a writer waits for one, and /dev/zero has no end, so
    // reading them like ordinary files would hang the test rather than fail it.
    ASSERT_EQ(::mkfifo(dir.File("pipe.ini").c_str(), 0600), 0);
    for (const std::string& path : {dir.File("pipe.ini"), std::string("/dev/zero"), dir.Path()}) {
        EXPECT_EQ(ProfileGetString("S", "k", "default", path), "default") << path;
        EXPECT_TRUE(ProfileSectionNames(path).empty()) << path;
    }
    // What cannot be read is never written over.
    EXPECT_FALSE(ProfileWriteString("S", "k", "v", dir.File("pipe.ini")));
}

// Cases where a Windows-made reader and ours once parted: quotes go before a value is cut, a
// default reads as a value would (quotes gone, blanks kept), the section "" holds the keys ahead
// of the first header, and a two-byte buffer takes a list's first character.
TEST_F(ProfileFileTest, HeldCasesReadAsOnWindows)
{
    const std::string path = dir.Write("lead.ini", "Top=above\r\n; note\r\n[S]\r\nQ=\"quoted value\"\r\nk=v\r\n");
    struct Case {
        const char* section;
        const char* key;
        const char* defaultValue;
        int size;
        int count;
        std::string bytes;  // the buffer's first size bytes (the rest of it holds 'x')
    };
    // The section "" is not the null section: with a null key the first lists the keys above the
    // first header, the second lists the sections, and the nameless one is not among them. Key k
    // belongs to [S], so asking "" for it gives the default, cut to "KEY". A null default reads as
    // empty text. A two-byte buffer returns 1 and holds one NUL, so the size - 2 count does not
    // apply there; one byte has room for the NUL alone.
    const Case cases[] = {
        {"S", "Q", "KEY NOT FOUND", 5, 4, Raw("quot\0")},
        {"S", "Q", "KEY NOT FOUND", 13, 12, Raw("quoted value\0")},
        {"S", "absent", "\"dflt\"", 8, 4, Raw("dflt\0xxx")},
        {"S", "absent", "'dflt'", 3, 2, Raw("df\0")},
        {"S", "absent", "   ", 5, 3, Raw("   \0x")},
        {"S", "absent", "none  ", 8, 6, Raw("none  \0x")},
        {"S", "absent", nullptr, 3, 0, Raw("\0xx")},
        {"", "Top", "KEY NOT FOUND", 8, 5, Raw("above\0xx")},
        {"  ", "top", "KEY NOT FOUND", 8, 5, Raw("above\0xx")},
        {"", "k", "KEY NOT FOUND", 4, 3, Raw("KEY\0")},
        {"", nullptr, "KEY NOT FOUND", 8, 4, Raw("Top\0\0xxx")},
        {nullptr, nullptr, "KEY NOT FOUND", 8, 2, Raw("S\0\0xxxxx")},
        {"S", nullptr, "KEY NOT FOUND", 2, 1, Raw("Q\0")},
        {nullptr, nullptr, "KEY NOT FOUND", 2, 1, Raw("S\0")},
        {"S", nullptr, "KEY NOT FOUND", 1, 0, Raw("\0")},
    };
    for (const Case& c : cases) {
        char buffer[16];
        std::memset(buffer, 'x', sizeof buffer);
        const int n = ProfileGetStringBuffer(c.section, c.key, c.defaultValue, buffer, c.size, path);
        const std::string what = std::string(c.section ? c.section : "(sections)") + " / " + (c.key ? c.key : "(keys)") +
                                 " size " + std::to_string(c.size);
        EXPECT_EQ(n, c.count) << what;
        // The expected bytes are as long as the size column, so the 'x' bytes in them also check
        // that nothing was written after the terminators.
        EXPECT_EQ(Bytes(buffer, static_cast<int>(c.bytes.size())), c.bytes) << what;
    }
    EXPECT_EQ(ProfileGetString("S", "absent", "'  two  '", path), "  two  ");
    EXPECT_EQ(ProfileGetString("S", "absent", "none  ", path), "none  ");
    EXPECT_EQ(ProfileGetString("", "Top", "?", path), "above");
    EXPECT_EQ(ProfileKeyNames("", path), std::vector<std::string>{"Top"});

    // Writes to the section "" go ahead of the first header, and read back.
    ASSERT_TRUE(ProfileWriteString("", "Top", "changed", path));
    ASSERT_TRUE(ProfileWriteString("", "New", "1", path));
    // The new key follows Top, the last entry above the header, and so stands ahead of the
    // comment.
    EXPECT_EQ(ScratchDir::Read(path), "Top=changed\r\nNew=1\r\n; note\r\n[S]\r\nQ=\"quoted value\"\r\nk=v\r\n");
    // A null key deletes the section, but "" has no header to remove: its keys go and the comment
    // stays.
    ASSERT_TRUE(ProfileWriteString("", nullptr, nullptr, path));
    EXPECT_EQ(ScratchDir::Read(path), "; note\r\n[S]\r\nQ=\"quoted value\"\r\nk=v\r\n");
    const std::string bare = dir.Write("bare.ini", "[S]\nk=v\n");
    // This file starts with its header, so the new line has to become the first line of the file.
    ASSERT_TRUE(ProfileWriteString("", "First", "1", bare));
    EXPECT_EQ(ScratchDir::Read(bare), "First=1\n[S]\nk=v\n");
}

TEST_F(ProfileFileTest, ReadsIntegersAsAtoi)
{
    const std::string path = dir.Write("n.ini",
                                       "[N]\nplain=12\nsigned= -3x\nempty=\nword=abc\n"
                                       "huge=99999999999\nquoted='5'\n");
    struct Case { const char* key; int expected; };
    // The default of -42 is for a missing key alone: an empty value or a word is a key that was
    // found and reads as 0. Digits are taken up to the first other character, so "-3x" gives -3, a
    // number too large stops at INT_MAX, and quotes are gone before the number is read.
    const Case cases[] = {{"plain", 12}, {"signed", -3},      {"empty", 0},     {"word", 0},
                          {"huge", INT_MAX}, {"quoted", 5}, {"missing", -42}};
    for (const Case& c : cases) EXPECT_EQ(ProfileGetInt("N", c.key, -42, path), c.expected) << c.key;
}

TEST_F(ProfileFileTest, WriteChangesOnlyItsLineAndKeepsCrlf)
{
    struct Case {
        const char* section;
        const char* key;
        const char* value;
        std::string expected;
    };
    // A replaced line is written anew as key=value, so "  Home Port = SFO  " loses its indent and
    // the blanks around '='. A new key is written as the caller spelled it, blanks included.
    // Deleting something that is not there succeeds and leaves the file as it was.
    const Case cases[] = {
        // Replace: the file's spelling of the key stays, the rest of the file is untouched.
        {"general section", "NETWORK HANDLE", "New Name",
         Replace(kWindowsFile, "Network Handle=Pilot One\r\n", "Network Handle=New Name\r\n")},
        {"General Section", "home port", "LAX",
         Replace(kWindowsFile, "  Home Port = SFO  \r\n", "Home Port=LAX\r\n")},
        // Duplicates: the first key of the first section of that name is the one replaced.
        {"Dup", "K", "changed", Replace(kWindowsFile, "k=first\r\n", "k=changed\r\n")},
        {"Block 1", "Block Label", "Gauges",
         Replace(kWindowsFile, "Block Label=Environment\r\n", "Block Label=Gauges\r\n")},
        // A new key follows the section's last entry, ahead of the blank line.
        {"General Section", "Added", "1",
         Replace(kWindowsFile, "mixedCase Key=7\r\n", "mixedCase Key=7\r\nAdded=1\r\n")},
        {"Comments Only", "Added", "1",
         Replace(kWindowsFile, "[Comments Only]\r\n", "[Comments Only]\r\nAdded=1\r\n")},
        // A new section goes at the end; the last line gets its line end first.
        {"New Section", " New Key ", "v", kWindowsFile + "\r\n[New Section]\r\n New Key =v\r\n"},
        {"Tail", "w", "2", kWindowsFile + "\r\nw=2\r\n"},
        // Deletes: a null value removes the first such key, a null key the first such section.
        {"Dup", "K", nullptr, Replace(kWindowsFile, "k=first\r\n", "")},
        {"General Section", "Empty", nullptr, Replace(kWindowsFile, "Empty=\r\n", "")},
        {"block 1", nullptr, nullptr,
         Replace(kWindowsFile, "[Block 1 ]\r\nBlock Label=Environment\r\n", "")},
        {"General Section", "Absent", nullptr, kWindowsFile},
        {"No Such Section", nullptr, nullptr, kWindowsFile},
        {"No Such Section", "k", nullptr, kWindowsFile},
    };
    for (const Case& c : cases) {
        // Each row starts from a fresh copy, since the one before has changed the file.
        const std::string path = dir.Write("win.ini", kWindowsFile);
        ProfileClearCache();
        ASSERT_TRUE(ProfileWriteString(c.section, c.key, c.value, path));
        EXPECT_EQ(ScratchDir::Read(path), c.expected)
            << c.section << " / " << (c.key ? c.key : "(null)") << " = " << (c.value ? c.value : "(null)");
    }
}

TEST_F(ProfileFileTest, WritesReadBackAfterDuplicatesAreDeleted)
{
    const std::string path = dir.Write("win.ini", kWindowsFile);
    ASSERT_TRUE(ProfileWriteString("Dup", "k", nullptr, path));
    // The first "k" had hidden "K=second"; with it gone the same question reaches the next one.
    // The sections called Block 1 below uncover each other in the same way, and after the second
    // delete the default is left.
    EXPECT_EQ(ProfileGetString("Dup", "k", "", path), "second");
    ASSERT_TRUE(ProfileWriteString("Block 1", nullptr, nullptr, path));
    EXPECT_EQ(ProfileGetString("Block 1", "Block Label", "", path), "Second");
    ASSERT_TRUE(ProfileWriteString("Block 1", nullptr, nullptr, path));
    EXPECT_EQ(ProfileGetString("Block 1", "Block Label", "gone", path), "gone");
}

TEST_F(ProfileFileTest, NewFilesAndLfFilesUseLf)
{
    const std::string fresh = dir.File("fresh.ini");
    ASSERT_TRUE(ProfileWriteString("A", "x", "1", fresh));
    ASSERT_TRUE(ProfileWriteString("B", "y", "2", fresh));
    // [B] already follows, so the key has to be inserted inside the file, at the end of [A].
    ASSERT_TRUE(ProfileWriteString("A", "z", "3", fresh));
    EXPECT_EQ(ScratchDir::Read(fresh), "[A]\nx=1\nz=3\n[B]\ny=2\n");

    const std::string lf = dir.Write("lf.ini", "[A]\nx=1");
    // The last line has no line end and gets one first; otherwise the new key would run into the
    // value as "x=1y=2".
    ASSERT_TRUE(ProfileWriteString("A", "y", "2", lf));
    EXPECT_EQ(ScratchDir::Read(lf), "[A]\nx=1\ny=2\n");
}

TEST_F(ProfileFileTest, KeepsAByteOrderMark)
{
    // The mark stands right before the bracket. Taken as text, it would keep the first line from
    // being seen as a header.
    const std::string path = dir.Write("bom.ini", "\xEF\xBB\xBF[S]\r\nk=v\r\n");
    EXPECT_EQ(ProfileSectionNames(path), std::vector<std::string>{"S"});
    EXPECT_EQ(ProfileGetString("S", "k", "", path), "v");
    ASSERT_TRUE(ProfileWriteString("S", "k", "w", path));
    EXPECT_EQ(ScratchDir::Read(path), "\xEF\xBB\xBF[S]\r\nk=w\r\n");
}

TEST_F(ProfileFileTest, RefusesLineBreaksAndUnwritablePlaces)
{
    const std::string path = dir.Write("s.ini", "[S]\nk=v\n");
    // A line break in a value or a name would add lines of its own to the file; the third call
    // would even open a section T. A null section has no place to put a key, so it is refused as
    // well.
    EXPECT_FALSE(ProfileWriteString("S", "k", "two\nlines", path));
    EXPECT_FALSE(ProfileWriteString("S", "k\r", "v", path));
    EXPECT_FALSE(ProfileWriteString("S]\n[T", "k", "v", path));
    EXPECT_FALSE(ProfileWriteString(nullptr, "k", "v", path));
    EXPECT_EQ(ScratchDir::Read(path), "[S]\nk=v\n");
    // Missing folders are not created on the way to the file.
    EXPECT_FALSE(ProfileWriteString("S", "k", "v", dir.File("no/such/folder/s.ini")));

    // Something that exists but cannot be read as a file is neither read nor replaced.
    ASSERT_EQ(::mkdir(dir.File("folder.ini").c_str(), 0755), 0);
    EXPECT_EQ(ProfileGetString("S", "k", "default", dir.File("folder.ini")), "default");
    EXPECT_FALSE(ProfileWriteString("S", "k", "v", dir.File("folder.ini")));
    EXPECT_TRUE(std::filesystem::is_directory(dir.File("folder.ini")));
}

TEST_F(ProfileFileTest, SeesChangesMadeByOtherWriters)
{
    const std::string path = dir.Write("shared.ini", "[S]\nk=1\n");
    // A stamp still inside the coarse-clock margin when read, however slowly the test runs
    // (a stamp ahead of the clock counts as fresh).
    timespec fresh[2];
    ::clock_gettime(CLOCK_REALTIME, &fresh[1]);
    fresh[1].tv_sec += 3600;
    // The two entries are the access time and the modification time, in that order, and both get
    // the future stamp.
    fresh[0] = fresh[1];
    ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), fresh, 0), 0);
    // This read fills the cache with k=1, which the next one must not be answered from.
    ASSERT_EQ(ProfileGetString("S", "k", "", path), "1");

    // Rewritten in place within one clock tick: same inode, same size, same time stamp.
    dir.Write("shared.ini", "[S]\nk=2\n");
    // Puts the modification time back to what the cached read saw, so that it gives no sign of the
    // rewrite.
    ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), fresh, 0), 0);
    EXPECT_EQ(ProfileGetString("S", "k", "", path), "2");

    // Replaced by another file.
    const std::string other = dir.Write("other.ini", "[S]\nk=3\n");
    // The rename puts another inode behind the same path.
    ASSERT_EQ(::rename(other.c_str(), path.c_str()), 0);
    EXPECT_EQ(ProfileGetString("S", "k", "", path), "3");

    // Changed long after its stamp was last seen: the stamp alone tells.
    const timespec old[2] = {{1000000000, 0}, {1000000000, 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), old, 0), 0);
    ASSERT_EQ(ProfileGetString("S", "k", "", path), "3");
    dir.Write("shared.ini", "[S]\nk=44\n");
    // The modification time is set back again, but "k=44" is one byte longer than "k=3", so the
    // size differs from the one last seen.
    ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), old, 0), 0);
    EXPECT_EQ(ProfileGetString("S", "k", "", path), "44");

    // Our own write, then someone else's, then ours again on top of theirs.
    ASSERT_TRUE(ProfileWriteString("S", "mine", "a", path));
    dir.Write("shared.ini", "[S]\nk=5\nmine=a\n");
    // The write has to start from the file as it is now. Built on the content left by our own
    // earlier write, it would put back k=44 and lose the other writer's k=5.
    ASSERT_TRUE(ProfileWriteString("S", "other", "b", path));
    EXPECT_EQ(ScratchDir::Read(path), "[S]\nk=5\nmine=a\nother=b\n");

    // A copy that keeps the size and both times of what it replaces (cp -p) still has a change
    // time of its own.
    dir.Write("shared.ini", "[S]\nk=6\n");
    ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), old, 0), 0);
    ASSERT_EQ(ProfileGetString("S", "k", "", path), "6");
    dir.Write("shared.ini", "[S]\nk=7\n");
    ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), old, 0), 0);
    EXPECT_EQ(ProfileGetString("S", "k", "", path), "7");

    // A file that is gone must read as missing, not as its last known content.
    std::filesystem::remove(path);
    EXPECT_EQ(ProfileGetString("S", "k", "gone", path), "gone");
}

TEST_F(ProfileFileTest, ConcurrentWritersLoseNothing)
{
    const std::string path = dir.File("threads.ini");
    std::vector<std::thread> threads;
    // A write takes in the whole file, changes it and puts it back, so two that overlap without a
    // lock would lose one of the keys. The file does not exist at first, which puts its creation
    // into the race too.
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([t, &path] {
            for (int i = 0; i < 10; ++i) {
                // The thread's number is part of the key, so the 4 times 10 names are distinct and
                // a lost one shows up in the count of 40.
                std::string key = "k" + std::to_string(t) + "_" + std::to_string(i);
                ProfileWriteString("S", key, std::to_string(i), path);
                ProfileGetString("S", key, "", path);
            }
        });
    for (std::thread& thread : threads) thread.join();
    // The threads do not check their own calls, so a failed or lost write is found here, after the
    // joins.
    EXPECT_EQ(ProfileKeyNames("S", path).size(), 40u);
    for (int t = 0; t < 4; ++t)
        for (int i = 0; i < 10; ++i)
            EXPECT_EQ(ProfileGetInt("S", "k" + std::to_string(t) + "_" + std::to_string(i), -1, path), i);
}

TEST_F(ProfileFileTest, StagedWriterReplacesTheFileInOneStep)
{
    const std::string path = dir.Write("settings.ini", "[Old]\r\nkept=no\r\n");
    {
        ProfileFileWriter writer(path);
        ASSERT_TRUE(writer.WriteString("General Section", "Start-Up Mode", "2"));
        // Nothing reaches the disk before the commit, and a writer dropped uncommitted changes
        // nothing.
        EXPECT_EQ(ProfileGetString("Old", "kept", "", path), "no");
    }
    EXPECT_EQ(ScratchDir::Read(path), "[Old]\r\nkept=no\r\n");

    // The writer starts empty and not from the file on disk, which is why [Old] is missing from
    // the committed result.
    ProfileFileWriter writer(path);
    ASSERT_TRUE(writer.WriteString("General Section", "Start-Up Mode", "2"));
    ASSERT_TRUE(writer.WriteString("Camera Section", "Distance", "50.000000"));
    // Goes into the section opened first, although another was begun since, because names match
    // here without regard to case as well.
    ASSERT_TRUE(writer.WriteString("general section", "Playback Loop", "1"));
    // The later value wins, while the spelling "Distance" from the first call stays.
    ASSERT_TRUE(writer.WriteString("Camera Section", "distance", "60.000000"));
    ASSERT_TRUE(writer.WriteString("Gone", "x", "1"));
    ASSERT_TRUE(writer.WriteString("Gone", nullptr, nullptr));
    // A refused line leaves the staged ones as they were, and the commit below still succeeds.
    EXPECT_FALSE(writer.WriteString("Camera Section", "bad", "a\nb"));
    // The file still answers with its old content, and this read leaves that content in the cache
    // for the check after the commit.
    EXPECT_EQ(ProfileGetString("Old", "kept", "", path), "no");
    std::string error;
    ASSERT_TRUE(writer.Commit(&error)) << error;
    // The result has LF line ends although the replaced file had CRLF: it is a new file, not an
    // edit of the old one.
    EXPECT_EQ(ScratchDir::Read(path),
              "[General Section]\nStart-Up Mode=2\nPlayback Loop=1\n"
              "[Camera Section]\nDistance=60.000000\n");
    // The earlier read had seen "no" here, so this fails if the commit leaves stale content in the
    // cache.
    EXPECT_EQ(ProfileGetString("Old", "kept", "gone", path), "gone");
    EXPECT_EQ(ProfileGetInt("General Section", "Start-Up Mode", 0, path), 2);
}

TEST_F(ProfileFileTest, FailedWriteLeavesTheOldFileWhole)
{
    const std::string original = "[S]\r\nk=old\r\n";
    const std::string path = dir.Write("s.ini", original);
    // Loads the old value into the cache, so the last line of the test also shows that a failed
    // write does not leave the new value there.
    ASSERT_EQ(ProfileGetString("S", "k", "", path), "old");
    // Four times the 1024-byte limit set below, so the new content cannot be written whole.
    const std::string big(4096, 'v');
    {
        // The limit lasts to the end of this block, so that the checks after it run without it.
        FileSizeLimit limit(1024);
        EXPECT_FALSE(ProfileWriteString("S", "k", big, path));
        ProfileFileWriter writer(path);
        // Staging reaches no file yet, so the oversized value is accepted here and the failure
        // comes at the commit.
        ASSERT_TRUE(writer.WriteString("S", "k", big));
        std::string error;
        EXPECT_FALSE(writer.Commit(&error));
        // The message has to name the file that was being saved.
        EXPECT_NE(error.find("s.ini"), std::string::npos) << error;
    }
    EXPECT_EQ(ScratchDir::Read(path), original);
    // The one entry is s.ini itself.
    EXPECT_EQ(dir.EntryCount(), 1u) << "a temporary file was left behind";
    EXPECT_EQ(ProfileGetString("S", "k", "", path), "old");
}
