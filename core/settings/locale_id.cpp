// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/settings/locale_id.h"

#include <utility>

#include "platform/locale_name.h"

// Turns a POSIX locale name into a Windows locale identifier by cutting it down to language and
// territory and looking the rest up in a fixed table. LocaleIdFromEnvironment feeds it the name
// that MessagesLocaleName returns.
std::uint32_t LocaleIdFromPosixName(const QString& name) {
    // language[_territory][.codeset][@modifier]
    QString key = name;
    for (const QChar stop : {u'.', u'@'}) {
        const qsizetype at = key.indexOf(stop);
        if (at >= 0) key.truncate(at);
    }
    static const std::pair<const char16_t*, std::uint32_t> kTable[] = {
        {u"sv_SE", 1053}, {u"sv_FI", 2077}, {u"sv", 1053},    {u"en_US", 1033}, {u"en_GB", 2057},
        {u"en_AU", 3081}, {u"en_CA", 4105}, {u"en_IE", 6153}, {u"en_NZ", 5129}, {u"en", 1033},
        {u"da_DK", 1030}, {u"de_DE", 1031}, {u"de_AT", 3079}, {u"de_CH", 2055}, {u"es_ES", 3082},
        {u"fi_FI", 1035}, {u"fr_FR", 1036}, {u"fr_CA", 3084}, {u"is_IS", 1039}, {u"it_IT", 1040},
        {u"nb_NO", 1044}, {u"nn_NO", 2068}, {u"nl_NL", 1043}, {u"pl_PL", 1045}, {u"pt_BR", 1046},
        {u"pt_PT", 2070}, {u"ru_RU", 1049}, {u"et_EE", 1061}, {u"ja_JP", 1041}, {u"zh_CN", 2052},
        {u"ko_KR", 1042},
    };
    for (const auto& [posix, id] : kTable) {
        // The match is exact, with no fallback from territory to language: "sv_SE.UTF-8" is cut to
        // "sv_SE" and gives 1053, but "sv_NO" gives 0 although "sv" is in the table.
        if (key == QStringView(posix)) return id;
    }
    return 0;
}

std::uint32_t LocaleIdFromEnvironment(const Environment& environment) {
    return LocaleIdFromPosixName(MessagesLocaleName(environment));
}
