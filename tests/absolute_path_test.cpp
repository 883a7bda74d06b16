// SPDX-License-Identifier: GPL-3.0-or-later
// Paths made absolute against the working folder of an environment, as text.
#include "core/tree/absolute_path.h"

#include <gtest/gtest.h>

#include "memory_environment.h"

namespace {

TEST(AbsoluteCleanPath, TakesRelativePathsFromTheWorkingFolder) {
    const struct {
        const char* working;
        const char* path;
        const char* absolute;
    } cases[] = {
        {"/home/user", "/data/a/.nomtide-1-1.tmp", "/data/a/.nomtide-1-1.tmp"},
        {"/home/user", "/data//a/./b/../.t", "/data/a/.t"},
        {"/home/user", "Music/.t", "/home/user/Music/.t"},
        {"/home/user", "./Music/../.t", "/home/user/.t"},
        {"/home/user/", "../other/.t", "/home/other/.t"},
        {"/", "Music/.t", "/Music/.t"},
        {"/home/user", "Music/", "/home/user/Music"},
        // The working folder was removed: the path stays relative.
        {"", "Music/./.t", "Music/.t"},
        {"", "/data/.t", "/data/.t"},
    };
    for (const auto& c : cases) {
        MemoryEnvironment environment;
        environment.working = QString::fromUtf8(c.working);
        EXPECT_EQ(AbsoluteCleanPath(QString::fromUtf8(c.path), environment),
                  QString::fromUtf8(c.absolute))
            << c.working << " / " << c.path;
    }
}

}  // namespace
