// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/settings/language.h"

#include <gtest/gtest.h>

#include "core/settings/locale_id.h"
#include "memory_environment.h"

namespace {

// The last parameter of HasSwitch asks for an exact letter case: "/LINES" finds "/lines" with
// false but not with true. Neither a longer argument such as "/SWEDISHX" nor one with text before
// the switch, such as "x/ENGLISH", counts as a match.
TEST(Switches, HasSwitchMatchesWholeArgumentsOnly) {
    const QStringList arguments = {"/lines", "photos", "/SWEDISHX", "x/ENGLISH"};
    EXPECT_TRUE(HasSwitch(arguments, "/LINES", false));
    EXPECT_FALSE(HasSwitch(arguments, "/LINES", true));
    EXPECT_TRUE(HasSwitch(arguments, "/lines", true));
    EXPECT_FALSE(HasSwitch(arguments, "/SWEDISH", false));
    EXPECT_FALSE(HasSwitch(arguments, "/ENGLISH", false));
    // Every argument begins with the empty text, so a comparison by prefix would wrongly succeed
    // here.
    EXPECT_FALSE(HasSwitch(arguments, "", false));
    EXPECT_FALSE(HasSwitch({}, "/LINES", false));
}

// A single language switch, in any letter case, outweighs the locale. With neither switch, or with
// both in either order, the locale decides, and of the ids tried only 1053 gives Swedish: 2077,
// Swedish in Finland, does not.
TEST(Language, IsSwedishDecisionTable) {
    struct {
        QStringList arguments;
        std::uint32_t localeId;
        bool swedish;
    } cases[] = {
        {{}, 1053, true},
        {{}, 2077, false},
        {{}, 1033, false},
        {{"/SWEDISH"}, 1033, true},
        {{"/sWeDiSh"}, 2077, true},
        {{"/ENGLISH"}, 1053, false},
        {{"/english"}, 1053, false},
        {{"/SWEDISH", "/ENGLISH"}, 1053, true},
        {{"/english", "/swedish"}, 1053, true},
        {{"/SWEDISH", "/ENGLISH"}, 1033, false},
        {{"/SWEDISH", "/ENGLISH"}, 2077, false},
        {{"\"/SWEDISH\""}, 1033, false},  // quotes are the shell's to remove
        {{"/SWEDISH=1", "SWEDISH"}, 1033, false},
        {{"--unknown", "/swedish"}, 1033, true},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.swedish, IsSwedish(c.arguments, c.localeId))
            << c.arguments.join(' ').toStdString() << " @ " << c.localeId;
    }
}

// SetStartupEnvironment fills state that the overloads without arguments or a locale read, and
// each call replaces what the last one stored. A locale id of 0 stands for an unknown locale and
// becomes kDefaultLocaleId.
TEST(Language, StartupEnvironmentDropsEmptyArgumentsAndDefaultsTheLocale) {
    SetStartupEnvironment({"", "/swedish", ""}, 0);
    EXPECT_EQ(QStringList{"/swedish"}, StartupArguments());
    EXPECT_EQ(kDefaultLocaleId, StartupLocaleId());
    EXPECT_TRUE(IsSwedish());
    EXPECT_TRUE(HasSwitch("/SWEDISH", false));
    SetStartupEnvironment({}, 1053);
    EXPECT_TRUE(IsSwedish());
    // This also shows that the first call's "/swedish" is gone: had it been kept, it would
    // outweigh 2077 and the answer would be true.
    SetStartupEnvironment({}, 2077);
    EXPECT_FALSE(IsSwedish());
}

// The encoding after "." and the modifier after "@" do not affect the id, but the territory does:
// sv_SE is 1024 + 29 = 1053 and sv_FI is 2048 + 29 = 2077. Names without a known language give 0.
TEST(Language, LocaleIdFromPosixNames) {
    struct {
        const char* name;
        std::uint32_t id;
    } cases[] = {
        {"sv_SE.UTF-8", 1053},
        {"sv_SE", 1053},
        {"sv_SE@euro", 1053},
        {"sv_FI.UTF-8", 2077},
        {"en_US.UTF-8", 1033},
        {"en_GB.UTF-8", 2057},
        {"C", 0},
        {"C.UTF-8", 0},
        {"POSIX", 0},
        {"", 0},
        {"xx_YY", 0},
        {"de_DE.UTF-8", 1031},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.id, LocaleIdFromPosixName(QString::fromLatin1(c.name))) << c.name;
}

TEST(Language, LocaleIdFromEnvironmentTakesTheFirstSetVariable) {
    MemoryEnvironment environment;
    // A variable that is set but empty is passed over, so LANG decides.
    environment.variables["LC_MESSAGES"] = "";
    environment.variables["LANG"] = "sv_SE.UTF-8";
    EXPECT_EQ(1053u, LocaleIdFromEnvironment(environment));
    environment.variables["LC_MESSAGES"] = "sv_FI.UTF-8";
    EXPECT_EQ(2077u, LocaleIdFromEnvironment(environment));
    // "C" counts as set: the search ends at LC_ALL with 0 and does not fall back to the Swedish
    // names in the other two.
    environment.variables["LC_ALL"] = "C";
    EXPECT_EQ(0u, LocaleIdFromEnvironment(environment));
    environment.variables.clear();
    EXPECT_EQ(0u, LocaleIdFromEnvironment(environment));
}

TEST(Language, TheSystemEnvironmentNamesThisExecutableAndReadsTheProcesssVariables) {
    const QString program = SystemEnvironment().ProgramFile();
    EXPECT_TRUE(program.endsWith(QStringLiteral("/language_test"))) << program.toStdString();
    // The system's environment is the process's own: a locale variable set here is read.
    const QByteArray all = qgetenv("LC_ALL");
    // LC_ALL is looked at before the other variables, so the result does not depend on the locale
    // the tests are run under.
    qputenv("LC_ALL", "sv_SE.UTF-8");
    EXPECT_EQ(1053u, LocaleIdFromEnvironment(SystemEnvironment()));
    qputenv("LC_ALL", all);
}

}  // namespace
