# Read by cpack for each generator (CPACK_PROJECT_CONFIG_FILE). Files are dated SOURCE_DATE_EPOCH,
# by default the date of the changelog's newest entry. The Debian package keeps the
# symbols until its debug-symbol package has taken them (it strips the executable itself); the
# per-user installer ships stripped files.
if(CPACK_GENERATOR STREQUAL "DEB")
    set(CPACK_STRIP_FILES OFF)
endif()
if(NOT DEFINED ENV{SOURCE_DATE_EPOCH})
    set(ENV{SOURCE_DATE_EPOCH} "${CPACK_KAVIO_SOURCE_DATE_EPOCH}")
endif()
