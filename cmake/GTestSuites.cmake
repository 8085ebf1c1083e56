# Run by CTest when it starts (a directory's TEST_INCLUDE_FILES): registers
# one CTest test per GoogleTest suite of the executable EXE, named after the
# suite, which runs that suite's tests in one process.
#
# Every test process pays for the sanitizers' start and exit (registering the
# instrumented globals, the leak scan) about a third of a second, more than
# most tests take; a suite in one process pays it once. Tests that share a
# suite share a fixture and are written to run one after the other, as they
# do when the executable runs whole. Run one test alone with
# `<executable> --gtest_filter=Suite.Test`.
#
# Expects EXE, TARGET, TIMEOUT (for the listing) and ENVIRONMENT (a list of
# NAME=value) to be set by the including file, and may get TEST_TIMEOUT
# (each suite's own), AS_USER (suites run through tests/support/as-test-user:
# as an ordinary user even when CTest runs as root) and AS_USER_RUNNER (that
# script), and LABEL (the CTest label every test it adds carries: `unit`
# unless the including file says otherwise).

if(NOT DEFINED LABEL)
  set(LABEL unit)
endif()

if(NOT EXISTS "${EXE}")
  # A test that fails, so a missing build shows up as a failure, not silence.
  add_test("${TARGET}_NOT_BUILT" "${TARGET}_NOT_BUILT")
  set_tests_properties("${TARGET}_NOT_BUILT" PROPERTIES LABELS "${LABEL}")
  return()
endif()

foreach(assignment IN LISTS ENVIRONMENT)
  string(REGEX MATCH "^([^=]+)=(.*)$" _ "${assignment}")
  set(ENV{${CMAKE_MATCH_1}} "${CMAKE_MATCH_2}")
endforeach()
execute_process(COMMAND "${EXE}" --gtest_list_tests
  OUTPUT_VARIABLE listing ERROR_VARIABLE errors RESULT_VARIABLE status TIMEOUT ${TIMEOUT})
if(NOT status EQUAL 0)
  add_test("${TARGET}_NOT_LISTED" "${EXE}" --gtest_list_tests)
  set_tests_properties("${TARGET}_NOT_LISTED" PROPERTIES LABELS "${LABEL}")
  return()
endif()

# The listing is "Suite." on a line of its own, then its tests indented by two
# spaces; disabled tests (DISABLED_ in the suite's or the test's name) are
# listed too and are left out here as gtest leaves them out of a run.
string(REPLACE ";" "\\;" listing "${listing}")
string(REPLACE "\n" ";" lines "${listing}")
set(suite "")
set(suites "")
foreach(line IN LISTS lines)
  if(line MATCHES "^([^ #][^ ]*)\\.")
    set(suite "${CMAKE_MATCH_1}")
  elseif(line MATCHES "^  ([^ ]+)" AND NOT suite MATCHES "^DISABLED_" AND NOT CMAKE_MATCH_1 MATCHES "^DISABLED_")
    list(FIND suites "${suite}" known)
    if(known EQUAL -1)
      list(APPEND suites "${suite}")
    endif()
  endif()
endforeach()

foreach(suite IN LISTS suites)
  list(FIND AS_USER "${suite}" as_user)
  if(NOT as_user EQUAL -1)
    add_test("${suite}" "${AS_USER_RUNNER}" "${EXE}" "--gtest_filter=${suite}.*")
  else()
    add_test("${suite}" "${EXE}" "--gtest_filter=${suite}.*")
  endif()
  set(environment "${ENVIRONMENT}")
  # The leak checker's own record of the dynamic TLS of image plugins it
  # loads can come out corrupt (its tracer then dies at exit, whatever was
  # tested): for the suite that decodes pictures of several formats, leaks
  # are still checked, without reading plugins' dynamic TLS.
  if(suite STREQUAL "AttachmentsTest")
    list(APPEND environment "ASAN_OPTIONS=detect_leaks=1:abort_on_error=0:intercept_tls_get_addr=0")
  endif()
  set_tests_properties("${suite}" PROPERTIES ENVIRONMENT "${environment}" LABELS "${LABEL}")
  if(DEFINED TEST_TIMEOUT)
    set_tests_properties("${suite}" PROPERTIES TIMEOUT "${TEST_TIMEOUT}")
  endif()
endforeach()
