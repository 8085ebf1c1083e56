# One static library per folder, whose edges the build itself holds.
#
# The project root is on no include path. Each unit's headers are reached
# through include folders of its own in the build tree, holding links to
# them under their usual names ("app/chat/ChatPane.h"):
#
#   build/include/<unit>/…          the headers other folders may include
#   build/include-private/<unit>/…  the headers under a private/ folder:
#                                   its own folder, its tests and benchmarks
#
# A unit's include folder reaches only the units that link it, PUBLIC edges
# carrying it on and PRIVATE ones stopping at the unit, so an include of a
# folder off its edges fails to compile, however it is written (angle
# brackets, a macro, a generated header).
#
# What compiles may still call across a missing edge: static archives never
# fail on a symbol left undefined. So each unit is also linked whole into a
# shared library of its own, its "edge probe", with only its declared edges
# and --no-undefined; a call into a folder off the edges fails that link.
# What neither catches, a relative include ("../shell/X.h") of an inline-only
# header, tools/check-built-edges finds in the compiler's dependency record.

set(PELMAR_INCLUDE_ROOT ${CMAKE_BINARY_DIR}/include)
set(PELMAR_PRIVATE_INCLUDE_ROOT ${CMAKE_BINARY_DIR}/include-private)
option(PELMAR_EDGE_PROBES "Link each unit whole with only its edges (the edge probes)" ${PELMAR_BUILD_TESTS})

# Every unit, in declaration order; the umbrella target carries them all.
set_property(GLOBAL PROPERTY PELMAR_UNITS "")

