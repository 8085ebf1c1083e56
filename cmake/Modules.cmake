# Heavy Qt modules (multimedia, web engine, PDF) are linked only into plugin
# libraries that the application loads on first use (desktop/HeavyModules),
# so starting it and drawing the first window map none of them. Every module
# lands in one folder of the build, "modules", beside the folders of the
# executables that load it.
set(PELMAR_MODULES_DIR ${CMAKE_BINARY_DIR}/modules)

# pelmar_module(<name> [DIR <folder>] SOURCES <files…> [HEADERS <headers…>]
#               LIBS <libraries…>) makes modules/pelmar_<name>.so. It includes
# the headers of its own folder (DIR, relative to the project root), the
# HEADERS listed (likewise) and those of the LIBS, nothing else of the
# project.
function(pelmar_module name)
  cmake_parse_arguments(arg "" "DIR" "SOURCES;HEADERS;LIBS" ${ARGN})
  add_library(pelmar_${name} MODULE ${arg_SOURCES})
  pelmar_link_headers(pelmar_${name} "${arg_DIR}" HEADERS ${arg_HEADERS})
  pelmar_own_sources(pelmar_${name} ${arg_SOURCES})
  target_include_directories(pelmar_${name} PRIVATE ${PELMAR_INCLUDE_ROOT}/pelmar_${name})
  target_link_libraries(pelmar_${name} PRIVATE ${arg_LIBS})
  set_target_properties(pelmar_${name} PROPERTIES
    PREFIX ""
    LIBRARY_OUTPUT_DIRECTORY ${PELMAR_MODULES_DIR}
    UNITY_BUILD OFF)
endfunction()
