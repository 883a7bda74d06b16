# SPDX-License-Identifier: GPL-3.0-or-later
# nomtide_release_date(OUT SOURCE_DIR) sets OUT to the date of the sources, YYYY-MM-DD:
# the day of SOURCE_DATE_EPOCH when that is set (a reproducible build), else the day of
# the last commit when SOURCE_DIR is a git checkout and git is at hand, else today.
function(nomtide_release_date out source_dir)
  # string(TIMESTAMP) reads SOURCE_DATE_EPOCH itself, and the current time without it.
  string(TIMESTAMP today "%Y-%m-%d" UTC)
  if("$ENV{SOURCE_DATE_EPOCH}" STREQUAL "" AND EXISTS "${source_dir}/.git")
    find_program(NOMTIDE_GIT git)
    if(NOMTIDE_GIT)
      execute_process(COMMAND "${NOMTIDE_GIT}" log -1 --format=%cs
        WORKING_DIRECTORY "${source_dir}"
        RESULT_VARIABLE result OUTPUT_VARIABLE committed ERROR_QUIET
        OUTPUT_STRIP_TRAILING_WHITESPACE)
      if(result EQUAL 0 AND committed MATCHES "^[0-9][0-9][0-9][0-9]-[0-9][0-9]-[0-9][0-9]$")
        set(${out} "${committed}" PARENT_SCOPE)
        return()
      endif()
    endif()
  endif()
  set(${out} "${today}" PARENT_SCOPE)
endfunction()
