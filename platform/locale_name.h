#pragma once

#include <QString>

// The locale name that messages follow: the first of LC_ALL, LC_MESSAGES and LANG that
// is set and not empty, such as "sv_SE.UTF-8"; empty when none is.
QString MessagesLocaleName();
