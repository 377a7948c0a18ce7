# Run by cmake --install (install(SCRIPT)): the manual pages with the documentation directory of the
# installation being made filled in, compressed as Debian keeps them, with zed_exe.1 a link to zd-menu.1.
# Set before: zed_man_pages (source files), zed_docdir and zed_mandir (relative to the prefix or
# absolute), zed_gzip (empty: left uncompressed) and zed_man_work (a directory of the build tree).
foreach(dir docdir mandir)
  if(IS_ABSOLUTE "${zed_${dir}}")
    set(${dir} "${zed_${dir}}")
  else()
    set(${dir} "${CMAKE_INSTALL_PREFIX}/${zed_${dir}}")
  endif()
endforeach()

# One work directory per destination: installs into two places at once do not share files.
string(MD5 destination "$ENV{DESTDIR}${mandir}")
set(work "${zed_man_work}/${destination}")
file(REMOVE_RECURSE "${work}")
file(MAKE_DIRECTORY "${work}")

set(suffix "")
if(zed_gzip)
  set(suffix ".gz")
endif()
set(pages "")
foreach(source IN LISTS zed_man_pages)
  get_filename_component(page "${source}" NAME)
  file(READ "${source}" text)
  string(REPLACE "@DOCDIR@" "${docdir}" text "${text}")
  file(WRITE "${work}/${page}" "${text}")
  if(zed_gzip)
    # -n: no name or time stamp in the header, so that the same page compresses to the same bytes.
    execute_process(COMMAND "${zed_gzip}" -9nf "${work}/${page}" RESULT_VARIABLE failed)
    if(failed)
      message(FATAL_ERROR "gzip failed on ${work}/${page}")
    endif()
  endif()
  list(APPEND pages "${work}/${page}${suffix}")
endforeach()
file(CREATE_LINK "zd-menu.1${suffix}" "${work}/zed_exe.1${suffix}" SYMBOLIC)
list(APPEND pages "${work}/zed_exe.1${suffix}")
file(INSTALL DESTINATION "${mandir}/man1" TYPE FILE FILES ${pages})
