# The suite's parts, as CTest labels: `unit` (the GoogleTest suites and the
# other tests of the program's own parts), `journeys` (the whole window in a
# real X session), `orca` (the journeys a screen reader hears) and `house`
# (the checks of the tree and the build); `ctest --preset test -L unit`
# runs one part. The registration code gives each test its label: the
# suites' and the journeys' lists label what they register when CTest
# starts (cmake/GTestSuites.cmake, tests/journeys/JourneyTests.cmake), the
# house's checks are registered by pelmar_house_check (tests/CMakeLists.txt),
# and a folder that adds tests with add_test calls pelmar_label_tests once,
# which labels `unit` every test of the folder left without a label when
# the folder's list has run. The test EveryTestCarriesALabel holds it.

function(pelmar_label_unlabelled_tests)
  get_property(tests DIRECTORY PROPERTY TESTS)
  foreach(test IN LISTS tests)
    get_test_property(${test} LABELS labels)
    if(NOT labels)
      set_tests_properties(${test} PROPERTIES LABELS unit)
    endif()
  endforeach()
endfunction()

# Labels the folder's unlabelled tests once its CMakeLists.txt has run.
macro(pelmar_label_tests)
  cmake_language(DEFER CALL pelmar_label_unlabelled_tests)
endmacro()