# Links the headers of `dir` (a folder of the project, relative to its root)
# into the include folders of `name`: those under a private/ folder into
# the private one, the others into the public one. EXCLUDE drops headers
# whose path matches a regular expression.
function(pelmar_link_headers name dir)
  cmake_parse_arguments(arg "" "" "EXCLUDE;HEADERS" ${ARGN})
  set(public ${PELMAR_INCLUDE_ROOT}/${name})
  set(private ${PELMAR_PRIVATE_INCLUDE_ROOT}/${name})
  # Made afresh each time the build is configured, so a header moved or
  # taken out leaves no link behind that would still find it.
  file(REMOVE_RECURSE ${public} ${private})
  file(MAKE_DIRECTORY ${public} ${private})
  if(dir)
    file(GLOB_RECURSE headers CONFIGURE_DEPENDS RELATIVE ${PROJECT_SOURCE_DIR} ${PROJECT_SOURCE_DIR}/${dir}/*.h)
  endif()
  list(APPEND headers ${arg_HEADERS})
  set(own)
  foreach(header IN LISTS headers)
    set(excluded FALSE)
    foreach(pattern IN LISTS arg_EXCLUDE)
      if("/${header}" MATCHES "${pattern}")
        set(excluded TRUE)
      endif()
    endforeach()
    if(excluded)
      continue()
    endif()
    if(header MATCHES "(^|/)private/")
      set(link ${private}/${header})
    else()
      set(link ${public}/${header})
    endif()
    get_filename_component(folder ${link} DIRECTORY)
    file(MAKE_DIRECTORY ${folder})
    file(CREATE_LINK ${PROJECT_SOURCE_DIR}/${header} ${link} SYMBOLIC)
    if(dir AND header MATCHES "^${dir}/")
      list(APPEND own ${header})
    endif()
  endforeach()
  # The files the target may open by their own paths (its moc output does),
  # for tools/check-built-edges.
  set_property(GLOBAL APPEND PROPERTY PELMAR_OWN_FILES_${name} ${own})
endfunction()

# Writes build/units/<target>: the files of each unit and module, which
# tools/check-built-edges allows it to open by their own paths.
function(pelmar_write_unit_files)
  file(REMOVE_RECURSE ${CMAKE_BINARY_DIR}/units)
  get_property(targets GLOBAL PROPERTY PELMAR_CHECKED_TARGETS)
  foreach(target IN LISTS targets)
    get_property(own GLOBAL PROPERTY PELMAR_OWN_FILES_${target})
    list(JOIN own "\n" text)
    file(WRITE ${CMAKE_BINARY_DIR}/units/${target} "${text}\n")
  endforeach()
endfunction()

# Records `sources` (absolute) as files `target` may open by their paths.
function(pelmar_own_sources target)
  set(own)
  foreach(source IN LISTS ARGN)
    if(IS_ABSOLUTE ${source})
      file(RELATIVE_PATH source ${PROJECT_SOURCE_DIR} ${source})
    else()
      file(RELATIVE_PATH source ${PROJECT_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR}/${source})
    endif()
    list(APPEND own ${source})
  endforeach()
  set_property(GLOBAL APPEND PROPERTY PELMAR_OWN_FILES_${target} ${own})
  set_property(GLOBAL APPEND PROPERTY PELMAR_CHECKED_TARGETS ${target})
endfunction()

# pelmar_unit(<name> DIR <folder> [PUBLIC <targets>…] [PRIVATE <targets>…]
#             [EXCLUDE <regex>…])
# A static library of the .cpp files under <folder> (relative to the project
# root). PUBLIC: what its headers include (carried on to whoever links it);
# PRIVATE: what only its sources include.
function(pelmar_unit name)
  cmake_parse_arguments(arg "" "DIR" "PUBLIC;PRIVATE;EXCLUDE" ${ARGN})
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/${arg_DIR}/*.cpp ${PROJECT_SOURCE_DIR}/${arg_DIR}/*.h)
  foreach(pattern IN LISTS arg_EXCLUDE)
    list(FILTER sources EXCLUDE REGEX "${pattern}")
  endforeach()
  add_library(${name} STATIC ${sources})
  pelmar_link_headers(${name} ${arg_DIR} EXCLUDE ${arg_EXCLUDE})
  pelmar_own_sources(${name} ${sources})
  target_include_directories(${name}
    PUBLIC ${PELMAR_INCLUDE_ROOT}/${name}
    PRIVATE ${PELMAR_PRIVATE_INCLUDE_ROOT}/${name})
  target_link_libraries(${name} PUBLIC ${arg_PUBLIC} PRIVATE ${arg_PRIVATE})
  set_property(TARGET ${name} PROPERTY PELMAR_UNIT_DIR ${arg_DIR})
  set_property(GLOBAL APPEND PROPERTY PELMAR_UNITS ${name})
  if(PELMAR_EDGE_PROBES)
    set(probe_source ${CMAKE_BINARY_DIR}/edges/${name}.cpp)
    if(NOT EXISTS ${probe_source})
      file(WRITE ${probe_source} "// The ${name} unit, linked whole with only its edges.\n")
    endif()
    add_library(${name}_edges SHARED EXCLUDE_FROM_ALL ${probe_source})
    # The unit's own link libraries, read when the build is generated, so
    # those added after this call count too.
    target_link_libraries(${name}_edges PRIVATE
      "$<LINK_LIBRARY:WHOLE_ARCHIVE,${name}>" "$<TARGET_PROPERTY:${name},LINK_LIBRARIES>")
    target_link_options(${name}_edges PRIVATE -Wl,--no-undefined -Wl,--strip-all)
    # Only whether it links counts, and each probe holds nearly the whole
    # application: the library is emptied once linked (its time stays, so
    # it links again only when its inputs change).
    add_custom_command(TARGET ${name}_edges POST_BUILD
      COMMAND truncate -s 0 $<TARGET_FILE:${name}_edges> VERBATIM)
    set_target_properties(${name}_edges PROPERTIES
      UNITY_BUILD OFF
      AUTOMOC OFF
      LIBRARY_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/edges)
    add_dependencies(pelmar_edge_probes ${name}_edges)
  endif()
endfunction()

if(PELMAR_EDGE_PROBES)
  add_custom_target(pelmar_edge_probes ALL)
endif()

# The private include folders of every unit: for the tests, benchmarks and
# tools that look inside them.
function(pelmar_private_includes out)
  get_property(units GLOBAL PROPERTY PELMAR_UNITS)
  set(found)
  foreach(unit IN LISTS units)
    list(APPEND found ${PELMAR_PRIVATE_INCLUDE_ROOT}/${unit})
  endforeach()
  set(${out} ${found} PARENT_SCOPE)
endfunction()
