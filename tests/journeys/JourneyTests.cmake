# Run by CTest when it starts: one CTest test per journey of EXE, named
# "Journeys.<Suite>.<Test>", each in a process (and so an X session and a
# home) of its own, labelled `journeys`, or `orca` for a screen reader's
# (a suite named Orca…). Expects EXE and TIMEOUT.

if(NOT EXISTS "${EXE}")
  add_test(Journeys_NOT_BUILT Journeys_NOT_BUILT)
  set_tests_properties(Journeys_NOT_BUILT PROPERTIES LABELS journeys)
  return()
endif()

execute_process(COMMAND "${EXE}" --gtest_list_tests
  OUTPUT_VARIABLE listing ERROR_VARIABLE errors RESULT_VARIABLE status TIMEOUT 60)
if(NOT status EQUAL 0)
  add_test(Journeys_NOT_LISTED "${EXE}" --gtest_list_tests)
  set_tests_properties(Journeys_NOT_LISTED PROPERTIES LABELS journeys)
  return()
endif()

string(REPLACE ";" "\\;" listing "${listing}")
string(REPLACE "\n" ";" lines "${listing}")
set(suite "")
foreach(line IN LISTS lines)
  if(line MATCHES "^([^ #][^ ]*)\\.")
    set(suite "${CMAKE_MATCH_1}")
  elseif(line MATCHES "^  ([^ ]+)")
    set(test "${CMAKE_MATCH_1}")
    if(suite MATCHES "DISABLED_" OR test MATCHES "^DISABLED_")
      continue()
    endif()
    set(name "${suite}.${test}")
    # A journey takes seconds, more than most suites; a screen reader's
    # journeys take turns machine-wide, so together they are the suite's
    # longest chain. CTest starts the costliest tests first (a fresh build
    # has no record of past runs), so that chain starts at once and the
    # rest runs beside it instead of after it.
    set(label journeys)
    set(cost 3)
    if(suite MATCHES "^Orca")
      set(label orca)
      set(cost 30)
    endif()
    # A journey named for every locale runs once in each, the machine's
    # locale set as a person's would be.
    if(test MATCHES "InEveryLocale$")
      foreach(locale en_US.UTF-8 en_GB.UTF-8 C.UTF-8)
        add_test("Journeys.${name}.${locale}" "${EXE}" "--gtest_filter=${name}")
        set_tests_properties("Journeys.${name}.${locale}" PROPERTIES TIMEOUT ${TIMEOUT}
          ENVIRONMENT "ASAN_OPTIONS=detect_leaks=0:abort_on_error=0;LC_ALL=${locale};LANG=${locale}"
          LABELS ${label} COST ${cost})
      endforeach()
      continue()
    endif()
    add_test("Journeys.${name}" "${EXE}" "--gtest_filter=${name}")
    # The window quits with the demo's scripted tasks still waiting on its
    # timers, so their frames stay unfreed at exit: leak checking is the
    # suites' work.
    set_tests_properties("Journeys.${name}" PROPERTIES TIMEOUT ${TIMEOUT}
      ENVIRONMENT "ASAN_OPTIONS=detect_leaks=0:abort_on_error=0" LABELS ${label} COST ${cost})
    # The drawings' journeys start a web engine, whose processes take most of
    # the machine while they come up: they run alone, so neither they nor the
    # journeys beside them wait out their deadlines. On a two-core machine a
    # sanitized web engine takes a minute or more to draw its first page.
    # A screen reader's journeys share one speech file each but the
    # machine's sound and session services: one at a time.
    if(suite MATCHES "^Orca")
      set_tests_properties("Journeys.${name}" PROPERTIES RESOURCE_LOCK orca)
    endif()
    if(suite STREQUAL "DrawingJourney")
      set_tests_properties("Journeys.${name}" PROPERTIES RUN_SERIAL TRUE TIMEOUT 360)
    endif()
    # A screen reader's journey starts an accessibility bus, a speech
    # dispatcher and an Orca of its own, which take much of a loaded
    # machine: one at a time (the lock), with time for Orca to come up
    # slowly.
    if(suite MATCHES "^Orca")
      set_tests_properties("Journeys.${name}" PROPERTIES RESOURCE_LOCK orca TIMEOUT 300)
    endif()
  endif()
endforeach()
