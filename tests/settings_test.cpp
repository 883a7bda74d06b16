// SPDX-License-Identifier: GPL-3.0-or-later
// The settings file: the hex text codec, the integer rule, the INI engine, where the file
// lives and what a failing store does, in memory; the six typed operations on real
// temporary files.
#include "core/settings/settings.h"

#include <sys/stat.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QStringEncoder>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "test_tree.h"

#include "core/settings/ini_file.h"
#include "faulty_settings_store.h"
#include "memory_environment.h"
#include "memory_settings_store.h"
#include "printers.h"

namespace {

// Builds text from bare code units, so that a table can hold units a plain literal would lose or
// refuse: a QString made from a char pointer stops at the first zero, while Units({0x41, 0, 0x42})
// has all three units.
QString Units(std::initializer_list<char16_t> units) {
    QString text;
    for (const char16_t unit : units) text += QChar(unit);
    return text;
}

// Each UTF-16 unit becomes four upper-case digits with its leading zeros, so "abc" (0x61, 0x62,
// 0x63) gives twelve digits. HexDecode relies on that fixed width, because nothing separates the
// groups.
TEST(HexCodec, EncodesEachCodeUnitAsFourDigits) {
    struct Case {
        QString text;
        QString alphabet;
        bool plain;
        QString hex;
    };
    // QString holds this character as the surrogate pair D83D DE00, so it counts as two units and
    // yields eight digits, not four.
    const QString bmpOutside = QString::fromUtf8("\xF0\x9F\x98\x80");  // U+1F600
    // The standard digits are made first and then swapped, one digit after another: 0061 turns
    // into GGMH because 0, 6 and 1 become G, M and H. With the reversed alphabet 0061 goes to
    // FF61, FF6E and FF9E while 0 to 6 are replaced, then back through FF6E and FF61 to 0061. The
    // inverted form works on the unit before that: 0x0061 becomes 0xFF9E.
    const Case cases[] = {
        {"abc", kHexAlphabet, true, "006100620063"},
        {"C:\\", kHexAlphabet, true, "0043003A005C"},
        {"", kHexAlphabet, true, ""},
        {Units({0, 0xFFFF}), kHexAlphabet, true, "0000FFFF"},
        {bmpOutside, kHexAlphabet, true, "D83DDE00"},
        {QString::fromUtf8("写"), kHexAlphabet, true, "5199"},
        // The inverted form complements every code unit first.
        {"a", kHexAlphabet, false, "FF9E"},
        {Units({0}), kHexAlphabet, false, "FFFF"},
        // Other alphabets: one replacement after another, ignoring case.
        {"a", "GHIJKLMNOPQRSTUV", true, "GGMH"},
        {"a", "ghijklmnopqrstuv", true, "ggmh"},
        // Later replacements also act on digits put in by earlier ones: this alphabet
        // undoes itself.
        {"a", "FEDCBA9876543210", true, "0061"},
        // An alphabet without 16 characters counts as the standard one.
        {"a", "XYZ", true, "0061"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(HexEncode(c.text, c.alphabet, c.plain), c.hex)
            << c.text.toStdString() << " / " << c.alphabet.toStdString() << " / " << c.plain;
    }
}

// Decoding has no failure result: bad input still gives one unit for each group, so the length of
// the text depends on the number of digits alone. Upper and lower case are read alike, also in
// another alphabet.
TEST(HexCodec, DecodesGroupsOfFour) {
    struct Case {
        QString hex;
        QString alphabet;
        bool plain;
        QString text;
    };
    // "C:\\Photos" has nine characters and so splits into 4 + 4 + 1, which gives three zero units.
    // Signs and blanks make a group bad too, though many number parsers would take "-041" or "
    // 041". In the short groups "F" is 0xF and "63" is 0x63; they are not padded on the right.
    const Case cases[] = {
        {"0043003A005C", kHexAlphabet, true, "C:\\"},
        {"0043003a005c", kHexAlphabet, true, "C:\\"},
        {"", kHexAlphabet, true, ""},
        {"D83DDE00", kHexAlphabet, true, QString::fromUtf8("\xF0\x9F\x98\x80")},
        // The last group of one to three digits is a number of its own.
        {"0041004263", kHexAlphabet, true, "ABc"},
        {"0041F", kHexAlphabet, true, Units({0x41, 0xF})},
        {"00410", kHexAlphabet, true, Units({0x41, 0})},
        // A group with any other character gives code unit 0.
        {"C:\\Photos", kHexAlphabet, true, Units({0, 0, 0})},
        {"/home/me", kHexAlphabet, true, Units({0, 0})},
        {"00G10041", kHexAlphabet, true, Units({0, 0x41})},
        {"-041+041 041", kHexAlphabet, true, Units({0, 0, 0})},
        {"0000", kHexAlphabet, true, Units({0})},
        {"FF9E", kHexAlphabet, false, "a"},
        {"FF9e", kHexAlphabet, false, "a"},
        {"GGMH", "GHIJKLMNOPQRSTUV", true, "a"},
        {"ggmh", "GHIJKLMNOPQRSTUV", true, "a"},
        {"0061", "XYZ", true, "a"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(HexDecode(c.hex, c.alphabet, c.plain), c.text)
            << c.hex.toStdString() << " / " << c.alphabet.toStdString() << " / " << c.plain;
    }
}

// Covers zero and lone surrogates as well, which are not valid text by themselves but must
// survive, since the codec works on units and not on characters.
TEST(HexCodec, EveryCodeUnitRoundTrips) {
    QString all;
    // The counter is an int because a char16_t would wrap from 0xFFFF to 0 and the loop would not
    // end.
    for (int unit = 0; unit <= 0xFFFF; ++unit) all += QChar(static_cast<char16_t>(unit));
    for (const bool plain : {true, false}) {
        for (const QString& alphabet : {kHexAlphabet, QStringLiteral("GHIJKLMNOPQRSTUV")}) {
            const QString hex = HexEncode(all, alphabet, plain);
            // 65536 units must give 262144 digits. A wrong size ends the test here, before the
            // decoded text is compared.
            ASSERT_EQ(hex.size(), all.size() * 4);
            EXPECT_EQ(HexDecode(hex, alphabet, plain), all)
                << alphabet.toStdString() << " / " << plain;
        }
    }
}

// The whole text has to be a number, apart from leading blanks; otherwise the caller's default
// comes back. A sign may stand before a hexadecimal prefix, as in "-0x2".
TEST(IniTextToInt, FollowsTheIntegerRule) {
    struct Case {
        const char* text;
        std::int32_t expected;
    };
    // A value no row expects from a number, so that a fallback cannot be mistaken for a parsed
    // result.
    constexpr std::int32_t kDefault = 77;
    // The two bases have different ranges. Decimal text must fit a signed 32-bit integer, so
    // 2147483648 is one too many. Hexadecimal text may fill all 32 bits and is taken as a bit
    // pattern: 0xFFFFFFFF is -1 and $80000000 is the smallest integer, while 0x100000000 needs a
    // 33rd bit and gives the default.
    const Case cases[] = {
        {"2", 2},
        {"0x2", 2},
        {"0X2", 2},
        {"$2", 2},
        {"x2", 2},
        {"-1", -1},
        {"-5", -5},
        {"+3", 3},
        {"  7", 7},
        {"-0x2", -2},
        {"0xff", 255},
        {"2147483647", 2147483647},
        {"-2147483648", INT32_MIN},
        {"0xFFFFFFFF", -1},
        {"$80000000", INT32_MIN},
        {"", kDefault},
        {"0x", kDefault},
        {"$", kDefault},
        {"word", kDefault},
        {"7 ", kDefault},
        {"1.5", kDefault},
        {"2147483648", kDefault},
        {"0x100000000", kDefault},
        {"0x0x2", kDefault},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(IniTextToInt(QString::fromLatin1(c.text), kDefault), c.expected) << c.text;
    }
}

// Only a dot in the last path component starts an extension, and only the last such dot counts:
// "/opt/a.b.c" loses ".c", whereas the dot in "/opt/app.d/nomtide" belongs to a folder and stays.
// A bare dot at the end is an empty extension and is replaced.
TEST(SettingsPath, ReplacesTheExtensionOrAppendsOne) {
    struct Case {
        const char* program;
        const char* ini;
    };
    const Case cases[] = {
        {"/opt/nomtide/nomtide", "/opt/nomtide/nomtide.INI"},
        {"/opt/apps/Tool.exe", "/opt/apps/Tool.INI"},
        {"/opt/app.d/nomtide", "/opt/app.d/nomtide.INI"},
        {"/opt/a.b.c", "/opt/a.b.INI"},
        {"/opt/nomtide.", "/opt/nomtide.INI"},
        {"/opt/c:x/nomtide", "/opt/c:x/nomtide.INI"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(IniPathFor(QString::fromUtf8(c.program)), QString::fromUtf8(c.ini)) << c.program;
    }
}

// The steps build on one another in a single store, so their order matters: no file, a folder in
// the way, then both files at once.
TEST(SettingsPath, PortableFileBesideTheProgramElseTheUserConfigFolder) {
    MemorySettingsStore store;
    const QString program = "/opt/bin/nomtide";
    const QString config = "/home/user/.config";
    const QString user = config + "/nomtide/nomtide.INI";
    // Without a file beside the program, or with a folder of that name, the user's file.
    EXPECT_EQ(ChooseSettingsPath(program, config, store), user);
    // A folder takes the portable name here. Testing merely whether the name exists would choose
    // it, and no settings could be read from it.
    ASSERT_TRUE(store.MakeFolders("/opt/bin/nomtide.INI").ok());
    EXPECT_EQ(ChooseSettingsPath(program, config, store), user);
    store.folders.remove("/opt/bin/nomtide.INI");
    // A portable copy beside the program wins, even when the user's file exists.
    store.Add(user, "[Main]\n");
    // From here on both candidates exist, so the next check shows which of them has priority.
    store.Add("/opt/bin/nomtide.INI", "[Main]\n");
    EXPECT_EQ(ChooseSettingsPath(program, config, store), "/opt/bin/nomtide.INI");
    // An empty program path offers no portable candidate, so the user's file is chosen although
    // the portable one is still in the store.
    EXPECT_EQ(ChooseSettingsPath(QString(), config, store), user);
    // With neither a program nor a config folder there is no place for settings, which the empty
    // path tells the caller.
    EXPECT_EQ(ChooseSettingsPath(QString(), QString(), store), QString());
}

// An empty XDG_CONFIG_HOME counts as unset and leads to .config in the home folder; if the home
// folder is empty as well, the path is empty.
TEST(SettingsPath, FollowsXdgConfigHomeElseTheHomeFolder) {
    struct Case {
        const char* configHome;
        const char* home;
        const char* path;
    };
    const Case cases[] = {
        {"/xdg", "/home/user", "/xdg/nomtide/nomtide.INI"},
        {"", "/home/user", "/home/user/.config/nomtide/nomtide.INI"},
        // Taken as it is set, relative or not.
        {"relative/config", "/home/user", "relative/config/nomtide/nomtide.INI"},
        {"/xdg", "", "/xdg/nomtide/nomtide.INI"},
        {"", "", ""},
    };
    // The override outlives a single test, so it is kept here and put back at the end. It has to
    // be cleared in between, because a set override would win over the environment that the cases
    // vary.
    const QString saved = SettingsPathOverride();
    SetSettingsPathOverride(QString());
    for (const Case& c : cases) {
        // A new store for each case has no file beside the program, so the portable path cannot be
        // chosen and only the variables decide.
        MemorySettingsStore store;
        MemoryEnvironment environment;
        environment.variables["XDG_CONFIG_HOME"] = QString::fromUtf8(c.configHome);
        environment.home = QString::fromUtf8(c.home);
        environment.program = QStringLiteral("/opt/bin/nomtide");
        const SettingsServices services{store, environment};
        EXPECT_EQ(SettingsPath(services), QString::fromUtf8(c.path))
            << c.configHome << " / " << c.home;
    }
    // Put back so that later tests in this process see the override they would have seen without
    // this one.
    SetSettingsPathOverride(saved);
}

// Follows one installation through its life, with the empty path argument asking the settings code
// to find the file itself. The path is worked out anew on each call, which is why a file added
// halfway takes effect at once.
TEST(SettingsPath, FirstSaveMakesTheUserFolderAndTheOverrideWins) {
    const QString saved = SettingsPathOverride();
    SetSettingsPathOverride(QString());
    MemorySettingsStore store;
    MemoryEnvironment environment;
    environment.variables["XDG_CONFIG_HOME"] = QStringLiteral("/home/user/config");
    environment.program = QStringLiteral("/opt/bin/nomtide");
    const SettingsServices services{store, environment};
    const QString user = QStringLiteral("/home/user/config/nomtide/nomtide.INI");
    // Reading with no file present gives the default 7.
    EXPECT_EQ(ReadIniInteger("Main", "Case", 7, QString(), services), 7);
    // Creates the missing folder, then the section and the key in a new file.
    WriteIniInteger("Main", "Case", 2, QString(), services);
    EXPECT_EQ(store.Content(user), "[Main]\nCase=2\n");
    EXPECT_TRUE(store.folders.contains("/home/user/config/nomtide"));
    // The default differs from the stored value, so 2 can only have come from the file just
    // written.
    EXPECT_EQ(ReadIniInteger("Main", "Case", 0, QString(), services), 2);
    // A file named by the caller gets no folder made for it.
    WriteIniInteger("Main", "Case", 3, "/elsewhere/nomtide.INI", services);
    // The write had no folder to go to and was dropped. Folders are made for the path found by the
    // settings code, not for one given as an argument.
    EXPECT_EQ(store.Content("/elsewhere/nomtide.INI"), "<missing>");
    // A portable file beside the program is read and written from then on.
    store.Add("/opt/bin/nomtide.INI", "[Main]\nCase=5\n");
    // The portable file now hides the user's file, which still holds 2.
    EXPECT_EQ(ReadIniInteger("Main", "Case", 0, QString(), services), 5);
    WriteIniInteger("Main", "Case", 6, QString(), services);
    EXPECT_EQ(store.Content("/opt/bin/nomtide.INI"), "[Main]\nCase=6\n");
    // The save went to the portable file alone; the two files are not kept in step.
    EXPECT_EQ(store.Content(user), "[Main]\nCase=2\n");

    // Checked while the portable file exists, so this shows the override ahead of both other
    // places.
    SetSettingsPathOverride(QStringLiteral("/tmp/elsewhere.INI"));
    EXPECT_EQ(SettingsPath(services), QStringLiteral("/tmp/elsewhere.INI"));
    SetSettingsPathOverride(saved);
}

// A failed read must be told apart from a missing file. A missing file may be created from empty
// text, but after a failed read the old content is unknown and has to be left alone.
TEST(SettingsStoreFaults, AFailedReadGivesDefaultsAndNeverReplacesTheFile) {
    const QString ini = QStringLiteral("/home/user/nomtide.INI");
    const QByteArray before = "[Main]\nFolder=0041\nCase=1\n";
    MemorySettingsStore memory;
    memory.Add(ini, before);
    // The faulty store stands in front of the memory store, so the content behind it can still be
    // examined while reads through it fail.
    FaultySettingsStore store(memory);
    store.readsFail = true;
    const MemoryEnvironment environment;
    const SettingsServices services{store, environment};
    // The file holds Case=1; getting 7 shows that the failure ends in the default and not in an
    // error for the caller.
    EXPECT_EQ(ReadIniInteger("Main", "Case", 7, ini, services), 7);
    EXPECT_EQ(ReadIniString("Main", "Folder", "default", ini, services), "default");
    // Writing the one key into an empty text would lose every other line.
    WriteIniInteger("Main", "Case", 2, ini, services);
    // The untyped write is used next to the typed one because it returns the path and the reason,
    // which the typed one drops.
    const IniWriteResult result = WriteIniValue(ini, "Main", "Case", "2", store);
    EXPECT_FALSE(result.ok);
    EXPECT_EQ(result.path, ini);
    EXPECT_EQ(result.reason, "Input/output error");
    // Neither of the two writes above got as far as the store: both gave up after the failed read.
    EXPECT_EQ(store.writesTried, 0);
    EXPECT_EQ(memory.Content(ini), before);
}

// Here reading works and storing fails, so the new text is prepared and handed over before the
// error shows.
TEST(SettingsStoreFaults, AFailedWriteIsReportedAndDropped) {
    const QString ini = QStringLiteral("/home/user/nomtide.INI");
    MemorySettingsStore memory;
    memory.Add(ini, "[Main]\nCase=1\n");
    FaultySettingsStore store(memory);
    store.writesFail = true;
    const MemoryEnvironment environment;
    const IniWriteResult result = WriteIniValue(ini, "Main", "Case", "2", store);
    EXPECT_FALSE(result.ok);
    EXPECT_EQ(result.path, ini);
    EXPECT_EQ(result.reason, "No space left on device");
    // The typed write drops the failure; the file and every read stay as they were.
    WriteIniBool("Main", "Files", false, ini, {store, environment});
    // One attempt by WriteIniValue and one by WriteIniBool, so a failed write is not tried again.
    EXPECT_EQ(store.writesTried, 2);
    EXPECT_EQ(memory.Content(ini), "[Main]\nCase=1\n");
    EXPECT_EQ(ReadIniInteger("Main", "Case", 0, ini, {store, environment}), 1);
    // Files did not reach the store, so the default true comes back and not the false that was to
    // be written.
    EXPECT_TRUE(ReadIniBool("Main", "Files", true, ini, {store, environment}));
}

// Shared by the tests of finding, setting and saving. It has two sections named main once case and
// blanks are ignored, Folder in three different sections, a duplicate key, a comment that looks
// like a key and a line without "=". Later tests replace some of its lines by their exact text,
// blanks included, so a changed line here needs the same change there.
const QByteArray kHandWritten =
    "; settings written by hand\n"
    "top=before any section\n"
    "[Other]\n"
    "Folder=0041\n"
    "\n"
    "[ main ]\n"
    "# a comment\n"
    ";Case=1\n"
    "  FOLDER  =  0043003A005C  \n"
    "folder=0044\n"
    "Recursive\n"
    "Empty=\n"
    "Spaced Key = a value with = sign\n"
    "\n"
    "[MAIN]\n"
    "Case=2\n"
    "Folder=0045\n";

// A missing key gives nullopt and a key with nothing after "=" gives empty text. The typed reads
// need that difference: an empty string is a stored value, a missing one calls for the default.
TEST(IniEngine, FindsTheFirstValueIgnoringCase) {
    struct Case {
        const char* section;
        const char* key;
        std::optional<QString> value;
    };
    // Blanks around section names, keys and values do not count, and a value starts after the
    // first "=", so it may contain another. The search goes on through later sections of the same
    // name: Case is found in [MAIN], while Folder is settled by the first [ main ]. A line before
    // the first section, such as top, belongs to no named section.
    const Case cases[] = {
        {"Main", "Folder", "0043003A005C"},
        {"MAIN", "folder", "0043003A005C"},
        {"Other", "Folder", "0041"},
        {"Main", "Case", "2"},  // in the second section of that name
        {"Main", "Empty", ""},
        {"Main", "spaced key", "a value with = sign"},
        {"Main", "Recursive", std::nullopt},  // a line without "="
        {"Main", ";Case", std::nullopt},
        {"Main", "top", std::nullopt},
        {"Main", "Files", std::nullopt},
        {"Missing", "Folder", std::nullopt},
        {"", "Folder", std::nullopt},
        {"Main", "", std::nullopt},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(
            FindIniValue(kHandWritten, QString::fromUtf8(c.section), QString::fromUtf8(c.key)),
            c.value)
            << c.section << " / " << c.key;
    }
    // A UTF-8 mark before the first line; a last line ending in a carriage return alone.
    EXPECT_EQ(FindIniValue("\xEF\xBB\xBF[Main]\nCase=1\n", "Main", "Case"), "1");
    // The lone carriage return must not become part of the value, which would then be "1\r".
    EXPECT_EQ(FindIniValue("[Main]\r\nCase=1\r", "Main", "Case"), "1");
}

// The engine works on bytes and returns the whole new text, so each row compares everything and
// not just the line that was set.
TEST(IniEngine, SetsOneValueAndKeepsEveryOtherLine) {
    struct Case {
        QByteArray before;
        const char* section;
        const char* key;
        const char* value;
        QByteArray after;
    };
    // A replaced line is written afresh without blanks around the key or the "=": "  fOLDER = 0041
    // " becomes "fOLDER=0042". A last line without a break gets one before another line follows;
    // otherwise "Case=1" and "Files=1" would run together. A blank line that already stands before
    // a new section is not doubled.
    const Case cases[] = {
        {"", "Main", "Folder", "", "[Main]\nFolder=\n"},
        {"[Main]\nFolder=0041\n", "Main", "Folder", "0042", "[Main]\nFolder=0042\n"},
        // The key keeps its spelling; the first of duplicates is replaced.
        {"[main]\n  fOLDER = 0041 \nFolder=0043\n", "Main", "Folder", "0042",
         "[main]\nfOLDER=0042\nFolder=0043\n"},
        // A new key goes after the section's last line, before the blank lines.
        {"[Main]\nCase=1\n\n[Other]\nx=1\n", "Main", "Files", "1",
         "[Main]\nCase=1\nFiles=1\n\n[Other]\nx=1\n"},
        {"[Main]", "Main", "Files", "1", "[Main]\nFiles=1\n"},
        {"[Main]\nCase=1", "Main", "Files", "1", "[Main]\nCase=1\nFiles=1\n"},
        // A new section goes at the end, after a blank line.
        {"[Other]\nx=1", "Main", "Case", "0", "[Other]\nx=1\n\n[Main]\nCase=0\n"},
        {"; only a comment\n\n", "Main", "Case", "0", "; only a comment\n\n[Main]\nCase=0\n"},
        // The file's line breaks, its UTF-8 mark and bytes that are no UTF-8 are kept.
        {"[Main]\r\nCase=1\r\n", "Main", "Case", "-1", "[Main]\r\nCase=-1\r\n"},
        {"[Main]\r\nCase=1\r\n", "Main", "Files", "0", "[Main]\r\nCase=1\r\nFiles=0\r\n"},
        {"\xEF\xBB\xBF[Main]\nCase=1\n", "Main", "Case", "2", "\xEF\xBB\xBF[Main]\nCase=2\n"},
        {"; caf\xE9\n[Main]\nCase=1\n", "Main", "Case", "2", "; caf\xE9\n[Main]\nCase=2\n"},
        // Comments are not keys.
        {"[Main]\n;Case=1\n", "Main", "Case", "2", "[Main]\n;Case=1\nCase=2\n"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(SetIniValue(c.before, QString::fromUtf8(c.section), QString::fromUtf8(c.key),
                              QString::fromUtf8(c.value)),
                  c.after)
            << c.before.toStdString() << " / " << c.key << "=" << c.value;
    }
    // The expected text is made from a copy in which only the first matching line differs, so the
    // later folder=0044 and Folder=0045 must come through untouched.
    EXPECT_EQ(SetIniValue(kHandWritten, "Main", "Folder", "0041"),
              QByteArray(kHandWritten).replace("  FOLDER  =  0043003A005C  ", "FOLDER=0041"));
}

// Such input is turned down as a whole, with nullopt in place of a new text, because a file
// written with it would read back differently.
TEST(IniEngine, RefusesNamesAndValuesThatCannotStandOnOneLine) {
    struct Case {
        const char* section;
        const char* key;
        const char* value;
    };
    // A "]" would end the section name early, and a "=" would cut the key in two. A key starting
    // with "[", ";" or "#" would be read as a section or a comment. A line break would begin
    // another line: "1\n[Other]" would open a new section and move the keys below it there.
    const Case cases[] = {
        {"", "Key", "1"},       {"Main", "", "1"},      {"Ma]in", "Key", "1"},
        {"Ma\nin", "Key", "1"}, {"Main", "K=ey", "1"},  {"Main", "[Key", "1"},
        {"Main", ";Key", "1"},  {"Main", "#Key", "1"},  {"Main", "Key", "1\n[Other]"},
        {"Main", "Key", "1\r"}, {"Main", "K\ney", "1"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(SetIniValue("[Main]\nKey=0\n", QString::fromUtf8(c.section),
                              QString::fromUtf8(c.key), QString::fromUtf8(c.value)),
                  std::nullopt)
            << c.section << " / " << c.key << " / " << c.value;
    }
}

// Gives each test its own folder on the real file system, since permissions, pipes and leftover
// files cannot be seen in the memory store.
class SettingsFile : public ::testing::Test {
  protected:
    // A fatal failure in SetUp keeps the test body from running, so no test works on paths in a
    // folder that could not be made.
    void SetUp() override { ASSERT_TRUE(dir_.isValid()); }
    QString Path(const QString& name) const { return dir_.filePath(name); }
    // Every name in the temporary folder, to see that no temporary file stays behind.
    QStringList Names() const {
        // Hidden entries are asked for because a name with a leading dot would be left out
        // otherwise, and system entries because Qt lists named pipes only with that flag.
        return QDir(dir_.path())
            .entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    }

    // Created along with the fixture object, which is new for each test, and removed with its
    // content when that object is destroyed.
    QTemporaryDir dir_;
};

// First reads, then writes, then reads of empty values, all on one file, so each part depends on
// what the one before left behind.
TEST_F(SettingsFile, MissingFileGivesDefaultsAndTheFirstWritesCreateIt) {
    const QString ini = Path("nomtide.INI");
    EXPECT_EQ(ReadIniString("Main", "Folder", "/home/me/", ini,
                            SettingsServices{SystemSettingsStore(), SystemEnvironment()}),
              "/home/me/");
    EXPECT_EQ(ReadIniString("Main", "Folder", "", ini,
                            SettingsServices{SystemSettingsStore(), SystemEnvironment()}),
              "");
    EXPECT_TRUE(ReadIniBool("Main", "Files", true, ini,
                            SettingsServices{SystemSettingsStore(), SystemEnvironment()}));
    EXPECT_FALSE(ReadIniBool("Main", "Recursive", false, ini,
                             SettingsServices{SystemSettingsStore(), SystemEnvironment()}));
    EXPECT_EQ(ReadIniInteger("Main", "Case", -1, ini,
                             SettingsServices{SystemSettingsStore(), SystemEnvironment()}),
              -1);
    // Reading must not create the file, so this has to come before the first write.
    EXPECT_FALSE(QFile::exists(ini));

    // The empty string is stored as a key with an empty value and so creates the file. New keys go
    // to the end of the section, which makes the order of these calls the order of the lines
    // checked below.
    WriteIniString("Main", "Folder", "", ini,
                   SettingsServices{SystemSettingsStore(), SystemEnvironment()});
    WriteIniBool("Main", "Recursive", false, ini,
                 SettingsServices{SystemSettingsStore(), SystemEnvironment()});
    WriteIniInteger("Main", "Case", 0, ini,
                    SettingsServices{SystemSettingsStore(), SystemEnvironment()});
    WriteIniBool("Main", "Files", true, ini,
                 SettingsServices{SystemSettingsStore(), SystemEnvironment()});
    // The smallest integer is written as a subtraction because 2147483648 by itself does not fit
    // an int.
    WriteIniInteger("Main", "Folders", -2147483647 - 1, ini,
                    SettingsServices{SystemSettingsStore(), SystemEnvironment()});
    EXPECT_EQ(ReadFile(ini),
              "[Main]\nFolder=\nRecursive=0\nCase=0\nFiles=1\nFolders=-2147483648\n");
    // Nothing else may be left in the folder after five saves.
    EXPECT_EQ(Names(), QStringList{"nomtide.INI"});

    // A key that is there with an empty value: the empty text, or the default for numbers.
    EXPECT_EQ(ReadIniString("Main", "Folder", "/home/me/", ini,
                            SettingsServices{SystemSettingsStore(), SystemEnvironment()}),
              "");
    // Turns "Recursive=0" into "Recursive=". The defaults below, true and 5, differ from the old
    // 0, so they show that the old value is gone.
    WriteIniString("Main", "Recursive", "", ini,
                   SettingsServices{SystemSettingsStore(), SystemEnvironment()});
    EXPECT_TRUE(ReadIniBool("Main", "Recursive", true, ini,
                            SettingsServices{SystemSettingsStore(), SystemEnvironment()}));
    EXPECT_EQ(ReadIniInteger("Main", "Recursive", 5, ini,
                             SettingsServices{SystemSettingsStore(), SystemEnvironment()}),
              5);
    EXPECT_EQ(ReadIniInteger("Main", "Folders", 5, ini,
                             SettingsServices{SystemSettingsStore(), SystemEnvironment()}),
              -2147483647 - 1);
}

// Checks the stored digits and the text read back separately; an encoder and a decoder with the
// same mistake would pass a round trip alone.
TEST_F(SettingsFile, StringsRoundTripAsHexText) {
    const QString ini = Path("nomtide.INI");
    struct Case {
        QString text;
        QString stored;
    };
    // The second text is five units long, the last two being a surrogate pair, hence 20 digits.
    // For the long one, 600 units make 2400 digits; its expected form comes from the byte text
    // "7878...", with each "78" widened to "0078".
    const Case cases[] = {
        {"C:\\", "0043003A005C"},
        {QString::fromUtf8("/写/\xF0\x9F\x98\x80"), "002F5199002FD83DDE00"},
        {Units({0x41, 0, 0x42}), "004100000042"},
        // Longer than 2047 digits: read whole.
        {QString(600, QChar(u'x')),
         QString(600, QChar(u'x')).toUtf8().toHex().toUpper().replace("78", "0078")},
    };
    for (const Case& c : cases) {
        WriteIniString("Main", "Folder", c.text, ini,
                       SettingsServices{SystemSettingsStore(), SystemEnvironment()});
        // Reads the raw value without decoding it, to see what the file really holds.
        EXPECT_EQ(ReadIniValue(ini, "Main", "Folder", SystemSettingsStore()), c.stored)
            << c.text.toStdString();
        EXPECT_EQ(ReadIniString("Main", "Folder", "default", ini,
                                SettingsServices{SystemSettingsStore(), SystemEnvironment()}),
                  c.text)
            << c.text.toStdString();
    }
}

// Goes through the typed operations, so that the engine's handling of odd lines is also seen on a
// file that is read and saved several times.
TEST_F(SettingsFile, HandWrittenFileIsKeptByWrites) {
    const QString ini = Path("nomtide.INI");
    WriteFile(ini, kHandWritten);
    EXPECT_EQ(ReadIniString("main", "folder", "", ini,
                            SettingsServices{SystemSettingsStore(), SystemEnvironment()}),
              "C:\\");
    EXPECT_EQ(ReadIniInteger("Main", "Case", 0, ini,
                             SettingsServices{SystemSettingsStore(), SystemEnvironment()}),
              2);
    // The line "Recursive" has no "=" and therefore counts as a missing key.
    EXPECT_FALSE(ReadIniBool("Main", "Recursive", false, ini,
                             SettingsServices{SystemSettingsStore(), SystemEnvironment()}));

    WriteIniString("Main", "Folder", "D:\\", ini,
                   SettingsServices{SystemSettingsStore(), SystemEnvironment()});
    WriteIniInteger("Main", "Case", 1, ini,
                    SettingsServices{SystemSettingsStore(), SystemEnvironment()});
    WriteIniBool("Main", "Files", false, ini,
                 SettingsServices{SystemSettingsStore(), SystemEnvironment()});
    // Each of the three saves may touch one line only. Folder is changed where it is first found,
    // Case in the second section of that name because the first has no such key, and the new Files
    // goes into the first section, before its blank line.
    QByteArray expected = kHandWritten;
    expected.replace("  FOLDER  =  0043003A005C  ", "FOLDER=0044003A005C");
    expected.replace("Case=2", "Case=1");
    expected.replace("Spaced Key = a value with = sign\n",
                     "Spaced Key = a value with = sign\nFiles=0\n");
    EXPECT_EQ(ReadFile(ini), expected);
}

// These paths fail for root too, since the cause is the kind of file and not its permissions.
TEST_F(SettingsFile, WriteThatCannotBeMadeIsDroppedAndChangesNothing) {
    // A settings path naming a folder, with a file in it.
    const QString folder = Path("nomtide.INI");
    ASSERT_TRUE(QDir().mkdir(folder));
    WriteFile(folder + "/inside", "kept");
    // A settings path whose parent is a file.
    const QString parentFile = Path("plain");
    WriteFile(parentFile, "[Main]\nCase=1\n");
    const QString belowFile = parentFile + "/nomtide.INI";
    // A settings path naming a named pipe, which must be neither read nor replaced.
    const QString pipe = Path("pipe.INI");
    // Opening a pipe to read normally waits for a writer. Code that tried it would hang this test
    // instead of failing it.
    ASSERT_EQ(mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);

    // Each path must behave alike: the untyped write reports the failure, the typed writes drop
    // it, and the reads give their defaults.
    for (const QString& ini : {folder, belowFile, pipe}) {
        const IniWriteResult result =
            WriteIniValue(ini, "Main", "Case", "2", SystemSettingsStore());
        EXPECT_FALSE(result.ok) << ini.toStdString();
        // The result names the path as it was given, so a message can tell the user which file
        // could not be saved.
        EXPECT_EQ(result.path, ini);
        EXPECT_FALSE(result.reason.isEmpty()) << ini.toStdString();

        WriteIniString("Main", "Folder", "D:\\", ini,
                       SettingsServices{SystemSettingsStore(), SystemEnvironment()});
        WriteIniBool("Main", "Recursive", true, ini,
                     SettingsServices{SystemSettingsStore(), SystemEnvironment()});
        WriteIniInteger("Main", "Case", 2, ini,
                        SettingsServices{SystemSettingsStore(), SystemEnvironment()});
        // Each default here differs from the value just written, so a write that had somehow got
        // through would show.
        EXPECT_EQ(ReadIniString("Main", "Folder", "default", ini,
                                SettingsServices{SystemSettingsStore(), SystemEnvironment()}),
                  "default")
            << ini.toStdString();
        EXPECT_EQ(ReadIniInteger("Main", "Case", 7, ini,
                                 SettingsServices{SystemSettingsStore(), SystemEnvironment()}),
                  7)
            << ini.toStdString();
        EXPECT_FALSE(ReadIniBool("Main", "Recursive", false, ini,
                                 SettingsServices{SystemSettingsStore(), SystemEnvironment()}))
            << ini.toStdString();
    }
    // The folder itself must not have been replaced, nor a temporary file left inside it.
    EXPECT_EQ(QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System |
                                     QDir::NoDotAndDotDot),
              QStringList{"inside"});
    EXPECT_EQ(ReadFile(folder + "/inside"), "kept");
    EXPECT_EQ(ReadFile(parentFile), "[Main]\nCase=1\n");
    // The extra parentheses keep the macro from taking the commas inside the braces as separators
    // between its arguments.
    EXPECT_EQ(Names(), (QStringList{"nomtide.INI", "pipe.INI", "plain"}));

    // An existing file whose new content cannot be stored keeps its old content.
    const QString ini = Path("kept.INI");
    WriteFile(ini, "[Main]\nCase=1\n");
    // The names and the value are checked before anything is stored, so these two writes fail
    // although the file is writable.
    EXPECT_FALSE(WriteIniValue(ini, "Main", "Case", "2\n[Other]", SystemSettingsStore()).ok);
    EXPECT_FALSE(WriteIniValue(ini, "Main", "Ca=se", "2", SystemSettingsStore()).ok);
    EXPECT_EQ(ReadFile(ini), "[Main]\nCase=1\n");
    // An empty path is a failed write here. Only the typed operations take it as a request to find
    // the settings file.
    EXPECT_FALSE(WriteIniValue(QString(), "Main", "Case", "2", SystemSettingsStore()).ok);
}

// A save that puts a new file in place of the old one would give it default permissions and the
// owner of the running process, unless both are carried over.
TEST_F(SettingsFile, SaveKeepsPermissionBitsAndOwner) {
    const QString ini = Path("nomtide.INI");
    const QByteArray name = QFile::encodeName(ini);
    // Only root may give a file to another user, so the owner is checked just for root; the
    // permission checks hold for everyone.
    const bool root = geteuid() == 0;
    // Read-only files can be saved by root only; an ordinary user's save is dropped.
    for (const mode_t mode : {0600, 0640, 0604, 0444}) {
        SCOPED_TRACE(mode);
        WriteFile(ini, "[Main]\nCase=1\n");
        // Set after the file is written, because the mode of a new file is cut by the umask and
        // chmod is not.
        ASSERT_EQ(chmod(name.constData(), mode), 0);
        if (root) {
            // Ids other than root's own, so that a file made anew by root would show up with a
            // different owner.
            ASSERT_EQ(chown(name.constData(), 4321, 5432), 0);
        }
        WriteIniInteger("Main", "Case", 2, ini,
                        SettingsServices{SystemSettingsStore(), SystemEnvironment()});
        struct stat info {};
        ASSERT_EQ(stat(name.constData(), &info), 0);
        // The mask drops the file type from st_mode and leaves the twelve permission bits. They
        // must match even when an ordinary user's save of the 0444 file was dropped.
        EXPECT_EQ(info.st_mode & 07777, mode);
        if (root) {
            EXPECT_EQ(info.st_uid, 4321u);
            EXPECT_EQ(info.st_gid, 5432u);
            // Checked for root alone, who can save in all four modes.
            EXPECT_EQ(ReadFile(ini), "[Main]\nCase=2\n");
        }
        EXPECT_EQ(Names(), QStringList{"nomtide.INI"});
        ASSERT_EQ(chmod(name.constData(), 0600), 0);
        // The next mode starts with a new file, so permissions or an owner left from this round
        // cannot decide its result.
        ASSERT_TRUE(QFile::remove(ini));
    }
}

// The file's encoding is told by its mark and must be kept by a save. UTF-8 text written into a
// UTF-16 file would make it unreadable for other programs.
TEST_F(SettingsFile, Utf16FileIsReadAndWrittenBackAsUtf16) {
    struct Case {
        const char* name;
        QStringConverter::Encoding encoding;
        QByteArray mark;
    };
    const Case cases[] = {{"little-endian", QStringConverter::Utf16LE, "\xFF\xFE"},
                          {"big-endian", QStringConverter::Utf16BE, "\xFE\xFF"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The encoder writes no mark unless asked to, so the mark is put in front by hand. Input
        // and expected output both come from here and so have the same byte order.
        const auto utf16 = [&c](const QString& text) {
            return c.mark + QStringEncoder(c.encoding)(text);
        };
        const QString ini = Path("nomtide.INI");
        WriteFile(ini, utf16("; Bläddra\r\n[Main]\r\nCase=1\r\nFolder=0041\r\n"));
        EXPECT_EQ(ReadIniInteger("Main", "Case", 0, ini,
                                 SettingsServices{SystemSettingsStore(), SystemEnvironment()}),
                  1);
        EXPECT_EQ(ReadIniString("Main", "Folder", "", ini,
                                SettingsServices{SystemSettingsStore(), SystemEnvironment()}),
                  "A");
        WriteIniInteger("Main", "Case", 2, ini,
                        SettingsServices{SystemSettingsStore(), SystemEnvironment()});
        WriteIniBool("Main", "Files", false, ini,
                     SettingsServices{SystemSettingsStore(), SystemEnvironment()});
        // Compared as bytes: the mark, the letter outside ASCII and the "\r\n" breaks have to
        // survive two saves, and the new Files line takes on the same encoding and line break.
        EXPECT_EQ(ReadFile(ini),
                  utf16("; Bläddra\r\n[Main]\r\nCase=2\r\nFolder=0041\r\nFiles=0\r\n"));
        // Reads once more after saving, to show that the file written is one the reader still
        // understands.
        EXPECT_EQ(ReadIniInteger("Main", "Case", 0, ini,
                                 SettingsServices{SystemSettingsStore(), SystemEnvironment()}),
                  2);
    }
}

}  // namespace
