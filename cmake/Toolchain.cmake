# Compiler settings shared by every target: ccache, warnings, sanitizers.

find_program(CCACHE_PROGRAM ccache)
if(CCACHE_PROGRAM)
  # Precompiled headers are cacheable only with these sloppiness settings.
  set(CMAKE_CXX_COMPILER_LAUNCHER
    ${CMAKE_COMMAND} -E env "CCACHE_SLOPPINESS=pch_defines,time_macros,include_file_mtime,include_file_ctime"
    ${CCACHE_PROGRAM})
endif()

# Designated initializers that leave members at their defaults are the
# intended style for value types, so the missing-initializer warning is noise.
add_compile_options(-Wall -Wextra -Wno-unused-parameter -Wno-missing-field-initializers)
add_compile_definitions(
  QT_NO_KEYWORDS
  QT_NO_CAST_FROM_BYTEARRAY
  QT_USE_QSTRINGBUILDER
  QT_NO_URL_CAST_FROM_STRING
)

set(PELMAR_SANITIZER_OPTIONS -fsanitize=address,undefined -fno-sanitize-recover=undefined)
if(PELMAR_SANITIZE)
  add_compile_options(${PELMAR_SANITIZER_OPTIONS} -fno-omit-frame-pointer)
  add_link_options(-fsanitize=address,undefined)
endif()

# Takes the sanitizers off one target, compiling and linking: code that
# shares its process with the web engine (AddressSanitizer aborts when a web
# page closes) is built without them, whatever the build.
function(pelmar_unsanitize target)
  get_target_property(options ${target} COMPILE_OPTIONS)
  if(options)
    list(REMOVE_ITEM options ${PELMAR_SANITIZER_OPTIONS})
    set_target_properties(${target} PROPERTIES COMPILE_OPTIONS "${options}")
  endif()
  get_target_property(links ${target} LINK_OPTIONS)
  if(links)
    list(REMOVE_ITEM links "-fsanitize=address,undefined")
    set_target_properties(${target} PROPERTIES LINK_OPTIONS "${links}")
  endif()
endfunction()

# lld links the large sanitizer-instrumented test executables in about a
# third of the time GNU ld takes (scripts/bootstrap installs it); where it is
# missing the default linker does the job.
include(CheckLinkerFlag)
check_linker_flag(CXX -fuse-ld=lld PELMAR_HAVE_LLD)
if(PELMAR_HAVE_LLD)
  add_link_options(-fuse-ld=lld)
endif()

# A target's generated moc code needs only its own headers, so it need not
# wait until the libraries it links are built: the tests' moc and compiles
# start while the core is still compiling.
set(CMAKE_AUTOGEN_ORIGIN_DEPENDS OFF)

# Every library and executable of the project is built from the sources found
# in its folder; a new file needs no edit here.
function(pelmar_glob_sources out dir)
  file(GLOB_RECURSE found CONFIGURE_DEPENDS
    "${dir}/*.cpp" "${dir}/*.h")
  set(${out} ${found} PARENT_SCOPE)
endfunction()
