# Heavy Qt modules (multimedia, web engine, PDF) are linked only into plugin
# libraries that the application loads on first use (desktop/HeavyModules),
# so starting it and drawing the first window map none of them. Every module
# lands in one folder of the build, "modules", beside the folders of the
# executables that load it.
set(PELMAR_MODULES_DIR ${CMAKE_BINARY_DIR}/modules)

# pelmar_module(<name> SOURCES <files…> LIBS <libraries…>) makes
# modules/pelmar_<name>.so.
function(pelmar_module name)
  cmake_parse_arguments(arg "" "" "SOURCES;LIBS" ${ARGN})
  add_library(pelmar_${name} MODULE ${arg_SOURCES})
  target_include_directories(pelmar_${name} PRIVATE ${PROJECT_SOURCE_DIR})
  target_link_libraries(pelmar_${name} PRIVATE ${arg_LIBS})
  set_target_properties(pelmar_${name} PROPERTIES
    PREFIX ""
    LIBRARY_OUTPUT_DIRECTORY ${PELMAR_MODULES_DIR}
    UNITY_BUILD OFF)
endfunction()
